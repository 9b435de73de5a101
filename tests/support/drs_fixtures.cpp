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

}  // namespace

smfix::LBracket MakeDRSLBracket() {
  // The bracket's profile in y = 0, its two bends exact rational arcs, swept 10 along y: the
  // bend faces are swept B-curves, the same quarter cylinders as the plain bracket's.
  const double o0[3] = {0, 0, 0}, oc[3] = {2, 0, 0}, o1[3] = {2, 0, 2};
  const double i0[3] = {1, 0, 2}, ic[3] = {1, 0, 1}, i1[3] = {0, 0, 1};
  std::vector<QZ_tag_t> source = {kbt::LineEdge(-10, 0, 0, 0, 0, 0), kbt::WireEdge(QuarterArc(o0, oc, o1), 0, 1),
                                  kbt::LineEdge(2, 0, 2, 2, 0, 12),  kbt::LineEdge(2, 0, 12, 1, 0, 12),
                                  kbt::LineEdge(1, 0, 12, 1, 0, 2),  kbt::WireEdge(QuarterArc(i0, ic, i1), 0, 1),
                                  kbt::LineEdge(0, 0, 1, -10, 0, 1), kbt::LineEdge(-10, 0, 1, -10, 0, 0)};
  const QZ_EDGE_make_wire_body_o_t options{1, QZ_LOGICAL_false, 1e-6};
  smfix::LBracket l;
  int n = 0;
  QZ_tag_t *made = nullptr;
  EXPECT_EQ(QZ_EDGE_make_wire_body(static_cast<int>(source.size()), source.data(), &options, &l.body, &n, &made), 0);
  // The kernel answers the face of every edge given, so the out array holds one per edge.
  std::vector<QZ_tag_t> faces(static_cast<size_t>(n > 0 ? n : 1), 0);
  EXPECT_EQ(QZ_EDGE_make_faces_from_wire(n, made, nullptr, nullptr, faces.data()), 0);
  const QZ_tag_t face = faces[0];
  QZ_MEMORY_free(made);
  const QZ_VECTOR_t path{{0, 10, 0}};
  EXPECT_EQ(QZ_BODY_sweep(l.body, &path, QZ_LOGICAL_false, nullptr, nullptr, nullptr, nullptr), 0);
  // The profile face stays as the start cap; it takes its plane now.
  EXPECT_EQ(QZ_FACE_attach_surf_fitting(face, QZ_LOGICAL_false, nullptr), 0);

  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, l.body)) {
    double p[3], normal[3];
    if (TWGetFaceMidPointAndNormal(f, p, normal) != 0) continue;
    QZ_tag_t surface = 0;
    int klass = 0;
    EXPECT_EQ(QZ_FACE_ask_surf(f, &surface), 0);
    EXPECT_EQ(QZ_ENTITY_ask_class(surface, &klass), 0);
    if (klass != QZ_CLASS_plane) {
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
