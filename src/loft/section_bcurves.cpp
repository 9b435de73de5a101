/*
 * Turns model edges into B-curves for lofting and changes how those curves are timed. A kernel
 * curve is read into a KrMBCurveData record, the knots and vertices are edited there, and a new
 * kernel curve is made from it; the old one is deleted only once the new one exists.
 * KrMMakeEdgeBCurveThroughVertices does the main work for edges, and the section, fin and replace
 * functions build on it. The reparametrising functions edit the record and need knots running from
 * 0 to 1, which KrMNormaliseLoftBCurve and KrMReverseBCurve provide.
 */
#include "loft/section_bcurves.h"

#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <algorithm>
#include <cmath>

#include "base/common.h"
#include "base/kernel_array.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "loft/position_queries.h"
#include "math/tolerances.h"

namespace {

constexpr double kConversionTolerance = tw::kKernelFitTolerance;

bool Coincide(const TWPoint3 &a, const TWPoint3 &b) { return TWDistance(a, b) <= tw::kLinearTolerance; }

bool VertexPoint(int vertex, TWPoint3 *p) {
  double xyz[3];
  if (!vertex || TWGetVertexPointChecked(vertex, xyz)) return false;
  *p = TWPointFrom(xyz);
  return true;
}

TWPoint3 VertexOf(const KrMBCurveData &d, int i) {
  TWPoint3 p;
  KrMSplitHomogeneousPoint(&d.vertices[static_cast<size_t>(i * d.dim)], d.rational, &p);
  return p;
}

double WeightOf(const KrMBCurveData &d, int i) {
  return d.rational ? d.vertices[static_cast<size_t>(i * d.dim + d.dim - 1)] : 1.0;
}

// Appends weight 1 to each vertex, so (5, 6, 7) becomes (5, 6, 7, 1) and the curve stays as it
// was. Needed before weights are scaled, as a three-value vertex has no place for one.
void MakeRational(KrMBCurveData *d) {
  if (d->rational) return;
  std::vector<double> v;
  v.reserve(static_cast<size_t>(d->VertexCount() * 4));
  for (int i = 0; i < d->VertexCount(); ++i) {
    for (int k = 0; k < 3; ++k) v.push_back(d->vertices[static_cast<size_t>(i * d->dim + k)]);
    v.push_back(1.0);
  }
  d->vertices = std::move(v);
  d->dim = 4;
  d->rational = true;
}

// Scales the weight along with the coordinates, so the point stays put: (2, 4, 6, 2) times 0.5 is
// (1, 2, 3, 1), still the point (1, 2, 3). The record has to be rational for that.
void ScaleHomogeneous(KrMBCurveData *d, int i, double f) {
  for (int k = 0; k < d->dim; ++k) d->vertices[static_cast<size_t>(i * d->dim + k)] *= f;
}

bool Clamped(const KrMBCurveData &d) {
  return !d.mults.empty() && d.mults.front() == d.degree + 1 && d.mults.back() == d.degree + 1;
}

// The knots shifted and scaled onto [0, 1].
void NormaliseKnots(KrMBCurveData *d) {
  // Knots 2, 3, 6 become 0, 0.25, 1. A span that is not positive leaves the record unchanged.
  const double k0 = d->knots.front(), span = d->knots.back() - k0;
  if (!(span > 0)) return;
  for (double &k : d->knots) k = (k - k0) / span;
  d->knots.front() = 0.0;
  d->knots.back() = 1.0;
}

// Inserts the knot into a temporary curve made from the record and reads the record back.
int InsertKnot(KrMBCurveData *d, double knot) {
  int temp = 0;
  int err = KrMMakeBCurveFromData(*d, &temp);
  if (!err) err = QZ_BCURVE_add_knot(temp, knot);
  // The record is replaced only by a successful read, so a refused knot leaves it as it was.
  if (!err) err = KrMReadBCurveData(temp, d);
  if (temp) TWDeleteScratch(temp);
  return err;
}

// Replaces *curve by a curve made from the record; the old curve is deleted once the new exists.
int Remake(const KrMBCurveData &d, int *curve) {
  int made = 0;
  // On failure *curve still names the old, living curve, which the caller can then delete.
  if (int err = KrMMakeBCurveFromData(d, &made)) return err;
  if (*curve) TWDeleteScratch(*curve);
  *curve = made;
  return TW_OK;
}

int Reversed(int *curve) {
  int back = 0;
  if (int err = KrMReverseBCurve(*curve, &back)) return err;
  TWDeleteScratch(*curve);
  *curve = back;
  return TW_OK;
}

}  // namespace

