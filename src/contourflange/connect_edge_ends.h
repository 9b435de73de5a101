// Geometry where a contour flange ends on its connect edge: the directions of the part's edges
// at a vertex, the ends of a new bend's second line on the neighbouring edges, the mold edge at
// an end of the run, and the corner point of two edges offset into the layer face.
#pragma once

#include "math/tw_math.h"

// Directions at vertex V of edge E0 (thickness face Fr, layer face F): *alongLayer along the
// first straight edge at V that lies on F (else -normal of Fr); *alongOther along the last
// straight edge before it that does not (else the direction from V to V - distance x normal of
// F). Either output may be null. 0, the kernel's code of the vertex position, or 3 when a query
// fails.
[[nodiscard]] int TWSMGetVertexEdgeDirections(int edge, int vertex, int thicknessFace, int layerFace,
                                              double distance, TWVector3 *alongLayer, TWVector3 *alongOther);
// The per-edge builder's name for it.
[[nodiscard]] inline int TWSMEdgeVertexFrame(int edge, int vertex, int thicknessFace, int layerFace, double thickness,
                                             TWVector3 *alongLayer, TWVector3 *alongOther) {
  return TWSMGetVertexEdgeDirections(edge, vertex, thicknessFace, layerFace, thickness, alongLayer, alongOther);
}

struct TWSMSegmentEndsRequest {
  int connectEdge;  // in/out: the other layer's edge when the given one is not on the layer face
  int layerFace;
  TWPoint3 *a, *b;  // in/out: the bend line's ends on the layer face
  double width;     // the bend's developed length
  double offset;    // the thickness
  int intersectionMode;
  TWPoint3 *onPrevious, *onNext;  // out
};
// The bend line moved half the developed length out across the edge's side face, cut by the
// edges before and after the connect edge in the layer face's loop. When the connect edge is
// not the layer face's, its other layer's edge takes its place (marked 10006, A and B exchanged
// and moved by the offset along the face's outward normal). 0, 0x80004005, or the marker's code.
[[nodiscard]] int TWSMFindSegmentEndsOnAdjacentEdges(TWSMSegmentEndsRequest request);
// The two points of a new bend's second line on a straight connect edge, by the per-edge
// builder's name.
[[nodiscard]] inline int TWSMPrepareNewBendLine(const TWSMSegmentEndsRequest &request) {
  return TWSMFindSegmentEndsOnAdjacentEdges(request);
}

// When the point is at a vertex of the edge where a mold edge meets it: *direction the unit
// direction along the mold edge towards the vertex, and *flag cleared when that runs against the
// edge's tangent away from the vertex. 1, or 0 when a query fails.
[[nodiscard]] int TWSMCheckMoldEdgeAtEnd(int edge, TWPoint3 point, int *flag, TWVector3 *direction);
// The per-edge builder's name for it.
[[nodiscard]] inline int TWSMGetMoldEdgeDirectionAtPoint(int edge, TWPoint3 point, int *flag, TWVector3 *direction) {
  return TWSMCheckMoldEdgeAtEnd(edge, point, flag, direction);
}

// The corner point at the vertex of the edge and its layer-face neighbour, both offset by d into
// the layer face, and the angle alpha between the offset curves there; for parallel edges or a
// neighbour off the layer face, the vertex moved by d into the part and alpha pi (or the
// neighbour's bend angle). 0, or 0x80004005 (also when the offset curves meet only 100000 or
// more away).
[[nodiscard]] int TWSMGetOffsetCornerPoint(int edge, int vertex, double d, TWPoint3 *point, double *alpha);

// The side face of a deformed web at the body's vertex nearest the point made planar: the plane
// through the vertex holding the web's normal and the tangent of the web's circular edge (one not
// through the vertex) at that edge's middle, on the web's straight edge through the vertex that the
// plane holds. The status of the edge's mid-point query, 0 when nothing applied (no web at the
// vertex, no such edges), or 0x80004005 when the kernel refuses the new surface.
[[nodiscard]] int TWSMReplaceWebSideFaceByPlane(int body, TWPoint3 point);
