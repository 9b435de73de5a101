/*
 * Builds the local frames and neutral-surface data used to lay bends flat, and carries axis
 * attributes from one face to another. The frame functions read a start point and two directions
 * from the kernel and hand them to ToLocal, which takes the point to the origin and the directions
 * to fixed local ones. TWSMSetupBendDRSData makes a temporary sheet of the bend's surface, lets
 * SetupFromSheet derive the data from its straight boundaries, and stores them on the bend's
 * attribute. Kernel calls give 0 on success, while the int functions here, apart from the point
 * projection, give nonzero.
 */
#include "unfold/bend_frames.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "featurecore/curve_surface_geometry.h"
#include "kernelaccess/face_normals.h"
#include "base/kernel_array.h"
#include "base/vector_values.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/frames.h"

namespace {

constexpr double kFarHit = 100000.0;     // a hit farther than this counts as a miss
constexpr double kUnboundedParam = 1000.0;  // a parameter box beyond this is the whole surface

// A vector no longer than the linear tolerance comes back as it is, so nothing is divided by a
// length near zero, but the result is then not of unit length. (3, 4, 0) gives (0.6, 0.8, 0).
TWVector3 Unit(const TWVector3 &v) {
  const double l = TWMathLength(v);
  return l > tw::kLinearTolerance ? TWMathMakeVector(v.x / l, v.y / l, v.z / l) : v;
}
const TWPoint3 kOrigin = TWMathMakePoint(0, 0, 0);

// The directions are paired: first goes to localFirst and second to localSecond, so both pairs
// must enclose the same angle. The callers here pass perpendicular pairs.
int ToLocal(TWPoint3 origin, TWVector3 first, TWVector3 second, TWVector3 localFirst, TWVector3 localSecond,
            TWTmat *out) {
  TWInitIdentityTmat(out);
  return TWSMCreateFrameToFrameTransform(origin, first, second, kOrigin, localFirst, localSecond, out);
}

// The ends of one straight boundary of the sheet face in the sense of its fin there, and the
// face normal at its middle.
bool BoundaryEnds(int sheetFace, int edge, double first[3], double second[3], double normal[3]) {
  // The ends are ordered by the fin and not by the edge itself: for a negative fin on an edge from
  // p to q, first is q and second is p. In the condition below, the negated helpers answer nonzero
  // for success and the others zero.
  double start[3], end[3], mid[3];
  int fin = 0;
  QZ_logical_t positive = QZ_LOGICAL_true;
  if (!TW_EDGE_ask_end_points(edge, start, end) || TWSMGetFinOfEdgeOnFace(edge, sheetFace, &fin) ||
      QZ_FIN_is_positive(fin, &positive) || TWSMGetEdgeMidPoint(edge, mid) ||
      !TWGetFaceNormalAtPoint(sheetFace, mid, normal))
    return false;
  TWCopyXYZ(first, positive ? start : end);
  TWCopyXYZ(second, positive ? end : start);
  return true;
}

// The neutral-surface offset of a bend: from the inner face k T, from the outer (1 - k) T.
bool NeutralOffset(int bend, int body, double *offset) {
  // props is filled twice, and the value from TWSMGetSMProps is the one tested. With thickness 2
  // and k 0.4 the offset is 0.8 when bit 0x02 is set and 1.2 when it is not; the two add up to the
  // thickness.
  double radius = 0, k = 0, angle = 0, thickness = 0;
  int props = 0, kind = 0;
  if (!TWSMGetBendParams(bend, &radius, &k, &angle, &props, &kind) || TWSMGetPartThickness(body, &thickness) ||
      TWSMGetSMProps(bend, &props) < 0)
    return false;
  *offset = props & 0x02 ? k * thickness : (1 - k) * thickness;
  return true;
}

// The straight boundaries and the neutral surface of a sheet of the bend's surface; the sheet
// is the caller's.
int SetupFromSheet(int bend, int body, int sheet, int surface, bool sense, TWSMDRSData *data, TWTmat *out) {
  int face = 0;
  if (QZ_BODY_ask_first_face(sheet, &face)) return 0;
  TWKernelArray<int> edges;
  int n = 0;
  if (QZ_BODY_ask_edges(sheet, &n, edges.out())) return 0;
  double a[3], b[3], c[3], d[3], nA[3], nC[3];
  int used = 0;
  // Curved edges are passed over and the first two straight ones are taken in the kernel's order,
  // as a-b and then c-d. A sheet with fewer than two is refused.
  for (int i = 0; i < n && used < 2; ++i) {
    if (!TWSMIsEdgeEffectivelyLinear(edges[i])) continue;
    if (!(used == 0 ? BoundaryEnds(face, edges[i], a, b, nA) : BoundaryEnds(face, edges[i], c, d, nC))) return 0;
    ++used;
  }
  if (used < 2) return 0;
  // d1 and d2 are perpendicular to their boundary and tangent to the surface there. With normal
  // (0, 0, 1) and a - b along (0, 1, 0), d1 is (-1, 0, 0). Both follow the fin order of the ends,
  // so swapping the ends of one boundary would reverse its vector.
  const TWVector3 d1 = Unit(TWCross(TWVectorFrom(nA), Unit(TWMathMakeVector(a[0] - b[0], a[1] - b[1], a[2] - b[2]))));
  const TWVector3 u2 = Unit(TWMathMakeVector(c[0] - d[0], c[1] - d[1], c[2] - d[2]));
  const TWVector3 d2 = Unit(TWCross(TWVectorFrom(nC), u2));
  // The origin is the end with the lower model y, or c when both are level. For c at y = 5 and d
  // at y = 0, u2 is (0, 1, 0) and the origin is d.
  const TWPoint3 origin = u2.y > 0 ? TWPointFrom(d) : TWPointFrom(c);
  // The transform is made before the ends are shifted below, so its origin lies on the bend's own
  // surface and not on the neutral one.
  if (!ToLocal(origin, TWVectorFrom(nC), u2, TWMathMakeVector(0, 0, 1), TWMathMakeVector(0, 1, 0), out)) return 0;

  double offset = 0;
  if (!NeutralOffset(bend, body, &offset)) return 0;
  // The ends go the same way as the offset sheet, so that they lie on the neutral surface.
  for (int k = 0; k < 3; ++k) {
    // With an offset of 0.8 and a normal of (0, 0, 1), an end at z = 10 moves to z = 9.2.
    c[k] -= offset * nC[k];
    d[k] -= offset * nC[k];
    a[k] -= offset * nA[k];
    b[k] -= offset * nA[k];
  }
  // The sheet's normal is the face's: against the surface's when the face runs against it.
  // The surface is offset directly, as a sheet with free edges is not offset by this kernel.
  if (QZ_SURF_offset(surface, sense ? -offset : offset, &data->surface)) return 0;
  // The second boundary is stored first: points hold c, d, a, b and vectors hold d2, d1. The
  // output list in TWSMSetupBendDRSData relies on this order.
  TWCopyXYZ(data->points[0], c);
  TWCopyXYZ(data->points[1], d);
  TWCopyXYZ(data->points[2], a);
  TWCopyXYZ(data->points[3], b);
  TWWrite(d2, data->vectors[0]);
  TWWrite(d1, data->vectors[1]);
  return 1;
}

// The face's surface and its normal at the low corner of the face's parameter box, where the
// development starts.
bool LowCornerNormal(int face, int *surface, TWVector3 *normal) {
  // The box holds low u, low v, high u, high v, so its first two values are the low corner. The
  // normal is the surface's own and is not turned for a face that runs against its surface.
  QZ_UVBOX_t box;
  QZ_VECTOR_t p, n;
  if (QZ_FACE_ask_surf(face, surface) || QZ_FACE_find_uvbox(face, &box) ||
      QZ_SURF_eval_with_normal(*surface, QZ_UV_t{{box.param[0], box.param[1]}}, 0, 0, QZ_LOGICAL_false, &p, &n))
    return false;
  *normal = TWVectorFrom(n);
  return true;
}

}  // namespace

