// Imprints of curves on faces, bodies and wire frames, and of points on edges.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "kernel_fixtures.h"

namespace kbt {
QZ_tag_t Block(double x, double y, double z, double cx, double cy, double cz);
QZ_tag_t FaceAt(QZ_tag_t body, int axis, double value);
std::vector<QZ_tag_t> FacesAt(QZ_tag_t body, int axis, double value);
QZ_tag_t Def(const char *name);
void Put(QZ_tag_t owner, QZ_tag_t def, int value);
std::vector<int> Values(QZ_tag_t owner, QZ_tag_t def);
void ExpectValid(QZ_tag_t body);
double Area(QZ_tag_t topol);
bool Contains(const std::vector<QZ_tag_t> &v, QZ_tag_t t);
}  // namespace kbt

namespace {

using namespace kbt;
using kfix::Ask;

QZ_tag_t Line(double px, double py, double pz, double dx, double dy, double dz) {
  QZ_tag_t l = 0;
  QZ_LINE_sf_t sf{{{{px, py, pz}}, {{dx, dy, dz}}}};
  EXPECT_EQ(QZ_LINE_create(&sf, &l), 0);
  return l;
}

struct Out {
  int n_edges = 0, n_faces = 0;
  QZ_tag_t *edges = nullptr, *faces = nullptr;
  std::vector<QZ_tag_t> Edges() { return kfix::Take(n_edges, edges); }
  std::vector<QZ_tag_t> Faces() { return kfix::Take(n_faces, faces); }
};

TEST(KernelImprint, CurveOnFace) {
  struct Case {
    const char *name;
    double px, py, pz, a, b;  // line through p along y over [a, b]
    QZ_error_t code;
    size_t new_edges, new_faces, faces_after;
  } cases[] = {
      {"a line across the top splits it", 0, 0, 10, -50, 50, 0, 1, 1, 7},
      {"a line ending on the boundary splits off nothing", 0, 0, 10, -50, 0, 0, 1, 0, 6},
      {"a line on the plane beside the face misses it", 50, 0, 10, -50, 50, QZ_ERROR_missed_face, 0, 0, 6},
      {"a line off the surface", 0, 0, 20, -50, 50, QZ_ERROR_not_on_surface, 0, 0, 6},
  };
  QZ_tag_t mark = Def("test/kb_mark");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QZ_tag_t box = Block(20, 20, 10, 0, 0, 0);
    QZ_tag_t top = FaceAt(box, 2, 10);
    Put(top, mark, 3);
    QZ_tag_t line = Line(c.px, c.py, c.pz, 0, 1, 0);
    Out o;
    ASSERT_EQ(QZ_FACE_imprint_curve(top, line, c.a, c.b, &o.n_edges, &o.edges, &o.n_faces, &o.faces), c.code);
    auto edges = o.Edges();
    auto faces = o.Faces();
    EXPECT_EQ(edges.size(), c.new_edges);
    EXPECT_EQ(faces.size(), c.new_faces);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, box).size(), c.faces_after);
    EXPECT_NEAR(kfix::Volume(box), 4000, 1e-6);
    ExpectValid(box);
    auto tops = FacesAt(box, 2, 10);
    EXPECT_TRUE(Contains(tops, top));
    double area = 0;
    for (QZ_tag_t f : tops) {
      area += Area(f);
      EXPECT_EQ(Values(f, mark), std::vector<int>{3});
    }
    EXPECT_NEAR(area, 400, 1e-6);
    if (c.new_faces == 1) {
      EXPECT_NEAR(Area(top), 200, 1e-6);
      EXPECT_TRUE(Contains(tops, faces[0]));
    }
    QZ_ENTITY_delete(1, &line);
    QZ_ENTITY_delete(1, &box);
  }
}

