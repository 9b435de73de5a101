#include "drs_fixtures.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/vector_values.h"
#include "bend_pair_fixtures.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "sm_parts.h"

namespace drsfix {
namespace {

bool Near(double a, double b) { return std::fabs(a - b) < 1e-6; }

// The quarter circle from a to b with the tangents' corner c, as an exact rational B-curve.
QZ_tag_t QuarterArc(const double a[3], const double c[3], const double b[3]) {
  const QZ_tag_t curve = smparts::RationalQuarterCircle(a, c, b);
  EXPECT_NE(curve, 0);
  return curve;
}

// The quarter of the circle of the radius about (x, 0, 2) in y = 0 from the bottom (x, 0, 2 -
// radius) round to the left (x - radius, 0, 2).
QZ_tag_t LeftQuarterEdge(double x, double radius) {
  const QZ_CIRCLE_sf_t sf{{{{x, 0, 2}}, {{0, 1, 0}}, {{0, 0, -1}}}, radius};
  QZ_tag_t circle = 0;
  EXPECT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  return kbt::WireEdge(circle, 0, 3.141592653589793 / 2);
}

// The face bounded by the profile's edges (in y = 0) swept `length` along y: the body, its start
// cap given its plane.
QZ_tag_t SweptProfile(std::vector<QZ_tag_t> edges, double length) {
  const QZ_EDGE_make_wire_body_o_t options{1, QZ_LOGICAL_false, 1e-6};
  QZ_tag_t body = 0;
  int n = 0;
  QZ_tag_t *made = nullptr;
  EXPECT_EQ(QZ_EDGE_make_wire_body(static_cast<int>(edges.size()), edges.data(), &options, &body, &n, &made), 0);
  // The kernel answers the face of every edge given, so the out array holds one per edge.
  std::vector<QZ_tag_t> faces(static_cast<size_t>(n > 0 ? n : 1), 0);
  EXPECT_EQ(QZ_EDGE_make_faces_from_wire(n, made, nullptr, nullptr, faces.data()), 0);
  QZ_MEMORY_free(made);
  const QZ_VECTOR_t path{{0, length, 0}};
  EXPECT_EQ(QZ_BODY_sweep(body, &path, QZ_LOGICAL_false, nullptr, nullptr, nullptr, nullptr), 0);
  // The profile face stays as the start cap; it takes its plane now.
  EXPECT_EQ(QZ_FACE_attach_surf_fitting(faces[0], QZ_LOGICAL_false, nullptr), 0);
  return body;
}

// A face with its mid point and normal there, and whether it is planar.
struct Probe {
  QZ_tag_t face;
  double point[3], normal[3];
  bool planar;
};
std::vector<Probe> ProbeFaces(QZ_tag_t body) {
  std::vector<Probe> probes;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    Probe probe{f, {}, {}, false};
    if (TWGetFaceMidPointAndNormal(f, probe.point, probe.normal) != 0) continue;
    QZ_tag_t surface = 0;
    int klass = 0;
    EXPECT_EQ(QZ_FACE_ask_surf(f, &surface), 0);
    EXPECT_EQ(QZ_ENTITY_ask_class(surface, &klass), 0);
    probe.planar = klass == QZ_CLASS_plane;
    probes.push_back(probe);
  }
  return probes;
}

}  // namespace

