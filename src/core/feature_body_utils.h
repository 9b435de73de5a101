// Whole-body operations feature code needs between its kernel steps: a closed sheet made solid,
// the free ends of a wire, the transforms that carry a local frame to the world axes and back,
// the loop edges through an edge on a face, and the folding of status codes.
#pragma once

#include "taglist/tag_list.h"

// Code written with result 999 when the body ends as a general body.
inline constexpr int kTWGeneralBodyCode = 60;

// Makes a closed sheet a solid (an open sheet passes through unchanged); 999 with *code 60 when
// the body ends as a general body, else 0 or the kernel's code.
int TWConvertClosedSheetToSolid(int body, int *code);
// *open is 1 when a vertex of the wire has exactly one edge; the first two such vertices are the
// ends when asked for. A sheet answers 0 and not open; other bodies 9999.
int TWisOpenWire(int body, int *open, int *firstEnd, int *secondEnd);
// "to" carries the frame (origin, direction) onto the world z axis, "back" returns it.
bool TWCreateTransformsToFrameAxis(double ox, double oy, double oz, double dx, double dy, double dz, int *to,
                                   int *back);
// The edges of the face's loop through the edge (unique); 0 or 0x80004005.
int TWGetLoopEdgesOfEdgeOnFace(int edge, int face, TAG_LIST *edges);
// A non-negative result with an error code or flag becomes 0x80004005; a negative result without
// an error code gets the error code 948.
void TWCombineStatusCodes(int *result, int *errorCode, int *flag);