int TWSMGetCylinderBendLocalTransform(int face, TWTmat *out) {
  int surface = 0;
  QZ_CYL_sf_t cyl;
  TWVector3 n;
  // LowCornerNormal fills in surface, so it must stay ahead of the cylinder query that reads it.
  if (!out || !LowCornerNormal(face, &surface, &n) || QZ_CYL_ask(surface, &cyl)) return 0;
  const TWVector3 location = TWVectorFrom(cyl.basis_set.location);
  // The normal is perpendicular to the axis, so the start is level with the axis location, at the
  // angle of the low corner. Radius 5, location at the origin and normal (1, 0, 0) give (5, 0, 0).
  // The axis becomes local y and the normal local z.
  const TWPoint3 start =
      TWMathMakePoint(location.x + cyl.radius * n.x, location.y + cyl.radius * n.y, location.z + cyl.radius * n.z);
  return ToLocal(start, TWVectorFrom(cyl.basis_set.axis), n, TWMathMakeVector(0, 1, 0), TWMathMakeVector(0, 0, 1), out);
}

int TWSMGetConeLocalTransform(int cone, TWTmat *out) {
  QZ_CONE_sf_t sf;
  if (!out || QZ_CONE_ask(cone, &sf)) return 0;
  const double t = sf.semi_angle;
  // The local directions are tilted by the half angle t so that the generator comes to lie flat.
  // On the reference side it is cos t times the axis plus sin t times the reference direction,
  // which maps to (0, 1, 0), and the surface normal there maps to (0, 0, 1).
  return ToLocal(TWPointFrom(sf.basis_set.location), TWVectorFrom(sf.basis_set.axis), TWVectorFrom(sf.basis_set.ref_direction),
                 TWMathMakeVector(0, std::cos(t), -std::sin(t)), TWMathMakeVector(0, std::sin(t), std::cos(t)), out);
}