void KrMSplitHomogeneousPoint(const double *values, bool rational, TWPoint3 *point, double *weight) {
  // Stored coordinates are already multiplied by the weight, so (2, 4, 6, 2) is the point (1, 2,
  // 3); the weight must not be zero.
  const double w = rational ? values[3] : 1.0;
  *point = rational ? TWPoint3{values[0] / w, values[1] / w, values[2] / w} : TWPoint3{values[0], values[1], values[2]};
  if (weight) *weight = w;
}

int KrMReadBCurveData(int curve, KrMBCurveData *data) {
  QZ_BCURVE_sf_t sf{};
  if (int err = QZ_BCURVE_ask(curve, &sf)) return err;
  const TWKernelArray<double> vertex(sf.vertex), knot(sf.knot);
  const TWKernelArray<int> mult(sf.knot_mult);
  KrMBCurveData d;
  d.degree = sf.degree;
  d.dim = sf.vertex_dim;
  d.rational = sf.is_rational != 0;
  d.vertices.assign(sf.vertex, sf.vertex + sf.n_vertices * sf.vertex_dim);
  d.form = sf.form;
  d.mults.assign(sf.knot_mult, sf.knot_mult + sf.n_knots);
  d.knots.assign(sf.knot, sf.knot + sf.n_knots);
  d.knotType = sf.knot_type;
  d.periodic = sf.is_periodic != 0;
  d.closed = sf.is_closed != 0;
  d.selfIntersecting = sf.self_intersecting != 0;
  *data = std::move(d);
  return TW_OK;
}

int KrMMakeBCurveFromData(const KrMBCurveData &d, int *curve) {
  QZ_BCURVE_sf_t sf{};
  sf.degree = d.degree;
  sf.n_vertices = d.VertexCount();
  sf.vertex_dim = d.dim;
  sf.is_rational = d.rational;
  sf.vertex = const_cast<double *>(d.vertices.data());
  // The record's default of 0 is passed on as the kernel's unset token, here and for the knot
  // type.
  sf.form = d.form ? d.form : QZ_BCURVE_form_unset_c;
  sf.n_knots = static_cast<int>(d.knots.size());
  sf.knot_mult = const_cast<int *>(d.mults.data());
  sf.knot = const_cast<double *>(d.knots.data());
  sf.knot_type = d.knotType ? d.knotType : QZ_knot_unset_c;
  sf.is_periodic = d.periodic;
  sf.is_closed = d.closed;
  sf.self_intersecting = d.selfIntersecting;
  QZ_tag_t made = 0;
  const int err = QZ_BCURVE_create(&sf, &made);
  if (!err) *curve = made;
  return err;
}

void KrMFreeBCurveData(KrMBCurveData *data) { *data = KrMBCurveData{}; }

int KrMGetEdgeTangentAtPoint(int edge, const TWPoint3 &point, TWVector3 *tangent, double tolerance) {
  QZ_tag_t curve = 0;
  QZ_logical_t with = 1;
  if (int err = QZ_EDGE_ask_oriented_curve(edge, &curve, &with)) return err;
  TWVector3 d;
  if (int err = KrMGetCurveDerivativeAtPosition(curve, point, &d, tolerance)) return err;
  *tangent = with ? d : -d;
  return TW_OK;
}

int KrMSetBCurveEndConditions(KrMBCurveData *d, const TWPoint3 &startPoint, const TWDirection3 &startDirection,
                              const TWPoint3 &endPoint, const TWDirection3 &endDirection) {
  const int n = d->VertexCount();
  if (!Clamped(*d) || n < 2 || d->dim != (d->rational ? 4 : 3)) return KrMBCurveRefused;
  auto put = [&](int i, const TWPoint3 &p) {
    // The new point is stored times the weight already there: x = 4 at weight 0.5 is held as 2.
    const double w = WeightOf(*d, i);
    double *v = &d->vertices[static_cast<size_t>(i * d->dim)];
    v[0] = p.x * w, v[1] = p.y * w, v[2] = p.z * w;
  };
  // Both lengths are measured before a vertex moves. In a cubic of four vertices with a start leg
  // of 2, start point at the origin and direction (1, 0, 0), vertex 1 goes to (2, 0, 0): the
  // tangent is re-aimed and the start speed kept.
  const double startLeg = TWDistance(VertexOf(*d, 1), VertexOf(*d, 0));
  const double endLeg = TWDistance(VertexOf(*d, n - 1), VertexOf(*d, n - 2));
  put(0, startPoint);
  put(1, startPoint + startLeg * startDirection);
  put(n - 1, endPoint);
  put(n - 2, endPoint - endLeg * endDirection);
  return TW_OK;
}

