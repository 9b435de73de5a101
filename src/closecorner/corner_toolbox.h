// The questions the corner code asks about the topology round a corner: the directions in which
// two face edges meet, the corner vertex between neighbouring faces, the thickness faces that end
// a bend, the distance from a plane to a parallel line, a corner closed to a hairline gap, and the
// one move of a tool body's curved face. Outputs are appended to, never emptied.
#pragma once

#include "math/tw_math.h"
#include "closecorner/services.h"
#include "taglist/tag_list.h"

// The face's two edges at its vertex within 6e-7 of P, as snapped directions toward the vertex.
[[nodiscard]] int TWSMGetCornerEdgeDirections(int face, TWPoint3 p, TWDirection3 directions[2]);
// The vertex of F where the lines of F's first common edges with A and with B meet, checked to
// lie on a chain of linear edges that holds one of those common edges.
[[nodiscard]] int TWSMFindCornerVertexOfFaces(int f, int a, int b, int *vertex);
// The side faces of the two-bend corner at the edge.
[[nodiscard]] int TWSMFindCornerSideFaces(int cornerEdge, int faces[2]);
// The thickness faces that end the bend at the corner edge, walked from the corner edge's faces.
[[nodiscard]] int TWSMCollectBendEndFaces(int cornerEdge, int baseFace, int bend, TAG_LIST *out);
// The faces of the entity lying in one of the faces (same normal, first vertex inside).
[[nodiscard]] int TWSMCollectSectionFacesOfSheet(int entity, int count, const int *faces, TAG_LIST *out);
// The faces across the run of curved edges of the face's loop starting at the edge.
[[nodiscard]] int TWSMCollectFacesAlongCornerEdge(int face, int edge, TAG_LIST *out);
// 1 when B touches a thickness face of the bend beyond A's first bend.
[[nodiscard]] int TWSMIsFaceNextToSecondBendEnd(int a, int b);
// 1 with the distance from the planar face's plane to the parallel straight edge; 0 otherwise.
[[nodiscard]] int TWSMGetPlaneToLineDistance(int face, int edge, double *distance);
// Outputs of the hairline-gap test of a closed corner.
struct TWSMClosedCornerGap {
  int found = 0;
  int face = 0;
  int innerBends[2] = {0, 0};
  int sideFaces[2] = {0, 0};
  int endFaces[2] = {0, 0};
  int flangeFaces[2] = {0, 0};
  int farFaces[2] = {0, 0};
};
// Recognises a corner already closed to a gap of 1e-7 to 1e-5 at the concave edge; the status of
// the attribute queries (0 when nothing failed), gap->found says the answer.
[[nodiscard]] int TWSMDetectClosedCornerGap(int edge, TWSMClosedCornerGap *gap);
// Moves the curved face of a six-face tool body that faces along V by V; 0 (also when nothing
// moves) or 0x80004005.
[[nodiscard]] int TWSMTranslateCornerBodyFaces(int body, TWVector3 v);
