/*
 * Builds rigid transforms between coordinate frames, either as kernel entities or as matrix
 * records. The builders chain translations and rotations in the kernel, register the intermediate
 * steps for deletion and read the product back when a matrix is needed. The edge-frame builder
 * derives an origin and axes from an edge and its faces, tries the matrix route first and falls
 * back on the step-by-step route. Transforms returned by tag are not registered as scratch and
 * belong to the caller.
 */
#include "sheetmetal/frames.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "moniker/sm_transforms.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/edge_face_geometry.h"
#include "diagnostics/services.h"

namespace {

// Intermediate kernel transforms, deleted when the builder returns.
class ScratchTransforms {
 public:
  ~ScratchTransforms() {
    // Clean-up: a failure leaves only a stray entity.
    if (!tags_.empty()) TWDeleteScratch(static_cast<int>(tags_.size()), tags_.data());
  }
  // Passes the tag through, so a helper can register and return in one step. Zero marks a failed
  // creation and is not stored. A transform meant for the caller must not be kept here, since the
  // destructor would delete it.
  int Keep(int tag) {
    if (tag) tags_.push_back(tag);
    return tag;
  }

 private:
  std::vector<int> tags_;
};

QZ_VECTOR_t Vec(double x, double y, double z) { return QZ_VECTOR_t{{x, y, z}}; }
TWVector3 Unit(const TWVector3 &v) { return TWAsVector(TWMathMakeDirection(v.x, v.y, v.z)); }
// Rounding can push the dot product of two unit vectors just past 1, for example to 1.0000000002,
// where acos gives NaN.
double SafeAcos(double c) { return std::acos(std::clamp(c, -1.0, 1.0)); }

int Rotation(ScratchTransforms &scratch, const QZ_VECTOR_t &position, const QZ_VECTOR_t &axis, double angle) {
  int t = 0;
  if (QZ_TRANSF_create_rotation(&position, &axis, angle, &t)) return 0;
  return scratch.Keep(t);
}

int Translation(ScratchTransforms &scratch, const QZ_VECTOR_t &v) {
  int t = 0;
  if (QZ_TRANSF_create_translation(&v, &t)) return 0;
  return scratch.Keep(t);
}

// The order matters: the result applies first and then second, and swapping them moves a rotated
// frame to another place.
int Then(ScratchTransforms &scratch, int first, int second) {
  int t = 0;
  if (QZ_TRANSF_transform(first, second, &t)) return 0;
  return scratch.Keep(t);
}

// The kernel transform read back as the math library's record; 1 or 0.
int ReadTmat(int transform, TWTmat *out) {
  QZ_TRANSF_sf_t sf{};
  if (QZ_TRANSF_ask(transform, &sf)) return 0;
  return TWToMerrowTransf(&sf, out) == TW_OK;
}

// The new entity is not registered as scratch, so the caller owns it.
int CreateFromTmat(const TWTmat &t, int *out) {
  QZ_TRANSF_sf_t sf{};
  if (TWToCorvexTransf(&t, &sf) != TW_OK) return 0;
  return QZ_TRANSF_create(&sf, out) == 0;
}

int CouldNotCreate() {
  TWPrintMessage("Could not create transform");
  return 0;
}

}  // namespace

// Returns a new transform that the caller must delete, or 0 on failure. The angle is in radians.
int TWSMCreateRotationTransform(double px, double py, double pz, double ax, double ay, double az, double angle) {
  const QZ_VECTOR_t position = Vec(px, py, pz), axis = Vec(ax, ay, az);
  int t = 0;
  if (QZ_TRANSF_create_rotation(&position, &axis, angle, &t)) return 0;
  return t;
}

// Computes the matrix that takes the origin to zero, the first axis to global Z and the second to
// global X, then creates one kernel transform from it and one from its inverse.
int TWSMCreateFrameTransforms(TWPoint3 origin, TWVector3 firstAxis, TWVector3 secondAxis, int *transform,
                              int *inverse) {
  int error = 0;
  const TWTmat toGlobal = TWMathFrameToFrameTmat(origin, firstAxis, secondAxis, TWPoint3{0, 0, 0},
                                                 TWVector3{0, 0, 1}, TWVector3{1, 0, 0}, &error);
  if (error) return 0;
  if (!CreateFromTmat(toGlobal, transform)) return 0;
  TWTmat back;
  if (TWMathTmatInverse(toGlobal, &back) != TW_OK) return 0;
  return CreateFromTmat(back, inverse);
}

