/*
 * Finds the line on which a flange starts beside a sheet edge, and the two points on it between
 * which the flange runs. Bend numbers first become a setback and an arc length, which place a
 * start point and a direction. End points found at the neighbouring edges are then projected onto
 * that line, and a last pass pulls an end in by a tiny length where the geometry around it calls
 * for that. Return conventions are mixed: some functions give 0 for success and others 1, so check
 * each call's sense before changing a test.
 */
#include "sheetmetal/flange_edge_points.h"

#include <qz/qz.h>

#include <cmath>
#include <utility>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/vector_values.h"
#include "base/tw_vectors.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/model_checks.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/points_lines_arcs.h"

namespace {

constexpr int kPositionOwnRule = 2;
constexpr int kPositionAlongSheet = 9;
constexpr int kOffsetReversed = 1;
constexpr int kConcave = 3;
constexpr int kSmooth = 1;
constexpr double kPullIn = tw::kMinLengthFactor * tw::kLinearTolerance;

TWPoint3 P(const double v[3]) { return TWPoint3{v[0], v[1], v[2]}; }

// p + s v, written into out (which may alias p).
void Along(double out[3], const double p[3], double s, const double v[3]) {
  for (int i = 0; i < 3; ++i) out[i] = p[i] + s * v[i];
}

bool VertexPoints(int edge, double s[3], double e[3]) {
  double p[6];
  if (!TWSMGetEdgeEndPoints(edge, p)) return false;
  TWAssignXYZ(s, p);
  TWAssignXYZ(e, p + 3);
  return true;
}

// A failed enquiry gives 0, which differs from kConcave, so an edge that cannot be classified
// counts as not concave.
int Convexity(int edge) {
  int kind = 0;
  return TWFindEdgeConvexity(edge, &kind) == 0 ? kind : 0;
}

// A failed topology query reads as no mold edge, and the caller then keeps the convexity it
// already has.
bool VertexHasMoldEdge(int vertex) {
  TAG_LIST edges;
  if (!query_topology(vertex, TWEdgeClass, &edges)) return false;
  edges.reset();
  for (int e = edges.next(); e; e = edges.next())
    if (TWSMIsMoldEdge(e)) return true;
  return false;
}

bool IsStraight(int edge) { return TWVYIsLinearEdge(edge) != 0; }

// Zero tags are skipped, so two edges without vertices do not match on 0. If the edges share both
// vertices, edgeA's first vertex wins.
int SharedVertex(int edgeA, int edgeB) {
  int a[2] = {0, 0}, b[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edgeA, a) || QZ_EDGE_ask_vertices(edgeB, b)) return 0;
  for (int va : a)
    for (int vb : b)
      if (va && va == vb) return va;
  return 0;
}

