// The named steps of the lofted flange: section preparation (wires, rounding, orientation,
// re-creation, profile records, small queries on section wires), the markers put on the lofted
// sheet and the thickened flange, and the naming of its faces. The drivers run them in order;
// the tests call them one by one.
#pragma once

#include <qz/qz_sweep.h>

#include <vector>

#include "base/growable_array.h"
#include "base/part_outcome.h"
#include "loft/lofted_flange.h"

struct KrMLoftProfile;
struct KrMLoftSweepTrackRecord;

// ---- markers (temporary sheet-metal attribute values) --------------------------------------
inline constexpr int kKrMLoftFirstStartVertex = 10551;   // sheet vertex at section 0's start
inline constexpr int kKrMLoftFirstOtherVertex = 10552;   // ... at section 0's other end
inline constexpr int kKrMLoftLastStartVertex = 10553;    // ... at the last section's start
inline constexpr int kKrMLoftLastOtherVertex = 10554;    // ... at the last section's other end
inline constexpr int kKrMLoftStartSideEdge = 10555;      // joins the start points of two sections
inline constexpr int kKrMLoftOtherSideEdge = 10556;      // joins their other ends
inline constexpr int kKrMLoftThicknessReferenceEdge = 10559;
inline constexpr int kKrMLoftStartSideFace = 10560;      // flange side face along 10555 edges
inline constexpr int kKrMLoftOtherSideFace = 10561;      // flange side face along 10556 edges
inline constexpr int kKrMLoftSectionStartVertex = 10562;
inline constexpr int kKrMLoftClosedStartEdge = 10564;    // leaves a closed section's start vertex

// The contour bind-data roles of the two side faces.
inline constexpr int kKrMLoftStartSideRole = 203;
inline constexpr int kKrMLoftOtherSideRole = 204;

// ---- cross-section wires --------------------------------------------------------------------
// Every section gets its wire, the vertex at its start point, its same-orientation flag and its
// edges ordered from the wire's start; a section of one vertex a point body carrying the vertex's
// names, without edges. featureType 53 writes 159 through errorCode for a section
// whose start point fits neither end. 0, TW_E_FAIL or TW_E_INVALIDARG.
[[nodiscard]] int KrMCreateCSWires(int count, KrMLoftedFlangeSection *sections, int featureType, int *errorCode);
// The first n edges of the wire walked from the vertex (stopping back at the first edge of a
// closed wire) overwrite the array: 0, or 3 when fewer than n could be ordered and n > 1.
[[nodiscard]] int KrMGetOrderedEdgesFromVertex(int vertex, int n, int *edges);

// ---- preparation ----------------------------------------------------------------------------
// Rounds every section's corners in place (open or closed form); the material side may flip and
// stays flipped for the caller. 0x807B0002 when an arc turning towards the material is no
// larger than the thickness.
PartOutcome TWSMFilletCrossSections(PartOutcome *outcome, int count, KrMLoftedFlangeSection *sections,
                                    const TWVector3 &direction, double bendRadius, double thickness, int *materialSide,
                                    bool closed);
// 0, 0x807B0002 for an arc turning towards the material with radius - thickness <= 1e-8, or
// TW_E_FAIL when a query fails.
[[nodiscard]] int KrMCheckSectionArcsAgainstThickness(int materialSide, double thickness,
                                                      const std::vector<int> &edges, const TWVector3 &normal);
// Orients the sections along their spine and orders their edges from the start point: 1, or 0.
[[nodiscard]] int CreateWiresAndAlignDirectionsOfCS(int count, KrMLoftedFlangeSection *sections,
                                                    bool deleteRedundant);
// A pair's wires made again from the kept copies, rounded and copied into the two profiles.
[[nodiscard]] int CleanupCSWiresAndCreateAfresh(KrMLoftedFlangeSection *pair, double bendRadius, double thickness,
                                                int *materialSide, const TWVector3 &direction, int *errorCode,
                                                KrMLoftProfile *profile0, KrMLoftProfile *profile1);
[[nodiscard]] int CleanupClosedCSWiresAndCreateAfresh(KrMLoftedFlangeSection *pair, double bendRadius,
                                                      double thickness, int *materialSide, const TWVector3 &direction,
                                                      KrMLoftProfile *profile0, KrMLoftProfile *profile1);
