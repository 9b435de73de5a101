/*
 * Carries points, edges and whole faces of a deformed region onto a target curve and surface. A
 * point's foot on the old curve goes over first, by parameter or by scaled arc length, and its
 * remaining offset is then laid off in the target's own frame. Edges and faces pass through a
 * carrier that wraps this same point map, so a change to the map moves them too. Temporary kernel
 * entities stay in scratch holders and are released to the caller only once the last step has
 * succeeded.
 */
#include "unfold/deformed_face_transfer.h"
#include "math/tolerances.h"

#include <qz/qz.h>

#include <cmath>
#include <numbers>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "unfold/deformed_face_mapping.h"
#include "unfold/deformed_geometry.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/bend_geometry_helpers.h"
#include "sheetmetal/curve_ranges.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/sm_queries.h"
#include "sheetmetal/deformed_bend_rebuild.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/other_layer_faces.h"

using namespace twdeform;

namespace {

constexpr int kFail = static_cast<int>(0x80004005);
constexpr double kNear = 10 * tw::kLinearTolerance;
constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * kPi;

int Write(const TWPoint3 &p, double out[3]) {
  out[0] = p.x, out[1] = p.y, out[2] = p.z;
  return 1;
}

bool CircleStartDirection(QZ_tag_t circle, TWVector3 *d) {
  QZ_CIRCLE_sf_t sf{};
  if (QZ_CIRCLE_ask(circle, &sf) != QZ_ERROR_no_errors) return false;
  *d = {sf.basis_set.ref_direction.coord[0], sf.basis_set.ref_direction.coord[1], sf.basis_set.ref_direction.coord[2]};
  return true;
}

// Circles whose starts point opposite ways read each other's parameters mirrored.
double ReadAcross(const TWSMTransferTarget &t, double param) {
  TWVector3 a{}, b{};
  if (!IsCircle(t.oldCurve) || !IsCircle(t.newCurve) || !CircleStartDirection(t.oldCurve, &a) ||
      !CircleStartDirection(t.newCurve, &b) || TWDot(a, b) >= 0)
    return param;
  // Mirrors the angle and keeps it within one turn: 0 goes to pi, pi/2 stays where it is, and
  // 3pi/2 also stays, as 3pi - 3pi/2, where pi - param would have turned negative.
  return param <= kPi ? kPi - param : 3 * kPi - param;
}

// The target point of a point of Cold at the parameter.
bool OnTarget(const TWSMTransferTarget &t, const TWPoint3 &p, double param, TWPoint3 *q) {
  // Mode 0 uses only the parameter and mode 1 only the point, so callers must pass the two as a
  // matching pair. Mode 1 measures along Cs, not along Cold.
  if (t.mode == 0) return CurvePoint(t.newCurve, ReadAcross(t, param), q);
  double o[3];
  if (!TWSMTransferPointAlongCurves(t.startCurve, t.newCurve, t.reverse, t.scale, p, o)) return false;
  *q = {o[0], o[1], o[2]};
  return true;
}

}  // namespace