// One end of the offset-type-44 rule: where the offset segment meets the neighbour, with the
// fall-backs of the rule. 1, or 0 on a failure.
bool IntersectionEndPoint(int baseEdge, int neighbour, int sheetFace, const double base[3], const double ps[3],
                          const double pe[3], const double u[3], const double setbackPoint[3], double x[3]) {
  const int across = TWSMGetOtherFaceOfEdge(baseEdge, sheetFace);
  const int neighbourOther = TWSMGetOtherFaceOfEdge(neighbour, sheetFace);
  int between = 0;
  // The corner is concave when the faces beyond the two edges meet in a concave edge. If either
  // face or the common edge cannot be found, it counts as not concave.
  const bool concave = neighbourOther && across &&
                       TWSMFindCommonEdgeOfFaces(neighbourOther, across, &between) == TW_OK &&
                       Convexity(between) == kConcave;
  // For a curved neighbour, a concave corner or a neighbour in line with the base edge no crossing
  // is sought: the shared vertex is the end point.
  if (!IsStraight(neighbour) || concave || TWSMAreLinearEdgesCollinear(neighbour, baseEdge))
    return TWGetSharedVertexPoint(baseEdge, neighbour, x) != 0;

  int segmentClass = 0, edgeClass = 0;
  if (!TWSMIntersectSegmentWithEdge(P(ps), P(pe), neighbour, x, &segmentClass, &edgeClass, 0, 0)) {
    if (segmentClass == TWSM_NO_INTERSECTION && edgeClass == TWSM_NO_INTERSECTION) {
      double s[3], e[3];
      if (!VertexPoints(baseEdge, s, e)) return false;
      int nv[2] = {0, 0}, bv[2] = {0, 0};
      if (QZ_EDGE_ask_vertices(neighbour, nv) || QZ_EDGE_ask_vertices(baseEdge, bv)) return false;
      TWAssignXYZ(x, (nv[0] == bv[0] || nv[1] == bv[0]) ? ps : pe);
    } else if (!(segmentClass == TWSM_NO_INTERSECTION || edgeClass == TWSM_NO_INTERSECTION)) {
      return false;
    }
  }
  // base and u describe the line of the sheet edge. A crossing on the other side of it from the
  // setback point is replaced, unless it was classed as outside the neighbour: the neighbour's own
  // segment is cut with the base edge, and the shared vertex is the last resort.
  const bool sameSide = TWSMArePointsOnSameSide(TWSMSameSideArgs{P(base), TWVectorFrom(u), P(x), P(setbackPoint)});
  if (!sameSide && edgeClass != TWSM_OUTSIDE) {
    double s[3], e[3];
    if (!VertexPoints(neighbour, s, e)) return false;
    double bs[3], be[3];
    if (!VertexPoints(baseEdge, bs, be)) return false;
    if (!TWSMIntersectSegmentWithEdge(P(s), P(e), baseEdge, x, &segmentClass, &edgeClass, 0, 0))
      return TWGetSharedVertexPoint(baseEdge, neighbour, x) != 0;
  }
  return true;
}

}  // namespace

// Walks the edge's fins to the first one whose loop belongs to the face, then steps one fin back
// and one on. Previous and next therefore follow the loop, not the edge's own direction. In a loop
// of two edges both results are the same edge. An edge with no fin in the face is a failure.
int TWGetAdjacentEdgesInFaceLoop(int edge, int face, int *previous, int *next) {
  TAG_LIST fins;
  if (!query_topology(edge, TWFinClass, &fins)) return TW_E_FAIL;
  fins.reset();
  for (int fin = fins.next(); fin; fin = fins.next()) {
    int loop = 0, loopFace = 0;
    if (QZ_FIN_ask_loop(fin, &loop) || QZ_LOOP_ask_face(loop, &loopFace)) return TW_E_FAIL;
    if (loopFace != face) continue;
    int before = 0, after = 0;
    if (QZ_FIN_ask_previous_in_loop(fin, &before) || QZ_FIN_ask_edge(before, previous) ||
        QZ_FIN_ask_next_in_loop(fin, &after) || QZ_FIN_ask_edge(after, next))
      return TW_E_FAIL;
    return TW_OK;
  }
  return TW_E_FAIL;
}

int TWGetSharedVertexPoint(int edgeA, int edgeB, double out[3]) {
  const int vertex = SharedVertex(edgeA, edgeB);
  // TWGetVertexPoint reports success as 0, while this function reports it as 1.
  return vertex && TWGetVertexPoint(vertex, out) == 0 ? 1 : 0;
}

