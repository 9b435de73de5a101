/*
 * Develops an edge of a bend into a flat curve. The bend axis runs along y through (0, 0, -R); a
 * point's angle about it becomes a length along x at radius rho. TWSMUnfoldEdgeCurve classifies
 * the edge, maps its ends and rebuilds the curve as a line, an arc or a spline through mapped
 * samples. Angles restart at the seam, the direction of +z from the axis, so an edge crossing it
 * can first be turned clear together with its whole body. The body is then turned back and the
 * flat curve shifted by the same arc.
 */
#include "unfold/edge_curve_unfold.h"

#include <qz/qz.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "base/kernel_array.h"
#include "base/debug_switches.h"
#include "base/vector_values.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/edge_curve_queries.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/curve_surface_geometry.h"
#include "sheetmetal/layer_edge_geometry.h"
#include "kernelaccess/face_normals.h"
#include "sheetmetal/edge_point_list.h"
#include "sheetmetal/map_curves.h"
#include "sheetmetal/points_lines_arcs.h"
#include "unfold/kernel_transform.h"
#include "unfold/mold_edge_parameters.h"
#include "diagnostics/services.h"

namespace {

constexpr double kSeamBand = 5e-5;        // an end this far behind the seam is pulled onto it
// The kernel's chordal tolerance for the newer sampling; heights of the samples it gives agree to it.
constexpr double kSampleTolerance = tw::kKernelFitTolerance;


// The edge's curve, its interval and whether it runs along its curve.
bool EdgeCurve(int edge, int *curve, QZ_INTERVAL_t *interval, QZ_VECTOR_t ends[2], bool *sense) {
  // An edge without a curve counts as a failure, so callers can evaluate the curve without a
  // further test.
  QZ_class_t klass = 0;
  QZ_logical_t s = QZ_LOGICAL_true;
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, curve, &klass, ends, interval, &s) || !*curve) return false;
  *sense = s != QZ_LOGICAL_false;
  return true;
}

// Starts from the caller's record, so its fields other than the curve and interval keep their
// values.
TWSMUnfoldedCurve Made(int curve, const double interval[2], TWSMUnfoldedCurve *result) {
  TWSMUnfoldedCurve r = result ? *result : TWSMUnfoldedCurve{};
  r.curve = curve;
  r.interval[0] = interval[0];
  r.interval[1] = interval[1];
  return r;
}

// The flat point of a model point by the rule of the angle about the axis.
bool MapPoint(const double p[3], double R, double rho, double out[3]) {
  TWPoint3 flat;
  if (!TWSMComputeAngleOfPointAboutAxis(p[0], p[1], p[2], R, rho, &flat)) return false;
  out[0] = flat.x;
  out[1] = flat.y;
  out[2] = flat.z;
  return true;
}

// A spline edge at one height along the bend axis: the refold's fitted end-wall arcs (not
// quite on their cylinder) are such edges, and they develop into lines as their circles do.
bool IsSplineAtOneHeight(int edge) {
  int curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval;
  QZ_logical_t sense = QZ_LOGICAL_true;
  // The class test is a range, so it relies on the spline classes having neighbouring codes.
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense) || !curve ||
      klass < QZ_CLASS_bcurve || klass > QZ_CLASS_fcurve)
    return false;
  // Seventeen samples make sixteen equal steps and include both ends of the interval; on an
  // interval from 0 to 1 they lie 0.0625 apart.
  constexpr int kHeightSamples = 17;
  for (int i = 0; i < kHeightSamples; ++i) {
    QZ_VECTOR_t p;
    const double t = interval.value[0] + i * (interval.value[1] - interval.value[0]) / (kHeightSamples - 1);
    if (QZ_CURVE_eval(curve, t, 0, &p) || std::fabs(p.coord[1] - ends[0].coord[1]) > kSampleTolerance) return false;
  }
  return std::fabs(ends[1].coord[1] - ends[0].coord[1]) <= kSampleTolerance;
}

