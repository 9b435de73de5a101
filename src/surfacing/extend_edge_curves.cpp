/*
 * Works out the curves that edges get when their faces are extended by a distance. On planes,
 * cylinders, cones, spheres and tori the old curve is carried along the surface by up to two
 * transforms, or offset in the plane when it is a closed planar edge on a plane. On B-surfaces the
 * surface itself is grown first, and new curves are taken from it as lines of constant parameter.
 * Both routes fill parallel arrays of edge, curve and precision, and a shared clean-up takes back
 * what a failed call has made.
 */
#include "surfacing/extend_edge_curves.h"

#include <qz/qz.h>
#include <qz/qz_bcurve.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "featurecore/curve_surface_geometry.h"
#include "geomlib/geomlib.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tolerances.h"
#include "sheetmetal/planar_curve_offset.h"
#include "surfacing/extend_offset_vector.h"
#include "surfacing/extend_surface.h"
#include "surfacing/move_face.h"
#include "kernelaccess/face_normals.h"

namespace {

constexpr const char *kExtendSource = "PartBrep\\CNSTRCT\\DEV\\SRC\\extendsurfacecomp";
// Points along a closed edge that decide whether it lies in a plane.
constexpr int kPlanaritySamples = 16;

int Trace(int status, int line, const char *function) {
  if (status) TWTraceError(0, 0, status, nullptr, kExtendSource, line, function);
  return status;
}

TWDirection3 Dir(const double v[3]) { return TWUnit(TWVectorFrom(v)); }

// The plane of a closed edge, when it lies in one.
bool ClosedEdgePlane(int edge, TWPlaneFrame *plane) {
  // A failed test counts as no plane, so callers go on with the motion for other edges.
  bool planar = false, closed = false;
  return TWIsEdgePlanarAndClosed(edge, plane, &planar, &closed) == 0 && planar && closed;
}

// Transforms a scratch list owns until the curve is made.
struct Motion {
  // Filled in the order of adding; a third transform would replace the second, so a move may
  // consist of two at most.
  CTWScratchEntity first, second;
  int Add(int made) {
    (first ? second : first).Reset(made);
    return 0;
  }
  // The two combined, first applied first; 0 when there is none.
  int Combined(CTWScratchEntity *out) {
    // A single transform is handed over as it is, and with none the output stays empty, which the
    // caller reads as nothing to move.
    if (!second) {
      out->Reset(first.Release());
      return 0;
    }
    return QZ_TRANSF_transform(first.Get(), second.Get(), out->Out());
  }
};

int Translation(const TWVector3 &by, Motion *m) {
  QZ_tag_t t = 0;
  const QZ_VECTOR_t v = TWToKernel(by);
  const int err = QZ_TRANSF_create_translation(&v, &t);
  return err ? err : m->Add(t);
}

int Rotation(const TWPoint3 &at, const TWDirection3 &axis, double angle, Motion *m) {
  QZ_tag_t t = 0;
  const QZ_VECTOR_t p = TWToKernel(at), a = TWToKernel(axis);
  const int err = QZ_TRANSF_create_rotation(&p, &a, angle, &t);
  return err ? err : m->Add(t);
}

int Scale(const TWPoint3 &at, double factor, Motion *m) {
  QZ_tag_t t = 0;
  const QZ_VECTOR_t p = TWToKernel(at);
  const int err = QZ_TRANSF_create_equal_scale(&p, factor, &t);
  return err ? err : m->Add(t);
}

// The turning share of a move on a surface of revolution: the part of d across the meridian
// through the midpoint, as an angle about the axis.
int Turn(const TWPoint3 &mid, const TWDirection3 &offset, double d, const TWPoint3 &axisPoint,
         const TWDirection3 &axis, Motion *m) {
  const TWVector3 fromAxis = (mid - axisPoint) - TWDot(mid - axisPoint, axis) * TWAsVector(axis);
  const double r = TWLength(fromAxis);
  // A midpoint on the axis has no direction around it and r could not be divided by, so there is
  // no turn; that is not an error.
  if (r <= tw::kLinearTolerance) return 0;
  const TWDirection3 around = TWUnit(TWCross(TWAsVector(axis), fromAxis));
  // Arc length over radius gives the angle: with d 5, r 10 and the offset pointing straight
  // around, 0.5 radians; an offset along the axis gives 0.
  const double angle = d * TWDot(offset, around) / r;
  return std::fabs(angle) > tw::kAngleTolerance ? Rotation(axisPoint, axis, angle, m) : 0;
}

// A parallel circle of a surface of revolution through the midpoint, carried to the parallel at
// surface distance d along the offset: the surface's meridian there is the circle of radius
// `minor` about the point at `major` from the axis in the midpoint's half plane (a sphere: major
// 0). The circle's centre moves along the axis and its radius scales.
int MoveParallel(const TWPoint3 &mid, const TWDirection3 &offset, double d, const TWPoint3 &centre,
                 const TWDirection3 &axis, double major, double minor, Motion *m) {
  const TWVector3 rel = mid - centre;
  const double h = TWDot(rel, axis);
  const TWVector3 radial = rel - h * TWAsVector(axis);
  const double rho = TWLength(radial);
  if (rho <= tw::kLinearTolerance || minor <= tw::kLinearTolerance) return kTWExtendFailure;
  const TWVector3 e = radial / rho;
  // The angle is measured on the meridian circle from the outward radial direction, so it is 0 at
  // the outer equator and positive towards the axis direction.
  const double psi = std::atan2(h, rho - major);
  // The direction of growing psi along the meridian decides which way d goes.
  const TWVector3 grows = -std::sin(psi) * e + std::cos(psi) * TWAsVector(axis);
  const double turned = psi + (TWDot(offset, grows) >= 0 ? d : -d) / minor;
  // On a sphere of radius 10 with the midpoint on the equator, d 5.236 in the axis direction turns
  // by 0.5236: the new radius is 8.66 and the new height 5, so the circle moves up 5 and is scaled
  // by 0.866.
  const double newRho = major + minor * std::cos(turned), newH = minor * std::sin(turned);
  if (newRho <= tw::kLinearTolerance) return kTWExtendFailure;
  const int err = Translation((newH - h) * TWAsVector(axis), m);
  // The scale is centred on the circle's centre after the translation, so it changes the radius
  // without shifting the plane again.
  return err ? err : Scale(centre + newH * TWAsVector(axis), newRho / rho, m);
}

}  // namespace