int TWSMGetConeFaceApexTransform(int face, TWTmat *out) {
  int surface = 0;
  QZ_CONE_sf_t sf;
  TWVector3 n;
  if (!out || !LowCornerNormal(face, &surface, &n) || QZ_CONE_ask(surface, &sf)) return 0;
  const TWVector3 axis = TWVectorFrom(sf.basis_set.axis);
  // The radius shrinks to zero this far back along the axis: radius 2 with a half-angle tangent of
  // 0.5 puts the apex 4 behind the location.
  const double back = sf.radius / std::tan(sf.semi_angle);
  const TWPoint3 apex = TWMathMakePoint(sf.basis_set.location.coord[0] - back * axis.x,
                                        sf.basis_set.location.coord[1] - back * axis.y,
                                        sf.basis_set.location.coord[2] - back * axis.z);
  // The double cross product leaves the part of the axis that is perpendicular to n, which is the
  // generator direction leading away from the apex.
  const TWVector3 generator = Unit(TWCross(n, TWCross(axis, n)));
  return ToLocal(apex, generator, n, TWMathMakeVector(0, 1, 0), TWMathMakeVector(0, 0, 1), out);
}

int TWSMSetupBendDRSData(int bend, int *neutralSurface, double c[3], double d[3], double a[3], double b[3],
                         double d2[3], double d1[3], TWTmat *out) {
  int attribute = 0, body = 0, surface = 0;
  QZ_logical_t sense = QZ_LOGICAL_true;
  QZ_UVBOX_t box;
  if (!out || !TWSMHasSMBendAttribute(bend, &attribute) || QZ_FACE_ask_body(bend, &body) ||
      QZ_FACE_ask_oriented_surf(bend, &surface, &sense) || QZ_SURF_ask_uvbox(surface, &box))
    return 0;
  const auto fullTurn = [](double lo, double hi) { return std::fabs(hi - lo - 2 * tw::kPi) < tw::kLinearTolerance; };
  // An unbounded surface that closes on itself, such as a whole cylinder, is cut down to the
  // face's own box, so that the sheet can have straight ends. The face query stands last in the
  // condition, so box is replaced only in that case.
  if ((std::fabs(box.param[2]) > kUnboundedParam || std::fabs(box.param[3]) > kUnboundedParam) &&
      (fullTurn(box.param[0], box.param[2]) || fullTurn(box.param[1], box.param[3])) &&
      QZ_FACE_find_uvbox(bend, &box))
    return 0;
  CTWScratchBody sheet;  // a working sheet: nothing refers to it
  if (QZ_SURF_make_sheet_body(surface, &box, sheet.Out())) return 0;
  TWSMDRSData data{};
  // The sheet is turned when the face runs against its surface, so the normals read from it agree
  // with the face's.
  int ok = (sense || !QZ_BODY_reverse_orientation(sheet.Get())) &&
           SetupFromSheet(bend, body, sheet.Get(), surface, sense, &data, out);
  if (ok) ok = !TWSMFABAttrSetDRSData(&attribute, &data, 1);
  sheet.Reset();
  if (!ok) return 0;
  if (neutralSurface) *neutralSurface = data.surface;
  double *const outs[6] = {c, d, a, b, d2, d1};
  // Outputs the caller passed as null are skipped. Entries 0 to 3 come from points and entries 4
  // and 5 from vectors 0 and 1.
  for (int i = 0; i < 6; ++i)
    if (outs[i]) TWCopyXYZ(outs[i], i < 4 ? data.points[i] : data.vectors[i - 4]);
  return 1;
}

