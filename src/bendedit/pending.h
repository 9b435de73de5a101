// Bend-editing functions that other folders call. Those not built yet answer failure and do
// nothing else.
#pragma once

#include <set>

#include "base/part_outcome.h"
#include "grl/grl.h"
#include "taglist/tag_list.h"

struct TWSMSyncData;
struct TWSTSMBendCPFData;
struct TWSTSMRemoveBendData;

// The relations that keep each outer bend of the request's feature a bend, appended to the
// relation array, their linear equations to the equation array (both required). 0; 0x80070057
// for an incomplete request or a missing array; 0x80004005 when a builder fails; a failed
// toolkit read's result.
[[nodiscard]] int TWSTSMBendCPFConstruction(TWSTSMBendCPFData *record, GRL::Array<int> *relations,
                                            GRL::Array<GRL::Array<GRL::IntegerDoublePair>> *equations);
// Cuts the request's bend out of the part and hands back its cached sheet. Non-negative on
// success; 0x80070057 for a missing request, body, operation or feature; a negative code, with
// the part and the toolkit as they were.
[[nodiscard]] int TWSTSMRemoveBend(TWSTSMRemoveBendData *record);
// What a host's re-create request gives and gets back: the cached sheet the removal handed back,
// the part, an optional relief change; the count of new faces and of their neighbours (before the
// reliefs), the new faces and the neighbours, the bend's relief entities and the thickness faces
// beside them added to what the sets held.
struct TWSTSMRecreateBendRequest {
  int sheetBody = 0, body = 0;
  int changeRelief = 0, reliefKind = 0;
  double reliefLength1 = 0.0, reliefLength2 = 0.0;
  int newFaceCount = 0, neighbourCount = 0;
  std::set<int> newFaces, neighbours;
};
// Puts the removed bend of the cached sheet back between its flanges. 0 or positive; 0x80070057
// for a missing request; a negative code of a step.
[[nodiscard]] int TWSTSMRecreateBend(TWSTSMRecreateBendRequest *request);
// Removes one bend without history and rebuilds it at once: *bendFace in the bend, out the
// rebuilt bend's face. Non-negative on success.
[[nodiscard]] int TWSTSMRemoveBendsOfFaces(int *bendFace);

// The chain of edges across the sheet from edge A towards its twin B on the other layer: the
// list is emptied and gets A, then, walking from A's first vertex, each next edge that runs
// along A or turns in the plane through A and B's start and does not lie between two layer
// faces (B itself and mold edges always qualify). True when the walk reached B.
[[nodiscard]] bool TWSMCollectEdgeChainBetweenEdges(int edgeA, int edgeB, TAG_LIST *chain);
// Adds the face to the list, then every face reached from it across edges that are not stop
// edges (faces already listed are not entered again). 1, or 0 when the face's edges cannot be
// read.
[[nodiscard]] int TWSMCollectFacesWithinEdges(int face, const TAG_LIST &stopEdges, TAG_LIST *faces);
// The slab of sheet under a sheet-metal face: the face, its twin on the other layer and the
// side faces between them, up to the edge chains that cross the thickness from each of the
// face's junction edges to its partner at the thickness on the twin. 0 with the list emptied and
// filled; 1, list untouched, when the thickness cannot be measured; 0x80004005 when the twin, a
// partner or a chain is missing; a negative code of the junction-edge query.
[[nodiscard]] int TWSMCollectSlabFacesOfFace(int face, TAG_LIST *faces);
// Tidies the part at an edge where a bend region was removed, on the plain face X of the edge:
// merges into X its plain neighbours in X's plane (not those touching a bend, nor relief faces),
// joins the edge and its twin on the other layer with the collinear edges that continue them on
// X (dropping a stray edge at the joint) under one fresh line, and lets the kernel check X. 0,
// a negative code of the twin search, or 0x80004005 (changes made before a failure stay).
[[nodiscard]] int TWSMCleanUpEdgesAtRemovedBend(int *edge);
// On a four-sided face: merges into it the history-free relief faces beside it that face along its
// first junction edge with a sheet-metal face, then joins its (at most two) junction edges with the
// collinear edges that continue them. 0 when nothing was merged; 0 or 0x80004005.
[[nodiscard]] int TWSMMergeReliefFacesOfFourSidedFace(int face);
