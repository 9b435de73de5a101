#include "unfold/deformed_face_mapping.h"
#include "math/tolerances.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "unfold/deformed_geometry.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/bend_geometry_helpers.h"
#include "sheetmetal/curve_ranges.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/map_curves.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/points_lines_arcs.h"
#include "sheetmetal/sm_queries.h"
#include "sheetmetal/temp_index_attribute.h"
#include "unfold/edge_curve_unfold.h"

using namespace twdeform;

namespace {

constexpr int kFail = static_cast<int>(0x80004005);
constexpr double kSnap = 10 * tw::kLinearTolerance;
constexpr double kPi = std::numbers::pi;
constexpr int kSplinePoints = QZ_ERROR_spline_points;
constexpr int kLoopsRunWrongWay = 13826;

TWPoint3 Tp(const QZ_VECTOR_t &v) { return {v.coord[0], v.coord[1], v.coord[2]}; }
QZ_VECTOR_t Qv(const TWPoint3 &p) { return {{p.x, p.y, p.z}}; }

// The point of the curve within the distance of p, if any.
bool NearOnCurve(QZ_tag_t curve, const TWPoint3 &p, double within, TWPoint3 *on) {
  double d = 0;
  return curve && ClosestOnGeom(curve, p, on, &d) && d <= within;
}

// The one point where the curves meet over their intervals (the first curve's interval widened
// fourfold once when it is a line that falls short).
bool MeetOnce(QZ_tag_t cross, QZ_tag_t line, TWPoint3 *F, double *t) {
  QZ_INTERVAL_t a{}, b{};
  if (QZ_CURVE_ask_interval(cross, &a) != QZ_ERROR_no_errors || QZ_CURVE_ask_interval(line, &b) != QZ_ERROR_no_errors)
    return false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    int n = 0;
    TWKernelArray<QZ_VECTOR_t> points;
    TWKernelArray<double> p1, p2;
    TWKernelArray<int> types;
    if (QZ_CURVE_intersect_curve(cross, &a, line, &b, nullptr, &n, points.out(), p1.out(), p2.out(), types.out()) !=
        QZ_ERROR_no_errors)
      return false;
    if (n == 1) {
      *F = Tp(points[0]);
      *t = p2[0];
      return true;
    }
    if (n != 0 || !IsLine(line) || attempt == 1) return false;
    b.value[0] *= 4;
    b.value[1] *= 4;
  }
  return false;
}

// The arc length along the curve between two of its points (the shorter way on a closed curve).
bool LengthBetween(QZ_tag_t curve, const TWPoint3 &a, const TWPoint3 &b, double *length) {
  const QZ_VECTOR_t va = Qv(a), vb = Qv(b);
  QZ_INTERVAL_t interval{};
  if (QZ_CURVE_find_vector_interval(curve, &va, &vb, &interval) != QZ_ERROR_no_errors) return false;
  if (interval.value[1] < interval.value[0]) std::swap(interval.value[0], interval.value[1]);
  if (QZ_CURVE_find_length(curve, &interval, length) != QZ_ERROR_no_errors) return false;
  if (TWSMIsCurveClosed(curve)) {
    QZ_INTERVAL_t whole{};
    double full = 0;
    if (QZ_CURVE_ask_interval(curve, &whole) == QZ_ERROR_no_errors &&
        QZ_CURVE_find_length(curve, &whole, &full) == QZ_ERROR_no_errors)
      *length = std::min(*length, full - *length);
  }
  return true;
}

int SourceEdge(int edge) {
  int index = 0;
  if (TWSMGetSMTempIndex(edge, &index) && index && ClassOf(index) == QZ_CLASS_edge) return index;
  return edge;
}

}  // namespace

