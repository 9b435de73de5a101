// The thin wall of a formed tool: a solid hollowed to a wall thickness with chosen faces left
// open, reporting which new (offset) face came from which face of the solid. The dimple and the
// bead turn their forming tools into sheet-thick cups and rings with it.
#pragma once

#include "taglist/tag_list.h"

// Offset modes: every offset negated, used as given, or centred (the faces first moved by half
// the offset, then hollowed by the full offset the other way).
enum : int { kKrMThinWallNegated = 0, kKrMThinWallAsGiven = 1, kKrMThinWallCentred = 2 };

// The parameters in the order of the call.
struct KrMThinWallArgs {
  int body = 0;                    // changed in place
  int offsetMode = kKrMThinWallAsGiven;
  double defaultOffset = 0.0;      // of every face neither grouped nor open
  int groupCount = 0;
  const double *groupOffsets = nullptr;
  const int *groupSizes = nullptr;
  TAG_LIST *groupFaces = nullptr;  // group after group
  int openCount = 0;               // not read
  TAG_LIST *openFaces = nullptr;   // left out: the openings
  int namingContext = 0;
  int ownerWord = 0;
  int namingMode = 0;
  int *kernelStatus = nullptr;     // out: the kernel's code of the failing step
  int *pairCount = nullptr;        // out, optional
  int **sourceFaces = nullptr;     // out, optional, kernel memory the caller frees
  int **offsetFaces = nullptr;     // out, optional, likewise
  unsigned computeVersion = 0;
  int featureType = 0;
};

// True when the feature's type and compute version take the newer hollow (tracking records).
[[nodiscard]] bool KrMThinWallUsesNewerHollow(int featureType, unsigned computeVersion);
// 0; 0x80004005 with the kernel's code in *kernelStatus; 0x8007000E without memory. The body may
// be changed on failure (the caller rolls back); the pair arrays are the caller's on success.
[[nodiscard]] int KrMApiThinWall(const KrMThinWallArgs &args);
