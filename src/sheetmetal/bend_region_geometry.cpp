/*
 * Derives the bend lines, side directions, normals, axis and angle of a sheet-metal bend from
 * kernel faces and edges. TWSMComputeBendRegionGeometry drives the rest: it picks a case by which
 * input lists are filled, gathers shared edges with CommonEdges, reads a direction and normal from
 * the first of them in TakeSide, and turns the set into a span. The two sides then give the axis
 * and, last, the angle. Lists carry their own cursor, so a list is rewound before it is walked.
 * Spans are malloc'd and must be released with TWSMDeleteLinearEdgeSpan.
 */
#include "sheetmetal/bend_region_geometry.h"

#include <qz/qz.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/common.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "geomlib/geomlib.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/points_lines_arcs.h"
#include "sheetmetal/ref_thickness.h"

namespace {


// The direction is complete in a local before out is written, so out and v may be the same array.
void Unit(double out[3], const double v[3]) {
  const TWDirection3 d = TWMathMakeDirection(v[0], v[1], v[2]);
  out[0] = d.x;
  out[1] = d.y;
  out[2] = d.z;
}

// The order of a and b decides the sign of the result, which the callers test against a normal or
// an axis. The local c lets out be the same array as a or b.
void UnitCross(double out[3], const double a[3], const double b[3]) {
  double c[3];
  TWCrossProductXYZ(c, a, b);
  Unit(out, c);
}


// Edges shared by a face of one list and a face (or the edge itself) of the other, unique.
void CommonEdges(TAG_LIST *a, TAG_LIST *b, TAG_LIST *out) {
  // The result list is emptied before the inputs are read, so it must be neither a nor b.
  out->purge();
  a->reset();
  for (int fa = a->next(); fa; fa = a->next()) {
    // The inner loop leaves b's cursor at its end, so without this rewind only the first face of a
    // would be compared.
    b->reset();
    // No common edge adds nothing.
    for (int fb = b->next(); fb; fb = b->next()) (void)TWSMGetCommonEdgesOfFaces(fa, fb, out);
  }
  a->reset();
  b->reset();
}

// Start tangent of the edge in its own direction at each end; false on a failure.
bool EdgeEndTangents(int edge, double start[3], double end[3], double startTangent[3], double endTangent[3]) {
  int curve = 0, klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = 0;
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense)) return false;
  QZ_VECTOR_t p[2], t[2];
  if (QZ_CURVE_eval_with_tangent(curve, interval.value[0], 0, &p[0], &t[0]) ||
      QZ_CURVE_eval_with_tangent(curve, interval.value[1], 0, &p[1], &t[1]))
    return false;
  // With sense false the edge runs against its curve, so the ends change places and the tangents
  // change sign: first is 1, the start is ends[1] and its tangent is -t[1].
  const int first = sense ? 0 : 1;
  const double s = sense ? 1.0 : -1.0;
  for (int i = 0; i < 3; ++i) {
    start[i] = ends[first].coord[i];
    end[i] = ends[1 - first].coord[i];
    startTangent[i] = s * t[first].coord[i];
    endTangent[i] = s * t[1 - first].coord[i];
  }
  return true;
}

// The direction running away from the edge E (ends s, t) along the neighbouring edge g.
bool AwayAlongNeighbour(int g, const double s[3], const double t[3], double v[3], bool *touchesStart) {
  double gs[3], ge[3], ts[3], te[3];
  if (!EdgeEndTangents(g, gs, ge, ts, te)) return false;
  // A neighbour that starts on either end of E leaves it along its start tangent. Otherwise it is
  // taken to end there, where its end tangent points into E and has to be reversed.
  const bool startsAtE = TWSMArePointsCoincident(TWPointFrom(gs), TWPointFrom(s)) || TWSMArePointsCoincident(TWPointFrom(gs), TWPointFrom(t));
  if (startsAtE) {
    Unit(v, ts);
  } else {
    Unit(v, te);
    TWNegateXYZ(v, v);
  }
  *touchesStart = TWSMArePointsCoincident(TWPointFrom(gs), TWPointFrom(s)) || TWSMArePointsCoincident(TWPointFrom(ge), TWPointFrom(s));
  return true;
}

