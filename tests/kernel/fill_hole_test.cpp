// Hole fills, faces made from wire bodies, and surfaces attached to or fitted on faces.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <qz/qz_test.h>

#include "kernel_fixtures.h"

namespace fill_hole_test {

namespace {

using namespace kbt;
using kfix::Alive;
using kfix::Ask;
using kfix::ExpectValid;
using kfix::TypeOf;

// The z component of a planar face's normal, as the face faces.
double NormalZ(QZ_tag_t face) {
  QZ_tag_t surf = 0;
  QZ_logical_t orient = 0;
  EXPECT_EQ(QZ_FACE_ask_oriented_surf(face, &surf, &orient), 0);
  QZ_PLANE_sf_t sf{};
  EXPECT_EQ(QZ_PLANE_ask(surf, &sf), 0);
  return orient ? sf.basis_set.axis.coord[2] : -sf.basis_set.axis.coord[2];
}

// Edges of the body used by one face only.
std::vector<QZ_tag_t> OpenEdges(QZ_tag_t body) {
  std::vector<QZ_tag_t> out;
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, body))
    if (Ask(QZ_EDGE_ask_faces, e).size() == 1) out.push_back(e);
  return out;
}

// The 10 x 20 x 30 box as a sheet without the faces of the given planes (axis, value).
QZ_tag_t OpenBox(std::vector<std::pair<int, double>> missing) {
  QZ_tag_t box = kfix::MakeBox();
  std::vector<QZ_tag_t> keep;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, box)) {
    bool gone = false;
    for (auto [axis, value] : missing) gone = gone || f == FaceAt(box, axis, value);
    if (!gone) keep.push_back(f);
  }
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_FACE_make_sheet_body(static_cast<int>(keep.size()), keep.data(), &sheet), 0);
  QZ_ENTITY_delete(1, &box);
  return sheet;
}

struct Fill {
  int code = -1, status = 0;
  QZ_TOPOL_track_r_t tracking{};
  std::vector<QZ_tag_t> faults;
};

Fill FillHole(QZ_tag_t sheet, const std::vector<QZ_tag_t> &edges, const QZ_BODY_fill_hole_o_t *options = nullptr) {
  Fill f;
  int n = 0;
  QZ_tag_t *faults = nullptr;
  f.code = QZ_BODY_fill_hole(sheet, static_cast<int>(edges.size()), edges.data(), 1e-6, options, &f.tracking, &f.status,
                             &n, &faults);
  f.faults = kfix::Take(n, faults);
  return f;
}

QZ_tag_t BodyOf(QZ_tag_t face) {
  QZ_tag_t body = 0;
  EXPECT_EQ(QZ_FACE_ask_body(face, &body), 0);
  return body;
}

TEST(KernelFillHole, PlanarHoleGetsOneFaceInANewBody) {
  const QZ_tag_t sheet = OpenBox({{2, 30}});
  const QZ_tag_t def = Def("test/fill_value");
  Put(FaceAt(sheet, 2, 0), def, 7);
  const std::vector<QZ_tag_t> rim = OpenEdges(sheet);
  ASSERT_EQ(rim.size(), 4u);
  QZ_BODY_fill_hole_o_t options{4, QZ_fill_hole_style_auto_c, 0, QZ_check_fa_fa_yes_c, 0, rim.data(), 4, 22370,
                                QZ_fill_hole_method_5_c, QZ_fill_hole_boundary_0_c};
  Fill f = FillHole(sheet, rim, &options);
  ASSERT_EQ(f.code, 0);
  ASSERT_EQ(f.status, QZ_fill_hole_ok_c);
  EXPECT_TRUE(f.faults.empty());
  ASSERT_EQ(f.tracking.n_track_records, 1);
  const QZ_TOPOL_track_record_t &rec = f.tracking.track_records[0];
  EXPECT_EQ(rec.track, QZ_TOPOL_track_derive_c);
  std::vector<QZ_tag_t> originals(rec.original_topols, rec.original_topols + rec.n_original_topols);
  std::sort(originals.begin(), originals.end());
  std::vector<QZ_tag_t> sorted_rim = rim;
  std::sort(sorted_rim.begin(), sorted_rim.end());
  EXPECT_EQ(originals, sorted_rim);
  ASSERT_EQ(rec.n_product_topols, 1);
  const QZ_tag_t cap = rec.product_topols[0];
  QZ_TOPOL_track_r_f(&f.tracking);

  const QZ_tag_t filled = BodyOf(cap);
  EXPECT_NE(filled, sheet);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, sheet).size(), 5u);  // the sheet itself is unchanged
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, filled).size(), 6u);
  EXPECT_TRUE(OpenEdges(filled).empty());
  EXPECT_EQ(TypeOf(filled), QZ_BODY_type_sheet_c);
  EXPECT_NEAR(Area(cap), 10 * 20, 1e-6);
  EXPECT_EQ(cap, FaceAt(filled, 2, 30));
  EXPECT_GT(NormalZ(cap), 0.99);  // continues the outward side of the walls
  EXPECT_EQ(Values(FaceAt(filled, 2, 0), def), std::vector<int>{7});  // attributes come with the copy
  ExpectValid(filled);
  ExpectValid(sheet);
  QZ_tag_t both[] = {sheet, filled};
  QZ_ENTITY_delete(2, both);
}

TEST(KernelFillHole, SaddleHoleGetsAFittedFace) {
  QZ_tag_t top = 0;
  const QZ_tag_t post = SaddleTopCylinder(&top);
  ASSERT_NE(top, 0);
  const double cut_area = Area(top);
  std::vector<QZ_tag_t> rest;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, post))
    if (f != top) rest.push_back(f);
  QZ_tag_t sheet = 0;
  ASSERT_EQ(QZ_FACE_make_sheet_body(static_cast<int>(rest.size()), rest.data(), &sheet), 0);
  QZ_ENTITY_delete(1, &post);
  const std::vector<QZ_tag_t> rim = OpenEdges(sheet);
  ASSERT_FALSE(rim.empty());
  Fill f = FillHole(sheet, rim);
  ASSERT_EQ(f.code, 0);
  ASSERT_EQ(f.status, QZ_fill_hole_ok_c);
  ASSERT_EQ(f.tracking.n_track_records, 1);
  ASSERT_EQ(f.tracking.track_records[0].n_product_topols, 1);
  const QZ_tag_t cap = f.tracking.track_records[0].product_topols[0];
  QZ_TOPOL_track_r_f(&f.tracking);
  const QZ_tag_t filled = BodyOf(cap);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, filled).size(), rest.size() + 1);
  EXPECT_TRUE(OpenEdges(filled).empty());
  // The fitted span follows the saddle it replaces.
  EXPECT_NEAR(Area(cap), cut_area, cut_area * 0.01);
  ExpectValid(filled);
  QZ_tag_t both[] = {sheet, filled};
  QZ_ENTITY_delete(2, both);
}

