// Conversion of a thin solid part to sheet metal: the named edges ripped, the two layers, the
// thickness faces and the bends recognised from a base face, sharp bends made real bends with
// their reliefs and corner fill, and the part left carrying the sheet-metal attributes every other
// operation reads.
#pragma once

#include "taglist/tag_list.h"

// The conversion's feature type, as the version selectors know it.
inline constexpr int kKrMConvertFeatureType = 125;
// The smallest inner bend radius the conversion makes.
inline constexpr double kKrMMinimumConvertRadius = 2e-5;

// Warnings the conversion leaves in its warning word (the last writer wins; none fails it).
enum : int {
  kKrMWarnPlanarWithoutPartner = 4111,
  kKrMWarnCylinderWithoutPartner = 4112,
  kKrMWarnBendConflict = 4113,
  kKrMWarnRipSkipped = 4114,
  kKrMWarnBendTouchesOtherLayer = 4116
};

// What the driver works with, in the order the host gives it.
struct KrMConvertParams {
  int owner;
  int featureId;
  int *warningCode;
  unsigned computeVersion;
  int *body;
  int baseFace;
  TAG_LIST *ripEdges;
  int reliefType;
  double reliefWidth;
  double reliefDepth;
  double bendRadius;
  double neutralFactor;
  double *thickness;
  int recognizeOnly;
};

// Non-negative on success; 0x80004005 (also for a null body, reported on standard output, and when
// recognition stopped at a conflicting bend, warning 4113, or when sharp edges were recognised as
// bends and none was made: the part is no sheet-metal part then).
[[nodiscard]] int KrMConvertPartToSheetMetal(int owner, int reserved1, int reserved2, int featureId, int *warningCode,
                                             unsigned computeVersion, int *body, int baseFace, TAG_LIST *ripEdges,
                                             int reliefType, double reliefWidth, double reliefDepth, double bendRadius,
                                             double neutralFactor, double *thickness, int recognizeOnly);

// The final check of the converted part: the bend marks of the sharp edges go, every face or bend
// whose partner on the other layer is wrong loses its attribute, bare faces with a partner at the
// thickness are paired (deform-face attributes of layers 1 and 2), and faces that belong to no
// layer are reported in the warning word. 0, or 0x80004005 on a failed query or pairing.
[[nodiscard]] int KrMCheckConvertedLayers(int body, double thickness, int *warningCode);

// The recognition walk from the face: layer faces paired, thickness faces marked 10701, bend faces
// and sharp bend edges given bend attributes (inner `bendRadius`, outer plus the thickness). The
// thickness is written when parentId is null. *recognisedHere is cleared when the face was found
// attributed in history-free mode. 0, 0x80004005, or 0x80070057 when the face has no opposite face
// (warning 4111 or 4112 then written). A walk stopped at a conflicting bend (warning 4113) sets
// *stoppedAtConflict when it is given: the faces beyond it stay unrecognised.
struct KrMRecognitionArgs {
  int body;
  double *thickness;
  double bendRadius;
  double neutralFactor;
  int *warningCode;
  int oldRecognition;
  int *stoppedAtConflict = nullptr;
};
[[nodiscard]] int KrMRecognizeSheetLayers(const KrMRecognitionArgs &args, int parentIdWord0, int parentIdWord1,
                                          int face, int *recognisedHere);
