// Records of protrusions and cutouts: the request the driver receives, one profile of it, the
// profile's plane and start, the treatments of the two ends, from/to limits, and the one record
// the extent drivers hand to the profile builders.
#pragma once

#include <qz/qz.h>

#include "base/common.h"
#include "base/growable_array.h"

// Extent codes.
enum KrMExtentType : int {
  KrMExtentFinite = 13,
  KrMExtentThrough = 14,
  KrMExtentFromTo = 15,
  KrMExtentThroughAll = 16,
  KrMExtentNone = kTWSMOptionNone,
  KrMExtentSymmetric = 72
};
// Side codes: against the profile normal, along it, symmetric, both sides.
enum KrMExtentSide : int { KrMSideAgainst = 1, KrMSideAlong = 2, KrMSideSymmetric = 3, KrMSideBoth = 6 };
// Treatment types.
enum : int { KrMTreatmentDraft = 173, KrMTreatmentCrown = 174, KrMTreatmentNone = kTWSMOptionNone };
// The extension mode that leaves profiles as drawn (the mode of every request of several profiles).
inline constexpr int KrMNoProfileExtension = 4;
// Kinds of a from/to limit; bit 4 is common to a face of another body and a whole body.
enum KrMFromToKind : int { KrMLimitPlane = 1, KrMLimitTargetFace = 2, KrMLimitOtherFace = 4, KrMLimitBody = 12 };

// Own statuses of the subsystem.
inline constexpr int KrMNotSheetMetal = 3;
inline constexpr int KrMNestingFailed = 13;
inline constexpr int KrMOpenProfileOffAxis = 51;
inline constexpr int KrMRejected = 51;
inline constexpr int KrMDefinitionMissing = 99;
inline constexpr int KrMNoChangeWarning = 137;
inline constexpr int KrMNoFaceSet = 204;
inline constexpr int KrMSubtractNoResult = 206;
inline constexpr int KrMIntersectNoResult = 207;
inline constexpr int KrMExtensionFailed = 214;
inline constexpr int KrMUniteNoResult = 215;
inline constexpr int KrMNoBodyLeft = 216;
inline constexpr int KrMThroughSoft = 217;
inline constexpr int KrMFromMissesTool = 219;
inline constexpr int KrMToMissesTool = 220;
inline constexpr int KrMCoincidentBooleanFailure = 547;
inline constexpr int KrMPlanarCutNotThrough = 914;
inline constexpr int KrMTooManyMarkedEdges = 948;
inline constexpr int KrMTreatmentFailed = 3302;
inline constexpr int KrMFaceBooleanNoChange = 5072;
inline constexpr int KrMSideFaceUndecidable = 5076;
inline constexpr int KrMMeasureFailed = 9999;

// Plane of the profiles: origin, unit normal and an in-plane reference direction.
struct KrMProfilePlane {
  double origin[3];
  double normal[3];
  double xDirection[3];
};

// Start point of the profile geometry and the unit tangent there.
struct KrMProfileStart {
  double point[3];
  double tangent[3];
};

struct KrMTreatmentData {
  int type = KrMTreatmentNone;
  double draftAngle = 0.0;
  int draftSide = kTWSMOptionNone;
  int crownFlags = 0;  // bit 0 takeoff angle given, bit 1 the value is a radius
  double crownValue = 0.0;
  double takeoffAngle = 0.0;
  int crownSide = kTWSMOptionNone;
  int crownEndCode = kTWSMOptionNone;
  int profileCopy = 0;
  int alternativeProfile = 0;
  unsigned char reversed = 0;
  unsigned char versionFlag = 0;
};

using KrMIntArray = TWGrowableArray<int>;

struct KrMProfileRecord {
  int word0 = 0;
  int sheet = 0;
  KrMIntArray nested;
  KrMIntArray containers;
  void *curves = nullptr;
  int absorbedInto = -1;
  KrMIntArray absorbed;
  int word16 = 0;
};
// The exports' name for one profile of the request.
using TWProfileRecord = KrMProfileRecord;