TEST(KernelImprint, CurveOnBodies) {
  // On a solid: a line across the top face only.
  QZ_tag_t box = Block(20, 20, 10, 0, 0, 0);
  QZ_tag_t line = Line(0, 0, 10, 0, 1, 0);
  Out o;
  ASSERT_EQ(QZ_BODY_imprint_curve(box, line, -50, 50, &o.n_edges, &o.edges, &o.n_faces, &o.faces), 0);
  EXPECT_EQ(o.Edges().size(), 1u);
  EXPECT_EQ(o.Faces().size(), 1u);
  EXPECT_EQ(FacesAt(box, 2, 10).size(), 2u);
  ExpectValid(box);
  QZ_tag_t off = Line(0, 0, 50, 0, 1, 0);
  Out miss;
  EXPECT_EQ(QZ_BODY_imprint_curve(box, off, -5, 5, &miss.n_edges, &miss.edges, nullptr, nullptr),
            QZ_ERROR_missed_face);
  QZ_ENTITY_delete(1, &box);

  // On a wire: the new piece joins the wire's free end.
  QZ_tag_t wire = 0;
  QZ_tag_t first = Line(0, 0, 0, 1, 0, 0);
  QZ_INTERVAL_t iv{{0, 5}};
  ASSERT_EQ(QZ_CURVE_make_wire_body(1, &first, &iv, &wire), 0);
  QZ_tag_t second = Line(5, 0, 0, 0, 1, 0);
  Out w;
  ASSERT_EQ(QZ_BODY_imprint_curve(wire, second, 0, 5, &w.n_edges, &w.edges, &w.n_faces, &w.faces), 0);
  EXPECT_EQ(w.Edges().size(), 1u);
  EXPECT_EQ(w.Faces().size(), 0u);
  int type = 0;
  ASSERT_EQ(QZ_BODY_ask_type(wire, &type), 0);
  EXPECT_EQ(type, QZ_BODY_type_wire_c);
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, wire).size(), 2u);
  EXPECT_EQ(Ask(QZ_BODY_ask_vertices, wire).size(), 3u);
  // A curve piece of zero length is refused.
  EXPECT_EQ(QZ_BODY_imprint_curve(wire, second, 2, 2, nullptr, nullptr, nullptr, nullptr), QZ_ERROR_bad_argument);
  QZ_ENTITY_delete(1, &wire);
  QZ_tag_t geoms[] = {line, off, first, second};
  QZ_ENTITY_delete(4, geoms);
}

TEST(KernelImprint, PointOnEdge) {
  QZ_tag_t box = Block(20, 20, 10, 0, 0, 0);
  // The edge along x at y = -10, z = 0.
  QZ_tag_t edge = 0;
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, box)) {
    QZ_BOX_t b;
    QZ_TOPOL_find_box(e, &b);
    if (std::fabs(b.coord[1] + 10) < 1e-7 && std::fabs(b.coord[4] + 10) < 1e-7 && std::fabs(b.coord[5]) < 1e-7)
      edge = e;
  }
  ASSERT_TRUE(edge);
  auto point = [](double x, double y, double z) {
    QZ_tag_t p = 0;
    QZ_POINT_sf_t sf{{{x, y, z}}};
    EXPECT_EQ(QZ_POINT_create(&sf, &p), 0);
    return p;
  };
  QZ_tag_t vx = 0, ne = 0;
  EXPECT_EQ(QZ_EDGE_imprint_point(edge, point(0, 0, 0), &vx, &ne), QZ_ERROR_not_on_surface);
  EXPECT_EQ(QZ_EDGE_imprint_point(edge, point(10, -10, 0), &vx, &ne), QZ_ERROR_at_vertex);
  EXPECT_TRUE(Contains(Ask(QZ_BODY_ask_vertices, box), vx));
  EXPECT_EQ(ne, 0);
  ASSERT_EQ(QZ_EDGE_imprint_point(edge, point(3, -10, 0), &vx, &ne), 0);
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, box).size(), 13u);
  EXPECT_EQ(Ask(QZ_BODY_ask_vertices, box).size(), 9u);
  QZ_tag_t ends[2];
  ASSERT_EQ(QZ_EDGE_ask_vertices(edge, ends), 0);
  ASSERT_EQ(QZ_EDGE_ask_vertices(ne, ends + 0), 0);
  EXPECT_TRUE(ends[0] == vx || ends[1] == vx);
  double lengths = 0;
  QZ_tag_t both[] = {edge, ne};
  QZ_TOPOL_eval_mass_props_o_t mo{2, QZ_mass_no_c, QZ_c_of_g_no_c, QZ_inertia_no_c, QZ_periphery_no_c};
  ASSERT_EQ(QZ_TOPOL_eval_mass_props(2, both, 0.99, &mo, &lengths, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_NEAR(lengths, 20, 1e-6);
  ExpectValid(box);
  QZ_ENTITY_delete(1, &box);
}

}  // namespace
