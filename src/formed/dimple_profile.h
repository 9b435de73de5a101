// The profile of a dimple or drawn cutout and its forming tool: the profile's sharp corners
// rounded (and the names the corner arcs inherit cleaned up), the profile region checked against
// the sheet's mold edges, points tested against the holes of a face, the vertex points of a face,
// and the drawn tool that follows the sheet where the profile runs off its flat face.
#pragma once

#include "base/part_outcome.h"
#include "base/tw_vectors.h"

// Markers of the profile: the two corner kinds the vertex classification writes, and the corner
// arcs made here.
inline constexpr int kKrMProfileCornerOuter = 10201;
inline constexpr int kKrMProfileCornerInner = 10202;
inline constexpr int kKrMProfileCornerArc = 10234;
// The profile region or a point of it is not usable.
inline constexpr int kKrMDimpleRegionRefused = 914;

// Rounds each marked corner of the wire profile: an outer corner with radius + thickness and an
// inner one with radius when sideFlag is set, the other way round otherwise (a radius not above
// 1e-8 becomes the smallest length, 2e-6). The first arc goes to *firstArc while it is 0, every
// arc to *lastArc. Outcome 0, 0x80070057 (no vertex query), 0x80004005 (a blend failed) or a
// marker status.
PartOutcome KrMBlendProfileCorners(PartOutcome *outcome, int profile, double radius, double thickness, int sideFlag,
                                   int *firstArc, int *lastArc);
// A corner arc inherits the names of both edges that met there; one goes. By order: the first
// name of every arc but the two kept ones. By neighbours: the name that does not match the
// neighbour on its side. 1, or 0 when the profile's edges cannot be read.
[[nodiscard]] int KrMCleanProfileBlendMonikers(int profile, int keepArcA, int keepArcB);
[[nodiscard]] int KrMCleanProfileBlendMonikersByNeighbours(int profile);
// 914 when an edge of the region sheet lies along a mold edge of the entry face; 0, a kernel code.
[[nodiscard]] int KrMValidateDimpleSheet(int sheet, int entryFace);
// The points of the face's vertices, or of its first edge's curve when it has none (kernel memory
// for the caller). 0 (count 0 and no array for a face without edges), a kernel code or 914.
[[nodiscard]] int KrMGetFaceVertexPoints(int face, int *count, double **points);
// True when the point lies on an edge of an inner loop (a hole) of the face.
[[nodiscard]] bool KrMIsPointOnInnerLoopOfFace(int face, TWPoint3 point);
// Bends the tool's side face beyond the cap edge that leaves the entry face at the pivot, so that
// the tool follows the neighbouring sheet face. 1 on success, 0 on failure.
[[nodiscard]] int KrMCreateDrawnToolBody(int entryFace, int startCap, TWPoint3 pivot);