// Works from the edge's first vertex S and shifts it along the sheet normal n, the turned normal R
// and the thickness-face normal T. Without a first thickness face T stays zero and its shift drops
// out.
int TWSMComputeFlangeStartPoint(int edge, double setback, double bendArcLength, double flangeAngle, double thickness,
                                int positionType, double outPoint[3], double outDirection[3]) {
  if (!TWSMFindAnySheetMetalFace(edge)) return TW_E_FAIL;
  // Unturned, the rotated normal is the sheet normal itself (across the edge for a bend); a
  // zero vector means neither could be had.
  double n[3];
  if (TWVectorLength(TWSMGetRotatedSheetNormal(n, edge, 0.0)) <= tw::kLinearTolerance) return TW_E_FAIL;
  double R[3], T[3] = {0, 0, 0};
  // The turn is measured from a right angle: at a flange angle of 90 degrees it is 0 and R equals
  // n.
  TWSMGetRotatedSheetNormal(R, edge, flangeAngle - tw::kPi / 2.0);
  int first = 0, second = 0;
  const int status = TWSMFindThicknessFaces(edge, &first, &second);
  if (first && !TWGetFaceNormalAtPoint(first, nullptr, T)) return TW_E_FAIL;
  double S[3], E[3];
  if (!VertexPoints(edge, S, E)) return TW_E_FAIL;

  // The thickness times the tangent of the angle's complement: thickness 2 at 60 degrees gives 2 *
  // tan(30) = 1.155, and at 90 degrees it gives 0. Near angle 0 the tangent has no usable value,
  // so the term is set to 0.
  const double c = std::fabs(flangeAngle) >= tw::kLinearTolerance
                       ? std::tan(tw::kPi / 2.0 - flangeAngle) * thickness
                       : 0.0;
  const bool acuteAlongSheet =
      positionType == kPositionAlongSheet && flangeAngle - tw::kPi / 2.0 <= -tw::kPointTolerance;
  double point[3];
  if (acuteAlongSheet) {
    Along(point, S, -thickness, n);
    // With no bend arc the setback has to be taken out here. sin(a) * tan(a / 2) equals 1 -
    // cos(a), so at 60 degrees the point moves back along R by half the setback.
    if (std::fabs(bendArcLength) < tw::kParallelTolerance && std::fabs(flangeAngle - tw::kPi) > tw::kParallelTolerance)
      Along(point, point, -std::sin(flangeAngle) * std::tan(flangeAngle / 2.0) * setback, R);
  } else {
    const bool ownRule = positionType == kPositionOwnRule || positionType == kPositionAlongSheet;
    Along(point, S, c, T);
    // At 90 degrees with setback 3 and arc length 4, c is 0 and the point moves 3 - 4 / 2 = 1
    // against R. Position types 2 and 9 shorten this move by c.
    Along(point, point, -(setback - bendArcLength / 2.0 - (ownRule ? c : 0.0)), R);
  }
  TWAssignXYZ(outPoint, point);
  TWSMSnappedDirectionBetween(outDirection, E, S);
  // The outputs are filled in even if the thickness-face enquiry reported an error, so a caller
  // must test the sign of the status.
  return status;
}

int TWSMComputeFlangeEdgePoints(int edge, double bendRadius, double thickness, double neutralFactor,
                                double bendAngle, int positionType, int extentType, int offsetType, double offset,
                                double outA[3], double outB[3], int *startMoved, int *endMoved, int force) {
  const TWSMBendNumbers bend{
      .radius = bendRadius, .thickness = thickness, .neutralFactor = neutralFactor, .angle = bendAngle};
  return TWSMComputeFlangeEdgePoints(edge, bend, positionType, extentType, offsetType, offset, outA, outB, startMoved,
                                     endMoved, force);
}

