/*
 * Turns an edge beside or within a bend into its curve in the flat pattern, either through the
 * closed-form cone development or through a frame sequence. Both entry points settle on a curve
 * kind, develop the edge's two end points, and hand a point map and a sampling function to one
 * shared builder, which makes a line, a three-point arc or a spline through developed samples. The
 * kind comes from the map-curve attribute where there is one; otherwise the cone route classifies
 * the geometry and the frame route samples. Success does not imply a curve, since some kinds build
 * nothing, so the made flag has to be read as well.
 */
#include "unfold/developed_edge_curves.h"

#include <qz/qz.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "base/common.h"
#include "base/debug_switches.h"
#include "base/tw_vectors.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/face_normals.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/edge_point_list.h"
#include "sheetmetal/layer_edge_geometry.h"
#include "sheetmetal/map_curves.h"
#include "sheetmetal/points_lines_arcs.h"
#include "unfold/cone_development.h"
#include "unfold/frame_sequence.h"
#include "diagnostics/services.h"

namespace {

// Density argument for the frame route's TWSMDiscretiseEdge call; the cone route passes 2 to the
// same function.
constexpr int kSamplesAlongLine = 6;

// Where the three points of an arc are taken, as fractions of the edge's interval: the middle of
// an open edge; for a closed edge a middle point and the point that stands for its end.
struct ArcSamples {
  double open;
  double closedMiddle;
  double closedEnd;
};
// A closed cone circle through its start and two points a third of a turn apart; a closed circle
// through frames through its start, quarter and half.
constexpr ArcSamples kConeArc{0.5, 1.0 / 3, 2.0 / 3};
// On a closed edge with interval 0 to 12 this takes the points at 3 and 6, where kConeArc takes 4
// and 8.
constexpr ArcSamples kFrameArc{0.5, 0.25, 0.5};

using PointMap = std::function<bool(const double in[3], double out[3])>;
using Sampler = std::function<int(int *curve, double interval[2])>;

// Hands the status back so that it can be wrapped in KrMSetOutcome; a null outcome just skips the
// recording.
int Report(PartOutcome *outcome, int status) {
  if (outcome) KrMSetOutcome(outcome, status);
  return status;
}

// A kernel call that succeeds without giving a curve counts as failure, so callers may use *curve
// unchecked after true. The sense is asked for but not passed on.
bool EdgeCurve(int edge, int *curve, QZ_class_t *klass, QZ_VECTOR_t ends[2], QZ_INTERVAL_t *interval) {
  QZ_logical_t sense = QZ_LOGICAL_true;
  return QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, curve, klass, ends, interval, &sense) == 0 && *curve;
}

// The arc through the developed start, a developed middle point and the developed end (for a
// closed edge the point that stands for the end). With repair, an arc whose interval could not
// be found is rebuilt as the circle through the three points.
int DevelopArc(int edge, const PointMap &map, const ArcSamples &at, bool repair, const double s[3], double f[3],
               int *curve, double interval[2]) {
  int closed = 0;
  int c = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t i;
  if (!TWSMIsEdgeClosed(edge, &closed) || !EdgeCurve(edge, &c, &klass, ends, &i)) return TW_E_FAIL;
  const double t0 = i.value[0], span = i.value[1] - i.value[0];
  QZ_VECTOR_t q;
  double qFlat[3];
  if (QZ_CURVE_eval(c, t0 + (closed ? at.closedMiddle : at.open) * span, 0, &q) || !map(q.coord, qFlat))
    return TW_E_FAIL;
  // The start and end of a closed edge coincide, so their images cannot fix a circle together with
  // one more point. The caller's f is therefore overwritten with the image of a third, distinct
  // point.
  if (closed) {
    QZ_VECTOR_t e;
    if (QZ_CURVE_eval(c, t0 + at.closedEnd * span, 0, &e) || !map(e.coord, f)) return TW_E_FAIL;
  }
  *curve = 0;
  const TWPoint3 S = TWPointFrom(s), Q = TWPointFrom(qFlat), F = TWPointFrom(f);
  if (api_arc_3pt(S, Q, F, closed ? 1 : 0, curve, interval) >= 0) return TW_OK;
  // The curve was zeroed before the call, so a nonzero one here means that api_arc_3pt made an arc
  // and failed afterwards. Only that case is repaired; with no curve at all the arc fails.
  if (!repair || !*curve) return TW_E_FAIL;
  QZ_CIRCLE_sf_t sf{};
  int circle = 0;
  QZ_INTERVAL_t found{};
  const QZ_VECTOR_t ks = TWToKernel(S), kf = TWToKernel(F);
  // The interval is looked up from the developed start to the developed end on the new circle,
  // because its parameters need not match those of the source edge.
  if (!TWSMCircleThroughPoints(S, Q, F, &sf) || QZ_CIRCLE_create(&sf, &circle) ||
      QZ_CURVE_find_vector_interval(circle, &ks, &kf, &found))
    return TW_E_FAIL;
  *curve = circle;
  interval[0] = found.value[0];
  interval[1] = found.value[1];
  return TW_OK;
}