// A map curve's recorded kind takes precedence over classifying the edge. Otherwise the edge is
// classified about the y axis, and a sampled spline of constant y becomes a line, since only its x
// changes in the flat. Non-zero means failure.
int CurveKind(const TWSMUnfoldEdgeCurveArgs &a, int *kind) {
  if (a.mapEdge && TWSMGetMapCurveAttribute(a.mapEdge, nullptr)) return TWSMGetMapCurveKind(a.mapEdge, kind);
  const double axis[3] = {0, 1, 0};
  if (const int status = TWSMClassifyEdgeForUnfold(a.edge, axis, kind).GetStatus()) return status;
  if (*kind == kTWSMUnfoldSamples && IsSplineAtOneHeight(a.edge)) *kind = kTWSMUnfoldLine;
  return TW_OK;
}

// Ends just behind the seam go onto it, when the bend is less than a half turn.
void PullEndsOntoSeam(const TWSMUnfoldEdgeCurveArgs &a, double s[3], double f[3]) {
  // A slightly negative x lies just short of a full turn, so such an end could land at the far
  // side of the flat instead of at 0. The band stops at 5e-5: an x of -6e-5 is left as it is. A
  // near-zero x also occurs opposite the seam, half a turn round, which is why the bend must span
  // less than pi.
  const auto behind = [](double x) { return x > -kSeamBand && x < -tw::kLinearTolerance; };
  if (!a.seamCorrection && (behind(s[0]) || behind(f[0]))) {
    double p1 = 0, p2 = 0;
    int atFirst = 0;
    const int face = a.mapEdge ? TWSMGetLayerFaceOfEdge(a.mapEdge) : 0;
    if (face && TWSMGetBendMoldEdgeParameters(face, 0, &p1, &p2, &atFirst) && std::fabs(p2 - p1) < tw::kPi) {
      if (behind(s[0])) s[0] = 0;
      if (behind(f[0])) f[0] = 0;
    }
  }
  // Rounding noise within the linear tolerance is cleared whatever the span of the bend or the
  // seam correction setting.
  for (double *x : {&s[0], &f[0]})
    if (*x < 0 && *x > -tw::kLinearTolerance) *x = 0;
}

// The arc through the mapped start, middle and end (a closed edge: start, quarter and half).
int DevelopArc(const TWSMUnfoldEdgeCurveArgs &a, const double s[3], double f[3], int *curve, double interval[2]) {
  int closed = 0;
  int c = 0;
  QZ_INTERVAL_t i;
  QZ_VECTOR_t ends[2];
  bool sense = true;
  if (!TWSMIsEdgeClosed(a.edge, &closed) || !EdgeCurve(a.edge, &c, &i, ends, &sense)) return TW_E_FAIL;
  const double t0 = i.value[0], t1 = i.value[1];
  QZ_VECTOR_t q, half;
  if (QZ_CURVE_eval(c, t0 + (closed ? 0.25 : 0.5) * (t1 - t0), 0, &q)) return TW_E_FAIL;
  double qFlat[3];
  if (!MapPoint(q.coord, a.R, a.rho, qFlat)) return TW_E_FAIL;
  // The ends of a closed edge coincide and cannot define an arc, so f is overwritten with the
  // mapped half-way point, and the quarter point serves as the middle.
  if (closed) {
    if (QZ_CURVE_eval(c, t0 + 0.5 * (t1 - t0), 0, &half) || !MapPoint(half.coord, a.R, a.rho, f)) return TW_E_FAIL;
  }
  const TWVector3 u = TWMathMakeVector(f[0] - qFlat[0], f[1] - qFlat[1], f[2] - qFlat[2]);
  const TWVector3 v = TWMathMakeVector(s[0] - qFlat[0], s[1] - qFlat[1], s[2] - qFlat[2]);
  const double lu = TWMathLength(u), lv = TWMathLength(v);
  // Both vectors start at the middle point. For (0,0,0), (1,0,0), (2,0,0) they are opposite, the
  // cosine is -1 and a line is made, because no circle passes through points in a row. A
  // zero-length vector counts as cosine 1 and takes the same way.
  const double cosine = lu > 0 && lv > 0 ? TWDot(u, v) / (lu * lv) : 1.0;
  if (std::fabs(1 - std::fabs(cosine)) < tw::kParallelTolerance)
    return TWSMCreateLineBetweenPoints(s, f, curve, interval) ? TW_OK : TW_E_FAIL;
  return api_arc_3pt(TWMathMakePoint(s[0], s[1], s[2]), TWMathMakePoint(qFlat[0], qFlat[1], qFlat[2]),
                     TWMathMakePoint(f[0], f[1], f[2]), 0, curve, interval) < 0
             ? TW_E_FAIL
             : TW_OK;
}

}  // namespace