TEST(KernelFillHole, EdgesThatBoundNoHoleAreReported) {
  const QZ_tag_t sheet = OpenBox({{2, 30}});
  const std::vector<QZ_tag_t> rim = OpenEdges(sheet);
  QZ_tag_t inner = 0;
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, sheet))
    if (Ask(QZ_EDGE_ask_faces, e).size() == 2) inner = e;
  const struct {
    const char *what;
    std::vector<QZ_tag_t> edges;
    int status;
    size_t faults;
  } rows[] = {
      {"an edge between two faces", {rim[0], inner}, QZ_fill_hole_not_boundary_c, 1},
      {"an open chain", {rim[0], rim[1], rim[2]}, QZ_fill_hole_not_closed_c, 3},
  };
  const size_t bodies = Ask(QZ_PARTITION_ask_bodies, [] {
                          QZ_tag_t p = 0;
                          QZ_SESSION_ask_curr_partition(&p);
                          return p;
                        }()).size();
  for (const auto &r : rows) {
    SCOPED_TRACE(r.what);
    Fill f = FillHole(sheet, r.edges);
    EXPECT_EQ(f.code, 0);
    EXPECT_EQ(f.status, r.status);
    EXPECT_EQ(f.faults.size(), r.faults);
    EXPECT_EQ(f.tracking.n_track_records, 0);
  }
  QZ_tag_t p = 0;
  QZ_SESSION_ask_curr_partition(&p);
  EXPECT_EQ(Ask(QZ_PARTITION_ask_bodies, p).size(), bodies);  // nothing was made
  int status = 0;
  EXPECT_EQ(QZ_BODY_fill_hole(sheet, 1, &rim[0], 1e-6, nullptr, nullptr, nullptr, nullptr, nullptr),
            QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_BODY_fill_hole(sheet, 1, &sheet, 1e-6, nullptr, nullptr, &status, nullptr, nullptr),
            QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_BODY_fill_hole(0, 1, &rim[0], 1e-6, nullptr, nullptr, &status, nullptr, nullptr),
            QZ_ERROR_not_an_entity);
  ExpectValid(sheet);
  QZ_ENTITY_delete(1, &sheet);
}

// ---- faces from wires ----

QZ_tag_t Line(double x0, double y0, double x1, double y1, QZ_INTERVAL_t *range) {
  const double len = std::hypot(x1 - x0, y1 - y0);
  QZ_LINE_sf_t sf{{{{x0, y0, 0}}, {{(x1 - x0) / len, (y1 - y0) / len, 0}}}};
  QZ_tag_t line = 0;
  EXPECT_EQ(QZ_LINE_create(&sf, &line), 0);
  *range = QZ_INTERVAL_t{{0, len}};
  return line;
}

// A wire of closed polygons in z = 0, each given by its corners; curves run corner to corner.
QZ_tag_t PolygonWire(const std::vector<std::vector<std::pair<double, double>>> &polygons,
                     std::vector<QZ_tag_t> *first_edges) {
  std::vector<QZ_tag_t> curves;
  std::vector<QZ_INTERVAL_t> ranges;
  std::vector<size_t> first_curve;
  for (const auto &p : polygons) {
    first_curve.push_back(curves.size());
    for (size_t i = 0; i < p.size(); ++i) {
      QZ_INTERVAL_t r;
      const auto &a = p[i], &b = p[(i + 1) % p.size()];
      curves.push_back(Line(a.first, a.second, b.first, b.second, &r));
      ranges.push_back(r);
    }
  }
  QZ_CURVE_make_wire_body_o_t o{1, 0, QZ_LOGICAL_true};
  QZ_tag_t wire = 0;
  int n = 0;
  QZ_tag_t *edges = nullptr;
  int *index = nullptr;
  EXPECT_EQ(QZ_CURVE_make_wire_body_2(static_cast<int>(curves.size()), curves.data(), ranges.data(), &o, &wire, &n,
                                      &edges, &index),
            0);
  for (size_t c : first_curve)
    for (int i = 0; i < n; ++i)
      if (index[i] == static_cast<int>(c)) first_edges->push_back(edges[i]);
  QZ_MEMORY_free(edges);
  QZ_MEMORY_free(index);
  QZ_ENTITY_delete(static_cast<int>(curves.size()), curves.data());
  return wire;
}

TEST(KernelFacesFromWire, SenseDecidesTheSideAndTagsStay) {
  for (QZ_logical_t sense : {QZ_LOGICAL_true, QZ_LOGICAL_false}) {
    SCOPED_TRACE(sense ? "sense true" : "sense false");
    std::vector<QZ_tag_t> first;
    // Anticlockwise about +z.
    const QZ_tag_t wire = PolygonWire({{{0, 0}, {8, 0}, {8, 5}, {0, 5}}}, &first);
    const auto edges = Ask(QZ_BODY_ask_edges, wire);
    QZ_tag_t face = 0;
    ASSERT_EQ(QZ_EDGE_make_faces_from_wire(1, &first[0], &sense, nullptr, &face), 0);
    EXPECT_EQ(TypeOf(wire), QZ_BODY_type_sheet_c);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, wire), std::vector<QZ_tag_t>{face});
    EXPECT_EQ(Ask(QZ_BODY_ask_edges, wire), edges);
    EXPECT_NEAR(Area(face), 40, 1e-9);
    // The face waits for its surface; a fitted one shows the side the sense gave.
    ASSERT_EQ(QZ_FACE_attach_surf_fitting(face, QZ_LOGICAL_false, nullptr), 0);
    EXPECT_NEAR(NormalZ(face), sense ? 1 : -1, 1e-12);
    ExpectValid(wire);
    QZ_ENTITY_delete(1, &wire);
  }
}

TEST(KernelFacesFromWire, SharedLoopBecomesAHole) {
  // The edges of the plate's top face (100 x 60, a hole of radius 10) left as a wire.
  const QZ_tag_t plate = kfix::MakePlateWithHole();
  QZ_tag_t top = FaceAt(plate, 2, 2), wire = 0;
  ASSERT_EQ(QZ_FACE_make_sheet_body(1, &top, &wire), 0);
  QZ_ENTITY_delete(1, &plate);
  ASSERT_EQ(QZ_FACE_delete_from_sheet_body(Ask(QZ_BODY_ask_faces, wire).at(0)), 0);
  ASSERT_EQ(TypeOf(wire), QZ_BODY_type_wire_c);
  QZ_tag_t outer = 0, hole = 0;
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, wire)) {
    QZ_tag_t curve = 0;
    int cls = 0;
    QZ_EDGE_ask_curve(e, &curve);
    QZ_ENTITY_ask_class(curve, &cls);
    (cls == QZ_CLASS_circle ? hole : outer) = e;
  }
  const QZ_tag_t given[] = {outer, hole};
  const QZ_logical_t senses[] = {QZ_LOGICAL_true, QZ_LOGICAL_true};
  const int shared[] = {-1, 0};
  QZ_tag_t faces[2] = {0, 0};
  ASSERT_EQ(QZ_EDGE_make_faces_from_wire(2, given, senses, shared, faces), 0);
  EXPECT_EQ(faces[0], faces[1]);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, wire).size(), 1u);
  EXPECT_EQ(Ask(QZ_FACE_ask_loops, faces[0]).size(), 2u);
  EXPECT_NEAR(Area(faces[0]), 100 * 60 - M_PI * 100, 1e-3);
  ExpectValid(wire);
  QZ_ENTITY_delete(1, &wire);
}

