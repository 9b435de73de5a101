#include "formed/outline_sheets.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/kernel_array.h"
#include "flange/bulge_profiles.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/patch_face_split.h"
#include "sheetmetal/planar_sheets.h"

namespace {

int MarkEdge(int edge, int marker) {
  if (KrMSMRemoveAttribute(edge) < 0) return TW_E_FAIL;
  return marker && KrMSMPutAttribute(edge, marker) < 0 ? TW_E_FAIL : 0;
}

}  // namespace

bool KrMIsOnOutlineSegment(const KrMMarkedOutline &o, size_t i, TWPoint3 p) {
  const TWPoint3 &a = o.points[i], &b = o.points[i + 1];
  QZ_CIRCLE_sf_t circle{};
  if (o.bulges[i] != 0.0 && TWComputeBulgeCircle(o.normal, a, b, o.bulges[i], false, &circle)) {
    const TWPoint3 c = TWPointFrom(circle.basis_set.location);
    // On the circle, and on the bulge's side of the chord (a positive bulge turns about the
    // normal, so its arc lies to the right of the chord).
    const TWVector3 out = TWCross(b - a, o.normal) * (o.bulges[i] > 0 ? 1.0 : -1.0);
    return std::fabs(TWDistance(p, c) - circle.radius) < tw::kSectionTolerance &&
           TWDot(p - a, out) > -tw::kSectionTolerance;
  }
  const TWVector3 ab = b - a;
  const double along = TWDot(p - a, ab) / TWDot(ab, ab);
  return along > -tw::kParallelTolerance && along < 1 + tw::kParallelTolerance &&
         TWDistance(p, a + along * ab) < tw::kSectionTolerance;
}

int KrMMarkEdgesOnOutline(int body, const KrMMarkedOutline &o, const TWVector3 *skipPlaneNormal,
                          TWPoint3 skipPlanePoint) {
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_BODY_ask_edges(body, edges.count_out(), edges.out())) return TW_E_FAIL;
  for (QZ_tag_t edge : edges) {
    double mid[3], a[3], b[3];
    if (TWSMGetEdgeMidPoint(edge, mid) || !TW_EDGE_ask_end_points(edge, a, b)) return TW_E_FAIL;
    if (skipPlaneNormal) {
      const double da = TWDot(TWPointFrom(a) - skipPlanePoint, *skipPlaneNormal);
      const double db = TWDot(TWPointFrom(b) - skipPlanePoint, *skipPlaneNormal);
      if (std::fabs(da) < tw::kSectionTolerance && std::fabs(db) < tw::kSectionTolerance) continue;
    }
    for (size_t i = 0; i + 1 < o.points.size(); ++i)
      if (o.markers[i] && KrMIsOnOutlineSegment(o, i, TWPointFrom(mid))) {
        if (MarkEdge(edge, o.markers[i])) return TW_E_FAIL;
        break;
      }
  }
  return 0;
}

int KrMMakeOutlineSheet(const KrMMarkedOutline &o, const std::vector<KrMOutlineRound> &rounds, int *sheet,
                        std::vector<std::pair<TWPoint3, TWPoint3>> *tangents) {
  if (!sheet || o.points.size() < 3) return TW_E_INVALIDARG;
  *sheet = 0;
  const int n = static_cast<int>(o.points.size()) - 1;  // segments
  CTWScratchBody body;
  if (rounds.empty()) {
    if (TWImprintBulgePolylineOnBody(o.normal, n + 1, o.points.data(), o.bulges.data(), nullptr, body.Out(), nullptr, 0))
      return TW_E_FAIL;
  } else {
    // The open wire starts after the closing segment: a straight one away from every round.
    int closing = -1;
    for (int i = 0; i < n && closing < 0; ++i) {
      bool near = o.bulges[i] != 0.0;
      for (const KrMOutlineRound &r : rounds) near = near || r.index % n == i || r.index % n == (i + 1) % n;
      if (!near) closing = i;
    }
    if (closing < 0) return TW_E_INVALIDARG;
    std::vector<TWPoint3> points;
    std::vector<double> bulges;
    for (int k = 1; k <= n; ++k) {
      const int i = (closing + k) % n;
      points.push_back(o.points[i]);
      bulges.push_back(o.bulges[i]);
    }
    CTWScratchBody wire;
    if (TWImprintBulgePolylineOnBody(o.normal, n, points.data(), bulges.data(), nullptr, wire.Out(), nullptr, 0))
      return TW_E_FAIL;
    std::vector<std::pair<TWPoint3, int>> arcs;  // each round's arc by its mid point
    for (const KrMOutlineRound &r : rounds) {
      int vertex = 0;
      QZ_tag_t arc = 0;
      if (KrMFindVertexAtPoint(wire.Get(), o.points[r.index], &vertex) || !vertex) return TW_E_FAIL;
      if (int err = QZ_VERTEX_make_blend(vertex, r.radius, 1, &arc)) return err;
      double mid[3], a[3], b[3];
      if (TWSMGetEdgeMidPoint(arc, mid) || !TW_EDGE_ask_end_points(arc, a, b)) return TW_E_FAIL;
      arcs.emplace_back(TWPointFrom(mid), r.marker);
      if (tangents) tangents->emplace_back(TWPointFrom(a), TWPointFrom(b));
    }
    const double normal[3] = {o.normal.x, o.normal.y, o.normal.z};
    int edge = 0, face = 0;
    if (TWCloseProfileToSheet(wire.Release(), normal, &edge, &face)) return TW_E_FAIL;
    if (QZ_FACE_ask_body(face, body.Out())) return TW_E_FAIL;
    TWKernelArray<QZ_tag_t> edges;
    if (QZ_BODY_ask_edges(body.Get(), edges.count_out(), edges.out())) return TW_E_FAIL;
    for (QZ_tag_t e : edges) {
      double mid[3];
      if (TWSMGetEdgeMidPoint(e, mid)) return TW_E_FAIL;
      for (const auto &[at, marker] : arcs)
        if (TWDistance(at, TWPointFrom(mid)) < tw::kSectionTolerance && MarkEdge(e, marker)) return TW_E_FAIL;
    }
  }
  if (KrMMarkEdgesOnOutline(body.Get(), o, nullptr, {})) return TW_E_FAIL;
  *sheet = body.Release();
  return 0;
}