// *curve is replaced step by step. After a failure it still names a curve, perhaps already
// changed, that the caller has to delete.
int KrMNormaliseLoftBCurve(int *curve) {
  KrMBCurveData d;
  int err = KrMReadBCurveData(*curve, &d);
  if (err) return err;
  if (d.periodic) {
    // A periodic curve is opened at its start by the kernel's own conversion to a clamped curve.
    QZ_INTERVAL_t interval{};
    QZ_tag_t open = 0;
    QZ_logical_t exact = 0;
    if ((err = QZ_CURVE_ask_interval(*curve, &interval)) ||
        (err = QZ_CURVE_make_bcurve(*curve, &interval, 1, 1, kConversionTolerance, &open, &exact)))
      return err;
    TWDeleteScratch(*curve);
    *curve = open;
  } else {
    for (int end = 0; end < 2; ++end) {
      const int m = end ? d.mults.back() : d.mults.front();
      const double k = end ? d.knots.back() : d.knots.front();
      // Each insertion raises the end knot's multiplicity by one: a cubic whose first knot has
      // multiplicity 2 gets two more to reach 4.
      for (int i = m; i < d.degree + 1; ++i)
        if ((err = QZ_BCURVE_add_knot(*curve, k))) return err;
    }
  }
  if ((err = KrMReadBCurveData(*curve, &d))) return err;
  // This has to come before the end weights are set, since KrMSetBCurveEndWeights refuses knots
  // that do not run from 0 to 1.
  NormaliseKnots(&d);
  MakeRational(&d);
  if ((err = Remake(d, curve))) return err;
  if (std::fabs(WeightOf(d, 0) - 1.0) > tw::kLinearTolerance ||
      std::fabs(WeightOf(d, d.VertexCount() - 1) - 1.0) > tw::kLinearTolerance) {
    double one = 1.0, alsoOne = 1.0;
    return KrMSetBCurveEndWeights(curve, true, &one, true, &alsoOne);
  }
  return TW_OK;
}

int KrMReverseBCurve(int curve, int *reversed) {
  KrMBCurveData d;
  if (int err = KrMReadBCurveData(curve, &d)) return err;
  if (std::fabs(d.knots.front()) > tw::kParameterTolerance || std::fabs(d.knots.back() - 1.0) > tw::kParameterTolerance)
    NormaliseKnots(&d);
  const int n = d.VertexCount();
  KrMBCurveData r = d;
  for (int i = 0; i < n; ++i)
    std::copy_n(&d.vertices[static_cast<size_t>((n - 1 - i) * d.dim)], d.dim, &r.vertices[static_cast<size_t>(i * d.dim)]);
  const size_t k = d.knots.size();
  for (size_t i = 0; i < k; ++i) {
    // Knots 0, 0.3, 1 become 0, 0.7, 1, and the multiplicities are turned round with them.
    r.knots[i] = 1.0 - d.knots[k - 1 - i];
    r.mults[i] = d.mults[k - 1 - i];
  }
  r.knots.front() = 0.0;
  r.knots.back() = 1.0;
  return KrMMakeBCurveFromData(r, reversed);
}

// Gives the first vertex, which is where the curve starts only if it is clamped. An unreadable
// curve gives a default point and no error.
TWPoint3 KrMGetBCurveStartPoint(int curve) {
  KrMBCurveData d;
  if (KrMReadBCurveData(curve, &d) || d.VertexCount() < 1) return TWPoint3{};
  return VertexOf(d, 0);
}