// A face bounded by one closed curve lying on a cylinder, well away from its seam: a circle of
// radius 0.3 about (pi, 1) in the cylinder's (u, v) traced on radius 2. Put onto the cylinder,
// the face is the patch inside the curve, sound, with area 2 * pi * 0.09 (R du dv).
TEST(KernelFacesFromWire, OneClosedCurveBoundsAPatchOfACylinder) {
  QZ_CIRCLE_sf_t in_uv{{{{M_PI, 1, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 0.3};
  QZ_tag_t circle = 0, rational = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&in_uv, &circle), 0);
  QZ_INTERVAL_t whole{{0, 2 * M_PI}};
  QZ_logical_t exact = 0;
  ASSERT_EQ(QZ_CURVE_make_bcurve(circle, &whole, QZ_LOGICAL_true, QZ_LOGICAL_true, 1e-8, &rational, &exact), 0);
  ASSERT_TRUE(exact);
  const QZ_CYL_sf_t cyl_sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 2.0};
  QZ_tag_t cyl = 0, traced = 0;
  ASSERT_EQ(QZ_CYL_create(&cyl_sf, &cyl), 0);
  const QZ_SPCURVE_sf_t sp{cyl, rational};
  ASSERT_EQ(QZ_SPCURVE_create(&sp, &traced), 0);
  QZ_INTERVAL_t range{};
  ASSERT_EQ(QZ_CURVE_ask_interval(traced, &range), 0);
  QZ_tag_t wire = 0, face = 0;
  ASSERT_EQ(QZ_CURVE_make_wire_body(1, &traced, &range, &wire), 0);
  QZ_tag_t edge = Ask(QZ_BODY_ask_edges, wire).at(0);
  ASSERT_EQ(QZ_EDGE_make_faces_from_wire(1, &edge, nullptr, nullptr, &face), 0);
  const QZ_logical_t sense = QZ_LOGICAL_true;
  ASSERT_EQ(QZ_FACE_attach_surfs(1, &face, &cyl, &sense), 0);
  ExpectValid(wire);
  int n = -1;
  QZ_check_fault_t *faults = nullptr;
  ASSERT_EQ(QZ_FACE_check(face, nullptr, &n, &faults), 0);
  EXPECT_EQ(n, 0);
  QZ_MEMORY_free(faults);
  EXPECT_NEAR(Area(face), 2 * M_PI * 0.09, 1e-7);
  const QZ_BOX_t box = ktest::Box(face);  // about (-2, 0, 1): u = pi is the far side of the axis
  EXPECT_NEAR(box.coord[0], -2, 1e-6);
  EXPECT_NEAR(box.coord[2], 0.7, 1e-6);
  EXPECT_NEAR(box.coord[5], 1.3, 1e-6);
  QZ_ENTITY_delete(1, &wire);
}

TEST(KernelFacesFromWire, RingAndRefusals) {
  QZ_CIRCLE_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 2};
  QZ_tag_t circle = 0, ring = 0, face = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  QZ_INTERVAL_t whole{{0, 2 * M_PI}};
  ASSERT_EQ(QZ_CURVE_make_wire_body(1, &circle, &whole, &ring), 0);
  QZ_tag_t edge = Ask(QZ_BODY_ask_edges, ring).at(0);
  ASSERT_EQ(QZ_EDGE_make_faces_from_wire(1, &edge, nullptr, nullptr, &face), 0);
  EXPECT_NEAR(Area(face), M_PI * 4, 1e-6);
  ExpectValid(ring);

  std::vector<QZ_tag_t> unused;
  QZ_INTERVAL_t r;
  QZ_tag_t line = Line(0, 0, 5, 0, &r), open = 0;
  ASSERT_EQ(QZ_CURVE_make_wire_body(1, &line, &r, &open), 0);
  QZ_tag_t open_edge = Ask(QZ_BODY_ask_edges, open).at(0);
  EXPECT_EQ(QZ_EDGE_make_faces_from_wire(1, &open_edge, nullptr, nullptr, &face), QZ_ERROR_not_connected);
  EXPECT_EQ(TypeOf(open), QZ_BODY_type_wire_c);
  const QZ_tag_t box = kfix::MakeBox();
  QZ_tag_t box_edge = Ask(QZ_BODY_ask_edges, box).at(0);
  EXPECT_EQ(QZ_EDGE_make_faces_from_wire(1, &box_edge, nullptr, nullptr, &face), QZ_ERROR_bad_body_type);
  EXPECT_EQ(QZ_EDGE_make_faces_from_wire(0, &box_edge, nullptr, nullptr, &face), QZ_ERROR_bad_argument);
  QZ_tag_t all[] = {ring, open, box, circle, line};
  QZ_ENTITY_delete(5, all);
}

// ---- surfaces ----

TEST(KernelFaceSurfaces, AttachTurnsTheFaceBySense) {
  std::vector<QZ_tag_t> first;
  const QZ_tag_t wire = PolygonWire({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}}, &first);
  QZ_tag_t face = 0;
  ASSERT_EQ(QZ_EDGE_make_faces_from_wire(1, &first[0], nullptr, nullptr, &face), 0);
  const auto edges = Ask(QZ_BODY_ask_edges, wire);
  QZ_PLANE_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}};
  QZ_tag_t plane = 0;
  ASSERT_EQ(QZ_PLANE_create(&sf, &plane), 0);
  // The face made from the wire gets its first surface along the way its loop runs.
  ASSERT_EQ(QZ_FACE_attach_surfs(1, &face, &plane, nullptr), 0);
  for (QZ_logical_t sense : {QZ_LOGICAL_false, QZ_LOGICAL_true}) {
    ASSERT_EQ(QZ_FACE_attach_surfs(1, &face, &plane, &sense), 0);
    EXPECT_NEAR(NormalZ(face), sense ? 1 : -1, 1e-12);
    EXPECT_NEAR(Area(face), 16, 1e-9);
    EXPECT_EQ(Ask(QZ_BODY_ask_edges, wire), edges);
    ExpectValid(wire);
  }
  EXPECT_TRUE(Alive(plane));  // the free surface stays free
  EXPECT_EQ(QZ_FACE_attach_surfs(1, &face, &face, nullptr), QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_FACE_attach_surfs(0, &face, &plane, nullptr), QZ_ERROR_bad_argument);
  QZ_tag_t all[] = {wire, plane};
  QZ_ENTITY_delete(2, all);
}

