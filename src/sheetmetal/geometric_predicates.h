// Small geometric questions about faces and edges that recognition, the other-layer pick and the
// bend-relief code share: coplanar and opposed planar faces, coaxial cylinders and cones, kernel
// distances, the turn of a face corner, the angle of a bend face, where a point lies on a straight
// edge and which way leads into a face from one of its edges. None of them changes the model.
//
// Predicates answer 1 or 0 (0 also when a kernel query fails).
#pragma once

#include "math/tw_math.h"
#include "taglist/tag_list.h"

// Distance answered when the kernel cannot range two entities: far away.
inline constexpr double kTWSMNoDistance = 1e5;

[[nodiscard]] int TWSMIsSMFaceOrBend(int face);
// Both planes, parallel either way, each within 1e-5 of the other's plane origin.
[[nodiscard]] int TWSMArePlanarFacesCoplanar(int faceA, int faceB);
// Both planar with exactly opposite normals (|nA . nB + 1| < 1e-8).
[[nodiscard]] int TWSMArePlanarFacesOpposed(int faceA, int faceB);
[[nodiscard]] int TWSMIsEdgeAmongEntityEdges(int entity, int edge);
// Cylinder (or cone) surfaces on one axis; radii are not compared.
[[nodiscard]] int TWSMAreCylindersCoaxial(int surfaceA, int surfaceB);
[[nodiscard]] int TWSMAreFacesCoaxialCylinders(int faceA, int faceB);
[[nodiscard]] int TWSMAreFacesCoaxialCones(int faceA, int faceB);
[[nodiscard]] int TWSMFaceIsCylinder(int face);
[[nodiscard]] int TWSMDoEntitiesShareVertex(int entityA, int entityB);
// The corner of the face at the vertex the edges share turns against the face normal (a reflex
// corner of an outer loop).
[[nodiscard]] int TWSMIsFaceCornerConcave(int face, int edgeA, int edgeB);

// Kernel minimum distances; 1e5 when the kernel cannot give one.
double TWSMGetTopolDistance(int topolA, int topolB);
// The kernel's range from the point to the topology. A failed range answers kTWSMNoDistance, never
// a distance that could pass for a coincidence.
double TWSMGetDistanceFromPointToTopol(TWPoint3 point, int topol);
double TWSMGetGeomDistance(int geometryA, int geometryB);
// The distance between the faces' surfaces; 1 with *distance, 0 when not found.
[[nodiscard]] int TWSMGetSurfaceDistance(int faceA, int faceB, double *distance);
// The bend angle of a cylindrical bend face, pi being flat; non-zero on success.
[[nodiscard]] int TWSMMeasureBendFaceAngle(int bendFace, double *angle);
// The smallest distance from the point to the curves of the face's outer-loop edges (1e6 for a
// loop without fins); non-zero on success.
[[nodiscard]] int TWSMGetPointClearanceToOuterLoop(int face, const double point[3], double *clearance);
// *straight when the curve's chord is as long as the curve over its interval; 1, or 0 when a
// query fails.
[[nodiscard]] int TWSMIsCurveStraight(int curve, int *straight);
// 1 when the edges' curves meet within their intervals; *count and the points (three doubles
// each, caller's storage) when asked for.
[[nodiscard]] int TWSMIntersectEdgeCurves(int edgeA, int edgeB, int *count, double *points);
// The line from the surface's low uv corner towards its high corner; 1 on success.
[[nodiscard]] int TWSMMakeSurfaceDiagonalLine(int surface, int *line);
struct TWSMPointOnEdgeArgs {
  TWPoint3 point;
  int edge;
};
// 0 at an end of the straight edge, 1 strictly between its ends, -1 otherwise (also for a curved
// edge or unreadable ends).
[[nodiscard]] int TWSMClassifyPointOnLinearEdge(TWSMPointOnEdgeArgs args);

// At the middle of the edge: the point M, the unit direction D into the face along a straight
// isoparameter line of its surface, and the face normal N there; non-zero on success.
[[nodiscard]] int TWSMGetInwardDirectionOnCurvedFace(int face, int edge, double M[3], double D[3], double N[3]);
// For a curved edge of a planar face: M at the middle of the edge, D square to it in the face
// towards the chord (the concave side of an arc), N the face normal; non-zero on success.
[[nodiscard]] int TWSMGetInwardDirectionAtArcEdge(int face, int edge, double M[3], double D[3], double N[3]);

// Adds the straight edges of the list both of whose vertices lie within 1e-8 of the line through
// the point along the unit direction; false when a query fails.
[[nodiscard]] bool TWSMFindLinearEdgesOnLine(TAG_LIST *edges, TWPoint3 linePoint, TWVector3 lineDirection, TAG_LIST *out);
// The point of the face's surface at the centre of its uv box; 1, or 0 on failure.
[[nodiscard]] int TWSMGetFaceUVBoxCentrePoint(int face, double out[3]);
// The point where the edge's fin on the face starts, the unit direction in the face square to
// the straight edge (a line, or a free-form curve that runs straight) pointing into the face, and
// the face normal; 1, or 0 for a curved edge or a failed query.
[[nodiscard]] int TWSMGetLinearEdgeFrameOnFace(int face, int edge, double start[3], double direction[3], double normal[3]);
// The foot of the point on the plane of a planar face; 0, 0x80070057 for a face that is not
// planar, 0x80004005 on a failure.
[[nodiscard]] int TWSMProjectPointOnPlanarFace(int face, const double point[3], double out[3]);