int TWSMMapPointAcrossBend(const TWSMBendMapping &m, TWPoint3 P, double out[3]) {
  const auto write = [&](const TWPoint3 &q) {
    out[0] = q.x, out[1] = q.y, out[2] = q.z;
    return 1;
  };
  TWPoint3 on{};
  if (NearOnCurve(m.startCurve, P, tw::kLinearTolerance, &on)) return write(on);
  TWPoint3 F{};
  double t = 0, L = 0;
  if (!m.developed && ClassOf(m.oldSurface) == QZ_CLASS_plane) {
    if (!ClosestOnGeom(m.startCurve, P, &F, &L, &t)) return 0;
  } else {
    CTWScratchEntity cross(IsoCurveThrough(m.oldSurface, P, m.isV == 0));
    // A sample of an offset edge may lie a little off the offset surface, where the kernel will
    // not parameterise it: its cross curve is taken through the nearest surface point.
    TWPoint3 onSurface = P;
    double off = 0;
    // How far a sample of an offset edge may lie off the offset surface it belongs to.
    if (!cross && ClosestOnGeom(m.oldSurface, P, &onSurface, &off) && off < tw::kPointTolerance)
      cross.Reset(IsoCurveThrough(m.oldSurface, onSurface, m.isV == 0));
    if (!cross || !MeetOnce(cross.Get(), m.startCurve, &F, &t) || !LengthBetween(cross.Get(), F, onSurface, &L))
      return 0;
  }
  TWVector3 N{}, T{};
  if (!SurfaceNormal(m.newSurface, F, &N) || !CurvePoint(m.startCurve, t, nullptr, &T)) return 0;
  const TWVector3 D = TWUnitVector(m.side ? TWCross(T, N) : TWCross(N, T));
  if (m.developed) return write(F + L * D);
  if (m.radius < tw::kLinearTolerance) return 0;
  const double theta = L / m.radius;
  TWPoint3 Q = F + m.radius * std::sin(theta) * D;
  TWPoint3 closest{};
  if (!ClosestOnGeom(m.newSurface, Q, &closest)) return 0;
  double k = -2 * m.radius;
  if (std::fabs(kPi - theta) >= tw::kLinearTolerance)
    k = TWDot(closest - Q, N) > 0 ? m.radius * (1 - std::cos(theta)) : m.radius * (std::cos(theta) - 1);
  Q += k * N;
  if (!ClosestOnGeom(m.newSurface, Q, &closest)) return 0;
  return write(closest);
}

int TWSMSampleCurveForMapping(int curve, const double interval[2], std::vector<TWPoint3> *points,
                              std::vector<double> *params) {
  const QZ_INTERVAL_t iv{{interval[0], interval[1]}};
  double length = 0;
  if (const int err = QZ_CURVE_find_length(curve, &iv, &length); err) return err;
  // The smallest radius of curvature sets the chord; a curve that does not bend is cut by length.
  QZ_logical_t bends = QZ_LOGICAL_false;
  double radius = 0;
  if (const int err = QZ_CURVE_find_min_radius(curve, &iv, &bends, &radius, nullptr); err) return err;
  const double chord = bends ? radius / 100 : length / 300;
  QZ_CURVE_output_vectors_o_t options{};
  options.chord_tolerance = std::max(chord, tw::kLinearTolerance);
  options.angle_tolerance = 0.1;
  options.max_chord_length = length / 10;
  int n = 0;
  TWKernelArray<QZ_VECTOR_t> vectors;
  TWKernelArray<double> ts;
  if (const int err = QZ_CURVE_output_vectors(curve, &iv, &options, &n, vectors.out(), ts.out()); err) return err;
  points->clear();
  params->clear();
  for (int i = 0; i < n; ++i) {
    points->push_back(Tp(vectors[i]));
    params->push_back(ts[i]);
  }
  return 0;
}

int TWSMMakeSplineThroughPoints(std::vector<TWPoint3> points, bool closed, int *curve) {
  if (closed && points.size() > 1 && TWDistance(points.front(), points.back()) < tw::kLinearTolerance) points.pop_back();
  std::vector<QZ_VECTOR_t> positions;
  for (const TWPoint3 &p : points) positions.push_back(Qv(p));
  QZ_BCURVE_splinewise_o_t options{};
  options.o_t_version = 1;
  options.start_condition = options.end_condition = closed ? QZ_BCURVE_end_periodic_c : QZ_BCURVE_end_open_c;
  options.fit = QZ_BCURVE_fit_interpolate_c;
  int err = kSplinePoints;
  for (std::size_t attempt = 0; attempt <= points.size() && err == kSplinePoints; ++attempt) {
    options.n_positions = static_cast<int>(positions.size());
    options.positions = positions.data();
    QZ_tag_t made = 0;
    err = QZ_BCURVE_create_splinewise(&options, &made);
    if (err == 0) {
      *curve = made;
      return 0;
    }
    if (err != kSplinePoints) break;
    const int before = options.n_positions;
    TWSMRemoveDuplicatePoints(&options);
    positions.resize(static_cast<std::size_t>(options.n_positions));
    if (options.n_positions == before) break;  // nothing left to drop: the refusal stands
  }
  return err;
}

