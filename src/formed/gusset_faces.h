// The gusset's faces (those that carry its feature id alone), the layer pairs of its two skins and
// the strike lines where it meets the flanges.
#pragma once

#include <map>

#include "moniker/strike_lines.h"
#include "taglist/tag_list.h"

// Strike-line kinds: on the gusset's own faces, where it meets the first and the second flange,
// and where it meets the other layer of the flanges.
inline constexpr int kKrMStrikeOtherLayer = 0;
inline constexpr int kKrMStrikeFlange1 = 1;
inline constexpr int kKrMStrikeFlange2 = 2;
inline constexpr int kKrMStrikeOwnFaces = 3;

// The body's faces that carry the feature id and no other (feature id -1: every named face),
// less the excluded faces when exclude is set. 0 or a negative status.
[[nodiscard]] int KrMGetGussetFeatureFaces(int body, int featureId, TAG_LIST *faces, const TAG_LIST *excluded,
                                           bool exclude);
// Appends every edge a face of A shares with a different face of B (each edge once); *lastFace
// (may be null) gets the last face of B that shared one. 0 or the kernel's code.
[[nodiscard]] int FindCommonEdges(const TAG_LIST &facesA, const TAG_LIST &facesB, TAG_LIST *edges,
                                  int *lastFace = nullptr);
// Strike lines of the kind on the edges faces A share with faces B; nothing written and the
// kernel's code on a failed edge search. 0 or the first error.
[[nodiscard]] int PostStrikeLineInfo(const TAG_LIST &facesA, const TAG_LIST &facesB, int kind, KrStrikeLineInfo info);
// Each face that the map holds is paired with its map value across the layers; 0, or 3 when a
// pairing failed or faces were left without a pair.
[[nodiscard]] int KrMPlaceSheetMetalAttributesOnGussetFaces(const TAG_LIST &faces, const std::map<int, int> &faceMap);
// A takes the layer of its first sheet-metal neighbour and B the other layer, both deform faces
// naming each other. 0, a negative status or 0x80004005.
[[nodiscard]] int TWSMPlaceSMAttrOnFaceBasedOnAdjacentFaces(int faceA, int faceB);
