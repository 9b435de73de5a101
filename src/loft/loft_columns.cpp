/*
 * Builds one sheet for each edge position of compatible sections and records which section
 * entities its faces came from. KrMCreateLoftBody walks a point along every section in step, turns
 * the edges at one position into B-curves, has the kernel match them and passes them to
 * KrMMakeBSurfFromBCurves, whose inner rows come from KrMInterpolateBezierColumn. Two arcs on a
 * common axis get a cylinder or cone instead. Columns must run in order, because the chain points
 * and boundary weights of one column feed the next. The tangency functions at the end work on a
 * finished result and compare neighbouring faces.
 */
#include "loft/loft_columns.h"

#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <cmath>

#include "base/common.h"
#include "base/kernel_array.h"
#include "featurecore/curve_surface_geometry.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "kernelaccess/face_normals.h"
#include "loft/edge_shapes.h"
#include "loft/position_queries.h"
#include "loft/section_bcurves.h"
#include "math/tolerances.h"
#include "sheetmetal/curve_simplify.h"

namespace {

constexpr int kMeanDistanceSamples = 7;

// A failed enquiry gives 0, which matches none of the classes tested here, so callers treat it
// like an entity of the wrong class.
QZ_class_t ClassOf(int entity) {
  QZ_class_t cls = 0;
  return QZ_ENTITY_ask_class(entity, &cls) ? 0 : cls;
}

// Deletes the curves it holds when it goes.
struct CurveSet {
  // Zero marks an empty slot. The makers write straight into the slots, so a curve is owned from
  // the moment it exists and an early return cannot leak it.
  std::vector<int> tags;
  explicit CurveSet(size_t n) : tags(n, 0) {}
  ~CurveSet() { Release(); }
  void Release() {
    for (int &t : tags)
      if (t) {
        TWDeleteScratch(t);
        t = 0;
      }
  }
};

// The section curve of the profile's entity at the walking index, chained from *chain; the
// stored index of the entity when asked.
int SectionCurve(const KrMLoftProfile *p, int index, TWPoint3 *chain, int *curve, int *stored) {
  int entity = 0;
  if (int err = KrMGetProfileEntity(index, p, &entity)) return err;
  const QZ_class_t cls = ClassOf(entity);
  const bool reversed = p->direction == -1;
  int err = TW_OK;
  if (cls == QZ_CLASS_fin) {
    int fin = 0;
    err = KrMGetProfileFin(index, p, &fin);
    if (!err) err = KrMMakeFinSectionCurve(fin, reversed, curve, true, chain);
  } else if (cls == QZ_CLASS_edge) {
    int edge = 0;
    err = KrMGetProfileEdge(index, p, &edge);
    if (!err) err = KrMMakeEdgeSectionCurve(edge, reversed, curve, true, chain);
  } else if (cls == QZ_CLASS_point) {
    // A point section has no curve of its own. The curve is made at the chain position, so a point
    // can stand opposite an edge in another section.
    err = KrMMakePointBCurve(*chain, curve);
  } else {
    return KrMLoftBadInput;
  }
  if (!err && stored) err = KrMFindProfileEntityIndex(p, entity, stored);
  return err;
}

// Control net of the surface: j is the row in the loft direction, i the column along the sections.
// Storage runs with i fastest, the order in which the vertices go to the kernel. Points are
// Cartesian and their weights are kept apart.
struct Grid {
  int rows = 0, cols = 0;
  std::vector<TWPoint3> p;
  std::vector<double> w;
  TWPoint3 &P(int j, int i) { return p[static_cast<size_t>(j * cols + i)]; }
  double &W(int j, int i) { return w[static_cast<size_t>(j * cols + i)]; }
};

}  // namespace

void KrMClearLoftResult(KrMLoftResult *result) { *result = KrMLoftResult{}; }

// Compares points at equal fractions of each curve's own interval, so the two intervals may differ
// but the result depends on the parametrisation, not on arc length alone.
int KrMGetMeanCurveDistance(int a, int b, double *distance) {
  double sum = 0.0;
  for (int i = 0; i < kMeanDistanceSamples; ++i) {
    QZ_INTERVAL_t ia{}, ib{};
    QZ_VECTOR_t pa, pb;
    // Both ends are sampled, hence the divisor of 6 for seven samples. On an interval 2 to 5, i =
    // 3 gives s = 0.5 and the parameter 3.5.
    const double s = static_cast<double>(i) / (kMeanDistanceSamples - 1);
    if (int err = QZ_CURVE_ask_interval(a, &ia)) return err;
    if (int err = QZ_CURVE_ask_interval(b, &ib)) return err;
    if (int err = QZ_CURVE_eval(a, ia.value[0] + s * (ia.value[1] - ia.value[0]), 0, &pa)) return err;
    if (int err = QZ_CURVE_eval(b, ib.value[0] + s * (ib.value[1] - ib.value[0]), 0, &pb)) return err;
    sum += TWDistance(TWPointFrom(pa), TWPointFrom(pb));
  }
  *distance = sum / kMeanDistanceSamples;
  return TW_OK;
}

