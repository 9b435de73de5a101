/*
 * Builds crown arcs, covering sheets and reach vectors, and answers contact questions about lines,
 * planes and bodies. Apart from the scalar wrapper around the box extent, the public functions do
 * not call one another, and they share no state, just the small helpers that turn raw triples into
 * unit vectors and back. Arguments are checked first, results are worked out in locals, and the
 * caller's result is written near the end, after the library calls have succeeded. Success codes
 * differ: the arc and sheet builders return 0, the extent and line tests return 1 or true, and the
 * contact test mixes its answer with error codes.
 */
#include "featurecore/crown_arc.h"

#include <algorithm>
#include <cmath>

#include <qz/qz.h>
#include <qz/qz_range.h>

#include <cstdio>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tw_math.h"
#include "diagnostics/services.h"

namespace {


TWVector3 Unit(const double p[3]) {
  const TWDirection3 d = TWMathMakeDirection(p[0], p[1], p[2]);
  return TWMathMakeVector(d.x, d.y, d.z);
}


void Store(const TWVector3 &v, double out[3]) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}

// A divisor below the linear tolerance would make an infinite radius.
bool Divisible(double d) { return std::fabs(d) > tw::kLinearTolerance; }

// sqrt(r^2 - x^2), refused when x lies beyond the radius.
bool Leg(double r, double x, double *out) {
  const double q = r * r - x * x;
  // Written as a negated comparison so that a NaN is refused along with a negative difference.
  if (!(q >= 0.0)) return false;
  *out = std::sqrt(q);
  return true;
}

}  // namespace

