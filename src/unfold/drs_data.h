// The developed-surface (DRS) data of a bend on a general surface: a copy of its neutral
// surface kept as construction geometry of the part, the ends of its two side boundaries moved
// onto that surface and the in-face directions into the two neighbouring faces; made from the
// bend face, moved with the bend.
#pragma once

#include "math/tw_math.h"
#include "sheetmetal/bend_region_geometry.h"
#include "taglist/tag_list.h"

// Makes and stores the record of the bend face in the frame T; the neutral surface carries the
// DRS geometry marker m. 1, or 0 on any failure (nothing stored).
[[nodiscard]] int TWSMCreateBendDRSData(int bend, double thickness, double nf, const TWTmat *T, int marker);
// Moves the bend's record and its neutral surface by T; 1 when done or nothing to do, 0 on
// failure.
[[nodiscard]] int TWSMTransformBendDRSData(int bend, TWTmat T);
// The side boundaries of the bend (face or edge) between the side lists: spans, in-face
// directions, normals and the bend angle; props in and out. A non-negative value, or 0x80004005.
// With one side only and nothing across the bend's edges, side 2 comes from the bend surface,
// or is an unset span with zero direction and normal.
[[nodiscard]] int TWSMGetBendSideBoundaries(TAG_LIST *side1, TAG_LIST *side2, TAG_LIST *bends, int *props,
                                            TWSMLinearEdgeSpan **span1, TWSMLinearEdgeSpan **span2, double dir1[3],
                                            double dir2[3], double N1[3], double N2[3], double *angle);
// Side 2 of a bend with neighbours on one side, read from its own surface; 0 or 0x80004005.
[[nodiscard]] int TWSMGetOppositeSideFromBendSurface(int bend, const double dir1[3], double dir2[3], double N2[3],
                                                     TWSMLinearEdgeSpan **span2);
