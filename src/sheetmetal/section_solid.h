// Flat profile sheets swept into section solids with their faces sorted and named, the angles
// at the two ends of an edge, and the taper that squares a side face to the sheet before a
// flange is built on one of its edges.
#pragma once

#include "math/tw_math.h"
#include "taglist/tag_list.h"

// The kernel's check of the sweep failed.
inline constexpr int TW_SECTION_SWEEP_CHECK_FAILED = 914;

// Sweeps the sheet in place by distance along the unit direction. startFaces (emptied) receives
// the sheet's own faces, endFaces (emptied) the faces at the far end. With nameFaces set the
// lateral faces are named after their base edges and the first start and end faces as the
// caps. lateralCount/lateralFaces/lateralBases receive the kernel arrays (freed when their
// pointer is null); localStatus the kernel's check result. 0, 914 when the check reports a
// failure (nothing is named), or a kernel or naming code.
[[nodiscard]] int TWSweepSheetToSectionSolid(int owner, int sheetBody, const TWVector3 *direction, double distance,
                               TAG_LIST *startFaces, TAG_LIST *endFaces, int nameFaces, const int *nameValue,
                               int nameValue2, int *lateralCount, int **lateralFaces, int **lateralBases,
                               int *localStatus);
// The angles (0..pi) between the edge and its neighbours on its sheet face, at its start and end
// vertex; 1, or 0 when a neighbour is missing or a query fails.
[[nodiscard]] int TWSMGetEdgeEndAngles(int edge, double *angleAtStart, double *angleAtEnd);
// Replaces the edge's curve by the straight line from its first vertex to its second; 0 or a
// kernel code.
[[nodiscard]] int TWAttachLineToEdge(int edge);
// Tapers the side face F about the edge so that it stands square to the sheet face across the
// edge; a face off square by more than 0.001 radian is first cut so that only its strip between
// the two layers is tapered. True on success (also when F is square already).
[[nodiscard]] bool TWSMSquareSideFaceByTaper(int body, int sideFace, int edge, int firstNamingTag, int secondNamingTag);
