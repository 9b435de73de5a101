// Corner treatment profiles (circle, slot, tapered slot, tilted rectangle) as closed planar wires,
// their extrusion into tool solids, and the reflection of a body in a plane.
#include "closecorner/corner_profiles.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "closecorner/corner_topology.h"
#include "closecorner/pending.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tolerances.h"

using namespace twcc;

namespace {

constexpr double kPi = 3.141592653589793;
// Length of both slot legs, measured from the ends of the arc and not from its centre.
constexpr double kLegLength = 20.0;
// Widest gap between neighbouring curve ends that Wire still joins.
constexpr double kWireTolerance = tw::kKernelFitTolerance;

QZ_VECTOR_t Q(const TWVector3 &v) { return QZ_VECTOR_t{{v.x, v.y, v.z}}; }
QZ_VECTOR_t Q(const TWPoint3 &p) { return QZ_VECTOR_t{{p.x, p.y, p.z}}; }
TWVector3 Scaled(const TWVector3 &v, double s) { return TWMathMakeVector(v.x * s, v.y * s, v.z * s); }
TWVector3 Sum(const TWVector3 &a, const TWVector3 &b) { return TWMathMakeVector(a.x + b.x, a.y + b.y, a.z + b.z); }
TWPoint3 At(const TWPoint3 &p, const TWVector3 &v) { return TWMathPointPlusVector(p, v); }

// The pieces of one profile, made and then joined into a wire; every curve is deleted at the end
// (the wire holds its own copies).
class ProfileCurves {
 public:
  // Runs on failure paths too, so a builder can return early without deleting the curves it has
  // made.
  ~ProfileCurves() {
    TWDeleteScratch(static_cast<int>(curves_.size()), curves_.data());
  }
  // The points must differ, since the line's direction comes from their difference.
  bool Line(const TWPoint3 &a, const TWPoint3 &b) {
    QZ_LINE_sf_t sf{};
    sf.basis_set.location = Q(a);
    sf.basis_set.axis = Q(Unit(TWMathPointDifference(b, a)));
    QZ_tag_t line = 0;
    if (QZ_LINE_create(&sf, &line)) return false;
    return Add(line, a, b);
  }
  // The arc of the circle (centre P, axis u2, reference perpendicular to u2 and v1) between a and b;
  // no points: the whole circle.
  bool Arc(const TWPoint3 &p, const TWVector3 &u2, const TWVector3 &v1, double r, const TWPoint3 *a = nullptr,
           const TWPoint3 *b = nullptr) {
    QZ_CIRCLE_sf_t sf{};
    sf.basis_set.location = Q(p);
    sf.basis_set.axis = Q(u2);
    const QZ_VECTOR_t axis = Q(u2), along = Q(v1);
    // The reference direction fixes where the circle's angle starts, and so which of the two arcs
    // between a and b Add picks. Parallel u2 and v1 give no such direction.
    if (QZ_VECTOR_perpendicular(&axis, &along, &sf.basis_set.ref_direction)) return false;
    sf.radius = r;
    QZ_tag_t circle = 0;
    if (QZ_CIRCLE_create(&sf, &circle)) return false;
    // Only a is tested, so a and b have to be passed together or both left out.
    if (!a) {
      // Stored before its interval is asked for, so that the destructor deletes the circle if that
      // call fails.
      curves_.push_back(circle);
      QZ_INTERVAL_t whole{};
      if (QZ_CURVE_ask_interval(circle, &whole)) return false;
      bounds_.push_back(whole);
      return true;
    }
    return Add(circle, *a, *b);
  }
  // Curve i is trimmed to interval i, so both lists must have grown in step. Disjoint pieces are
  // refused: the curves have to form one connected chain. Returns 0 on success, unlike the bool
  // methods above.
  int Wire(QZ_tag_t *wire) {
    QZ_CURVE_make_wire_body_o_t options{.o_t_version = 1, .tolerance = kWireTolerance, .allow_disjoint = QZ_LOGICAL_false};
    TWKernelArray<QZ_tag_t> edges;
    TWKernelArray<int> index;
    int n = 0;
    return QZ_CURVE_make_wire_body_2(static_cast<int>(curves_.size()), curves_.data(), bounds_.data(), &options, wire,
                                     &n, edges.out(), index.out())
               ? TW_E_FAIL
               : 0;
  }