// Sets up the flange line through Q along d, finds one end point per neighbouring edge, projects
// both onto the line and lets TWSMAdjustFlangeEdgeEndPoints pull them in. The caller's outputs are
// written after the last step that can fail.
int TWSMComputeFlangeEdgePoints(int edge, const TWSMBendNumbers &bend, int positionType, int extentType,
                                int offsetType, double offset, double outA[3], double outB[3], int *startMoved,
                                int *endMoved, int force) {
  const double thickness = bend.thickness, bendAngle = bend.angle;
  double setback = 0.0, arc = 0.0;
  if (!TWSMComputeBendAllowanceAndSetback(bend, &setback, &arc)) return TW_E_FAIL;
  double S[3], E[3], u[3];
  if (!VertexPoints(edge, S, E)) return TW_E_FAIL;
  TWSMSnappedDirectionBetween(u, E, S);
  const int f = TWSMFindAnySheetMetalFace(edge);
  if (!f) return TW_E_FAIL;
  double Q[3], d[3];
  const int status = TWSMComputeFlangeStartPoint(edge, setback, arc, bendAngle, thickness, positionType, Q, d);
  // 0x80004005 is negative as an int. Any other non-negative status passes through and becomes the
  // result.
  if (status < 0) return status;
  int prev = 0, next = 0;
  if (TWGetAdjacentEdgesInFaceLoop(edge, f, &prev, &next) != TW_OK) return TW_E_FAIL;

  double X1[3], X2[3];
  // The reference point matters just for the intersection rule. The adjustment reads it under the
  // same condition that leads to the else branch below, so the two conditions must stay in step.
  double W[3];
  TWAssignXYZ(W, S);
  if (positionType == kPositionAlongSheet || offsetType != kTWSMOptionNone) {
    if (!TWGetSharedVertexPoint(edge, prev, X1) || !TWGetSharedVertexPoint(edge, next, X2)) return TW_E_FAIL;
    // In a loop of two edges both calls find the same shared vertex. The second end is then set to
    // the other end of the edge, as the flange would otherwise have no length.
    if (prev == next && TWArePointsCoincident(P(X1), P(X2))) TWAssignXYZ(X2, TWArePointsCoincident(P(X1), P(S)) ? E : S);
  } else {
    const int across = TWSMGetOtherFaceOfEdge(edge, f);
    double nG[3];
    if (!across || !TWGetFaceNormalAtPoint(across, nullptr, nG)) return TW_E_FAIL;
    double c = 0.0, s2 = 0.0;
    if (std::fabs(bendAngle) >= tw::kLinearTolerance) {
      // At 60 degrees and thickness 2, c is 1.155 and s2 is 2 / cos(30) = 2.309. Position type 2
      // uses their sum, 3.464.
      c = std::tan(tw::kPi / 2.0 - bendAngle) * thickness;
      s2 = thickness / std::cos(tw::kPi / 2.0 - bendAngle);
    }
    if (positionType == kPositionOwnRule) c += s2;
    // Three distances are measured against the normal of the face across the edge. For position
    // type 2 at 90 degrees with thickness 2, setback 5 and arc 4, c is 2: the segment Ps-Pe lies 5
    // - 2 - 2 = 1 back, W lies 3 back and the setback point 5 back.
    double Ps[3], Pe[3], setbackPoint[3];
    Along(Ps, S, -(setback - arc / 2.0 - c), nG);
    Along(Pe, E, -(setback - arc / 2.0 - c), nG);
    Along(W, S, -(setback - c), nG);
    Along(setbackPoint, S, -setback, nG);
    if (!IntersectionEndPoint(edge, prev, f, S, Ps, Pe, u, setbackPoint, X1)) return TW_E_FAIL;
    Along(setbackPoint, E, -setback, nG);
    if (!IntersectionEndPoint(edge, next, f, E, Pe, Ps, u, setbackPoint, X2)) return TW_E_FAIL;
  }
  double A[3], B[3];
  // The end points were found on or near the sheet edge, while the flange line is offset from it.
  // Projection keeps their position along the edge and drops the offset.
  TWProjectPointOntoLine(P(X1), P(Q), TWVectorFrom(d), A);
  TWProjectPointOntoLine(P(X2), P(Q), TWVectorFrom(d), B);
  // The caller may pass null for either flag, but the adjustment writes through both pointers, so
  // it gets local ones.
  int moved0 = 0, moved1 = 0;
  if (!TWSMAdjustFlangeEdgeEndPoints(edge, f, extentType, positionType, offsetType, offset, A, B, P(W), &moved0,
                                     &moved1, force))
    return TW_E_FAIL;
  TWAssignXYZ(outA, A);
  TWAssignXYZ(outB, B);
  if (startMoved) *startMoved = moved0;
  if (endMoved) *endMoved = moved1;
  return status;
}