TWPoint3 KrMGetBCurveEndPoint(int curve) {
  KrMBCurveData d;
  if (KrMReadBCurveData(curve, &d) || d.VertexCount() < 1) return TWPoint3{};
  return VertexOf(d, d.VertexCount() - 1);
}

// Tangents are taken from the edge first; then the curve is converted, turned to run from first to
// second vertex and, if inexact, fitted to the vertices. The edge is not changed, and a failure
// after the conversion deletes the curve in hand.
int KrMMakeEdgeBCurveThroughVertices(int edge, bool reverse, int *curve, int *exact, bool normalise) {
  *exact = 1;
  *curve = 0;
  QZ_tag_t own = 0;
  QZ_class_t cls = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = 1;
  int err = QZ_EDGE_ask_geometry(edge, 1, &own, &cls, ends, &interval, &sense);
  if (err) return err;
  QZ_tag_t v[2] = {0, 0};
  if ((err = QZ_EDGE_ask_vertices(edge, v))) return err;
  TWPoint3 p[2];
  TWDirection3 dir[2];
  bool both = true;
  for (int k = 0; k < 2; ++k) {
    // A ring edge has no vertices: both turns false, the edge's sense alone decides the direction,
    // and no ends are fitted.
    if (!v[k] || !VertexPoint(v[k], &p[k])) {
      both = false;
      continue;
    }
    double precision = tw::kCoincidenceTolerance;
    // A vertex may lie off the curve by as much as its own precision, so that is the distance
    // allowed when its position is looked up there.
    if (QZ_VERTEX_ask_precision(v[k], &precision)) precision = tw::kCoincidenceTolerance;
    TWVector3 t;
    if ((err = KrMGetEdgeTangentAtPoint(edge, p[k], &t, precision))) return err;
    dir[k] = TWUnit(t);
  }
  // Rational conversion keeps arcs exact, so lofted bends stay cylinders.
  QZ_tag_t made = 0;
  QZ_logical_t wasExact = 0;
  if ((err = QZ_CURVE_make_bcurve(own, &interval, 1, 1, kConversionTolerance, &made, &wasExact))) return err;
  int b = made;
  *exact = wasExact ? 1 : 0;
  // An inexact curve is normalised even when not asked, because moving its ends needs a clamped
  // record.
  if (!wasExact || normalise) {
    if ((err = KrMNormaliseLoftBCurve(&b))) {
      TWDeleteScratch(b);
      return err;
    }
  }
  // The edge's sense is the first guess; ends that already meet the vertices in order outweigh it
  // below.
  bool runs = sense != 0;
  if (both && Coincide(KrMGetBCurveStartPoint(b), p[0]) && Coincide(KrMGetBCurveEndPoint(b), p[1])) {
    // On a closed edge both ends are one point and tell nothing, so the tangents of the new and
    // the old curve are compared: a negative product means they run opposite ways, and the guess
    // is flipped.
    if (Coincide(p[0], p[1])) {
      TWVector3 mine, theirs;
      if (KrMGetCurveDerivativeAtPosition(b, p[0], &mine, tw::kCoincidenceTolerance) == 0 &&
          KrMGetCurveDerivativeAtPosition(own, p[0], &theirs, tw::kCoincidenceTolerance) == 0 &&
          TWDot(mine, theirs) < 0)
        runs = !runs;
    } else {
      runs = true;
    }
  }
  if (!runs && (err = Reversed(&b))) {
    TWDeleteScratch(b);
    return err;
  }
  // The points and directions follow the edge, so this comes after the curve is turned to it and
  // before the reversal the caller asked for.
  if (!wasExact && both) {
    KrMBCurveData d;
    err = KrMReadBCurveData(b, &d);
    if (!err) err = KrMSetBCurveEndConditions(&d, p[0], dir[0], p[1], dir[1]);
    if (!err) err = Remake(d, &b);
    if (err) {
      TWDeleteScratch(b);
      return err;
    }
  }
  if (reverse && (err = Reversed(&b))) {
    TWDeleteScratch(b);
    return err;
  }
  *curve = b;
  return TW_OK;
}

