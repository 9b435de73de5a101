// The close-corner driver: one corner control per corner edge, run through its steps in order.
#pragma once

#include "taglist/tag_list.h"

struct TWSMGRLFaceSets;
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

// Closes the corner at every corner edge of the list, in order. Negative on failure (corners closed
// before the failing one stay closed), else the last step's status (0 for an empty list). The list
// is left holding the edges of the body.
[[nodiscard]] int TWSMCloseCorners(int owner, int body, TAG_LIST *cornerEdges, TWSMCloseCornerParams params);
// Merges the planar faces of face sets 0 and 1 that touch a flange and lie on one plane across
// their one common edge; the status of the last face query.
[[nodiscard]] int TWSMMergeCoplanarCornerFaces(TWSMGRLFaceSets *record, int flangeA, int flangeB);

class CCloseCornerControl_2;
// Test seam: when set, called on each two-bend corner after its side flanges were prepared, with
// the corner's index, its control and the step's status; the answer is taken as the step's status.
using TWSMCloseCornerObserver = int (*)(int corner, CCloseCornerControl_2 *control, int prepareStatus);
void TWSMSetCloseCornerObserver(TWSMCloseCornerObserver observer);