// klass is optional. The curve is the edge's own and is handed out only when the queries succeed;
// an edge without a curve is a failure, not a success with 0.
int TW_EDGE_ask_curve(int edge, int *curve, int *klass) {
  if (!curve) return TW_E_INVALIDARG;
  *curve = 0;
  QZ_tag_t found = 0;
  int err = QZ_EDGE_ask_curve(edge, &found);
  if (err) return err;
  if (!found) return kTWExtendFailure;
  if (klass) {
    QZ_class_t c = 0;
    if ((err = QZ_ENTITY_ask_class(found, &c)) != 0) return err;
    *klass = c;
  }
  *curve = found;
  return 0;
}

// closed is settled before the curve is read, so it holds even when a later query fails, while
// planar is then false. A curve that is not planar is an answer and not an error.
int TWIsEdgePlanarAndClosed(int edge, TWPlaneFrame *plane, bool *planar, bool *closed) {
  if (!plane || !planar || !closed) return TW_E_INVALIDARG;
  *planar = *closed = false;
  *closed = TWIsEdgeType3651Or3652(edge) != 0;
  int curve = 0;
  int err = TW_EDGE_ask_curve(edge, &curve);
  if (err) return err;
  QZ_INTERVAL_t interval{};
  if ((err = QZ_EDGE_find_interval(edge, &interval)) != 0) return err;
  // A closed edge's samples run round it once; an open one's include both ends.
  const int spans = *closed ? kPlanaritySamples : kPlanaritySamples - 1;
  double points[kPlanaritySamples][3];
  for (int i = 0; i < kPlanaritySamples; ++i) {
    QZ_VECTOR_t p{};
    // For a range of 0 to 1 a closed edge is sampled at 0, 1/16 and so on up to 15/16, which keeps
    // the start from counting twice; an open one goes 0, 1/15 and so on up to 1.
    const double t = interval.value[0] + (interval.value[1] - interval.value[0]) * i / spans;
    if ((err = QZ_CURVE_eval(curve, t, 0, &p)) != 0) return err;
    TWWrite(p, points[i]);
  }
  double size = 0;
  *planar = TWGPlaneOfPoints(kPlanaritySamples, points, tw::kPointTolerance, plane, &size) == TWG_OK;
  return 0;
}