 private:
  bool Add(QZ_tag_t curve, const TWPoint3 &a, const TWPoint3 &b) {
    curves_.push_back(curve);
    double ta = 0, tb = 0;
    const QZ_VECTOR_t pa = Q(a), pb = Q(b);
    // Unchecked: the points were made on the curve.
    (void)QZ_CURVE_parameterise_vector(curve, &pa, &ta);
    (void)QZ_CURVE_parameterise_vector(curve, &pb, &tb);
    // The interval must ascend, whichever way the points were given. On a circle this selects the
    // arc that does not cross the reference direction.
    bounds_.push_back(QZ_INTERVAL_t{{std::fmin(ta, tb), std::fmax(ta, tb)}});
    return true;
  }
  std::vector<QZ_tag_t> curves_;
  std::vector<QZ_INTERVAL_t> bounds_;
};

// Expects unit vectors square to each other; n completes the frame and is not normalised. For P at
// the origin, u1 = x, u2 = z, r = 2 and a = b = 0, n is y, A = (0, 2), B = (0, -2), C = (20, 2)
// and E = (20, -2).
int Slot(const TWPoint3 &p, const TWVector3 &u1, const TWVector3 &u2, double r, double a, double b, QZ_tag_t *wire) {
  const TWVector3 n = TWCross(u2, u1);
  // The legs take opposite signs of n, so positive angles spread them apart.
  const TWVector3 w1 = Unit(Sum(Scaled(u1, std::cos(a)), Scaled(n, std::sin(a))));
  const TWVector3 w2 = Unit(Sum(Scaled(u1, std::cos(b)), Scaled(n, -std::sin(b))));
  // Each arc end lies square to its own leg as seen from p, so the leg leaves the circle
  // tangentially at any tilt.
  const TWPoint3 A = At(p, Scaled(Unit(TWCross(u2, w1)), r));
  const TWPoint3 B = At(p, Scaled(Unit(TWCross(u2, w2)), -r));
  const TWPoint3 C = At(A, Scaled(w1, kLegLength)), E = At(B, Scaled(w2, kLegLength));
  ProfileCurves curves;
  if (!curves.Line(A, C) || !curves.Line(C, E) || !curves.Line(E, B) || !curves.Arc(p, u2, u1, r, &A, &B))
    return TW_E_FAIL;
  return curves.Wire(wire);
}

}  // namespace

int TWSMMakeCircleProfileWire(TWPoint3 p, TWVector3 v1, TWVector3 v2, double r, int *wire) {
  ProfileCurves curves;
  QZ_tag_t made = 0;
  // v1 only sets where the full circle's angle starts; it must not be parallel to v2.
  if (!curves.Arc(p, Unit(v2), Unit(v1), r) || curves.Wire(&made)) return TW_E_FAIL;
  *wire = made;
  return 0;
}

int TWSMMakeSlotProfileWire(TWPoint3 p, TWVector3 v1, TWVector3 v2, double r, int *wire) {
  // The slot's pocket runs straight: the tapered slot with both legs untilted.
  return TWSMMakeTaperedSlotProfileWire(p, v1, v2, r, 0, 0, wire);
}

int TWSMMakeTaperedSlotProfileWire(TWPoint3 p, TWVector3 v1, TWVector3 v2, double r, double a, double b, int *wire) {
  QZ_tag_t made = 0;
  if (Slot(p, Unit(v1), Unit(v2), r, a, b, &made)) return TW_E_FAIL;
  *wire = made;
  return 0;
}

int TWSMMakeTiltedRectangleProfileWire(TWPoint3 p, TWVector3 v1, TWVector3 v2, double a, double b, int *wire) {
  const TWVector3 u1 = Unit(v1), u2 = Unit(v2);
  const TWVector3 n = TWCross(u2, u1);
  // The sides run 45 degrees to either side of v1, so they are square to each other. With p at the
  // origin, v1 = x, v2 = z and a = b = 1.414, the corners are (0, 0), (1, 1), (2, 0) and (1, -1).
  const TWVector3 w1 = Unit(Sum(Scaled(u1, std::cos(kPi / 4)), Scaled(n, std::sin(kPi / 4))));
  const TWVector3 w2 = Unit(Sum(Scaled(u1, std::cos(kPi / 4)), Scaled(n, -std::sin(kPi / 4))));
  const TWPoint3 q1 = At(p, Scaled(w1, a)), q2 = At(q1, Scaled(w2, b)), q3 = At(q2, Scaled(w1, -a));
  ProfileCurves curves;
  QZ_tag_t made = 0;
  if (!curves.Line(p, q1) || !curves.Line(q1, q2) || !curves.Line(q2, q3) || !curves.Line(q3, p) ||
      curves.Wire(&made))
    return TW_E_FAIL;
  *wire = made;
  return 0;
}

