// A block whose faces, edges and vertices are all detached, rebuilt one piece
// at a time: each vertex its point, each edge the line through its vertices,
// each face a surface fitted to its loop. Points already placed stay put, and
// the block ends a valid solid with its tags.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>

#include "kernel_fixtures.h"

namespace detached_block_test {

namespace {

using Corner = std::array<double, 3>;
using Mapping = std::function<Corner(const Corner &)>;

Corner PointOf(QZ_tag_t vertex) { return kbt::VertexAt(vertex); }

QZ_tag_t NewPoint(const Corner &c) {
  const QZ_POINT_sf_t sf{{{c[0], c[1], c[2]}}};
  QZ_tag_t p = 0;
  EXPECT_EQ(QZ_POINT_create(&sf, &p), 0);
  return p;
}

QZ_tag_t LineThrough(const Corner &a, const Corner &b) {
  const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const QZ_LINE_sf_t sf{{{{a[0], a[1], a[2]}}, {{d[0] / n, d[1] / n, d[2] / n}}}};
  QZ_tag_t l = 0;
  EXPECT_EQ(QZ_LINE_create(&sf, &l), 0);
  return l;
}

std::vector<QZ_tag_t> Sorted(std::vector<QZ_tag_t> v) {
  std::sort(v.begin(), v.end());
  return v;
}

struct Rebuilt {
  QZ_tag_t body = 0;
  std::vector<QZ_tag_t> faces, edges, vertices;
  std::map<QZ_tag_t, Corner> wanted;  // by vertex
};

// The unit block (x, y in [-0.5, 0.5], z in [0, 1]) with everything detached,
// rebuilt one call per edge and face (and per vertex, or all points in one
// call) with its corners moved as `to` says.
void RebuildOneByOne(const Mapping &to, bool points_at_once, Rebuilt *out) {
  ASSERT_EQ(QZ_BODY_create_solid_block(1, 1, 1, nullptr, &out->body), 0);
  out->faces = kfix::Ask(QZ_BODY_ask_faces, out->body);
  out->edges = kfix::Ask(QZ_BODY_ask_edges, out->body);
  out->vertices = kfix::Ask(QZ_BODY_ask_vertices, out->body);
  ASSERT_EQ(out->faces.size(), 6u);
  ASSERT_EQ(out->edges.size(), 12u);
  ASSERT_EQ(out->vertices.size(), 8u);
  for (QZ_tag_t v : out->vertices) out->wanted[v] = to(PointOf(v));
  for (const std::vector<QZ_tag_t> *all : {&out->faces, &out->edges, &out->vertices})
    ASSERT_EQ(QZ_TOPOL_detach_geom(static_cast<int>(all->size()), all->data()), 0);
  std::vector<QZ_tag_t> points;
  for (QZ_tag_t v : out->vertices) points.push_back(NewPoint(out->wanted[v]));
  if (points_at_once) {
    ASSERT_EQ(QZ_VERTEX_attach_points(8, out->vertices.data(), points.data()), 0);
  } else {
    for (int i = 0; i < 8; ++i) ASSERT_EQ(QZ_VERTEX_attach_points(1, &out->vertices[i], &points[i]), 0);
  }
  for (QZ_tag_t e : out->edges) {
    QZ_tag_t ends[2];
    ASSERT_EQ(QZ_EDGE_ask_vertices(e, ends), 0);
    QZ_tag_t line = LineThrough(out->wanted[ends[0]], out->wanted[ends[1]]);
    ASSERT_EQ(QZ_EDGE_attach_curves(1, &e, &line), 0) << "edge " << e;
  }
  for (QZ_tag_t f : out->faces) {
    int check = 0;
    ASSERT_EQ(QZ_FACE_attach_surf_fitting(f, QZ_LOGICAL_true, &check), 0) << "face " << f;
    EXPECT_EQ(check, QZ_local_check_ok_c) << "face " << f;
  }
}

TEST(KernelDetachedBlock, RebuiltOnePieceAtATimeIsAValidSolidWithItsTags) {
  const double pi = std::acos(-1.0);
  const double twist = 10 * pi / 180;
  struct Case {
    const char *name;
    Mapping to;
    double volume;
    bool planar;  // every face a plane
  } cases[] = {
      {"unit block left where it was", [](const Corner &c) { return c; }, 1, true},
      // A rotation with scaling: the box [0, 3] x [0, 1] x [0, 2].
      {"turned box",
       [](const Corner &c) {
         return Corner{(c[1] + 0.5) * 3, c[2], (c[0] + 0.5) * 2};
       },
       6, true},
      // A 2 x 2 bottom under a centred 1 x 1 top one higher.
      {"frustum",
       [](const Corner &c) {
         return c[2] < 0.5 ? Corner{2 * c[0], 2 * c[1], 0} : Corner{c[0], c[1], 1};
       },
       7.0 / 3, true},
      // The top turned about the axis: four ruled sides, the section at height
      // t a square of area (1 - t (1 - cos a))^2 + (t sin a)^2.
      {"twisted top",
       [twist](const Corner &c) {
         if (c[2] < 0.5) return c;
         return Corner{c[0] * std::cos(twist) - c[1] * std::sin(twist), c[0] * std::sin(twist) + c[1] * std::cos(twist),
                       1};
       },
       1 - (1 - std::cos(twist)) / 3, false},
  };
  for (const Case &c : cases)
    for (bool points_at_once : {false, true}) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(points_at_once ? "points in one call" : "a point per call");
      Rebuilt r;
      RebuildOneByOne(c.to, points_at_once, &r);
      if (HasFatalFailure()) return;
      kfix::ExpectValid(r.body);
      EXPECT_NEAR(kfix::Volume(r.body), c.volume, 1e-6 * c.volume);
      // Every face, edge and vertex keeps its tag; nothing is left detached.
      EXPECT_EQ(Sorted(kfix::Ask(QZ_BODY_ask_faces, r.body)), Sorted(r.faces));
      EXPECT_EQ(Sorted(kfix::Ask(QZ_BODY_ask_edges, r.body)), Sorted(r.edges));
      EXPECT_EQ(Sorted(kfix::Ask(QZ_BODY_ask_vertices, r.body)), Sorted(r.vertices));
      for (const std::vector<QZ_tag_t> *all : {&r.faces, &r.edges, &r.vertices})
        for (QZ_tag_t t : *all) {
          QZ_logical_t detached = QZ_LOGICAL_true;
          ASSERT_EQ(QZ_TOPOL_is_detached(t, &detached), 0);
          EXPECT_FALSE(detached) << t;
        }
      // Each vertex stayed where its point put it.
      for (const auto &[v, want] : r.wanted) {
        const Corner at = PointOf(v);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(at[k], want[k], 1e-9) << "vertex " << v;
      }
      if (c.planar) {
        for (QZ_tag_t f : r.faces) EXPECT_EQ(ktest::SurfaceClass(f), QZ_CLASS_plane) << "face " << f;
      }
      QZ_ENTITY_delete(1, &r.body);
    }
}

}  // namespace

