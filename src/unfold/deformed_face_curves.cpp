#include "unfold/deformed_face_curves.h"
#include "math/tolerances.h"

#include <qz/qz.h>

#include <cmath>
#include <numbers>
#include <utility>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "diagnostics/debug_body_save.h"
#include "unfold/deformed_geometry.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/bend_geometry_helpers.h"
#include "sheetmetal/curve_ranges.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/planar_curve_offset.h"
#include "sheetmetal/sm_queries.h"

using namespace twdeform;

namespace {

constexpr int kFail = static_cast<int>(0x80004005);
constexpr double kFarParameter = 20000;
// Applies to |t . r| of the unit tangent and the radius direction, which has no length unit: the
// arc's tangent square to its radius.
constexpr double kArcPerpendicular = 1e-10;
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr int kParameterOutOfRange = 120;

TWPoint3 Tp(const double p[3]) { return {p[0], p[1], p[2]}; }

bool FarParameterised(const EdgeRead &g) {
  return g.klass == QZ_CLASS_line && std::fabs(g.t0) >= kFarParameter && std::fabs(g.t1) >= kFarParameter;
}
bool Midpoint(int edge, TWPoint3 *m) {
  double p[3];
  if (TWSMGetEdgeMidPoint(edge, p) != 0) return false;
  *m = Tp(p);
  return true;
}
// The point of the curve at its interval's start (at 0 for a line, which has no natural start).
bool StartPoint(QZ_tag_t curve, TWPoint3 *p, TWVector3 *t, double *param = nullptr) {
  QZ_INTERVAL_t interval{};
  double at = 0;
  if (!IsLine(curve)) {
    if (QZ_CURVE_ask_interval(curve, &interval) != QZ_ERROR_no_errors) return false;
    at = interval.value[0];
  }
  if (param) *param = at;
  return CurvePoint(curve, at, p, t);
}
QZ_tag_t CopyOf(QZ_tag_t entity) {
  QZ_tag_t copy = 0;
  return QZ_ENTITY_copy(entity, &copy) == QZ_ERROR_no_errors ? copy : 0;
}
bool IsPlane(QZ_tag_t surface) { return surface && ClassOf(surface) == QZ_CLASS_plane; }
// The curve of an edge on a plane; a straight spline (an edge carried over from a swept face) is
// taken as its line, whose derivatives hold to its ends where the spline's can stray.
QZ_tag_t PlanarEdgeCurve(const EdgeRead &g) {
  if (g.klass == QZ_CLASS_line || !IsStraight(g.curve)) return CopyOf(g.curve);
  return MakeLine(g.start, g.end - g.start);
}
TWVector3 Side(int side, const TWVector3 &T, const TWVector3 &N) {
  return TWUnitVector(side ? TWCross(T, N) : TWCross(N, T));
}

// The iso curve through q running like the reference tangent t at p: the constant-v line when
// the v direction is square to t there.
QZ_tag_t IsoAlong(QZ_tag_t surface, const TWPoint3 &p, const TWPoint3 &q, const TWVector3 &t) {
  TWVector3 tanU{}, tanV{};
  if (!IsoTangents(surface, p, &tanU, &tanV)) return 0;
  return IsoCurveThrough(surface, q, std::fabs(TWDot(tanV, t)) < tw::kLinearTolerance);
}

// Whether the curve lies on the surface over the interval: its ends and quarter points within
// the linear tolerance.
bool LiesOnSurface(QZ_tag_t curve, double t0, double t1, QZ_tag_t surface) {
  for (int k = 0; k <= 4; ++k) {
    TWPoint3 p{};
    double off = 0;
    if (!CurvePoint(curve, t0 + (t1 - t0) * k / 4, &p) || !ClosestOnGeom(surface, p, nullptr, &off) ||
        off > tw::kLinearTolerance)
      return false;
  }
  return true;
}
bool CurveLiesOnSurface(QZ_tag_t curve, QZ_tag_t surface) {
  QZ_INTERVAL_t interval{};
  return QZ_CURVE_ask_interval(curve, &interval) == QZ_ERROR_no_errors &&
         LiesOnSurface(curve, interval.value[0], interval.value[1], surface);
}
bool WireLiesOnSurface(QZ_tag_t wire, QZ_tag_t surface) {
  const std::vector<int> edges = TWTopologyOf(wire, TWEdgeClass);
  for (int e : edges) {
    EdgeRead g;
    if (!ReadEdge(e, &g) || !LiesOnSurface(g.curve, g.t0, g.t1, surface)) return false;
  }
  return !edges.empty();
}

// A profile swept along a path, both in one plane, sweeps that plane. The kernel sweeps along a
// circle a surface of revolution, whose far iso curve is no offset of the circle: the plane is
// taken instead.
int KeepPlaneOfSweep(CTWScratchEntity *swept, QZ_tag_t plane, QZ_tag_t path, QZ_tag_t profile) {
  if (!*swept) return kFail;
  if (IsPlane(swept->Get()) || !IsPlane(plane) || !CurveLiesOnSurface(path, plane) || !WireLiesOnSurface(profile, plane))
    return 0;
  swept->Reset(CopyOf(plane));
  return *swept ? 0 : kFail;
}

// A surface copied off the first face of the swept body, which is deleted.
QZ_tag_t SweptSurface(QZ_tag_t body) {
  CTWScratchBody swept(body);
  QZ_tag_t face = 0;
  if (QZ_BODY_ask_first_face(swept.Get(), &face) != QZ_ERROR_no_errors) return 0;
  const QZ_tag_t s = SurfaceOf(face);
  return s ? CopyOf(s) : 0;
}

// The new surface's far curve: for a plane the start curve offset by the length (a status 9999
// of the offset is accepted), else the iso curve through q along the start curve.
int FarCurve(QZ_tag_t surface, QZ_tag_t startCurve, const TWPoint3 &p, const TWPoint3 &q, const TWVector3 &t, int side,
             double length, int *farCurve) {
  if (IsPlane(surface)) {
    TWVector3 n{};
    if (!SurfaceNormal(surface, p, &n)) return kFail;
    const double normal[3] = {n.x, n.y, n.z};
    const int s = TWSMOffsetPlanarCurve(startCurve, normal, side, length, farCurve);
    return s == 0 || s == TW_BODY_CHECK_FAULTS ? 0 : kFail;
  }
  *farCurve = IsoAlong(surface, p, q, t);
  return *farCurve ? 0 : kFail;
}

}  // namespace

