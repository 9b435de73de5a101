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
// The top-cap names of the start caps and the bottom-cap names of the end caps.
[[nodiscard]] int TWSMNameContourFlangeCaps(const TWSMContourFlangeNaming &naming, const TAG_LIST &startCaps,
                                            const TAG_LIST &endCaps);
// Kind-2 bind data 203 on the first face and 204 on the second (a face of 0 is passed over: a run
// once round a closed edge has none); the first failure.
[[nodiscard]] int TWSMRegisterContourSideBindData(int namingOwner, int firstFace, int secondFace, int namingTag,
                                                  int body);
// The side flag of a body whose thickened faces (the pairs' first members) lie on layer 1, as the
// flange body makes them.
inline constexpr int kTWSMThickenedFacesOnLayer1 = 2;
// Pairs the faces as layers: A on layer 1 and B on layer 2, swapped for side flag 1.
[[nodiscard]] int TWSMPairLayerFacesBySide(int faceA, int faceB, int sideFlag, TWTmat *tmat);
// Names one bend pair: kind-1 bind data after the two base-face edges beside the corner it was
// rounded from (201 on the smaller radius, 202 on the larger), then bend attributes on the pair
// with the walls beside the outer face (neutral factor 0.33 until the feature sets its own); a
// bend with no wall takes the side flag's layer, turned when b2 is the outer face. 0 or negative.
[[nodiscard]] int TWSMNameCylindricalBendPair(const TWSMContourFlangeNaming &naming, int b1, int b2,
                                              const TAG_LIST &baseFaces, int sideFlag);
// Names a spun bend pair: a bend rounded from a profile corner gets kind-1 bind data (201 on b1,
// 202 on b2), another is named after the first edge it shares with a base face (b1, then b2
// related to it); then bend attributes on the pair. 0 or 0x80004005.
[[nodiscard]] int TWSMNameClass4009BendPair(const TWSMContourFlangeNaming &naming, int b1, int b2,
                                            const TAG_LIST &baseFaces);
// Names the wall after the first edge it shares with a base face (else with an other base face)
// and its partner after the wall. 0, or 0x80004005 when it shares none or naming fails.
[[nodiscard]] int TWSMNamePlanarFacePair(const TWSMContourFlangeNaming &naming, const TAG_LIST &baseFaces,
                                         const TAG_LIST &otherBaseFaces, int face, int partner);
// The pairs (first[i], second[i]) in two passes: walls (second planar) named and paired as layers
// by the side flag, then bends (second cylindrical or spun) named. 0 or the first negative status.
[[nodiscard]] int TWSMNameContourFlangeFacePairs(const TWSMContourFlangeNaming &naming, const TAG_LIST &baseFaces,
                                                 const TAG_LIST &otherBaseFaces, int n, const int *first,
                                                 const int *second, int sideFlag);
// Cap names on the caps, bind data 203 and 204 on the start and end faces, then the pairs. 0 or
// a negative status.
[[nodiscard]] int TWSMNameContourFlangeBody(const TWSMContourFlangeNaming &naming, const TAG_LIST &startCaps,
                                            const TAG_LIST &endCaps, int startFace, int endFace, int n,
                                            const int *first, const int *second, int sideFlag);
