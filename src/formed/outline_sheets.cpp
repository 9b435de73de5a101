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

// The outline with its rounded corners drawn in as arcs: each corner between two straight
// segments gives way to its two tangent points and the arc between them, a bulge of a quarter of
// the turn. A round may take a whole segment (a louver's hinge rounds end where the hinge wall
// starts): its tangent point then is the next corner and the empty segment is dropped. false
// when a corner is not between straight segments, does not turn, or its rounds overrun a segment.
bool RoundedOutline(const KrMMarkedOutline &o, const std::vector<KrMOutlineRound> &rounds, KrMMarkedOutline *out,
                    std::vector<std::pair<TWPoint3, TWPoint3>> *tangents) {
  const int n = static_cast<int>(o.points.size()) - 1;
  struct Corner {
    bool rounded = false;
    TWPoint3 a{0, 0, 0}, b{0, 0, 0};
    double bulge = 0.0, in = 0.0, out = 0.0;  // the arc's bulge, the lengths it takes of each side
    int marker = 0;
  };
  std::vector<Corner> corners(static_cast<size_t>(n));
  for (const KrMOutlineRound &r : rounds) {
    const int c = r.index % n, before = (c + n - 1) % n;
    if (o.bulges[static_cast<size_t>(c)] != 0.0 || o.bulges[static_cast<size_t>(before)] != 0.0 || !(r.radius > 0))
      return false;
    const TWPoint3 &a = o.points[static_cast<size_t>(before)], &v = o.points[static_cast<size_t>(c)],
                   &b = o.points[static_cast<size_t>(c + 1)];
    const TWVector3 u1 = TWUnitVector(v - a), u2 = TWUnitVector(b - v);
    const double turn = TWSafeAcos(TWDot(u1, u2));
    if (turn < tw::kParallelTolerance) return false;
    const double reach = r.radius * std::tan(turn / 2);
    Corner &k = corners[static_cast<size_t>(c)];
    k = {true, v - reach * u1, v + reach * u2, std::tan(turn / 4), reach, reach, r.marker};
    // The centre lies inside the turn, away from the corner: a positive bulge puts it along
    // normal x chord.
    if (TWDot(TWCross(o.normal, k.b - k.a), v - k.a) > 0) k.bulge = -k.bulge;
    if (tangents) tangents->emplace_back(k.a, k.b);
  }
  for (int i = 0; i < n; ++i) {
    const double length = TWDistance(o.points[static_cast<size_t>(i)], o.points[static_cast<size_t>(i + 1)]);
    if (corners[static_cast<size_t>(i)].out + corners[static_cast<size_t>((i + 1) % n)].in >
        length + tw::kSectionTolerance)
      return false;
  }
  // Each corner's points with the segment that leaves each.
  std::vector<TWPoint3> points;
  std::vector<double> bulges;
  std::vector<int> markers;
  for (int c = 0; c < n; ++c) {
    const Corner &k = corners[static_cast<size_t>(c)];
    if (k.rounded) {
      points.push_back(k.a), bulges.push_back(k.bulge), markers.push_back(k.marker);
      points.push_back(k.b);
    } else {
      points.push_back(o.points[static_cast<size_t>(c)]);
    }
    bulges.push_back(o.bulges[static_cast<size_t>(c)]), markers.push_back(o.markers[static_cast<size_t>(c)]);
  }
  out->normal = o.normal;
  out->points.clear(), out->bulges.clear(), out->markers.clear();
  const size_t m = points.size();
  for (size_t i = 0; i < m; ++i) {
    // A point on the next one starts an empty segment: the next point's segment serves.
    if (TWDistance(points[i], points[(i + 1) % m]) < tw::kSectionTolerance) continue;
    out->points.push_back(points[i]), out->bulges.push_back(bulges[i]), out->markers.push_back(markers[i]);
  }
  if (out->points.size() < 3) return false;
  out->points.push_back(out->points.front());
  return true;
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
  KrMMarkedOutline rounded;
  std::vector<std::pair<TWPoint3, TWPoint3>> ends;
  const bool drawnIn = !rounds.empty() && RoundedOutline(o, rounds, &rounded, &ends);
  if (rounds.empty() || drawnIn) {
    const KrMMarkedOutline &w = drawnIn ? rounded : o;
    if (TWImprintBulgePolylineOnBody(w.normal, static_cast<int>(w.points.size()), w.points.data(), w.bulges.data(),
                                     nullptr, body.Out(), nullptr, 0))
      return TW_E_FAIL;
    if (KrMMarkEdgesOnOutline(body.Get(), w, nullptr, {})) return TW_E_FAIL;
    if (tangents) tangents->insert(tangents->end(), ends.begin(), ends.end());
    *sheet = body.Release();
    return 0;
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