// The flat curve of the kind between the developed ends; *built when there is one (kinds 2 and
// above 5 build nothing).
int DevelopByKind(int kind, int edge, const PointMap &map, const Sampler &samples, const ArcSamples &at, bool repair,
                  const double s[3], double f[3], int *curve, double interval[2], bool *built) {
  *built = false;
  int status = TW_OK;
  switch (kind) {
    case kTWSMUnfoldLine:
      status = TWSMCreateLineBetweenPoints(s, f, curve, interval) ? TW_OK : TW_E_FAIL;
      break;
    case kTWSMUnfoldArc:
      status = DevelopArc(edge, map, at, repair, s, f, curve, interval);
      break;
    case kTWSMUnfoldEllipse:
      // The message does not end the development: an ellipse goes on to the sampled spline below.
      TWPrintMessage("#########Can not Unfold a elliptical curve \n");
      [[fallthrough]];
    case kTWSMUnfoldUnclassified:
    case kTWSMUnfoldSamples:
      // The sampler returns 0 on success, the reverse of TWSMCreateLineBetweenPoints above, hence
      // the swapped outcomes.
      status = samples(curve, interval) ? TW_E_FAIL : TW_OK;
      break;
    default:
      // TW_OK with *built still false: the curve and interval are not set, so the caller must test
      // *built before it reads them.
      return TW_OK;
  }
  *built = status == TW_OK;
  return status;
}

// Compares positions only, whereas DevelopArc asks TWSMIsEdgeClosed about the edge itself.
bool Closed(const double a[3], const double b[3]) { return TWIsSamePosition(a[0], a[1], a[2], b[0], b[1], b[2]); }

// Owns the sample list, so the early returns of the sampling functions need no cleanup of their
// own.
struct EdgePoints {
  TWSMEdgePointList *list = nullptr;
  ~EdgePoints() { TWSMDeleteEdgePointList(&list); }
};

}  // namespace

// Moves p in place, and only onto the nearer vertex. A sample equally far from both, or at
// kPointTolerance or beyond, keeps its position.
void TWSMSnapSampleToVertex(double p[3], const TWPoint3 &v0, const TWPoint3 &v1) {
  const double d0 = TWDistance(TWPointFrom(p), v0), d1 = TWDistance(TWPointFrom(p), v1);
  // a sample nearer its vertex than this is the vertex already
  // a sample nearer its vertex than this becomes the vertex
  if (d0 < d1 && d0 > tw::kParallelTolerance && d0 < tw::kPointTolerance) TWWrite(v0, p);
  else if (d1 < d0 && d1 > tw::kParallelTolerance && d1 < tw::kPointTolerance) TWWrite(v1, p);
}