// Averages the mean distance over the positions of a; b is read at the same indices, so it must
// have at least as many entities. Both chain points advance together from the profiles' start
// points.
int KrMGetSectionDistance(const KrMLoftProfile *a, const KrMLoftProfile *b, double *distance) {
  if (!a || !b || a->count < 1) return KrMLoftBadInput;
  TWPoint3 ca, cb;
  if (int err = KrMGetProfileStartPoint(a, &ca, nullptr)) return err;
  if (int err = KrMGetProfileStartPoint(b, &cb, nullptr)) return err;
  double sum = 0.0;
  for (int i = 0; i < a->count; ++i) {
    // Scoped to one pass, so the two curves are deleted before the next pair is made.
    CurveSet c(2);
    if (int err = SectionCurve(a, i, &ca, &c.tags[0], nullptr)) return err;
    if (int err = SectionCurve(b, i, &cb, &c.tags[1], nullptr)) return err;
    double d = 0.0;
    if (int err = KrMGetMeanCurveDistance(c.tags[0], c.tags[1], &d)) return err;
    sum += d;
  }
  *distance = sum / a->count;
  return TW_OK;
}

// Works on one column of control points. Entries at multiples of stride are data and are only
// read; the tangent at each is estimated first, then turned into inner points. With stride 3 and 7
// entries, the data sit at 0, 3 and 6, giving n = 3 and two cubic segments. The array t has one
// parameter per data point, not per entry, and must strictly ascend because its differences are
// divisors.
int KrMInterpolateBezierColumn(int count, TWPoint3 *points, double *weights, const double *t, int stride, bool closed) {
  if (stride < 1 || (count - 1) % stride != 0) return KrMLoftBadInput;
  const int n = (count - 1) / stride + 1;
  if (n < 3 || (closed && n < 4)) return KrMLoftBadInput;
  auto Q = [&](int g) { return points[g * stride]; };
  std::vector<TWVector3> T(static_cast<size_t>(n));
  // Slope at the middle of the parabola through three points: the chord slopes are weighted by the
  // opposite span, so the shorter span counts more. With d1 = 1 and d2 = 3, a = 0.25, and the
  // slope before gets 0.75 and the one after 0.25.
  auto interior = [&](const TWVector3 &before, double d1, const TWVector3 &after, double d2) {
    const double a = d1 / (d1 + d2);
    return ((1 - a) / d1) * before + (a / d2) * after;
  };
  for (int g = 1; g + 1 < n; ++g)
    T[static_cast<size_t>(g)] = interior(Q(g) - Q(g - 1), t[g] - t[g - 1], Q(g + 1) - Q(g), t[g + 1] - t[g]);
  // The last data point repeats the first in a closed column, so the tangent there is taken across
  // the seam, from the last and first segments. Both ends share it, which keeps the seam as smooth
  // as the interior joints.
  if (closed) {
    T[0] = interior(Q(n - 1) - Q(n - 2), t[n - 1] - t[n - 2], Q(1) - Q(0), t[1] - t[0]);
    T[static_cast<size_t>(n - 1)] = T[0];
  } else {
    // At an open end the same parabola is continued: its slopes at the two ends of a span average
    // to the chord slope, so the end slope is twice the chord slope less the neighbour's.
    T[0] = (2 / (t[1] - t[0])) * (Q(1) - Q(0)) - T[1];
    T[static_cast<size_t>(n - 1)] =
        (2 / (t[n - 1] - t[n - 2])) * (Q(n - 1) - Q(n - 2)) - T[static_cast<size_t>(n - 2)];
  }
  for (int g = 0; g + 1 < n; ++g) {
    // A cubic Bezier segment's end derivative is three times its first leg divided by the span, so
    // a leg is a third of the span times the tangent.
    const double D = (t[g + 1] - t[g]) / stride;
    points[stride * g + 1] = Q(g) + D * T[static_cast<size_t>(g)];
    points[stride * g + 2] = Q(g + 1) - D * T[static_cast<size_t>(g + 1)];
    // Weights are not interpolated: each inner point takes the weight of the nearer data point.
    weights[stride * g + 1] = weights[stride * g];
    weights[stride * g + 2] = weights[stride * g + stride];
  }
  return TW_OK;
}

