// Geometry of the two-bend corner treatments: corner sections of the bend pieces, trims at the
// bends, treatment profiles and tool bodies, corner patches.
#pragma once

#include "math/tw_math.h"
#include "taglist/tag_list.h"

// One side of a closed corner: the bend piece between the base face and the flange, cut at the
// corner plane through P1 and P2.
struct TWSMCornerSectionArgs {
  int baseFace = 0;
  int bend = 0;
  const TAG_LIST *bendEnds = nullptr;
  TWDirection3 direction{};
  TWPoint3 cornerPoint{};
  TWPoint3 p1{}, p2{};
  double thickness = 0.0;
  int featureType = 0;
  unsigned version = 0;
};

// The corner-mode word that the corner trim at bends reads; 1 at load.
void TWSMSetCornerModeFlag(int value);
[[nodiscard]] int TWSMGetCornerModeFlag();

// Closed corner of newer versions: the bend piece's corner re-made up to the corner plane; the
// new corner faces are added to made. 0 or negative.
[[nodiscard]] int TWSMRecreateCornerSection(const TWSMCornerSectionArgs &args, TAG_LIST *made);
// The same for older versions, through the trims at the bend.
[[nodiscard]] int TWSMRefoldCornerFaces(const TWSMCornerSectionArgs &args, TAG_LIST *made);
// Cuts the corner of the bend piece square to the direction at the corner point; new faces added.
[[nodiscard]] int TWSMSectionFacesWithCornerSheet(int baseFace, int bend, const TAG_LIST &bendEnds,
                                                  TWDirection3 direction, TWPoint3 cornerPoint, TAG_LIST *made);
// A corner patch on the bend between the corner point and the side's corner point; new faces added.
[[nodiscard]] int TWSMAddCornerPatchAtBend(int baseFace, int bend, TWDirection3 direction, TWPoint3 cornerPoint,
                                           TWPoint3 sidePoint, TAG_LIST *made);
// Records feature information with the close-corner attribute of the edge (history-free mode).
[[nodiscard]] int TWSMSyncPlaceFeatureInfoInCloseCornerAttributes(int edge, int featureType, int closureCode,
                                                                  int treatmentCode, unsigned version, double gap,
                                                                  double overlapRatio, double diameter);