// a and b are angles for the tapered slot but side lengths for the rectangle, which ignores r.
int TWSMMakeCornerTreatmentProfile(unsigned type, TWPoint3 p, TWVector3 v1, TWVector3 v2, double r, double a, double b,
                                   int *wire) {
  switch (type) {
    case TWSMCornerProfileCircle:
      return TWSMMakeCircleProfileWire(p, v1, v2, r, wire);
    case TWSMCornerProfileSlot:
      return TWSMMakeSlotProfileWire(p, v1, v2, r, wire);
    case TWSMCornerProfileTaperedSlot:
      return TWSMMakeTaperedSlotProfileWire(p, v1, v2, r, a, b, wire);
    case TWSMCornerProfileRectangle:
      return TWSMMakeTiltedRectangleProfileWire(p, v1, v2, a, b, wire);
    // Success with *wire untouched: a caller must preset it to tell this case from a made profile.
    default:
      return 0;
  }
}

int TWSMExtrudeProfileWire(int wire, TWVector3 direction, double start, double end, int *solid) {
  TWKernelArray<QZ_tag_t> edges;
  int n = 0;
  // The circle profile has one edge and the others four. This is tested before the wire is
  // changed.
  if (QZ_BODY_ask_edges(wire, &n, edges.out()) || n < 1 || n > 4) return TW_E_FAIL;
  const int shared = -1;
  const QZ_logical_t sense = QZ_LOGICAL_true;
  QZ_tag_t face = 0;
  const QZ_tag_t first = edges[0];
  // From here on the wire body is a sheet, even if a later step fails. It is not deleted here and
  // stays with the caller.
  if (QZ_EDGE_make_faces_from_wire(1, &first, &sense, &shared, &face) || !face) return TW_E_FAIL;
  int check = 0;
  if (QZ_FACE_attach_surf_fitting(face, QZ_LOGICAL_false, &check)) return TW_E_FAIL;
  QZ_BODY_extrude_o_t options{};
  options.o_t_version = 1;
  // The kernel takes an unsigned distance and a forward flag, so the sign is split off. Start -1
  // and end 3 give one unit backward and three forward, a solid 4 deep.
  options.start_bound = QZ_bound_def_t{QZ_bound_type_distance_c, start >= 0 ? QZ_LOGICAL_true : QZ_LOGICAL_false,
                                       std::fabs(start)};
  options.end_bound = QZ_bound_def_t{QZ_bound_type_distance_c, end >= 0 ? QZ_LOGICAL_true : QZ_LOGICAL_false,
                                     std::fabs(end)};
  // Normalised, so the depth depends on start and end alone and not on the length of direction.
  const QZ_VECTOR_t path = Q(Unit(direction));
  QZ_tag_t body = 0;
  if (QZ_BODY_extrude(wire, &path, &options, &body, nullptr, nullptr) || !body) return TW_E_FAIL;
  *solid = body;
  return 0;
}

int TWSMReflectBody(int body, TWPoint3 point, TWVector3 normal) {
  // A zero normal defines no plane and cannot be normalised.
  if (TWMathIsZeroVector(normal)) return TW_E_FAIL;
  const QZ_VECTOR_t at = Q(point), n = Q(Unit(normal));
  CTWScratchEntity mirror;
  if (QZ_TRANSF_create_reflection(&at, &n, mirror.Out())) return TW_E_FAIL;
  // The body is changed in place and keeps its tag. With the plane through (1, 0, 0) square to x,
  // a vertex at (3, 0, 0) moves to (-1, 0, 0).
  return QZ_BODY_transform(body, mirror.Get(), tw::kLinearTolerance) ? TW_E_FAIL : 0;
}
