// The fill body of a bend: a flat quadrilateral sheet laid out in a local frame of the bend,
// refolded about the bend and thickened, moved back and its faces marked for naming; and its
// union with the refolded bend body. Also the older two-half fill and two bend frame routines.
#pragma once

#include "math/tw_math.h"

// Side-face markers of fill bodies: along (103) and not along (105) the marking direction, and
// 104/106 for the second half of a two-half fill.
inline constexpr int kTWSMFillSideAlong = 103;
inline constexpr int kTWSMFillSideAlong2 = 104;
inline constexpr int kTWSMFillSideAgainst = 105;
inline constexpr int kTWSMFillSideAgainst2 = 106;

struct TWSMFillSheetRecord {
  int edge;                 // base edge of the bend
  int face;                 // sheet face at the edge (face or bend)
  TWVector3 markDirection;  // decides 103 against 105
  TWVector3 xAxis;          // across the bend; the frame's x axis is its negation
  TWVector3 unused1;
  double bendAngle;
  double bendRadius;
  double neutralFactor;
  double thickness;
  double width;             // read only by the two-half fill
  TWPoint3 P1, P2, P3, P4;  // first side edge P1-P2, second P3-P4
  int unused2;
  int featureType;
  unsigned computeVersion;
  int *outBody;
};

struct TWSMUnbendGeometryRecord {
  int edge;
  int face;
  TWVector3 markDirection;
  TWVector3 xAxis;
  TWVector3 unused1;
  double bendAngle;
  double bendRadius;
  double neutralFactor;
  double thickness;
  double width;
  TWPoint3 P1, P2, P3, P4, P5, P6;
  int unused2;
  int featureType;
  unsigned computeVersion;
  int *outBody;
};

// A fill body from the record's two side edges; status. A failure after the refold leaves
// *outBody holding what was made, for the caller to delete.
[[nodiscard]] int TWSMCreateTransformedFillSheet(TWSMFillSheetRecord record);
// A bend made of two half fills (half the angle each) united; status.
[[nodiscard]] int TWSMCreateUnbendGeometry(TWSMUnbendGeometryRecord record);
// Every face without 10009/10010/10020/10021 marked 103 when its normal runs along the
// direction, else 105; 0 or 0x80004005.
[[nodiscard]] int TWSMMarkFaceSidesByDirection(int *body, const TWVector3 *markDirection);
// The single 105 face becomes 106 and the single 103 face 104; other counts give 0x80004005.
[[nodiscard]] int TWSMMarkSecondFillFaces(int body);
// The frame of a bend from two axis points and a point in each flange plane (flag 0x20: a half
// turn). Assumes distinct points and flanges that are not parallel.
void TWSMComputeBendFrameFromPoints(TWPoint3 P0, TWPoint3 P1, TWPoint3 P2, TWPoint3 P3, int flags, double *angle,
                                    TWVector3 *inPlane1, TWVector3 *inPlane2, TWVector3 *axis, TWVector3 *normal1,
                                    TWVector3 *normal2);
// Moves the body (and body2 with it) so that its face looking against face F lies on F with an
// edge on the edge common to A and F; 0 or 0x80004005.
[[nodiscard]] int TWSMAlignBodyToCommonEdge(int faceA, int faceF, int body, int body2);

// The fill of a new bend: sheet end1, far1, far2, end2 in the frame at origin with z the edge
// face's normal and the given x axis, refolded and thickened, moved back, sides marked along the
// bend direction. The marker step's result, or a negative status.
[[nodiscard]] int TWSMCreateBendFillBody(const TWPoint3 &origin, const TWPoint3 &bendEnd, int edgeFace,
                                         const TWVector3 &bendDirection, const TWVector3 &xAxis,
                                         const TWVector3 &flangeNormal, double bendAngle, double bendRadius,
                                         double neutralFactor, double thickness, double developedLength,
                                         const TWPoint3 &end1, const TWPoint3 &end2, const TWPoint3 &far1,
                                         const TWPoint3 &far2, int secondNamingTag, int featureType,
                                         unsigned computeVersion, int *fill);
// Unites the fill into *bend and merges bend cylinders the union left split; 0 or 0x80004005.
[[nodiscard]] int TWSMUniteBendFillWithBend(int featureType, unsigned computeVersion, int fill, int *bend);
// The merge step of the union: a bend face and an adjacent face on cylinders of one radius
// (within 1e-8) become one face that keeps the layer marks of both. 0, 1 when it had to stop at
// a missing fin (a success all the same), or 0x80004005.
[[nodiscard]] int TWSMMergeSplitBendCylinders(int bend);