TEST(KernelFaceSurfaces, FittingKeepsTheFaceAndItsSide) {
  const QZ_tag_t box = kfix::MakeBox();
  const QZ_tag_t top = FaceAt(box, 2, 30);
  const auto faces = Ask(QZ_BODY_ask_faces, box);
  int result = 0;
  ASSERT_EQ(QZ_FACE_attach_surf_fitting(top, QZ_LOGICAL_true, &result), 0);
  EXPECT_EQ(result, QZ_local_check_ok_c);
  EXPECT_GT(NormalZ(top), 0.99);
  EXPECT_NEAR(kfix::Volume(box), 10 * 20 * 30, 1e-6);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, box), faces);
  ExpectValid(box);
  ASSERT_EQ(QZ_FACE_attach_surf_fitting(top, QZ_LOGICAL_false, &result), 0);
  EXPECT_EQ(result, QZ_local_check_no_c);
  EXPECT_EQ(QZ_FACE_attach_surf_fitting(box, QZ_LOGICAL_false, &result), QZ_ERROR_wrong_class);
  QZ_ENTITY_delete(1, &box);

  // A saddle is fitted with a free-form surface through its edges.
  QZ_tag_t saddle = 0;
  const QZ_tag_t post = SaddleTopCylinder(&saddle);
  const double volume = kfix::Volume(post), area = Area(saddle);
  QZ_tag_t surf = 0;
  ASSERT_EQ(QZ_FACE_ask_surf(saddle, &surf), 0);
  ASSERT_EQ(QZ_FACE_attach_surf_fitting(saddle, QZ_LOGICAL_true, &result), 0);
  EXPECT_EQ(result, QZ_local_check_ok_c);
  int cls = 0;
  ASSERT_EQ(QZ_FACE_ask_surf(saddle, &surf), 0);
  ASSERT_EQ(QZ_ENTITY_ask_class(surf, &cls), 0);
  EXPECT_EQ(cls, QZ_CLASS_bsurf);
  EXPECT_NEAR(Area(saddle), area, area * 0.01);
  EXPECT_NEAR(kfix::Volume(post), volume, volume * 0.03);
  ExpectValid(post);
  QZ_ENTITY_delete(1, &post);
}

// A wire of two arcs of radius r about the x axis (turned round when axis is -1), at x = 0 and
// length, between the angles from and to (the circle's angle t at (0, r cos t, axis r sin t)),
// and the two rulings joining them; and the face made from it.
struct CylinderPatch {
  QZ_tag_t wire = 0, face = 0;
  QZ_tag_t curves[4] = {};
};
void MakeCylinderPatch(double r, double length, double from, double to, double axis, CylinderPatch *out) {
  const QZ_AXIS2_sf_t frame{{{0, 0, 0}}, {{axis, 0, 0}}, {{0, 1, 0}}};
  QZ_INTERVAL_t bounds[4];
  for (int k = 0; k < 2; ++k) {
    QZ_CIRCLE_sf_t arc{frame, r};
    arc.basis_set.location.coord[0] = length * k;
    ASSERT_EQ(QZ_CIRCLE_create(&arc, &out->curves[2 * k]), 0);
    bounds[2 * k] = QZ_INTERVAL_t{from, to};
    const double t = k ? to : from;
    QZ_LINE_sf_t ruling{{{{0, r * std::cos(t), axis * r * std::sin(t)}}, {{1, 0, 0}}}};
    ASSERT_EQ(QZ_LINE_create(&ruling, &out->curves[2 * k + 1]), 0);
    bounds[2 * k + 1] = QZ_INTERVAL_t{0, length};
  }
  ASSERT_EQ(QZ_CURVE_make_wire_body(4, out->curves, bounds, &out->wire), 0);
  const auto edges = Ask(QZ_BODY_ask_edges, out->wire);
  ASSERT_EQ(edges.size(), 4u);
  ASSERT_EQ(QZ_EDGE_make_faces_from_wire(1, &edges[0], nullptr, nullptr, &out->face), 0);
}

// A face made from a wire of two arcs and two rulings of the cylinder of radius 4 about the x
// axis, the arcs at x = 0 and 5 (30 to 60 degrees), then put on a copy of that cylinder: a sound
// face with the sector's area; thickened by 1 it holds the annular sector's volume.
TEST(KernelFaceSurfaces, WireFaceOnACylinderIsSound) {
  const double r = 4, a = M_PI / 6, b = M_PI / 3;
  const QZ_AXIS2_sf_t frame{{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}};
  CylinderPatch patch;
  ASSERT_NO_FATAL_FAILURE(MakeCylinderPatch(r, 5, a, b, 1, &patch));
  const QZ_tag_t wire = patch.wire, face = patch.face;
  QZ_CYL_sf_t sf{frame, r};
  QZ_tag_t cyl = 0;
  ASSERT_EQ(QZ_CYL_create(&sf, &cyl), 0);
  ASSERT_EQ(QZ_FACE_attach_surfs(1, &face, &cyl, nullptr), 0);
  ExpectValid(wire);
  EXPECT_NEAR(Area(face), r * (b - a) * 5, 1e-9);
  int n = 0;
  QZ_tag_t *fronts = nullptr, *backs = nullptr;
  ASSERT_EQ(QZ_BODY_thicken(wire, 1, 0, 1e-6, QZ_LOGICAL_false, &n, &fronts, &backs), 0);
  QZ_MEMORY_free(fronts);
  QZ_MEMORY_free(backs);
  const double far = ktest::Box(wire).coord[4] > r * std::cos(a) + 0.5 ? r + 1 : r - 1;
  // The face's edges are fitted onto the cylinder: 1e-5 of the volume.
  EXPECT_NEAR(kfix::Volume(wire) / ((b - a) / 2 * std::fabs(far * far - r * r) * 5), 1, 1e-5);
  ExpectValid(wire);
  QZ_tag_t all[] = {wire, cyl, patch.curves[0], patch.curves[1], patch.curves[2], patch.curves[3]};
  QZ_ENTITY_delete(6, all);
}

