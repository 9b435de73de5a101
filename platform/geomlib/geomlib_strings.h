// Strings of 3-D curves: the curves of a loft section in order, with the indicators the chain
// query sets (whether the string closes, whether it lies in a plane or on a line), and the
// measures asked of a section: its centre, its normal, the plane through it, and where a ray in
// its plane meets it.
#pragma once

#include <cstdint>
#include <vector>

#include "geomlib/geomlib_curves.h"

// Planarity indicator of a finished string.
enum : uint8_t { TWG_STRING_NOT_PLANAR = 0, TWG_STRING_PLANAR = 1, TWG_STRING_STRAIGHT = 2 };

struct TWGCurveString {
  std::vector<TWG3DCurveHolder> curves;  // owned; released with TWGReleaseCurveString
  uint8_t closed = 0;
  uint8_t planarity = TWG_STRING_NOT_PLANAR;
};
void TWGReleaseCurveString(TWGCurveString *s);

// Turns the B-curve round: the same points, the parameter running the other way over the same
// range.
int TWGReverseBCurve(TWGBCurve *c);
// The chain query: sets closed (the last curve ends where the first starts) and the planarity,
// each within the tolerance. TWG_BAD_INPUT for an empty string.
int TWGFinishCurveString(TWGCurveString *s, double tolerance);
// The centre of the string: its centroid by arc length.
int TWGCurveStringCentre(const TWGCurveString &s, double centre[3]);
// The unit normal of the string's plane, turned by the string's running direction (right-handed
// about it for a closed string); TWG_DEGENERATE for a straight string.
int TWGCurveStringNormal(const TWGCurveString &s, double normal[3]);
// A plane through the string: its centre and its normal.
int TWGFitPlaneToCurveString(const TWGCurveString &s, double point[3], double normal[3]);
// Where the ray from origin along direction (both taken into the plane of the normal through
// origin) meets the curve projected into that plane: the number of crossings and the first one's
// curve parameter and position (on the curve, not projected).
int TWGIntersectRayWithCurve(const TWG3DCurveHolder &c, const double origin[3], const double direction[3],
                             const double normal[3], int *count, double *t, double point[3]);