int TWSMTransferPointAlongCurves(int A, int B, int reverse, double scale, TWPoint3 P, double out[3]) {
  const bool circleA = IsCircle(A), circleB = IsCircle(B);
  if ((!circleA && !IsLine(A)) || (!circleB && !IsLine(B))) return 0;
  double tP = 0, x[3];
  if (!CurveParam(A, P, &tP) || TWSMIntersectCurves(A, B, x) != 0) return 0;
  const TWPoint3 X{x[0], x[1], x[2]};
  double tX = 0, tXB = 0;
  if (!CurveParam(A, X, &tX) || !CurveParam(B, X, &tXB)) return 0;
  // At the meeting point the arc is zero and P is its own image. On a circle a parameter gap of a
  // full turn is the same point seen across the seam; without this test it would count as a whole
  // circumference.
  if (std::fabs(tX - tP) < tw::kLinearTolerance || (circleA && std::fabs(std::fabs(tX - tP) - kTwoPi) < tw::kLinearTolerance)) return Write(P, out);
  TWVector3 dA{}, dB{};
  if (!CurvePoint(A, tX, nullptr, &dA) || !CurvePoint(B, tXB, nullptr, &dB)) return 0;
  double lo = std::min(tP, tX), hi = std::max(tP, tX);
  // Two arcs of a circle join X and P, and reverse picks the other one. With tX = 0.5 and tP = 2
  // the plain arc runs from 0.5 to 2, or 1.5 radii; reversed it runs from 2 to 0.5 + 2pi, or about
  // 4.78 radii.
  if (reverse && circleA) std::swap(lo, hi);
  if (circleA && hi < lo) hi += kTwoPi;
  const QZ_INTERVAL_t arc{{lo, hi}};
  double length = 0;
  if (QZ_CURVE_find_length(A, &arc, &length) != QZ_ERROR_no_errors) return 0;
  // Tells whether the walk from X to P follows A's parameter: in the example above the plain walk
  // does (+1) and the reversed one does not (-1). The next line turns the sign when B runs against
  // A at X.
  const double forward = (tP > tX) == !(reverse && circleA) ? 1.0 : -1.0;
  const double sign = forward * (TWDot(dA, dB) >= 0 ? 1.0 : -1.0);
  const double s = length * scale;
  double t = tXB;
  if (circleB) {
    QZ_CIRCLE_sf_t sf{};
    if (QZ_CIRCLE_ask(B, &sf) != QZ_ERROR_no_errors || sf.radius < tw::kLinearTolerance) return 0;
    // A circle's parameter is an angle, so the length is divided by the radius. For tXB = 1, s =
    // 3, radius 2 and sign -1 this gives -0.5; fmod keeps the minus, so a turn is added, making
    // about 5.78.
    t = std::fmod(tXB + sign * s / sf.radius, kTwoPi);
    if (t < 0) t += kTwoPi;
  } else {
    t = tXB + sign * s;
  }
  TWPoint3 q{};
  return CurvePoint(B, t, &q) ? Write(q, out) : 0;
}

int TWSMTransferPointOntoTarget(const TWSMTransferTarget &t, TWPoint3 P, double out[3]) {
  double param = 0;
  TWPoint3 q{};
  if (CurveParam(t.oldCurve, P, &param)) return OnTarget(t, P, param, &q) ? Write(q, out) : 0;
  TWPoint3 onCs{}, onOld{};
  double dCs = 0, dOld = 0;
  // A point of Cs that lies within the looser bound of Cold is dropped onto Cold first, so that a
  // small gap between the two curves does not reappear as an offset on the target.
  if (ClosestOnGeom(t.startCurve, P, &onCs, &dCs) && dCs <= tw::kLinearTolerance && ClosestOnGeom(t.oldCurve, P, &onOld, &dOld, &param) &&
      dOld <= kNear)
    return OnTarget(t, onOld, param, &q) ? Write(q, out) : 0;
  // Off the curve: the foot on Cs, and the distances of P from it along the normal and across.
  TWPoint3 F{};
  if (ClassOf(t.faceSurface) == QZ_CLASS_plane) {
    if (!ClosestOnGeom(t.startCurve, P, &F)) return 0;
  } else {
    // On a curved face the foot is found along the surface, by cutting Cs with the iso curve
    // through P; the straight-line nearest point of Cs could be a different one.
    CTWScratchEntity cross(IsoCurveThrough(t.faceSurface, P, t.isV == 0));
    double x[3];
    if (!cross || TWSMIntersectCurves(cross.Get(), t.startCurve, x) != 0) return 0;
    F = {x[0], x[1], x[2]};
  }
  TWVector3 N{}, T{};
  double tF = 0;
  if (!SurfaceNormal(t.faceSurface, F, &N) || !CurveParam(t.startCurve, F, &tF) ||
      !CurvePoint(t.startCurve, tF, nullptr, &T))
    return 0;
  // D lies in the tangent plane and points across Cs, and side picks which way. Dt must keep the
  // same order of factors with its own side flag, or points would land on the wrong side of Cnew.
  const TWVector3 D = TWUnitVector(t.side ? TWCross(T, N) : TWCross(N, T));
  TWPoint3 Fold = F;
  double pOld = 0;
  if (!CurveParam(t.oldCurve, F, &pOld) && !ClosestOnGeom(t.oldCurve, F, &Fold, nullptr, &pOld)) return 0;
  TWPoint3 Ft{};
  if (!OnTarget(t, Fold, pOld, &Ft)) return 0;
  TWVector3 Nt{}, Tt{};
  double tt = 0;
  if (!SurfaceNormal(t.newSurface, Ft, &Nt)) return 0;
  if (!CurveParam(t.newCurve, Ft, &tt) && !ClosestOnGeom(t.newCurve, Ft, nullptr, nullptr, &tt)) return 0;
  if (!CurvePoint(t.newCurve, tt, nullptr, &Tt)) return 0;
  const TWVector3 Dt = TWUnitVector(t.targetSide ? TWCross(Tt, Nt) : TWCross(Nt, Tt));
  // P - F splits into a height a along the normal and a reach b across the curve. With a = 0.5, b
  // = 3 and senseAgree 0 the result is Ft + 3 Dt - 0.5 Nt: only the height changes sign.
  double a = TWDot(P - F, N), b = TWDot(P - F, D);
  if (!t.senseAgree) a = -a;
  return Write(Ft + b * Dt + a * Nt, out);
}