namespace {

// The carried samples of the edge, their ends snapped onto the near or far curve.
int CarriedSamples(const TWSMFaceCarrier &c, int edge, std::vector<TWPoint3> *mapped, bool *closed) {
  EdgeRead g;
  if (!ReadEdge(edge, &g)) return kFail;
  std::vector<TWPoint3> samples;
  std::vector<double> params;
  const double iv[2] = {g.t0, g.t1};
  if (TWSMSampleCurveForMapping(g.curve, iv, &samples, &params) != 0 || samples.size() < 2) return kFail;
  mapped->reserve(samples.size() + 1);
  // Carried onto a plane, a sample is put on it: the carrier's frames leave it a few 1e-9 off,
  // enough that a carried circle would no longer be taken for one.
  const bool ontoPlane = c.newSurface && ClassOf(c.newSurface) == QZ_CLASS_plane;
  for (const TWPoint3 &p : samples) {
    TWPoint3 q{}, onPlane{};
    double off = 0;
    if (!c.map(p, &q)) return kFail;
    if (ontoPlane && ClosestOnGeom(c.newSurface, q, &onPlane, &off) && off < tw::kPointTolerance) q = onPlane;
    mapped->push_back(q);
  }
  for (TWPoint3 *end : {&mapped->front(), &mapped->back()}) {
    TWPoint3 on{};
    if (NearOnCurve(c.nearCurve, *end, kSnap, &on) || NearOnCurve(c.farCurve, *end, kSnap, &on)) *end = on;
  }
  *closed = TWDistance(g.start, g.end) < tw::kLinearTolerance;
  return 0;
}

// The circle through the first, middle and last point when every point lies on it within a
// tenth of the linear tolerance (a straight edge square to a bend, rolled up); 0 otherwise.
QZ_tag_t CircleThroughAll(const std::vector<TWPoint3> &points) {
  if (points.size() < 3) return 0;
  const TWPoint3 &a = points.front(), &m = points[points.size() / 2], &b = points.back();
  // Samples that stray from their chord by less than the point tolerance are a straight run: a
  // circle through them would be one of a huge radius that no wire can close on.
  const TWVector3 n = TWCross(m - a, b - a);
  const double chord = TWDistance(a, b);
  if (chord < tw::kLinearTolerance || std::sqrt(TWDot(n, n)) / chord < tw::kPointTolerance) return 0;
  QZ_CIRCLE_sf_t sf{};
  if (!TWSMCircleThroughPoints(a, m, b, &sf)) return 0;
  const TWPoint3 centre = TWPointFrom(sf.basis_set.location.coord);
  const double radius = sf.radius;
  const double *axis = sf.basis_set.axis.coord;
  const TWVector3 along{axis[0], axis[1], axis[2]};
  for (const TWPoint3 &p : points)
    if (std::fabs(TWDistance(centre, p) - radius) > tw::kLinearTolerance / 10 || std::fabs(TWDot(p - centre, along)) > tw::kLinearTolerance / 10)
      return 0;
  QZ_tag_t circle = 0;
  return QZ_CIRCLE_create(&sf, &circle) == QZ_ERROR_no_errors ? circle : 0;
}

}  // namespace

int TWSMCarryEdgeCurve(const TWSMFaceCarrier &c, int edge, int *curve) {
  std::vector<TWPoint3> mapped;
  bool closed = false;
  if (const int s = CarriedSamples(c, edge, &mapped, &closed); s != 0) return s;
  return TWSMMakeSplineThroughPoints(mapped, closed, curve) == 0 ? 0 : kFail;
}

namespace {

// Faces carried across the bend: points unrolled or rolled up, spline curves laid on a folded
// surface.
TWSMFaceCarrier BendCarrier(const TWSMBendMapping &m) {
  TWSMFaceCarrier c;
  c.map = [m](const TWPoint3 &p, TWPoint3 *q) {
    double o[3];
    if (!TWSMMapPointAcrossBend(m, p, o)) return false;
    *q = {o[0], o[1], o[2]};
    return true;
  };
  c.newSurface = m.newSurface;
  c.nearCurve = m.startCurve;
  c.farCurve = m.farCurve;
  c.layOnSurface = !m.developed;
  return c;
}

}  // namespace

int TWSMMakeMappedLoopSheet(int loop, int oldSurface, int startCurve, int newSurface, int farCurve, double radius,
                            int developed, int isV, int side, int *sheet) {
  const TWSMBendMapping m{.oldSurface = oldSurface,
                          .newSurface = newSurface,
                          .isV = isV,
                          .startCurve = startCurve,
                          .farCurve = farCurve,
                          .radius = radius,
                          .developed = developed,
                          .side = side};
  return TWSMMakeCarriedLoopSheet(BendCarrier(m), loop, false, sheet);
}

int TWSMMapEdgeCurveAcrossBend(const TWSMBendMapping &m, int edge, int *curve) {
  return TWSMCarryEdgeCurve(BendCarrier(m), edge, curve);
}