// One side of the bend: the first edge of W and its face in Z, with the face's in-face
// direction and normal (exchanged, the normal reversed, when swapped).
int TakeSide(TAG_LIST *W, TAG_LIST *Z, bool swapped, int *e, double D[3], double N[3], int *faceOut = nullptr) {
  if (W->valid_count() == 0) return TW_E_FAIL;
  // Must start at zero: the finder writes the face only on a match and reports success by whether
  // it is non-zero.
  int face = 0;
  if (!TWSMFindSideFaceOfFirstEdge(W, Z, e, &face)) return TW_E_FAIL;
  double d[3], n[3];
  // A side edge left on a fitted curve that runs straight (a ruling of a lofted patch) reads by
  // its chord as a line edge does.
  if (!TWSMGetEdgeNormalDirectionInFace(face, *e, d, n) && !TWSMGetChordNormalDirectionInFace(face, *e, d, n))
    return TW_E_FAIL;
  // The exchange turns a thickness face into the flat side it stands for. With d = (1,0,0) and n =
  // (0,0,1) it gives D = (0,0,1) and N = (-1,0,0), a quarter turn that keeps the two
  // perpendicular.
  if (swapped) {
    TWAssignXYZ(D, n);
    TWNegateXYZ(N, d);
  } else {
    TWAssignXYZ(D, d);
    TWAssignXYZ(N, n);
  }
  if (faceOut) *faceOut = face;
  return TW_OK;
}

// Unit direction of the edge's fin on the face, in the fin's sense.
bool FinDirection(int edge, int face, double t[3]) {
  int fin = 0;
  if (TWSMGetFinOfEdgeOnFace(edge, face, &fin) != 0) return false;
  int curve = 0, klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = 0;
  if (QZ_FIN_ask_geometry(fin, QZ_LOGICAL_false, &curve, &klass, ends, &interval, &sense)) return false;
  // The chord between the ends is the true direction only for a straight edge, which is what the
  // bend lines are expected to be.
  const double d[3] = {ends[1].coord[0] - ends[0].coord[0], ends[1].coord[1] - ends[0].coord[1],
                       ends[1].coord[2] - ends[0].coord[2]};
  Unit(t, d);
  if (!sense) TWNegateXYZ(t, t);
  return true;
}

}  // namespace

int TWSMCreateLinearEdgeSpan(int count, TWSMLinearEdgeSpan **out) {
  auto *span = static_cast<TWSMLinearEdgeSpan *>(std::malloc(sizeof(TWSMLinearEdgeSpan)));
  if (!span) return TW_E_OUTOFMEMORY;
  span->count = count;
  // Set before the count is looked at, so a span of no segments holds a null array and can still
  // be cleared and deleted.
  span->segments = nullptr;
  if (count > 0) {
    span->segments = static_cast<double *>(std::malloc(sizeof(double) * 6 * static_cast<size_t>(count)));
    if (!span->segments) {
      std::free(span);
      return TW_E_OUTOFMEMORY;
    }
    // Unset coordinates hold a huge number rather than zero, because zero is a valid coordinate.
    for (int i = 0; i < 6 * count; ++i) span->segments[i] = kTWSMSpanUnset;
  }
  for (int i = 0; i < 3; ++i) span->start[i] = span->end[i] = kTWSMSpanUnset;
  *out = span;
  return TW_OK;
}

void TWSMDeleteLinearEdgeSpan(TWSMLinearEdgeSpan **span) {
  if (!span || !*span) return;
  (void)TWSMClearLinearEdgeSpan(*span);  // clearing an owned record cannot fail
  std::free(*span);
  *span = nullptr;
}

int TWSMClearLinearEdgeSpan(TWSMLinearEdgeSpan *span) {
  // Zeroing the count and the pointer after the free makes a second clear harmless, and lets
  // delete follow an explicit clear.
  if (span->count) std::free(span->segments);
  span->segments = nullptr;
  span->count = 0;
  return TW_OK;
}

int TWSMGetExtremePointsAlongLine(const double (*points)[3], int count, double first[3], double last[3]) {
  if (count <= 0) return 1;
  // The given first and last points stand as the answer for one or two points, and also when
  // ordering a larger set fails.
  TWAssignXYZ(first, points[0]);
  TWAssignXYZ(last, points[count - 1]);
  if (count > 2) {
    std::vector<int> order(count);
    if (TWGOrderPointsAlongLine(count, points, order.data()) == TWG_OK) {
      TWAssignXYZ(first, points[order.front()]);
      TWAssignXYZ(last, points[order.back()]);
    }
  }
  return 1;
}

