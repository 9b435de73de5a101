// The bend zone of an inserted bend or a jog: the layer face under the profile line, the cache of
// coplanar layer faces, the parameter intervals of the two bend-line wires and the imprint of the
// strip between them on both layers, with the face markers that the later steps find it by.
#pragma once

#include <set>

#include "math/tw_math.h"
#include "base/part_outcome.h"
#include "taglist/tag_list.h"
#include "unfold/entity_lineage.h"

// Temporary markers of the bend zone, valid once both bend lines are imprinted.
inline constexpr int kTWSMBeyondFirstLineMarker = 10310;  // beyond the first line, on the side vector's side
inline constexpr int kTWSMBendStripMarker = 10303;        // between the two lines
inline constexpr int kTWSMMovedSideMarker = 10302;        // beyond the second line: what the fold moves
inline constexpr int kTWSMReexamineBendMarker = 10311;    // a bend whose faces a later step looks at again
// A face marked -(tag) - 10000 was split from the face of that tag.
inline constexpr int kTWSMIndexMarkerBase = 10000;
// Statuses the host turns into its messages 2264 and 2263.
inline constexpr int kTWSMNoBendStrip = static_cast<int>(0x807B0060u);
inline constexpr int kTWSMNoFaceUnderProfile = static_cast<int>(0x807B0062u);

using TWSMFaceSet = std::set<int>;

// A bend-line interval: low and high of the wire edge's curve parameter.
struct TWSMBendLineInterval {
  double low = -500.0;
  double high = 500.0;
};

// The curve of the wire's first edge; false when it has none.
[[nodiscard]] bool TWSMWireCurve(int wire, int *curve);
// The entity's temporary sheet-metal marker, 0 when it has none.
[[nodiscard]] int TWSMBendZoneMarker(int entity);

// For every close range between the entity and the body, the layer face there whose normal is
// parallel to the direction (0 when none): 0, or 0x80004005.
[[nodiscard]] int FindFacesAtEntity(int entity, int body, const TWVector3 &direction, TAG_LIST *faces);
[[nodiscard]] int FindFaceAtEntity(int body, int entity, const TWVector3 &direction, int *face);
// baseFace from the start vertex (else from the edge), secondFace from the end vertex.
[[nodiscard]] PartOutcome FindFaceUnderProfile(PartOutcome *outcome, int body, int profileEdge, int startVertex,
                                               int endVertex, const TWVector3 &direction, int *baseFace,
                                               int *secondFace);

// The side vector: profileDirection x unit(direction), reversed unless sideCode is 2.
[[nodiscard]] TWVector3 TWSMBendSideVector(const TWVector3 &profileDirection, const TWVector3 &direction, int sideCode);

[[nodiscard]] PartOutcome ComputeBendLineIntervals(PartOutcome *outcome, int profile, const TWVector3 &profileDirection,
                                                   int wireOne, int wireTwo, int baseFace, int secondFace,
                                                   const TWVector3 &direction, int positionCode, int sideCode,
                                                   int extentCode, TWSMBendLineInterval *one, TWSMBendLineInterval *two);
[[nodiscard]] PartOutcome ComputeBendLineIntervalsOnFace(PartOutcome *outcome, const TWVector3 &profileDirection,
                                                         int wireOne, int wireTwo, int face, const TWVector3 &direction,
                                                         int positionCode, int sideCode, TWSMBendLineInterval *one,
                                                         TWSMBendLineInterval *two, int firstFace);
// The sense of the oriented curve of the wire's first edge, 1 when not set; the kernel's code.
[[nodiscard]] int GetWireSense(int wire, int *sense);

[[nodiscard]] PartOutcome ImprintBendLines(PartOutcome *outcome, int body, const TWVector3 &profileDirection,
                                           int wireOne, const TWSMBendLineInterval &one, int wireTwo,
                                           const TWSMBendLineInterval &two, int face, const TWVector3 &direction,
                                           int positionCode, int sideCode, OldEntityToNewEntitiesMap *map,
                                           TWSMFaceSet *indexed);
[[nodiscard]] int ImprintBendLinesOnOtherLayer(int body, const TWVector3 &profileDirection, int wireOne,
                                               const TWSMBendLineInterval &one, int wireTwo,
                                               const TWSMBendLineInterval &two, int face, const TWVector3 &direction,
                                               int positionCode, int sideCode, double thickness,
                                               OldEntityToNewEntitiesMap *map, TWSMFaceSet *indexed);

[[nodiscard]] int MarkFacesAtFirstBendLine(int count, const int *edges, const TWVector3 &side);
[[nodiscard]] int MarkFacesAtSecondBendLine(int count, const int *edges, const TWVector3 &side);
// No marker: 10302; the value: 10303; 10303: kept; another marker: 10302.
[[nodiscard]] int PromoteBendZoneMarker(int face, int value);
// The adjacent faces of the face without a layer-face attribute go into the set.
[[nodiscard]] int CollectImprintCandidates(int face, TWSMFaceSet *candidates);
// Each candidate without a marker (or with an end-cap marker) gets its index marker and joins *out.
[[nodiscard]] int ProcessCandidatesForTWGRLSMTempAttributesAfterImprint(const TWSMFaceSet &candidates, TWSMFaceSet *out);

// The process-wide cache of the layer faces coplanar with one face, split by sheet layer.
// Appends the cached faces of the face's own layer (refilling the cache for another body).
[[nodiscard]] int TWSMLayerFaceCacheSameLayerFaces(int face, TAG_LIST *faces);
// 1 when refilled for the face, 0 on failure.
[[nodiscard]] int TWSMLayerFaceCacheRefill(int face);
// 1 and the list appended while the cache is valid, else 0.
[[nodiscard]] int TWSMLayerFaceCacheLayerFaces(int layer, TAG_LIST *faces);
void TWSMLayerFaceCacheClear();
struct TWSMLayerFaceCache {
  // The body the cache was filled for while it is valid, else 0.
  static int GetBody();
};
// The index marker of a face split from the face of the tag.
int TWSMTempIndexOfTag(int tag);
