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

// A segment of an outline: a line, or an arc about its centre.
struct Carrier {
  bool arc = false;
  TWPoint3 centre{0, 0, 0};
  double radius = 0.0;
};
bool CarrierOf(const KrMMarkedOutline &o, size_t i, Carrier *c) {
  *c = {};
  if (o.bulges[i] == 0.0) return true;
  QZ_CIRCLE_sf_t circle{};
  if (!TWComputeBulgeCircle(o.normal, o.points[i], o.points[i + 1], o.bulges[i], false, &circle)) return false;
  *c = {true, TWPointFrom(circle.basis_set.location), circle.radius};
  return true;
}

// The bulge of the arc about centre from a to b, on the side of the chord away from the centre
// when the arc is the short one (minor), else the long way round.
double BulgeAbout(const TWVector3 &normal, const TWPoint3 &a, const TWPoint3 &b, const TWPoint3 &centre, bool minor) {
  const double sweep = TWSafeAcos(TWDot(TWUnitVector(a - centre), TWUnitVector(b - centre)));
  const double bulge = std::tan((minor ? sweep : 2 * tw::kPi - sweep) / 4);
  // A positive bulge puts the centre of a minor arc along normal x chord.
  const bool along = TWDot(TWCross(normal, b - a), centre - a) > 0;
  return along == minor ? bulge : -bulge;
}

// Whether the point lies on segment i, a tangent point on a line's end counting as on it.
bool OnSegment(const KrMMarkedOutline &o, size_t i, const TWPoint3 &p) {
  if (o.bulges[i] != 0.0) return KrMIsOnOutlineSegment(o, i, p);
  const TWPoint3 &a = o.points[i], &b = o.points[i + 1];
  const double length = TWDistance(a, b), along = TWDot(p - a, TWUnitVector(b - a));
  return along > -tw::kSectionTolerance && along < length + tw::kSectionTolerance &&
         TWDistance(p, a + along * TWUnitVector(b - a)) < tw::kSectionTolerance;
}

// The round of radius rho at corner v between the segment before (from a, carrier in) and the
// one after (to b, carrier out), not both arcs: its centre rho from the line and rho off the
// circle, the candidate whose tangent points lie on both segments nearest the corner. false when
// none does.
bool Fillet(const KrMMarkedOutline &o, size_t before, size_t after, const Carrier &in, const Carrier &out, double rho,
            TWPoint3 *tIn, TWPoint3 *tOut, TWPoint3 *centre) {
  const TWPoint3 &v = o.points[after];
  if (in.arc && out.arc) return false;
  // The line's point and direction, and which side is which.
  const bool lineIn = !in.arc;
  const TWPoint3 q = lineIn ? o.points[before] : v;
  const TWVector3 u = TWUnitVector(lineIn ? v - o.points[before] : o.points[after + 1] - v);
  const TWVector3 across = TWCross(o.normal, u);
  double best = -1;
  const auto consider = [&](const TWPoint3 &f) {
    const TWPoint3 onLine = f - TWDot(f - q, across) * across;
    TWPoint3 onOther = onLine;
    if (lineIn ? out.arc : in.arc) {
      const Carrier &c = lineIn ? out : in;
      onOther = c.centre + c.radius * TWUnitVector(f - c.centre);
    } else {
      // Both lines: the other tangent point is the foot on the other line.
      const TWPoint3 p = lineIn ? v : o.points[before];
      const TWVector3 w = TWUnitVector(lineIn ? o.points[after + 1] - v : v - o.points[before]);
      onOther = p + TWDot(f - p, w) * w;
    }
    const TWPoint3 a = lineIn ? onLine : onOther, b = lineIn ? onOther : onLine;
    if (!OnSegment(o, before, a) || !OnSegment(o, after, b)) return;
    const double reach = TWDistance(a, v) + TWDistance(b, v);
    if (best >= 0 && reach >= best) return;
    best = reach, *tIn = a, *tOut = b, *centre = f;
  };
  for (double side : {1.0, -1.0}) {
    const TWPoint3 base = q + side * rho * across;
    if (!(lineIn ? out.arc : in.arc)) {
      // Two lines: the centre on both offsets.
      const TWPoint3 p = lineIn ? v : o.points[before];
      const TWVector3 w = TWUnitVector(lineIn ? o.points[after + 1] - v : v - o.points[before]);
      const TWVector3 acrossW = TWCross(o.normal, w);
      const double den = TWDot(u, acrossW);
      if (std::fabs(den) < tw::kParallelTolerance) continue;
      for (double sideW : {1.0, -1.0}) {
        // base + s u lies sideW rho off the other line.
        const double s = (sideW * rho - TWDot(base - p, acrossW)) / den;
        consider(base + s * u);
      }
      continue;
    }
    const Carrier &c = lineIn ? out : in;
    for (double k : {1.0, -1.0}) {
      const double reach = c.radius + k * rho;
      if (reach <= tw::kLinearTolerance) continue;
      // |base + s u - centre| = reach
      const TWVector3 m = base - c.centre;
      const double bq = TWDot(m, u), cq = TWDot(m, m) - reach * reach, disc = bq * bq - cq;
      if (disc < 0) continue;
      for (double root : {-bq - std::sqrt(disc), -bq + std::sqrt(disc)}) consider(base + root * u);
    }
  }
  return best >= 0;
}