int TWSMGetLinearEdgeSpan(TAG_LIST *edges, TWSMLinearEdgeSpan **out) {
  const std::vector<int> list = edges->to_vector();
  const int n = static_cast<int>(list.size());
  if (n == 0) return TW_E_FAIL;  // no extreme points and no last edge to run against
  TWSMLinearEdgeSpan *span = nullptr;
  if (TWSMCreateLinearEdgeSpan(n, &span) != TW_OK) return TW_E_FAIL;
  for (int i = 0; i < n; ++i) {
    // Edge i fills six doubles, its start at 6i and its end at 6i + 3. The buffer therefore also
    // reads as 2n consecutive points, which is how it is passed on below: two edges make 12
    // doubles, or four points.
    if (!TW_EDGE_ask_end_points(list[i], span->segments + 6 * i, span->segments + 6 * i + 3)) {
      TWSMDeleteLinearEdgeSpan(&span);
      return TW_E_FAIL;
    }
  }
  double F[3], L[3];
  // The span has points, so the extremes exist.
  (void)TWSMGetExtremePointsAlongLine(reinterpret_cast<const double(*)[3]>(span->segments), 2 * n, F, L);
  double e[3];
  const double fl[3] = {L[0] - F[0], L[1] - F[1], L[2] - F[2]};
  Unit(e, fl);
  const double *last = span->segments + 6 * (n - 1);
  // Taken as start minus end, so d points against the last edge. For a single edge from (0,0,0) to
  // (10,0,0), F to L runs along +x while d is (-10,0,0); the dot product is negative and the span
  // starts at (10,0,0) and ends at (0,0,0).
  const double d[3] = {last[0] - last[3], last[1] - last[4], last[2] - last[5]};
  const bool forward = TWDotProductXYZ(d, e) > 0.0;
  TWAssignXYZ(span->start, forward ? F : L);
  TWAssignXYZ(span->end, forward ? L : F);
  *out = span;
  return TW_OK;
}

// Only the first edge is tried; if none of its faces is in the list, later edges are not looked
// at. Since nothing is written to *face on a miss, the caller has to pass it in as zero.
int TWSMFindSideFaceOfFirstEdge(TAG_LIST *edges, TAG_LIST *faces, int *edge, int *face) {
  edges->reset();
  faces->reset();
  *edge = edges->next();
  edges->reset();
  TAG_LIST edgeFaces;
  if (*edge && query_topology(*edge, TWFaceClass, &edgeFaces)) {
    edgeFaces.reset();
    for (int f = edgeFaces.next(); f; f = edgeFaces.next()) {
      if (faces->find(f) >= 0) {
        *face = f;
        break;
      }
    }
  }
  return *face ? 1 : 0;
}

// Compares the edge with its two neighbours in the bend face's loop. The vector d points from the
// corner shared with the next edge back along this edge, v points away along the neighbour, and
// the sign of d x v against the face normal tells which way the loop turns.
int TWSMCheckBendEdgeEndTurns(int edge, int bendFace) {
  if (!TWSMHasSMBendAttribute(bendFace, nullptr) || !TWVYIsLinearEdge(edge)) return 0;
  TWPoint3 S, T;
  if (!TWSMGetEdgeVertexPoints(edge, &S, &T)) return 0;
  const double s[3] = {S.x, S.y, S.z}, t[3] = {T.x, T.y, T.z};
  double n[3];
  if (!TWGetFaceNormalAtPoint(bendFace, s, n)) return 0;
  double d[3] = {s[0] - t[0], s[1] - t[1], s[2] - t[2]};
  int fin = 0;
  if (TWSMGetFinOfEdgeOnFace(edge, bendFace, &fin) != 0) return 0;
  int nextFin = 0, prevFin = 0, g = 0, h = 0;
  if (QZ_FIN_ask_next_in_loop(fin, &nextFin) || QZ_FIN_ask_edge(nextFin, &g)) return 0;
  double v[3], c[3];
  bool touchesStart = false;
  if (!AwayAlongNeighbour(g, s, t, v, &touchesStart)) return 0;
  // As built, d runs from T to S, which is right when the next edge meets this one at T. If they
  // meet at S it has to be reversed.
  if (touchesStart) TWNegateXYZ(d, d);
  UnitCross(c, d, v);
  // For n = (0,0,1) and d = (-1,0,0), a next edge leaving along (0,1,0) gives c = (0,0,-1) and is
  // rejected, while one leaving along (0,-1,0) gives (0,0,1) and passes.
  if (TWDotProductXYZ(n, c) < 0.0) return 0;
  if (QZ_FIN_ask_previous_in_loop(fin, &prevFin) || QZ_FIN_ask_edge(prevFin, &h)) return 0;
  if (!AwayAlongNeighbour(h, s, t, v, &touchesStart)) return 0;
  // d is deliberately not recomputed for the previous edge. At that end both the walk along this
  // edge and the direction away along the neighbour are seen from the other side, and the two
  // reversals cancel, so the same sign test holds.
  UnitCross(c, d, v);
  return TWDotProductXYZ(n, c) < 0.0 ? 0 : 1;
}

