// Persistent names, bind data and sheet-metal attributes of a contour flange's
// faces: caps, the two faces at the ends of the profile, the layer pairs of its
// walls and its bends.
#pragma once

#include "math/tw_math.h"
#include "taglist/tag_list.h"

inline constexpr const char *kKrMContourBindFunction = "KrMContourBpFun";

// Roles of the contour bind data.
enum TWSMContourBindRole {
  TWSMContourBindInnerBend = 201,
  TWSMContourBindOuterBend = 202,
  TWSMContourBindStartFace = 203,
  TWSMContourBindEndFace = 204,
};

struct TWSMContourFlangeNaming {
  int namingOwner;
  int namingTag;
  int partBody;
  int capIndex;
  TWTmat layerTransform;
};

// Files the 20-byte record (1, kind, role, firstId, secondId) on the entity
// under "KrMContourBpFun"; 0x80070057 for a null entity, 0x80004005 when the
// moniker services fail.
[[nodiscard]] int TWSMRegisterContourBindData(int namingOwner, int entity, int namingTag, int body, int kind, int role,
                                              int firstId, int secondId);
// The kind-1 bind data of a bend rounded from a profile corner: 201 on its inner face, 202 on its
// outer face, each after the segment ids of the profile edges on either side of the corner. 0 or
// 0x80004005.
[[nodiscard]] int TWSMRegisterRoundedCornerBindData(const TWSMContourFlangeNaming &naming, int innerFace,
                                                    int outerFace, int firstId, int secondId);
// Cap names on the caps, bind data 203 and 204 on the start and end faces, then
// the pairs (first[i], second[i]): walls are paired as layers, bends named and
// given bend attributes (neutral factor 0.33 until the feature sets its own). 0
// or a negative status.
// The top-cap names of the start caps and the bottom-cap names of the end caps.
[[nodiscard]] int TWSMNameContourFlangeCaps(const TWSMContourFlangeNaming &naming, const TAG_LIST &startCaps,
                                            const TAG_LIST &endCaps);
[[nodiscard]] int TWSMNameStraightContourFlangeFaces(const TWSMContourFlangeNaming &naming, const TAG_LIST &startCaps,
                                                     const TAG_LIST &endCaps, int startFace, int endFace, int n,
                                                     const int *first, const int *second);