namespace {

// Only the edges detached and given the lines they had: each face's loop is
// four straight coplanar edges, and the fit gives it a plane again.
TEST(KernelDetachedBlock, StraightCoplanarEdgesFitAPlane) {
  QZ_tag_t body = 0;
  ASSERT_EQ(QZ_BODY_create_solid_block(1, 1, 1, nullptr, &body), 0);
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, body);
  ASSERT_EQ(QZ_TOPOL_detach_geom(static_cast<int>(edges.size()), edges.data()), 0);
  for (QZ_tag_t e : edges) {
    QZ_tag_t ends[2];
    ASSERT_EQ(QZ_EDGE_ask_vertices(e, ends), 0);
    QZ_tag_t line = LineThrough(PointOf(ends[0]), PointOf(ends[1]));
    ASSERT_EQ(QZ_EDGE_attach_curves(1, &e, &line), 0);
  }
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    int check = 0;
    ASSERT_EQ(QZ_FACE_attach_surf_fitting(f, QZ_LOGICAL_true, &check), 0);
    EXPECT_EQ(check, QZ_local_check_ok_c);
    EXPECT_EQ(ktest::SurfaceClass(f), QZ_CLASS_plane) << "face " << f;
  }
  kfix::ExpectValid(body);
  EXPECT_NEAR(kfix::Volume(body), 1, 1e-9);
  QZ_ENTITY_delete(1, &body);
}

}  // namespace

}  // namespace detached_block_test