// Two curves give a ruled surface whose v range is 0 to 1 whatever v holds. More curves give a net
// with the curves in every third row and interpolated rows between. The u knots and degree are
// those of curve 0 for the whole surface, and only the vertex counts are compared, so the curves
// must already have been matched to one knot vector.
int KrMMakeBSurfFromBCurves(int n, const int *curves, const double *v, bool closed, int *surface) {
  if (n < 2) return KrMLoftBadInput;
  std::vector<KrMBCurveData> c(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k)
    if (int err = KrMReadBCurveData(curves[k], &c[static_cast<size_t>(k)])) return err;
  const KrMBCurveData &c0 = c[0];
  const int nu = c0.VertexCount();
  for (const KrMBCurveData &ck : c)
    if (ck.VertexCount() != nu) return KrMLoftBadInput;
  QZ_BSURF_sf_t sf{};
  sf.u_degree = c0.degree;
  sf.n_u_vertices = nu;
  sf.is_rational = c0.rational;
  sf.vertex_dim = c0.rational ? 4 : 3;
  sf.form = QZ_BCURVE_form_unset_c;
  sf.n_u_knots = static_cast<int>(c0.knots.size());
  std::vector<int> uMults = c0.mults, vMults;
  std::vector<double> uKnots = c0.knots, vKnots, vertices;
  sf.u_knot_mult = uMults.data();
  sf.u_knot = uKnots.data();
  sf.u_knot_type = sf.v_knot_type = QZ_knot_unset_c;
  sf.is_u_periodic = c0.periodic;
  sf.is_u_closed = c0.closed && c[static_cast<size_t>(n - 1)].closed;
  if (n == 2) {
    sf.v_degree = 1;
    sf.n_v_vertices = 2;
    // Vertices run with u fastest: curve 0's vertices, then curve 1's, as they are.
    for (int k = 0; k < 2; ++k) {
      const KrMBCurveData &ck = c[static_cast<size_t>(k)];
      // The vertices are copied in stored form, so each curve must have the same number of
      // coordinates per vertex as the surface.
      if (ck.dim != sf.vertex_dim) return KrMLoftBadInput;
      vertices.insert(vertices.end(), ck.vertices.begin(), ck.vertices.end());
    }
    vKnots = {0.0, 1.0};
    vMults = {2, 2};
    sf.is_u_periodic = c0.periodic && c[1].periodic;
    sf.is_u_closed = c0.closed && c[1].closed;
  } else {
    Grid g;
    // Each of the n - 1 segments adds three rows to the first: three curves give 7 rows, with the
    // curves in rows 0, 3 and 6.
    g.rows = 3 * (n - 1) + 1;
    g.cols = nu;
    g.p.assign(static_cast<size_t>(g.rows * g.cols), TWPoint3{0, 0, 0});
    g.w.assign(static_cast<size_t>(g.rows * g.cols), 1.0);
    for (int k = 0; k < n; ++k) {
      const KrMBCurveData &ck = c[static_cast<size_t>(k)];
      for (int i = 0; i < nu; ++i)
        KrMSplitHomogeneousPoint(&ck.vertices[static_cast<size_t>(i * ck.dim)], ck.rational, &g.P(3 * k, i),
                                 &g.W(3 * k, i));
    }
    std::vector<TWPoint3> column(static_cast<size_t>(g.rows));
    std::vector<double> weights(static_cast<size_t>(g.rows));
    for (int i = 0; i < nu; ++i) {
      for (int j = 0; j < g.rows; ++j) {
        const bool data = j % 3 == 0;
        column[static_cast<size_t>(j)] = data ? g.P(j, i) : TWPoint3{0, 0, 0};
        weights[static_cast<size_t>(j)] = data ? g.W(j, i) : 1.0;
      }
      // Weights are divided out before this, so the tangents are those of real points; they are
      // multiplied back when the vertices are written.
      if (KrMInterpolateBezierColumn(g.rows, column.data(), weights.data(), v, 3, closed)) return KrMLoftBadInput;
      for (int j = 0; j < g.rows; ++j) {
        if (j % 3 == 0) {
          // The surface must pass through the section curves, so a data row that comes back moved
          // by any amount, or with another weight, is refused.
          if (TWDistance(column[static_cast<size_t>(j)], g.P(j, i)) > 0 ||
              std::fabs(weights[static_cast<size_t>(j)] - g.W(j, i)) > tw::kLinearTolerance)
            return KrMLoftBadInput;
          continue;
        }
        g.P(j, i) = column[static_cast<size_t>(j)];
        g.W(j, i) = weights[static_cast<size_t>(j)];
      }
    }
    // The u legs into the surface at both u boundaries follow the section curves' end legs in
    // every inner row, so neighbouring columns meet without a twist. With fewer than four u
    // vertices the second column is a boundary column and stays as interpolated.
    const int last = nu - 1;
    if (nu >= 4)
      for (int R = 0; R < g.rows; ++R) {
        if (R % 3 == 0) continue;
        // D is the nearest data row: row 1 takes its leg from row 0, row 2 from row 3, row 4 from
        // row 3.
        const int D = R % 3 == 1 ? R - 1 : R + 1;
        g.P(R, 1) = g.P(D, 1) + (g.P(R, 0) - g.P(D, 0));
        g.P(R, last - 1) = g.P(D, last - 1) + (g.P(R, last) - g.P(D, last));
      }
    sf.v_degree = 3;
    sf.n_v_vertices = g.rows;
    for (int j = 0; j < g.rows; ++j)
      for (int i = 0; i < nu; ++i) {
        const TWPoint3 &p = g.P(j, i);
        const double w = g.W(j, i);
        if (c0.rational) {
          vertices.insert(vertices.end(), {p.x * w, p.y * w, p.z * w, w});
        } else {
          // A surface declared non-rational cannot carry weights, so a weight other than 1 is
          // refused rather than dropped.
          if (std::fabs(w - 1.0) > tw::kLinearTolerance) return KrMLoftBadInput;
          vertices.insert(vertices.end(), {p.x, p.y, p.z});
        }
      }
    for (int k = 0; k < n; ++k) {
      vKnots.push_back(v[k]);
      // Multiplicity 3 at inner knots splits the cubic into Bezier segments, and 4 clamps the
      // ends. The sum must be rows + 4: for three curves 4 + 3 + 4 = 11 = 7 + 4.
      vMults.push_back(k == 0 || k == n - 1 ? 4 : 3);
    }
    // The kernel's periodic form wants periodic knots; a closed loft repeats its first section
    // with clamped ends instead, so it is closed, not periodic.
    sf.is_v_closed = closed;
  }
  sf.vertex = vertices.data();
  sf.n_v_knots = static_cast<int>(vKnots.size());
  sf.v_knot_mult = vMults.data();
  sf.v_knot = vKnots.data();
  QZ_tag_t made = 0;
  if (QZ_BSURF_create(&sf, &made)) return KrMLoftBadInput;
  *surface = made;
  return TW_OK;
}

