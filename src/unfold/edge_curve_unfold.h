// Edges of a cylindrical bend developed onto the flat. The edge's body lies in the bend's local
// frame: the bend axis runs along y through (0, 0, -R), the flat is z = 0, and a point at angle
// a about the axis (from +z towards +x) and height y goes to (a rho, y, 0). End points map
// exactly; between them the flat curve is a line, an arc through three mapped points, or a
// B-curve through mapped samples.
#pragma once

#include "math/tw_math.h"

// The line from A to B and its interval; 1 or 0.
int TWSMCreateLineBetweenPoints(const double a[3], const double b[3], int *curve, double interval[2]);
// Angle of the point about the bend axis, in [0, 2 pi).
double TWSMGetPointAngleAboutBendAxis(double x, double y, double z, double R);
// The rotation about the bend axis that takes an edge crossing the seam (angle 0) off it; 1 with
// *applied 1 and *shift when one is needed, 1 without when not, 0 on a kernel failure.
int TWSMComputeSeamRotation(int edge, double R, TWTmat *rotation, int *applied, double *shift);