int TWSMTransferEdgeByFrame(int edge, const TWSMTransferTarget &t, int *curve, double interval[2]) {
  EdgeRead g;
  double mid[3];
  if (t.mode != 1 || !ReadEdge(edge, &g) || (g.klass != QZ_CLASS_line && g.klass != QZ_CLASS_circle) ||
      TWSMGetEdgeMidPoint(edge, mid) != 0)
    return kFail;
  const TWPoint3 M{mid[0], mid[1], mid[2]};
  TWPoint3 Ps{};
  double tOld = 0, tm = 0;
  TWVector3 told{}, tedge{}, N{};
  if (!ClosestOnGeom(t.oldCurve, M, &Ps, nullptr, &tOld) || !CurvePoint(t.oldCurve, tOld, nullptr, &told) ||
      !CurveParam(g.curve, M, &tm) || !CurvePoint(g.curve, tm, nullptr, &tedge) || !SurfaceNormal(t.faceSurface, Ps, &N))
    return kFail;
  // The dot product is the cosine of the angle between the edge and Cold. The rigid move hangs the
  // whole edge on the single foot Ps, so an edge that advances along Cold is refused.
  if (std::fabs(TWDot(TWUnitVector(tedge), TWUnitVector(told))) > tw::kPointTolerance) return kFail;
  double a[3], b[3], m[3];
  if (!TWSMTransferPointOntoTarget(t, g.start, a) || !TWSMTransferPointOntoTarget(t, g.end, b) ||
      !TWSMTransferPointOntoTarget(t, M, m))
    return kFail;
  const TWPoint3 A{a[0], a[1], a[2]}, B{b[0], b[1], b[2]}, Mt{m[0], m[1], m[2]};
  TWPoint3 Pt{};
  double tNew = 0;
  TWVector3 tnew{}, Nt{};
  if (!ClosestOnGeom(t.newCurve, Mt, &Pt, nullptr, &tNew) || !CurvePoint(t.newCurve, tNew, nullptr, &tnew) ||
      !SurfaceNormal(t.newSurface, Pt, &Nt))
    return kFail;
  // Of the two ways the target's tangent can be read, the one that carries the midpoint home.
  CTWScratchEntity best;
  double bestMiss = 0;
  // Each pass owns its transform and moved curve, and the losing curve goes with its holder. On an
  // equal miss the unturned tangent wins, because it is tried first and the comparison is strict.
  for (double sign : {1.0, -1.0}) {
    int transform = 0;
    if (!TWSMCreateFrameAlignmentTransform(Ps, N, told, Pt, Nt, sign * tnew, &transform)) return kFail;
    CTWScratchEntity owned(transform);
    QZ_tag_t moved = 0;
    if (QZ_GEOM_transform(g.curve, transform, tw::kLinearTolerance, &moved) != QZ_ERROR_no_errors) return kFail;
    CTWScratchEntity movedCurve(moved);
    TWPoint3 on{};
    double miss = 0;
    if (!ClosestOnGeom(moved, Mt, &on, &miss)) return kFail;
    if (!best || miss < bestMiss) {
      best = std::move(movedCurve);
      bestMiss = miss;
    }
  }
  char sense = 1;
  // Even the better curve is refused when it misses the carried midpoint by more than kNear. It is
  // released only after its interval is known, so a failure leaves the caller no curve to free.
  if (bestMiss > kNear || !TWSMGetCurveParamRangeBetweenPoints(best.Get(), A, B, Mt, interval, &sense)) return kFail;
  *curve = best.Release();
  return 0;
}