// Wires of two arcs about the x axis (radius 4, at x = 0 and 5) and the two rulings joining
// them: the face made from each lies on that cylinder before any surface is attached, so its
// area is the sector's to 1e-9 (a fitted span only comes near it) and positive (its loop runs
// round it anticlockwise), also across the cylinder's seam and about the axis turned round.
TEST(KernelFacesFromWire, ArcsAndRulingsOfACylinderSpanTheCylinder) {
  const double r = 4, length = 5;
  struct Case {
    const char *name;
    double from, to;  // angles of the rulings
    double axis;      // +1 or -1: the arcs' axis
  } cases[] = {{"30 to 60 degrees", M_PI / 6, M_PI / 3, 1},
               {"across the seam", -M_PI / 4, M_PI / 3, 1},
               {"about -x", M_PI / 6, M_PI, -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CylinderPatch patch;
    ASSERT_NO_FATAL_FAILURE(MakeCylinderPatch(r, length, c.from, c.to, c.axis, &patch));
    const QZ_tag_t face = patch.face;
    EXPECT_NEAR(Area(face), r * (c.to - c.from) * length, 1e-9);
    QZ_tag_t all[] = {patch.wire, patch.curves[0], patch.curves[1], patch.curves[2], patch.curves[3]};
    QZ_ENTITY_delete(5, all);
  }
}

// A bend's boundary with mitred ends: the rulings at 30 and 60 degrees of the cylinder of radius 4
// about the x axis, ended by the arc at x = 0 or the plane x = k0 y, and by the plane x = 5 + k1 y
// (ellipses, or a polynomial spline of one). Taken both ways (the general paths fit a span), the
// face made from the wire and put on the cylinder is sound with the patch's area; off the general
// paths the face lies on the cylinder before any surface is attached. A wire with a chord for an
// end lies on no cylinder and is spanned alike both ways.
TEST(KernelFacesFromWire, MitredEndsOfACylinderSpanTheCylinder) {
  const double r = 4, length = 5, from = M_PI / 6, to = M_PI / 3;
  struct Case {
    const char *name;
    double k0, k1;  // slopes of the ends' planes; k0 = 0 is the arc
    bool spline, chord;
  } cases[] = {{"one end mitred", 0, 0.5, false, false},
               {"both ends mitred", -0.3, 0.5, false, false},
               {"a mitred end as a spline", 0, 0.5, true, false},
               {"a chord for an end", 0, 0.5, false, true}};
  struct Made {
    double area_before = 0, area = 0;
    int edges = 0, faults = -1;
  };
  const auto make = [&](const Case &c, bool general, Made *out) {
    std::vector<QZ_tag_t> curves;
    std::vector<QZ_INTERVAL_t> bounds;
    auto end = [&](double x0, double k) {  // the curve x = x0 + k y on the cylinder, from `from` to `to`
      QZ_tag_t curve = 0;
      if (c.chord && x0 > 0) {  // straight from the one ruling's end to the other's
        const double a[3] = {x0 + k * r * std::cos(from), r * std::cos(from), r * std::sin(from)};
        const double b[3] = {x0 + k * r * std::cos(to), r * std::cos(to), r * std::sin(to)};
        const double len = std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                                     (b[2] - a[2]) * (b[2] - a[2]));
        QZ_LINE_sf_t chord{{{{a[0], a[1], a[2]}}, {{(b[0] - a[0]) / len, (b[1] - a[1]) / len, (b[2] - a[2]) / len}}}};
        EXPECT_EQ(QZ_LINE_create(&chord, &curve), 0);
        curves.push_back(curve);
        bounds.push_back({{0, len}});
        return;
      }
      if (k == 0) {
        QZ_CIRCLE_sf_t arc{{{{x0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}}, r};
        EXPECT_EQ(QZ_CIRCLE_create(&arc, &curve), 0);
        curves.push_back(curve);
        bounds.push_back({{from, to}});
        return;
      }
      const double s = std::sqrt(1 + k * k);
      QZ_ELLIPSE_sf_t ellipse{{{{x0, 0, 0}}, {{1 / s, -k / s, 0}}, {{k / s, 1 / s, 0}}}, r * s, r};
      EXPECT_EQ(QZ_ELLIPSE_create(&ellipse, &curve), 0);
      QZ_INTERVAL_t range{{from, to}};
      if (c.spline) {
        QZ_tag_t spline = 0;
        QZ_logical_t exact = 0;
        EXPECT_EQ(QZ_CURVE_make_bcurve(curve, &range, QZ_LOGICAL_false, QZ_LOGICAL_false, 1e-8, &spline, &exact), 0);
        EXPECT_EQ(QZ_ENTITY_delete(1, &curve), 0);
        curve = spline;
        EXPECT_EQ(QZ_CURVE_ask_interval(curve, &range), 0);
      }
      curves.push_back(curve);
      bounds.push_back(range);
    };
    end(0, c.k0);
    end(length, c.k1);
    for (const double t : {from, to}) {
      QZ_LINE_sf_t ruling{{{{0, r * std::cos(t), r * std::sin(t)}}, {{1, 0, 0}}}};
      QZ_tag_t line = 0;
      ASSERT_EQ(QZ_LINE_create(&ruling, &line), 0);
      curves.push_back(line);
      bounds.push_back({{c.k0 * r * std::cos(t), length + c.k1 * r * std::cos(t)}});
    }
    QZ_tag_t wire = 0, face = 0;
    ASSERT_EQ(QZ_CURVE_make_wire_body(4, curves.data(), bounds.data(), &wire), 0);
    const std::vector<QZ_tag_t> edges = Ask(QZ_BODY_ask_edges, wire);
    ASSERT_EQ(edges.size(), 4u);
    ASSERT_EQ(QZ_TEST_general_paths_only(general ? QZ_LOGICAL_true : QZ_LOGICAL_false), 0);
    const QZ_error_t made = QZ_EDGE_make_faces_from_wire(1, &edges[0], nullptr, nullptr, &face);
    ASSERT_EQ(QZ_TEST_general_paths_only(QZ_LOGICAL_false), 0);
    ASSERT_EQ(made, 0);
    out->area_before = Area(face);
    out->edges = static_cast<int>(Ask(QZ_BODY_ask_edges, wire).size());
    if (!c.chord) {
      QZ_CYL_sf_t sf{{{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}}, r};
      QZ_tag_t cyl = 0;
      ASSERT_EQ(QZ_CYL_create(&sf, &cyl), 0);
      ASSERT_EQ(QZ_FACE_attach_surfs(1, &face, &cyl, nullptr), 0);
      out->area = Area(face);
      QZ_check_fault_t *faults = nullptr;
      ASSERT_EQ(QZ_FACE_check(face, nullptr, &out->faults, &faults), 0);
      QZ_MEMORY_free(faults);
      ExpectValid(wire);
      curves.push_back(cyl);
    }
    curves.push_back(wire);
    QZ_ENTITY_delete(static_cast<int>(curves.size()), curves.data());
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Made fast, general;
    ASSERT_NO_FATAL_FAILURE(make(c, false, &fast));
    ASSERT_NO_FATAL_FAILURE(make(c, true, &general));
    EXPECT_EQ(fast.edges, general.edges);
    if (c.chord) {
      EXPECT_NEAR(fast.area_before, general.area_before, 1e-9 * general.area_before);
      continue;
    }
    const double patch = r * (length * (to - from) + (c.k1 - c.k0) * r * (std::sin(to) - std::sin(from)));
    EXPECT_NEAR(fast.area_before, patch, 1e-9 * patch);
    EXPECT_EQ(fast.faults, 0);
    EXPECT_EQ(general.faults, 0);
    EXPECT_NEAR(fast.area, patch, 1e-9 * patch);
    EXPECT_NEAR(general.area, patch, 1e-9 * patch);
  }
}

// The patch of the cylinder of radius 4 about the x axis between two angles, 5 long, from a wire
// whose arcs' circles turn about +x or -x, put on that cylinder about +x or about -x (whose angle
// runs the other way): the face from the wire runs its loop as the near arc's edge and its sense
// say, and it keeps doing so on either cylinder: the check is clean and the area the patch's.
// Onto the cylinder of the other frame the edges' curves once kept the old parameters, a whole
// turn apart from edge to edge where the patch lies near half a turn from them (13803).
TEST(KernelFacesFromWire, AWireFaceGoesOntoACylinderOfEitherSense) {
  const double r = 4, length = 5;
  const struct {
    const char *name;
    double near_axis, far_axis;
  } arcs[] = {{"both arcs about +x", 1, 1}, {"far arc about -x", 1, -1}, {"near arc about -x", -1, 1},
              {"both arcs about -x", -1, -1}};
  for (const auto &[from, to] : {std::pair{M_PI / 6, M_PI / 3}, std::pair{M_PI / 2, 3 * M_PI / 4}})
    for (const double cylinder_axis : {1.0, -1.0})
      for (const auto &c : arcs) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE("cylinder axis " + std::to_string(cylinder_axis) + ", from " + std::to_string(from));
        QZ_tag_t curves[4] = {};
        QZ_INTERVAL_t bounds[4];
        for (int k = 0; k < 2; ++k) {
          const double axis = k ? c.far_axis : c.near_axis;
          QZ_CIRCLE_sf_t arc{{{{length * k, 0, 0}}, {{axis, 0, 0}}, {{0, 1, 0}}}, r};
          ASSERT_EQ(QZ_CIRCLE_create(&arc, &curves[2 * k]), 0);
          bounds[2 * k] = axis > 0 ? QZ_INTERVAL_t{from, to} : QZ_INTERVAL_t{-to, -from};  // about -x, t is -t
          const double t = k ? to : from;
          QZ_LINE_sf_t ruling{{{{0, r * std::cos(t), r * std::sin(t)}}, {{1, 0, 0}}}};
          ASSERT_EQ(QZ_LINE_create(&ruling, &curves[2 * k + 1]), 0);
          bounds[2 * k + 1] = QZ_INTERVAL_t{0, length};
        }
        QZ_tag_t wire = 0;
        ASSERT_EQ(QZ_CURVE_make_wire_body(4, curves, bounds, &wire), 0);
        QZ_tag_t near_arc = 0;
        for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, wire))
          if (ktest::Box(e).coord[3] < 1e-9) near_arc = e;
        ASSERT_NE(near_arc, 0);
        QZ_tag_t face = 0;
        const QZ_logical_t sense = QZ_LOGICAL_true;
        ASSERT_EQ(QZ_EDGE_make_faces_from_wire(1, &near_arc, &sense, nullptr, &face), 0);
        // The near arc running up the angles about +x, the loop runs anticlockwise about the
        // outward normal, which is either cylinder's normal.
        const QZ_logical_t outward = c.near_axis > 0 ? QZ_LOGICAL_true : QZ_LOGICAL_false;
        QZ_CYL_sf_t sf{{{{0, 0, 0}}, {{cylinder_axis, 0, 0}}, {{0, 1, 0}}}, r};
        QZ_tag_t cyl = 0;
        ASSERT_EQ(QZ_CYL_create(&sf, &cyl), 0);
        ASSERT_EQ(QZ_FACE_attach_surfs(1, &face, &cyl, &outward), 0);
        QZ_FACE_check_o_t check{};
        check.o_t_version = 2;
        int n = 0;
        QZ_check_fault_t *faults = nullptr;
        ASSERT_EQ(QZ_FACE_check(face, &check, &n, &faults), 0);
        EXPECT_EQ(n, 0) << "first fault " << (n ? faults[0].state : 0);
        QZ_MEMORY_free(faults);
        EXPECT_NEAR(Area(face), r * (to - from) * length, 1e-9);
        QZ_tag_t all[] = {wire, cyl, curves[0], curves[1], curves[2], curves[3]};
        QZ_ENTITY_delete(6, all);
      }
}