int TW_EDGE_is_laminar(int edge, bool *laminar) {
  if (!laminar) return TW_E_INVALIDARG;
  *laminar = false;
  int n = 0;
  TWKernelArray<QZ_tag_t> fins;
  const int err = QZ_EDGE_ask_fins(edge, &n, fins.out());
  if (err) return err;
  *laminar = n == 1;
  return 0;
}

int TW_CURVE_make_bcurve(int curve, int *bcurve) {
  if (!bcurve) return TW_E_INVALIDARG;
  QZ_INTERVAL_t interval{};
  int err = QZ_CURVE_ask_interval(curve, &interval);
  if (err) return err;
  QZ_logical_t exact = QZ_LOGICAL_false;
  QZ_tag_t made = 0;
  err = QZ_CURVE_make_bcurve(curve, &interval, QZ_LOGICAL_true, QZ_LOGICAL_true, tw::kKernelFitTolerance, &made,
                             &exact);
  if (!err) *bcurve = made;
  return err;
}

int GetIsoParamCurve(const TWExtendFaceData &record, const TWExtendEdgeData &edge, int *curve) {
  if (!curve) return TW_E_INVALIDARG;
  if (edge.sideCode != kTWExtendSideIsoU && edge.sideCode != kTWExtendSideIsoV) return kTWExtendFailure;
  const QZ_VECTOR_t at = TWToKernel(edge.offsetPoint);
  QZ_UV_t uv{};
  int err = QZ_SURF_parameterise_vector(record.bsurf, &at, &uv);
  if (err) return err;
  QZ_tag_t made = 0;
  err = edge.sideCode == kTWExtendSideIsoU ? QZ_SURF_make_curve_u_isoparam(record.bsurf, uv.param[0], &made)
                                           : QZ_SURF_make_curve_v_isoparam(record.bsurf, uv.param[1], &made);
  if (!err) *curve = made;
  return err;
}

