// A finite open-profile protrusion drawn on a face of the target grows out of that face: the
// face the imprinted profile bounds (the profile face) is found with the faces across its other
// edges (its neighbours). One neighbour: the swept profile face is trimmed by the neighbour's
// surface and united. Several: the swept profile face's side faces take the neighbours' surfaces,
// so that the new material continues them, and the sweep is united.
#pragma once

#include <qz/qz.h>

#include <vector>

#include "base/growable_array.h"
#include "base/tw_vectors.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "material/protrusion_records.h"
#include "math/tw_math.h"
#include "taglist/tag_list.h"

// Own statuses of the profile-face sweep.
inline constexpr int KrMNeighboursUnknown = 19;
inline constexpr int KrMDebugSaveFailed = 39;

// The profile face, and its coplanar partner when its face set holds two parallel planar faces.
struct KrMProfileFacePair {
  int face = 0;
  int partner = 0;
};
using KrMFaceSetList = std::vector<std::vector<int>>;

// The mid-parameter point of each edge: 0 or the first kernel code.
[[nodiscard]] int KrMGetEdgeMidPoints(int count, const int *edges, std::vector<TWPoint3> *points);
// The same with each edge's curve and the interval it covers, when asked for.
[[nodiscard]] int KrMGetEdgeMidPointsAndCurves(int count, const int *edges, std::vector<TWPoint3> *points,
                                               std::vector<int> *curves, std::vector<QZ_INTERVAL_t> *intervals);
// Appends the start and end positions of every edge: 0 or the first kernel code.
[[nodiscard]] int KrMCollectEdgeEndPoints(int count, const int *edges, TWGrowableArray<TWPoint3> *points);
// Appends the kernel identifier of every edge, which it keeps through every change of the model
// and by which the part finds it again: 0 or the first kernel code (what was appended stays).
[[nodiscard]] int KrMCollectEdgeIds(int count, const int *edges, TWGrowableArray<int> *ids);

// The smallest face of the face sets on whose edges every mid point lies (the region the profile
// encloses against the boundary of the face it was drawn on), and the faces across its other
// edges. No such face leaves both empty. 0, 19 when the neighbours cannot be asked, or a
// kernel code.
[[nodiscard]] int KrMFindProfileFaceAndNeighbours(const KrMFaceSetList &faceSets, const std::vector<TWPoint3> &midPoints,
                                                  TAG_LIST *neighbours, KrMProfileFacePair *pair);

// Completes the protrusion from the profile face: the record's target, direction, distance,
// names, versions, plane, side, start and treatments. The caller's tool is deleted on success.
// 0, 3302, 39, 914, 948 or a kernel code.
[[nodiscard]] int KrMBuildOpenProfileOnFace(const KrMBuildRecord &record, const QZ_imprint_r_t &imprint,
                                            const TAG_LIST &neighbours, KrMProfileFacePair pair);

// Subtracts from the tool the surface of each neighbour that shares edges with the profile face,
// keeping the side behind the neighbour (fence 18211 when every shared edge is convex, 18210
// otherwise); a surface that does not cut the tool leaves it as it was. 0, 99 or a kernel code.
[[nodiscard]] int KrMTrimToolByNeighbourSurfaces(int tool, const TAG_LIST &neighbours, int profileFace, int oid,
                                                 unsigned computeVersion, const int *featureType);

// Steps the profile-face sweeps share. The naming of a sweep's faces: the cap as the bottom cap,
// each side face after its generating edge, the neighbours as faces of the feature; 39 when a
// naming step fails.
struct KrMSweepNaming {
  int namingId;
  int oid;
  int target;
  int optionFlags;  // bit 0: design-model face attributes go from the edges to the side faces
};
[[nodiscard]] int KrMNameSweptSideFaces(const KrMSweepNaming &naming, int capFace, const std::vector<int> &sides,
                                        const std::vector<int> &generators, const TAG_LIST &neighbours);
// Two coplanar pieces of the profile face that share an edge become one; 948 when neither is left.
[[nodiscard]] int KrMMergeProfileFacePair(KrMProfileFacePair *pair);
// The profile face's edges shared with a listed neighbour, and the neighbour across each.
struct KrMNeighbourEdges {
  std::vector<int> edges, neighbours;
};
[[nodiscard]] int KrMCollectNeighbourEdges(int profileFace, const TAG_LIST &neighbours, KrMNeighbourEdges *out);
// The surface a side face takes from its neighbour: the neighbour's own, or a negated copy of a
// plane (held by *negated) when the side face faces against the neighbour.
[[nodiscard]] int KrMReplacementSurface(int sideFace, int neighbour, QZ_tag_t *surface, CTWScratchEntity *negated);
// The surface of each side face from its neighbour (the lists run together), and the negated
// copies they hold.
struct KrMReplacementSurfaces {
  std::vector<QZ_tag_t> surfaces;
  std::vector<CTWScratchEntity> negated;
};
// 0, 0x80070057 for lists of different lengths, or the first failing slot's status (nothing kept).
[[nodiscard]] int KrMGetReplacementSurfaces(const std::vector<int> &sideFaces, const std::vector<int> &neighbours,
                                            KrMReplacementSurfaces *out);
// Gives each face edge that holds the middle of a selected edge of the tool that edge's name and
// segment id, each face edge once (the first selected edge on it wins); edges not of the tool are
// passed over. The face sweep selects none, so there it names nothing. 0, 39 when the naming
// fails, or a kernel code.
[[nodiscard]] int KrMPassToolEdgeNamesToFace(int tool, int profileFace, const std::vector<int> &selectedEdges);

// The sweep of the profile face along direction x distance whose side faces on neighbour edges
// take the neighbours' surfaces, united with the target. 0, 39, 914, 948 or a kernel code.
[[nodiscard]] int KrMFaceSweepAndReplaceSurfs(const KrMBuildRecord &record, KrMProfileFacePair pair,
                                              const TAG_LIST &neighbours);
