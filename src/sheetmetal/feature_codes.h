// The host's codes that several features read and pass on: how a corner closes and what it is
// treated with, the hem types, and the end codes of a contour flange. Each value is named once
// here; code compares and stores these names, never the bare numbers. The enums are plain so that
// the int fields of the records the exports fill compare with them directly.
#pragma once

#include "base/common.h"

// How the two flanges of a closed corner meet.
enum TWSMCornerClosure : int {
  TWSMCornerGap = 103,       // both stop short of each other by the gap
  TWSMCornerOverlapB = 104,  // flange B overlaps flange A by the overlap ratio times the thickness
  TWSMCornerOverlapA = 105,  // flange A overlaps flange B
};

// What a closed corner is treated with.
enum TWSMCornerTreatment : int {
  // Corner bodies with corner patches (two bends), no treatment step (three bends).
  TWSMCornerNoTreatment = kTWSMOptionNone,
  TWSMCornerTrimmedBends = 105,
  TWSMCornerClosedBends = 106,
  TWSMCornerCircularRelief = 107,
  TWSMCornerSlotRelief = 220,
  TWSMCornerTaperedSlotRelief = 221,
  TWSMCornerRectangleRelief = 222,  // a rectangle turned by 45 degrees
};

// The hem's profile type.
enum TWSMHemType : int {
  TWSMHemTypeFlat = 207,        // a fold of (nearly) no radius, then a return
  TWSMHemTypeOpen = 208,        // a half-turn fold, then a return
  TWSMHemTypeSFold = 209,       // the open hem, then a second fold outward
  TWSMHemTypeReverseSFold = 210,  // the S-fold with the offset negated
  TWSMHemTypeCurl = 211,        // an arc through the sweep
  TWSMHemTypeClosedLoop = 212,  // a curl closing onto a tangent segment
  TWSMHemTypeLoop = 213,        // a reverse arc, then a curl
};

// Which ends of a contour flange get an end treatment.
enum TWSMEndExtension : int {
  TWSMEndExtensionStart = 29,  // the start end (end vector A)
  TWSMEndExtensionFar = 30,    // the far end (end vector B)
  TWSMEndExtensionBoth = 6,
  TWSMEndExtensionNone = kTWSMOptionNone,
};

// How an end of a contour flange is cut.
enum TWSMFlangeEndCode : int {
  TWSMEndSquareToSide = 76,  // square to the side face
  TWSMEndAlongLayer = 77,    // along the layer
};
