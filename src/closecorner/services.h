// Corner services that other folders call: the finders of corner edges and of the bends at a
// corner edge, the role-1 corner edges at a side face (sheet metal), and the close-corner driver
// with its parameters and the corner edges between faces (the chained contour flange).
#pragma once

#include "taglist/tag_list.h"

// The corner edge between two flange (bend) faces of a two-bend corner, with the arcs of both
// bends' end faces appended to sideEdges when given; 0 or 0x80004005.
[[nodiscard]] int TWSMFindCornerEdgeOf2BendCorner(int faceA, int faceB, int *cornerEdge, TAG_LIST *sideEdges);
// The curved corner edge between two flange faces of a three-bend corner; 0 or 0x80004005.
[[nodiscard]] int TWSMFindCornerEdgeOf3BendCorner(int faceA, int faceB, int *cornerEdge, TAG_LIST *sideEdges);
// The two bends of a linear corner edge in the order found; the layer-1 face and the vertex used
// go to the optional outputs. Bends are written into free slots only: the caller clears them.
[[nodiscard]] int TWSMFindBendsFromLinearCornerEdge(int cornerEdge, int bends[2], int *face, int *vertex);
// The same with both slots cleared first and the bends in loop order: slot 0 the bend across the
// edge along which the layer-1 face's loop arrives at the corner vertex, slot 1 the one it leaves by.
[[nodiscard]] int TWSMFindBendsFromCornerEdge2New(int cornerEdge, int bends[2], int *face, int *vertex);
// The bends of a curved corner edge; a slot without a match keeps what the caller put there.
[[nodiscard]] int TWSMFindBendsFromCurvedCornerEdge(int cornerEdge, int bends[2]);
// The role-1 corner edges on B at the ends of the edges common to A and B (at most two pairs).
int TWSMFindClosedCornersOfSideFace(int a, int b, int vertices[2], int edges[2], int unused, int *count, int *found);

struct TWSMSyncCornerData;

// The parameters of one close-corner call (passed by value after the body and corner edges).
struct TWSMCloseCornerParams {
  int ClosureCode = 103;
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