// The outline with its rounded corners drawn in as arcs: each corner gives way to its two
// tangent points and the round's arc between them; a line ends at its tangent point and an arc
// at its own, turning less. A round may take a whole segment (a louver's hinge rounds end where
// the hinge wall starts): its tangent point then is the next corner and the empty segment is
// dropped. false when a corner lies between two arcs or its round does not fit.
bool RoundedOutline(const KrMMarkedOutline &o, const std::vector<KrMOutlineRound> &rounds, KrMMarkedOutline *out,
                    std::vector<std::pair<TWPoint3, TWPoint3>> *tangents) {
  const size_t n = o.points.size() - 1;
  std::vector<Carrier> carriers(n);
  for (size_t i = 0; i < n; ++i)
    if (!CarrierOf(o, i, &carriers[i])) return false;
  struct Corner {
    bool rounded = false;
    TWPoint3 in{0, 0, 0}, out{0, 0, 0};
    double bulge = 0.0;
    int marker = 0;
  };
  std::vector<Corner> corners(n);
  for (size_t c = 0; c < n; ++c) corners[c].in = corners[c].out = o.points[c];
  for (const KrMOutlineRound &r : rounds) {
    const size_t c = static_cast<size_t>(r.index) % n, before = (c + n - 1) % n;
    TWPoint3 a{}, b{}, f{};
    if (!(r.radius > 0) || !Fillet(o, before, c, carriers[before], carriers[c], r.radius, &a, &b, &f)) return false;
    corners[c] = {true, a, b, BulgeAbout(o.normal, a, b, f, true), r.marker};
    if (tangents) tangents->emplace_back(a, b);
  }
  // Each corner's points with the segment that leaves each; a segment that an arc was keeps its
  // centre and turns from its new start to its new end.
  std::vector<TWPoint3> points;
  std::vector<double> bulges;
  std::vector<int> markers;
  for (size_t c = 0; c < n; ++c) {
    const Corner &k = corners[c];
    if (k.rounded) points.push_back(k.in), bulges.push_back(k.bulge), markers.push_back(k.marker);
    const TWPoint3 &from = k.out, &to = corners[(c + 1) % n].in;
    double bulge = o.bulges[c];
    if (carriers[c].arc && TWDistance(from, to) > tw::kSectionTolerance)
      bulge = BulgeAbout(o.normal, from, to, carriers[c].centre, std::fabs(o.bulges[c]) <= 1.0);
    if (carriers[c].arc && (bulge > 0) != (o.bulges[c] > 0)) return false;  // a round overran the arc
    if (!carriers[c].arc && TWDistance(from, to) > tw::kSectionTolerance &&
        TWDot(to - from, o.points[c + 1] - o.points[c]) < 0)
      return false;  // the rounds overran the line
    points.push_back(from), bulges.push_back(bulge), markers.push_back(o.markers[c]);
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