namespace {

// The surface and parameter box of the column between edge r of two sections when both are arcs
// on one axis spanning the same angles: a cylinder for equal radii, else a cone. False (nothing
// made) for any other pair.
bool CircularColumn(const KrMLoftProfile *a, const KrMLoftProfile *b, int r, int *surface, QZ_UVBOX_t *box) {
  int edges[2] = {0, 0};
  // Both positions must yield an edge; a point section therefore leaves by this return and takes
  // the B-surface route.
  if (KrMGetProfileEdge(r, a, &edges[0]) || KrMGetProfileEdge(r, b, &edges[1]) || !edges[0] || !edges[1]) return false;
  QZ_CIRCLE_sf_t arcs[2];
  for (int k = 0; k < 2; ++k)
    if (!KrMEdgeCircle(edges[k], &arcs[k])) return false;
  const TWPoint3 c0 = TWPointFrom(arcs[0].basis_set.location), c1 = TWPointFrom(arcs[1].basis_set.location);
  const TWVector3 along = c1 - c0;
  const double height = TWLength(along);
  // Concentric arcs in one plane have no direction between their centres, so they are left to the
  // general surface.
  if (height <= tw::kLengthTolerance) return false;
  const TWVector3 axis = (1.0 / height) * along;
  // The axis runs from centre to centre, and each circle's own axis must lie along it. The
  // absolute value lets a circle's axis point either way.
  for (int k = 0; k < 2; ++k)
    if (1 - std::fabs(TWDot(TWVectorFrom(arcs[k].basis_set.axis), axis)) > tw::kDotTolerance) return false;
  double ends[2][3][3];
  const double fractions[3] = {0.0, 0.5, 1.0};
  for (int k = 0; k < 2; ++k)
    if (TWEvalEdgeAtFractions(edges[k], 3, fractions, ends[k])) return false;
  // Angles are measured from the first arc's start, which therefore lies at 0.
  const TWVector3 x = TWUnitVector(TWPointFrom(ends[0][0]) - c0);
  const TWVector3 y = TWCross(axis, x);
  auto angle = [&](const double p[3], const TWPoint3 &centre) {
    const TWVector3 d = TWPointFrom(p) - centre;
    double t = std::atan2(TWDot(d, y), TWDot(d, x));
    // Brings angles into one turn from 0. The tolerance keeps a start point with a tiny negative
    // angle near 0 instead of sending it to a full turn.
    if (t < -tw::kAngleTolerance) t += 2 * tw::kPi;
    return t;
  };
  const double end = angle(ends[0][2], c0), mid = angle(ends[0][1], c0);
  double lo = 0, hi = end;
  // The midpoint tells which way the arc runs. A quarter turn forward has end 90 and mid 45
  // degrees, giving 0 to 90. A quarter turn backward has end 270 and mid 315, giving 270 to 360. A
  // full circle has end 0 and mid 180, giving 0 to 360.
  if (mid > end) {
    lo = end;
    hi = 2 * tw::kPi;
  }
  if (!(hi - lo > tw::kAngleTolerance)) return false;
  // The second arc must span the same angles, its ends above the first's.
  auto sameAngle = [](double a, double b) {
    // The remainder wraps the difference, so 0 and a full turn count as equal.
    return std::fabs(std::remainder(a - b, 2 * tw::kPi)) < tw::kMeasuredDirectionTolerance;
  };
  const double t0 = angle(ends[1][0], c1), t2 = angle(ends[1][2], c1);
  // The second arc may run either way, so its ends are accepted in both orders.
  if (!((sameAngle(t0, 0) && sameAngle(t2, end)) || (sameAngle(t0, end) && sameAngle(t2, 0)))) return false;
  QZ_AXIS2_sf_t basis{};
  basis.location = TWToKernel(c0);
  basis.axis = TWToKernel(axis);
  basis.ref_direction = TWToKernel(x);
  const double r0 = arcs[0].radius, r1 = arcs[1].radius;
  QZ_tag_t made = 0;
  double length = height;
  if (std::fabs(r1 - r0) <= tw::kLengthTolerance) {
    const QZ_CYL_sf_t cylinder{basis, r0};
    if (QZ_CYL_create(&cylinder, &made)) return false;
  } else {
    // The half angle is negative when the second radius is smaller. With height 4 and radii 2 and
    // 5 it is atan(0.75), and the box's upper v is the slant length hypot(4, 3) = 5.
    const QZ_CONE_sf_t cone{basis, r0, std::atan((r1 - r0) / height)};
    if (QZ_CONE_create(&cone, &made)) return false;
    length = std::hypot(height, r1 - r0);
  }
  *surface = made;
  *box = QZ_UVBOX_t{{lo, 0.0, hi, length}};
  return true;
}

}  // namespace

