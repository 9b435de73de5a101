// Small geometric enquiries the feature code asks all the time: outward face normals, points
// inside faces, vertex positions, edge ends and tangents, fins of edges on faces, coincidence
// tests and directions turned toward an entity. None of them changes the model; a temporary
// kernel entity made on the way is deleted again on every path.
//
// Unless a comment says otherwise a function returns a kernel code (0 success) and writes its
// outputs only on success. Positions and vectors are three doubles.
#pragma once

#include <qz/qz.h>

#include "math/tw_math.h"

// Status of an enquiry whose kernel operation this kernel does not offer (yet).
inline constexpr int TW_E_NOTIMPL = static_cast<int>(0x80004001u);

// Own codes of the enquiries.
inline constexpr int TW_NOT_PLANAR = 5;          // thickness face is not planar
inline constexpr int TW_NO_FIN_ON_FACE = 10;     // no fin of the edge lies on the face
inline constexpr int TW_PERPENDICULAR = 19;      // direction square to the line between them
inline constexpr int TW_EDGE_WITHOUT_CURVE = 61;
inline constexpr int TW_NO_NEAREST_POINT = 900;  // nearest point for a tangent not found
inline constexpr int TW_NO_INNER_POINT = 9999;   // no point inside the face was found
inline constexpr int TW_NO_RANGE_ON_FACE = 120;  // a face gave no nearest point

// ---- three-double vector helpers -------------------------------------------------------------

// out = a x b, component by component; returns out (out may alias a or b).
double *TWCrossProductXYZ(double out[3], const double a[3], const double b[3]);
// out = -v; returns out.
double *TWNegateVector3(double out[3], const double v[3]);

// ---- value copies and makers (each writes and returns the destination) -----------------------

double *TWCopyXYZ(double dst[3], const double src[3]);
TWPoint3 *TWCopyPoint3(TWPoint3 *dst, const TWPoint3 *src);
TWVector3 *TWCopyVector3(TWVector3 *dst, const TWVector3 *src);
TWDirection3 *TWCopyDirection3(TWDirection3 *dst, const TWDirection3 *src);
TWPoint3 *TWPointFromXYZ(TWPoint3 *out, double x, double y, double z);
TWDirection3 *TWDirectionFromXYZ(TWDirection3 *out, double x, double y, double z);
TWDirection3 *TWDirectionFromXYZ2(TWDirection3 *out, double x, double y, double z);
TWVector3 *TWVectorFromXYZ(TWVector3 *out, double x, double y, double z);
// Six doubles: low corner, high corner.
double *TWCopyBox(double dst[6], const double src[6]);

// ---- kernel enquiries on vertices, edges and fins --------------------------------------------

[[nodiscard]] int TWGetFinFace(int fin, int *face);
[[nodiscard]] int TWGetVertexPoint(int vertex, double out[3]);
// The position as a value; the zero vector when the kernel cannot give it.
TWVector3 *TWGetVertexPointVector(TWVector3 *out, const int *vertex);
[[nodiscard]] int TWGetVertexPointChecked(int vertex, double out[3]);
[[nodiscard]] int TWGetVertexDistanceToPoint(int vertex, const double point[3], double *distance);
// Tangent of the edge's curve at the vertex's end of the interval, in the edge's direction;
// 0 or 0x80004005.
[[nodiscard]] int TWGetEdgeTangentAtVertex(int edge, int vertex, double tangent[3]);
[[nodiscard]] int TWGetEdgeMidPoint(int edge, double point[3]);
// Both ends in the edge's own direction.
[[nodiscard]] int TWGetEdgeEndPositions(int edge, double start[3], double end[3]);
// Points at fractions of the interval measured from the edge's start; 0 for count < 1.
[[nodiscard]] int TWEvalEdgeAtFractions(int edge, int count, const double *fractions, double (*points)[3]);
// 1 with both ends in the edge's direction, 0 on failure (null edge prints "Invalid input").
[[nodiscard]] int TW_EDGE_ask_end_points(int edge, double start[3], double end[3]);
// Tangent (edge direction) at the point of the edge nearest the position: 61 without a curve,
// 900 when the nearest point cannot be found.
[[nodiscard]] int TWGetEdgeTangentNearPosition(int edge, const double position[3], double tangent[3]);
// Nearest point of a topology to a position: 0x80004005 when none is found.
[[nodiscard]] int TWGetClosestPointOnTopology(int entity, const double position[3], double point[3], double *parameter,
                                double *distance);
// The first fin of the edge on the face: 10 when none.
[[nodiscard]] int TWFindFinOfEdgeOnFace(int edge, int face, int *fin);
// Unit vector in the face, square to the edge at the vertex, pointing into the face.
[[nodiscard]] int TWGetInwardDirectionAtVertex(int face, int edge, int vertex, double direction[3]);
// Unit vector in the plane of the edge's first thickness face, square to the edge at the middle
// of its interval, pointing away from that face: 1 success; 0 failure (null edge, no fin on the
// face, kernel failure); 5 when there is no planar thickness face.
[[nodiscard]] int TWGetInPlaneDirectionAcrossEdge(int edge, double direction[3]);

