// Bend attributes for the strip faces of a new bend: the flat strip faces trade their face
// attributes for bend attributes with fresh sheet-metal ids, paired across the two layers.
#pragma once

#include "base/growable_array.h"
#include "math/tw_math.h"
#include "sheetmetal/bend_numbers.h"
#include "moniker/sm_id.h"
#include "taglist/tag_list.h"

// One split face and its fresh ids: the layer-1 source and new id, the layer-2 source and new id.
struct TWSMOrigIdMapEntry {
  TWSMID layerOneSource, layerOneNew, layerTwoSource, layerTwoNew;
};
struct TWSMOrigIdMapArray : TWGrowableArray<TWSMOrigIdMapEntry> {
  // Appends {a, b, c, d} (each id two ints); the new index.
  int Add(int a0, int a1, int b0, int b1, int c0, int c1, int d0, int d1);
};
// The index of the entry whose layer-one (layer-two) source id is the id, or -1.
[[nodiscard]] int FindLayerOneOrigID(const TWSMOrigIdMapArray *array, TWSMID id);
[[nodiscard]] int FindLayerTwoOrigID(const TWSMOrigIdMapArray *array, TWSMID id);

// Splits the faces by layer into the two lists and gives every source id not seen yet a pair of
// fresh ids (taken from the shared array when it has the source already, and filed there when
// not). 0 or a negative status.
[[nodiscard]] int AssignNewBendIds(const TAG_LIST &faces, TAG_LIST *layerOne, TAG_LIST *layerTwo,
                                   TWSMOrigIdMapArray *ids, TWSMOrigIdMapArray *shared);

// Replaces the face attribute of every face of the body marked 10303 by a bend attribute:
// inner/outer props by innerLayer (plus 0x40 above pi, 0x20 at pi, 0x80 for bendMode 73),
// radius (plus thickness outside), angle pi - bendAngle (up to pi), neutral factor, fresh paired
// ids with Face1Id the old id and Face2Id the old OtherId, and the transform conjugated by the
// inverse fold. The layer-1 and layer-2 strip faces go to the lists. 0x807B0060 without strip
// faces; 0x80004005 for a failed attribute step. With updateBaseSide the faces marked 10302 get
// fresh ids too, and the strip's Face2Id names the moved side by its fresh id.
[[nodiscard]] int TWSMPlaceBendAttributesOnNewBendFaces(int body, const TWSMBendNumbers &bend, int innerLayer,
                                                        int bendMode, const TWTmat &fold, TAG_LIST *layerOneFaces,
                                                        TAG_LIST *layerTwoFaces, int updateBaseSide,
                                                        TWSMOrigIdMapArray *stripIds, TWSMOrigIdMapArray *baseIds);
// The same with the numbers in the host's order: radius, angle, neutral factor, thickness.
[[nodiscard]] int TWSMPlaceBendAttributesOnNewBendFaces(int body, double radius, double bendAngle,
                                                        double neutralFactor, double thickness, int innerLayer,
                                                        int bendMode, const TWTmat &fold, TAG_LIST *layerOneFaces,
                                                        TAG_LIST *layerTwoFaces, int updateBaseSide,
                                                        TWSMOrigIdMapArray *stripIds, TWSMOrigIdMapArray *baseIds);

// Renumbers the base-side faces by the array (by layer-one or layer-two source id) and relinks
// the unfolded bends beside each layer-1 face to the new id.
[[nodiscard]] int UpdateIdsOfBaseSideFaces(const TAG_LIST &layerOne, const TAG_LIST &layerTwo,
                                           const TWSMOrigIdMapArray *ids, int markBends);
// Each bend beside the face that is not a strip face: marked 10311 with markBends; when unfolded,
// its Face1Id (or else Face2Id) equal to the old id becomes the new id.
[[nodiscard]] int RelinkAdjacentBendFaceIds(int face, TWSMID oldId, TWSMID newId, int markBends);
