// Face-set helpers of the extrusions: which face sets of an imprinted pair to keep, steered by
// the working mark, keep and delete attributes; marking of tracked edges; mold-edge bookkeeping;
// matched-topology records for face booleans; boolean status mapping; the classification of a
// body's regions against a tool; and the debug writers of the face-set identification.
//
// Face-set groups are read by position in the kernel's identification result: 1 target kept,
// 2 tool kept, 3 target dropped, 4 tool dropped; group 2 holds the candidates for keeping.
#pragma once

#include <qz/qz.h>

#include <string>
#include <vector>

#include "material/protrusion_records.h"
#include "taglist/tag_list.h"

// Output arrays are kernel memory owned by the caller; on failure they are released and null.
[[nodiscard]] int KrMSelectFaceSetsToKeep(const QZ_BODY_identify_facesets_r_t *result, int extent, bool neighbourFlag, int *count,
                            int **faces);
[[nodiscard]] int KrMSelectImprintFacesToKeep(const QZ_BODY_identify_facesets_r_t *result, bool useToolSets, int *count,
                                int **faces, int *status);
[[nodiscard]] int KrMSelectFaceSetsByMarkedEdges(const QZ_BODY_identify_facesets_r_t *result, int extent, bool checkKeep,
                                   int *count, int **faces, bool singleFace);
[[nodiscard]] int KrMSelectNearestFaceSets(const TAG_LIST &marked, const std::vector<int> &candidates,
                             const std::vector<char> &direct, const QZ_BODY_identify_facesets_r_t *result,
                             int *count, int **faces);
[[nodiscard]] int KrMAreAllFaceSetsMarked(const QZ_BODY_identify_facesets_r_t *result, int *all);

// An empty mark attribute on results[k] for every one of the edges found at sources[k].
[[nodiscard]] int KrMMarkTrackedEdges(int n, const int *edges, int m, const int *results, const int *sources);
[[nodiscard]] int KrMPutAttributeOnEntities(int count, const int *entities, int definition);
// Puts the mark attribute on every edge of the profile (its edges into *edges when given); 948
// when the mark definition is missing.
[[nodiscard]] int KrMMarkProfileEdges(int profile, std::vector<int> *edges);
// The body's marked edges into edges (at most capacity; one more gives 948).
[[nodiscard]] int KrMCollectMarkedEdges(int body, int capacity, int *edges, int *count);

// Curve imprints that name what they make. Both imprint the curve over [start, end] on the body
// and clear the curve cell (the kernel owns the curve then); the new edges are appended to
// *newEdges when given. The first registers each new edge with the naming context and the two
// ids (the first non-zero status); the second relates each to the entity (0x80004005 when that
// fails).
[[nodiscard]] int KrMImprintCurveWithSegmentIds(int namingId, int body, int *curve, double start, double end, int id1,
                                                int id2, std::vector<int> *newEdges);
[[nodiscard]] int KrMImprintCurveWithMonikers(int body, int *curve, double start, double end, int entity,
                                              std::vector<int> *newEdges);

struct KrMTrackRecord {
  const int *oldTags;
  int oldCount;
  const int *newTags;
  int newCount;
};
[[nodiscard]] int TWSMTransferMoldEdgeAttributes(const KrMTrackRecord &record);
[[nodiscard]] int KrMDeleteRedundantUntaggedEdges(const KrMTrackRecord &record);
// The from-to builders' name for it, run over an imprint's edge lists after the face boolean.
[[nodiscard]] inline int TWSMRemoveRedundantMoldEdges(const KrMTrackRecord &record) {
  return KrMDeleteRedundantUntaggedEdges(record);
}

// One record per common edge pair, then per common vertex pair (18253, 1e-8).
std::vector<QZ_boolean_match_region_t> KrMBuildMatchedTopologyRecords(const QZ_imprint_r_t &imprint);

// The status of a boolean that changed nothing: 207 for an intersect, 206 for a subtract, 215
// otherwise.
[[nodiscard]] int KrMBooleanStatusForOperation(int function);
// The status with a unite's "no result" (215) turned into the function's own.
[[nodiscard]] int KrMMapBooleanStatus(int status, int function);
// The from-to builders' names for the two.
[[nodiscard]] inline int KrMNoResultStatusForFunction(int function) { return KrMBooleanStatusForOperation(function); }
[[nodiscard]] inline int KrMStatusForBooleanFunction(int status, int function) {
  return KrMMapBooleanStatus(status, function);
}

// 0, 1, 2 as the regions of the body lie against the tool (3 when a kernel query fails);
// *several when more than one region is solid.
[[nodiscard]] int KrMClassifyBodyRegionsAgainstTool(int tool, int body, bool *several);

// Debug writers (their callers check the switches). The face-set dump goes to the private
// temporary folder under a name the library builds.
void KrMWriteReportHeader(const char *path, const char *featureText);
void KrMDumpFaceSetsInput(int target, int tool, const QZ_imprint_r_t &imprint, int function, int fence,
                          bool checkManifold);
// Path of the N-th face-set dump.
std::string KrMFaceSetDumpPath(int index);
