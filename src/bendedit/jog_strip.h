// The material between the jog's two cut faces in the developed state and the sheet-metal
// identity of the new material: the flat strip swept from the fixed side's section faces, the
// puzzle unite that builds the developed bends and the strip index by index, and the bend
// attributes of the two new bends with the fresh ids of the strip and the far side.
#pragma once

#include "flange/new_bend_attributes.h"
#include "math/tw_math.h"
#include "taglist/tag_list.h"

struct TWSMJogStripRequest {
  TWVector3 profileDirection, direction;
  int sideCode;
  TWVector3 normal;
  int risesAlongNormal;
  int innerLayer;
  TWTmat reference;
  double flatLength;
  int pass;
  int body;
  int namingWord;
};
// One solid of length L swept from each section face across the gap, its upper and lower faces
// marked 10502 and given face attributes with the ids of the faces beside the section face; one
// entry per section face in the strip id array. Nothing for L below 1e-8.
[[nodiscard]] int TWSMBuildJogFlatStrip(TAG_LIST *sectionFaces, const TWSMJogStripRequest &request,
                                        TAG_LIST *strips, TWSMOrigIdMapArray *stripIds);

struct TWSMJogPuzzleRequest {
  int count;  // slicing indices -1 .. -count
  double flatLength, remainderOne, remainderTwo, thickness;
  int movingSelector;
  TWTmat reference;
  int pass, featureType;
  unsigned version;
  int body;
  int namingWord;
};
// For each slicing index: the developed parts of the two bends as blocks on the two cut faces
// and the flat strip between them, every face the next unite joins through carrying the index.
[[nodiscard]] int TWSMJogPuzzleUnite(TAG_LIST *fixedSide, TAG_LIST *movingSide, const TWSMJogPuzzleRequest &request,
                                     TWSMOrigIdMapArray *stripIds, TAG_LIST *strips);
// The cut face's neighbour on the wanted layer (1 when the selector is set, else 2): the common
// edge's direction as the cut face runs it and the side faces at its two ends.
[[nodiscard]] int TWSMFindCutFaceSideFacesOnLayer(int cutFace, int layerSelector, TWVector3 *direction,
                                                  int *firstSide, int *secondSide);

struct TWSMJogBendNumbers {
  double radius, bendAngle, neutralFactor, thickness;
  TWTmat reference;
  int innerLayer;
  int bendMode;
};
struct TWSMJogBendFaces {
  TAG_LIST firstOne, firstTwo, secondOne, secondTwo;  // layer-1 and layer-2 faces of each bend
};
// The bend attributes of both bends on the flat body; the ids of the strip and far side renewed.
// 0x807B0060 without faces of either bend zone.
[[nodiscard]] int TWSMPlaceJogBendAttributes(int body, const TWSMJogBendNumbers &numbers, int noFlat,
                                             TWSMOrigIdMapArray *stripIds, TWSMJogBendFaces *faces,
                                             TWSMOrigIdMapArray *first, TWSMOrigIdMapArray *second,
                                             TWSMOrigIdMapArray *farSide);
// Where the new ids of a jog zone's faces come from: their own and their Face2Id always from the
// arrays, their Face1Id from the third array when face1FromArray, else the face's old id.
struct TWSMJogZoneIds {
  const TWSMOrigIdMapArray *own;
  const TWSMOrigIdMapArray *face2;
  bool face1FromArray;
  const TWSMOrigIdMapArray *face1;
};
// Turns the layer faces of a jog zone into the faces of one bend of the numbers (radius, angle,
// neutral factor, thickness, mode) with the inner layer given; 0, 0x80004005 for a face without a
// sheet-metal face attribute or without its old id in the arrays, or a failing attribute's code.
[[nodiscard]] int TWSMConvertJogZoneFacesToBend(const TAG_LIST &layerOne, const TAG_LIST &layerTwo,
                                                const TWSMJogBendNumbers &numbers, int innerLayer,
                                                const TWSMJogZoneIds &ids);
// Writes layer, transform, props, radius, bend angle (pi - A, the attribute's convention of pi for
// a flat sheet) and neutral factor.
[[nodiscard]] int TWSMSetJogBendFields(int *bend, int layer, int innerLayer, const TWTmat &tmat, int bendMode,
                                       double radius, double bendAngle, double thickness, double neutralFactor,
                                       int inFirstList, int angleFlags);
[[nodiscard]] int TWSMReassignJogFaceIds(const TAG_LIST &layerOne, const TAG_LIST &layerTwo,
                                         const TWSMOrigIdMapArray *ids);