// Decides by curve class first and measures only where the class leaves it open. A kernel query
// that fails along the way gives false, not an error.
bool TWSMIsEdgeStrictlyLinear(int edge) {
  int curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval;
  if (!EdgeCurve(edge, &curve, &klass, ends, &interval)) return false;
  if (klass == QZ_CLASS_line) return true;
  if (klass >= QZ_CLASS_bcurve && klass <= QZ_CLASS_spcurve) {
    double length = 0;
    // The allowance is relative, so it grows with the edge: a chord of 100 admits ten times the
    // excess length that a chord of 10 does. A closed curve has a chord of 0 and can never pass.
    if (QZ_CURVE_find_length(curve, &interval, &length) == 0 &&
        // relative excess of length over chord of a straight curve
        TWDistance(TWPointFrom(ends[0]), TWPointFrom(ends[1])) * (1 + tw::kParallelTolerance) > length)
      return true;
  }
  // For this class the nominal geometry decides: the edge is linear when the curve it stands for
  // is a line.
  if (klass == QZ_CLASS_fcurve) {
    int nominal = 0;
    QZ_class_t nominalClass = 0;
    QZ_logical_t sense = QZ_LOGICAL_true;
    if (QZ_EDGE_ask_geometry_nmnl(edge, QZ_LOGICAL_false, &nominal, &nominalClass, ends, nullptr, &sense) == 0 &&
        nominal && nominalClass == QZ_CLASS_line)
      return true;
  }
  return false;
}

// Straightness is tested first, so a line gets its kind whatever its angle to the axis. Only the
// axis direction matters here, which is why the axis point is unnamed.
PartOutcome TWSMClassifyEdgeForConeUnfold(PartOutcome *outcome, int edge, const double *,
                                          const double axisDirection[3], int *kind) {
  if (!edge || !kind) return KrMSetOutcome(Report(outcome, TW_E_INVALIDARG));
  *kind = kTWSMUnfoldUnclassified;
  int curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval;
  if (!EdgeCurve(edge, &curve, &klass, ends, &interval)) return KrMSetOutcome(Report(outcome, TW_E_FAIL));
  if (TWSMIsEdgeStrictlyLinear(edge)) {
    *kind = kTWSMUnfoldLine;
    return KrMSetOutcome(Report(outcome, TW_OK));
  }
  const TWVector3 chord = TWPointFrom(ends[1]) - TWPointFrom(ends[0]);
  TWDirection3 u{};
  TWSMGetSnappedUnitVector(&u, &chord);
  // |chord . axis| below this: square to the cone axis
  const bool square = std::fabs(TWDot(u, TWVectorFrom(axisDirection))) < tw::kParallelTolerance;
  // A circle keeps an arc as its image only when it runs around the axis; any other one is
  // developed point by point.
  if (klass == QZ_CLASS_circle) {
    *kind = square ? kTWSMUnfoldArc : kTWSMUnfoldSamples;
  } else if (klass == QZ_CLASS_ellipse) {
    *kind = kTWSMUnfoldSamples;
  } else if (klass >= QZ_CLASS_bcurve && klass <= QZ_CLASS_fcurve) {
    int straight = 0;
    if (!TWSMIsSplineEdgeStraight(edge, &straight)) return KrMSetOutcome(Report(outcome, TW_E_FAIL));
    // A straight spline that is not square to the axis matches neither branch and stays
    // unclassified, which TWSMUnfoldConeEdgeCurve rejects unless allowUnclassified is -1.
    if (!straight) *kind = kTWSMUnfoldSamples;
    else if (square) *kind = kTWSMUnfoldLine;
  }
  return KrMSetOutcome(Report(outcome, TW_OK));
}

// Returns kTWSMSampleNotMapped as soon as one sample cannot be developed, so no partial curve is
// built; otherwise the status of the spline builder, 0 for success.
int TWSMDevelopConeCurveBySamples(int edge, const double axisPoint[3], const double axisDirection[3],
                                  double semiAngle, double thickness, double nf, int *curve, double interval[2]) {
  EdgePoints samples;
  if (TWSMDiscretiseEdge(edge, 2, &samples.list) || samples.list->count < 1) return kTWSMSampleNotMapped;
  const TWSMEdgePointList &l = *samples.list;
  const int n = l.count;
  // On a closed edge the last sample repeats the first and is left out: 9 samples give 8 spline
  // points, and the closed flag tells the builder to join them.
  const bool closed = Closed(l.points[0], l.points[n - 1]);
  const int m = closed ? n - 1 : n;
  if (!closed) {
    // Snapping comes before the mapping, so that an end sample lying just off its vertex develops
    // to the same flat point as the vertex itself.
    TWPoint3 v0{}, v1{};
    if (!TWSMGetEdgeVertexPoints(edge, &v0, &v1)) return kTWSMSampleNotMapped;
    TWSMSnapSampleToVertex(l.points[0], v0, v1);
    TWSMSnapSampleToVertex(l.points[m - 1], v0, v1);
  }
  std::vector<QZ_VECTOR_t> flat(static_cast<std::size_t>(m > 0 ? m : 0));
  const TWPoint3 onAxis = TWPointFrom(axisPoint);
  const TWVector3 along = TWVectorFrom(axisDirection);
  for (int k = 0; k < m; ++k) {
    TWPoint3 developed{};
    if (!TWSMUnfoldConeBendPoint(TWPointFrom(l.points[k]), onAxis, along, semiAngle, thickness, nf, &developed))
      return kTWSMSampleNotMapped;
    flat[static_cast<std::size_t>(k)] = TWToKernel(developed);
  }
  return TWSMBuildSplineThroughPoints(&flat, closed, curve, interval);
}