// The section's edges as a profile (kernel copy), direction from the same-orientation flag: 1,
// or 0 when the array cannot be had. The profile's earlier array is released first.
[[nodiscard]] int CopyLoftdataToTwProfileCvs(const KrMLoftedFlangeSection &section, KrMLoftProfile *profile);
// The end of the open wire that is not at the start position: 1, or 0.
[[nodiscard]] int GetOtherEndPos(int wire, const TWPoint3 &start, TWPoint3 *other);
// From section 0 (a wire section): its direction, the start point and the unit thickness
// direction (tangent x direction, negated unless the material is on side 2): 1, or 0.
[[nodiscard]] int KrMGetAbsoluteThicknessDirection(const KrMLoftedFlangeSection &section, int materialSide,
                                                   TWVector3 *direction, TWPoint3 *reference,
                                                   TWVector3 *thicknessDirection);
// The unit tangent of the curve at its parameter of the point, snapped to a principal axis
// where it is one: 0, or the kernel's code.
[[nodiscard]] int KrMCurveTangent(int curve, const TWPoint3 &point, TWVector3 *tangent);
// The ends (in the edge's sense) of the one edge at the wire's vertex at the point: 1, or 0.
[[nodiscard]] int KrMGetTheEndPointsOfTheEdgeContainingRefPt(int wire, const TWPoint3 &reference, TWPoint3 *p,
                                                             TWPoint3 *q);
// The section edge carrying the reference segment id: 1, or 0.
[[nodiscard]] int KrMFindSectionEdgeBySegmentId(const KrMLoftedFlangeSection &section, int *edge);
// The body's edge whose ends are a and b, either way round (0 when none): 0, or the kernel's code.
[[nodiscard]] int KrMFindEdgeBetweenPoints(int body, const TWPoint3 &a, const TWPoint3 &b, int *edge);
// Marks the first edge leaving the vertex 10564: 1, or 0.
[[nodiscard]] int KrMTagFirstForwardEdgeOfVertex(int *edge, int vertex);
// Two sections that are translated copies along the direction, each with a non-linear edge
// shorter than 1e-5 (the corners rounded at radius 0): the single loft. *singleEdge when both
// wires are one edge.
[[nodiscard]] bool KrMAreCrossSectionsTranslatedCopies(int count, const KrMLoftedFlangeSection *sections,
                                                       const TWVector3 &direction, bool *singleEdge);

// Front and back offsets of the thicken (one the thickness, the other 0) from the face of the
// thickness reference edge (10559) against the thickness direction: 1, or 0.
[[nodiscard]] int KrMGetThicknessValuesForThicken(int sheet, const TWPoint3 &reference,
                                                  const TWVector3 &thicknessDirection, double thickness,
                                                  double *front, double *back);
// The kernel's check of a thickened flange: *ok 0 for a fault that makes it unusable, or for a
// bend on a free-form surface meeting a layer face along an edge that is not straight. 0, or
// TW_E_FAIL when a check or query fails.
[[nodiscard]] int KrMCheckLoftedFlangeBody(int body, int *ok);
// The same for closed sections, from section 0's reference edge and the material side.
[[nodiscard]] int KrMGetThicknessValuesForThickenNew(int sheet, const KrMLoftedFlangeSection *sections,
                                                     int materialSide, double thickness, double *front,
                                                     double *back);

// The tracking record of a loft of the sections: every new face with the section edges it came
// from (a face from a section's face is named after that section's edges; no caps are listed).
// Made when *record is null, freed and nulled on failure: 0, TW_E_OUTOFMEMORY, or TW_E_FAIL for a
// record with several products, no source, a body as source or an origin that is no edge.
[[nodiscard]] int KrMMakeLoftSweepTrackRecordFromFlangeSections(const QZ_BODY_lofted_r_t *loft, int count,
                                                                const KrMLoftedFlangeSection *sections,
                                                                KrMLoftSweepTrackRecord **record);

// ---- markers and naming ---------------------------------------------------------------------
[[nodiscard]] int TagThisVertexSo(int body, const TWPoint3 &position, int marker);
[[nodiscard]] int TagTheseVerticesSo(int body, const TWPoint3 &a, int markerA, const TWPoint3 &b, int markerB);
[[nodiscard]] int TagStartAndEndEdge(int sheet, const TWPoint3 &startI, const TWPoint3 &otherI,
                                     const TWPoint3 &startJ, const TWPoint3 &otherJ);
[[nodiscard]] int KrMMarkThicknessDirReferenceEdge(int sheet, const TWPoint3 &p, const TWPoint3 &q, int developable,
                                                   const TWPoint3 &reference);
// The fillet faces the loft naming left unnamed get bind data from their two neighbours' names.
[[nodiscard]] int TWSMNameTheCreatedFillets(int sheet, int namingOwner, int featureId, int baseBody);
[[nodiscard]] int KrMNameThicknessFacePairs(int count, const int *sources, const int *offsets, int namingOwner,
                                            int featureId, int baseBody);