int TWSMProjectPointOnSurfaceAlongVector(int surface, const double point[3], const double direction[3],
                                         double out[3]) {
  int found = 0;
  const TWPoint3 from = TWPointFrom(point);
  TWPoint3 hit{};
  if (!TWIntersectLineWithSurfaceNearest(from, TWVectorFrom(direction), surface, &found, &hit)) return TW_E_FAIL;
  // A miss is reported apart from a failed query, and out is written only on success. A hit at
  // exactly 100000 still counts.
  if (!found || TWDistance(hit, from) > kFarHit) return kTWSMLineMissesSurface;
  TWWrite(hit, out);
  return TW_OK;
}

namespace {

constexpr int kAxisInDoublesVersion = 2;  // point and direction in doubles 14 to 19
constexpr int kAxisFieldVersion = 3;      // one axis in field 4
constexpr int kAxisDoublesAt = 14;

// The surface point, its u derivative and its normal where the position sits on the surface.
bool FrameOnSurface(int surface, const double position[3], TWPoint3 *origin, TWVector3 *du, TWVector3 *normal) {
  int found = 0;
  double nearest[3], uv[2], distance = 0;
  if (TWRangeGeometryToPosition(surface, position, &found, nearest, uv, &distance) || !found) return false;
  // p needs two places, for the point and for the one u derivative requested.
  QZ_VECTOR_t p[2], n;
  if (QZ_SURF_eval_with_normal(surface, QZ_UV_t{{uv[0], uv[1]}}, 1, 0, QZ_LOGICAL_false, p, &n)) return false;
  *origin = TWPointFrom(p[0]);
  *du = Unit(TWVectorFrom(p[1]));
  *normal = TWVectorFrom(n);
  return true;
}

// The transform that carries the axis point's frame on face A onto edge B's frame on face B.
bool TransferTransform(int faceA, int faceB, int edgeB, const double point[3], const double direction[3],
                       TWTmat *out) {
  int surfaceA = 0, surfaceB = 0, curveB = 0;
  QZ_logical_t senseA = QZ_LOGICAL_true, senseB = QZ_LOGICAL_true;
  QZ_INTERVAL_t intervalB;
  QZ_NABOX_sf_t box;
  if (QZ_FACE_ask_oriented_surf(faceA, &surfaceA, &senseA) || QZ_FACE_ask_oriented_surf(faceB, &surfaceB, &senseB) ||
      QZ_EDGE_ask_curve(edgeB, &curveB) || QZ_EDGE_find_interval(edgeB, &intervalB) ||
      QZ_CURVE_find_non_aligned_box(curveB, &intervalB, &box))
    return false;
  const TWVector3 d = Unit(TWVectorFrom(direction));
  const double unit[3] = {d.x, d.y, d.z};
  double hit[3];
  // A miss ends the transfer too, since any nonzero answer counts as failure here.
  if (TWSMProjectPointOnSurfaceAlongVector(surfaceA, point, unit, hit)) return false;
  TWPoint3 xA, xB;
  TWVector3 dA, nA, dB, nB;
  // The box location of edge B's curve need not lie on surface B, so the target origin is the
  // surface point found for it.
  if (!FrameOnSurface(surfaceA, hit, &xA, &dA, &nA) ||
      !FrameOnSurface(surfaceB, box.basis_set.location.coord, &xB, &dB, &nB))
    return false;
  // Both vectors are turned together, which keeps the handedness of the frame: the cross product
  // of normal and derivative is the same before and after.
  if ((senseA != QZ_LOGICAL_false) != (senseB != QZ_LOGICAL_false)) {
    dB = TWMathMakeVector(-dB.x, -dB.y, -dB.z);
    nB = TWMathMakeVector(-nB.x, -nB.y, -nB.z);
  }
  TWInitIdentityTmat(out);
  return TWSMCreateFrameToFrameTransform(xA, nA, dA, xB, nB, dB, out) != 0;
}

}  // namespace