// A detached face given its plane the wrong way round runs against its loops; fitting it again
// takes the side its loops give, as the rest of the box uses its edges.
TEST(KernelFaceSurfaces, FittingTurnsAFaceBackToItsLoops) {
  const QZ_tag_t box = kfix::MakeBox();
  const QZ_tag_t top = FaceAt(box, 2, 30);
  ASSERT_EQ(QZ_TOPOL_detach_geom(1, &top), 0);
  QZ_PLANE_sf_t sf{{{{0, 0, 30}}, {{0, 0, 1}}, {{1, 0, 0}}}};
  QZ_tag_t plane = 0;
  ASSERT_EQ(QZ_PLANE_create(&sf, &plane), 0);
  const QZ_logical_t against = QZ_LOGICAL_false;
  ASSERT_EQ(QZ_FACE_attach_surfs(1, &top, &plane, &against), 0);
  ASSERT_LT(NormalZ(top), -0.99);
  ASSERT_EQ(QZ_FACE_attach_surf_fitting(top, QZ_LOGICAL_false, nullptr), 0);
  EXPECT_NEAR(NormalZ(top), 1, 1e-12);
  ExpectValid(box);
  EXPECT_NEAR(kfix::Volume(box), 10 * 20 * 30, 1e-9);
  QZ_tag_t all[] = {box, plane};
  QZ_ENTITY_delete(2, all);
}