// Cap attributes on the faces along the first and last sections, contour bind data and the
// 10560/10561 markers on the side faces (open form).
[[nodiscard]] int KrMNameLoftedFlangeCapAndSideFaces(int body, int count, const int *sources, const int *offsets,
                                                     int namingOwner, int featureId, int baseBody,
                                                     TAG_LIST *firstCaps, TAG_LIST *lastCaps, bool closed,
                                                     const KrMLoftedFlangeSection *first,
                                                     const KrMLoftedFlangeSection *last);
[[nodiscard]] int KrMFindFaceAtPoint(const TWPoint3 &point, int body, int *face);
// Marks every edge of the body: 1, or 0.
[[nodiscard]] int KrMTagAllEdges(int body, int marker);
// The ends (in the edge's sense) of the first edge marked as the thickness reference: 1, or 0.
[[nodiscard]] int KrMGetThicknessReferenceEdgeEnds(int body, TWPoint3 *p, TWPoint3 *q);
// Source and offset face of every pair whose source is a face, source first: 1, or 0 when such a
// source's offset is not a face.
[[nodiscard]] int KrMListFacePairs(int count, const int *sources, const int *offsets, TAG_LIST *list);
// The face beside each marked side edge that is not a layer face of the pairs (10555 edges into
// startSide, 10556 into otherSide): 1, or 0 when an edge kind is missing or an edge has not two
// faces.
[[nodiscard]] int KrMCollectLoftedFlangeSideFaces(int body, const TAG_LIST &pairs, TAG_LIST *startSide,
                                                  TAG_LIST *otherSide);
// The faces across the first section from its 10551 vertex and across the last from its 10553
// vertex, each a chain of neighbours that are no layer or side faces: 1, or 0.
[[nodiscard]] int KrMCollectLoftedFlangeEndFaces(int body, const TAG_LIST &pairs, const TAG_LIST &startSide,
                                                 const TAG_LIST &otherSide, TAG_LIST *firstCaps, TAG_LIST *lastCaps);
// The same for closed sections, from their reference points: 1, or 0.
[[nodiscard]] int KrMCollectClosedSectionEndFaces(int body, const TAG_LIST &pairs, const KrMLoftedFlangeSection &first,
                                                  const KrMLoftedFlangeSection &last, TAG_LIST *firstCaps,
                                                  TAG_LIST *lastCaps);
// The chain of neighbouring faces, none excluded, from the first face of the body's vertex at the
// point (or, without one, of the faces holding it): 1, or 0 when no face starts it.
[[nodiscard]] int KrMCollectFaceChainAtPoint(const TWPoint3 &point, int body, TAG_LIST *chain,
                                             const TAG_LIST &excluded);
// Every face of the body holding the point (inside, on an edge or at a vertex): 1, or 0.
[[nodiscard]] int KrMFindFacesContainingPoint(int body, const TWPoint3 &point, TAG_LIST *faces);
// Kinds 1 and 2 alternating across the bends on the flange's planar sheet-metal faces, for the
// bend division's classification.
[[nodiscard]] int KrMRecordLoftedFlangeFaceSides(int body);

// ---- tangency mapping of a pair's profiles ---------------------------------------------------
// *congruent when the profiles have the same curve classes, parallel lines and arcs of equal
// angle; *equalArcs (only ever set) when arcs differ by less than 5e-5 but lie at equal distance.
// 1, or 0 when a geometry query fails.
[[nodiscard]] int KrMAreProfilesCongruent(const KrMLoftProfile &a, const KrMLoftProfile &b, bool *congruent,
                                          bool *equalArcs);
// Pairs every vertex of each profile with the tangency point of the other (imprinted where
// needed) so that the loft is developable; *developable 0 when the pairing cannot be completed.
// 1, or 0 on a failure.
[[nodiscard]] int TWSMPreProcessCSForDRS(KrMLoftProfile *a, KrMLoftProfile *b, const KrMLoftedFlangeSection &sectionA,
                                         const KrMLoftedFlangeSection &sectionB, int singleEdgeA, int singleEdgeB,
                                         int *developable);

// A vertex of one profile and the vertex of the other it is paired with. The profiles take turns
// being walked, so either member may lie on either profile; lookups test both.
struct KrMVertexPair {
  int vertex;
  int partner;
};
using KrMVertexPairs = TWGrowableArray<KrMVertexPair>;

// Pairs the vertex (an end of the edge: endKind 0 between two edges, 1 the walked profile's end
// at its first entry, 2 at a later one; direction 1 when the walked profile runs forward) with the
// point of the other profile whose curve has the matching tangent. A point at an end of an edge
// takes that vertex, any other is imprinted; the edge kept is the one at an end, else the nearest
// (for an end vertex only the other profile's end edge on the same side). *found when a point
// was. 1, or 0 on a failed query or imprint.
[[nodiscard]] int KrMMapVertexToTangencyPoint(int vertex, int edge, int endKind, int direction, KrMLoftProfile *other,
                                              KrMVertexPairs *pairs, bool *found);