// The midpoint and its offset direction decide the whole motion: the transforms that carry the
// midpoint along the surface are applied to the complete curve.
int TWGetNewEdgeCurveForAnalytics(const TWExtendFaceData &record, int edge, double d, int *curve) {
  constexpr const char *kName = "TWGetNewEdgeCurveForAnalytics";
  if (!curve) return TW_E_INVALIDARG;
  *curve = 0;
  int old = 0;
  int err = TW_EDGE_ask_curve(edge, &old);
  if (err) return Trace(err, __LINE__, kName);
  TWPoint3 mid;
  TWDirection3 offset, side;
  if ((err = TWGetOffsetVector(record.face, edge, &mid, &offset, &side)) != 0) return Trace(err, __LINE__, kName);
  Motion motion;
  TWPlaneFrame plane{};
  switch (record.surfaceClass) {
    case QZ_CLASS_plane: {
      // A closed edge has to grow or shrink as a loop; a translation would only shift it sideways.
      if (ClosedEdgePlane(edge, &plane)) {
        // Offset in the plane to the side the face grows towards: right of the curve's own
        // direction (seen from the normal) when that is where the offset points.
        TWVector3 tangent{};
        if ((err = TWGetCurveTangentAtPoint(old, mid, &tangent, nullptr)) != 0) return Trace(err, __LINE__, kName);
        const TWDirection3 n = Dir(plane.normal);
        // With the normal along z and the tangent along y, the cross product points along x: an
        // offset along x gives 1, one against it 0.
        const int sense = TWDot(TWCross(tangent, TWAsVector(n)), offset) > 0 ? 1 : 0;
        err = TWSMOffsetPlanarCurve(old, plane.normal, sense, d, curve);
        return Trace(err, __LINE__, kName);
      }
      err = Translation(d * offset, &motion);
      break;
    }
    case QZ_CLASS_cyl: {
      QZ_CYL_sf_t cyl{};
      if ((err = QZ_CYL_ask(record.surface, &cyl)) != 0) break;
      const TWPoint3 at = TWPointFrom(cyl.basis_set.location);
      const TWDirection3 axis = TWUnit(TWVectorFrom(cyl.basis_set.axis));
      // The offset is split into a slide along the axis and a turn about it. For d 10 at 45
      // degrees on a radius of 10, both shares are 7.07, so the turn is 0.707 radians.
      const double a = d * TWDot(offset, axis);
      if (std::fabs(a) > tw::kLinearTolerance) err = Translation(a * TWAsVector(axis), &motion);
      if (!err) err = Turn(mid, offset, d, at, axis, &motion);
      break;
    }
    case QZ_CLASS_cone: {
      QZ_CONE_sf_t cone{};
      if ((err = QZ_CONE_ask(record.surface, &cone)) != 0) break;
      const TWDirection3 axis = TWUnit(TWVectorFrom(cone.basis_set.axis));
      const double slope = std::tan(cone.semi_angle);
      if (std::fabs(slope) <= tw::kAngleTolerance) return Trace(kTWExtendFailure, __LINE__, kName);
      // The apex lies where the radius runs down to 0: radius 10 and a half angle of 45 degrees
      // put it 10 behind the location along the axis.
      const TWPoint3 apex = TWPointFrom(cone.basis_set.location) - (cone.radius / slope) * TWAsVector(axis);
      const double reach = TWDistance(mid, apex);
      if (reach <= tw::kLinearTolerance) return Trace(kTWExtendFailure, __LINE__, kName);
      // The share of d along the generator through the midpoint moves it that far along the
      // generator, a surface distance (its share along the axis alone would fall short by the
      // cosine of the half angle).
      const double along = d * TWDot(offset, (mid - apex) / reach);
      // Scaling about the apex keeps the curve on the cone: at reach 20, a share of 5 gives a
      // factor of 1.25.
      if (std::fabs(along) > tw::kLinearTolerance) err = Scale(apex, (reach + along) / reach, &motion);
      if (!err) err = Turn(mid, offset, d, apex, axis, &motion);
      break;
    }
    case QZ_CLASS_sphere: {
      QZ_SPHERE_sf_t sphere{};
      if ((err = QZ_SPHERE_ask(record.surface, &sphere)) != 0) break;
      const TWPoint3 centre = TWPointFrom(sphere.basis_set.location);
      // A closed planar edge on a sphere is a circle about its plane's normal, so it changes size
      // as it moves; other edges are turned rigidly.
      if (ClosedEdgePlane(edge, &plane)) {
        // Every axis through the centre is one of the sphere's: the circle's own.
        err = MoveParallel(mid, offset, d, centre, Dir(plane.normal), 0, sphere.radius, &motion);
      } else {
        const TWDirection3 normal = TWUnit(mid - centre);
        // Turning about the normal of the plane through centre, midpoint and offset carries the
        // midpoint along a great circle: d 5 on radius 10 is 0.5 radians.
        err = Rotation(centre, TWUnit(TWCross(normal, offset)), d / sphere.radius, &motion);
      }
      break;
    }
    case QZ_CLASS_torus: {
      QZ_TORUS_sf_t torus{};
      if ((err = QZ_TORUS_ask(record.surface, &torus)) != 0) break;
      const TWPoint3 centre = TWPointFrom(torus.basis_set.location);
      const TWDirection3 axis = TWUnit(TWVectorFrom(torus.basis_set.axis));
      const bool parallel = ClosedEdgePlane(edge, &plane) &&
                            std::fabs(1 - std::fabs(TWDot(Dir(plane.normal), axis))) < tw::kLinearTolerance;
      if (parallel) {
        err = MoveParallel(mid, offset, d, centre, axis, torus.major_radius, torus.minor_radius, &motion);
      } else {
        const TWVector3 rel = mid - centre;
        const double rho = TWLength(rel - TWDot(rel, axis) * TWAsVector(axis));
        if (rho <= tw::kLinearTolerance) return Trace(kTWExtendFailure, __LINE__, kName);
        const TWDirection3 around = TWUnit(TWCross(TWAsVector(axis), rel));
        // Such an edge is turned about the axis by the full d, and the offset only gives the sign:
        // at 20 from the axis, d 5 turns by 0.25 radians.
        err = Rotation(centre, axis, (TWDot(offset, around) >= 0 ? d : -d) / rho, &motion);
      }
      break;
    }
    default:
      return Trace(kTWExtendFailure, __LINE__, kName);
  }
  if (err) return Trace(err, __LINE__, kName);
  CTWScratchEntity transform;
  if ((err = motion.Combined(&transform)) != 0) return Trace(err, __LINE__, kName);
  // The copy makes the result a new curve here too, so callers can delete it without touching the
  // edge.
  if (!transform) return Trace(QZ_ENTITY_copy(old, curve), __LINE__, kName);  // nothing to move
  err = QZ_GEOM_transform(old, transform.Get(), tw::kKernelFitTolerance, curve);
  if (!err) TW_CURVE_save_to_file(*curve, "tranfcurve");
  return Trace(err, __LINE__, kName);
}