int TWComputeCrownArc(const double start[3], const double crown[3], const double side[3], const double end[3],
                      double a, int kind, bool radiusGiven, double v, bool takeoff, double t, TWGCurve *arc) {
  if (!start || !crown || !side || !end || !arc) return TW_E_INVALIDARG;
  const TWVector3 n = Unit(crown), s = Unit(side);
  // Side cross crown: a positive turn about this axis carries the side direction toward the crown
  // direction. It is normalised again because the product is shorter than one when the two inputs
  // are not perpendicular.
  TWVector3 axis = TWCross(s, n);
  const TWDirection3 ad = TWMathMakeDirection(axis.x, axis.y, axis.z);
  axis = TWMathMakeVector(ad.x, ad.y, ad.z);
  const TWVector3 reversedAxis = -axis;
  const TWVector3 P = TWVectorFrom(start), Q = TWVectorFrom(end);

  double R = 0.0;
  TWVector3 C{}, E{}, turn{};
  // An angle at or below the tolerance is handled as no takeoff, by the tangent construction in
  // the else branch.
  if (takeoff && t > tw::kLinearTolerance) {
    // T is the height that the straight takeoff line reaches over the span, and L is its length.
    const double T = a * std::tan(t), L = a / std::cos(t);
    const double st = std::sin(t), ct = std::cos(t);
    double g = 0.0, leg = 0.0;
    if (radiusGiven) {
      R = v;
      if (kind == kTWCrownArcKindUp) {
        if (!Leg(R, a + R * st, &leg)) return TW_E_FAIL;
        g = R * ct - leg;
      } else {
        if (!Leg(R, a - R * st, &leg)) return TW_E_FAIL;
        g = leg - R * ct;
      }
    } else {
      const double h = v;
      g = h;
      double gCheck = 0.0;
      if (kind == kTWCrownArcKindUp) {
        // The radius follows from requiring the circle to leave P at angle t and pass through the
        // point at span a and height h. With a = 4, tan t = 0.75 and h = 4: T = 3, L = 5, d = 8, R
        // = 5 * 32 / 8 = 20. At h = T the end lies on the takeoff line itself, d is zero and no
        // circle exists.
        const double d = 2.0 * a * (h > T ? h - T : T - h);
        if (!Divisible(d)) return TW_E_FAIL;
        R = L * (h * h + a * a) / d;
        if (!Leg(R, a + R * st, &leg)) return TW_E_FAIL;
        gCheck = R * ct - leg;
      } else {
        const double d = 2.0 * a * (h + T);
        if (!Divisible(d)) return TW_E_FAIL;
        R = L * (h * h + a * a) / d;
        if (!Leg(R, a - R * st, &leg)) return TW_E_FAIL;
        gCheck = leg - R * ct;
      }
      // Recomputing the rise from R catches requests that need the other crossing of the circle.
      // In the example above the leg is sqrt(400 - 256) = 12 and the rise 16 - 12 = 4, which
      // agrees. With h = 12 the radius is about 11.11 and the recomputed rise about 5.78, so the
      // request fails.
      if (std::fabs(std::fabs(h) - std::fabs(gCheck)) > tw::kLinearTolerance) return TW_E_FAIL;
    }
    if (!std::isfinite(R) || !std::isfinite(g) || a > R) return TW_E_FAIL;
    if (kind == kTWCrownArcKindUp && T < g) {
      // The centre sits at distance R from P, square to the takeoff direction. For R = 20, sin t =
      // 0.6 and cos t = 0.8 that is 16 along the crown and 12 back against the side direction.
      C = P + ((R * ct) * n + (-R * st) * s);
      E = Q + g * n;
      turn = axis;
    } else if (kind == kTWCrownArcKindUp) {
      C = P + ((-R * ct) * n + (R * st) * s);
      E = Q + g * n;
      turn = reversedAxis;
    } else {
      C = P + ((-R * ct) * n + (R * st) * s);
      E = Q - g * n;
      turn = reversedAxis;
    }
  } else {
    if (radiusGiven) {
      R = v;
    } else {
      if (!Divisible(2.0 * v)) return TW_E_FAIL;
      // Radius of a circle from its rise and span: a = 4 and v = 2 give 20 / 4 = 5, and then leg =
      // 3 and g = 2. A rise of zero is a straight line and was refused above.
      R = (v * v + a * a) / (2.0 * v);
    }
    if (!std::isfinite(R) || a > R) return TW_E_FAIL;
    double leg = 0.0;
    if (!Leg(R, a, &leg)) return TW_E_FAIL;
    const double g = R - leg;
    // The leg formula yields the shallow arc, whose rise is at most the radius. With a = 2 and v =
    // 4 the radius is 2.5 but the rise comes back as 1, so a rise larger than the span ends here.
    if (!radiusGiven && std::fabs(std::fabs(g) - std::fabs(v)) > tw::kLinearTolerance) return TW_E_FAIL;
    E = Q + g * n;
    if (kind == kTWCrownArcKindCentreBelowEnd) {
      // With the centre straight below E the arc is level at its end; with the centre straight
      // above P, in the other branch, it is level at its start. The turn axis flips with the side
      // the centre is on, so that both run from P toward the side direction.
      C = E - R * n;
      turn = reversedAxis;
    } else {
      C = P + R * n;
      turn = axis;
    }
  }

  double e[3], c[3], ax[3];
  Store(E, e);
  Store(C, c);
  Store(turn, ax);
  // Built in a local so that *arc stays untouched when the library refuses the data.
  TWGCurve made{};
  if (TWGMakeArc(start, e, R, ax, c, &made) != TWG_OK) return TW_E_FAIL;
  *arc = made;
  return 0;
}

int TWMakePlanarSheetCoveringBox(const TWPlaneFrame &frame, const double box[6], double f, int *sheet) {
  if (!box || !sheet) return QZ_ERROR_bad_argument;
  double d = 0.0;
  // The three low bits of i choose low or high for x, y and z, which visits the eight corners.
  for (int i = 0; i < 8; ++i) {
    const double corner[3] = {box[(i & 1) ? 3 : 0], box[(i & 2) ? 4 : 1], box[(i & 4) ? 5 : 2]};
    const double dx = corner[0] - frame.origin[0], dy = corner[1] - frame.origin[1], dz = corner[2] - frame.origin[2];
    d = std::max(d, std::sqrt(dx * dx + dy * dy + dz * dz));
  }
  QZ_PLANE_sf_t sf{};
  for (int k = 0; k < 3; ++k) {
    sf.basis_set.location.coord[k] = frame.origin[k];
    sf.basis_set.axis.coord[k] = frame.normal[k];
    sf.basis_set.ref_direction.coord[k] = frame.xdir[k];
  }
  QZ_tag_t plane = 0;
  int err = QZ_PLANE_create(&sf, &plane);
  if (err) return err;
  // The square is centred on the frame origin with half side f * d. For a farthest corner at
  // distance 5 and f = 1 it runs from -5 to 5 both ways. No corner's projection lies farther out
  // than d, so a factor of at least 1 covers the box as seen along the normal.
  const QZ_UVBOX_t uv{{-f * d, -f * d, f * d, f * d}};
  QZ_tag_t body = 0;
  err = QZ_SURF_make_sheet_body(plane, &uv, &body);
  // Placed ahead of the error test so that it runs whether or not the sheet was made.
  TWDeleteScratch(plane);
  if (err) return err;
  *sheet = body;
  return 0;
}

