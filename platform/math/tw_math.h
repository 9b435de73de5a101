// Vector and transform math of the host platform: the value types every part of the library
// shares, their makers and the computations on them.
//
// Convention (binding for every transform in this library):
//   * Points and vectors are ROW vectors. A transform T = {M, t, s} maps a point p to
//       p' = s * (p M) + t
//     and a vector v (a displacement, no position) to v' = s * (v M).
//   * TWMathTmatProduct(a, b) is the transform that applies a FIRST and then b, i.e.
//       p (a then b) = s_b * ((s_a * (p M_a) + t_a) M_b) + t_b.
//     This is the order of the kernel's transform composition (first, second).
//   * The 4 x 4 form of the math library (TWMathTmatToMatrix4) is row-major for row vectors:
//       [ s*M  | 0 ]      element [i][j] at index 4*i + j; the translation is in elements
//       [  t   | 1 ]      12, 13, 14.
//     The kernel's 4 x 4 form is the transpose of it (column vectors, translation in elements
//     3, 7, 11): see TWMathTmatToKernelMatrix.
//   * Rows of TWMatrix3 are therefore the images of the x, y and z axes.
//
// The TWTmat record is exchanged byte for byte with the attribute services, so its layout is
// fixed (static_asserts below). Its flag bytes describe the matrix part; the transform's own
// computations set them, the maker stores what it is given, and no computation reads them.
#pragma once

#include <cstddef>
#include <cstdint>

struct TWPoint3 {
  double x, y, z;
};
struct TWVector3 {
  double x, y, z;
};
// A direction of unit length (or the zero direction when made from a zero vector).
struct TWDirection3 {
  double x, y, z;
};
// Three rows of three doubles, row by row.
struct TWMatrix3 {
  double m[3][3];
};

struct TWTmat {
  TWMatrix3 matrix;        // rotation/reflection/shear part
  double translation[3];   // added after the matrix and the scale
  double scale;            // uniform scale applied with the matrix; 1.0 in the identity
  std::uint8_t rotate;     // 1 when the matrix is not the identity
  std::uint8_t reflect;    // 1 when the matrix has a negative determinant
  std::uint8_t shear;      // 1 when the matrix is not orthogonal
  std::uint8_t reserved[5];
};

static_assert(sizeof(TWPoint3) == 24 && sizeof(TWVector3) == 24 && sizeof(TWDirection3) == 24);
static_assert(sizeof(TWMatrix3) == 72);
static_assert(sizeof(TWTmat) == 112, "TWTmat crosses library boundaries byte for byte");
static_assert(offsetof(TWTmat, matrix) == 0);
static_assert(offsetof(TWTmat, translation) == 72);
static_assert(offsetof(TWTmat, scale) == 96);
static_assert(offsetof(TWTmat, rotate) == 104);
static_assert(offsetof(TWTmat, reflect) == 105);
static_assert(offsetof(TWTmat, shear) == 106);

// ---- makers ---------------------------------------------------------------------------------
TWPoint3 TWMathMakePoint(double x, double y, double z);
TWVector3 TWMathMakeVector(double x, double y, double z);
// Scales (x, y, z) to unit length; a zero vector gives the zero direction (0, 0, 0).
TWDirection3 TWMathMakeDirection(double x, double y, double z);
// A unit direction perpendicular to the direction: its cross product with the axis it is least
// along; the zero direction for a zero direction.
TWDirection3 TWMathPerpendicularDirection(const TWDirection3 &d);
// rows != 0: a, b, c become the rows; rows == 0: they become the columns.
TWMatrix3 TWMathMakeMatrix3(const TWVector3 &a, const TWVector3 &b, const TWVector3 &c, int rows);
// Stores every argument as given (flags included).
TWTmat TWMathMakeTmat(const TWMatrix3 &matrix, const TWVector3 &translation, double scale,
                      std::uint8_t rotate, std::uint8_t reflect, std::uint8_t shear);
TWTmat TWMathIdentityTmat();
TWMatrix3 TWMathIdentityMatrix3();

// ---- vectors --------------------------------------------------------------------------------
TWVector3 TWMathDirectionComponents(const TWDirection3 &d);
TWVector3 TWMathPointDifference(const TWPoint3 &a, const TWPoint3 &b);  // a - b
TWPoint3 TWMathPointPlusVector(const TWPoint3 &p, const TWVector3 &v);
// The one dot and cross product of the library (src/base/tw_vectors.h adds the direction forms).
inline double TWDot(const TWVector3 &a, const TWVector3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline TWVector3 TWCross(const TWVector3 &a, const TWVector3 &b) {  // a x b, right-handed
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double TWMathLength(const TWVector3 &v);
// The angle between a and b in radians, 0..pi; 0 when either is the zero vector.
double TWMathAngle(const TWVector3 &a, const TWVector3 &b);
// Equal when every component differs by less than the linear tolerance (1e-8).
int TWMathVectorsEqual(const TWVector3 &a, const TWVector3 &b);
int TWMathPointsEqual(const TWPoint3 &a, const TWPoint3 &b);
// Zero when the length is not above the linear tolerance.
int TWMathIsZeroVector(const TWVector3 &v);

// ---- transforms -----------------------------------------------------------------------------
TWPoint3 TWMathTransformPoint(const TWTmat &t, const TWPoint3 &p);
TWVector3 TWMathTransformVector(const TWTmat &t, const TWVector3 &v);  // no translation
// The product "a first, then b" (see the convention above).
TWTmat TWMathTmatProduct(const TWTmat &a, const TWTmat &b);
// 0 with the inverse in *out; TW_E_INVALIDARG (0x80070057) for a null out or a transform that
// cannot be inverted (zero scale, singular matrix), *out untouched.
int TWMathTmatInverse(const TWTmat &t, TWTmat *out);
// Identity and equality within the point tolerance (1e-5) on every matrix, translation and
// scale value; the flag bytes are not compared.
int TWMathTmatIsIdentity(const TWTmat &t);
int TWMathTmatsEqual(const TWTmat &a, const TWTmat &b);
// Rotation by `angle` radians about the axis through `origin` along `axis`, right-hand rule.
// A zero axis gives the identity.
TWTmat TWMathRotationTmat(const TWPoint3 &origin, const TWVector3 &axis, double angle);
// The rigid transform that carries frame A (origin, x axis, a vector in the xy plane) onto
// frame B. *error (when given) is 0 on success, 1 when either frame is degenerate (zero or
// parallel axes); the result is then the identity.
TWTmat TWMathFrameToFrameTmat(const TWPoint3 &originA, const TWVector3 &xA, const TWVector3 &xyA,
                              const TWPoint3 &originB, const TWVector3 &xB, const TWVector3 &xyB,
                              int *error);

// ---- 4 x 4 forms ----------------------------------------------------------------------------
// The math library's row-major form for row vectors.
void TWMathTmatToMatrix4(const TWTmat &t, double out[16]);
// 0 on success; TW_E_INVALIDARG when an entry is not finite, the last column is not (0, 0, 0, w)
// with w non-zero, the linear part is singular, or an argument is null. A w other than 1 is
// divided out.
int TWMathTmatFromMatrix4(const double m[16], TWTmat *out);
// The kernel's form: the transpose of the one above (column vectors).
void TWMathTmatToKernelMatrix(const TWTmat &t, double out[16]);
int TWMathTmatFromKernelMatrix(const double m[16], TWTmat *out);
