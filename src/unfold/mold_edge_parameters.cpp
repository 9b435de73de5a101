/*
 * Measures bends on their cylinders and tidies developed loops, through three entry points that
 * share no state. The bend query finds which surface parameter runs round the cylinder, turns the
 * mid points of two mold edges into values of it, then orders and unwraps them against the face
 * box. The period shift compares each curve with its predecessor in that one's already shifted
 * place, so the curves have to arrive in loop order.
 */
#include "unfold/mold_edge_parameters.h"

#include <qz/qz.h>

#include <cmath>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "kernelaccess/entity_class.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/sm_distances.h"

namespace {

constexpr double kTwoPi = 2 * tw::kPi;

struct AngularCoordinate {
  int surface;
  int index;  // 0 for u, 1 for v
};

// The angular coordinate of the point on the cylinder; with retry, a point the kernel finds off
// the surface is first moved onto it.
bool AngleOf(const AngularCoordinate &c, const double point[3], bool retry, double *angle) {
  QZ_VECTOR_t p{{point[0], point[1], point[2]}};
  QZ_UV_t uv{};
  int err = QZ_SURF_parameterise_vector(c.surface, &p, &uv);
  if (err == QZ_ERROR_not_on_surface && retry) {
    double on[3];
    if (TWSMProjectPointOnEntity(c.surface, point[0], point[1], point[2], on)) return false;
    p = QZ_VECTOR_t{{on[0], on[1], on[2]}};
    err = QZ_SURF_parameterise_vector(c.surface, &p, &uv);
  }
  if (err) return false;
  *angle = uv.param[c.index];
  return true;
}

bool MidPointAngle(const AngularCoordinate &c, int edge, bool retry, double *angle) {
  double mid[3] = {0, 0, 0};
  // The mid point's own status is not looked at: a failure shows in the parameterisation.
  (void)TWSMGetEdgeMidPoint(edge, mid);
  return AngleOf(c, mid, retry, angle);
}

}  // namespace

int TWSMGetBendMoldEdgeParameters(int bendFace, int otherFace, double *p1, double *p2, int *atFirst) {
  if (!p1 || !p2 || !atFirst) return 0;
  int surface = 0;
  QZ_CYL_sf_t cylinder{};
  QZ_UVBOX_t surfaceBox{}, faceBox{};
  if (!TWSMHasSMBendAttribute(bendFace, nullptr) || QZ_FACE_ask_surf(bendFace, &surface) || !surface ||
      !TWIsEntityOfClass(surface, QZ_CLASS_cyl) || QZ_CYL_ask(surface, &cylinder) ||
      QZ_SURF_ask_uvbox(surface, &surfaceBox) || QZ_FACE_find_uvbox(bendFace, &faceBox))
    return 0;
  // The angle is the parameter whose full range spans one turn; if u's does not, v is taken
  // without a test of its own. The box holds u low, v low, u high, v high, so index and index + 2
  // give one parameter's two ends.
  const bool uTurns = std::fabs(kTwoPi - std::fabs(surfaceBox.param[2] - surfaceBox.param[0])) < tw::kLinearTolerance;
  const AngularCoordinate c{surface, uTurns ? 0 : 1};
  const double lo = faceBox.param[c.index], hi = faceBox.param[c.index + 2];

  TAG_LIST edges;
  if (!query_topology(bendFace, TWEdgeClass, &edges)) return 0;
  int m1 = 0, m2 = 0;
  // Collinear mold edges count as one side of the bend, so the second edge is the first one found
  // on another line.
  for (int e : edges.to_vector()) {
    if (!TWSMIsMoldEdge(e)) continue;
    if (!m1) m1 = e;
    else if (!TWSMAreLinearEdgesCollinear(e, m1)) {
      m2 = e;
      break;
    }
  }
  if (m1 && m2) {
    if (!MidPointAngle(c, m1, true, p1) || !MidPointAngle(c, m2, true, p2)) return 0;
    // Distance from the low end the shorter way round the cylinder: with lo 0.1, an angle of 6.2
    // is 6.1 away directly but only 0.18 across the seam.
    const auto fromLow = [lo](double x) {
      const double d = std::fabs(lo - x);
      return d > tw::kPi ? kTwoPi - d : d;
    };
    if (fromLow(*p1) > fromLow(*p2)) std::swap(*p1, *p2);
    // On a face that crosses the seam the far edge comes back a turn too low. With a box from 5.5
    // to 7.07, edges at 5.5 and 0.79 lie 0 and 1.57 from the low end, so they keep their order and
    // 0.79 becomes 7.07.
    if (hi > kTwoPi - tw::kLinearTolerance && *p1 > *p2) *p2 += kTwoPi;
  } else {
    *p1 = lo;
    *p2 = hi;
  }
  int common = 0;
  if (otherFace && TWSMFindCommonEdgeOfFaces(bendFace, otherFace, &common) == TW_OK) {
    double angle = 0;
    if (!MidPointAngle(c, common, false, &angle)) return 0;
    *atFirst = std::fabs(angle - *p1) < tw::kLinearTolerance ? 1 : 0;
  }
  return 1;
}

