// Cutting a sheet-metal body apart at its bend lines, so that each bend region and the flanges
// beside it become bodies of their own: a rectangle sheet across the thickness at every bend
// line, a tracked cut that follows the sheet's real cross-section, or removal of the bend faces.
#pragma once

#include <vector>

#include "moniker/sm_id.h"
#include "taglist/tag_list.h"
#include "unfold/boundary_edge_indices.h"

// How far a cut or join of the bodies may reach to close gaps: the point tolerance, but never as
// far as across the inside of a fold. A flat hem's fold (inner radius 2e-6) leaves its return 4e-6
// over the sheet it lies on, which a reach of 1e-5 fuses; so the reach stays below half the
// smallest radius of a cylindrical face of the bodies. 0, or 0x80004005 when a face cannot be read.
[[nodiscard]] int TWSMFoldSafeReach(const std::vector<int> &bodies, double *reach);
// The layer face of the bend that the cut follows: the one whose bend lines are the longer, else
// the outer one. Always 0.
int TWSMChooseSlicingLayerFace(int face, int *chosen);
// Moves the end point of a bend line outwards over a side face that leans against the sheet.
// 0, or 0x80004005.
[[nodiscard]] int TWSMExtendBendLineEndToSideFace(int edge, double point[3]);
// Cuts the body with a rectangle across the thickness at every bend line of the faces and
// appends the pieces to the list. 0, or 0x80004005 (also for a curved bend line or no sheet).
[[nodiscard]] int TWSMSliceBodyAtBendLines(const TAG_LIST &bendFaces, int body, double thickness, int featureType,
                             unsigned computeVersion, TAG_LIST *pieces);
// Cuts the body along the cross-section of the sheet at every bend line leading to a flange; the
// edges the cut replaced go into the map. 0 (also with nothing to cut), or 0x80004005.
[[nodiscard]] int TWSMSliceBodyAtBendLinesTracked(int body, const TAG_LIST &bendFaces, double thickness, int featureType,
                                    unsigned computeVersion, TAG_LIST *pieces, TWSMSplitEdgeMap *splitEdges);
// Removes the bend faces of both layers with their side faces, so that what is left falls apart
// into solids appended to the pieces; with keepRemoved, the removed part is made solid and goes
// into the removed list. 0, or 0x80004005.
[[nodiscard]] int TWSMSplitBodiesAtFaces(int body, const TAG_LIST &faces, const TAG_LIST &otherLayerFaces, TAG_LIST *pieces,
                           int keepRemoved, double thickness, int featureType, unsigned computeVersion,
                           TAG_LIST *removed);
// The cut made again with every sheet extended over its edges by half the thickness, for a cut
// the kernel refused because a sheet ends exactly on the body. 0 or the kernel's code; the
// result bodies are kernel memory.
[[nodiscard]] int TWSMSliceWithExtendedSheets(int body, int sheetCount, const int *sheets, double thickness, int featureType,
                                unsigned computeVersion, int *resultCount, int **resultBodies);
// The cut made by sectioning, for a subtract the kernel refused with error 547 even with extended
// sheets: the sheets on the first sheet's plane cut first, the others after, every piece through
// which a sheet passes divided and both sides kept. The sheets are used up. 0, 1058 (a sheet
// without a face, or nothing cut) or the kernel's code; the result bodies are kernel memory.
[[nodiscard]] int TWSMSliceBySectioning(int body, const int *sheets, int sheetCount, int featureType,
                                        unsigned computeVersion, int *resultCount, int **resultBodies);
// The sheet-metal ids of the faces, each once. 0, or a negative status.
[[nodiscard]] int TWSMBendIdsOfFaces(const TAG_LIST &faces, std::vector<TWSMID> *ids);
// Takes the pieces of a cut that still hold a face with one of the bend ids out of the list: into
// the removed list with keepRemoved, else deleted. When the body's own tag is on such a piece, a
// kept piece takes it over, so the caller's body lives on, and the index marks on the pieces of
// the removed list that named its edges name the edges in their places. 0, or 0x80004005.
[[nodiscard]] int TWSMSetBendPiecesAside(int body, const std::vector<TWSMID> &bendIds, TAG_LIST *cut, int keepRemoved,
                                         TAG_LIST *removed);
// True when some bend face meets sheet or bend faces along two bend lines that are not collinear:
// taking the bend out leaves two sides, which only a cut at the lines separates.
[[nodiscard]] int TWSMBendSeparatesTwoSides(const TAG_LIST &bendFaces);
// True when a face next to it carries the face or bend attribute.
[[nodiscard]] int TWSMIsFaceAdjacentToSMFace(int face);
