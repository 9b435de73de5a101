// Cutting a body apart at one bend or at all bends of a pass. Before the cut, a line across the
// thickness is imprinted on every side face where a bend line ends on it, so that the cut
// follows the bend line through the side faces.
#pragma once

#include "base/part_outcome.h"
#include "taglist/tag_list.h"
#include "unfold/entity_lineage.h"

// Set when a bend-line imprint fell back to the plane section; cleared by every unfold pass.
extern int TWSMFallbackImprintDone;

// The body holding the bend is taken out of the pieces (or the bend's own body is cut) and its
// pieces are added. A face without the bend attribute: 0x80070057.
[[nodiscard]] PartOutcome TWSMUnbendOneBend(PartOutcome *outcome, int bend, double thickness, int featureType,
                              unsigned computeVersion, TAG_LIST *pieces, int *resultSlot,
                              OldEntityToNewEntitiesMap *map);
[[nodiscard]] PartOutcome TWSMUnbendOneBendByFaceIds(PartOutcome *outcome, int bend, double thickness, int keepFlag,
                                       int featureType, unsigned computeVersion, TAG_LIST *pieces, TAG_LIST *scratch,
                                       int *resultSlot, OldEntityToNewEntitiesMap *map);
[[nodiscard]] PartOutcome TWSMUnbendAllBends(PartOutcome *outcome, TAG_LIST *bends, double thickness, int keepFlag,
                               int featureType, unsigned computeVersion, TAG_LIST *pieces, TAG_LIST *scratch,
                               int *resultSlot, OldEntityToNewEntitiesMap *map);
// Cuts the body of the first layer-1 bend face at the bends. A negative status on failure.
[[nodiscard]] int TWSMSplitBodyAtBend(const TAG_LIST &layer2Faces, double thickness, TAG_LIST *pieces, int keepFlag,
                        int featureType, unsigned computeVersion, int allInOne, TAG_LIST *scratch, int *resultSlot,
                        OldEntityToNewEntitiesMap *map, const TAG_LIST &layer1Faces);
// The face's straight edges towards sheet or bend faces, in two groups of collinear edges (a
// bend's two bend lines), with the faces across them. Always success.
[[nodiscard]] PartOutcome TWSMGroupCollinearEdgesOfFace(PartOutcome *outcome, int face, TAG_LIST *neighbours1,
                                          TAG_LIST *neighbours2, TAG_LIST *edges1, TAG_LIST *edges2);
[[nodiscard]] int TWSMImprintLinesAtBendEdgeVertices(int bendFace, const TAG_LIST &edges1, const TAG_LIST &edges2,
                                       double thickness, OldEntityToNewEntitiesMap *map);
[[nodiscard]] int TWSMImprintLineAtBendEdgeVertex(int bendFace, int vertex, double thickness, int edge,
                                    OldEntityToNewEntitiesMap *map);
// Imprints the side face's section by the plane of the bend line and the bend normal.
// 0, 0x80004005, or 0x807B005E when the plane misses the face.
[[nodiscard]] int TWSMImprintBendLineSection(int sideFace, int vertex, const double normal[3], int edge,
                               OldEntityToNewEntitiesMap *map);
[[nodiscard]] int TWSMIsBendEdgeVertexToImprint(int vertex);
[[nodiscard]] int TWSMEdgeHasNoSMFace(int edge);
[[nodiscard]] int TWSMEdgeNotBetweenSMFaces(int edge);
[[nodiscard]] int TWSMFindNonSMFaceAtVertex(int vertex, int *face);
[[nodiscard]] int TWSMProjectPointOntoFace(double out[3], int face, const double point[3]);
[[nodiscard]] int TWSMFindOtherLayerVertexNearPoint(int vertex, const double point[3], int *found);
[[nodiscard]] int TWSMCheckBendSideEdges(const TAG_LIST &bendFaces);
[[nodiscard]] int TWSMBendHasTreatedEdge(const TAG_LIST &bendFaces, int *treated);
// Remakes a straight edge at the tightest precision: a line through its vertices (in *curve), its
// precision and its vertices' brought down to what they need, in up to three rounds. 1 when both
// vertices end within the session precision, else 0 (also on any failed step).
[[nodiscard]] int TWSMRepairEdgePrecision(int edge, int *curve);
// Deletes the geometry unless it is 0; the kernel's code.
[[nodiscard]] int TWSMDeleteGeometryIfSet(int geometry);

inline constexpr int TW_SECTION_PLANE_MISSES = static_cast<int>(0x807B005Eu);
