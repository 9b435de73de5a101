// A bend face on a general surface developed into a flat sheet through its frame sequence: each
// loop of the face becomes a boundary sheet on the face's surface, offset onto the neutral
// surface, moved into the working frame, developed edge by edge and moved back; the inner loops'
// sheets are imprinted as holes on the outer one. Straight mold edges that follow one another
// along one line of the face become one straight flat edge. The caller's pairs map each model
// edge to its boundary edge on entry and to its flat-sheet edge on return.
#pragma once

#include <qz/qz.h>

#include <functional>
#include <map>
#include <vector>

#include "math/tw_math.h"
#include "base/part_outcome.h"
#include "taglist/tag_list.h"
#include "unfold/developed_face_loops.h"
#include "unfold/developed_walls.h"

struct TWFrameSequence;
struct TWTagPairArray;

// *flatSheet the developed sheet in the model's position; the placement may be replaced by the
// frame-sequence set-up; the walls leaning against the face as developed (walls may be null).
// 0x80070057 for a null face, the Tmat query's status (version 0), else 0x80004005; after a
// failure past the outer sheet the out slot holds it for the caller.
[[nodiscard]] PartOutcome TWSMUnfoldDRSBendBoundaryWithWalls(PartOutcome *outcome, int bendFace, TWTmat *placement,
                                                             double nf, double thickness, int namingFeatureId,
                                                             unsigned computeVersion, int *flatSheet,
                                                             TWTagPairArray *pairs,
                                                             std::vector<TWSMLeaningWall> *walls);
// The loop sheet given the face's surface, turned the face's way and offset onto the neutral
// surface (t k from an inner face, else t - t k); the pairs follow edges the offset split. 1 or 0.
[[nodiscard]] int TWSMOffsetLoopSheetToNeutralSurface(int bendFace, int *sheet, double thickness, double nf,
                                                      TWTagPairArray *pairs);
// The boundary sheet (in the working frame, on the neutral surface) developed through the
// sequence into a flat sheet on z = 0. 0x80070057 for a null sheet, 0x8007000E when the curve
// arrays cannot be had, else 0x80004005; nothing is left in *flatSheet on failure.
[[nodiscard]] PartOutcome TWSMMakeFlatSheetFromDRSBoundary(PartOutcome *outcome, int boundary,
                                                           const TWFrameSequence *sequence, int namingFeatureId,
                                                           int *flatSheet, TWTagPairArray *pairs);
// Each group (key model edge -> boundary edges, taken in ascending key order) whose members'
// developed curves form one chain becomes one straight developed curve between the chain's free
// ends: the member with the lowest table index keeps its entry with the line, the other members'
// entries and their pairs go. A group with a member missing from the table, or whose members form
// no one chain, stays as it is. 0, or 0x80004005 when the line cannot be made.
[[nodiscard]] int TWSMMergeMoldEdgeGroups(const std::map<int, std::vector<int>> &groups,
                                          std::vector<TWSMDevelopedCurve> *table, TWTagPairArray *pairs);
// The straight mold edges of the face that run on from the edge, both ways round its loop,
// parallel to it (the edge itself first); 0, or 0x80004005 when a fin query fails.
[[nodiscard]] int TWSMCollectParallelMoldEdgeChain(int face, int edge, TAG_LIST *chain);
// 1 when the chords of the two edges are parallel within 1e-5 of a unit dot product, else 0.
[[nodiscard]] int TWSMAreEdgesParallel(int edgeA, int edgeB);
// The free ends of the chain the edges form, from their developed curves; 1 (a single edge gives
// no ends), or 0 when the edges form no one chain or an evaluation fails.
[[nodiscard]] int TWSMGetCurveChainEndPoints(const std::vector<int> &edges, const std::vector<int> &curves,
                                             const std::vector<QZ_INTERVAL_t> &intervals, double ends[2][3]);
// Refusals of a setting's restore before it is given up.
inline constexpr int kTWSMRestoreTries = 3;
// Runs the restore until it answers 0, the refusal step after each refusal; true when it was
// restored, false after kTWSMRestoreTries refusals (so that an operation always ends).
[[nodiscard]] bool TWSMRetryRestore(const std::function<int()> &restore, const std::function<void()> &onRefusal);
// Refills the pairs in ascending edge-tag order with {model edge, edge} from the temporary index
// attributes of the edges: an edge carrying several values keeps the last one no other edge
// claims alone. 1, or 0 when an attribute cannot be read.
[[nodiscard]] int TWSMRebuildEdgePairsFromIndexAttributes(const std::vector<int> &edges, TWTagPairArray *pairs);