int TWSMGetIsoCurveAlongEdge(int surface, int edge, int *curve, int *isV) {
  EdgeRead g;
  TWPoint3 M{};
  if (!ReadEdge(edge, &g) || !Midpoint(edge, &M)) return kFail;
  double tm = 0;
  TWVector3 T{};
  if (!CurveParam(g.curve, M, &tm) || !CurvePoint(g.curve, tm, nullptr, &T)) return kFail;
  CTWScratchEntity uIso(IsoCurveThrough(surface, M, false)), vIso(IsoCurveThrough(surface, M, true));
  TWVector3 tanU{}, tanV{};
  double tu = 0, tv = 0;
  if (!uIso || !vIso || !CurveParam(uIso.Get(), M, &tu) || !CurvePoint(uIso.Get(), tu, nullptr, &tanU) ||
      !CurveParam(vIso.Get(), M, &tv) || !CurvePoint(vIso.Get(), tv, nullptr, &tanV))
    return kFail;
  const bool alongU = std::fabs(TWDot(T, tanV)) < std::fabs(TWDot(T, tanU));
  CTWScratchEntity chosen(alongU ? uIso.Release() : vIso.Release());
  const int family = alongU ? 0 : 1;
  if (FarParameterised(g) && IsLine(chosen.Get())) {
    TWVector3 d{};
    if (!CurvePoint(chosen.Get(), 0, nullptr, &d)) return kFail;
    chosen.Reset(MakeLine(g.sense ? g.start : g.end, d));
    if (!chosen) return kFail;
  }
  if (g.klass != QZ_CLASS_line && g.klass != QZ_CLASS_circle) {
    // The edge is set against the piece of the iso curve between its ends: against the whole
    // curve (a full circle round a torus), an edge lying on it would seem to stray by the rest.
    QZ_INTERVAL_t interval{};
    double range[2];
    char sense = 1;
    const bool ring = TWDistance(g.start, g.end) < tw::kLinearTolerance;
    const bool piece = !ring && TWSMGetCurveParamRangeBetweenPoints(chosen.Get(), g.start, g.end, M, range, &sense);
    if (piece) interval.value[0] = range[0], interval.value[1] = range[1];
    if (piece || QZ_CURVE_ask_interval(chosen.Get(), &interval) == QZ_ERROR_no_errors) {
      CTWScratchBody wire(WireOfCurve(chosen.Get(), interval.value[0], interval.value[1]));
      QZ_tag_t wireEdge = 0;
      QZ_EDGE_find_deviation_o_t options{1};
      int n = 0;
      TWKernelArray<double> deviations;
      if (wire && QZ_BODY_ask_first_edge(wire.Get(), &wireEdge) == QZ_ERROR_no_errors &&
          QZ_EDGE_find_deviation(edge, wireEdge, &options, &n, deviations.out(), nullptr, nullptr) ==
              QZ_ERROR_no_errors &&
          n > 0 && deviations[0] > tw::kLinearTolerance)
        chosen.Reset(CopyOf(g.curve));
    }
  }
  if (!chosen) return kFail;
  *curve = chosen.Release();
  *isV = family;
  return 0;
}

