// Chains along the edges of a loft section: the two fin chains that run along an edge list (one
// per side), the faces that list encloses on one side, fins ordered head to tail, neighbours in a
// chain, and tangent continuity of edge chains.
//
// Region search codes: 0x807B0057 the region is open (a laminar edge was reached, or every edge is
// laminar); 0x807B0059 the loop does not separate the faces (the flood reached the other side).
#pragma once

#include "base/tw_vectors.h"
#include "taglist/tag_list.h"

inline constexpr int KrMRegionOpen = static_cast<int>(0x807B0057u);
inline constexpr int KrMRegionLeaks = static_cast<int>(0x807B0059u);
inline constexpr int KrMSheetSectionFeature = 109;

// The faces the closed edge list encloses (the smaller side when both sides close): 0 with them,
// 1 for an open chain, a region code or TW_E_FAIL. *singlePeriodic: the list is one closed edge.
[[nodiscard]] int KrMGetFacesInsideEdgeList(const TAG_LIST *edges, TAG_LIST *faces, bool *singlePeriodic,
                                            int featureType);
// The chains of fins on either side of the edges; TW_E_FAIL when both are empty.
[[nodiscard]] int KrMGetFinChainsOfEdges(const TAG_LIST *edges, TAG_LIST *sideA, TAG_LIST *sideB);
// The fins along the edges from the start fin (a fin of the first edge) on one side.
[[nodiscard]] int KrMCollectFinChain(const TAG_LIST *edges, int startFin, TAG_LIST *fins,
                                     const TAG_LIST *allowed = nullptr);
// Floods the faces on the own side of the fins from the first fin's face.
[[nodiscard]] int KrMGetFacesOnFinSide(const TAG_LIST *own, const TAG_LIST *other, TAG_LIST *faces);
// Floods from the face, adding the faces reached without crossing the own side's fins.
[[nodiscard]] int KrMCollectFacesInsideFins(int face, const TAG_LIST *own, const TAG_LIST *other, TAG_LIST *faces);
// The fins head to tail from the first; TW_E_FAIL when one has no successor.
[[nodiscard]] int KrMOrderFinsIntoChain(const TAG_LIST *fins, TAG_LIST *ordered);
// The fin after (before) the fin in the chain's running direction, wrapping round; 0 when none.
[[nodiscard]] int KrMGetNextFinInChain(int fin, const TAG_LIST *chain);
[[nodiscard]] int KrMGetPreviousFinByPosition(int fin, const TAG_LIST *chain);
// 0 when the edges, ordered into a chain, meet tangentially at every joint; 1 when not;
// TW_E_FAIL for an empty list.
[[nodiscard]] int KrMIsEdgeChainSmooth(const TAG_LIST *edges);
// The same along the fins of one side (the other side decides when the first is not smooth).
[[nodiscard]] int KrMIsFinChainSmooth(const TAG_LIST *edges);
// The normal of the fin's face surface at the fin's start (zero when an enquiry fails).
TWDirection3 KrMGetSurfaceNormalAtFinStart(int fin);
// Fin ends in running direction: start and end vertex.
[[nodiscard]] bool KrMFinVertices(int fin, int *start, int *end);