int TWSMFindNonSMFacesOnBendEdges(TAG_LIST *bendFaces, TAG_LIST *sideFaces, TAG_LIST *out) {
  TAG_LIST K;
  // K holds the known bend lines, the edges where side faces meet bend faces. The loop below
  // discards candidates that continue or touch one of them.
  CommonEdges(sideFaces, bendFaces, &K);
  const std::vector<int> bends = bendFaces->to_vector();
  for (int b : bends) {
    TAG_LIST loopEdges;
    if (!TWSMGetOuterLoopEdges(b, &loopEdges)) return 0;
    loopEdges.reset();
    for (int c = loopEdges.next(); c; c = loopEdges.next()) {
      if (!TWVYIsLinearEdge(c)) continue;
      bool skip = false;
      int cv[2] = {0, 0};
      // A failed query leaves zeros, and the test below ignores a zero vertex, so two failures
      // cannot pass for a shared vertex.
      if (QZ_EDGE_ask_vertices(c, cv) != QZ_ERROR_no_errors) cv[0] = cv[1] = 0;
      K.reset();
      for (int k = K.next(); k && !skip; k = K.next()) {
        int kv[2] = {0, 0};
        if (QZ_EDGE_ask_vertices(k, kv) != QZ_ERROR_no_errors) kv[0] = kv[1] = 0;
        const bool sharesVertex = (cv[0] && (cv[0] == kv[0] || cv[0] == kv[1])) ||
                                  (cv[1] && (cv[1] == kv[0] || cv[1] == kv[1]));
        skip = TWSMAreLinearEdgesCollinear(k, c) || sharesVertex;
      }
      if (skip) continue;
      const int f = TWSMGetOtherFaceOfEdge(c, b);
      if (!f) return 1;
      // The loop walk in TWSMCheckBendEdgeEndTurns comes last, so it runs only for faces that have
      // passed the attribute and list tests.
      if (!TWSMHasSMFaceAttribute(f, nullptr) && !TWSMHasSMBendAttribute(f, nullptr) && sideFaces->find(f) < 0 &&
          TWSMCheckBendEdgeEndTurns(c, b))
        out->add(f);
    }
  }
  out->reset();
  return 1;
}