// Moves the origin to zero, turns zAxis onto global Z, then turns about Z until xAxis meets global
// X. Both axes must be unit vectors, as their dot products are used directly as cosines.
int TWSMCreateTransformToGlobalFrame(TWPoint3 origin, TWVector3 zAxis, TWVector3 xAxis, int *transform,
                                     int *inverse) {
  if (!transform || !inverse) return CouldNotCreate();
  *transform = 0;
  *inverse = 0;
  ScratchTransforms scratch;
  const QZ_VECTOR_t globalOrigin = Vec(0, 0, 0);
  const int t1 = Translation(scratch, Vec(-origin.x, -origin.y, -origin.z));
  if (!t1) return CouldNotCreate();

  const TWVector3 z{0, 0, 1};
  const double zDot = TWDot(z, zAxis);
  TWVector3 axis1{1, 0, 0};
  // For parallel or opposite axes the cross product vanishes, so X is kept as the axis: the angle
  // is then 0 or a half turn. Otherwise, zAxis = (1, 0, 0) gives the axis (0, -1, 0) and a quarter
  // turn, which takes it to (0, 0, 1).
  if (std::fabs(1.0 - std::fabs(zDot)) >= tw::kParallelTolerance / 100.0) axis1 = Unit(TWCross(zAxis, z));
  const int r1 = Rotation(scratch, globalOrigin, TWToKernel(axis1), SafeAcos(zDot));
  if (!r1) return CouldNotCreate();
  const int tr = Then(scratch, t1, r1);
  if (!tr) return CouldNotCreate();

  TWTmat trMat;
  if (!ReadTmat(tr, &trMat)) return CouldNotCreate();
  // The second angle has to be measured after the first turn, since that turn also moves the x
  // axis.
  const TWVector3 xMoved = TWMathTransformVector(trMat, xAxis);
  const TWVector3 x{1, 0, 0};
  const double xDot = TWDot(x, xMoved);
  TWVector3 axis2{0, 0, 1};
  if (std::fabs(1.0 - std::fabs(xDot)) >= tw::kParallelTolerance) {
    const TWVector3 c = TWCross(xMoved, x);
    TWDirection3 snapped;
    // For perpendicular input axes this cross product lies along plus or minus Z. Snapping removes
    // rounding that would tilt the z axis already aligned. A moved x axis of (0, 1, 0) gives (0,
    // 0, -1) and a quarter turn.
    axis2 = TWAsVector(*TWSMGetSnappedUnitVector(&snapped, &c));
  }
  const int r2 = Rotation(scratch, globalOrigin, TWToKernel(axis2), SafeAcos(xDot));
  if (!r2) return CouldNotCreate();
  if (QZ_TRANSF_transform(tr, r2, transform)) return CouldNotCreate();

  TWTmat forward, back;
  // The inverse comes from the finished transform read back from the kernel, so the pair matches
  // whatever the steps above produced.
  if (!ReadTmat(*transform, &forward) || TWMathTmatInverse(forward, &back) != TW_OK) return CouldNotCreate();
  if (!CreateFromTmat(back, inverse)) return CouldNotCreate();
  return 1;
}

// Places the frame on the edge with z along a face normal and x across the edge. The edge must
// have exactly two faces. The sheet face on the far side is preferred when it is planar; otherwise
// the given face is measured.
int TWSMCreateEdgeFrameTransforms(int face, int edge, int *transform, int *inverse) {
  int n = 0;
  TWKernelArray<int> faces;
  if (QZ_EDGE_ask_faces(edge, &n, faces.out())) return 0;
  const int other = n == 2 ? (faces[0] == face ? faces[1] : faces[0]) : 0;
  if (n != 2) return 0;

  double mid[3], normal[3], d[3], n2[3];
  double xAxis[3];
  if (TWVYIsPlanar(other) && TWSMHasSMFaceAttribute(other, nullptr)) {
    // Measured in the sheet face across the edge: x points out of it, over the edge.
    if (TWSMGetEdgeMidPoint(edge, mid) != TW_OK || !TWGetFaceNormalAtPoint(other, mid, normal)) return 0;
    // A straight fitted edge (a ruling of a lofted patch) is measured by its chord, as below.
    if (!TWSMGetEdgeNormalDirectionInFace(other, edge, d, n2) && !TWSMGetChordNormalDirectionInFace(other, edge, d, n2))
      return 0;
    TWNegateXYZ(d, d);
  } else {
    // The direction is taken in the given face and is not negated here. A curved edge is accepted
    // only if it is effectively linear, and its chord then stands for it.
    if (TWSMGetEdgeMidPoint(edge, mid) != TW_OK || !TWGetFaceNormalAtPoint(face, mid, normal)) return 0;
    if (TWVYIsLinearEdge(edge)) {
      if (!TWSMGetEdgeNormalDirectionInFace(face, edge, d, n2)) return 0;
    } else if (TWSMIsEdgeEffectivelyLinear(edge)) {
      if (!TWSMGetChordNormalDirectionInFace(face, edge, d, n2)) return 0;
    } else {
      return 0;
    }
  }
  TWNormaliseVector(xAxis, d);
  const TWVector3 nz{normal[0], normal[1], normal[2]}, nx{xAxis[0], xAxis[1], xAxis[2]};
  // Completes a right-handed frame; y runs along the edge line, one way or the other.
  const TWVector3 y = Unit(TWCross(nz, nx));
  double s[3], t[3];
  if (!TW_EDGE_ask_end_points(edge, s, t)) return 0;
  const TWVector3 e = Unit(TWVector3{t[0] - s[0], t[1] - s[1], t[2] - s[2]});
  // The origin is the end from which the edge runs toward +y.
  const double *o = TWDot(e, y) < 0.0 ? t : s;
  const TWPoint3 origin{o[0], o[1], o[2]};
  // The second builder clears both outputs before it starts, so a failed first attempt does not
  // leave its values in them.
  if (TWSMCreateFrameTransforms(origin, nz, nx, transform, inverse)) return 1;
  return TWSMCreateTransformToGlobalFrame(origin, nz, nx, transform, inverse);
}