int TWSMGetDeformedFaceBoundaryCurves(int face, int anchorSurface, int startEdge, int endEdge, int *startCurve,
                                      int *endCurve, int *isV, int *side) {
  QZ_tag_t surface = 0;
  QZ_logical_t faceSense = QZ_LOGICAL_true;
  EdgeRead g;
  if (QZ_FACE_ask_oriented_surf(face, &surface, &faceSense) != QZ_ERROR_no_errors || !ReadEdge(startEdge, &g))
    return kFail;
  const bool planar = IsPlane(surface);
  CTWScratchEntity start;
  int family = 0;
  if (!planar || FarParameterised(g)) {
    int c = 0;
    if (TWSMGetIsoCurveAlongEdge(surface, startEdge, &c, &family) != 0) return kFail;
    start.Reset(c);
  } else {
    start.Reset(PlanarEdgeCurve(g));
  }
  if (!start) return kFail;

  // A point where the start edge meets the face's next edge, and a point inside the face. A next
  // edge that runs on along the start curve (the start side split into several edges) shows no
  // side, so it is passed over.
  TWPoint3 P0{}, Q{};
  bool closed = true;
  for (int e : TWTopologyOf(startEdge, TWEdgeClass)) {  // no neighbours: a closed edge
    if (!TWSMIsFaceOfEdge(e, face)) continue;
    int v = 0;
    double vp[3], offCurve = 0;
    TWPoint3 onCurve{};
    if (!TWFindVertexSharedByEdges(startEdge, e, &v) || !v || !TWSMGetVertexPoint(v, vp) || !Midpoint(e, &Q)) continue;
    if (ClosestOnGeom(start.Get(), Q, &onCurve, &offCurve) && offCurve <= tw::kLinearTolerance) continue;
    P0 = Tp(vp);
    closed = false;
    break;
  }
  if (closed && !Midpoint(startEdge, &P0)) return kFail;
  double t = 0;
  if (!CurveParam(start.Get(), P0, &t)) {
    if (!ClosestOnGeom(start.Get(), P0, &P0, nullptr, &t) || !CurveParam(start.Get(), P0, &t)) return kFail;
  }
  TWVector3 T{}, N{};
  if (!CurvePoint(start.Get(), t, nullptr, &T)) return kFail;
  if (!SurfaceNormal(IsPlane(anchorSurface) ? anchorSurface : surface, P0, &N)) return kFail;
  const TWVector3 D = TWUnitVector(TWCross(T, N));
  if (closed) {
    const TWPoint3 a = P0 + tw::kPointTolerance * D, b = P0 - tw::kPointTolerance * D;
    Q = TWSMGetDistanceFromPointToTopol(a, face) <= TWSMGetDistanceFromPointToTopol(b, face) ? a : b;
  }
  const int faceSide = TWDot(TWUnitVector(Q - P0), D) > 0 ? 1 : 0;

  CTWScratchEntity end;
  if (endEdge) {
    if (planar) {
      EdgeRead eg;
      if (!ReadEdge(endEdge, &eg)) return kFail;
      end.Reset(PlanarEdgeCurve(eg));
    } else {
      TWPoint3 m{};
      if (!Midpoint(endEdge, &m)) return kFail;
      end.Reset(IsoCurveThrough(surface, m, family == 1));
    }
    if (!end) return kFail;
  } else if (planar) {
    int attribute = 0;
    double radius = 0, angle = 0;
    const bool web = TWSMHasSMDeformWebAttribute(face, &attribute) != 0;
    if (!web && !TWSMHasSMDeformBendAttribute(face, &attribute)) return kFail;
    if (TWSMFABAttrGetRadius(&attribute, &radius) != 0 || (!web && TWSMFABAttrGetBendAngle(&attribute, &angle) != 0))
      return kFail;
    const double normal[3] = {N.x, N.y, N.z};
    int c = 0;
    if (TWSMOffsetPlanarCurve(start.Get(), normal, faceSide, web ? radius : radius * angle, &c) != 0) return kFail;
    end.Reset(c);
  } else {
    QZ_UVBOX_t box{};
    if (QZ_FACE_find_uvbox(face, &box) == QZ_ERROR_no_errors) {
      TWPoint3 m{};
      QZ_UV_t uv{};
      if (!Midpoint(startEdge, &m)) return kFail;
      const QZ_VECTOR_t at{{m.x, m.y, m.z}};
      if (QZ_SURF_parameterise_vector(surface, &at, &uv) != QZ_ERROR_no_errors) return kFail;
      // The start curve has constant u (isV 0) or v: the far limit of that parameter.
      const int k = family == 0 ? 0 : 1;
      const double lo = box.param[k], hi = box.param[k + 2];
      double far = std::fabs(lo - uv.param[k]) > std::fabs(hi - uv.param[k]) ? lo : hi;
      QZ_tag_t c = 0;
      const auto make = [&](double value) {
        return family == 0 ? QZ_SURF_make_curve_u_isoparam(surface, value, &c)
                           : QZ_SURF_make_curve_v_isoparam(surface, value, &c);
      };
      QZ_error_t err = make(far);
      const QZ_class_t klass = ClassOf(surface);
      if (err == kParameterOutOfRange &&
          ((klass == QZ_CLASS_cyl && far > kTwoPi) || (klass == QZ_CLASS_torus && far > std::numbers::pi))) {
        far -= kTwoPi;
        err = make(far);
      }
      if (err != QZ_ERROR_no_errors) return kFail;
      end.Reset(c);
    }
  }
  *startCurve = start.Release();
  *endCurve = end.Release();
  *isV = family;
  *side = faceSide;
  return 0;
}

