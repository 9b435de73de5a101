// Geometry and topology utilities of the unfold and refold code: layer faces of edges and
// vertices, the edges across the sheet at a vertex, the loop that closes a slice through the
// thickness, the edge of the other layer by distance, frames and transforms between them, the
// unrolling of points on a bend's cylinder and the classes of edges for unfolding.
//
// Unless stated otherwise a function answers 0 or 0x80004005 and clears its out-arguments on
// entry. None changes the model.
#pragma once

#include "math/tw_math.h"
#include "base/part_outcome.h"
#include "taglist/tag_list.h"

// Two positions that a slice through the thickness passes: where it starts on the edge and
// where it reaches the other layer.
struct TWSMSlicerPoints {
  TWPoint3 first;
  TWPoint3 second;
};

// The first face of the edge or vertex on a sheet layer and its layer; the layer query's status.
// For another class, or without such a face, *face is 0 and the status is that of the query for
// face 0. 0x80004005 when the class or the faces cannot be asked.
[[nodiscard]] int TWSMGetLayerFaceOfEdgeOrVertex(int entity, int *face, int *layer);
// For an edge with exactly two faces of which exactly one lies on a layer: the other face, and
// the layer of the layer face (the layer query's status); 0 with nothing set when both or
// neither lie on a layer; 0x80004005 when the edge has not two faces.
[[nodiscard]] int TWSMGetNonLayerFaceOfEdge(int edge, int *face, int *layer);
// The last of v's edges that also ends at w, or 0.
[[nodiscard]] int TWSMFindEdgeJoiningVertices(int v, int w, int *edge);
// Empties *edges, then adds the joining edge of every pair (a of A, b of B) that has one; the
// status of the last search.
[[nodiscard]] int TWSMFindEdgesJoiningVertexLists(TAG_LIST A, TAG_LIST B, TAG_LIST *edges);
// Appends every edge of the vertex that has two faces, neither on a layer, and in step its other
// vertex.
[[nodiscard]] int TWSMGetThicknessEdgesAtVertex(int vertex, TAG_LIST *edges, TAG_LIST *farVertices);
// The loop of edges that closes the side of a slice through the thickness at the edge: the edge,
// a thickness edge at each end, and what joins their far ends (directly, or by a walk in the
// plane of the edge and the thickness edge). *fourthEdge is the joining edge, or the edge of the
// walk nearest the edge's ends moved across the sheet.
[[nodiscard]] int TWSMFindSlicerEdgeLoop(int edge, TAG_LIST *loop, int *fourthEdge, TWSMSlicerPoints *points);
// The edge of the other layer facing the edge, found by walking from the edge across the sheet
// along the edges most nearly square to the in-face direction; 0 with *otherEdge 0 when none.
[[nodiscard]] int TWSMFindCorrespondingEdgeOnOtherLayerByDistance(int edge, int *otherEdge);
// *found 1 when a face of the list, other than a deformed bend or web, lies on a surface other
// than a plane, cylinder or cone.
[[nodiscard]] int TWSMBendListHasNonElementarySurface(TAG_LIST faces, int *found);
// The rigid transform that carries frame A at P onto frame B at Q (P goes to Q); returns 1.
[[nodiscard]] int TWSMComputeFrameToFrameTransform(const TWPoint3 *P, const TWVector3 frameA[3], const TWPoint3 *Q,
                                     const TWVector3 frameB[3], TWTmat *out);
// 0 only when F is a curved face without a bend attribute, C a cylinder, and their common edge a
// line that does not run along the cylinder's axis (within 1e-5); 1 otherwise.
[[nodiscard]] int TWSMIsCommonEdgeAlongCylinderAxis(int faceF, int faceC);
// The angle of (x + offset, y) in 0..2 pi, or, when keep is 0, turned by whole turns to lie
// within pi of *previousAngle. *out = (angle radius, height, 0); *previousAngle becomes the
// angle. Returns 1.
[[nodiscard]] int TWSMUnrollAngleOnCylinder(double y, double height, double x, double offset, double radius, int keep,
                              double *previousAngle, TWPoint3 *out);
// The angle about the axis through (0, 0, -d) along y of the point (x, y, z), measured from +z
// and turning through +x (0..2 pi); *out = (angle radius, y, 0). Returns 1.
[[nodiscard]] int TWSMComputeAngleOfPointAboutAxis(double x, double y, double z, double d, double radius, TWPoint3 *out);
// *kind for unfolding against the direction: 1 straight (a line, or an arc or straight free-form
// curve whose chord is square to the direction), 5 curved across it, 0 for other curves.
// 0x80070057 for a null edge, 0x80004005 when its geometry cannot be asked.
[[nodiscard]] PartOutcome TWSMClassifyEdgeForUnfold(int edge, const double direction[3], int *kind);
// Non-zero with *closed 1 for an edge without vertices or whose two ends coincide; 0 when its
// vertices cannot be compared.
[[nodiscard]] int TWSMIsEdgeClosed(int edge, int *closed);
// Unit axes: the first toward the second point, the third square to the plane of the three
// points, the second completing the right-handed frame. Returns 1.
[[nodiscard]] int TWSMMakeFrameFromThreePoints(const TWPoint3 *a, const TWPoint3 *b, const TWPoint3 *c, TWVector3 frame[3]);
