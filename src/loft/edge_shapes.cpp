/*
 * Judges an edge by points sampled evenly along it, so a line or arc stored as a B-curve is still
 * recognised. Both tests answer false when sampling fails. The circle test samples only when the
 * curve is not already a circle, and then fits a circle to three samples and checks them all
 * against it.
 */
#include "loft/edge_shapes.h"

#include <cmath>

#include "base/tw_vectors.h"
#include "kernelaccess/face_normals.h"

namespace {

// Odd, so that index kSamples / 2 is the exact middle: sample 4 lies at fraction 4 / 8 = 0.5.
constexpr int kSamples = 9;

bool SampleEdge(int edge, double (*p)[3]) {
  double f[kSamples];
  for (int i = 0; i < kSamples; ++i) f[i] = static_cast<double>(i) / (kSamples - 1);
  return TWEvalEdgeAtFractions(edge, kSamples, f, p) == 0;
}

}  // namespace

bool KrMEdgeIsStraight(int edge) {
  double p[kSamples][3];
  if (!SampleEdge(edge, p)) return false;
  const TWPoint3 a = TWPointFrom(p[0]), b = TWPointFrom(p[kSamples - 1]);
  const TWVector3 d = TWUnitVector(b - a);
  for (int i = 1; i + 1 < kSamples; ++i)
    if (TWLength(TWCross(TWPointFrom(p[i]) - a, d)) > tw::kLinearTolerance) return false;
  return true;
}

bool KrMEdgeCircle(int edge, QZ_CIRCLE_sf_t *circle) {
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  if (QZ_EDGE_ask_curve(edge, &curve) || !curve || QZ_ENTITY_ask_class(curve, &klass)) return false;
  if (klass == QZ_CLASS_circle) return QZ_CIRCLE_ask(curve, circle) == QZ_ERROR_no_errors;
  double p[kSamples][3];
  if (!SampleEdge(edge, p)) return false;
  const TWPoint3 a = TWPointFrom(p[0]), b = TWPointFrom(p[kSamples / 2]), c = TWPointFrom(p[kSamples - 1]);
  const TWVector3 ab = b - a, ac = c - a, n = TWCross(ab, ac);
  const double nn = TWDot(n, n);
  // The cross product vanishes when the three samples are in line or the ends coincide, and the
  // centre formula divides by nn.
  if (nn <= tw::kSquaredLinearTolerance) return false;
  // The circumcentre of a, b and c.
  const TWVector3 toCentre = (1.0 / (2 * nn)) * (TWDot(ac, ac) * TWCross(n, ab) + TWDot(ab, ab) * TWCross(ac, n));
  // For a (0,0), b (2,0) and c (0,2), n is (0,0,4) and nn 16, so toCentre is (32,32,0) / 32 =
  // (1,1,0).
  const TWPoint3 centre = a + toCentre;
  const double radius = TWLength(toCentre);
  const TWVector3 normal = TWUnitVector(n);
  for (int i = 0; i < kSamples; ++i) {
    const TWPoint3 q = TWPointFrom(p[i]);
    // Distance alone would accept a curve wandering over a sphere about the centre, so the offset
    // from the plane is tested too.
    if (std::fabs(TWDistance(q, centre) - radius) > tw::kLinearTolerance ||
        std::fabs(TWDot(q - centre, normal)) > tw::kLinearTolerance)
      return false;
  }
  circle->basis_set.location = TWToKernel(centre);
  circle->basis_set.axis = TWToKernel(normal);
  circle->basis_set.ref_direction = TWToKernel(TWUnitVector(a - centre));
  circle->radius = radius;
  return true;
}