int KrMCreateLoftBody(int n, KrMLoftProfile *profiles, bool closed, KrMLoftResult *result, bool prepare) {
  if (n < 1 || !profiles || !result) return KrMLoftBadInput;
  if (prepare) (void)KrMPrepareSectionEdgeCurves(n, profiles);
  const int m = profiles[0].count;
  // A closed loft takes its first section again as a last curve, so e counts curves while n counts
  // sections. With more than two curves the interpolation needs four of them when closed, which
  // means at least three sections.
  const int e = closed ? n + 1 : n;
  std::vector<TWPoint3> chain(static_cast<size_t>(e));
  for (int k = 0; k < n; ++k)
    if (int err = KrMGetProfileStartPoint(&profiles[k], &chain[static_cast<size_t>(k)], nullptr)) return err;
  if (closed) chain[static_cast<size_t>(e - 1)] = chain[0];
  std::vector<double> v(static_cast<size_t>(e), 0.0);
  if (e == 2) {
    v[1] = 1.0;
  } else {
    // Loft parameters are spaced by the mean distance between neighbouring sections. Distances 2
    // and 6 give 0, 2, 8 and, after division by the total, 0, 0.25, 1.
    for (int k = 1; k < n; ++k) {
      double d = 0.0;
      if (int err = KrMGetSectionDistance(&profiles[k], &profiles[k - 1], &d)) return err;
      v[static_cast<size_t>(k)] = v[static_cast<size_t>(k - 1)] + d;
    }
    if (closed) {
      double d = 0.0;
      if (int err = KrMGetSectionDistance(&profiles[0], &profiles[n - 1], &d)) return err;
      v[static_cast<size_t>(e - 1)] = v[static_cast<size_t>(e - 2)] + d;
    }
  }
  const double total = v[static_cast<size_t>(e - 1)];
  // Catches sections that all coincide, and a single open section, whose total stays 0.
  if (!(total > 0)) return KrMLoftBadInput;
  for (double &x : v) x /= total;
  v.back() = 1.0;

  KrMClearLoftResult(result);
  result->columnCount = m;
  // No sheet exists before this point; from here on every error must leave through fail, so that
  // the sheets of earlier columns go too. Curves are freed by their CurveSet.
  auto fail = [&](int err) {
    for (int sheet : result->sheets) TWDeleteScratch(sheet);
    KrMClearLoftResult(result);
    return err;
  };
  KrMLoftFaceRecord *tail = nullptr;
  // For each curve, the weight the first column started with and the weight the latest column
  // ended with.
  std::vector<double> firstStart(static_cast<size_t>(e), 1.0), previousEnd(static_cast<size_t>(e), 1.0);
  for (int r = 0; r < m; ++r) {
    CurveSet curves(static_cast<size_t>(e)), matched(static_cast<size_t>(e));
    std::vector<KrMLoftFaceOrigin> origins;
    for (int k = 0; k < n; ++k) {
      int stored = 0;
      if (int err = SectionCurve(&profiles[k], r, &chain[static_cast<size_t>(k)], &curves.tags[static_cast<size_t>(k)],
                                 &stored))
        return fail(err);
      origins.push_back(KrMLoftFaceOrigin{.table = 1, .index = k, .position = stored});
    }
    // The repeated first section has its own chain point and adds no origin, so a face of a closed
    // loft still lists n origins.
    if (closed)
      if (int err = SectionCurve(&profiles[0], r, &chain[static_cast<size_t>(e - 1)],
                                 &curves.tags[static_cast<size_t>(e - 1)], nullptr))
        return fail(err);
    if (e > 2)
      for (int c : curves.tags) (void)KrMAddLoftKnots(c);
    std::vector<QZ_tag_t> in(curves.tags.begin(), curves.tags.end()), out(static_cast<size_t>(e), 0);
    const QZ_BCURVE_make_matched_o_t options{.o_t_version = 1};
    // Matching brings the curves to a common form, which the surface builder relies on. The
    // results are new curves, so both sets are owned and deleted separately.
    if (int err = QZ_BCURVE_make_matched(e, in.data(), &options, out.data())) return fail(err);
    for (int k = 0; k < e; ++k) matched.tags[static_cast<size_t>(k)] = out[static_cast<size_t>(k)];
    if (e > 2)
      for (int k = 0; k < e; ++k) {
        // A reference into the owning set: if the call replaces the curve, the new tag is still
        // the one deleted later.
        int &c = matched.tags[static_cast<size_t>(k)];
        double s = previousEnd[static_cast<size_t>(k)], t = firstStart[static_cast<size_t>(k)];
        int err = TW_OK;
        // Neighbouring columns must carry equal weights on their common boundary for the surfaces
        // to meet there. The first column sets the starting weight, each later one begins with the
        // weight its predecessor ended with, and the last also ends with the first column's start,
        // which closes the ring.
        if (r == 0) {
          t = 1.0;
          err = KrMSetBCurveEndWeights(&c, false, &s, true, &t);
          firstStart[static_cast<size_t>(k)] = s;
        } else if (r < m - 1) {
          err = KrMSetBCurveEndWeights(&c, true, &s, false, &t);
        } else {
          err = KrMSetBCurveEndWeights(&c, true, &s, true, &t);
        }
        if (err) return fail(err);
        previousEnd[static_cast<size_t>(k)] = t;
      }
    int surface = 0;
    QZ_UVBOX_t box{};
    int err = TW_OK;
    // Between two arcs of one axis the column is a cylinder or a cone, made exact.
    const bool circular = e == 2 && !closed && CircularColumn(&profiles[0], &profiles[1], r, &surface, &box);
    if (!circular) {
      if (int status = KrMMakeBSurfFromBCurves(e, matched.tags.data(), v.data(), closed, &surface)) return fail(status);
      err = QZ_SURF_ask_uvbox(surface, &box);
    }
    QZ_tag_t sheet = 0;
    if (!err) err = QZ_SURF_make_sheet_body(surface, &box, &sheet);
    if (err) {
      // Without a sheet to belong to, the surface would stay behind on its own.
      TWDeleteScratch(surface);
      return fail(err);
    }
    result->sheets.push_back(sheet);
    result->origins.push_back(std::move(origins));
    // The records point into this stored vector, not the local one that dies with the pass.
    // Copying a KrMLoftResult would leave the copy's pointers in the source's storage.
    const std::vector<KrMLoftFaceOrigin> &held = result->origins.back();
    QZ_tag_t face = 0;
    for (err = QZ_BODY_ask_first_face(sheet, &face); !err && face; err = QZ_FACE_ask_next_in_body(face, &face)) {
      result->records.push_back(KrMLoftFaceRecord{.face = face,
                                                  .kind = KrMLoftFaceLofted,
                                                  .originCount = static_cast<int>(held.size()),
                                                  .origins = held.data(),
                                                  .next = nullptr});
      result->faceSheets.push_back(sheet);
      KrMLoftFaceRecord *node = &result->records.back();
      if (tail) tail->next = node;
      else result->faces = node;
      tail = node;
    }
    if (err) return fail(err);
  }
  // The only sheet moves from the list to singleSheet, so it is held in one place; the face
  // records and faceSheets still refer to it.
  if (closed && m == 1) {
    result->singleSheet = result->sheets[0];
    result->sheets.clear();
    result->columnCount = 0;
  }
  // Comes after the last column because the columns are made from these edges' curves. Failures
  // are ignored: the sheets are already complete.
  for (int k = 0; k < n; ++k)
    for (int r = 0; r < profiles[k].count; ++r) {
      int edge = 0;
      if (KrMGetProfileEdge(r, &profiles[k], &edge) == 0 && edge) (void)KrMSimplifyEdgeCurve(edge);
    }
  return TW_OK;
}