int TWSMSweepDevelopedBendSurface(int faceSurface, int anchorSurface, int startCurve, double length, int *side,
                                  int *surface, int *farCurve) {
  TWPoint3 P{};
  TWVector3 T{}, N{};
  if (!StartPoint(startCurve, &P, &T) || !SurfaceNormal(IsPlane(anchorSurface) ? anchorSurface : faceSurface, P, &N))
    return kFail;
  const TWVector3 D = Side(*side, T, N);
  const TWPoint3 Q = P + length * D;
  CTWScratchBody profile(SegmentWire(P, Q));
  if (!profile) return kFail;
  QZ_tag_t body = 0;
  if (const int s = SweepAlongCurve(profile.Get(), startCurve, faceSurface, &body); s != 0) return s;
  CTWScratchEntity newSurface(SweptSurface(body));
  if (KeepPlaneOfSweep(&newSurface, anchorSurface, startCurve, profile.Get()) != 0) return kFail;
  // The side is kept against the new surface's normal, which the sweep may have turned against N:
  // a planar far curve is offset by it.
  TWVector3 n{};
  if (!SurfaceNormal(newSurface.Get(), P, &n)) return kFail;
  if (TWDot(n, N) < 0) *side = !*side;
  CTWScratchEntity far;
  int c = 0;
  if (FarCurve(newSurface.Get(), startCurve, P, Q, T, *side, length, &c) != 0) return kFail;
  far.Reset(c);
  *surface = newSurface.Release();
  *farCurve = far.Release();
  return 0;
}