namespace {

struct CarriedEdge {
  int edge = 0;
  int source = 0;
  QZ_tag_t curve = 0;
  double t0 = 0, t1 = 0;
  bool alongLoop = true;           // the new curve runs the way the loop does
  std::vector<TWPoint3> loopPoints;  // carried points in loop order
};

// The carried form of one edge of a loop: a copy of the near or far curve when both its ends
// land on one, else a curve through its carried samples (or the rigid carrier's).
int CarryLoopEdge(const TWSMFaceCarrier &c, int edge, bool finAlongEdge, CarriedEdge *out, std::vector<QZ_tag_t> *made) {
  EdgeRead g;
  if (!ReadEdge(edge, &g)) return kFail;
  const int source = SourceEdge(edge);
  out->edge = edge;
  out->source = source;
  const bool alongCurve = finAlongEdge == g.sense;  // the loop runs the curve's way
  TWPoint3 mid{};
  double mp[3];
  if (TWSMGetEdgeMidPoint(edge, mp) != 0) return kFail;
  mid = {mp[0], mp[1], mp[2]};
  const bool special = TWSMIsEdgeOnDeformBendFace1Side(source) || TWSMHasSMBendAttribute(source, nullptr);
  if (special) {
    TWPoint3 a{}, b{}, m{};
    if (!c.map(g.start, &a) || !c.map(g.end, &b) || !c.map(mid, &m)) return kFail;
    for (auto [target, tolerance] : {std::pair{c.nearCurve, tw::kLinearTolerance}, std::pair{c.farCurve, kSnap}}) {
      TWPoint3 on{};
      if (!target || !NearOnCurve(target, a, tolerance, &on) || !NearOnCurve(target, b, tolerance, &on)) continue;
      QZ_tag_t copy = 0;
      if (QZ_ENTITY_copy(target, &copy) != QZ_ERROR_no_errors) return kFail;
      made->push_back(copy);
      double range[2];
      char sense = 1;
      if (TWDistance(g.start, g.end) < tw::kLinearTolerance) {
        QZ_INTERVAL_t whole{};
        if (QZ_CURVE_ask_interval(copy, &whole) != QZ_ERROR_no_errors) return kFail;
        range[0] = whole.value[0], range[1] = whole.value[1];
      } else if (!TWSMGetCurveParamRangeBetweenPoints(copy, a, b, m, range, &sense)) {
        return kFail;
      }
      out->curve = copy;
      out->t0 = range[0], out->t1 = range[1];
      out->alongLoop = alongCurve == (sense == 1);
      out->loopPoints = alongCurve ? std::vector<TWPoint3>{a, m, b} : std::vector<TWPoint3>{b, m, a};
      return 0;
    }
  }
  int curve = 0;
  double iv[2] = {0, 0};
  if (c.rigid && c.rigid(edge, &curve, iv) == 0) {
    made->push_back(curve);
  } else {
    std::vector<TWPoint3> mapped;
    bool closed = false;
    if (CarriedSamples(c, edge, &mapped, &closed) != 0) return kFail;
    // Carried onto a circle, the edge becomes that circle: a spline through the samples would
    // stray from it between them.
    if (const QZ_tag_t circle = closed ? 0 : CircleThroughAll(mapped)) {
      made->push_back(circle);
      const TWPoint3 a = mapped.front(), m = mapped[mapped.size() / 2], b = mapped.back();
      double range[2];
      char sense = 1;
      if (!TWSMGetCurveParamRangeBetweenPoints(circle, a, b, m, range, &sense)) return kFail;
      out->curve = circle;
      out->t0 = range[0], out->t1 = range[1];
      out->alongLoop = alongCurve == (sense == 1);
      out->loopPoints = alongCurve ? std::vector<TWPoint3>{a, m, b} : std::vector<TWPoint3>{b, m, a};
      return 0;
    }
    if (TWSMMakeSplineThroughPoints(mapped, closed, &curve) != 0) return kFail;
    made->push_back(curve);
    QZ_INTERVAL_t whole{};
    if (QZ_CURVE_ask_interval(curve, &whole) != QZ_ERROR_no_errors) return kFail;
    iv[0] = whole.value[0], iv[1] = whole.value[1];
    if (c.layOnSurface && TWSMMakeSPCurveOnSurface(&curve, iv, c.newSurface) == 0 && curve != made->back())
      made->push_back(curve);
  }
  out->curve = curve;
  out->t0 = iv[0], out->t1 = iv[1];
  out->alongLoop = alongCurve;
  TWPoint3 a{}, m{}, b{};
  if (!CurvePoint(curve, iv[0], &a) || !CurvePoint(curve, 0.5 * (iv[0] + iv[1]), &m) || !CurvePoint(curve, iv[1], &b))
    return kFail;
  out->loopPoints = alongCurve ? std::vector<TWPoint3>{a, m, b} : std::vector<TWPoint3>{b, m, a};
  return 0;
}

}  // namespace