int KrMAttachEdgeCurve(int edge, int curve) {
  QZ_tag_t old = 0;
  QZ_logical_t with = 1;
  int err = QZ_EDGE_ask_oriented_curve(edge, &old, &with);
  const QZ_tag_t edges[1] = {static_cast<QZ_tag_t>(edge)};
  const QZ_tag_t curves[1] = {static_cast<QZ_tag_t>(curve)};
  if (!err) err = QZ_TOPOL_detach_geom(1, edges);
  if (!err) err = QZ_EDGE_attach_curves(1, edges, curves);
  if (err) {
    TWDeleteScratch(curve);
    return err;
  }
  TWKernelArray<QZ_tag_t> users;
  // The old curve is also kept when its users cannot be counted.
  if (old && QZ_CURVE_ask_edges(old, users.count_out(), users.out()) == 0 && users.count() == 0) TWDeleteScratch(old);
  return TW_OK;
}

int KrMReplaceEdgeCurveByBCurve(int edge) {
  int made = 0, exact = 0;
  if (int err = KrMMakeEdgeBCurveThroughVertices(edge, false, &made, &exact, true)) return err;
  // TW_OK therefore does not tell whether the edge got a new curve.
  if (!exact) {
    TWDeleteScratch(made);
    return TW_OK;
  }
  return KrMAttachEdgeCurve(edge, made);
}

int KrMMakeEdgeSectionCurve(int edge, bool reversed, int *curve, bool chain, TWPoint3 *chainPoint) {
  *curve = 0;
  int made = 0, exact = 0;
  if (int err = KrMMakeEdgeBCurveThroughVertices(edge, reversed, &made, &exact, false)) return err;
  // A ring edge has no vertices: its curve's own ends are its ends.
  TWPoint3 start = KrMGetBCurveStartPoint(made), end = KrMGetBCurveEndPoint(made);
  // Without chain, *chainPoint is not read but still set, so the first edge can begin a chain. A
  // curve from (9, 0, 0) to (5, 0, 0) that has to continue from (5, 0, 0) is turned, and the point
  // moves on to (9, 0, 0).
  if (chain && !Coincide(*chainPoint, start)) {
    if (!Coincide(*chainPoint, end)) {
      TWDeleteScratch(made);
      return KrMBCurveRefused;
    }
    if (int err = Reversed(&made)) {
      TWDeleteScratch(made);
      return err;
    }
    std::swap(start, end);
  }
  *chainPoint = end;
  *curve = made;
  return TW_OK;
}

int KrMMakeFinSectionCurve(int fin, bool reversed, int *curve, bool chain, TWPoint3 *chainPoint) {
  QZ_tag_t edge = 0;
  QZ_logical_t positive = 1;
  if (int err = QZ_FIN_ask_edge(fin, &edge)) return err;
  if (int err = QZ_FIN_is_positive(fin, &positive)) return err;
  // A negative fin runs against its edge, so the request is inverted: unreversed, it takes the
  // reversed edge curve.
  return KrMMakeEdgeSectionCurve(edge, positive ? reversed : !reversed, curve, chain, chainPoint);
}

int KrMMakePointBCurve(const TWPoint3 &point, int *curve) {
  KrMBCurveData d;
  d.degree = 1;
  // Degree 1 needs two vertices, here the same point twice; end multiplicities of 2 make the
  // record clamped.
  d.vertices = {point.x, point.y, point.z, point.x, point.y, point.z};
  d.form = QZ_BCURVE_form_arbitrary_c;
  d.mults = {2, 2};
  d.knots = {0.0, 1.0};
  d.knotType = QZ_knot_unset_c;
  return KrMMakeBCurveFromData(d, curve);
}

int KrMIsEdgeStraightByVertices(int edge) {
  QZ_tag_t curve = 0;
  QZ_logical_t with = 1;
  QZ_class_t cls = 0;
  if (QZ_EDGE_ask_oriented_curve(edge, &curve, &with) || !curve || QZ_ENTITY_ask_class(curve, &cls)) return 0;
  if (cls == QZ_CLASS_line) return 1;
  if (cls != QZ_CLASS_bcurve) return 0;
  KrMBCurveData d;
  if (KrMReadBCurveData(curve, &d) || d.VertexCount() < 2) return 0;
  const TWPoint3 q0 = VertexOf(d, 0);
  const TWVector3 leg = VertexOf(d, 1) - q0;
  if (TWLength(leg) <= 0) return 0;
  const TWVector3 axis = TWUnitVector(leg);
  for (int i = 2; i < d.VertexCount(); ++i) {
    const TWVector3 v = VertexOf(d, i) - q0;
    // Only the part square to the axis is measured, so a vertex beyond the first leg, or behind
    // it, still passes.
    const TWVector3 off = v - TWDot(v, axis) * axis;
    if (TWDot(off, off) > tw::kMeasuredPointTolerance * tw::kMeasuredPointTolerance) return 0;
  }
  return 1;
}