// The corner of a channel just after two Euler splits inside the solid: the corner face Q and
// the two side faces beside it (each bounded by three arcs and a line), still on the plane z = 4
// of the end face they came from. Q given its plane and the sides fitted, every face must run
// with its shell: each side takes the side its loops give it (its old plane's normal is no
// guide), and no vertex moves.
TEST(KernelFaceSurfaces, FittedFacesTakeTheirSideFromTheirLoops) {
  const QZ_tag_t body = kfix::ReceiveBody(KERNEL_TEST_DATA "/split_corner.brep");
  ASSERT_NE(body, 0);
  auto face_in = [&](double x0, double x1) {
    for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body)) {
      const QZ_BOX_t b = ktest::Box(f);
      if (std::fabs(b.coord[0] - x0) < 1e-6 && std::fabs(b.coord[3] - x1) < 1e-6 && std::fabs(b.coord[1] - 60) < 1e-6 &&
          std::fabs(b.coord[4] - 66) < 1e-6 && std::fabs(b.coord[2] + 2) < 1e-6 && std::fabs(b.coord[5] - 4) < 1e-6)
        return f;
    }
    return QZ_tag_t{0};
  };
  const QZ_tag_t q = face_in(102, 104), p1 = face_in(100, 102), p2 = face_in(100, 104);
  ASSERT_TRUE(q && p1 && p2);
  std::vector<std::array<double, 3>> points;
  const auto vertices = Ask(QZ_BODY_ask_vertices, body);
  for (QZ_tag_t v : vertices) {
    const QZ_BOX_t b = ktest::Box(v);
    points.push_back({b.coord[0], b.coord[1], b.coord[2]});
  }
  const QZ_tag_t detach[] = {q, p1, p2};
  ASSERT_EQ(QZ_TOPOL_detach_geom(3, detach), 0);
  const double h = 1 / std::sqrt(2.0);
  QZ_PLANE_sf_t sf{{{{102, 66, 4}}, {{0, h, -h}}, {{1, 0, 0}}}};
  QZ_tag_t plane = 0;
  ASSERT_EQ(QZ_PLANE_create(&sf, &plane), 0);
  const QZ_logical_t sense = QZ_LOGICAL_true;
  ASSERT_EQ(QZ_FACE_attach_surfs(1, &q, &plane, &sense), 0);
  ASSERT_EQ(QZ_FACE_attach_surf_fitting(p1, QZ_LOGICAL_false, nullptr), 0);
  ASSERT_EQ(QZ_FACE_attach_surf_fitting(p2, QZ_LOGICAL_false, nullptr), 0);
  ExpectValid(body);
  EXPECT_GT(kfix::Volume(body), 22656 + 588 * M_PI);  // the channel and the corner's wedge
  ASSERT_EQ(Ask(QZ_BODY_ask_vertices, body), vertices);
  for (size_t i = 0; i < vertices.size(); ++i) {
    const QZ_BOX_t b = ktest::Box(vertices[i]);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(b.coord[k], points[i][k], 1e-9) << "vertex " << i;
  }
  QZ_tag_t all[] = {body, plane};
  QZ_ENTITY_delete(2, all);
}

}  // namespace

namespace {

QZ_tag_t Arc(std::array<double, 3> centre, std::array<double, 3> axis, std::array<double, 3> reference, double r) {
  const QZ_CIRCLE_sf_t sf{{{{centre[0], centre[1], centre[2]}}, {{axis[0], axis[1], axis[2]}},
                           {{reference[0], reference[1], reference[2]}}},
                          r};
  QZ_tag_t circle = 0;
  EXPECT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  return circle;
}

// The wire round the corner of three bends: arcs of radius 4 about the y and z axes' parallels and
// of radius 2 about the x axis' one, and the line where the flange ends meet (0 when refused).
QZ_tag_t CornerOfBendsWire() {
  const double q = M_PI / 2, diagonal = 6 * std::sqrt(2.0);
  const QZ_tag_t curves[4] = {Arc({100, 60, -2}, {0, 1, 0}, {1, 0, 0}, 4),
                              kbt::Line(104, 60, -2, 0, 1 / std::sqrt(2.0), 1 / std::sqrt(2.0)),
                              Arc({100, 66, 4}, {0, 0, 1}, {1, 0, 0}, 4), Arc({100, 60, 4}, {1, 0, 0}, {0, 1, 0}, 2)};
  const QZ_INTERVAL_t bounds[4] = {{{-q, 0}}, {{0, diagonal}}, {{-q, 0}}, {{-q, 0}}};
  QZ_tag_t wire = 0;
  EXPECT_EQ(QZ_CURVE_make_wire_body(4, curves, bounds, &wire), 0);
  return wire;
}

// The face bounded by that wire's four edges, before any surface is fitted (0 when it cannot be
// made); `wire` is the body, which becomes the face's sheet.
QZ_tag_t CornerOfBendsFace(QZ_tag_t *wire) {
  *wire = CornerOfBendsWire();
  if (!*wire) return 0;
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, *wire).size(), 4u);
  return kbt::FaceOfWire(*wire);
}

}  // namespace

// The corner of three bends closed by a fitted face: arcs of radius 4 about the y and z axes'
// parallels and of radius 2 about the x axis' one, and the line where the flange ends meet. The
// fitted face holds all four edges (a fit only near them left the line 6e-4 off its surface, and
// the edges' precision followed) and takes part in booleans as a sound solid.
TEST(KernelFaceSurfaces, FittingHoldsTheEdgesOfACornerOfBends) {
  QZ_tag_t wire = 0;
  const QZ_tag_t face = CornerOfBendsFace(&wire);
  ASSERT_NE(face, 0);
  int check = 0;
  ASSERT_EQ(QZ_FACE_attach_surf_fitting(face, QZ_LOGICAL_true, &check), 0);
  EXPECT_EQ(check, QZ_local_check_ok_c);
  const QZ_tag_t surf = kbt::ExpectEdgesHeld(face, 1e-6, 1e-6);
  ASSERT_NE(surf, 0);
  const QZ_tag_t sheet = wire;
  ASSERT_EQ(TypeOf(sheet), QZ_BODY_type_sheet_c);
  int n = 0;
  QZ_tag_t *fronts = nullptr, *backs = nullptr;
  ASSERT_EQ(QZ_BODY_thicken(sheet, 0.5, 0, 1e-6, QZ_LOGICAL_false, &n, &fronts, &backs), 0);
  QZ_MEMORY_free(fronts);
  QZ_MEMORY_free(backs);
  ExpectValid(sheet);
  const double before = kfix::Volume(sheet);
  // A small cube about the middle of the fitted surface, which the sheet's face still lies on.
  QZ_UVBOX_t uv{};
  ASSERT_EQ(QZ_FACE_find_uvbox(face, &uv), 0);
  QZ_VECTOR_t middle{};
  ASSERT_EQ(QZ_SURF_eval(surf, QZ_UV_t{{0.5 * (uv.param[0] + uv.param[2]), 0.5 * (uv.param[1] + uv.param[3])}}, 0, 0,
                         QZ_LOGICAL_false, &middle),
            0);
  QZ_tag_t pin = Block(0.3, 0.3, 0.3, middle.coord[0], middle.coord[1], middle.coord[2] - 0.15);
  QZ_BODY_boolean_o_t o;
  ASSERT_EQ(QZ_BODY_boolean_o_m(&o), 0);
  o.function = QZ_boolean_subtract_c;
  QZ_boolean_r_t r{};
  ASSERT_EQ(QZ_BODY_boolean_2(sheet, 1, &pin, &o, nullptr, &r), 0);
  EXPECT_EQ(r.result, QZ_boolean_result_success_c);
  QZ_boolean_r_f(&r);
  ExpectValid(sheet);
  // The cube takes the half of it on the solid's side of the face: about 0.3 x 0.3 x 0.15.
  EXPECT_NEAR(before - kfix::Volume(sheet), 0.0135, 0.0015);
  QZ_ENTITY_delete(1, &wire);
}