namespace {

// A bend folded about a circle that lies in its flat face sweeps a torus: made exactly (the sweep
// would give a spline surface whose volume is only close). 0 when the start curve is no such circle.
QZ_tag_t FoldedRingTorus(int startCurve, const TWVector3 &faceNormal, const TWPoint3 &foldCentre, double radius) {
  QZ_CIRCLE_sf_t c{};
  if (!IsCircle(startCurve) || QZ_CIRCLE_ask(startCurve, &c) != QZ_ERROR_no_errors) return 0;
  const TWVector3 axis = TWUnitVector(TWVector3{c.basis_set.axis.coord[0], c.basis_set.axis.coord[1],
                                                c.basis_set.axis.coord[2]});
  if (1 - std::fabs(TWDot(axis, TWUnitVector(faceNormal))) > tw::kLinearTolerance) return 0;
  const TWPoint3 centre{c.basis_set.location.coord[0], c.basis_set.location.coord[1], c.basis_set.location.coord[2]};
  const TWPoint3 torusCentre = centre + TWDot(foldCentre - centre, axis) * axis;
  const double major = TWDistance(torusCentre, foldCentre);
  if (major <= radius + tw::kLinearTolerance) return 0;  // a torus that meets its axis: not this case
  const QZ_TORUS_sf_t sf{{{{torusCentre.x, torusCentre.y, torusCentre.z}},
                          {{axis.x, axis.y, axis.z}},
                          c.basis_set.ref_direction},
                         major,
                         radius};
  QZ_tag_t torus = 0;
  return QZ_TORUS_create(&sf, &torus) == QZ_ERROR_no_errors ? torus : 0;
}

}  // namespace

int TWSMSweepFoldedBendSurface(int face, int anchorSurface, int startCurve, double radius, double angle, int outer,
                               int *side, int *surface, int *farCurve) {
  QZ_tag_t faceSurface = 0;
  QZ_logical_t orientation = QZ_LOGICAL_true;
  if (QZ_FACE_ask_oriented_surf(face, &faceSurface, &orientation) != QZ_ERROR_no_errors) return kFail;
  bool sense = orientation != QZ_LOGICAL_false;
  TWPoint3 P{};
  TWVector3 T{}, Nf{}, N{};
  if (!StartPoint(startCurve, &P, &T) || !SurfaceNormal(faceSurface, P, &Nf)) return kFail;
  if (IsPlane(anchorSurface)) {
    if (!SurfaceNormal(anchorSurface, P, &N)) return kFail;
    if (TWDot(N, Nf) < 0) sense = !sense;
  } else {
    N = Nf;
  }
  const TWVector3 W = Side(*side, T, N);
  const bool centreSide = sense != (outer != 0);
  const TWPoint3 C = centreSide ? P + radius * N : P - radius * N;
  const TWVector3 r = centreSide ? -N : N;
  TWVector3 axis = TWCross(r, W);
  if (std::fabs(TWDot(TWUnitVector(T), r)) < kArcPerpendicular) {
    const TWVector3 t = TWUnitVector(T);
    axis = TWDot(t, axis) >= 0 ? t : -t;
  }
  axis = TWUnitVector(axis);
  const QZ_CIRCLE_sf_t sf{{{{C.x, C.y, C.z}}, {{axis.x, axis.y, axis.z}}, {{r.x, r.y, r.z}}}, radius};
  CTWScratchEntity circle;
  if (QZ_CIRCLE_create(&sf, circle.Out()) != QZ_ERROR_no_errors) return kFail;
  double t0 = 0, t1 = 0;
  if (!CurveParam(circle.Get(), P, &t0)) return kFail;
  if (std::fabs(t0 - kTwoPi) < tw::kLinearTolerance) t0 = 0;
  const TWPoint3 E = C + radius * std::cos(angle) * r + radius * std::sin(angle) * W;
  if (!CurveParam(circle.Get(), E, &t1)) return kFail;
  if (t1 <= t0) t1 += kTwoPi;
  CTWScratchEntity newSurface(FoldedRingTorus(startCurve, N, C, radius));
  if (!newSurface) {
    CTWScratchBody profile(WireOfCurve(circle.Get(), t0, t1));
    if (!profile) return kFail;
    QZ_tag_t body = 0;
    if (const int s = SweepAlongCurve(profile.Get(), startCurve, faceSurface, &body); s != 0) return s;
    newSurface.Reset(SweptSurface(body));
  }
  if (!newSurface) return kFail;
  CTWScratchEntity far(IsoAlong(newSurface.Get(), P, E, T));
  if (!far) return kFail;
  TWVector3 n{};
  if (!SurfaceNormal(newSurface.Get(), P, &n)) return kFail;
  if (TWDot(n, N) < 0) *side = !*side;
  *surface = newSurface.Release();
  *farCurve = far.Release();
  return 0;
}