namespace {

// Nothing of a failed call is the caller's: the curves it made and its arrays go.
void DropNewEdgeData(std::vector<int> *made, int *count, int **edges, int **curves, double **precisions) {
  // The list holds only curves made by the call; curves borrowed from unmoved edges are in the
  // output array alone and must not be deleted.
  TWDeleteScratch(static_cast<int>(made->size()), made->data());
  made->clear();
  // The arrays pass to wrappers that free them on return, and the outputs are cleared so that the
  // caller cannot free them again.
  TWKernelArray<int> e(*edges), c(*curves);
  TWKernelArray<double> p(*precisions);
  *edges = *curves = nullptr;
  *precisions = nullptr;
  *count = 0;
}

// Moved edges are entered first, then the unmoved ones. The arrays are sized for the faces' edges,
// and an edge is taken out of that list once it is moved, so that the second pass does not enter
// it again with its old curve.
int NewEdgeData(TAG_LIST *edgesToMove, const TWExtendData &data, double d, int flag, int *count, int **edges,
                int **curves, double **precisions, std::vector<int> *made) {
  constexpr const char *kName = "TWComputeNewEdgeDataForAnalytics";
  TAG_LIST all;
  for (const TWExtendFaceData &record : data) all.add(record.edges);
  int err = AllocateMemory(all.valid_count(), edges, curves, precisions);
  if (err) return err;
  *count = 0;
  std::vector<int> faces;
  for (const TWExtendFaceData &record : data) faces.push_back(record.face);
  const auto fill = [&](int edge, int curve) {
    double precision = 0;
    const int status = QZ_EDGE_ask_precision(edge, &precision);
    if (status) return status;
    (*edges)[*count] = edge;
    (*curves)[*count] = curve;
    (*precisions)[*count] = precision;
    ++*count;
    return 0;
  };
  for (const TWExtendFaceData &source : data) {
    TWExtendFaceData record;
    TWExtendFaceDataCopy(source, &record);
    bool any = false;
    for (int edge : record.edges.to_vector()) {
      if (edgesToMove->find(edge) < 0) continue;
      // Taking the edge off the caller's list lets one face alone move an edge shared by two; the
      // list stays shortened after a failure.
      edgesToMove->remove(edge);
      any = true;
      int curve = 0;
      if ((err = TWGetNewEdgeCurveForAnalytics(record, edge, d, &curve)) != 0) return err;
      made->push_back(curve);
      if ((err = fill(edge, curve)) != 0) return Trace(err, __LINE__, kName);
      all.remove(edge);
    }
    if (!any) return Trace(kTWExtendFailure, __LINE__, kName);
  }
  for (int edge : all.to_vector()) {
    // With flag 1 an unmoved edge counts only when its faces are all among the faces extended; an
    // edge shared with a face outside is left out. Other flags take it regardless.
    if (flag == 1) {
      TAG_LIST neighbours;
      if (!query_topology(edge, TWFaceClass, &neighbours)) return Trace(TW_E_FAIL, __LINE__, kName);
      const std::vector<int> around = neighbours.to_vector();
      const bool inside = std::all_of(around.begin(), around.end(), [&](int f) {
        return std::find(faces.begin(), faces.end(), f) != faces.end();
      });
      if (!inside) continue;
    }
    int curve = 0;
    if ((err = TW_EDGE_ask_curve(edge, &curve)) != 0 || (err = fill(edge, curve)) != 0)
      return Trace(err, __LINE__, kName);
  }
  return 0;
}

}  // namespace

