// The history-free tab: profiles swept by the sheet thickness into plates that start a
// sheet-metal part or join one by imprint and face-set selection, their caps and sides tagged
// with temporary indexes, described as one plate for history-free editing when asked.
#pragma once

#include <map>

#include "material/protrusion_records.h"

struct TWSMSyncData;

// Temporary indexes of a history-free tab plate.
inline constexpr int kTWSyncTabEndCapIndex = 101;
inline constexpr int kTWSyncTabStartCapIndex = 102;
inline constexpr int kTWSyncTabSideIndex = 103;
// Status words written for the caller.
inline constexpr int kTWSyncTabThinStatus = 51;
inline constexpr int kTWSyncTabNestingStatus = 13;

struct TWSyncTabRequest {
  unsigned profileCount = 0;
  KrMProfileRecord *profiles = nullptr;  // each consumed profile's field is cleared
  double direction[3] = {0, 0, 0};       // unit
  double thickness = 0.0;
  int unused5 = 0;
  int naming1 = 0, naming2 = 0;
  int *part = nullptr;      // in/out; 0 when the tab starts the part
  int *endCap = nullptr;    // out, a new part's end cap
  int *startCap = nullptr;  // out, a new part's start cap
  int *status = nullptr;    // out, the status word
  int newPart = 0;
  int unused13 = 0;
  std::map<int, int> *faceTrackMap = nullptr;
  TWSMSyncData *syncData = nullptr;
};

// Builds the tab; a non-negative status on success, else 0x80004005 or a callee's negative
// status. It takes no mark: a failure leaves the part as the last completed step left it.
[[nodiscard]] int api_create_tab_sync(TWSyncTabRequest request);