namespace {

// Faces carried onto the target: points transferred, spline curves laid on the new surface, and in
// mode 1 straight and circular edges square to Cold moved rigidly.
TWSMFaceCarrier TargetCarrier(const TWSMTransferTarget &t) {
  TWSMFaceCarrier c;
  // The target is captured by value, so the carrier does not depend on the caller's struct staying
  // alive.
  c.map = [t](const TWPoint3 &p, TWPoint3 *q) {
    double o[3];
    if (!TWSMTransferPointOntoTarget(t, p, o)) return false;
    *q = {o[0], o[1], o[2]};
    return true;
  };
  c.newSurface = t.newSurface;
  c.nearCurve = t.newCurve;
  c.farCurve = t.newEndCurve;
  c.layOnSurface = true;
  if (t.mode == 1)
    c.rigid = [t](int edge, int *curve, double interval[2]) {
      return TWSMTransferEdgeByFrame(edge, t, curve, interval);
    };
  return c;
}

}  // namespace

int TWSMTransferEdgeEndPoints(int edge, const TWSMTransferTarget &t, TWPoint3 *start, TWPoint3 *end, TWPoint3 *mid) {
  double a[3], b[3], m[3];
  if (!start || !end || !mid || TW_EDGE_ask_end_points(edge, a, b) == 0 || TWSMGetEdgeMidPoint(edge, m) != 0) return 0;
  // All three points are carried before an output is written, so a failure leaves the caller's
  // values alone. The third is the image of the source's midpoint and need not halve the carried
  // edge.
  double out[3][3];
  if (!TWSMTransferPointOntoTarget(t, TWPointFrom(a), out[0]) || !TWSMTransferPointOntoTarget(t, TWPointFrom(b), out[1]) ||
      !TWSMTransferPointOntoTarget(t, TWPointFrom(m), out[2]))
    return 0;
  *start = TWPointFrom(out[0]);
  *end = TWPointFrom(out[1]);
  *mid = TWPointFrom(out[2]);
  return 1;
}

int TWSMTransferEdgeCurve(int edge, const TWSMTransferTarget &t, int *curve) {
  TWSMFaceCarrier c = TargetCarrier(t);
  c.rigid = nullptr;  // the curve through the transferred samples, whatever the edge's kind
  return TWSMCarryEdgeCurve(c, edge, curve);
}

int TWSMMakeTransferredLoopSheet(int loop, const TWSMTransferTarget &t, int *sheet) {
  return TWSMMakeCarriedLoopSheet(TargetCarrier(t), loop, false, sheet);
}

int TWSMTransferFaceOntoTarget(int face, const TWSMTransferTarget &t, int featureType, unsigned computeVersion,
                               int *sheet) {
  // A face that hangs on its Face1Id face without touching it along an edge has no curve to
  // follow.
  int attribute = 0;
  if (TWSMHasSMDeformBendAttribute(face, &attribute) || TWSMHasSMDeformWebAttribute(face, &attribute)) {
    TWSMID f1{};
    QZ_tag_t body = 0;
    TAG_LIST named;
    // The common edge is demanded only when the id names exactly one face of this body; with none
    // or several the face goes on to be carried.
    if (TWSMFABAttrGetFace1Id(&attribute, &f1) == 0 && QZ_FACE_ask_body(face, &body) == QZ_ERROR_no_errors &&
        TWSMConvertIDtoFace(body, f1, &named) && named.valid_count() == 1) {
      int edge = 0;
      if (TWSMIsFaceOfEntity(face, named[0]) && TWSMFindCommonEdgeOfFaces(face, named[0], &edge) != 0) return kFail;
    }
  }
  const int outerLoop = TWSMPickOuterLoop(face);
  if (!outerLoop) return kFail;
  const TWSMFaceCarrier c = TargetCarrier(t);
  CTWScratchBody carried;
  if (TWSMCarryFace(c, face, outerLoop, carried.Out()) != 0) return kFail;
  int result = carried.Get();
  if (TWSMMakeSheetFromFaceSurface(&result, face) != 0) return kFail;
  // The call above may put another sheet in result. The holder then has to follow it, so that a
  // later failure frees the current sheet and Release hands out the right one.
  if (result != carried.Get()) carried.Reset(result);
  const bool tori = ClassOf(t.faceSurface) == QZ_CLASS_torus && ClassOf(t.newSurface) == QZ_CLASS_torus;
  if (tori) {
    int remade = carried.Get();
    if (TWSMMakeSheetFromFullTurnTorusFace({featureType, static_cast<int>(computeVersion), &remade, face}) != 0)
      return kFail;
    if (remade != carried.Get()) carried.Reset(remade);
  }
  *sheet = carried.Release();
  return 0;
}