int TWSMSweepDevelopedFaceSurface(const TWSMFaceSweepArgs &a, int *sideOnTarget, int *surface, int *endCurve,
                                  int *sense, int *transform) {
  // Start point on the start curve and its partner on the end curve.
  TWPoint3 P{};
  double tP = 0;
  if (a.mode == 0) {
    if (!StartPoint(a.startCurve, &P, nullptr, &tP)) return kFail;
  } else {
    double x[3];
    if (TWSMIntersectCurves(a.startCurve, a.targetCurve, x) != 0) return kFail;
    P = Tp(x);
    if (!CurveParam(a.startCurve, P, &tP)) return kFail;
  }
  TWPoint3 Q0{};
  if (a.endCurve && !CurvePoint(a.endCurve, tP, &Q0) && !ClosestOnGeom(a.endCurve, P, &Q0)) return kFail;
  TWVector3 N{}, T{};
  if (!SurfaceNormal(a.faceSurface, P, &N) || !CurvePoint(a.startCurve, tP, nullptr, &T)) return kFail;
  T = TWUnitVector(T);

  // The matching point on the target and its frame.
  TWPoint3 Pt = P;
  if (a.mode == 0) {
    if (IsStraight(a.startCurve) && IsStraight(a.targetCurve)) {
      if (!ClosestOnGeom(a.targetCurve, P, &Pt)) return kFail;
    } else {
      double t = 0;
      if (!CurveParam(a.oldCurve, P, &t)) {
        TWPoint3 c{};
        double d = 0;
        if (!ClosestOnGeom(a.oldCurve, P, &c, &d, &t) || d > 10 * tw::kLinearTolerance) return kFail;
      }
      if (!CurvePoint(a.targetCurve, t, &Pt)) return kFail;
    }
  } else if ((IsLine(a.oldCurve) || IsCircle(a.oldCurve)) && IsCircle(a.targetCurve)) {
    if (!ClosestOnGeom(a.targetCurve, P, &Pt)) return kFail;
  }
  TWVector3 Nt{}, Tt{};
  double tt = 0;
  if (!SurfaceNormal(a.targetSurface, Pt, &Nt)) return kFail;
  if (!*sense) {
    Nt = -Nt;
    *sideOnTarget = !*sideOnTarget;
  }
  if (!CurveParam(a.targetCurve, Pt, &tt) || !CurvePoint(a.targetCurve, tt, nullptr, &Tt)) return kFail;
  Tt = TWUnitVector(Tt);
  if (a.side != *sideOnTarget) Tt = -Tt;
  const TWVector3 Dt = Side(a.side, Tt, Nt);

  // The transform that places the face's frame on the target's: it moves faces whose anchor
  // curves are both straight, and the profile.
  CTWScratchEntity placing;
  {
    int x = 0;
    if (!TWSMCreateFrameAlignmentTransform(P, N, T, Pt, Nt, Tt, &x)) return kFail;
    placing.Reset(x);
  }

  // The profile: a straight run for a planar face, else the face's cross iso curve.
  CTWScratchBody profile;
  TWPoint3 profileEnd{};
  double profileLength = 0;
  if (IsPlane(a.faceSurface)) {
    profileLength = a.endCurve ? TWSMGetDistanceFromPointToGeom(P, a.endCurve) : 0;
    profileEnd = Pt + profileLength * Dt;
    profile.Reset(SegmentWire(Pt, profileEnd));
  } else {
    CTWScratchEntity cross(IsoCurveThrough(a.faceSurface, P, a.isV == 0));
    if (!cross) return kFail;
    TWPoint3 q = Q0;
    // The cross curve stands square to the old curve; placed on the target's frame it stands
    // square to the new one in either mode. Swept unplaced along a target that runs another way
    // (a flat edge turned about the meeting point) it would lean, or lie in its own plane.
    QZ_tag_t moved = 0;
    if (QZ_GEOM_transform(cross.Get(), placing.Get(), tw::kLinearTolerance, &moved) != QZ_ERROR_no_errors) return kFail;
    cross.Reset(moved);
    // The end point moves with it.
    const QZ_POINT_sf_t psf{{{q.x, q.y, q.z}}};
    CTWScratchEntity point;
    QZ_tag_t movedPoint = 0;
    QZ_POINT_sf_t out{};
    if (QZ_POINT_create(&psf, point.Out()) != QZ_ERROR_no_errors ||
        QZ_GEOM_transform(point.Get(), placing.Get(), tw::kLinearTolerance, &movedPoint) != QZ_ERROR_no_errors ||
        QZ_POINT_ask(movedPoint, &out) != QZ_ERROR_no_errors)
      return kFail;
    TWDeleteScratch(movedPoint);  // only its position was wanted
    q = {out.position.coord[0], out.position.coord[1], out.position.coord[2]};
    double c0 = 0, c1 = 0;
    if (!CurveParam(cross.Get(), Pt, &c0)) return kFail;
    if (!CurveParam(cross.Get(), q, &c1) && !(ClosestOnGeom(cross.Get(), q, &q, nullptr, &c1))) return kFail;
    if (IsCircle(cross.Get()) && c1 < c0) c1 += kTwoPi;
    if (c1 < c0) std::swap(c0, c1);
    profile.Reset(WireOfCurve(cross.Get(), c0, c1));
    profileEnd = q;
    profileLength = TWDistance(Pt, q);
  }
  if (!profile) return kFail;
  QZ_tag_t body = 0;
  if (const int s = SweepAlongCurve(profile.Get(), a.targetCurve, a.faceSurface, &body); s != 0) return s;
  CTWScratchEntity newSurface(SweptSurface(body));
  if (KeepPlaneOfSweep(&newSurface, a.targetSurface, a.targetCurve, profile.Get()) != 0) return kFail;
  int c = 0;
  if (FarCurve(newSurface.Get(), a.targetCurve, Pt, profileEnd, Tt, a.side, profileLength, &c) != 0) return kFail;
  CTWScratchEntity end(c);
  TWVector3 n{};
  if (!SurfaceNormal(newSurface.Get(), Pt, &n)) return kFail;
  if (TWDot(n, Nt) < 0) {
    *sense = !*sense;
    *sideOnTarget = !*sideOnTarget;
  }
  *surface = newSurface.Release();
  *endCurve = end.Release();
  if (transform) *transform = placing.Release();
  return 0;
}