int TWGetBoxExtentAlongDirection(const TWBoxExtentArgs *args) {
  if (!args || !args->origin || !args->direction || !args->vector) return 0;
  if (args->percent < 0.0) return 0;
  const TWVector3 u = Unit(args->direction);
  if (TWMathIsZeroVector(u)) return 0;
  double dir[3];
  Store(u, dir);
  QZ_BOX_t box;
  if (QZ_TOPOL_find_box(args->entity, &box) != 0) return 0;

  double best[3] = {0.0, 0.0, 0.0};
  // A corner has to lie beyond this parameter to count; if none does, found stays false and the
  // call returns 0.
  double bestParam = -999999.0;
  bool found = false;
  for (int i = 0; i < 8; ++i) {
    const double corner[3] = {box.coord[(i & 1) ? 3 : 0], box.coord[(i & 2) ? 4 : 1], box.coord[(i & 4) ? 5 : 2]};
    double foot[3], param = 0.0;
    if (TWGProjectPointOnLine(corner, args->origin, dir, -9999999.0, 9999999.0, foot, &param) != TWG_OK) return 0;
    if (param > bestParam) {
      bestParam = param;
      std::copy(foot, foot + 3, best);
      found = true;
    }
  }
  if (!found) return 0;
  const TWPoint3 o = TWMathMakePoint(args->origin[0], args->origin[1], args->origin[2]);
  TWPoint3 reach = TWMathMakePoint(best[0], best[1], best[2]);
  // The farthest foot coincides with the origin, so one unit along the direction stands in for it;
  // the length is a divisor below and must not be zero.
  if (TWMathPointsEqual(reach, o)) reach = TWMathPointPlusVector(o, u);
  TWVector3 vec = TWMathPointDifference(reach, o);
  // When the whole box lies behind the origin, the best foot does too. With corners from -5 to -2
  // along the direction the foot is at -2, and the vector is turned to point forward with length
  // 2.
  if (TWDot(vec, u) < 0.0) vec = -vec;

  const double dx = box.coord[3] - box.coord[0], dy = box.coord[4] - box.coord[1], dz = box.coord[5] - box.coord[2];
  const double diagonal = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Adds percent of the diagonal to the length while keeping the direction: length 10, diagonal 20
  // and 50 percent give a factor of 20 * 50 / 100 / 10 + 1 = 2, hence length 20.
  vec = (diagonal * args->percent / 100.0 / TWMathLength(vec) + 1.0) * vec;
  Store(vec, args->vector);
  return 1;
}

int TWGetVectorExtentOfBox(int entity, double ox, double oy, double oz, double dx, double dy, double dz,
                           double percent, double vector[3]) {
  const double origin[3] = {ox, oy, oz}, direction[3] = {dx, dy, dz};
  double out[3];
  TWBoxExtentArgs args{entity, origin, direction, percent, out};
  // The result goes to a local because the called function refuses a null vector, while here the
  // caller may pass one just to learn whether an extent exists.
  if (!TWGetBoxExtentAlongDirection(&args)) return 0;
  if (vector) std::copy(out, out + 3, vector);
  return 1;
}

bool TWIsLineAlongPlaneNormal(const TWPlaneFrame &plane, const TWPointDirectionLine &line, const char *sameSense,
                              int *failFlag) {
  const TWVector3 d = Unit(line.direction), n = Unit(plane.normal);
  const bool same = TWMathVectorsEqual(d, n) != 0;
  const bool opposite = TWMathVectorsEqual(d, -n) != 0;
  if (sameSense && *sameSense) {
    if (!same) return false;
  } else if (!same && !opposite) {
    return false;
  }
  double foot[3];
  const int fail = TWGProjectPointOnPlane(line.point, plane, foot);
  // Reached once the direction test has passed; an earlier return leaves *failFlag as the caller
  // set it.
  if (failFlag) *failFlag = fail;
  if (fail != TWG_OK) return false;
  return TWMathPointsEqual(TWMathMakePoint(foot[0], foot[1], foot[2]),
                           TWMathMakePoint(line.point[0], line.point[1], line.point[2])) != 0;
}