int KrMReparametriseBCurveRational(KrMBCurveData *d, double lambda) {
  // A non-positive lambda folds the parameter back on itself (and zero divides).
  if (!(lambda > 0) || !std::isfinite(lambda)) return KrMBCurveRefused;
  // The inverse map, s = t / (lambda + t (1 - lambda)): with lambda 2 a knot at 0.5 moves to 1/3.
  // It holds the ends in place only for knots on [0, 1], which the caller must see to.
  for (double &t : d->knots) t = t / (lambda + t * (1.0 - lambda));
  d->knots.front() = 0.0;
  d->knots.back() = 1.0;
  // The factors are the vertices of (1 - s + lambda s)^d once its knots are the curve's.
  KrMBCurveData scalar;
  scalar.degree = d->degree;
  // For degree 2 and lambda 2 these are 1, 2, 4, kept in x so that the kernel can insert knots
  // into them as into a curve.
  for (int i = 0; i <= d->degree; ++i) scalar.vertices.insert(scalar.vertices.end(), {std::pow(lambda, i), 0.0, 0.0});
  scalar.form = QZ_BCURVE_form_unset_c;
  scalar.mults = {d->degree + 1, d->degree + 1};
  scalar.knots = {0.0, 1.0};
  scalar.knotType = QZ_knot_unset_c;
  int temp = 0;
  if (int err = KrMMakeBCurveFromData(scalar, &temp)) return err;
  int err = TW_OK;
  // Inner knots go in as often as the curve holds them, which gives one factor for each of its
  // vertices.
  for (size_t k = 1; k + 1 < d->knots.size() && !err; ++k)
    for (int m = 0; m < d->mults[k] && !err; ++m) err = QZ_BCURVE_add_knot(temp, d->knots[k]);
  if (!err) err = KrMReadBCurveData(temp, &scalar);
  TWDeleteScratch(temp);
  if (err) return err;
  // The counts differ for an unclamped record. Its knots are already changed by now, so a refused
  // record has to be dropped.
  if (scalar.VertexCount() != d->VertexCount()) return KrMBCurveRefused;
  MakeRational(d);
  for (int i = 0; i < d->VertexCount(); ++i) ScaleHomogeneous(d, i, scalar.vertices[static_cast<size_t>(i * 3)]);
  return TW_OK;
}

int KrMReparametriseBCurveMapParam(KrMBCurveData *d, double a, double b) {
  const double k0 = d->knots.front(), kL = d->knots.back();
  // For a = 0.25 and b = 0.5 on [0, 1], lambda is 0.5 * 0.25 / (0.75 * 0.5) = 1/3, and the knot
  // formula then gives 0.25 / (1/3 + 0.25 * 2/3) = 0.5.
  const double denominator = (kL - a) * (b - k0);
  // A map parameter at an end knot has no lambda.
  if (!(std::fabs(denominator) > 0)) return KrMBCurveRefused;
  return KrMReparametriseBCurveRational(d, (kL - b) * (a - k0) / denominator);
}

int KrMInsertEndSpanKnot(KrMBCurveData *d, double x, double *p, double *q, bool atStart) {
  if (!(x > 0) || d->knots.size() < 2) return KrMBCurveRefused;
  if (atStart) {
    // p starts at a quarter of the first span. With k1 = 1 and x = 0.25, q comes to 4/7, past the
    // middle of the span, so q is held at 0.5 and p solved back to 0.2; mapping p to q then takes
    // lambda 0.25, the ratio itself.
    const double k1 = d->knots[1];
    *p = k1 / 4;
    *q = (*p / x) / ((*p / x) + (1 - *p));
    if (*q >= k1 / 2) {
      *q = k1 / 2;
      *p = x * *q / (1 - *q + x * *q);
    }
  } else {
    // The mirror image at the far end: with kP = 0, kL = 1 and x = 2, p is 0.75 and q is 6/7,
    // which takes lambda 1/2 and so doubles the end speed.
    const double kL = d->knots.back(), kP = d->knots[d->knots.size() - 2];
    *p = (3 * kL + kP) / 4;
    *q = *p / (*p + (1 - *p) / x);
    if (*q <= (kP + kL) / 2) {
      *q = (kP + kL) / 2;
      *p = *q / (x + *q - x * *q);
    }
  }
  return InsertKnot(d, *p);
}

