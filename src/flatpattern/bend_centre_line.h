// The centre line of a bend face on a flat: midway between the bend's two boundary lines with
// its neighbouring sheet faces (along their bisector where they meet, as on a conical bend), or
// one developed bend length from a single boundary line, trimmed to where it crosses the faces
// of the bend.
#pragma once

#include "geomlib/geomlib.h"
#include "math/tw_math.h"
#include "taglist/tag_list.h"

using TWSMLineRecord = TWGLineRecord;

// *hasLine 1 with the line when one was made. True in every case but a bend with one boundary
// line whose second line cannot be had.
[[nodiscard]] bool TWSMGetBendFaceCenterLine(int bendFace, int body, TWSMLineRecord *line, int *hasLine);
// Of the boundary edges keeps at most two in *chosen: the longest straight edge off the
// reference-thickness faces and the first straight one parallel to it (else any other straight
// one) not on its line. 0 when fewer than two edges are given (or a length query fails), else 1.
[[nodiscard]] int TWSMChooseBendBoundaryEdges(TAG_LIST *edges, TAG_LIST *chosen);
// The boundary line on the far side of the bend from its one boundary edge (with end points
// start, end): shifted across the face by the developed length, or, for a bend without angle,
// the face's straight edge parallel to it. True or false.
[[nodiscard]] bool TWSMGetSecondBendLine(int edge, int bendFace, TWPoint3 start, TWPoint3 end, TWPoint3 *otherStart,
                                         TWPoint3 *otherEnd);