int TWComputeNewEdgeDataForAnalytics(TAG_LIST *edgesToMove, const TWExtendData &data, double d, int flag, int *count,
                                     int **edges, int **curves, double **precisions) {
  if (data.empty() || !count || !edges || !curves || !precisions || !edgesToMove) return 0;
  std::vector<int> made;
  const int err = NewEdgeData(edgesToMove, data, d, flag, count, edges, curves, precisions, &made);
  if (err) DropNewEdgeData(&made, count, edges, curves, precisions);
  return err;
}

// Measures how much surface is left beyond the offset point, across the edge, and compares it with
// the distance. Failed queries answer false, which reads as no need to extend.
bool IsExtensionNeeded(const TWExtendFaceData &record, const TWExtendEdgeData &edge, double distance, int *side) {
  if (!record.bsurf || (edge.sideCode != kTWExtendSideIsoU && edge.sideCode != kTWExtendSideIsoV)) return false;
  const QZ_VECTOR_t at = TWToKernel(edge.offsetPoint);
  QZ_UV_t uv{};
  if (QZ_SURF_parameterise_vector(record.bsurf, &at, &uv) != QZ_ERROR_no_errors) return false;
  // The cross curve runs along u for a line of constant u.
  const bool alongU = edge.sideCode == kTWExtendSideIsoU;
  CTWScratchEntity cross;
  const int err = alongU ? QZ_SURF_make_curve_v_isoparam(record.bsurf, uv.param[1], cross.Out())
                         : QZ_SURF_make_curve_u_isoparam(record.bsurf, uv.param[0], cross.Out());
  if (err) return false;
  double t = 0;
  QZ_INTERVAL_t range{};
  QZ_VECTOR_t d[2];
  if (QZ_CURVE_parameterise_vector(cross.Get(), &at, &t) != QZ_ERROR_no_errors ||
      QZ_CURVE_ask_interval(cross.Get(), &range) != QZ_ERROR_no_errors ||
      QZ_CURVE_eval(cross.Get(), t, 1, d) != QZ_ERROR_no_errors)
    return false;
  // The midpoint lies one unit back from the offset point, against the offset.
  double mid[3] = {0, 0, 0};
  if (TWGetEdgeMidPoint(edge.edge, mid) != 0) return false;
  const bool up = TWDot(TWVectorFrom(d[1]), TWPointFrom(edge.offsetPoint) - TWPointFrom(mid)) > 0;
  // With a range of 0 to 10 and the point at 9, rising towards the offset leaves 9 to 10, falling
  // leaves 0 to 9. A remainder of length 1 is too short for a distance of 3.
  const QZ_INTERVAL_t rest{{up ? t : range.value[0], up ? range.value[1] : t}};
  double length = 0;
  // At the surface's border the remainder is empty; it is not measured and its length stays 0,
  // short of a positive distance.
  if (rest.value[1] - rest.value[0] > tw::kParameterTolerance &&
      QZ_CURVE_find_length(cross.Get(), &rest, &length) != QZ_ERROR_no_errors)
    return false;
  if (side) *side = alongU ? (up ? kTWExtendDistUHigh : kTWExtendDistULow) : (up ? kTWExtendDistVHigh : kTWExtendDistVLow);
  return length < distance;
}