namespace {

// A solid cylinder of the radius about the axis through the centre, ending at the centre's plane
// after running 10 along the axis: its side face, and its end circle there.
struct Bend {
  QZ_tag_t body = 0, face = 0, edge = 0;
};
Bend BendEndingAt(std::array<double, 3> centre, std::array<double, 3> axis, std::array<double, 3> reference, double r) {
  Bend b;
  const QZ_AXIS2_sf_t frame{{{centre[0] - 10 * axis[0], centre[1] - 10 * axis[1], centre[2] - 10 * axis[2]}},
                            {{axis[0], axis[1], axis[2]}},
                            {{reference[0], reference[1], reference[2]}}};
  EXPECT_EQ(QZ_BODY_create_solid_cyl(r, 10, &frame, &b.body), 0);
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, b.body)) {
    QZ_tag_t surf = 0;
    QZ_class_t cls = 0;
    if (QZ_FACE_ask_surf(f, &surf) == 0 && QZ_ENTITY_ask_class(surf, &cls) == 0 && cls == QZ_CLASS_cyl) b.face = f;
  }
  for (QZ_tag_t e : Ask(QZ_FACE_ask_edges, b.face)) {
    const QZ_BOX_t box = ktest::Box(e);
    bool atEnd = true;  // the circle whose box spans nothing along the axis at the centre's plane
    for (int k = 0; k < 3; ++k)
      if (axis[k] != 0)
        atEnd = atEnd && std::fabs(box.coord[k] - centre[k]) < 1e-9 && std::fabs(box.coord[k + 3] - centre[k]) < 1e-9;
    if (atEnd) b.edge = e;
  }
  return b;
}

// The normal of the surface at the point nearest p.
std::array<double, 3> NormalNear(QZ_tag_t surf, const QZ_VECTOR_t &p) {
  QZ_UV_t uv{};
  EXPECT_EQ(QZ_SURF_parameterise_vector(surf, &p, &uv), 0);
  QZ_VECTOR_t at{}, n{};
  EXPECT_EQ(QZ_SURF_eval_with_normal(surf, uv, 0, 0, QZ_LOGICAL_false, &at, &n), 0);
  const double length = std::hypot(n.coord[0], n.coord[1], n.coord[2]);
  return {n.coord[0] / length, n.coord[1] / length, n.coord[2] / length};
}

// The largest angle between the two surfaces' normals along the edge (sampled; either sense).
double KinkAlong(QZ_tag_t edge, QZ_tag_t fitted, QZ_tag_t support) {
  double worst = 0;
  for (const QZ_VECTOR_t &p : kbt::EdgePoints(edge, 16)) {
    const std::array<double, 3> a = NormalNear(fitted, p), b = NormalNear(support, p);
    const double dot = std::fabs(a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
    const double cross = std::hypot(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]);
    worst = std::max(worst, std::atan2(cross, dot));
  }
  return worst;
}

}  // namespace

// The corner of three bends above, fitted held tangent to the bends' cylinders along their end
// arcs: the patch meets each bend without a kink (the plain fit leaves them degrees apart), holds
// its four edges exactly, and thickens to a sound solid. Requests that name no support, or a tag
// that is gone, are refused with the face as it was.
TEST(KernelFaceSurfaces, FittingHeldTangentMeetsTheBendsOfACorner) {
  QZ_tag_t wire = 0;
  const QZ_tag_t face = CornerOfBendsFace(&wire);
  ASSERT_NE(face, 0);
  // The bends: flange A's about y and flange B's about z (radius 4), the wall's about x (radius 2).
  const Bend bends[3] = {BendEndingAt({100, 60, -2}, {0, 1, 0}, {1, 0, 0}, 4),
                         BendEndingAt({100, 66, 4}, {0, 0, 1}, {1, 0, 0}, 4),
                         BendEndingAt({100, 60, 4}, {1, 0, 0}, {0, 1, 0}, 2)};
  QZ_tag_t supportEdges[3], supportFaces[3];
  for (int k = 0; k < 3; ++k) {
    ASSERT_NE(bends[k].edge, 0) << k;
    supportEdges[k] = bends[k].edge;
    supportFaces[k] = bends[k].face;
  }
  QZ_tag_t gone = 0;
  ASSERT_EQ(QZ_BODY_create_solid_block(1, 1, 1, nullptr, &gone), 0);
  const QZ_tag_t deadEdge = Ask(QZ_BODY_ask_edges, gone).front();
  QZ_ENTITY_delete(1, &gone);
  const QZ_tag_t withDead[3] = {supportEdges[0], deadEdge, supportEdges[2]};
  struct Refusal {
    int n;
    const QZ_tag_t *edges, *faces;
  };
  for (const Refusal &k : {Refusal{0, supportEdges, supportFaces}, Refusal{3, nullptr, supportFaces},
                           Refusal{3, withDead, supportFaces}}) {
    EXPECT_NE(QZ_FACE_attach_surf_fitting_tangent(face, k.n, k.edges, k.faces), 0);
    QZ_tag_t none = 1;
    EXPECT_EQ(QZ_FACE_ask_surf(face, &none), 0);
    EXPECT_EQ(none, 0);
  }
  ASSERT_EQ(QZ_FACE_attach_surf_fitting_tangent(face, 3, supportEdges, supportFaces), 0);
  const QZ_tag_t surf = kbt::ExpectEdgesHeld(face, 1e-6, 1e-6);
  ASSERT_NE(surf, 0);
  int held = 0;
  for (QZ_tag_t e : Ask(QZ_FACE_ask_edges, face)) {
    const QZ_BOX_t box = ktest::Box(e);
    for (const Bend &b : bends) {
      const QZ_BOX_t end = ktest::Box(b.edge);
      bool inside = true;  // the arc lies in its bend's end circle's box
      for (int k = 0; k < 3; ++k)
        inside = inside && box.coord[k] > end.coord[k] - 1e-9 && box.coord[k + 3] < end.coord[k + 3] + 1e-9;
      if (!inside) continue;
      QZ_tag_t bendSurf = 0;
      ASSERT_EQ(QZ_FACE_ask_surf(b.face, &bendSurf), 0);
      EXPECT_LT(KinkAlong(e, surf, bendSurf), 1e-6) << e;
      ++held;
    }
  }
  EXPECT_EQ(held, 3);
  int n = 0;
  QZ_tag_t *fronts = nullptr, *backs = nullptr;
  ASSERT_EQ(QZ_BODY_thicken(wire, 0, 2, 1e-6, QZ_LOGICAL_false, &n, &fronts, &backs), 0);
  QZ_MEMORY_free(fronts);
  QZ_MEMORY_free(backs);
  ExpectValid(wire);
  QZ_tag_t all[] = {wire, bends[0].body, bends[1].body, bends[2].body};
  QZ_ENTITY_delete(4, all);
}

}  // namespace fill_hole_test
