// Questions every unfold and refold step asks of a sheet-metal part's topology: the face
// opposite on the other layer, side faces, fins of an edge on a face and their direction, outer
// loops, reference edges and faces, and connected regions of the sheet.
//
// A sheet face carries the face attribute, a bend face the bend attribute; a side face of F is a
// neighbour of F that is neither. Status results are 0, 0x80004005, 0x80070057 or a kernel code.
#pragma once

#include "taglist/tag_list.h"

// The twin of a sheet or bend face on the other layer. With several candidates the one sharing
// a side face with the face wins (a cylindrical shared side face needs a second witness); with
// none accepted, a ray fired through the sheet decides. No candidate at all: 0 and *twin
// untouched (callers clear it).
[[nodiscard]] int TWSMFindCorrespondingFaceOnOtherLayer(int face, int *twin);
// The face of the other layer nearest to the middle of the face's parameter box (the first of
// equal distances); *twin 0 when the body has none. A failed range query fails the search
// (0x80004005) rather than answer a half-searched body.
[[nodiscard]] int TWSMFindCorrespondingFaceOnOtherLayerByDistance(int face, int *twin);
// Adds each side face of the face to *out (not cleared); 0, or 0x80004005.
[[nodiscard]] int TWSMGetSideFacesOfFace(TAG_LIST *out, int face);
[[nodiscard]] int TWSMIsSideFaceOf(int face, int candidate);
// 1 with the edge's start and unit direction as its fin on the face runs; 0 on failure.
[[nodiscard]] int TWSMGetEdgeStartAndDirectionOnFace(int edge, int face, double start[3], double direction[3]);
[[nodiscard]] int TWSMEdgeHasFace(int edge, int face);
// 1 with *outer (outer by the kernel's loop type, or, for other types, when one of its edges is a
// mold edge or lies on a deformed bend's Face1 side); 0 when a fin's edge cannot be read.
[[nodiscard]] int TWSMIsOuterBoundaryLoop(int loop, int *outer);
// The reference edge of the list (one marked 10009, else the one best aligned with the span of
// all end points) and its first face that is in the face list; non-zero on success.
[[nodiscard]] int TWSMPickReferenceEdgeAndFace(const TAG_LIST &edges, const TAG_LIST &faces, int *edge, int *face);
// Of the faces next to the reference face's group (its SM id), the first whose connected sheet
// region reaches the bend or its twin; *result untouched when none does.
[[nodiscard]] int TWSMFindNeighbourRefFaceForBend(int referenceFace, int bend, int *result);
// Grows the region from the face across bend, sheet and deformed faces (never side faces), not
// entering the stop list nor a sheet face whose twin is already reached.
[[nodiscard]] int TWSMCollectConnectedSheetRegion(int face, const TAG_LIST &stop, TAG_LIST *region);
// For an edge on an inner loop of the face: *inner = 1 and the first mold or linear edge of the
// face's outer loop in *found (the last one walked when none is). 1, or 0 on a failed query.
[[nodiscard]] int TWSMFindOuterLoopMoldOrLinearEdge(int face, int edge, int *found, int *inner);
// Joins faces of the list that share exactly one edge by deleting that edge; the list then holds
// the surviving faces. 0, or 0x80004005.
[[nodiscard]] int TWSMMergeFacesAcrossSingleCommonEdge(TAG_LIST *faces);
// True when a neighbour without the layer-face attribute meets the face at a steep angle
// (|normal . normal| > 0.3 at an edge's mid point).
[[nodiscard]] int TWSMHasSteepNonLayerNeighbour(int face);
