// The rib and web request in progress: its options, read by every step of the rib code, and the
// reason it failed; and the removal of the working attributes (keep, mark, delete, start, end,
// left, right) that decide which material survives.
#pragma once

#include "taglist/tag_list.h"

struct KrMRibState {
  int kind;            // 1 rib, 2 web
  int extend;          // extend the open profile's ends; cleared for a closed profile
  int thicknessSide;   // 1 left, 2 right, other symmetric
  int materialSide;    // 0 left, 1 right
  int finite;          // a depth was given
  int failureCode;     // set only by KrMGetRibFailureCode
  int failureReason;   // 17 nothing survives or no void enclosed, 18 no face sets
  int previousReason;
};

inline constexpr int KrMRibKind = 1;
inline constexpr int KrMWebKind = 2;
inline constexpr int KrMRibReasonNothingKept = 17;
inline constexpr int KrMRibReasonNoFacesets = 18;

// The one record of the request in progress.
KrMRibState &KrMGetRibState();
// Starts a request: the options, with the failure fields cleared.
void KrMStartRibRequest(int kind, int extend, int thicknessSide, int materialSide, int finite);
// The reason held so far moves to the previous reason.
void KrMSetRibFailureReason(int reason);
// 17 gives 321, 18 gives 322, any other reason 311; stored as the failure code.
int KrMGetRibFailureCode();

// Every working attribute in the part is deleted from its owner, each owner losing exactly one
// attribute: 1, else 0.
[[nodiscard]] int KrMDeleteRibWorkingAttributes(int part);