PartOutcome TWSMUnfoldConeEdgeCurve(TWSMUnfoldConeEdgeCurveArgs a) {
  const auto finish = [&](int status) { return KrMSetOutcome(Report(a.outcome, status)); };
  if (!a.edge) return finish(TW_E_INVALIDARG);
  // Cleared before any further step can fail, so a failure past the null-edge check leaves 0 here.
  if (a.made) *a.made = 0;
  int body = 0;
  // Debug output never changes the result.
  if (TWGetDebugSwitchValue(3) && QZ_EDGE_ask_body(a.edge, &body) == 0) TW_BODY_save_to_file(body, "inedge");

  int kind = 0;
  // A map-curve attribute on mapEdge overrides the geometry; the edge is classified only when
  // there is none.
  if (a.mapEdge && TWSMGetMapCurveAttribute(a.mapEdge, nullptr)) {
    if (TWSMGetMapCurveKind(a.mapEdge, &kind)) return finish(TW_E_FAIL);
  } else if (!TWSMClassifyEdgeForConeUnfold(nullptr, a.edge, a.axisPoint, a.axisDirection, &kind).Success()) {
    return finish(TW_E_FAIL);
  }
  // With allowUnclassified at -1 an unclassified edge passes and is developed by samples in
  // DevelopByKind.
  if (kind == kTWSMUnfoldUnclassified && a.allowUnclassified != -1) return finish(TW_E_FAIL);

  const TWPoint3 axisPoint = TWPointFrom(a.axisPoint);
  const TWVector3 axisDirection = TWVectorFrom(a.axisDirection);
  // The ends and the arc's inner points all go through this one map, so they land in the same flat
  // frame.
  const PointMap map = [&](const double in[3], double out[3]) {
    TWPoint3 developed{};
    if (!TWSMUnfoldConeBendPoint(TWPointFrom(in), axisPoint, axisDirection, a.semiAngle, a.thickness, a.nf, &developed))
      return false;
    TWWrite(developed, out);
    return true;
  };
  double s[3], f[3], sFlat[3], fFlat[3];
  if (!TW_EDGE_ask_end_points(a.edge, s, f) || !map(s, sFlat) || !map(f, fFlat)) return finish(TW_E_FAIL);
  const Sampler samples = [&](int *curve, double interval[2]) {
    return TWSMDevelopConeCurveBySamples(a.edge, a.axisPoint, a.axisDirection, a.semiAngle, a.thickness, a.nf, curve,
                                         interval);
  };
  int curve = 0;
  double interval[2] = {0, 0};
  bool built = false;
  // Passing true turns on the circle repair in DevelopArc, which the frame route leaves off. For a
  // closed arc fFlat is changed by the call.
  if (DevelopByKind(kind, a.edge, map, samples, kConeArc, true, sFlat, fFlat, &curve, interval, &built))
    return finish(TW_E_FAIL);
  if (built) {
    if (a.made) *a.made = 1;
    if (a.result) {
      a.result->curve = curve;
      a.result->interval[0] = interval[0];
      a.result->interval[1] = interval[1];
    }
  }
  return finish(TW_OK);
}