// Returns 0 or the kernel's error code. The options point into the caller's vector, so removing
// duplicates shifts its elements while its size stays the same. For a closed curve the caller
// leaves out the repeated last point, as the periodic end condition closes the spline.
int TWSMBuildSplineThroughPoints(std::vector<QZ_VECTOR_t> *points, bool closed, int *curve, double interval[2]) {
  QZ_BCURVE_splinewise_o_t options{};
  options.o_t_version = 1;
  options.n_positions = static_cast<int>(points->size());
  options.positions = points->data();
  options.start_condition = options.end_condition = closed ? QZ_BCURVE_end_periodic_c : QZ_BCURVE_end_open_c;
  options.fit = QZ_BCURVE_fit_interpolate_c;
  int err = QZ_BCURVE_create_splinewise(&options, curve);
  if (err == QZ_ERROR_spline_points) {
    // One pass removes every repeated point; a second refusal cannot be cured by removal, so the
    // kernel's answer stands.
    TWSMRemoveDuplicatePoints(&options);
    err = QZ_BCURVE_create_splinewise(&options, curve);
  }
  if (err) return err;
  QZ_INTERVAL_t i;
  if ((err = QZ_CURVE_ask_interval(*curve, &i))) return err;
  interval[0] = i.value[0];
  interval[1] = i.value[1];
  return 0;
}

// Only neighbours are compared, and i stays put after a removal because a new point has moved into
// its place. A A B C C first loses index 1, giving A B C C, then index 2, giving A B C.
void TWSMRemoveDuplicatePoints(QZ_BCURVE_splinewise_o_t *options) {
  int n = options->n_positions;
  QZ_VECTOR_t *p = options->positions;
  int i = 1;
  while (i < n) {
    QZ_logical_t equal = QZ_LOGICAL_false;
    if (QZ_VECTOR_is_equal(&p[i], &p[i - 1], &equal) == 0 && equal) {
      // At the start the second point goes, elsewhere the first of the pair: both ends stay.
      const int drop = i == 1 ? 1 : i - 1;
      for (int k = drop; k + 1 < n; ++k) p[k] = p[k + 1];
      --n;
    } else {
      ++i;
    }
  }
  options->n_positions = n;
}

int TWSMCreateLineBetweenPoints(const double a[3], const double b[3], int *curve, double interval[2]) {
  const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  QZ_INTERVAL_t i;
  if (TW_LINE_create(a, d, curve, &i)) return 0;
  const QZ_VECTOR_t va{{a[0], a[1], a[2]}}, vb{{b[0], b[1], b[2]}};
  // The interval from the line's creation is replaced by the one the kernel finds between the two
  // points, so it fits the curve's own parameter.
  if (QZ_CURVE_find_vector_interval(*curve, &va, &vb, &i)) return 0;
  interval[0] = i.value[0];
  interval[1] = i.value[1];
  return 1;
}