// ---- tangency of neighbouring loft faces ---------------------------------------------------------

namespace {

// The face's B-surface when the face runs with it, else 0.
int FaceBSurf(int face) {
  QZ_tag_t surf = 0;
  QZ_logical_t with = 0;
  if (QZ_FACE_ask_oriented_surf(face, &surf, &with) || !surf || !with || ClassOf(surf) != QZ_CLASS_bsurf) return 0;
  return surf;
}

// Tangents and legs compared here come from curves and surfaces the kernel fitted, so they agree
// to its fit and no closer.
bool Parallel(const TWVector3 &a, const TWVector3 &b) {
  // The cross product of unit vectors has the sine of their angle as its length, so opposite
  // directions count as parallel too.
  return TWLength(TWCross(TWUnitVector(a), TWUnitVector(b))) <= tw::kKernelFitTolerance;
}

}  // namespace

int KrMCollectLoftFaceEdges(const KrMLoftResult *result, int n, const KrMLoftProfile *profiles,
                            std::vector<KrMLoftFaceEdges> *faces) {
  if (!result || !result->faces || n < 2 || !profiles) return KrMLoftBadInput;
  for (const KrMLoftFaceRecord *r = result->faces; r; r = r->next) {
    // Caps are not made from a section position, so they have no edges to compare.
    if (r->kind == KrMLoftFaceStartCap || r->kind == KrMLoftFaceEndCap) continue;
    KrMLoftFaceEdges collected{r->face, {}};
    for (int j = 0; j < r->originCount; ++j) {
      const KrMLoftFaceOrigin &o = r->origins[j];
      if (o.table != 1 || o.index < 0 || o.index >= n || o.position < 0 || o.position >= profiles[o.index].count)
        return KrMLoftBadInput;
      // The stored index addresses the entities directly; it is not the walking index that
      // KrMGetProfileEdge takes.
      int entity = profiles[o.index].entities[o.position];
      if (ClassOf(entity) == QZ_CLASS_fin) {
        QZ_tag_t edge = 0;
        if (int err = QZ_FIN_ask_edge(entity, &edge)) return err;
        entity = edge;
      } else if (ClassOf(entity) != QZ_CLASS_edge) {
        entity = 0;  // a point section: no edge to meet the neighbour's
      }
      collected.edges.push_back(entity);
    }
    faces->push_back(std::move(collected));
  }
  return TW_OK;
}

