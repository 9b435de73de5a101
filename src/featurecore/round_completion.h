// The completion of rounds and chamfers recorded on edges: the kernel makes the blend faces, and
// each new face is named after the edge it replaced.
#pragma once

#include <qz/qz.h>

#include <vector>

#include "taglist/tag_list.h"

// Makes the blend faces of the edges' blend definitions on the body and names them: a blend
// face after the edge it replaced (the edge's bag cookie), a patch at a vertex after its named
// neighbours (bind data under "KrMRoundPatchBindFunction": 1, then their moniker ids) or by the
// default patch name. The kernel's options follow the feature type and version; the setback
// records (edge, end 0 or 1, distance) go to the kernel; flag asks the completed form of the blend
// where the type and version know one; blendFaces (may be null) receives the blend faces;
// fixFlag pointing at 153 sets the kernel's fix flag; fixedEntities (null or empty: none) are
// handed to the kernel as fixed (cliff) entities. A blend face on a B-surface or offset surface
// that fails the face check sets *warning to 576 and the round goes on.
// 0; the kernel's code or fault token (the body is then as the kernel left it), a moniker
// status, 5016 when a patch's neighbours cannot be asked, or 9999.
[[nodiscard]] int KrMFixBlendsAndNameRoundFaces(int namingOwner, TAG_LIST *edges, int body, int namingId, int *warning,
                                                int nSetbacks, const int *setbackEdges,
                                                const unsigned char *setbackEnds, const double *setbackDistances,
                                                unsigned version, int featureType, int flag, TAG_LIST *blendFaces,
                                                const int *fixFlag, const void *spare, TAG_LIST *fixedEntities);

// The warning of a blend face that failed the face check.
inline constexpr int kKrMRoundWarningBadBlendFace = 576;
// The argument value that sets the kernel's fix flag.
inline constexpr int kKrMRoundFixFlagRequest = 153;

// Byte records of "SurfEdgeBlendFunc" (version byte 1, then the record's kind byte): the ids a
// face was named from (found: the ids are of original edges), one value, or one value of a
// kind (3 both a and b, 2 a alone, 1 b alone, 0 neither). 0, or the registration's negative
// status.
[[nodiscard]] int KrMRegisterSurfEdgeBlendByIds(int namingOwner, int face, int namingId, int found,
                                                const std::vector<int> &ids);
[[nodiscard]] int KrMRegisterSurfEdgeBlendValue(int namingOwner, int entity, int namingId, int flag, int value);
[[nodiscard]] int KrMRegisterSurfEdgeBlendKind(int namingOwner, int entity, int namingId, bool a, bool b, int value);

// The kernel token that marks an entity handed to the fix-blend as fixed.
inline constexpr int kKrMFixedEntityToken = 23501;

// The fix-blend option record the completion uses for the feature type and version, without
// fixed entities (the caller points n_fixed, fixed_entities and fixed_tokens at its own arrays).
[[nodiscard]] QZ_BODY_fix_blends_o_t KrMRoundFixBlendsOptions(unsigned version, int featureType, int flag);

// Test support: while a sink is set, every option record the completion hands the kernel is
// appended to it with the fixed entities it names (null stops the recording); the record's own
// array pointers are not valid after the call.
struct KrMFixBlendsCall {
  QZ_BODY_fix_blends_o_t options;
  std::vector<int> fixedEntities;
  std::vector<int> setbackEdges;
  std::vector<int> setbackEnds;
  std::vector<double> setbackDistances;
};
void KrMTestRecordFixBlendsCalls(std::vector<KrMFixBlendsCall> *sink);
