// The geometry of a bend region in a handful of numbers: the bend lines on its two sides held
// as linear edge spans, the in-face directions and normals of the flat faces beside it, the
// bend axis and the angle through which the sheet turns. The unfold code feeds them to the bend
// develop transform.
#pragma once

#include "taglist/tag_list.h"

// A set of collinear edges: each edge's end points as a segment and the two extreme points of
// the whole set. A coordinate not yet computed holds 1e200.
struct TWSMLinearEdgeSpan {
  int count;
  double *segments;  // count x (start x, y, z, end x, y, z)
  double start[3];
  double end[3];
};

inline constexpr double kTWSMSpanUnset = 1e200;
// Props bits set and read by the bend-region geometry.
inline constexpr int TWSM_PROPS_FOLDED_BACK = 0x20;
inline constexpr int TWSM_PROPS_SIDE_SWAP = 0x10;

// A new span with room for count segments, every coordinate unset; 0 or 0x8007000E.
[[nodiscard]] int TWSMCreateLinearEdgeSpan(int count, TWSMLinearEdgeSpan **out);
// Frees the span and sets the pointer to null.
void TWSMDeleteLinearEdgeSpan(TWSMLinearEdgeSpan **span);
// Frees the segment array and keeps the record; 0.
[[nodiscard]] int TWSMClearLinearEdgeSpan(TWSMLinearEdgeSpan *span);
// The first and the last of the collinear points along their line (nothing written for none); 1.
[[nodiscard]] int TWSMGetExtremePointsAlongLine(const double (*points)[3], int count, double first[3], double last[3]);
// The span of a non-empty set of collinear edges, running opposite to the last edge's own
// direction; 0 or 0x80004005.
[[nodiscard]] int TWSMGetLinearEdgeSpan(TAG_LIST *edges, TWSMLinearEdgeSpan **out);
// *edge = the first edge; *face = its first face that is in the list (written only when found).
// 1 when *face is non-zero afterwards.
[[nodiscard]] int TWSMFindSideFaceOfFirstEdge(TAG_LIST *edges, TAG_LIST *faces, int *edge, int *face);
// 1 when, walking the bend face's loop, the turns at both ends of the linear edge have no
// positive component along the face normal; 0 otherwise or on a failure.
[[nodiscard]] int TWSMCheckBendEdgeEndTurns(int edge, int bendFace);
// Adds the faces without sheet-metal attributes across the bend faces' linear edges that are
// not bend lines of the side faces; 1, or 0 when a bend face's loop cannot be read.
[[nodiscard]] int TWSMFindNonSMFacesOnBendEdges(TAG_LIST *bendFaces, TAG_LIST *sideFaces, TAG_LIST *out);
// The bend-region outputs for the side-1, side-2 and bend faces (or a bend edge); props in and
// out. 0 or 0x80004005; spans already handed out stay with the caller.
[[nodiscard]] int TWSMComputeBendRegionGeometry(TAG_LIST *side1, TAG_LIST *side2, TAG_LIST *bends, int *props,
                                  TWSMLinearEdgeSpan **S1, TWSMLinearEdgeSpan **S2, TWSMLinearEdgeSpan **S3,
                                  double D1[3], double D2[3], double N1[3], double N2[3], double axisPoint[3],
                                  double axisDirection[3], double *angle);
