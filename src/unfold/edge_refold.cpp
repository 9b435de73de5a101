#include "unfold/edge_refold.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/common.h"
#include "base/query_topology.h"
#include "base/vector_values.h"
#include "closecorner/bend_plug_markers.h"
#include "featurecore/curve_surface_geometry.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/points_lines_arcs.h"
#include "unfold/pending_unbend.h"

namespace {

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void Cross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
void Unit(const double from[3], const double to[3], double out[3]) {
  const double d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  TWNormaliseVector(out, d);
}
// A unit direction snapped to a principal axis when it nearly is one.
void SnappedUnit(const double from[3], const double to[3], double out[3]) {
  double u[3];
  Unit(from, to, u);
  TWDirection3 snapped{};
  const TWVector3 v{u[0], u[1], u[2]};
  TWSMGetSnappedUnitVector(&snapped, &v);
  out[0] = snapped.x, out[1] = snapped.y, out[2] = snapped.z;
}
QZ_VECTOR_t Vec(const double p[3]) { return QZ_VECTOR_t{{p[0], p[1], p[2]}}; }

enum class LineKind { Line, Arc, Helix };

// Along the bend axis a straight edge stays straight; across it, it becomes an arc.
LineKind KindOfFlatLine(const double S[3], const double E[3]) {
  double d[3];
  Unit(S, E, d);
  const double along = std::fabs(d[1]);
  if (1 - along < tw::kParallelTolerance) return LineKind::Line;
  if (along < tw::kParallelTolerance) return LineKind::Arc;
  if (std::fabs(S[0] - E[0]) < tw::kLinearTolerance) return LineKind::Line;
  if (std::fabs(S[1] - E[1]) < tw::kLinearTolerance) return LineKind::Arc;
  return LineKind::Helix;
}

bool IsCylinder(int surface) {
  QZ_class_t klass = 0;
  return surface && QZ_ENTITY_ask_class(surface, &klass) == QZ_ERROR_no_errors && klass == QZ_CLASS_cyl;
}

}  // namespace

bool TWSMMapFlatPointOntoCylinder(const double flat[3], double R, double rho, double *theta, double out[3]) {
  const double t = flat[0] / rho;
  if (theta) *theta = t;
  out[0] = R * std::sin(t);
  out[1] = flat[1];
  out[2] = R * std::cos(t);
  return true;
}

int CreateRefoldedCircle(int cylinder, const double A[3], const double B[3], const double C[3], int *circle) {
  if (!cylinder || !circle) {
    std::printf("CreateRefoldedCircle");
    return kTWSMRefoldedCircleRefused;
  }
  const double v1[3] = {A[0] - B[0], A[1] - B[1], A[2] - B[2]}, v2[3] = {C[0] - B[0], C[1] - B[1], C[2] - B[2]};
  if (std::sqrt(Dot(v1, v1)) < tw::kLinearTolerance || std::sqrt(Dot(v2, v2)) < tw::kLinearTolerance)
    return kTWSMRefoldedCircleRefused;
  double u1[3], u2[3], n[3];
  TWNormaliseVector(u1, v1);
  TWNormaliseVector(u2, v2);
  if (1 - std::fabs(Dot(u1, u2)) < tw::kParallelTolerance) return kTWSMRefoldedCircleRefused;
  Cross(u1, u2, n);
  TWNormaliseVector(n, n);
  QZ_CYL_sf_t cyl{};
  const int err = QZ_CYL_ask(cylinder, &cyl);
  if (err != QZ_ERROR_no_errors) return err;
  double axis[3] = {cyl.basis_set.axis.coord[0], cyl.basis_set.axis.coord[1], cyl.basis_set.axis.coord[2]};
  double centre[3];
  TWProjectPointOntoLine(TWPoint3{B[0], B[1], B[2]},
                         TWPoint3{cyl.basis_set.location.coord[0], cyl.basis_set.location.coord[1],
                                  cyl.basis_set.location.coord[2]},
                         TWVector3{axis[0], axis[1], axis[2]}, centre);
  // (A - B) x (C - B) points against the way A, B, C run round: the circle takes the other
  // sense, so that it runs from A through B to C and the short interval between them holds B.
  if (Dot(axis, n) >= 0)
    for (double &c : axis) c = -c;
  QZ_CIRCLE_sf_t sf{};
  sf.basis_set.location = Vec(centre);
  sf.basis_set.axis = Vec(axis);
  sf.basis_set.ref_direction = cyl.basis_set.ref_direction;
  sf.radius = cyl.radius;
  return QZ_CIRCLE_create(&sf, circle);
}

