// Names of the faces of a lofted flange: the offset face of a thickened sheet named after its
// source face, the components a face's name is made of (the bind data of a created fillet
// repeats its neighbours'), and the side of a bend a planar face of the feature lies on, which
// the bend division reads.
//
// Results: 0 on success, a negative value on failure, unless a function says otherwise.
#pragma once

#include <utility>
#include <vector>

struct KrMemberRoadmap;

// 40057: the offset face is named after the source face, for the feature.
int KrMNameOffsetFaceAfterSource(int namingOwner, int sourceFace, int offsetFace, int featureId, int body);
// 40150: the components of the face's name as pairs of words: the kind and value of its name
// when it has one, then the first two words of each bind-data record (0 where a record is
// shorter), oldest first. Empty for a face with neither.
int KrMMNKRGetFaceNameComponents(int face, int namingOwner, std::vector<std::pair<int, int>> *components);
// The side (1 or 2) of the bends next to it that a planar face of a feature lies on; the
// feature records it. 0, or a negative value.
int KrMMNKRSetFeatureFaceSide(int face, int side);
// 40295: *kind 1 or 2 for a face whose side was recorded, else 0. The roadmap and context are
// what the host hands the classification; neither changes the answer.
int KrMMNKRClassifyFeatureFace(int face, const KrMemberRoadmap *roadmap, int context, unsigned char *kind);
