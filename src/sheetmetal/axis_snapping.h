// Directions snapped onto exact principal axes, and the line in which two planes meet.
// Directions that should be axis-parallel come out of the kernel a few units in the last
// place away; snapping makes them exact so that later comparisons hold.
#pragma once

#include "math/tw_math.h"

// The unit vector of v, snapped onto a principal axis: a short input (length below 1e-5) by the
// loose test, any other by the strict test. Returns out.
TWDirection3 *TWSMGetSnappedUnitVector(TWDirection3 *out, const TWVector3 *v);
// In place: the first coordinate (x, y, z order) with |1 - |c|| < 1e-11 becomes sign(c) and the
// others 0; otherwise v stays.
void TWSMSnapToAxisLoose(double v[3]);
// The same, but c must satisfy |1 - |c|| < 1e-13 and both other coordinates be below 5e-8.
void TWSMSnapToAxisStrict(double v[3]);
// A point of the line where the planes (p1, n1) and (p2, n2) meet and its unit direction;
// false (nothing written) when the planes are parallel.
[[nodiscard]] bool TWSMIntersectPlanes(TWPoint3 p1, TWVector3 n1, TWPoint3 p2, TWVector3 n2, double point[3],
                         double direction[3]);

// Convenience forms on three doubles, used where the callers hold plain arrays.
// out = snapped unit(v); returns out (out may alias v).
double *TWSMSnappedUnitXYZ(double out[3], const double v[3]);
// out = snapped unit(a - b).
double *TWSMSnappedDirectionBetween(double out[3], const double a[3], const double b[3]);
