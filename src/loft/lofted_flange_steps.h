// The named steps of the lofted flange: section preparation (wires, rounding, orientation,
// re-creation, profile records, small queries on section wires), the markers put on the lofted
// sheet and the thickened flange, and the naming of its faces. The drivers run them in order;
// the tests call them one by one.
#pragma once

#include <vector>

#include "base/part_outcome.h"
#include "loft/lofted_flange.h"

struct KrMLoftProfile;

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
// The same for closed sections, from section 0's reference edge and the material side.
[[nodiscard]] int KrMGetThicknessValuesForThickenNew(int sheet, const KrMLoftedFlangeSection *sections,
                                                     int materialSide, double thickness, double *front,
                                                     double *back);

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
