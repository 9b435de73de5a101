// The flange builder: a flange on an edge of a sheet-metal part, made of a flat plate swept from
// the host's profile and joined to the part by a new bend, with reliefs where the flange is
// narrower than the edge, optional end caps and offset, the sheet-metal attributes that later
// operations unbend by, and (when asked) the plates of history-free editing.
#pragma once

#include "moniker/part_outcome.h"

struct TWSMSyncData;

// The host's flange request without the body and the sync-data pointer, in the host's order.
struct TWSMFlangeRequest {
  int profile;       // open planar wire of the flange outline
  int sideFace;      // thickness face along the edge
  int edge;          // the edge carrying the flange
  double thickness;
  int positionCode;  // 1, 2 and 9 have rules of their own
  double bendRadius;
  double neutralFactor;
  double bendAngle;  // included angle between base and flange
  int reliefType;    // 51, 52 or 53
  double reliefWidth;
  double reliefDepth;
  int extentCode;    // 54, 55 and 142 call for end caps
  int offsetCode;    // 44: no offset; 1 reverses the offset's sense
  double offset;
  int secondNamingTag;
  unsigned computeVersion;
  int extendRelief;
  int wantSyncData;
};

// Builds the flange on *body (the new bend may replace the tag); the bend radius is clamped to
// the minimum length first. syncData, when given, receives the plates of the new bend.
[[nodiscard]] PartOutcome TWSMCreateFlange(int *body, TWSMFlangeRequest request, TWSMSyncData *syncData);
