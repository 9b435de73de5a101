// The solid of a contour flange made from its checked and marked profile:
// corners rounded, the wire swept along the run into a sheet, the sheet
// thickened towards the material, and the faces marked so that the naming and
// the builders can tell caps, layers, start and end apart.
#pragma once

#include "math/tw_math.h"
#include "base/part_outcome.h"
#include "taglist/tag_list.h"

// Face markers of a flange body (temporary sheet-metal marker values) beside the shared ones: its
// caps carry TWSMTabCapMarker1/2 and its start face kTWSMFlangeReferenceFallbackMarker.
enum TWSMContourFlangeFaceMarker {
  TWSMCFEndFace = 10221,  // holds the profile's end vertex
  TWSMCFSheetFace = 10210,
  TWSMCFThickenedFace = 10211,
};

// The mitres of the run's ends: the end vectors A (start) and B (far end),
// the pivots the planes turn about and the tilt angles.
struct TWSMContourFlangeMitres {
  TWVector3 startAxis, endAxis;
  TWPoint3 startPivot, endPivot;
  double startValue, endValue;
};

// End flag that cuts mitred ends into the swept sheet before it is thickened (a helix across each
// bend) instead of sectioning the solid by the tilted plane.
inline constexpr int kTWSMMitreTheSheetEndFlag = 80;

struct TWSMContourFlangeBodyRequest {
  double bendRadius;
  double thickness;
  TWVector3 direction;  // the run direction
  int startEdge;        // the profile's edge at its start vertex
  TWVector3 material;   // unit direction from the start edge towards the material
  int side;             // 1 or 2
  TWPoint3 start, end;  // the run
  int radiiSwapped;     // non-zero: 10201 corners take R + T and 10202 corners R
  TWTmat layerTransform;
  int namingOwner;
  int namingTag;  // 0: cap index -1
  int partBody;
  int endCondition;  // 44 none; 29 the start end, 30 the far end, any other both mitred
  TWSMContourFlangeMitres mitres;
  int endFlag;  // 80: mitres cut into the sheet
  int nameStraightRun;
  int featureType;
  unsigned computeVersion;
  int connectEdge;
  // 0: the run follows a curved connect edge, the profile is swept along it (no mitres) and the
  // faces get the names and deformed-region attributes of a swept flange.
  int straightConnectEdge;
  int smLayer;  // of the connect edge's layer face: 1 puts the swept sheet's faces on layer 1
};

// Turns the wire profile in *body into the flange solid (same tag). The
// outcome's status: 0, 0x80070057 for a profile without edges or a mitre too
// steep to end the run, 0x807B0002 for an arc too tight for the thickness, or
// 0x80004005. Swept along a curved connect edge, the run must end at the edge's
// two vertices and *body becomes a new solid (the profile is deleted).
PartOutcome TWSMBuildContourFlangeBodyFromProfile(PartOutcome *outcome, int *body,
                                                  const TWSMContourFlangeBodyRequest &request);
// The per-edge builder's name for it.
inline PartOutcome TWSMBuildContourFlangeBody(PartOutcome *outcome, int *profile,
                                              const TWSMContourFlangeBodyRequest &request) {
  return TWSMBuildContourFlangeBodyFromProfile(outcome, profile, request);
}
// The body step of the above, after the corners are rounded: the profile swept along the run (a
// curved connect edge: along the edge; else by the run vector with its mitres), thickened towards
// the material, its faces marked and named; *body becomes the solid. The same statuses.
PartOutcome TWSMThickenContourFlangeProfile(PartOutcome *outcome, int *body,
                                            const TWSMContourFlangeBodyRequest &request);
// Marks caps (10002, 10003), the faces holding the profile's start and end
// vertices (10005, 10221) and the face pairs (10210 on sheet faces, 10211 on
// their partners, index i on pair i). 0, 0x80004005 when caps are given but an
// end face is missing, or a failed marker's code.
[[nodiscard]] int TWSMMarkContourFlangeBodyFaces(int body, const TAG_LIST &startCaps, const TAG_LIST &endCaps, int n,
                                                 const int *offsetFaces, const int *sheetFaces, int *startFace,
                                                 int *endFace);
// The profile swept along the connect edge between the run's ends (of a closed edge's two arcs, the
// one leaving the start along the direction) into a sheet in *body. A straight path grows by the
// positive extensions at its ends, the profile moved back by the start's. The sheet's edges on the
// profile's edges carry the run-start index 10009 and the profile edges' rounded-corner markers or
// segment ids, on an open path the edges touching none of them the far-end index 10010, and its
// vertices at the profile's start and end vertices their markers. 0, 141 when the kernel cannot
// place the profile on the path, 5020 when a marker cannot be put, a kernel code, or 0x80004005.
[[nodiscard]] int TWSMSweepProfileAlongConnectEdge(int profile, int connectEdge, const TWPoint3 &start,
                                                   const TWPoint3 &end, const TWVector3 &direction,
                                                   double startExtension, double endExtension, int *body);
// Thickens the swept sheet in *sheet into a solid (a sheet of several faces once round a closed
// edge, one that has no far-end edges, is thickened face by face and the rings united: *sheet
// becomes that union). The pairs (face where the sheet lay, face thickening made of it) go to the
// two face lists; the side faces beside a run-start edge (10009) to the start faces, beside a
// far-end edge (10010) to the end faces. 0, 1075 when the thickening is not clean, 5112 when a
// sheet face gives no face, a kernel code, or 0x80004005.
[[nodiscard]] int TWSMThickenSweptFlangeSheet(int *sheet, double front, double back, double tolerance,
                                              TAG_LIST *sheetFaces, TAG_LIST *offsetFaces, TAG_LIST *startFaces,
                                              TAG_LIST *endFaces);
// Extends the sheet across the listed boundary edges by the distance and marks what grows from
// them with the index value of the run's start edges (10009, atRunStart set) or of its far-end
// edges (10010). The kernel's status, or the failing marker's.
[[nodiscard]] int TWSMExtendSheetAtEdges(int sheet, const TAG_LIST &edges, double distance, int atRunStart);
