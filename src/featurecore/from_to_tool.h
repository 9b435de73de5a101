// The cutting tool of an extruded protrusion or cutout with a from-to extent: the planar profile
// extruded far beyond both bounding entities, cut by the from sheet and then by the to entity,
// keeping the piece that lies between them. Cap faces are named for the host and the faces the
// operation must recognise are marked and cleaned again.
#pragma once

#include "math/tw_math.h"
#include "taglist/tag_list.h"

// Own codes.
inline constexpr int TW_FROM_TO_NO_FACE = 120;
inline constexpr int TW_FROM_TO_NO_PIECE = 3;        // status with error 219 or 220
inline constexpr int TW_FROM_TO_FIRST_CUT = 219;    // error out: the first cut left 0 or 1 piece
inline constexpr int TW_FROM_TO_NOT_DIVIDED = 220;  // error out: the to entity divided no piece

// Identifiers posted on entities during the operation.
inline constexpr int kTWFromToLateralId = 2345678;
inline constexpr int kTWFromToCutFaceId = 3;
inline constexpr int kTWFromToNamedFaceId = 34872398;

// Compute versions from which a part larger than the fixed tool length sizes the tool from its
// box (earlier versions keep the fixed length), by feature type; other types keep the fixed
// length.
unsigned TWFromToBoxSizedVersion(int featureType);

using TWCsg2CFCallback = int (*)(void *context, int toolBody, int count, const int *tags);

struct TWCsg2CFParams {
  int *featureBody;          // may hold 0
  int *tool;                 // in: the planar profile sheet; out: the cutting tool
  const double *point;       // the profile's start point and tangent there [6], for the profile extension
  int *fromSheet;            // always consumed, set to 0
  int *toEntity;             // a face (left alone) or a body (consumed, set to 0)
  const double *direction;   // [3]
  int extensionMode;         // 4: no extension
  int skip;                  // no extension and no keep markers
  int monikerContext;
  int id;
  int *errorOut;             // 219, 220 or the callback's answer
  int featureType;
  unsigned computeVersion;
  int keepCutFaces;
  TWCsg2CFCallback callback;  // receives the lateral faces of the tool, may be null
  void *callbackContext;
  const char *sweepFlags;
  unsigned char *doneFlag;   // set to 1 on entry
};

// 0, a kernel code, 120, 3, or the failure of the extension, the sweep or the callback.
[[nodiscard]] int TWCsg2CF(TWCsg2CFParams params);

// Measures along the extrusion line through the profile's mid point (its first vertex when the
// mid point cannot be had): where it meets the from face and the first to face it meets (on the
// side of the from hit when it meets a face more than once), with the face normals there. 9999
// when the line misses either, or when a to face meets the from face.
[[nodiscard]] int TWCsg2CFProbe(TWPoint3 *profilePoint, int profile, const TWVector3 &direction, int fromFace,
                                int toEntity, TWPoint3 *fromPoint, TWVector3 *fromNormal, TWPoint3 *toPoint,
                                TWVector3 *toNormal);

// The index of the parameter of smallest absolute value among those >= 0 (side 1), <= 0
// (side 2) or all (any other side); -1 when none qualifies.
[[nodiscard]] int TWSelectNearestHit(int side, int count, const double *parameters);
[[nodiscard]] bool TWPartHasDeleteOrKeepAttributes(int part);
// *entity: the first entity carrying an attribute of the definition, else 0.
[[nodiscard]] int TWFindFirstEntityWithAttribute(int count, const int *entities, int definition, int *entity);
// 0 without a getter, 99 when the getter answers no definition, else the kernel's answer.
[[nodiscard]] int TWPartAskAttribsOfDefinition(int part, int (*getter)(), int *count, int **attribs);