namespace {

// The new curve of one edge on its grown B-surface: a copy of its own for an interior iso edge
// whose face does not grow across it (grows false) or an edge on no side.
int BSurfEdgeCurve(const TWExtendFaceData &record, const TWExtendEdgeData &edge, bool grows, int *curve) {
  const double *box = record.extendedBox;
  CTWScratchEntity iso;
  int err = 0;
  switch (edge.sideCode) {
    case kTWExtendSideULow: err = QZ_SURF_make_curve_u_isoparam(record.bsurf, box[0], iso.Out()); break;
    case kTWExtendSideUHigh: err = QZ_SURF_make_curve_u_isoparam(record.bsurf, box[2], iso.Out()); break;
    case kTWExtendSideVLow: err = QZ_SURF_make_curve_v_isoparam(record.bsurf, box[1], iso.Out()); break;
    case kTWExtendSideVHigh: err = QZ_SURF_make_curve_v_isoparam(record.bsurf, box[3], iso.Out()); break;
    case kTWExtendSideIsoU:
    case kTWExtendSideIsoV:
      if (grows) err = GetIsoParamCurve(record, edge, iso.Out());
      break;
    default:
      break;
  }
  if (err) return err;
  if (!iso) {
    int own = 0;
    if ((err = TW_EDGE_ask_curve(edge.edge, &own)) != 0) return err;
    return QZ_ENTITY_copy(own, curve);
  }
  return TW_CURVE_make_bcurve(iso.Get(), curve);
}

// Works in three passes: the first finds the distances each surface needs on its sides, the second
// grows each surface once by all of them, the third makes the curves. Running them together would
// grow a surface under edges not yet read.
int BSurfEdgeData(const TAG_LIST *edgeList, TWExtendData *data, int type, const char *name, bool check, int *count,
                  int **edges, int **curves, double **precisions, std::vector<int> *made) {
  constexpr const char *kName = "TWComputeNewEdgeDataForBSurfs";
  std::vector<TWExtendEdgeData> records;
  for (std::size_t i = 0; i < data->size(); ++i) {
    TWExtendFaceData &face = (*data)[i];
    for (int e : face.edges.to_vector()) {
      // A null edge list takes the edges of all faces. An edge in two faces gets an entry for
      // each.
      if (edgeList && edgeList->find(e) < 0) continue;
      TWExtendEdgeData edge{.edge = e, .faceIndex = static_cast<int>(i)};
      int err = TWGetExtendEdgeData(*data, &edge, true);
      if (err) return err;
      int side = 0;
      if (IsExtensionNeeded(face, edge, kTWExtendOffsetReach, &side))
        face.distances[side] = std::max(face.distances[side], kTWExtendOffsetReach);
      records.push_back(edge);
    }
  }
  for (TWExtendFaceData &face : *data) {
    if (!face.bsurf) continue;
    int grown = 0;
    bool ok = false;
    const int status = TW_SURF_extend(face.bsurf, type, face.distances, 0, &grown, name, check, &ok);
    // The surface made decides: with one, the status is not looked at; without one, a zero status
    // still becomes a failure.
    if (!grown) return Trace(status ? status : kTWExtendFailure, __LINE__, kName);
    // The record takes over the grown surface at once, so data holds the new one even when a later
    // step fails.
    TWDeleteScratch(face.bsurf);
    face.bsurf = grown;
    QZ_UVBOX_t box{};
    if (const int err = QZ_SURF_ask_uvbox(grown, &box)) return Trace(err, __LINE__, kName);
    std::copy_n(box.param, 4, face.extendedBox);
  }
  int err = AllocateMemory(static_cast<int>(records.size()), edges, curves, precisions);
  if (err) return err;
  *count = 0;
  for (const TWExtendEdgeData &edge : records) {
    const TWExtendFaceData &face = (*data)[static_cast<std::size_t>(edge.faceIndex)];
    int curve = 0;
    if (face.bsurf) {
      int side = 0;
      err = BSurfEdgeCurve(face, edge, IsExtensionNeeded(face, edge, kTWExtendOffsetReach, &side), &curve);
    } else {
      int own = 0;
      err = TW_EDGE_ask_curve(edge.edge, &own);
      if (!err) err = QZ_ENTITY_copy(own, &curve);
    }
    if (err) return Trace(err, __LINE__, kName);
    made->push_back(curve);
    if (face.bsurf) {
      char saved[32];
      std::snprintf(saved, sizeof saved, "isoparamcurve_%d", *count);
      TW_CURVE_save_to_file(curve, saved);
    }
    double precision = 0;
    if ((err = QZ_EDGE_ask_precision(edge.edge, &precision)) != 0) return Trace(err, __LINE__, kName);
    (*edges)[*count] = edge.edge;
    (*curves)[*count] = curve;
    (*precisions)[*count] = precision;
    ++*count;
  }
  return 0;
}

}  // namespace

int TWComputeNewEdgeDataForBSurfs(const TAG_LIST *edgeList, TWExtendData *data, int type, int /*unused*/,
                                  const char *name, bool check, int *count, int **edges, int **curves,
                                  double **precisions) {
  if (!data || data->empty() || !count || !edges || !curves || !precisions) return 0;
  std::vector<int> made;
  const int err = BSurfEdgeData(edgeList, data, type, name, check, count, edges, curves, precisions, &made);
  // The clean-up covers curves and arrays; the surfaces already grown stay in data.
  if (err) DropNewEdgeData(&made, count, edges, curves, precisions);
  return err;
}