// The from and the to reference of a from-to extent; the kind says what the entity addresses: a
// KrMProfilePlane (plane), a face tag cell (face of the target, face of another body or a
// one-face sheet), or a body tag cell (construction body).
struct KrMFromToReferences {
  int fromKind = 0;
  void *fromEntity = nullptr;
  int toKind = 0;
  void *toEntity = nullptr;
};

// The offset of a reference: reverse 1 runs it against the sheet's normal, any other value along.
struct KrMExtentOffset {
  double distance = 0.0;
  int reverse = kTWSMOptionNone;
};

// Face-track flag bits of a request.
enum : unsigned char { KrMTrackMap = 1, KrMTrackList1 = 2, KrMTrackList2 = 4 };

class TAG_LIST;

struct KrMProtrusionData {
  void *context = nullptr;
  int namingId = 0;
  int operation = 0;  // 1 add material, else remove
  int reserved4 = 1;
  int fromIsWholeBody = 0;
  int toIsWholeBody = 0;
  int *target = nullptr;
  int skipFaceBookkeeping = 0;
  unsigned profileCount = 0;
  KrMProfileRecord *profiles = nullptr;
  KrMProfilePlane *plane = nullptr;
  int extent = KrMExtentFinite;
  int side = KrMSideAlong;
  int extensionMode = 0;
  int sheetMetalMode = 0;
  double distance = 0.0;
  int secondExtent = 0;
  int secondSide = 0;
  double secondDistance = 0.0;
  const double *directionHint = nullptr;
  const double *secondDirectionHint = nullptr;
  int reserved22 = 0;
  int reserved23 = 0;
  int *errorCode = nullptr;
  KrMFromToReferences *fromTo = nullptr;
  int fromBody = 0;
  int toBody = 0;
  KrMExtentOffset *fromOffset = nullptr;
  KrMExtentOffset *toOffset = nullptr;
  KrMTreatmentData *startTreatment = nullptr;
  KrMTreatmentData *endTreatment = nullptr;
  int featureType = 55;
  int oid = -1;
  unsigned computeVersion = 0;
  void *faceTrackMap = nullptr;  // std::map<int, int> of design-model face-track values
  TAG_LIST *faceTrackList1 = nullptr;
  TAG_LIST *faceTrackList2 = nullptr;
};

// What an extent driver hands to a profile builder (the extrusions, the through-all boolean and
// the sheet-metal through cut); each builder reads the fields it needs.
struct KrMThroughCutBatch;

struct KrMBuildRecord {
  int *target = nullptr;
  int *tool = nullptr;
  int firstEnd = 0;  // free vertices of an open profile
  int secondEnd = 0;
  double distance = 0.0;
  const double *direction = nullptr;
  const KrMProfilePlane *plane = nullptr;
  KrMProfileStart *start = nullptr;
  int side = 0;
  int extensionMode = 0;
  int extent = KrMExtentFinite;
  int operation = 0;
  int sheetMetalMode = 0;
  void *context = nullptr;
  int namingId = 0;
  int oid = -1;
  int *pmarkSlot = nullptr;
  int *errorCode = nullptr;
  unsigned computeVersion = 0;
  int optionWord = 0;
  int passIndex = 0;
  int *sideCell = nullptr;
  KrMTreatmentData *startTreatment = nullptr;
  KrMTreatmentData *endTreatment = nullptr;
  int *featureType = nullptr;
  unsigned char *faceTrackFlags = nullptr;
  unsigned char *modified = nullptr;
  bool markProfileEdges = false;
  KrMThroughCutBatch *throughCuts = nullptr;  // the request's held straight-through cuts; null: cut at once
  const QZ_BOX_t *targetBox = nullptr;  // the target's box when the builder read it
};
