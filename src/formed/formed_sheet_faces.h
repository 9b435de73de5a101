// The sheet faces a formed feature (dimple, drawn cutout, bead, louver) works on: the flat face
// that holds its profile and the face across the thickness from it, the sheet faces a tool
// touches, the edges two face sets share, the attributes of the round faces of a formed wall,
// and the pairs of the feature's faces across the two layers for history-free editing.
#pragma once

#include "moniker/sync_data.h"
#include "taglist/tag_list.h"

// The face or edge is not where the feature needs it: no planar sheet face holds the profile,
// the face across from it is not planar, the tool touches no sheet face or touches a bend.
inline constexpr int kKrMFormedFaceNotFound = 914;

// The planar sheet face that holds every edge of the profile (*face) and its other-layer face
// (*otherFace). 0, a kernel code (also reported), 914, or the other-layer finder's code.
[[nodiscard]] int KrMGetSmetalTopAndBottomFaces(int part, int profile, double unused, int *face, int *otherFace);
// The sheet faces (face or deform-face attribute, no bend) that the tool touches, each beside its
// planar other-layer face; faces whose other face is not found or not planar are left out. Both
// lists are emptied first. 0, a kernel code, or 914 when no sheet face is touched.
[[nodiscard]] int KrMFindTouchedSheetFacePairs(int part, int tool, double unused, TAG_LIST *faces,
                                               TAG_LIST *otherFaces);
// 0 when the tool keeps more than clearance from every bend face (and every edge of one) of the
// part; 914 when it does not, or a kernel code.
[[nodiscard]] int KrMCheckToolClearOfBends(int tool, int part, double clearance);
// Every edge shared by a face of A and a different face of B, once each (the list is emptied
// first). 0 or the kernel's code.
[[nodiscard]] int KrMFindCommonEdgesOfFaceLists(const TAG_LIST *facesA, const TAG_LIST *facesB, TAG_LIST *edges);
// Each round face takes a deform-face attribute with null Id and OtherId on the layer of its first
// neighbour that is a sheet face (or a bend, when acceptBends). 0 on success; 0x80004005 for a
// round face without such a neighbour or a failed write; a negative layer status as it came.
[[nodiscard]] int TWSMPlaceSMAttrOnDeformRounds(const TAG_LIST *roundFaces, unsigned char acceptBends);
// Fills the map with the feature's faces paired across the layers: {F1} -> {F2} for a layer-1
// face and its layer-2 twin (found directly, or through the twins of its neighbours), {F1} -> {0}
// without one, and {0} -> the layer-2 faces left over. The status of the last service call.
[[nodiscard]] int KrMBuildDeformLayerFaceMap(int part, int featureId, std::map<TWSMFaceSet, TWSMFaceSet> *map);
// Pairs two faces of a formed wall across the layers: each gets a deform-face attribute with a
// fresh id of the body's, names the other as its other-layer face, and takes its layer. 0; the
// placement's status when an attribute cannot be placed; 0x80004005 for a failed field write.
[[nodiscard]] int KrMPairDeformFaces(int body, int faceA, int layerA, int faceB, int layerB);