int TWSMTransferAxisAttribute(int faceA, int faceB, int, int edgeB, int attribute, int target) {
  int def = 0;
  if (QZ_ATTRIB_ask_attdef(attribute, &def)) return 0;
  TWKernelArray<int> head, ints;
  TWKernelArray<double> doubles;
  TWKernelArray<char> text;
  TWKernelArray<QZ_AXIS1_sf_t> axes;
  int nHead = 0, nInts = 0, nDoubles = 0, nAxes = 0;
  if (QZ_ATTRIB_ask_ints(attribute, 0, &nHead, head.out()) || nHead < 1 ||
      QZ_ATTRIB_ask_ints(attribute, 1, &nInts, ints.out()) ||
      QZ_ATTRIB_ask_doubles(attribute, 2, &nDoubles, doubles.out()) || QZ_ATTRIB_ask_string(attribute, 3, text.out()))
    return 0;
  const int version = head[0];
  double *point = nullptr, *direction = nullptr;
  // For a version below 2, point stays null and the fields are copied unchanged.
  if (version >= kAxisFieldVersion) {
    if (QZ_ATTRIB_ask_axes(attribute, 4, &nAxes, axes.out()) || nAxes != 1) return 0;
    point = axes[0].location.coord;
    direction = axes[0].axis.coord;
  } else if (version == kAxisInDoublesVersion) {
    // Point and direction take three doubles each from index 14, so the last one read is 19 and at
    // least 20 are needed.
    if (nDoubles < kAxisDoublesAt + 6) return 0;
    point = doubles.get() + kAxisDoublesAt;
    direction = point + 3;
  }
  if (point) {
    TWTmat t;
    if (!TransferTransform(faceA, faceB, edgeB, point, direction, &t)) return 0;
    // point and direction refer into the arrays read above, so writing through them changes what
    // goes into the copy. Both results are computed before either is overwritten.
    const TWPoint3 p = TWMathTransformPoint(t, TWPointFrom(point));
    const TWVector3 v = TWMathTransformVector(t, TWVectorFrom(direction));
    point[0] = p.x, point[1] = p.y, point[2] = p.z;
    direction[0] = v.x, direction[1] = v.y, direction[2] = v.z;
  }
  int copy = 0;
  // The copy is created only after the reading and transforming have succeeded, so an earlier
  // failure leaves nothing on the target.
  if (QZ_ATTRIB_create_empty(target, def, &copy)) return 0;
  const bool written = !QZ_ATTRIB_set_ints(copy, 0, nHead, head.get()) && !QZ_ATTRIB_set_ints(copy, 1, nInts, ints.get()) &&
                       !QZ_ATTRIB_set_doubles(copy, 2, nDoubles, doubles.get()) &&
                       !QZ_ATTRIB_set_string(copy, 3, text.get() ? text.get() : "") &&
                       (version < kAxisFieldVersion || !QZ_ATTRIB_set_axes(copy, 4, 1, axes.get()));
  if (!written) TWDeleteScratch(copy);  // never leave half an attribute behind
  return written ? 1 : 0;
}