int TWSMMakeCarriedLoopSheet(const TWSMFaceCarrier &c, int loop, bool wireOnly, int *body) {
  int nFins = 0;
  TWKernelArray<QZ_tag_t> fins;
  if (QZ_LOOP_ask_fins(loop, &nFins, fins.out()) != QZ_ERROR_no_errors || nFins < 1) return kFail;
  std::vector<CarriedEdge> edges(static_cast<std::size_t>(nFins));
  std::vector<QZ_tag_t> made;
  struct Cleanup {
    std::vector<QZ_tag_t> *tags;
    ~Cleanup() {
      for (QZ_tag_t t : *tags) TWDeleteScratch(t);  // the wire holds its own copies
    }
  } cleanup{&made};
  double tolerance = kSnap;
  for (int i = 0; i < nFins; ++i) {
    QZ_tag_t edge = 0;
    QZ_logical_t positive = QZ_LOGICAL_true;
    if (QZ_FIN_ask_edge(fins[i], &edge) != QZ_ERROR_no_errors ||
        QZ_FIN_is_positive(fins[i], &positive) != QZ_ERROR_no_errors)
      return kFail;
    double precision = 0;
    if (QZ_EDGE_ask_precision(edge, &precision) == QZ_ERROR_no_errors) tolerance = std::max(tolerance, precision);
    if (const int s = CarryLoopEdge(c, edge, positive != QZ_LOGICAL_false, &edges[i], &made); s != 0) return s;
  }
  std::vector<QZ_tag_t> curves;
  std::vector<QZ_INTERVAL_t> bounds;
  for (const CarriedEdge &e : edges) {
    curves.push_back(e.curve);
    bounds.push_back({{e.t0, e.t1}});
  }
  QZ_CURVE_make_wire_body_o_t options{};
  options.o_t_version = 1;
  options.tolerance = tolerance;
  CTWScratchBody wire;
  int nNew = 0;
  TWKernelArray<QZ_tag_t> newEdges;
  TWKernelArray<int> index;
  if (TW_QZ_CURVE_make_wire_body_2(static_cast<int>(curves.size()), curves.data(), bounds.data(), &options, wire.Out(),
                                   &nNew, newEdges.out(), index.out()) != QZ_ERROR_no_errors ||
      nNew != static_cast<int>(curves.size()))
    return kFail;
  for (int k = 0; k < nNew; ++k) {
    const CarriedEdge &e = edges[static_cast<std::size_t>(index[k])];
    if (TWSMPutTemporarySMIndexAttribute(newEdges[k], e.source) != 0) return kFail;
    int kind = 0;
    if ((TWSMGetMapCurveKind(e.edge, &kind) == 0 || TWSMGetMapCurveKind(e.source, &kind) == 0) &&
        TWSMPutMapCurveAttribute(newEdges[k], kind) != 0)
      return kFail;
  }
  if (wireOnly) {
    *body = wire.Release();
    return 0;
  }
  // Which way the carried loop turns about the new surface's normal (Newell's normal of its points).
  std::vector<TWPoint3> ring;
  for (const CarriedEdge &e : edges) ring.insert(ring.end(), e.loopPoints.begin(), e.loopPoints.end());
  TWVector3 newell{0, 0, 0};
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const TWPoint3 &a = ring[i], &b = ring[(i + 1) % ring.size()];
    newell += TWVector3{(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)};
  }
  TWVector3 N{};
  if (!SurfaceNormal(c.newSurface, ring.front(), &N)) return kFail;
  const bool turnsWithNormal = TWDot(newell, N) > 0;
  std::vector<QZ_logical_t> senses(static_cast<std::size_t>(nNew));
  for (int k = 0; k < nNew; ++k)
    senses[k] = turnsWithNormal == edges[static_cast<std::size_t>(index[k])].alongLoop ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  std::vector<QZ_tag_t> faces(static_cast<std::size_t>(nNew));
  if (QZ_EDGE_make_faces_from_wire(nNew, newEdges.get(), senses.data(), nullptr, faces.data()) != QZ_ERROR_no_errors)
    return kFail;
  const QZ_logical_t withSurface = QZ_LOGICAL_true;
  const QZ_tag_t surface = c.newSurface;
  if (QZ_FACE_attach_surfs(1, &faces[0], &surface, &withSurface) != QZ_ERROR_no_errors) return kFail;
  QZ_FACE_check_o_t check{};
  check.o_t_version = 2;
  int nFaults = 0;
  TWKernelArray<QZ_check_fault_t> faults;
  if (QZ_FACE_check(faces[0], &check, &nFaults, faults.out()) != QZ_ERROR_no_errors) return kFail;
  for (int i = 0; i < nFaults; ++i)
    if (faults[i].state == kLoopsRunWrongWay) return kFail;
  *body = wire.Release();
  return 0;
}