int TWSMAdjustFlangeEdgeEndPoints(int edge, int face, int extentType, int positionType, int offsetType, double offset,
                                  double A[3], double B[3], TWPoint3 reference, int *startMoved, int *endMoved,
                                  int force) {
  *startMoved = *endMoved = 0;
  const bool mayMoveAtMold = extentType != 54 && extentType != 55 && extentType != 142;
  double u[3];
  const double ab[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
  TWNormaliseVector(u, ab);
  // A moves forward and B backward along the direction from A to B, so either move shortens the
  // run.
  auto moveA = [&] { Along(A, A, kPullIn, u); };
  auto moveB = [&] { Along(B, B, -kPullIn, u); };

  int v[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, v)) return 0;
  double p0[3], p1[3];
  if (TWGetVertexPoint(v[0], p0) || TWGetVertexPoint(v[1], p1)) return 0;
  const double run[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
  // Reorders the vertices so that index 0 belongs to A. This must come before the convexities are
  // read, as c0 decides about A and c1 about B.
  if (run[0] * ab[0] + run[1] * ab[1] + run[2] * ab[2] < 0.0) {
    std::swap(v[0], v[1]);
    double t[3];
    TWAssignXYZ(t, p0);
    TWAssignXYZ(p0, p1);
    TWAssignXYZ(p1, t);
  }
  int c0 = 0, c1 = 0;
  if (!TWGetVertexNeighbourConvexity(v[0], &c0) || !TWGetVertexNeighbourConvexity(v[1], &c1)) return 0;
  if (positionType == kPositionAlongSheet) {
    // An end at a mold edge continues into a bend: it counts as smooth.
    if (VertexHasMoldEdge(v[0])) c0 = kSmooth;
    if (VertexHasMoldEdge(v[1])) c1 = kSmooth;
  }

  if (offsetType == kTWSMOptionNone && positionType != kPositionAlongSheet) {
    const double ref[3] = {reference.x, reference.y, reference.z};
    bool handled[2] = {false, false};
    double *ends[2] = {A, B};
    int *moved[2] = {startMoved, endMoved};
    // Each end is dropped onto the line through the reference point and tested against the face's
    // neighbour edges. A hit marks the end as handled even when the extent type forbids the move,
    // which also rules out the concave pull below. The moved flags report hits that led to a move;
    // a concave pull leaves them 0.
    for (int i = 0; i < 2; ++i) {
      double foot[3];
      TWProjectPointOntoLine(P(ends[i]), P(ref), TWVectorFrom(u), foot);
      // Must start at 0, because TWSMIsPointOnNeighbourEdge writes the flag on a hit and leaves it
      // alone otherwise.
      int on = 0;
      if (!TWSMIsPointOnNeighbourEdge(face, P(foot), &on)) return 0;
      if (on) {
        handled[i] = true;
        if (mayMoveAtMold) {
          i == 0 ? moveA() : moveB();
          *moved[i] = 1;
        }
      }
    }
    if (!handled[0] && c0 == kConcave) moveA();
    if (!handled[1] && c1 == kConcave) moveB();
    return 1;
  }
  if (positionType == kPositionAlongSheet) {
    const bool a = c0 == kConcave, b = c1 == kConcave;
    if (a) moveA();
    if (b) moveB();
    if ((a && b) || offsetType == kTWSMOptionNone) return 1;
  }

  const int across = TWSMGetOtherFaceOfEdge(edge, face);
  double nG[3];
  if (!across || !TWGetFaceNormalAtPoint(across, nullptr, nG)) return 0;
  if (offsetType == kOffsetReversed) TWNegateXYZ(nG, nG);
  int prev = 0, next = 0;
  if (TWGetAdjacentEdgesInFaceLoop(edge, face, &prev, &next) != TW_OK) return 0;
  const double *vp[2] = {p0, p1};
  // Pairing the previous edge with A relies on the caller having built A from that edge, as
  // TWSMComputeFlangeEdgePoints does.
  const int neighbours[2] = {prev, next};
  const int convexities[2] = {c0, c1};
  int *moved[2] = {startMoved, endMoved};
  for (int i = 0; i < 2; ++i) {
    double test[3];
    // The vertex is shifted by the offset and the kernel is asked what part of the face holds it.
    // The face itself means the shifted point is in its interior and the end is pulled in. The
    // neighbouring edge counts if its end is concave, or if it is a mold edge under the reversed
    // offset.
    Along(test, vp[i], offset, nG);
    QZ_FACE_contains_vectors_o_t options{2, 0.0};
    const QZ_VECTOR_t q{{test[0], test[1], test[2]}};
    TWKernelArray<int> topols;
    if (QZ_FACE_contains_vectors(face, &options, 1, &q, topols.out())) return 0;
    const int holder = topols ? topols[0] : 0;
    const bool atMold = offsetType == kOffsetReversed && TWSMIsMoldEdge(neighbours[i]) && mayMoveAtMold;
    bool move = force != 0 || holder == face;
    if (holder && holder == neighbours[i] && (convexities[i] == kConcave || atMold)) {
      move = true;
      if (atMold) *moved[i] = 1;
    }
    if (move) i == 0 ? moveA() : moveB();
  }
  return 1;
}

// Classifies the feet of the points, not the points themselves. On a segment from x = 0 to x = 10,
// the point (4, 3, 0) has its foot at 4 and gives 1, while (12, 0, 0) gives 0.
int TWSMClassifyProjectionsOnSegment(TWPoint3 segmentStart, TWPoint3 segmentEnd, TWPoint3 p1, TWPoint3 p2,
                                     int *inside1, int *inside2) {
  const TWVector3 d = TWMathPointDifference(segmentEnd, segmentStart);
  const TWDirection3 u = TWMathMakeDirection(d.x, d.y, d.z);
  const TWVector3 du{u.x, u.y, u.z};
  double f1[3], f2[3];
  TWProjectPointOntoLine(p1, segmentStart, du, f1);
  TWProjectPointOntoLine(p2, segmentStart, du, f2);
  *inside1 = TWSMClassifyPointOnSegment(segmentStart, segmentEnd, P(f1)) == TWSM_INSIDE;
  *inside2 = TWSMClassifyPointOnSegment(segmentStart, segmentEnd, P(f2)) == TWSM_INSIDE;
  return 1;
}

// The first edge that passes the filter decides, so the order of the query matters. The fallback
// value 2 is neither kConcave nor kSmooth and causes no pull.
int TWGetVertexNeighbourConvexity(int vertex, int *convexity) {
  TAG_LIST edges;
  if (!query_topology(vertex, TWEdgeClass, &edges)) return 0;
  edges.reset();
  for (int e = edges.next(); e; e = edges.next()) {
    if (!IsStraight(e) || TWSMIsMoldEdge(e) || TWSMIsThicknessEdge(e)) continue;
    int kind = 0;
    if (TWFindEdgeConvexity(e, &kind)) return 0;
    *convexity = kind;
    return 1;
  }
  *convexity = 2;
  return 1;
}

int TWSMIsPointOnNeighbourEdge(int face, TWPoint3 point, int *flag) {
  TAG_LIST edges;
  if (TWSMGetSMNeighbourEdgesOfFace(face, &edges) != TW_OK) return 0;
  edges.reset();
  for (int e = edges.next(); e; e = edges.next()) {
    TWPoint3 s, t;
    if (!TWSMGetEdgeVertexPoints(e, &s, &t)) return 0;
    // Collinearity is tested first, so that the classification is made for a point on the edge's
    // line. A point at an end of the edge counts as a hit.
    if (TWSMArePointsCollinear(s, t, point) && TWSMClassifyPointOnSegment(s, t, point) != TWSM_OUTSIDE) {
      *flag = 1;
      return 1;
    }
  }
  return 1;
}
