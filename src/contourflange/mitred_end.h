// Mitred ends of a contour flange: the end of the run is cut by a plane tilted
// about the end's vector by the caller's end value instead of square to the
// run.
#pragma once

#include <qz/qz_boolean.h>

#include "math/tw_math.h"
#include "taglist/tag_list.h"

// End-extension codes that ask for an end treatment.
inline constexpr int kTWSMMitreStartEnd = 29;
inline constexpr int kTWSMMitreFarEnd = 30;
inline constexpr int kTWSMMitreBothEnds = 6;
// Start end code whose end vectors cross the run with the profile tangent.
inline constexpr int kTWSMSquareToSideFace = 76;
// The steepest tilt a mitre may take (radians short of a right angle): past
// it the plane runs along the flange and no longer ends it.
inline constexpr double kTWSMMitreTiltLimit = 1e-3;

// One treated end: the run (W1 to W2), the pivot W4, the tilt axis W5 (the
// end's end vector) and the tilt angle.
struct TWSMMitreEnd {
  TWPoint3 runStart, runEnd;
  TWPoint3 pivot;
  TWVector3 axis;
  int endCode;  // 29 the start end, 30 the far end
  double value;
};

// The mitre plane: through the pivot, normal along the run into the flange
// (W2 - W1 at the start end, W1 - W2 at the far end), turned about the axis
// through the pivot by the value. 0, 0x80070057 for a non-finite or too steep
// value or a degenerate run or axis.
[[nodiscard]] int TWSMGetMitrePlane(const TWSMMitreEnd &end, TWPoint3 *location, TWDirection3 *normal);
// How far the run must reach out past `from`, where the body ends at this end,
// so that the tilted plane still cuts through every point of the body box
// (half-diagonal `reach` about the pivot): the tilt's lead over the reach, and
// as much again as the pivot lies out beyond `from` (a chain's later flange
// starts where the one before shortened its edge, which at a shallow joint is
// well past the pivot). 0 for a square end.
double TWSMMitreEndOverrun(const TWSMMitreEnd &end, double reach, const TWPoint3 &from);
// Sections the body (solid or sheet) by the plane through `at`, keeping the
// side the normal points to; the faces the cut leaves on the plane are added
// to `cutFaces` when given. The body must be one piece before and after. 0 or
// 0x80004005.
[[nodiscard]] int TWSMSectionByPlane(int body, const TWPoint3 &at, const TWDirection3 &n, TAG_LIST *cutFaces);
// Cuts the solid by the end's mitre plane, keeping the part inside the run;
// the faces the cut leaves on the plane are added to `cutFaces`. The body
// must be one piece before and after. 0, the plane's status, or 0x80004005.
[[nodiscard]] int TWSMMakeMitredBody(int body, const TWSMMitreEnd &end, TAG_LIST *cutFaces);

// The result record of a section with the sheet: the kernel's status token and the arrays of the
// pieces it kept and of the faces it left on the sheet.
struct TWSMTrackingResult {
  QZ_section_r_t record;
};
// Empties the record with the status token of a section that succeeded.
void TWSMInitTrackingResult(TWSMTrackingResult *result);
// Releases the record's arrays and empties them; the status token stays.
void TWSMFreeTrackingResult(TWSMTrackingResult *result);
// Releases the kernel's tracking record of an operation; true when the kernel did.
[[nodiscard]] bool TWSMFreeTrackingRecord(QZ_TOPOL_track_r_t *tracking);
// Thickens the sheet in place by front and back, checking the result against itself: a retry for
// a sheet the plain thicken refused. Answers the kernel's error; the status of the kernel's local
// check goes to `localStatus` when given.
[[nodiscard]] int TWSMThickenSheet(int sheet, double front, double back, double tolerance, int *localStatus);

// The first face of the edge whose surface is a cylinder (a bend), else 0.
[[nodiscard]] int TWSMFirstCylindricalFaceOfEdge(int edge);
// The edges that join P to Q where no single edge does: the edges at the vertex of the first
// listed edge that ends at P, and likewise at Q; two of them that share a vertex are appended, else
// an edge a at P and b at Q on one cylinder with the cylinder's edge c from a vertex of a to one of
// b are appended as a, c, b. Nothing is appended when no such chain exists. 0, or 0x80004005 when a
// query fails.
[[nodiscard]] int TWSMFindEdgeChainBetweenPoints(const TAG_LIST &edges, const TWPoint3 &P, const TWPoint3 &Q,
                                                 TAG_LIST *out);