// Entry j of both lists must belong to the same section. One joint that is not parallel makes the
// whole join 0. Tangents (2,0,0) and (-3,0,0) are parallel but differ in length, so they lower the
// kind to 1.
int KrMClassifyFaceJoin(const std::vector<int> &a, const std::vector<int> &b, int *kind) {
  *kind = 0;
  if (a.size() != b.size() || a.size() < 2) return KrMLoftBadInput;
  bool parallel = true, equalSpeed = true;
  for (std::size_t j = 0; j < a.size(); ++j) {
    QZ_tag_t va[2] = {0, 0}, vb[2] = {0, 0};
    if (!a[j] || !b[j] || QZ_EDGE_ask_vertices(a[j], va) || QZ_EDGE_ask_vertices(b[j], vb)) return KrMLoftBadInput;
    // Two edges that share both vertices are compared at one of them, the last match found, which
    // is the second vertex of a[j].
    int shared = 0;
    for (QZ_tag_t x : va)
      for (QZ_tag_t y : vb)
        if (x && x == y) shared = x;
    TWPoint3 at;
    if (!shared || !KrMVertexPosition(shared, &at)) return KrMLoftBadInput;
    TWVector3 ta, tb;
    if (KrMGetEdgeTangentAtPoint(a[j], at, &ta, tw::kLinearTolerance) ||
        KrMGetEdgeTangentAtPoint(b[j], at, &tb, tw::kLinearTolerance))
      return KrMLoftBadInput;
    if (!Parallel(ta, tb)) parallel = false;
    if (std::fabs(TWLength(ta) - TWLength(tb)) > tw::kLinearTolerance) equalSpeed = false;
  }
  *kind = parallel ? (equalSpeed ? 2 : 1) : 0;
  return TW_OK;
}

