// The flange builder: a flange on an edge of a sheet-metal part, made of a flat plate swept from
// the host's profile and joined to the part by a new bend, with reliefs where the flange is
// narrower than the edge, optional end caps and offset, the sheet-metal attributes that later
// operations unbend by, and (when asked) the plates of history-free editing.
#pragma once

#include "base/part_outcome.h"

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
// the minimum length first and the thickness read as the part's (TWSMTakePartThickness).
// syncData, when given, receives the plates of the new bend.
[[nodiscard]] PartOutcome TWSMCreateFlange(int *body, TWSMFlangeRequest request, TWSMSyncData *syncData);

// A feature of the part is of the part's sheet: *thickness, the caller's, becomes the thickness the
// part records when the two agree within the linear tolerance; false when they do not (a wall of
// another thickness cannot be laid flat with the part). A body recording none keeps the caller's.
[[nodiscard]] bool TWSMTakePartThickness(int body, double *thickness);

// The builder's arguments: the request with the feature's constants.
struct TWSMBuildFlangeArgs {
  int *body;
  TWSMFlangeRequest request;
  int featureType;     // 23 for a flange
  int firstNamingTag;  // 0 for a flange
  TWSMSyncData *syncData;
};

// The build itself. Status 0; 0x80070057 for a zero body; 0x807B0015 when a union meets kernel
// error 547 and no fallback joins the bodies; 0x807B0051 when the sync data finds a faulty body
// (rolled back to the mark of the build) or a new bend face beside another bend; 0x807B0087
// when the plate's relief consumed the plate; 0x80004005 for any other failed step. The body is
// left as the failed step left it (the export's mark restores it); the profile keeps its offset.
[[nodiscard]] PartOutcome TWSMBuildFlange(const TWSMBuildFlangeArgs &args);

inline constexpr int kTWSMFlangeFeatureType = 23;
inline constexpr int TW_E_FLANGE_UNION = static_cast<int>(0x807B0015u);
inline constexpr int TW_E_FLANGE_BAD_BODY = static_cast<int>(0x807B0051u);
inline constexpr int TW_E_FLANGE_PLATE_CONSUMED = static_cast<int>(0x807B0087u);
