/*
 * Componentwise arithmetic on points and vectors; the distance goes through std::hypot, which
 * avoids overflow in the intermediate squares.
 */
#include "sheetmetal/point_values.h"

#include <cmath>

TWPoint3 *TWSMAddVectorToPoint(TWPoint3 *out, const TWPoint3 &point, const TWVector3 &vector) {
  *out = TWPoint3{point.x + vector.x, point.y + vector.y, point.z + vector.z};
  return out;
}

double TWSMPointDistance(double x1, double y1, double z1, double x2, double y2, double z2) {
  return std::hypot(x2 - x1, y2 - y1, z2 - z1);
}

double TWSMDotProduct(double x1, double y1, double z1, double x2, double y2, double z2) {
  return x1 * x2 + y1 * y2 + z1 * z2;
}