// Rows are compared by index, so both surfaces need the same number of v vertices and v knots.
// Everything is checked before the model is touched, so a refusal leaves both faces as they were.
int KrMCheckBSurfTangency(int face, int previous) {
  const int s1 = FaceBSurf(face), s2 = FaceBSurf(previous);
  if (!s1 || !s2) return KrMLoftBadInput;
  const TWBSurfRecord first(s1), second(s2);
  if (!first.read || !second.read) return KrMLoftBadInput;
  const QZ_BSURF_sf_t &a = first.sf, &b = second.sf;
  if (a.u_degree != b.u_degree || a.n_v_vertices != b.n_v_vertices || a.n_v_knots != b.n_v_knots ||
      a.n_u_vertices < 2 || b.n_u_vertices < 2)
    return KrMLoftBadInput;
  // Face i starts where the face before it ends: first u column against last u column.
  const int last = b.n_u_vertices - 1;
  for (int j = 0; j < a.n_v_vertices; ++j) {
    if (TWDistance(first.At(0, j), second.At(last, j)) > tw::kLinearTolerance ||
        std::fabs(first.Weight(0, j) - second.Weight(last, j)) > tw::kLinearTolerance)
      return KrMLoftBadInput;
    // Both legs point away from the join, so on a smooth join they are opposite, which Parallel
    // accepts.
    if (!Parallel(first.At(1, j) - first.At(0, j), second.At(last - 1, j) - second.At(last, j)))
      return KrMLoftBadInput;
  }
  // Both faces go onto surfaces made afresh from their records.
  QZ_tag_t made[2] = {0, 0};
  if (QZ_BSURF_create(&a, &made[0]) || QZ_BSURF_create(&b, &made[1])) {
    for (QZ_tag_t m : made)
      if (m) TWDeleteScratch(m);
    return KrMLoftBadInput;
  }
  const QZ_tag_t faces[2] = {face, previous};
  // FaceBSurf accepted only faces that run with their surface, so the rebuilt surfaces go on with
  // the same sense.
  const QZ_logical_t senses[2] = {QZ_LOGICAL_true, QZ_LOGICAL_true};
  if (int err = QZ_TOPOL_detach_geom(2, faces)) return err;
  if (int err = QZ_FACE_attach_surfs(2, faces, made, senses)) return err;
  // Whichever surfaces no face uses now (the old ones, or the new ones where the faces took copies
  // of them) go.
  for (int surf : {s1, s2, static_cast<int>(made[0]), static_cast<int>(made[1])}) {
    TWKernelArray<QZ_tag_t> users;
    if (QZ_SURF_ask_faces(surf, users.count_out(), users.out()) == QZ_ERROR_no_errors && users.count() == 0)
      TWDeleteScratch(surf);
  }
  return TW_OK;
}

int KrMCheckLoftFaceTangency(const KrMLoftResult *result, int n, const KrMLoftProfile *profiles) {
  std::vector<KrMLoftFaceEdges> faces;
  if (KrMCollectLoftFaceEdges(result, n, profiles, &faces) || faces.empty()) return 0;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    // The faces are taken as a ring. In an open section the first and last edges share no vertex,
    // so that pair fails to classify and is passed over.
    const KrMLoftFaceEdges &here = faces[i], &before = faces[i == 0 ? faces.size() - 1 : i - 1];
    if (&here == &before) continue;
    int kind = 0;
    if (KrMClassifyFaceJoin(here.edges, before.edges, &kind) || kind == 0) continue;
    // The list has one edge per section, so this leaves out lofts between two sections, which are
    // ruled or circular.
    if (here.edges.size() > 2) (void)KrMCheckBSurfTangency(here.face, before.face);
  }
  return 0;
}