namespace {

// The kernel's answers to a surface it will not share with the face: a copy is attached instead.
constexpr QZ_error_t kSurfaceNotShared[] = {28, 916};
// How far each side the trial thickening moves the face, and its tolerance.
constexpr double kTrialThickness = tw::kPointTolerance;
constexpr double kTrialTolerance = tw::kLinearTolerance;

// 0 with *wrongWay for a face whose loops run against its sense; -1 when the check fails.
int CheckMappedFace(int face, bool *wrongWay, int *nFaults) {
  QZ_FACE_check_o_t check{};
  check.o_t_version = 2;
  TWKernelArray<QZ_check_fault_t> faults;
  if (QZ_FACE_check(face, &check, nFaults, faults.out()) != QZ_ERROR_no_errors) return -1;
  *wrongWay = false;
  for (int i = 0; i < *nFaults; ++i) *wrongWay = *wrongWay || faults[i].state == kLoopsRunWrongWay;
  return 0;
}

int AttachSurface(int face, int surface, QZ_logical_t sense) {
  QZ_tag_t f = face, s = surface;
  const QZ_error_t e = QZ_FACE_attach_surfs(1, &f, &s, &sense);
  if (std::find(std::begin(kSurfaceNotShared), std::end(kSurfaceNotShared), e) == std::end(kSurfaceNotShared))
    return e;
  QZ_tag_t copy = 0;
  if (QZ_ENTITY_copy(surface, &copy) != QZ_ERROR_no_errors) return e;
  return QZ_FACE_attach_surfs(1, &f, &copy, &sense);
}

// A torus face whose first loop the kernel only guesses at, or winds round the torus.
bool IsDoubtfulTorusFace(int face) {
  int surface = 0, klass = 0, nLoops = 0, type = 0;
  TWKernelArray<QZ_tag_t> loops;
  if (QZ_FACE_ask_surf(face, &surface) || QZ_ENTITY_ask_class(surface, &klass) || klass != QZ_CLASS_torus) return false;
  if (QZ_FACE_ask_loops(face, &nLoops, loops.out()) || nLoops < 1 || QZ_LOOP_ask_type(loops[0], &type)) return false;
  return type == QZ_LOOP_type_likely_inner_c || type == QZ_LOOP_type_winding_c;
}

// Thickening a copy of the face's sheet a little each way shows whether the face is sound.
bool ThickensCleanly(int face) {
  QZ_tag_t body = 0, copy = 0;
  if (QZ_FACE_ask_body(face, &body) || QZ_ENTITY_copy(body, &copy)) return false;
  CTWScratchBody owned(copy);
  int n = 0;
  TWKernelArray<QZ_tag_t> front, back;
  return QZ_BODY_thicken(copy, kTrialThickness, kTrialThickness, kTrialTolerance, QZ_LOGICAL_false, &n, front.out(),
                         back.out()) == QZ_ERROR_no_errors;
}

}  // namespace

int TWSMGetSingleEdgeWireSense(char *sense, int newEdge) {
  const int source = SourceEdge(newEdge);
  QZ_tag_t sourceCurve = 0, newCurve = 0, face = 0;
  QZ_logical_t sourceOrientation = QZ_LOGICAL_true, newOrientation = QZ_LOGICAL_true;
  int nFins = 0;
  TWKernelArray<QZ_tag_t> fins;
  if (!sense || QZ_EDGE_ask_oriented_curve(source, &sourceCurve, &sourceOrientation) ||
      QZ_EDGE_ask_oriented_curve(newEdge, &newCurve, &newOrientation) ||
      QZ_EDGE_ask_fins(source, &nFins, fins.out()) || nFins < 1 || QZ_FIN_ask_face(fins[0], &face))
    return 0;
  QZ_VECTOR_t start{}, sourceTangent{}, near{}, newTangent{};
  double t = 0;
  if (QZ_CURVE_eval_with_tangent(sourceCurve, 0, 0, &start, &sourceTangent) ||
      QZ_CURVE_parameterise_vector(newCurve, &start, &t) ||
      QZ_CURVE_eval_with_tangent(newCurve, t, 0, &near, &newTangent))
    return 0;
  bool forward = !TWSMHasSMDeformBendAttribute(face, nullptr);
  if (sourceOrientation != newOrientation) forward = !forward;
  const TWVector3 a{sourceTangent.coord[0], sourceTangent.coord[1], sourceTangent.coord[2]};
  const TWVector3 b{newTangent.coord[0], newTangent.coord[1], newTangent.coord[2]};
  if (TWDot(a, b) < 0) forward = !forward;
  *sense = forward ? 1 : 0;
  return 1;
}