int TWSMCompareSurfaceBoundaryIsoCurves(int surface, int useV) {
  constexpr int kSamples = 10;
  QZ_UVBOX_t box{};
  if (const QZ_error_t e = QZ_SURF_ask_uvbox(surface, &box)) return e;
  CTWScratchBody sheet;
  if (const QZ_error_t e = QZ_SURF_make_sheet_body(surface, &box, sheet.Out())) return e;
  TW_BODY_save_to_file(sheet.Get(), "SurfSheet");
  // param[0..3]: u low, v low, u high, v high.
  const double low = useV ? box.param[1] : box.param[0], high = useV ? box.param[3] : box.param[2];
  const auto iso = useV ? QZ_SURF_make_curve_v_isoparam : QZ_SURF_make_curve_u_isoparam;
  CTWScratchEntity curves[2];
  CTWScratchBody wires[2];
  const double at[2] = {low, high};
  const char *names[2] = {"MoldEdge1", "MoldEdge2"};
  for (int k = 0; k < 2; ++k) {
    if (const QZ_error_t e = iso(surface, at[k], curves[k].Out())) return e;
    QZ_INTERVAL_t interval{};
    if (const QZ_error_t e = QZ_CURVE_ask_interval(curves[k].Get(), &interval)) return e;
    const QZ_tag_t curve = curves[k].Get();
    if (const QZ_error_t e = QZ_CURVE_make_wire_body(1, &curve, &interval, wires[k].Out())) return e;
    TW_BODY_save_to_file(wires[k].Get(), names[k]);
  }
  QZ_INTERVAL_t span{};
  if (const QZ_error_t e = QZ_CURVE_ask_interval(curves[0].Get(), &span)) return e;
  for (int i = 0; i < kSamples; ++i) {
    const double t = span.value[0] + (span.value[1] - span.value[0]) * i / (kSamples - 1);
    QZ_VECTOR_t p[2]{}, tangent[2]{};
    for (int k = 0; k < 2; ++k)
      if (const QZ_error_t e = QZ_CURVE_eval_with_tangent(curves[k].Get(), t, 0, &p[k], &tangent[k])) return e;
    const TWVector3 a = TWUnitVector(TWVectorFrom(tangent[0])), b = TWUnitVector(TWVectorFrom(tangent[1]));
    if (std::fabs(1 - std::fabs(TWDot(a, b))) > tw::kPointTolerance) break;  // the boundaries turn apart here
  }
  return 0;
}
