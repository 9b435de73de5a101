// Corner services that other folders call: the finders of the corner edge of two flange faces,
// and the close-corner driver with its parameters and the corner edges between faces (the
// chained contour flange). The bends of a corner edge are sheet metal's (corner_bend_finders.h).
#pragma once

#include "sheetmetal/corner_bend_finders.h"
#include "sheetmetal/feature_codes.h"
#include "taglist/tag_list.h"

// The corner edge between two flange (bend) faces of a two-bend corner, with the arcs of both
// bends' end faces appended to sideEdges when given; 0 or 0x80004005.
[[nodiscard]] int TWSMFindCornerEdgeOf2BendCorner(int faceA, int faceB, int *cornerEdge, TAG_LIST *sideEdges);
// The curved corner edge between two flange faces of a three-bend corner; 0 or 0x80004005.
[[nodiscard]] int TWSMFindCornerEdgeOf3BendCorner(int faceA, int faceB, int *cornerEdge, TAG_LIST *sideEdges);

struct TWSMSyncCornerData;

// The parameters of one close-corner call (passed by value after the body and corner edges).
struct TWSMCloseCornerParams {
  int ClosureCode = TWSMCornerGap;
  double Thickness = 0.0;
  int TreatmentCode = 0;
  const double *Diameter = nullptr;
  double Gap = 0.0;
  double OverlapRatio = 0.0;
  int BindOwnerId = 0;
  int SpareInt1 = 0;
  int *Status = nullptr;
  int SpareInt2 = 0;
  unsigned Version = 0;
  int SyncMode = 0;
  TWSMSyncCornerData *FaceSetsOut = nullptr;
  int Option = 0;
  int ReliefOnly = 0;
  double ReliefOffset = 0.0;
  int ReliefAtCornerVertex = 0;
  double SlotAngle1 = 0.0, SlotAngle2 = 0.0;
  double RectangleSide1 = 0.0, RectangleSide2 = 0.0;
  int UseCornerPatch = 0;
};

// The closure codes a call on that many corner edges reads: 103, 104 or 105, and from version 6
// on 104 plus a mask of one bit per corner edge.
[[nodiscard]] bool TWSMIsCloseCornerClosureCode(int closureCode, unsigned version, unsigned cornerEdgeCount);
// The corner treatments: 44 none, 105, 106, 107 (circle), 220, 221 (slot), 222 (rectangle).
[[nodiscard]] bool TWSMIsCloseCornerTreatmentCode(int treatmentCode);

// Closes the corner at every corner edge of the list, in order. Negative on failure (corners closed
// before the failing one stay closed), else the last step's status (0 for an empty list). The list
// is left holding the edges of the body.
[[nodiscard]] int TWSMCloseCorners(int owner, int body, TAG_LIST *cornerEdges, TWSMCloseCornerParams params);
// Every corner edge between two faces of the list, each once; 0 when at least one was found.
[[nodiscard]] int TWSMFindCornerEdgesBetweenFaces(TAG_LIST *faces, TAG_LIST *cornerEdges);