int TWSMAttachSurfaceToMappedFace(const TWSMMappedFaceSurface &r) {
  const QZ_logical_t sense = r.sense ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  if (AttachSurface(r.face, r.surface, sense) != QZ_ERROR_no_errors) return kFail;
  bool wrongWay = false;
  int nFaults = 0;
  if (CheckMappedFace(r.face, &wrongWay, &nFaults) != 0) return kFail;
  const bool doubtfulTorus = IsDoubtfulTorusFace(r.face);
  const bool bad = wrongWay || (!doubtfulTorus && !ThickensCleanly(r.face));
  if (!bad && !doubtfulTorus) return 0;
  if (doubtfulTorus && TWSMHasSMDeformBendAttribute(r.face, nullptr)) {
    TAG_LIST edges;
    if (query_topology(r.face, TWEdgeClass, &edges) && edges.valid_count() == 1) return 0;
  }
  // Fitted afresh: the face's old geometry may be what the loops disagree with.
  QZ_tag_t face = r.face;
  if (QZ_TOPOL_detach_geom(1, &face) != QZ_ERROR_no_errors) return kFail;
  if (AttachSurface(r.face, r.surface, sense) != QZ_ERROR_no_errors) return kFail;
  if (CheckMappedFace(r.face, &wrongWay, &nFaults) != 0 || nFaults > 0) return kFail;
  return 0;
}

int TWSMPickOuterLoop(int face) {
  int nLoops = 0;
  TWKernelArray<QZ_tag_t> loops;
  if (QZ_FACE_ask_loops(face, &nLoops, loops.out()) != QZ_ERROR_no_errors || nLoops < 1) return 0;
  for (int i = 0; nLoops > 1 && i < nLoops; ++i) {
    int outer = 0;
    if (TWSMIsOuterBoundaryLoop(loops[i], &outer) && outer) return loops[i];
  }
  return loops[0];
}

int TWSMCarryFace(const TWSMFaceCarrier &c, int face, int outerLoop, int *sheet) {
  CTWScratchBody outer;
  if (TWSMMakeCarriedLoopSheet(c, outerLoop, false, outer.Out()) != 0) return kFail;
  QZ_tag_t newFace = 0;
  if (QZ_BODY_ask_first_face(outer.Get(), &newFace) != QZ_ERROR_no_errors) return kFail;
  if (TWSMGetFABAttributeTag(face, nullptr) && TWSMCopyFABAttribute(face, newFace) != 0) return kFail;
  int index = 0;
  if (!TWSMGetSMTempIndex(face, &index)) index = face;
  if (TWSMPutTemporarySMIndexAttribute(newFace, index) != 0) return kFail;
  int nLoops = 0;
  TWKernelArray<QZ_tag_t> loops;
  if (QZ_FACE_ask_loops(face, &nLoops, loops.out()) != QZ_ERROR_no_errors) return kFail;
  TAG_LIST holes;
  for (int i = 0; i < nLoops; ++i) {
    if (loops[i] == outerLoop) continue;
    QZ_tag_t wire = 0;
    if (TWSMMakeCarriedLoopSheet(c, loops[i], true, &wire) != 0) return kFail;
    holes.add(wire);
  }
  int body = outer.Get();
  if (holes.count() && !TWSMRebuildSheetFaceTopology(&body, &holes)) return kFail;
  outer.Release();
  *sheet = body;
  return 0;
}

