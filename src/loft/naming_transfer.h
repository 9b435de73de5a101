// Carrying names over when a section's topology is copied: a sheet whose face waits for its
// surface gets one by hole filling, which makes a new sheet, and the old sheet's edge tokens,
// segment ids and vertex surface data go to their twins on the new one; the copies of picked
// edges take the edges' tokens, segment id and thicken tracks.
#pragma once

#include "taglist/tag_list.h"

// The section-vertex roles of the temporary surface-data attribute.
inline constexpr int KrMSurfDataLeaves = 4;
inline constexpr int KrMSurfDataArrives = 5;

// Gives the sheet's faces without a surface one by filling their hole; the new sheet takes the
// old one's place (and tag cell) only when everything carried over. 0 (also when nothing was to
// be done), 3, a fill status 22091..22094, 22090 for another, 9999 or a kernel code.
[[nodiscard]] int TW_SHEET_fit_geometry_new1(int *sheet, int namingOwner, int namingId, const double *vertexTolerance);
// The source's tokens and segment id onto the target; 0, or TW_E_FAIL when the id cannot be
// recorded.
[[nodiscard]] int KrMCopyMonikerTableAndSegmentId(int source, int target, int namingOwner, int namingId);
[[nodiscard]] int KrMCopyThickenTrackAttributes(int source, int target);
// Each old edge's naming onto the first unused new edge with the same ends; 0 or 3.
[[nodiscard]] int KrMCopyEdgeNamingBetweenBodies(int oldBody, int newBody, int namingOwner, int namingId);
// 1 when the edges' end positions coincide pairwise, in either order.
[[nodiscard]] int KrMAreEdgesGeometricallyEqual(int edge1, int edge2);
// Moves every vertex's surface-data pairs to the new body's vertex at the same place, onto its
// twin edges; 0, 3 or a kernel code.
[[nodiscard]] int TransferTempVertexAttrs(int oldBody, int newBody, const double *tolerance);
// 1 when a face of the list has no surface.
[[nodiscard]] int KrMHasFaceWithoutSurface(const TAG_LIST *faces);

// The surface-data pair {edge, value} on the entity; 0 or TW_E_FAIL.
[[nodiscard]] int KrMPutTempSurfDataAttribute(int entity, int edge, int value);
// The vertex's pairs whose edge is one of the vertex's edges, up to *count (capacity in, number
// read out); when none counts, the vertex's pairs are all deleted. 0 or TW_E_FAIL.
[[nodiscard]] int KrMGetTempSurfDataAttributes(int vertex, int *count, int *edges, int *values);