// Picks the frame nearest to the point and develops the point with that frame's piece; 1 on
// success, 0 for a null argument or when no valid frame is found.
int TWSMDevelopPointByFrameSequence(const double point[3], const TWFrameSequence *sequence, double out[3]) {
  if (!point || !sequence || !out) return 0;
  int index = -1;
  // The nearest-frame search's own answer only tells of a degenerate last triangle; no frame at
  // all is what fails here.
  (void)TWFindNearestFrame(TWPointFrom(point), sequence, &index);
  if (index < 0 || index >= sequence->GetFrameCount()) return 0;
  TWPoint3 p = sequence->DevelopOnPiece(index, TWPointFrom(point));
  // A point off the developed surface would keep a height; dropping it puts the flat curve's
  // points in the x-y plane.
  p.z = 0;
  TWWrite(p, out);
  return 1;
}

int TWSMDevelopCurveByFrameSequence(int edge, const TWFrameSequence *sequence, int *curve, double interval[2]) {
  EdgePoints samples;
  if (TWSMDiscretiseEdge(edge, kSamplesAlongLine, &samples.list) || samples.list->count < 1)
    return kTWSMSampleNotMapped;
  const TWSMEdgePointList &l = *samples.list;
  const int n = l.count;
  double s[3], e[3];
  if (!TW_EDGE_ask_end_points(edge, s, e)) return kTWSMSampleNotMapped;
  // Closure is read from the edge's own end points, not from the first and last samples as on the
  // cone route.
  const bool closed = Closed(s, e);
  const int m = closed ? n - 1 : n;
  std::vector<QZ_VECTOR_t> kept;
  kept.reserve(static_cast<std::size_t>(m > 0 ? m : 0));
  for (int k = 0; k < m; ++k) {
    QZ_VECTOR_t p;
    if (!TWSMDevelopPointByFrameSequence(l.points[k], sequence, p.coord)) return kTWSMSampleNotMapped;
    // Each new point is compared with all kept ones, not just the previous one, so the work grows
    // with the square of the sample count. The first of a close group stays.
    bool repeated = false;
    // developed samples closer than this are one point
    for (const QZ_VECTOR_t &q : kept) repeated = repeated || TWDistance(TWPointFrom(p), TWPointFrom(q)) < tw::kLinearTolerance;
    if (!repeated) kept.push_back(p);
  }
  return TWSMBuildSplineThroughPoints(&kept, closed, curve, interval);
}

PartOutcome TWSMUnfoldEdgeCurveByFrameSequence(PartOutcome *outcome, int edge, int modelEdge,
                                               const TWFrameSequence *sequence, int *made,
                                               TWSMUnfoldedCurve *result) {
  const auto finish = [&](int status) { return KrMSetOutcome(Report(outcome, status)); };
  // No geometric classification takes place here: an edge without a map-curve attribute stays
  // unclassified and is developed by samples.
  int kind = kTWSMUnfoldUnclassified;
  if (modelEdge && TWSMGetMapCurveAttribute(modelEdge, nullptr) && TWSMGetMapCurveKind(modelEdge, &kind))
    return finish(TW_E_FAIL);
  const PointMap map = [&](const double in[3], double out[3]) {
    return TWSMDevelopPointByFrameSequence(in, sequence, out) != 0;
  };
  double s[3], f[3], sFlat[3], fFlat[3];
  if (!TW_EDGE_ask_end_points(edge, s, f) || !map(s, sFlat) || !map(f, fFlat)) return finish(TW_E_FAIL);
  const Sampler samples = [&](int *curve, double interval[2]) {
    return TWSMDevelopCurveByFrameSequence(edge, sequence, curve, interval);
  };
  int curve = 0;
  double interval[2] = {0, 0};
  bool built = false;
  if (DevelopByKind(kind, edge, map, samples, kFrameArc, false, sFlat, fFlat, &curve, interval, &built))
    return finish(TW_E_FAIL);
  if (built) {
    // Written only when a curve was built and not cleared on entry, so the caller has to set it to
    // 0 beforehand.
    if (made) *made = 1;
    if (result) {
      result->curve = curve;
      result->interval[0] = interval[0];
      result->interval[1] = interval[1];
    }
  }
  return finish(TW_OK);
}