// The angle grows from +z towards +x and lies from 0 up to, but not including, a full turn. With R
// = 2, the point (1, 5, -2) gives pi/2 and (-1, 5, -2) gives 3 pi/2. A point on the axis has no
// radial direction; c is then 0 and the answer pi/2.
double TWSMGetPointAngleAboutBendAxis(double x, double y, double z, double R) {
  double foot[3];
  TWProjectPointOntoLine(TWMathMakePoint(x, y, z), TWMathMakePoint(0, 0, -R), TWMathMakeVector(0, 1, 0), foot);
  TWVector3 radial = TWMathMakeVector(x - foot[0], y - foot[1], z - foot[2]);
  const double l = TWMathLength(radial);
  if (l > 0) radial = TWMathMakeVector(radial.x / l, radial.y / l, radial.z / l);
  const double c = radial.z;
  // Rounding can push the cosine just past 1 in size, where acos gives no number.
  const double angle = std::acos(std::fmax(-1.0, std::fmin(1.0, c)));
  // Snapping comes before the test of the side, so a point a hair behind the seam reads 0 and not
  // nearly 2 pi.
  if (angle < tw::kLinearTolerance || std::fabs(1 - c) < tw::kParallelTolerance) return 0;
  if (std::fabs(angle - tw::kPi) < tw::kLinearTolerance || std::fabs(c + 1) < tw::kParallelTolerance) return tw::kPi;
  // (0, 0, 1) x radial against the axis (0, 1, 0): the far side of the turn.
  return radial.x < 0 ? 2 * tw::kPi - angle : angle;
}

// Returns 1 also when no turn is needed. The rotation and applied are written only for a real
// turn, and the early exits leave shift alone too, so the caller sets applied and shift to 0
// beforehand.
int TWSMComputeSeamRotation(int edge, double R, TWTmat *rotation, int *applied, double *shift) {
  int curve = 0;
  QZ_INTERVAL_t interval;
  QZ_VECTOR_t ends[2];
  bool sense = true;
  if (!EdgeCurve(edge, &curve, &interval, ends, &sense)) return 0;
  const double a0 = TWSMGetPointAngleAboutBendAxis(ends[0].coord[0], ends[0].coord[1], ends[0].coord[2], R);
  const double a1 = TWSMGetPointAngleAboutBendAxis(ends[1].coord[0], ends[1].coord[1], ends[1].coord[2], R);
  QZ_VECTOR_t p, tangent;
  // An end lying on the seam needs no turn if the curve leaves it towards growing angles or, at
  // the far end, arrives from them. The sign of the tangent's x tells which side the curve is on.
  if (std::fabs(a0) < tw::kLinearTolerance) {
    if (QZ_CURVE_eval_with_tangent(curve, interval.value[0], 0, &p, &tangent)) return 0;
    if (tangent.coord[0] > tw::kLinearTolerance) return 1;
  }
  if (a1 < tw::kLinearTolerance) {
    if (QZ_CURVE_eval_with_tangent(curve, interval.value[1], 0, &p, &tangent)) return 0;
    if (tangent.coord[0] < tw::kLinearTolerance) return 1;
  }

  // The plane x = 0 contains the axis, so it cuts the cylinder at the seam and again half a turn
  // round.
  QZ_PLANE_sf_t sf{{{{0, 0, -R}}, {{1, 0, 0}}, {{0, 1, 0}}}};
  CTWScratchBody plane;  // a free plane made for this question only
  if (QZ_PLANE_create(&sf, plane.Out())) return 0;
  int n = 0;
  TWKernelArray<QZ_VECTOR_t> points;
  TWKernelArray<int> types;
  if (QZ_SURF_intersect_curve(plane.Get(), curve, &interval, nullptr, &n, points.out(), nullptr, nullptr,
                              types.out()))
    return 0;
  plane.Reset();
  // At radius R the seam is at z = 0 and the opposite cut at z = -2R, so z tells them apart. Only
  // simple crossings count, not touches.
  const auto onSeam = [&](int i) {
    return types[i] == QZ_intersect_simple_c && std::fabs(points[i].coord[2]) < tw::kParallelTolerance;
  };
  double s = 0;
  // The end beyond pi is carried forward onto the seam. Ends at 0.5 and 6.0 give s = 2 pi - 6.0,
  // about 0.283, and the edge then runs from 0 to about 0.783.
  if (n == 1 && onSeam(0)) {
    if (a0 < a1 && a1 > tw::kPi) s = 2 * tw::kPi - a1;
    else if (a0 > a1 && a0 > tw::kPi) s = 2 * tw::kPi - a0;
  } else if (n == 2 && (onSeam(0) || onSeam(1))) {
    s = 2 * tw::kPi - std::fmax(a0, a1);
  }
  if (shift) *shift = s;
  if (std::fabs(s) <= tw::kLinearTolerance) return 1;
  const QZ_VECTOR_t axisPoint{{0, 0, -R}}, axis{{0, 1, 0}};
  CTWScratchBody transform;  // read back into the record only
  if (QZ_TRANSF_create_rotation(&axisPoint, &axis, s, transform.Out()) ||
      TWReadKernelTransform(transform.Get(), rotation))
    return 0;
  if (applied) *applied = 1;
  return 1;
}

