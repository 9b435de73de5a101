// Points and vectors as three doubles, for the flat-pattern utilities that take them apart.
#pragma once

#include "math/tw_math.h"

// *out = point + vector, component by component; returns out.
TWPoint3 *TWSMAddVectorToPoint(TWPoint3 *out, const TWPoint3 &point, const TWVector3 &vector);
// The distance between (x1, y1, z1) and (x2, y2, z2).
double TWSMPointDistance(double x1, double y1, double z1, double x2, double y2, double z2);
// x1 x2 + y1 y2 + z1 z2.
double TWSMDotProduct(double x1, double y1, double z1, double x2, double y2, double z2);
