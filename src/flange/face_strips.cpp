/*
 * Places a face against a straight line and tells whether two faces cover the same stretch of it.
 * The strip computation picks the face's edge nearest the line, turns it along the line's
 * direction, finds the edges that share its ends and drops feet from there. The span comparison
 * repeats this for each face and reads only the two feet. No state is kept between calls.
 */
#include "flange/face_strips.h"

#include <utility>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "base/query_topology.h"
#include "base/vector_values.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/points_lines_arcs.h"

namespace {

// How far a strip's corner is pulled off an edge it would otherwise touch.
constexpr double kEdgeClearance = 10 * tw::kLinearTolerance;

// unit(a - b); a vector too short to scale is left as it is.
TWVector3 UnitFrom(const TWPoint3 &a, const TWPoint3 &b) {
  const double d[3] = {a.x - b.x, a.y - b.y, a.z - b.z};
  double u[3];
  TWNormaliseVector(u, d);
  return TWVector3{u[0], u[1], u[2]};
}

TWPoint3 Offset(const TWPoint3 &p, double s, const TWVector3 &u) {
  return TWPoint3{p.x + s * u.x, p.y + s * u.y, p.z + s * u.z};
}

// The foot of p on the line and its distance.
double Foot(const TWPoint3 &p, const TWPoint3 &origin, const TWVector3 &d, TWPoint3 *foot) {
  double f[3];
  const double distance = TWProjectPointOntoLine(p, origin, d, f);
  *foot = TWPoint3{f[0], f[1], f[2]};
  return distance;
}

}  // namespace

int TWFindFaceEdgeNearestLine(int face, TWPoint3 P, TWVector3 D, int *edge) {
  TAG_LIST edges;
  if (!edge || !query_topology(face, TWEdgeClass, &edges)) return TW_E_FAIL;
  *edge = 0;
  double best = 0.0;
  edges.reset();
  for (int e = edges.next(); e; e = edges.next()) {
    double m[3];
    // On this failure *edge may already hold a candidate, so the status must be read first.
    if (TWSMGetEdgeMidPoint(e, m) != TW_OK) return TW_E_FAIL;
    double foot[3];
    // Mid points keep side edges from winning: with the near edge 2 from the line, a side of
    // length 10 rising square from it measures 7.
    const double distance = TWProjectPointOntoLine(TWPoint3{m[0], m[1], m[2]}, P, D, foot);
    if (!*edge || distance < best) {
      *edge = e;
      best = distance;
    }
  }
  return TW_OK;
}

int TWEdgesHaveSameEndPoints(int edgeA, int edgeB) {
  TWPoint3 a0, a1, b0, b1;
  if (!TWSMGetEdgeVertexPoints(edgeA, &a0, &a1) || !TWSMGetEdgeVertexPoints(edgeB, &b0, &b1)) return 0;
  const bool same = TWSMArePointsCoincident(a0, b0) && TWSMArePointsCoincident(a1, b1);
  const bool reversed = TWSMArePointsCoincident(a0, b1) && TWSMArePointsCoincident(a1, b0);
  return same || reversed ? 1 : 0;
}

int TWSMComputeFaceStripPoints(int face, TWPoint3 P, TWVector3 D, const TWVector3 *, TWSMFaceStripPoints *out) {
  if (!out) return TW_E_FAIL;
  int nearest = 0;
  const int status = TWFindFaceEdgeNearestLine(face, P, D, &nearest);
  if (status != TW_OK) return status;
  TWSMFaceStripPoints r{};
  if (!TWSMGetEdgeVertexPoints(nearest, &r.S, &r.E)) return TW_E_FAIL;
  if (TWDot(UnitFrom(r.E, r.S), D) < 0.0) std::swap(r.S, r.E);

  // Ends not found stay unset rather than borrowing a point of the near edge.
  TWMakeUnsetPoint(&r.SS);
  TWMakeUnsetPoint(&r.ES);
  TAG_LIST edges;
  if (!query_topology(face, TWEdgeClass, &edges)) return TW_E_FAIL;
  edges.reset();
  for (int e = edges.next(); e; e = edges.next()) {
    // Skips the nearest edge itself, and also an edge of another shape between the same two ends,
    // such as an arc over its chord.
    if (TWEdgesHaveSameEndPoints(e, nearest)) continue;
    TWPoint3 a, b;
    if (!TWSMGetEdgeVertexPoints(e, &a, &b)) return TW_E_FAIL;
    if (TWSMArePointsCoincident(a, r.S)) r.SS = b;
    if (TWSMArePointsCoincident(b, r.S)) r.SS = a;
    if (TWSMArePointsCoincident(a, r.E)) r.ES = b;
    if (TWSMArePointsCoincident(b, r.E)) r.ES = a;
  }
  // SS to ES must run the same way as S to E. With S (0,0), E (10,0), SS (0,5) and ES (10,5) the
  // product is -1 and nothing is swapped.
  if (TWDot(UnitFrom(r.SS, r.ES), UnitFrom(r.E, r.S)) > 0.0) std::swap(r.SS, r.ES);

  const double dS = Foot(r.S, P, D, &r.footS);
  const double dES = Foot(r.ES, P, D, &r.footES);
  if (dS / 2.0 < tw::kLinearTolerance) {
    r.Q1 = Offset(r.S, kEdgeClearance, UnitFrom(r.footS, r.S));
    r.Q2 = Offset(r.E, kEdgeClearance, UnitFrom(r.footES, r.S));
  } else {
    r.Q1 = Offset(r.S, dS / 2.0, UnitFrom(r.footS, r.S));
    // E's own distance is not measured: dS serves both ends, which suits a near edge parallel to
    // the line.
    r.Q2 = Offset(r.E, dS / 2.0, UnitFrom(r.footES, r.E));
  }
  // Continues the side edge past its far end: an ES 9 from the line on a square side puts Q3 at
  // 18.
  r.Q3 = Offset(r.ES, dES, UnitFrom(r.ES, r.E));
  r.Q4 = Offset(r.SS, dES, UnitFrom(r.SS, r.S));
  *out = r;
  return TW_OK;
}

int TWSMCompareFaceSpansOnLine(int faceA, int faceB, TWPoint3 X1, TWPoint3 X2, TWPoint3 O, TWVector3 D, int *flagA,
                               int *flagB) {
  TWPoint3 foot1, foot2;
  Foot(X1, O, D, &foot1);
  Foot(X2, O, D, &foot2);
  const TWVector3 span = UnitFrom(foot2, foot1);
  const int faces[2] = {faceA, faceB};
  int *flags[2] = {flagA, flagB};
  for (int i = 0; i < 2; ++i) {
    TWSMFaceStripPoints strip;
    if (TWSMComputeFaceStripPoints(faces[i], O, D, nullptr, &strip) != TW_OK) return TW_E_FAIL;
    TWPoint3 from = strip.footS, to = strip.footES;
    // The strip follows D while X1 to X2 may run against it, so the feet are ordered first: feet
    // at 10 and 0 against a span of 0 to 10 still match, feet at 0 and 9 do not.
    if (TWDot(UnitFrom(to, from), span) < 0.0) std::swap(from, to);
    const bool exact = TWSMArePointsCoincident(from, foot1) && TWSMArePointsCoincident(to, foot2);
    if (flags[i]) *flags[i] = exact ? 0 : 1;
  }
  return TW_OK;
}