// Returns 0 or one of several kinds of non-zero code, so callers can test only for zero.
int TWSMDevelopCurveBySamples(int edge, double R, double rho, int *curve, double interval[2]) {
  int c = 0;
  QZ_INTERVAL_t i;
  QZ_VECTOR_t ends[2];
  bool sense = true;
  if (!EdgeCurve(edge, &c, &i, ends, &sense)) return TW_E_FAIL;
  const QZ_CURVE_output_vectors_o_t options{0, kSampleTolerance, -1.0, 0};
  int n = 0;
  TWKernelArray<QZ_VECTOR_t> samples;
  if (const int err = QZ_CURVE_output_vectors(c, &i, &options, &n, samples.out(), nullptr)) return err;
  const bool closed = TWIsSamePosition(ends[0].coord[0], ends[0].coord[1], ends[0].coord[2], ends[1].coord[0],
                                       ends[1].coord[1], ends[1].coord[2]);
  // The last sample of a closed edge repeats the first and is dropped: 9 samples leave 8 points.
  const int m = closed ? n - 1 : n;
  std::vector<QZ_VECTOR_t> flat(m > 0 ? m : 0);
  double previous = 0;
  for (int k = 0; k < m; ++k) {
    // An edge running against its curve is read backwards, so the flat curve follows the edge.
    // Order matters as well because the angle of one sample is handed on to the next through
    // previous.
    const QZ_VECTOR_t &p = samples[sense ? k : n - 1 - k];
    TWPoint3 out;
    if (!TWSMUnrollAngleOnCylinder(p.coord[0], p.coord[1], p.coord[2], R, rho, k == 0, &previous, &out))
      return kTWSMSampleNotMapped;
    flat[k] = QZ_VECTOR_t{{out.x, out.y, out.z}};
  }
  return TWSMBuildSplineThroughPoints(&flat, closed, curve, interval);
}

// Maps each point on its own, with no angle carried over from the one before.
int TWSMDevelopCurveBySamplesOld(int edge, double R, double rho, int *curve, double interval[2]) {
  TWSMEdgePointList *list = nullptr;
  if (TWSMDiscretiseEdge(edge, 2, &list)) return kTWSMSampleNotMapped;
  const int n = list->count;
  const bool closed = n > 0 && TWIsSamePosition(list->points[0][0], list->points[0][1], list->points[0][2],
                                                list->points[n - 1][0], list->points[n - 1][1],
                                                list->points[n - 1][2]);
  const int m = closed ? n - 1 : n;
  std::vector<QZ_VECTOR_t> flat(m > 0 ? m : 0);
  int status = 0;
  // A failed point ends the loop through status instead of returning, so the point list is still
  // deleted.
  for (int k = 0; k < m && !status; ++k)
    if (!MapPoint(list->points[k], R, rho, flat[k].coord)) status = kTWSMSampleNotMapped;
  TWSMDeleteEdgePointList(&list);
  return status ? status : TWSMBuildSplineThroughPoints(&flat, closed, curve, interval);
}