int TWSMComputeBendRegionGeometry(TAG_LIST *side1, TAG_LIST *side2, TAG_LIST *bends, int *props,
                                  TWSMLinearEdgeSpan **S1, TWSMLinearEdgeSpan **S2, TWSMLinearEdgeSpan **S3,
                                  double D1[3], double D2[3], double N1[3], double N2[3], double axisPoint[3],
                                  double axisDirection[3], double *angle) {
  *S1 = *S2 = *S3 = nullptr;
  side1->reset();
  side2->reset();
  bends->reset();
  // The default case also catches a call without bends; it then fails in TakeSide, because no
  // shared edge is found.
  const bool hasA = side1->valid_count() > 0, hasB = side2->valid_count() > 0, hasC = bends->valid_count() > 0;
  enum { kBoth, kSide1, kSide2, kBendOnly, kBendEdge } config = kBoth;
  if (hasA && !hasB && hasC) config = kSide1;
  else if (!hasA && hasB && hasC) config = kSide2;
  else if (!hasA && !hasB && hasC) config = kBendOnly;
  const int bf = bends->next();
  bends->reset();
  int bfClass = 0;
  // An edge in place of a bend face overrides whatever the lists suggested.
  if (bf && QZ_ENTITY_ask_class(bf, &bfClass) == 0 && bfClass == QZ_CLASS_edge) config = kBendEdge;
  if (config == kBendOnly) return TW_E_FAIL;

  TAG_LIST W;
  int e1 = 0, e2 = 0;
  switch (config) {
    case kBoth:
      // The shared edges serve twice: the first gives the direction and normal, the whole set
      // gives the span.
      CommonEdges(bends, side1, &W);
      if (TakeSide(&W, side1, false, &e1, D1, N1) || TWSMGetLinearEdgeSpan(&W, S1)) return TW_E_FAIL;
      CommonEdges(bends, side2, &W);
      if (TakeSide(&W, side2, false, &e2, D2, N2) || TWSMGetLinearEdgeSpan(&W, S2)) return TW_E_FAIL;
      break;
    case kSide1: {
      CommonEdges(side1, bends, &W);
      int face = 0, edge = 0;
      // The side face is looked up ahead of TakeSide because its thickness attribute decides
      // whether direction and normal are exchanged.
      if (W.valid_count() == 0 || !TWSMFindSideFaceOfFirstEdge(&W, side1, &edge, &face)) return TW_E_FAIL;
      int refThk = 0;
      if (!TWSMHasRefThkFaceAttribute(face, &refThk)) return TW_E_FAIL;
      if (TakeSide(&W, side1, refThk != 0, &e1, D1, N1) || TWSMGetLinearEdgeSpan(&W, S1)) return TW_E_FAIL;
      TAG_LIST X;
      (void)TWSMFindNonSMFacesOnBendEdges(bends, side1, &X);  // a failed search finds no faces
      // With no second side given, the plain faces across the bend's remaining edges take its
      // place, read with the exchange.
      CommonEdges(&X, bends, &W);
      if (TakeSide(&W, &X, true, &e2, D2, N2) || TWSMGetLinearEdgeSpan(&W, S2)) return TW_E_FAIL;
      break;
    }
    case kSide2: {
      int g = 0, h = 0;
      // Here the first side is missing, and h stands in for it as a one-face list so that TakeSide
      // can be used unchanged.
      if (!TWSMFindRefThkFaceNextToFaces(*bends, &g, &h)) return TW_E_FAIL;
      W.purge();
      if (!TWSMGetCommonEdgesOfFaces(g, h, &W)) return TW_E_FAIL;  // no common edge is no failure
      TAG_LIST hList;
      hList.add(h);
      if (TakeSide(&W, &hList, true, &e1, D1, N1) || TWSMGetLinearEdgeSpan(&W, S1)) return TW_E_FAIL;
      CommonEdges(bends, side2, &W);
      if (TakeSide(&W, side2, false, &e2, D2, N2) || TWSMGetLinearEdgeSpan(&W, S2)) return TW_E_FAIL;
      break;
    }
    default: {  // bend edge: the sharp edge itself stands for the bend
      // Folded back, the given edge is used directly; otherwise the edges common to both sides are
      // used. All three spans then come from the same edges, and S3 is replaced by the axis
      // further down.
      if (*props & TWSM_PROPS_FOLDED_BACK) {
        W = *bends;
      } else {
        CommonEdges(side1, side2, &W);
      }
      if (TakeSide(&W, side1, false, &e1, D1, N1) || TakeSide(&W, side2, false, &e2, D2, N2)) return TW_E_FAIL;
      if (TWSMGetLinearEdgeSpan(&W, S3) || TWSMGetLinearEdgeSpan(&W, S1) || TWSMGetLinearEdgeSpan(&W, S2))
        return TW_E_FAIL;
      break;
    }
  }

  // Going round the bend face, opposite bend lines are normally walked in opposite directions,
  // such as +x and -x with a dot product of -1. A positive product means D2 has the wrong sense
  // relative to D1 and is reversed.
  if (config != kBendEdge && e1 && e2) {
    double t1[3], t2[3];
    if (!FinDirection(e1, bf, t1) || !FinDirection(e2, bf, t2)) return TW_E_FAIL;
    if (TWDotProductXYZ(t1, t2) > 0.0) TWNegateXYZ(D2, D2);
  }
  // Reversing both normals keeps N1 . N2, and so the cosine, but it reverses the axis direction
  // taken from D1 x N1 below.
  if (*props & TWSM_PROPS_INNER_FACE) {
    TWNegateXYZ(N1, N1);
    TWNegateXYZ(N2, N2);
  }
  // The first side is rebuilt from the second with an opposite normal, so N1 . N2 becomes -1 and
  // the parallel-plane branch below is taken.
  if ((*props & TWSM_PROPS_FOLDED_BACK) && (*props & TWSM_PROPS_SIDE_SWAP)) {
    TWNegateXYZ(N1, N2);
    TWAssignXYZ(D1, D2);
  }

  double L0[3], Ld[3];
  // A bend laid flat (unbent, its two sides in one plane) has no axis where the side planes meet:
  // it is read along its first side, with no turn.
  const bool flat = std::fabs(TWDotProductXYZ(N1, N2) - 1.0) < tw::kParallelTolerance;
  if (flat) {
    TWAssignXYZ(L0, (*S1)->start);
    const double run[3] = {(*S1)->end[0] - (*S1)->start[0], (*S1)->end[1] - (*S1)->start[1],
                           (*S1)->end[2] - (*S1)->start[2]};
    Unit(Ld, run);
  } else if (std::fabs(TWDotProductXYZ(N1, N2) + 1.0) >= tw::kParallelTolerance) {
    // The planes pass through the starts of the two spans. They are known not to be parallel here,
    // since products near 1 and near -1 are handled by the other branches.
    if (!TWSMIntersectPlanes(TWPointFrom((*S1)->start), TWVector3{N1[0], N1[1], N1[2]}, TWPointFrom((*S2)->start),
                             TWVector3{N2[0], N2[1], N2[2]}, L0, Ld))
      return TW_E_FAIL;
  } else {
    // Opposite normals mean parallel planes with no line in common, so the axis is laid on the
    // first bend line and the bend is recorded as folded back for the angle step and the caller.
    TWAssignXYZ(L0, (*S1)->start);
    const double run[3] = {(*S1)->end[0] - (*S1)->start[0], (*S1)->end[1] - (*S1)->start[1],
                           (*S1)->end[2] - (*S1)->start[2]};
    Unit(Ld, run);
    *props |= TWSM_PROPS_FOLDED_BACK;
  }

  TWSMLinearEdgeSpan *axis = nullptr;
  if (TWSMCreateLinearEdgeSpan(1, &axis) != TW_OK) return TW_E_FAIL;
  const TWVector3 ld{Ld[0], Ld[1], Ld[2]};
  // Projecting the ends of S1 gives the unbounded axis line the extent of the first bend line.
  TWProjectPointOntoLine(TWPointFrom((*S1)->start), TWPointFrom(L0), ld, axis->start);
  TWProjectPointOntoLine(TWPointFrom((*S1)->end), TWPointFrom(L0), ld, axis->end);
  TWAssignXYZ(axis->segments, axis->start);
  TWAssignXYZ(axis->segments + 3, axis->end);
  // Frees the span of the bend-edge case; in the other cases S3 is still null and the call does
  // nothing.
  TWSMDeleteLinearEdgeSpan(S3);
  *S3 = axis;
  TWAssignXYZ(axisPoint, axis->start);

  double c[3];
  // The line found above may point either way, so its sense is fixed by D1 x N1: D1 = (1,0,0) and
  // N1 = (0,0,1) give (0,-1,0). The span in S3 is not turned with it and may run against
  // axisDirection.
  UnitCross(c, D1, N1);
  if (TWDotProductXYZ(c, Ld) >= 0.0)
    TWAssignXYZ(axisDirection, Ld);
  else
    TWNegateXYZ(axisDirection, Ld);
  if (flat) {
    *angle = 0.0;
    return TW_OK;
  }
  // Rounding can push the product of two unit vectors just past 1, where acos returns NaN, hence
  // the clamp.
  double a = (*props & TWSM_PROPS_FOLDED_BACK) ? tw::kPi : std::acos(std::fmax(-1.0, std::fmin(1.0, TWDotProductXYZ(N1, N2))));
  UnitCross(c, D1, D2);
  // A product of 0.5 gives a = pi/3. That value is kept when D1 x D2 runs along the axis;
  // otherwise the supplement, 2pi/3, is returned.
  if (TWDotProductXYZ(axisDirection, c) > tw::kParallelTolerance)
    *props |= TWSM_PROPS_POSITIVE_TURN;
  else
    a = tw::kPi - a;
  *angle = a;
  return TW_OK;
}