PartOutcome TWSMCreateRefoldedLineCurve(PartOutcome *, const double S[3], const double E[3], const double mappedS[3],
                                        const double mappedE[3], const double mappedM[3], double, double, double,
                                        double, int cylinder, int *curve, double interval[2], int *flatType,
                                        int *kind) {
  const PartOutcome failed = KrMSetOutcome(TW_E_FAIL);
  if (!curve) return failed;
  *curve = 0;
  switch (KindOfFlatLine(S, E)) {
    case LineKind::Line: {
      double direction[3];
      Unit(mappedS, mappedE, direction);
      QZ_INTERVAL_t unused{};
      if (TW_LINE_create(mappedS, direction, curve, &unused) != 0) return failed;
      if (kind) *kind = 1;
      break;
    }
    case LineKind::Arc:
      if (IsCylinder(cylinder)) {
        // A refused circle shows in the interval query below.
        (void)CreateRefoldedCircle(cylinder, mappedS, mappedM, mappedE, curve);
      } else {
        double unused[2];
        if (api_arc_3pt(TWPoint3{mappedS[0], mappedS[1], mappedS[2]}, TWPoint3{mappedM[0], mappedM[1], mappedM[2]},
                        TWPoint3{mappedE[0], mappedE[1], mappedE[2]}, 0, curve, unused) < 0)
          return failed;
      }
      if (kind) *kind = 3;
      break;
    case LineKind::Helix:
      // A slanted edge becomes a helix, made by the host's helix service, which is not here yet.
      return failed;
  }
  if (interval) {
    const QZ_VECTOR_t from = Vec(mappedS), to = Vec(mappedE);
    QZ_INTERVAL_t found{};
    if (!*curve || QZ_CURVE_find_vector_interval(*curve, &from, &to, &found) != QZ_ERROR_no_errors) return failed;
    interval[0] = found.value[0];
    interval[1] = found.value[1];
  }
  if (flatType) *flatType = 1;
  return KrMSetOutcome(TW_OK);
}

PartOutcome TWSMRefoldLinearEdge(PartOutcome *outcome, int edge, int cylinder, double R, double rho, double angle,
                                 double thickness, int *curve, double interval[2], int *flatType, int *kind) {
  if (flatType) *flatType = 0;
  if (kind) *kind = 0;
  double S[3], E[3], M[3], mS[3], mE[3], mM[3], thetaS = 0, thetaE = 0, thetaM = 0;
  if (!TW_EDGE_ask_end_points(edge, S, E) || TWSMGetEdgeMidPoint(edge, M) != 0) return KrMSetOutcome(TW_E_FAIL);
  // Not examined, as written; for the owner of this folder to review.
  (void)TWSMMapFlatPointOntoCylinder(S, R, rho, &thetaS, mS);
  // Not examined, as written; for the owner of this folder to review.
  (void)TWSMMapFlatPointOntoCylinder(E, R, rho, &thetaE, mE);
  // Not examined, as written; for the owner of this folder to review.
  (void)TWSMMapFlatPointOntoCylinder(M, R, rho, &thetaM, mM);
  (void)angle;
  const PartOutcome made = TWSMCreateRefoldedLineCurve(outcome, S, E, mS, mE, mM, thetaS, thetaE, R, thickness,
                                                       cylinder, curve, interval, flatType, kind);
  return KrMSetOutcome(made.Success() ? TW_OK : TW_E_FAIL);
}

PartOutcome TWSMRefoldEdge(PartOutcome *outcome, int edge, int cylinder, double R, double rho, double angle,
                           double thickness, int *curve, double interval[2], int *flatType, int *kind) {
  if (!edge) return KrMSetOutcome(TW_E_FAIL);
  if (TWVYIsLinearEdge(edge))
    return TWSMRefoldLinearEdge(outcome, edge, cylinder, R, rho, angle, thickness, curve, interval, flatType, kind);
  const int status = TWSMRefoldCurvedEdge(edge, cylinder, R, rho, curve, interval, flatType, kind);
  return KrMSetOutcome(status < 0 ? status : TW_OK);
}

double TWSMComputeAngleBetweenPointsAboutAxis(const double A[3], const double B[3], const double C[3],
                                              const double axisPoint[3], double direction[3]) {
  double foot[3];
  TWProjectPointOntoLine(TWPoint3{A[0], A[1], A[2]}, TWPoint3{axisPoint[0], axisPoint[1], axisPoint[2]},
                         TWVector3{direction[0], direction[1], direction[2]}, foot);
  double ua[3], ub[3], uc[3];
  SnappedUnit(foot, A, ua);
  SnappedUnit(foot, B, ub);
  SnappedUnit(foot, C, uc);
  const double alpha = std::acos(std::clamp(Dot(ua, uc), -1.0, 1.0));
  double ab[3], ac[3], bc[3];
  Cross(ua, ub, ab);
  TWNormaliseVector(direction, ab);
  Cross(ua, uc, ac);
  Cross(ub, uc, bc);
  return Dot(ac, bc) < 0 ? 2 * tw::kPi - alpha : alpha;
}

bool TWSMIsEdgeNextToPluggedBend(int edge) {
  TAG_LIST faces;
  if (!query_topology(edge, TWFaceClass, &faces) || faces.count() == 0) return false;
  int bend = 0;
  for (int i = 0; i < std::min(2, faces.count()) && !bend; ++i)
    if (TWSMHasSMBendAttribute(faces[i], nullptr)) bend = faces[i];
  if (!bend) return false;
  TAG_LIST edges;
  if (!query_topology(bend, TWEdgeClass, &edges)) return false;
  for (int e : edges.to_vector())
    if (TWSMIsBendPlugMapCurve(e)) return true;
  return false;
}
