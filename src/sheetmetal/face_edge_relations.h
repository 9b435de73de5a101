// The small questions the corner and bend code asks again and again (which edge two faces
// share, does a point lie on an edge or a face, are two faces parallel, how far apart are two
// entities) and a few small model operations around them. Truth-valued functions answer 0 also
// for a failed kernel call; status-valued ones answer 0, 0x80004005 or 0x80070057.
#pragma once

#include "math/tw_math.h"
#include "taglist/tag_list.h"

// ---- edge and face lookups ----
[[nodiscard]] int TWSMFindCommonEdgeOfFaces(int faceA, int faceB, int *edge);
[[nodiscard]] int TWSMIsFaceOfEdge(int edge, int face);
// The faces of an entity as query_topology gives them: for a face its neighbours, never itself.
[[nodiscard]] int TWSMIsFaceOfEntity(int entity, int face);
[[nodiscard]] int TWSMEntityHasFace(int entity, int face);
[[nodiscard]] int TWSMHasNonPlanarFace(int entity);
// Adds the edges reached from the edge through chains of collinear linear neighbours (the
// starting edge enters only when a neighbour reaches it back); 0, or 0x80004005.
[[nodiscard]] int TWSMCollectConnectedLinearEdges(int edge, TAG_LIST *edges);
// The first fin of the face's loops that ends at the vertex; 0 (fin untouched when none) or the
// kernel's code.
[[nodiscard]] int TWSMFindFinEndingAtVertex(int vertex, int face, int *fin);

// ---- point tests ----
[[nodiscard]] int TWSMEdgeContainsPoint(double x, double y, double z, int edge);
// As above, or within 5e-8 of one of the edge's end positions.
[[nodiscard]] int TWSMEdgeContainsPointOrEndPoint(double x, double y, double z, int edge);
[[nodiscard]] int TWSMFaceContainsPoint(double x, double y, double z, int face);
// Tests the unbounded surface, not the face.
[[nodiscard]] int TWSMIsPointOnFaceSurface(double x, double y, double z, int face);
[[nodiscard]] int TWSMProjectPointOnEntity(int entity, double x, double y, double z, double out[3]);
struct TWSMLineFaceArgs {
  double point[3];
  double direction[3];
  int face;
  double *out;  // [3]
};
// Where the unbounded line meets the face's surface (nearest to the point); 0 or 0x80004005.
[[nodiscard]] int TWSMIntersectLineWithFaceSurface(TWSMLineFaceArgs args);

// ---- face relations (planar faces) ----
[[nodiscard]] int TWSMAreFacesCodirectional(int faceA, int faceB);
[[nodiscard]] int TWSMAreFacesParallel(int faceA, int faceB);
[[nodiscard]] int TWSMArePlanarFacesPerpendicular(int faceA, int faceB);
[[nodiscard]] int TWSMAreFacesOpposedAndTouching(int faceA, int faceB);
// True when the two faces lie on one surface within the tolerance and touch.
[[nodiscard]] int TWSMAreFacesCoincident(int faceA, int faceB, double tolerance);

// ---- distances ----
[[nodiscard]] int TWSMGetDistanceBetweenEntities(int entityA, int entityB, double *distance);
[[nodiscard]] int TWSMAreEntitiesWithinTolerance(int entityA, int entityB);

// ---- edges ----
// True when both are linear, parallel within 1e-11 and B's first vertex lies on A's line
// (within 1e-8).
[[nodiscard]] int TWSMAreLinearEdgesCollinear(int edgeA, int edgeB);
// The points of the edge's start and end vertices and the unit direction between them, snapped
// to a principal axis when very close to one; 1, or 0 when a query fails.
[[nodiscard]] int TWSMGetEdgeSnappedLine(int edge, TWPoint3 *start, TWPoint3 *end, TWVector3 *direction);
// True for a line, and for a free-form curve whose chord (times 1.00000001) exceeds its length.
[[nodiscard]] int TWSMIsCurveEffectivelyLinear(int curve);
[[nodiscard]] int TWSMIsEdgeStraight(int edge);

// ---- small model operations ----
void TWSMRemoveEdgeNoMergeAttribute(int entity);
// Replaces the edge's curve by the line between its vertices; 0 or 0x80004005.
[[nodiscard]] int TWSMStraightenEdge(int edge);
// Subtracts the tool from the target and adds the tool's faces that survive to newFaces; 0 or
// 0x80004005 (markers stay on the tool when the boolean fails).
[[nodiscard]] int TWSMBooleanAndCollectToolFaces(int target, int tool, int unused, TAG_LIST *newFaces, int tight);
// Brings the face's edge precisions to the fill tolerance (tight: at most 1e-8, else at least
// 1e-5) and fills the hole at its edges; 0 or 0x80004005.
[[nodiscard]] int TWSMFillHoleAtFaceEdges(int face, TAG_LIST *newFaces, int tight);
// Unites two bodies along their coincident faces that have a curved neighbour; 0, 0x80070057
// when no pair qualifies, 0x80004005.
[[nodiscard]] int TWSMUniteBodiesAtCoincidentCurvedFaces(int bodyA, int bodyB);

// ---- vectors ----
[[nodiscard]] int TWVectorsDiffer(const TWVector3 *self, const TWVector3 *other);
TWVector3 *TWAddVectors(TWVector3 *out, const double a[3], const double b[3]);