namespace {

// The one edge of each of the face's loops when it has two loops, each a ring (a closed edge
// without vertices): a band round a circle. False otherwise.
bool RingBand(int face, int rings[2]) {
  int nLoops = 0;
  TWKernelArray<QZ_tag_t> loops;
  if (QZ_FACE_ask_loops(face, &nLoops, loops.out()) != QZ_ERROR_no_errors || nLoops != 2) return false;
  for (int i = 0; i < 2; ++i) {
    int nFins = 0;
    TWKernelArray<QZ_tag_t> fins;
    QZ_tag_t edge = 0, v[2] = {0, 0};
    if (QZ_LOOP_ask_fins(loops[i], &nFins, fins.out()) != QZ_ERROR_no_errors || nFins != 1 ||
        QZ_FIN_ask_edge(fins[0], &edge) != QZ_ERROR_no_errors || QZ_EDGE_ask_vertices(edge, v) != QZ_ERROR_no_errors ||
        v[0] || v[1])
      return false;
    rings[i] = edge;
  }
  return true;
}

// A band round a circle folded onto a torus about the circle's axis is the torus between its two
// rolled-up rings, whole round the axis: made from the surface, since a face carried loop by loop
// would start from a lone ring, which bounds nothing on a torus. *made false (and 0) when the
// face or the surface is not of this kind.
int CarryRingBandOntoTorus(const TWSMBendMapping &m, int face, bool *made, int *sheet) {
  *made = false;
  int rings[2] = {0, 0};
  if (m.developed || ClassOf(m.newSurface) != QZ_CLASS_torus || !RingBand(face, rings)) return 0;
  double mp[3];
  TWPoint3 flat[3]{}, rolled[3]{};
  EdgeRead other;
  if (TWSMGetEdgeMidPoint(rings[0], mp) != 0 || !ReadEdge(rings[1], &other)) return kFail;
  flat[0] = {mp[0], mp[1], mp[2]};
  if (!ClosestOnGeom(other.curve, flat[0], &flat[1])) return kFail;
  flat[2] = TWMidpoint(flat[0], flat[1]);  // inside the band
  double v[3];
  for (int k = 0; k < 3; ++k) {
    double q[3];
    QZ_UV_t uv{};
    if (!TWSMMapPointAcrossBend(m, flat[k], q)) return kFail;
    rolled[k] = {q[0], q[1], q[2]};
    const QZ_VECTOR_t at = Qv(rolled[k]);
    if (QZ_SURF_parameterise_vector(m.newSurface, &at, &uv) != QZ_ERROR_no_errors) return kFail;
    v[k] = uv.param[1];
  }
  const auto turn = [](double a) { return a - 2 * kPi * std::floor(a / (2 * kPi)); };
  const double span = turn(v[1] - v[0]);
  QZ_UVBOX_t box{};
  if (QZ_SURF_ask_uvbox(m.newSurface, &box) != QZ_ERROR_no_errors) return kFail;
  box.param[2] = box.param[0] + 2 * kPi;
  if (turn(v[2] - v[0]) < span) {
    box.param[1] = v[0], box.param[3] = v[0] + span;
  } else {
    box.param[1] = v[1], box.param[3] = v[1] + 2 * kPi - span;
  }
  CTWScratchBody band;
  QZ_tag_t newFace = 0;
  if (QZ_SURF_make_sheet_body(m.newSurface, &box, band.Out()) != QZ_ERROR_no_errors ||
      QZ_BODY_ask_first_face(band.Get(), &newFace) != QZ_ERROR_no_errors)
    return kFail;
  if (TWSMGetFABAttributeTag(face, nullptr) && TWSMCopyFABAttribute(face, newFace) != 0) return kFail;
  int index = 0;
  if (!TWSMGetSMTempIndex(face, &index)) index = face;
  if (TWSMPutTemporarySMIndexAttribute(newFace, index) != 0) return kFail;
  // Each rolled-up ring takes the index and curve kind of the ring it was made from.
  for (int e : TWTopologyOf(band.Get(), TWEdgeClass)) {
    EdgeRead g;
    if (!ReadEdge(e, &g)) return kFail;
    for (int k = 0; k < 2; ++k) {
      TWPoint3 on{};
      if (!NearOnCurve(g.curve, rolled[k], kSnap, &on)) continue;
      const int source = SourceEdge(rings[k]);
      int kind = 0;
      if (TWSMPutTemporarySMIndexAttribute(e, source) != 0 ||
          ((TWSMGetMapCurveKind(rings[k], &kind) == 0 || TWSMGetMapCurveKind(source, &kind) == 0) &&
           TWSMPutMapCurveAttribute(e, kind) != 0))
        return kFail;
    }
  }
  *sheet = band.Release();
  *made = true;
  return 0;
}

}  // namespace

// The anchor face would choose between two rings by their shared edge; the faces built here need
// no such choice.
int TWSMMapDeformedFaceAcrossBend(const TWSMBendMapping &m, int face, int /*anchorFace*/, int *sheet) {
  const int outerLoop = TWSMPickOuterLoop(face);
  if (!outerLoop) return kFail;
  const TWSMFaceCarrier c = BendCarrier(m);
  CTWScratchBody carried;
  bool band = false;
  if (const int s = CarryRingBandOntoTorus(m, face, &band, carried.Out()); s != 0) return s;
  if (!band && TWSMCarryFace(c, face, outerLoop, carried.Out()) != 0) return kFail;
  // Orientation: the new face faces as G does where G meets the start curve.
  for (int e : TWTopologyOf(face, TWEdgeClass)) {  // no edges: nothing to orient by
    double mp[3];
    if (TWSMGetEdgeMidPoint(e, mp) != 0) continue;
    const TWPoint3 M{mp[0], mp[1], mp[2]};
    TWPoint3 on{};
    if (!NearOnCurve(m.startCurve, M, tw::kLinearTolerance, &on)) continue;
    QZ_tag_t newFace = 0;
    double g[3], n[3];
    const double at[3] = {M.x, M.y, M.z};
    if (QZ_BODY_ask_first_face(carried.Get(), &newFace) != QZ_ERROR_no_errors ||
        !TWGetFaceNormalAtPoint(face, at, g) || !TWGetFaceNormalAtPoint(newFace, at, n))
      return kFail;
    if (g[0] * n[0] + g[1] * n[1] + g[2] * n[2] < 0 && QZ_BODY_reverse_orientation(carried.Get()) != QZ_ERROR_no_errors)
      return kFail;
    break;
  }
  *sheet = carried.Release();
  return 0;
}
