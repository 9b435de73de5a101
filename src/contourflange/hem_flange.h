// The hem: the free edges of a sheet-metal part folded back onto it, along one edge or a chain,
// with the chain's ends relieved and the side faces set back on request; plain, or as a
// history-free operation that hems each connected group of edges and hands the host the data
// for later edits.
#pragma once

#include "taglist/tag_list.h"

struct TWSMSyncData;

// The host's values, in its order, then the values the driver is called with.
struct TWSMHemParams {
  int *body;  // changed in place
  const TAG_LIST *hemEdges;
  int hemType;  // 207 to 213
  double bendRadius;
  double firstLength;
  double offset;
  double secondLength;
  double sweep;
  int setbackMode;  // 1: T + R, 2: R, else none
  int reliefType;
  double reliefWidth;
  double reliefDepth;
  int endExtensionCode;  // 44: none
  double endValue;
  int bodyOption;
  double neutralFactor;
  unsigned computeVersion;  // raised to 8
  int *messageId;           // may be null
  int recomputeContext;
  int secondRecomputeContext;
  int namingContext;
};

inline constexpr int kTWSMHemFeatureType = 150;
inline constexpr int kTWSMHemFlangeType = 56;
inline constexpr int kTWSMHemSyncFlangeType = 54;
// A builder's refusal the host is told of as message 1130.
inline constexpr int TWSM_HEM_REFUSED = static_cast<int>(0x807B0089u);

// The largest sweep a curl of inner radius R and thickness T can have: past it the curl's outer
// face comes within the booleans' tolerance of the face it started from.
[[nodiscard]] double TWSMHemCurlSweepLimit(double R, double T);

// The largest sweep a closed loop (212) of thickness T can have: its return, tangent to the arc,
// stands square on the face at three quarters of a turn, and past that it runs back under the arc
// into the sheet. Kept short of it by the booleans' tolerance across the thickness.
[[nodiscard]] double TWSMHemClosedLoopSweepLimit(double T);

// How far the side faces move back: T + R for setback mode 1, R for mode 2, else 0; a loop
// (213) reaches further by the run of its reverse arc, sqrt((R + T + e)^2 - (T + e)^2).
[[nodiscard]] double TWSMHemSetback(int setbackMode, int hemType, double thickness, double bendRadius, double offset);

// Hems one chain of edges. 0; 0x80070057 for a hem type outside 207 to 213 or another bad value,
// before any change; message 959 and 0x80004005 for a reverse S-fold whose half thickness plus
// offset reaches the bend radius; the builders' statuses (mapped to a message where one is known)
// otherwise. A failure leaves what was done on the model: the caller's mark covers it.
[[nodiscard]] int KrMCreateHemAPI(const TWSMHemParams &params);

// What the history-free entry answers for one group's status, given the message number before
// the group ran: 0x807B0089 sets message 1130 and is returned as it is; any other failure, or a
// message the group set, gives 0x80004005 with message 56 unless the group set one; else 0. A
// null message pointer is not written.
[[nodiscard]] int TWSMHemGroupOutcome(int status, int messageBefore, int *messageId);

// The history-free entry: drops the edges the naming no longer offers, hems each connected group
// with the history-free flag set, writes the row and column attributes of each group's new faces
// and, with sync data, the relations data model. 0; message 4723 and 0x80004005 without edges;
// message 1130 and 0x807B0089, or message 56 and 0x80004005, when a group fails.
[[nodiscard]] int TWSMSyncCreateHemAPI(const TWSMHemParams &params, TWSMSyncData *syncData);