bool TWSMGetOuterLoopOfFace(int face, int *loop) {
  if (!loop) return false;
  *loop = 0;
  std::vector<int> loops;
  if (TWAskKernelList(QZ_FACE_ask_loops, face, &loops)) return false;
  // A sole loop is accepted whatever its type; the type only serves to choose among several.
  if (loops.size() == 1) {
    *loop = loops.front();
    return true;
  }
  for (int l : loops) {
    int type = 0;
    if (QZ_LOOP_ask_type(l, &type)) return false;
    if (type == QZ_LOOP_type_outer_c || type == QZ_LOOP_type_likely_outer_c) {
      *loop = l;
      return true;
    }
  }
  return false;
}

namespace {

// Ends of the curve over its interval.
bool CurveEnds(int curve, const double interval[2], double start[3], double end[3]) {
  QZ_VECTOR_t s{}, e{};
  if (QZ_CURVE_eval(curve, interval[0], 0, &s) || QZ_CURVE_eval(curve, interval[1], 0, &e)) return false;
  for (int i = 0; i < 3; ++i) {
    start[i] = s.coord[i];
    end[i] = e.coord[i];
  }
  return true;
}

double Gap(const double a[3], const double b[3], double shift) {
  return TWGetDistanceBetweenPoints(a[0] + shift, a[1], a[2], b[0], b[1], b[2]);
}

// Whether one end of the curve, shifted along x, meets one end of its predecessor.
bool Meets(const double cs[3], const double ce[3], const double ps[3], const double pe[3], double shift,
           double tolerance, bool inclusive) {
  // Both ends are tried against both, so neighbouring curves may run in opposite directions.
  for (const double *c : {cs, ce})
    for (const double *p : {ps, pe}) {
      const double g = Gap(c, p, shift);
      if (inclusive ? g <= tolerance : g < tolerance) return true;
    }
  return false;
}

}  // namespace

int TWSMShiftLoopCurvesByPeriod(int n, int *curves, const double *intervals, const int *keys, int startKey,
                                double x) {
  if (n < 1 || !curves || !intervals || !keys) return TW_E_FAIL;
  const double tolerance = 10 * tw::kLinearTolerance;
  int s = -1;
  for (int i = 0; i < n && s < 0; ++i)
    if (keys[i] == startKey) s = i;
  if (s < 0) return TW_E_FAIL;
  double ps[3], pe[3];
  if (!CurveEnds(curves[s], intervals + 2 * s, ps, pe)) return TW_E_FAIL;
  CTWScratchBody translation;  // the latest shift's, deleted when replaced and on every exit
  for (int m = 1; m < n; ++m) {
    const int k = (s + m) % n;
    double cs[3], ce[3];
    if (!CurveEnds(curves[k], intervals + 2 * k, cs, ce)) return TW_E_FAIL;
    if (!Meets(cs, ce, ps, pe, 0.0, tolerance, true)) {
      // With x = 5 the shifts tried are -62.8, -31.4, 31.4 and 62.8, and the first that closes the
      // gap wins. When none does, the curve stays where it is and the walk goes on without an
      // error.
      for (int j : {-4, -2, 2, 4}) {
        const double delta = j * tw::kPi * x;
        if (!Meets(cs, ce, ps, pe, delta, tolerance, false)) continue;
        translation.Reset();
        const QZ_VECTOR_t shift{{delta, 0, 0}};
        QZ_tag_t moved = 0;
        if (QZ_TRANSF_create_translation(&shift, translation.Out()) ||
            QZ_GEOM_transform(curves[k], translation.Get(), tw::kLinearTolerance, &moved))
          return TW_E_FAIL;
        curves[k] = moved;
        // The next curve is compared with these ends, so they must follow the moved copy;
        // otherwise a run of curves beyond the seam would not shift together.
        cs[0] += delta;
        ce[0] += delta;
        break;
      }
    }
    for (int i = 0; i < 3; ++i) {
      ps[i] = cs[i];
      pe[i] = ce[i];
    }
  }
  return TW_OK;
}
