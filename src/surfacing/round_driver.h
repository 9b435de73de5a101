// The round: edges of one body given constant or variable blends, with setbacks at corners,
// fixed and named group by group (a group is a set of edges joined at vertices), each group under
// its own partition mark so that a failed group is rolled back alone.
#pragma once

#include "base/tw_vectors.h"
#include "surfacing/round_options.h"
#include "taglist/tag_list.h"

// Error and warning codes of the round (its error and warning out-arguments).
inline constexpr int kKrMRoundErrorNoMemory = 10;
inline constexpr int kKrMRoundErrorFailed = 51;
inline constexpr int kKrMRoundErrorSetbackData = 503;
inline constexpr int kKrMRoundErrorTooFewPoints = 524;
inline constexpr int kKrMRoundWarningPointOffEdges = 578;
inline constexpr int kKrMRoundWarningPartial = 579;
// List kinds and setback kinds.
inline constexpr double kKrMRoundConstantList = 1.0;
inline constexpr double kKrMRoundVariableList = 2.0;
inline constexpr int kKrMSetbackCorners = 115, kKrMSetbackVertices = 116, kKrMSetbackVertexEdge = 117;
inline constexpr int kKrMSetbackRadiusFactor = 119;

// Rounds the edges of the lists (kinds 1.0 constant, 2.0 variable; a variable list may hold the
// vertex where its start radius holds). points and endRadii: nPoints radius points, or one end
// radius per list of a linear variable round. entity names the body (its partition holds the
// marks). Setback data: 1.0, the entry count, a spare, then (kind, mode, value) per entry, with a
// tag list per entry; excludedVertices are left out of the corner setbacks. blendFaces (may be
// null) receives the blend faces; fixFlag and spare go to the completion; lastMark (may be null)
// receives the last group's partition mark (deleted when no one receives it).
// 0; 0x80004005 (with *error set when a rule says so), or 0x80070057 for a setback entry naming
// a tag that is not a vertex. A failed group alone leaves 0 and warning 579.
[[nodiscard]] int KrMApiRound(int namingOwner, int nLists, TAG_LIST *lists, const double *kinds, const double *radii,
                              int nPoints, const TWPoint3 *points, int nEndRadii, const double *endRadii,
                              RoundOptions *options, int entity, int *error, int *warning, int namingId,
                              unsigned version, int featureType, int nSetbacks, TAG_LIST *setbackLists,
                              int nSetbackData, const double *setbackData, TAG_LIST *excludedVertices,
                              TAG_LIST *blendFaces, int *fixFlag, void *spare, int *lastMark);

// The plain round entry (feature type 10): the options from the host's overflow codes, a finer
// tolerance from version 1 on, the body from the first tag of bodyEntities.
[[nodiscard]] int TWRoundBRepFunction(int, int namingOwner, int nLists, TAG_LIST *lists, const double *kinds,
                                      const double *radii, int nPoints, const TWPoint3 *points, int nEndRadii,
                                      const double *endRadii, int nSetbacks, TAG_LIST *setbackLists,
                                      int nSetbackData, const double *setbackData, TAG_LIST *bodyEntities,
                                      TAG_LIST *excludedVertices, char smooth, char cliff, char end, int fixFlag,
                                      int spare, int *warning, int *error, int, int, int namingId, unsigned version);

// The vertices of the edges where three or more edges meet, every one of them listed.
[[nodiscard]] TAG_LIST KrMCollectFullyRoundedVertices(const TAG_LIST &edges);
