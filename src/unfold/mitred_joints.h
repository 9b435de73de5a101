// Mitred joints of a chain of flanges through the unbend and the rebend.
//
// Two neighbouring flanges of a chained contour flange meet in a mitre with no gap: their bends
// and walls are one solid across the mitre plane. Developed exactly, the two bends' ends overlap
// in the flat (the half of the sheet outside the neutral surface is longer folded than flat, so
// each bend's end reaches past the mitre's developed line into the other's), and a bend cut by a
// plane slanted to its axis has an end no developed solid keeps (its inner and outer surfaces
// develop the cut differently). The unbend therefore takes each joint's plug out first: the
// material beyond the two planes through the crossing of the bends' axes, each square to one
// axis (for a square joint, the flanges' bend lines). What is left are two flanges with square
// ends, which unfold like any open corner. The planes are recorded on the part in the joint's
// own frame (where the two bends' axes cross), so that they follow the part wherever the rebend
// leaves it; once both bends of a joint are folded again the rebend grows each flange's square
// end along its axis to the mitre plane and joins the two, which gives the folded part back: the
// plug is the flange's own cross-section run on to the mitre.
#pragma once

#include <vector>

#include "math/tw_math.h"
#include "moniker/sm_id.h"
#include "taglist/tag_list.h"

struct TWSMMitreJoint {
  TWSMID a{}, b{};  // the layer-1 ids of the two bends
  // The plane through each bend's axis square to the flat it leaves, its normal into the flange.
  TWPoint3 aAt{}, bAt{};
  TWVector3 aOut{}, bOut{};
  // Where each flange ends with the plug out: the plane through the axes' crossing square to the
  // bend's axis, its normal along the axis towards the joint (into the plug).
  TWPoint3 aEndAt{}, bEndAt{};
  TWVector3 aEndOut{}, bEndOut{};
  // The mitre plane, its normal towards b's flange.
  TWPoint3 mitreAt{};
  TWVector3 towardsB{};
};

// The joints between the listed bends (or their other-layer faces) and another bend of the
// part: cylindrical bends of different ids, their axes crossing, whose faces share edges on one
// plane. 0 with the joints, or 0x80004005 when such a joint cannot be taken apart this way (a
// bend of more than a quarter turn, a joint turning by more than a quarter or inwards, shared
// edges off one plane).
[[nodiscard]] int TWSMFindMitredJoints(int body, TAG_LIST *bends, std::vector<TWSMMitreJoint> *joints);
// Takes each joint's plug out of the part and records the joints on it. 0 or 0x80004005.
[[nodiscard]] int TWSMTakeOutMitrePlugs(int body, const std::vector<TWSMMitreJoint> &joints);
// Puts back the plug of every recorded joint whose two bends are folded, and drops its record.
// 0, or 0x80004005 (the part half changed: the caller rolls back).
[[nodiscard]] int TWSMPutBackMitrePlugs(int body);
