/*
 * Answers small questions from face normals, edge topology and plain numbers; the functions stand
 * alone, and a failed lookup comes back as false or 0, so a caller cannot tell it from a plain no.
 */
#include "closecorner/corner_small_queries.h"

#include <cmath>

#include "closecorner/corner_topology.h"
#include "kernelaccess/face_normals.h"
#include "math/tolerances.h"
#include "moniker/fab_accessors.h"

using namespace twcc;

bool TWSMFacesHaveSameNormal(int faceA, int faceB) {
  TWVector3 a{}, b{};
  if (!TWGetFaceUnitNormal(faceA, &a) || !TWGetFaceUnitNormal(faceB, &b)) return false;
  const TWVector3 ua = Unit(a), ub = Unit(b);
  // Components are compared with their signs, so parallel faces with opposite normals do not count
  // as alike.
  return std::fabs(ua.x - ub.x) < tw::kParallelTolerance && std::fabs(ua.y - ub.y) < tw::kParallelTolerance &&
         std::fabs(ua.z - ub.z) < tw::kParallelTolerance;
}

int TWSMGetLayerFaceOfTwoFaceEdge(int edge) {
  int faces[2] = {0, 0};
  if (!TwoFaces(edge, faces)) return 0;
  const bool first = TWSMHasSMLayerFaceAttribute(faces[0], nullptr), second = TWSMHasSMLayerFaceAttribute(faces[1], nullptr);
  return first == second ? 0 : (first ? faces[0] : faces[1]);
}

bool TWSMIsWithinTolerance(double a, double b, double tolerance) { return std::fabs(a - b) < tolerance; }

double TWSMSineSlope(double a, double b, double c, double x) { return c * (a / b) * std::cos(a * x / b); }