PartOutcome TWSMUnfoldEdgeCurve(TWSMUnfoldEdgeCurveArgs a) {
  const auto finish = [&](int status) {
    if (a.outcome) KrMSetOutcome(a.outcome, status);
    return KrMSetOutcome(status);
  };
  if (!a.edge) return finish(TW_E_INVALIDARG);
  if (a.made) *a.made = 0;
  int body = 0;
  // Debug output never changes the result.
  if (TWGetDebugSwitchValue(3) && QZ_EDGE_ask_body(a.edge, &body) == 0) TW_BODY_save_to_file(body, "inedgebody");

  int kind = 0;
  if (CurveKind(a, &kind)) return finish(TW_E_FAIL);
  // Only an allowUnclassified of -1 lets an unclassified edge through, to be developed by samples.
  if (kind == kTWSMUnfoldUnclassified && a.allowUnclassified != -1) return finish(TW_E_FAIL);

  // The body is turned off the seam for the development and back before every return.
  TWKernelTransform back;
  bool turned = false;
  double shift = 0;
  if (a.seamCorrection) {
    TWTmat rotation;
    int applied = 0;
    if (QZ_EDGE_ask_body(a.edge, &body) || !TWSMComputeSeamRotation(a.edge, a.R, &rotation, &applied, &shift))
      return finish(TW_E_FAIL);
    if (a.rotated) *a.rotated = 0;
    if (applied) {
      TWTmat inverse;
      if (TWTransformBodyByTmat(body, rotation)) return finish(TW_E_FAIL);
      turned = true;
      if (a.rotated) *a.rotated = 1;
      if (TWMathTmatInverse(rotation, &inverse) || back.Make(inverse)) {
        // A rotation about an axis always has an inverse; without the kernel transform of it
        // the turn is undone through the record.
        if (!TWMathTmatInverse(rotation, &inverse)) (void)TWTransformBodyByTmat(body, inverse);
        return finish(TW_E_FAIL);
      }
    }
  }
  // From here on, returns must go through done, or a turned body would stay turned. A failed turn
  // back makes a success a failure, but an earlier failure status is kept.
  const auto done = [&](int status) {
    if (turned && QZ_BODY_transform(body, back.tag(), tw::kLinearTolerance) && !status) status = TW_E_FAIL;
    return finish(status);
  };

  double s[3], f[3];
  // The ends are read after the turn, so they belong to the same position of the body as the curve
  // evaluated below.
  if (!TW_EDGE_ask_end_points(a.edge, s, f)) return done(TW_E_FAIL);
  PullEndsOntoSeam(a, s, f);
  double sFlat[3], fFlat[3];
  if (!MapPoint(s, a.R, a.rho, sFlat) || !MapPoint(f, a.R, a.rho, fFlat)) return done(TW_E_FAIL);

  int curve = 0;
  double interval[2] = {0, 0};
  int status = TW_OK;
  switch (kind) {
    case kTWSMUnfoldLine:
      status = TWSMCreateLineBetweenPoints(sFlat, fFlat, &curve, interval) ? TW_OK : TW_E_FAIL;
      break;
    case kTWSMUnfoldArc:
      status = DevelopArc(a, sFlat, fFlat, &curve, interval);
      break;
    // Despite the message, an ellipse goes on to be developed by samples.
    case kTWSMUnfoldEllipse:
      TWPrintMessage("#########Can not Unfold a elliptical curve \n");
      [[fallthrough]];
    case kTWSMUnfoldUnclassified:
    case kTWSMUnfoldSamples:
      // Versions below 4 keep the older sampling; the samplers' differing codes are reduced to one
      // failure status.
      status = (a.version < 4 ? TWSMDevelopCurveBySamplesOld : TWSMDevelopCurveBySamples)(a.edge, a.R, a.rho, &curve,
                                                                                        interval)
                   ? TW_E_FAIL
                   : TW_OK;
      break;
    default:
      // Success without a curve: made stays 0 and result is untouched, so a caller has to look at
      // made and not only at the status.
      return done(TW_OK);  // a kind this development leaves to others
  }
  if (status) return done(status);
  // With a shift of 0.283 and rho = 2 the curve moves by -0.566 along x, so part of it may end up
  // at negative x, before the seam.
  if (turned) {
    // The curve was developed a whole shift further round; it goes back by that arc.
    const QZ_VECTOR_t by{{-shift * a.rho, 0, 0}};
    int moved = 0;
    CTWScratchBody translation;
    if (QZ_TRANSF_create_translation(&by, translation.Out()) ||
        QZ_GEOM_transform(curve, translation.Get(), tw::kLinearTolerance, &moved))
      return done(TW_E_FAIL);
    curve = moved;
  }
  if (a.made) *a.made = 1;
  if (a.result) *a.result = Made(curve, interval, a.result);
  return done(TW_OK);
}