int KrMMoveEndSpanKnot(KrMBCurveData *d, double x, bool atStart) {
  if (!(x > 0)) return KrMBCurveRefused;
  double insert = 0, to = 0;
  if (atStart) {
    // Moving a knot under fixed vertices scales the end speed by old span over new: x = 2 moves
    // 0.125 to 0.0625. For a small x the target is held at 0.25 and the insertion place gives way,
    // so x = 0.25 inserts at 0.0625.
    insert = 0.125, to = 0.125 / x;
    if (to > 0.25) insert = x * 0.25, to = 0.25;
  } else {
    insert = 0.875, to = 1 - 0.125 / x;
    if (to < 0.75) insert = 1 - x * 0.25, to = 0.75;
  }
  if (int err = InsertKnot(d, insert)) return err;
  // The knot is picked by index as the one next to the end, so no other inner knot may lie nearer
  // to that end.
  if (d->knots.size() < 3) return KrMBCurveRefused;
  (atStart ? d->knots[1] : d->knots[d->knots.size() - 2]) = to;
  return TW_OK;
}

// Both weights are written back on success, flagged or not, so both pointers must be valid.
int KrMSetBCurveEndWeights(int *curve, bool setStart, double *startWeight, bool setEnd, double *endWeight) {
  KrMBCurveData d;
  if (int err = KrMReadBCurveData(*curve, &d)) return err;
  if (std::fabs(d.knots.front()) > tw::kParameterTolerance || std::fabs(d.knots.back() - 1.0) > tw::kParameterTolerance)
    return KrMBCurveRefused;
  MakeRational(&d);
  const int last = d.VertexCount() - 1;
  const double w0 = WeightOf(d, 0), wN = WeightOf(d, last);
  const double t0 = setStart ? *startWeight : w0, tN = setEnd ? *endWeight : wN;
  // A non-positive weight has no ratio to reach it by.
  if (!(t0 > 0) || !(tN > 0) || !(w0 > 0) || !(wN > 0)) return KrMBCurveRefused;
  // Scaling all vertices cannot change the ratio of the end weights; the reparametrisation can, as
  // it multiplies the last weight by lambda^degree. Weights 2 and 8 at degree 2, both wanted as 1:
  // f = 0.5 and lambda = sqrt(1 / 4) = 0.5, so the last weight becomes 2, and scaling by 0.5 gives
  // 1 and 1.
  if (setStart && setEnd) {
    const double f = t0 / w0;
    const double lambda = std::exp(std::log(tN / (wN * f)) / d.degree);
    if (int err = KrMReparametriseBCurveRational(&d, lambda)) return err;
    for (int i = 0; i <= last; ++i) ScaleHomogeneous(&d, i, f);
  } else if (setStart || setEnd) {
    // One flagged end needs only the scaling, which keeps the parametrisation; the other end's
    // weight changes by the same factor.
    const double f = setStart ? t0 / w0 : tN / wN;
    for (int i = 0; i <= last; ++i) ScaleHomogeneous(&d, i, f);
  }
  const double now0 = WeightOf(d, 0), nowN = WeightOf(d, last);
  if ((setStart && std::fabs(now0 - t0) > tw::kLinearTolerance) ||
      (setEnd && std::fabs(nowN - tN) > tw::kLinearTolerance))
    return KrMBCurveRefused;
  *startWeight = now0;
  *endWeight = nowN;
  return Remake(d, curve);
}

// The knots go into the curve in place and suit one on [0, 1]. A refusal of one of the first three
// does not stop the rest.
int KrMAddLoftKnots(int curve) {
  (void)QZ_BCURVE_add_knot(curve, 0.05);
  (void)QZ_BCURVE_add_knot(curve, 0.1);
  (void)QZ_BCURVE_add_knot(curve, 0.9);
  return QZ_BCURVE_add_knot(curve, 0.95);
}