// Imprints the point on the other profile's edge; the split edge joins the profile in walking
// order. 1, or 0.
[[nodiscard]] int KrMImprintTangencyPoint(const TWPoint3 &point, int edge, KrMLoftProfile *other, int *vertex);
// The vertex of the edge at the point (the first vertex tested first); the vertex is left as it
// was when neither is there. 1, or 0 on a failed query.
[[nodiscard]] int GetTheMapVertexCorrespondingToMapPt(int *vertex, const TWPoint3 &point, int edge);
// The two ends of a straight edge, both paired: partners swapped where they run against the edge;
// ends paired with one vertex take the ends of that vertex's straight edge instead. 1, or 0 when
// only one end has a partner or a query fails.
[[nodiscard]] int KrMAlignLinearEdgeMapping(const std::vector<int> &vertices, KrMVertexPairs *pairs);
// *all when every vertex of the profile's edges is in a pair. 1, or 0 on a failed query.
[[nodiscard]] int KrMAreAllProfileVerticesMapped(const KrMVertexPairs &pairs, const KrMLoftProfile &profile,
                                                 bool *all);
// With exactly one single-edge flag set, that profile is reordered to start at the partner of the
// other section's vertex at its reference point. 1, or 0.
[[nodiscard]] int KrMAlignSingleEdgeProfileStart(KrMLoftProfile *a, KrMLoftProfile *b,
                                                 const KrMLoftedFlangeSection &sectionA,
                                                 const KrMLoftedFlangeSection &sectionB, int singleEdgeA,
                                                 int singleEdgeB, const KrMVertexPairs &pairs);
// The body's vertices held by more than one pair, once each. 1, or 0 when a pair has no member on
// the body.
[[nodiscard]] int KrMGetMultiplyMappedVertices(const KrMVertexPairs &pairs, int body, std::vector<int> *vertices);
// A point entity (a copy of the vertex's point) for each vertex: between its two edges, or before
// or after the profile's end edge. 1, or 0.
[[nodiscard]] int KrMInsertProfilePoints(KrMLoftProfile *profile, const std::vector<int> &vertices,
                                         const KrMLoftProfile &other);
// A copy of the vertex's point in front of the profile's first entry when the edge is that entry,
// after the last when it is the last. 1, or 0 (the copy deleted) for an edge at neither end.
[[nodiscard]] int KrMInsertPointAtProfileEnd(KrMLoftProfile *profile, int vertex, int edge);
// A copy of the vertex's point between the consecutive entries e1 and e2 (either order), or at index
// 0 when none are; at a closed profile's start, where e1 and e2 are its first and last entries, at
// index 0 when the other profile starts with a straight edge, else at the end. 1, or 0.
[[nodiscard]] int KrMInsertPointBetweenEdges(int vertex, int e1, int e2, KrMLoftProfile *profile,
                                             const KrMLoftProfile &other);
// Replaces the kernel array of count tags by one of count + 1 with the value at the index and the
// old tags around it; the old array is freed. 1, or 0 for an index outside 0 to count (the array
// kept).
[[nodiscard]] int KrMInsertTagIntoArray(int count, int index, int value, QZ_tag_t **array);
// 1 and the other member of the first pair holding the vertex (partner may be null), else 0.
[[nodiscard]] int KrMFindMappedPartner(int vertex, const KrMVertexPairs &pairs, int *partner);
// *end when the vertex has one edge. 1, or 0 for more than two edges or a failed query.
[[nodiscard]] int KrMIsEndVertex(int vertex, bool *end);
// The vertex's edge other than `edge` (0 for a vertex of one edge). 1, or 0 for more than two.
[[nodiscard]] int KrMGetOtherEdgeAtVertex(int *other, int vertex, int edge);
// The far vertices of the vertex's edges. 1, or 0 for more than two edges or an edge without two
// vertices.
[[nodiscard]] int KrMGetAdjacentVertices(int vertex, std::vector<int> *adjacent);
// The vertex's partner: its only one, or among several the one with a single edge nearest the
// reference vertex (0 when none has a single edge). 1, or 0 on a failed query.
[[nodiscard]] int KrMFindNearestPartnerCandidate(const KrMVertexPairs &pairs, int vertex, int reference,
                                                 int *partner);
// Completes a pairing by neighbours: a vertex of the profile's body in no pair takes the partner of
// its first paired neighbour, until none can. *complete when every vertex is paired. 1, or 0.
[[nodiscard]] int KrMMapRemainingVertices(const KrMLoftProfile &profile, KrMVertexPairs *pairs, bool *complete);