foldfix::UChannel MakeDRSChannel(double base, double flatA, double flatB, double width) {
  const double o0[3] = {base, 0, 0}, oc[3] = {base + 2, 0, 0}, o1[3] = {base + 2, 0, 2};
  const double i0[3] = {base + 1, 0, 2}, ic[3] = {base + 1, 0, 1}, i1[3] = {base, 0, 1};
  const double topA = 2 + flatA, topB = 2 + flatB;
  foldfix::UChannel u;
  // The profile round from the base's outer side, through flange A and back along flange B.
  u.body = SweptProfile({kbt::LineEdge(0, 0, 0, base, 0, 0), kbt::WireEdge(QuarterArc(o0, oc, o1), 0, 1),
                         kbt::LineEdge(base + 2, 0, 2, base + 2, 0, topA),
                         kbt::LineEdge(base + 2, 0, topA, base + 1, 0, topA),
                         kbt::LineEdge(base + 1, 0, topA, base + 1, 0, 2), kbt::WireEdge(QuarterArc(i0, ic, i1), 0, 1),
                         kbt::LineEdge(base, 0, 1, 0, 0, 1), LeftQuarterEdge(0, 1),
                         kbt::LineEdge(-1, 0, 2, -1, 0, topB), kbt::LineEdge(-1, 0, topB, -2, 0, topB),
                         kbt::LineEdge(-2, 0, topB, -2, 0, 2), LeftQuarterEdge(0, 2)},
                        width);
  for (const Probe &probe : ProbeFaces(u.body)) {
    const QZ_tag_t f = probe.face;
    const double *p = probe.point, *normal = probe.normal;
    const bool sideA = p[0] > base / 2;
    if (!probe.planar) {
      const bool outer = Near(std::hypot(p[0] - (sideA ? base : 0), p[2] - 2), 2);
      (sideA ? (outer ? u.outerBendA : u.innerBendA) : (outer ? u.outerBendB : u.innerBendB)) = f;
    } else if (Near(normal[2], -1)) {
      u.outerBase = f;
    } else if (Near(normal[2], 1) && Near(p[2], 1)) {
      u.innerBase = f;
    } else if (Near(normal[2], 1)) {
      (sideA ? u.endA : u.endB) = f;
    } else if (Near(normal[0], 1)) {
      (Near(p[0], base + 2) ? u.outerFlatA : u.innerFlatB) = f;
    } else if (Near(normal[0], -1)) {
      (Near(p[0], base + 1) ? u.innerFlatA : u.outerFlatB) = f;
    }
  }
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, u.body).size(), 14u);
  foldfix::MarkChannel(u);
  return u;
}

smfix::LBracket MakeDRSLBracket() {
  // The bracket's profile in y = 0, its two bends exact rational arcs, swept 10 along y: the
  // bend faces are swept B-curves, the same quarter cylinders as the plain bracket's.
  const double o0[3] = {0, 0, 0}, oc[3] = {2, 0, 0}, o1[3] = {2, 0, 2};
  const double i0[3] = {1, 0, 2}, ic[3] = {1, 0, 1}, i1[3] = {0, 0, 1};
  const std::vector<QZ_tag_t> source = {kbt::LineEdge(-10, 0, 0, 0, 0, 0), kbt::WireEdge(QuarterArc(o0, oc, o1), 0, 1),
                                  kbt::LineEdge(2, 0, 2, 2, 0, 12),  kbt::LineEdge(2, 0, 12, 1, 0, 12),
                                  kbt::LineEdge(1, 0, 12, 1, 0, 2),  kbt::WireEdge(QuarterArc(i0, ic, i1), 0, 1),
                                  kbt::LineEdge(0, 0, 1, -10, 0, 1), kbt::LineEdge(-10, 0, 1, -10, 0, 0)};
  smfix::LBracket l;
  l.body = SweptProfile(source, 10);

  for (const Probe &probe : ProbeFaces(l.body)) {
    const QZ_tag_t f = probe.face;
    const double *p = probe.point, *normal = probe.normal;
    if (!probe.planar) {
      (Near(std::hypot(p[0], p[2] - 2), 2) ? l.outerBend : l.innerBend) = f;
    } else if (Near(normal[2], -1)) {
      l.outerFlat1 = f;
    } else if (Near(normal[2], 1) && Near(p[2], 1)) {
      l.innerFlat1 = f;
    } else if (Near(normal[2], 1)) {
      l.end2 = f;
    } else if (Near(normal[0], 1)) {
      l.outerFlat2 = f;
    } else if (Near(normal[0], -1) && Near(p[0], 1)) {
      l.innerFlat2 = f;
    } else if (Near(normal[0], -1)) {
      l.end1 = f;
    }
  }

  bendfix::PlaceBendPairAttributes({l.body, l.outerFlat1, l.innerFlat1, l.outerBend, l.innerBend, l.outerFlat2, l.innerFlat2},
                                   3.141592653589793 / 2);
  return l;
}

}  // namespace drsfix