int TWIsLineNormalToPlanarFace(int face, const TWPointDirectionLine &line) {
  QZ_tag_t surf = 0;
  if (QZ_FACE_ask_surf(face, &surf) != 0 || surf == 0) return 0;
  QZ_class_t cls = 0;
  if (QZ_ENTITY_ask_class(surf, &cls) != 0 || cls != QZ_CLASS_plane) return 0;
  QZ_PLANE_sf_t sf;
  if (QZ_PLANE_ask(surf, &sf) != 0) return 0;
  const TWVector3 d = Unit(line.direction), n = Unit(sf.basis_set.axis.coord);
  if (!TWMathVectorsEqual(d, n) && !TWMathVectorsEqual(d, -n)) return 0;
  const TWPoint3 p = TWMathMakePoint(line.point[0], line.point[1], line.point[2]);
  const double *o = sf.basis_set.location.coord;
  if (TWMathPointsEqual(p, TWMathMakePoint(o[0], o[1], o[2]))) return 1;
  const QZ_VECTOR_t pos{{line.point[0], line.point[1], line.point[2]}};
  QZ_UV_t uv;
  // The parameters themselves are discarded; the return code alone decides the answer.
  return QZ_SURF_parameterise_vector(surf, &pos, &uv) == 0 ? 1 : 0;
}

int TWDoesLinearCurveTouchBody(int curveCount, const TWGCurve *curves, int body) {
  if (curveCount != 1 || !curves || curves[0].kind != TWG_CURVE_LINE) return 0;
  double a[3], b[3];
  if (TWGCurveEndPoints(curves[0], a, b) != TWG_OK) return 0;
  const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const TWVector3 d = Unit(ab);
  if (TWMathIsZeroVector(d)) return 0;
  // Both ends move outward by the tolerance, so a segment that stops just short of the body still
  // reaches it.
  const TWVector3 from = TWVectorFrom(a) - tw::kLinearTolerance * d;
  const TWVector3 to = TWVectorFrom(b) + tw::kLinearTolerance * d;
  const QZ_LINE_sf_t sf{{{{from.x, from.y, from.z}}, {{d.x, d.y, d.z}}}};
  QZ_tag_t line = 0;
  int err = QZ_LINE_create(&sf, &line);
  if (err) return err;
  const QZ_VECTOR_t start{{from.x, from.y, from.z}}, end{{to.x, to.y, to.z}};
  QZ_INTERVAL_t interval;
  err = QZ_CURVE_find_vector_interval(line, &start, &end, &interval);
  if (err) {
    TWPrintMessage("Failed QZ_CURVE_find_vector_interval");
    TWDeleteScratch(line);
    return err;
  }
  // The bounded line as a wire, ranged against the body.
  QZ_tag_t wire = 0;
  err = QZ_CURVE_make_wire_body(1, &line, &interval, &wire);
  if (err) {
    TWDeleteScratch(line);
    return err;
  }
  QZ_range_o_t options{};
  options.o_t_version = 2;
  options.opt_level = QZ_range_opt_minimum_c;
  options.result_kind = QZ_range_report_entities_c;
  QZ_range_r_t range{};
  err = QZ_TOPOL_range(body, wire, &options, &range);
  int result = 0;
  if (err) {
    TWPrintMessage("Failed QZ_TOPOL_range_geom");
    result = err;
  } else if (range.result != QZ_range_result_found_c) {
    TWPrintMessage("Failed QZ_TOPOL_range_geom");
    result = 3;
  } else if (range.distance <= tw::kLinearTolerance) {
    QZ_class_t cls = 0;
    // Contact where the first end of the range is neither a face nor an edge, such as a vertex,
    // leaves the result at 0.
    const bool onFaceOrEdge = QZ_ENTITY_ask_class(range.end[0].entity, &cls) == 0 &&
                              (cls == QZ_CLASS_face || cls == QZ_CLASS_edge);
    if (onFaceOrEdge) {
      QZ_range_r_t atStart{};
      err = QZ_TOPOL_range_vector(body, &start, &options, &atStart);
      result = err ? err : (atStart.result == QZ_range_result_found_c ? 1 : 0);
    }
  }
  TWDeleteScratch(wire);
  return result;
}