// Turns about the axis, then shifts by a - 2b along the translation direction: a = 10 and b = 2
// shift by 6. The direction is not normalised, so its length scales the shift. The output is
// written on success alone.
int TWSMCreateRotateTranslateTransform(const TWPoint3 *axisPoint, const TWDirection3 *axis,
                                       const TWDirection3 *translation, double angle, double a, double b,
                                       TWTmat *out) {
  double unitAxis[3] = {axis->x, axis->y, axis->z};
  TWNormaliseVector(unitAxis, unitAxis);
  ScratchTransforms scratch;
  const int r = Rotation(scratch, TWToKernel(*axisPoint), Vec(unitAxis[0], unitAxis[1], unitAxis[2]), angle);
  if (!r) return 0;
  const double shift = a - 2.0 * b;
  const int t = Translation(scratch, Vec(shift * translation->x, shift * translation->y, shift * translation->z));
  if (!t) return 0;
  const int rt = Then(scratch, r, t);
  if (!rt) return 0;
  TWTmat result;
  if (!ReadTmat(rt, &result)) return 0;
  *out = result;
  return 1;
}

int TWSMCreateFrameToFrameTransform(TWPoint3 originA, TWVector3 xA, TWVector3 yA, TWPoint3 originB, TWVector3 xB,
                                    TWVector3 yB, TWTmat *out) {
  const TWVector3 xa = Unit(xA), ya = Unit(yA), xb = Unit(xB), yb = Unit(yB);
  ScratchTransforms scratch;
  // Brings originA onto originB first. Both later turns pass through originB, so they leave it in
  // place.
  const int t1 = Translation(scratch, Vec(originB.x - originA.x, originB.y - originA.y, originB.z - originA.z));
  if (!t1) return 0;

  // First turn xa onto xb (about yb when they are already parallel or opposite).
  const double g1 = TWMathAngle(xb, xa);
  const bool g1Trivial = std::fabs(g1) < tw::kLinearTolerance || std::fabs(tw::kPi - g1) < tw::kLinearTolerance;
  // A cross product of parallel or opposite axes has no direction, so yb serves as the axis. With
  // yb perpendicular to xb, a half turn about it reverses the x axis as needed.
  const TWVector3 axis1 = g1Trivial ? yb : Unit(TWCross(xa, xb));
  const int r1 = Rotation(scratch, TWToKernel(originB), TWToKernel(axis1), g1);
  // The same turn about the global origin has no translation part, so it can be applied to ya as a
  // pure direction.
  const int r1AtOrigin = Rotation(scratch, Vec(0, 0, 0), TWToKernel(axis1), g1);
  if (!r1 || !r1AtOrigin) return 0;
  const QZ_VECTOR_t yaIn = TWToKernel(ya);
  QZ_VECTOR_t yaOut{};
  if (QZ_VECTOR_transform(&yaIn, r1AtOrigin, &yaOut)) return 0;
  const TWVector3 yaTurned = Unit(TWVector3{yaOut.coord[0], yaOut.coord[1], yaOut.coord[2]});

  // Then turn about xb until the y axes agree.
  const TWVector3 p1 = Unit(TWCross(xb, yaTurned)), p2 = Unit(TWCross(xb, yb));
  // The angle carries no sign, so the sense comes from comparing p1 x p2 with xb. With xb along Z,
  // a turned y axis on X and a target on Y, the product is +Z and the turn is +90 degrees; the
  // reverse case gives -90. At 0 or 180 degrees the sign makes no difference.
  double g2 = TWMathAngle(p2, p1);
  if (std::fabs(g2) > tw::kLinearTolerance && std::fabs(tw::kPi - g2) > tw::kLinearTolerance &&
      TWDot(Unit(TWCross(p1, p2)), xb) < 0.0)
    g2 = -g2;
  const int r2 = Rotation(scratch, TWToKernel(originB), TWToKernel(xb), g2);
  if (!r2) return 0;
  const int t1r1 = Then(scratch, t1, r1);
  if (!t1r1) return 0;
  const int all = Then(scratch, t1r1, r2);
  if (!all) return 0;
  TWTmat result;
  if (!ReadTmat(all, &result)) return 0;
  *out = result;
  return 1;
}

// Replaces the curve in place. The result is built in a temporary, so the record is unchanged when
// a step fails.
int TWSMTransformGeometryRecord(TWGCurve *record, const int *transform) {
  if (!record || !transform) return 0;
  TWTmat t;
  if (!ReadTmat(*transform, &t)) return 0;
  TWGCurve moved;
  if (TWGTransformCurve(*record, t, &moved) != TWG_OK) return 0;
  *record = moved;
  return 1;
}
