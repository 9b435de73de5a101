// A loft section described as a walk: its edges, or its fins, or a single point, in walking
// order with a walking direction. The compatibility code imprints vertices on these walks so
// that every section gets the same number of edges at corresponding arc-length positions.
//
// Results: 0, the kernel's code, 3 bad input or a missing entity, 948 a failed length, 999 a
// length beyond an approximated interval.
#pragma once

#include <qz/qz.h>

#include "base/tw_vectors.h"

struct KrMLoftProfile {
  int count = 0;
  QZ_tag_t *entities = nullptr;  // kernel memory the profile owns
  int direction = 1;             // 1 stored order, -1 reversed
  int reserved[3] = {0, 0, 0};
};

inline constexpr int KrMLoftBadInput = 3;
inline constexpr int KrMLoftLengthFailed = 948;
inline constexpr int KrMLoftBeyondInterval = 999;

// Releases the entity array of the profile and empties it.
void KrMReleaseLoftProfile(KrMLoftProfile *profile);
// A profile of copies of the tags in the given order and direction; TW_E_OUTOFMEMORY when the
// kernel cannot give the array.
[[nodiscard]] int KrMMakeLoftProfile(int count, const int *entities, int direction, KrMLoftProfile *out);

[[nodiscard]] int KrMGetProfileEdge(int index, const KrMLoftProfile *profile, int *edge);
[[nodiscard]] int KrMGetProfileEntity(int index, const KrMLoftProfile *profile, int *entity);
[[nodiscard]] int KrMGetProfileFin(int index, const KrMLoftProfile *profile, int *fin);
// The stored index (not the walking one) of the first entry equal to the tag.
[[nodiscard]] int KrMFindProfileEntityIndex(const KrMLoftProfile *profile, int tag, int *index);
int KrMGetEdgeFirstVertex(int edge);
int KrMGetEdgeSecondVertex(int edge);
int KrMGetFinLoop(int fin);
[[nodiscard]] int KrMGetEdgeFinInLoop(int edge, int loop, int *fin);
// Positions of a fin's ends in the fin's own direction; the vertex when asked.
[[nodiscard]] int KrMGetFinStartPoint(int fin, TWPoint3 *point, int *vertex);
[[nodiscard]] int KrMGetFinEndPoint(int fin, TWPoint3 *point, int *vertex);

// Where the walk starts, and its vertex when asked.
[[nodiscard]] int KrMGetProfileStartPoint(const KrMLoftProfile *profile, TWPoint3 *point, int *vertex);
// f[k] = length of the first k edges over the total, f[count] = 1; count + 1 values. A profile of
// zero total length answers 3.
[[nodiscard]] int KrMGetProfileLengthFractions(const KrMLoftProfile *profile, double *fractions);
// The vertex at which the walk enters the edge, and for a profile of fins the fin there.
[[nodiscard]] int KrMFromVertex(int edge, const KrMLoftProfile *profile, int *vertex, int *fin);
// The same by walking the stored order of a profile of edges.
[[nodiscard]] int KrMEdgeStartFromEdges(int edge, const KrMLoftProfile *profile, int *vertex);
// The vertex of the edge at which the profile's fin on it starts.
[[nodiscard]] int KrMGetFinStartVertexOfEdge(int edge, const KrMLoftProfile *profile, int *vertex);

// After the kernel split oldEdge into oldEdge and newEdge, puts the new edge (or its fin) beside
// the old one in walking order.
[[nodiscard]] int KrMInsertSplitEdgeInProfile(KrMLoftProfile *profile, int oldEdge, int newEdge, int newVertex,
                                              int entryVertex);
// Imprints a vertex on each edge at the fraction of its length from where the walk enters it,
// putting every new edge into the profile. What was imprinted before a failure stays.
[[nodiscard]] int KrMImprintPointsOnProfile(KrMLoftProfile *profile, int n, const int *edges,
                                            const double *fractions);

// The edge's length over its interval.
[[nodiscard]] int KrMGetEdgeLength(int edge, double *length);
// The point at an arc length from the start (fromStart) or end of the curve's interval.
[[nodiscard]] int KrMGetPointAtLengthParam(int curve, const QZ_INTERVAL_t &interval, bool fromStart, double length,
                                           TWPoint3 *point);