// ---- face normals and points ----------------------------------------------------------------

// The plane axis of a planar face, reversed for a face against its plane. *isPlanar is true only
// when the plane was read; for another surface or a failed enquiry it is false and the direction
// stays zero. Returns out.
TWDirection3 *TWGetPlanarFaceNormal(TWDirection3 *out, int face, bool *isPlanar);
// A plane as a point on it and its unit normal.
struct TWPlane {
  TWPoint3 point{0, 0, 0};
  TWDirection3 normal{0, 0, 0};
};
// The surface of a planar face: its origin and its axis made unit, in the surface's own sense
// (not turned by the face's). False for a face on another surface or a failed enquiry; the
// output is then untouched. The record form gives the surface's frame as the kernel keeps it.
[[nodiscard]] bool TWGetFacePlane(int face, TWPlane *plane);
[[nodiscard]] bool TWGetFacePlane(int face, QZ_PLANE_sf_t *plane);
// The same with the normal turned by the face's sense (outward on a solid).
[[nodiscard]] bool TWGetOrientedFacePlane(int face, TWPlane *plane);
// Outward normal at a position; a position off the surface uses its nearest surface point
// (915 when there is none).
[[nodiscard]] int TWGetFaceNormalAtPosition(int face, const double position[3], double normal[3]);
// Outward normal: 1 success, 0 failure. A planar face needs no position; a curved one does.
[[nodiscard]] int TWGetFaceNormalAtPoint(int face, const double *position, double normal[3]);
// The outward normal made unit, as the feature code compares and scales it: a planar face needs
// no position, a curved one is asked at the position. False (the normal not written) when the
// kernel gives none or one of no length.
[[nodiscard]] bool TWGetFaceUnitNormal(int face, TWVector3 *normal);
[[nodiscard]] bool TWGetFaceUnitNormal(int face, const TWPoint3 &at, TWVector3 *normal);
struct TWFacePointAndNormalArgs {
  int face;
  const double *position;  // optional: without it a point inside the face is found
  int *surface;            // out
  double *point;           // out [3]
  double *normal;          // out [3]
  int *orientation;        // optional out: 1 when the face runs with its surface
  double *derivative;      // optional out [3]: first derivative in u
};
[[nodiscard]] int TWGetFacePointAndNormal(const TWFacePointAndNormalArgs *args);
// Point and unit outward normal at the middle of the face's parameter box. A face without a
// surface returns 0 and leaves the outputs alone.
[[nodiscard]] int TWGetFaceMidPointAndNormal(int face, double point[3], double normal[3]);
// Surface normal at a point on the surface, no face orientation applied.
[[nodiscard]] int TWGetSurfaceNormalAtPoint(int surface, const double point[3], double normal[3]);

// ---- comparisons ----------------------------------------------------------------------------

// 1 when every coordinate differs by less than 1e-8.
[[nodiscard]] int TWArePointsCoincident(TWPoint3 a, TWPoint3 b);
[[nodiscard]] int TWIsSamePosition(double x1, double y1, double z1, double x2, double y2, double z2);
// 1 success / 0 failure; *coincident 1 when the kernel points coincide.
[[nodiscard]] int TW_POINT_compare(int point1, int point2, int *coincident);
[[nodiscard]] int TW_VERTEX_compare(int vertex1, int vertex2, int *coincident);

// ---- orienting directions -------------------------------------------------------------------

// The direction or its reverse so that it points from face 1's mid point toward face 2's;
// 19 when it is square to that line.
[[nodiscard]] int TWOrientDirectionBetweenFaces(int face1, int face2, const double direction[3], double out[3]);
// The direction or its reverse so that it points from the point toward the entity (its nearest
// point when useClosest is set, else its mid point); *distance is the length to that point.
[[nodiscard]] int TWOrientDirectionTowardEntity(int useClosest, int entity, const double point[3], const double direction[3],
                                  double out[3], double *distance);
struct TWProjectAlongDirectionArgs {
  const double *point;
  const double *direction;
  int surface;
  int *found;    // out
  double *out;   // out [3]
};
// 1 success / 0 failure: where the line through the point along the direction meets the surface.
[[nodiscard]] int TWProjectPointOntoSurfaceAlongDirection(const TWProjectAlongDirectionArgs *args);

// ---- nearest points (range options version 2, tokens 18260 and 23760) ------------------------

// Range options version 2 with the tokens 18260 and 23760, every other field 0.
QZ_range_o_t TWNearestRangeOptions();
// Nearest point of a topology to a position. *found is 1 when the kernel answered found (18270);
// parameters[0..1] are the entity's parameters at the point (curve t, or surface u and v).
[[nodiscard]] int TWRangeTopologyToPosition(int topology, const double position[3], int *found, double point[3],
                              double parameters[2], double *distance, int *entity);
// The same for a curve or a surface.
[[nodiscard]] int TWRangeGeometryToPosition(int geometry, const double position[3], int *found, double point[3],
                              double parameters[2], double *distance);
