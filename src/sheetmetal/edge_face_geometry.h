// Small topological and geometric questions about the edges and faces of sheet-metal parts.
// Nothing here changes a body. Positions and vectors are three doubles.
#pragma once

#include <qz/qz.h>

#include "math/tw_math.h"
#include "taglist/tag_list.h"

// ---- neighbours and topology ----------------------------------------------------------------
// The first face of the edge other than the face; 0 when the face is not on the edge, the edge
// has no other face, or a query fails.
[[nodiscard]] int TWSMGetOtherFaceOfEdge(int edge, int face);
// Adds (unique) the edges the two faces share; true when the query ran.
[[nodiscard]] int TWSMGetCommonEdgesOfFaces(int faceA, int faceB, TAG_LIST *edges);
// Adds, for each edge of the face, the face across it; the result of the edge query (1/0).
[[nodiscard]] int TWSMGetAdjacentFaces(int face, TAG_LIST *faces);
// 1 when every edge of the face has a face across it (each added), else 0.
[[nodiscard]] int TWSMGetFacesAcrossAllEdges(int face, TAG_LIST *faces);
// Purges out; an edge gives its faces, another entity the faces across its linear edges.
// 0, or 0x80004005 when a query fails.
[[nodiscard]] int TWSMGetAdjacentFacesAcrossLinearEdges(int entity, TAG_LIST *out);
// Resets edges; for a face or bend of the sheet adds each edge whose other face is of the sheet
// or that lies on a reference-thickness face. 0, or 0x80004005.
[[nodiscard]] int TWSMGetSMNeighbourEdgesOfFace(int face, TAG_LIST *edges);
// Sets *fin to the fin of the edge whose loop lies on the face; non-zero when found.
[[nodiscard]] int TWSMFindEdgeFinOnFace(int edge, int face, int *fin);
// Purges the list and adds the edges of the face's outer loop in loop order; true on success.
[[nodiscard]] int TWSMGetOuterLoopEdges(int face, TAG_LIST *edges);
// The first list face (in order) with a neighbour across one of its edges that carries the
// reference-thickness marker, and that neighbour; 1 when found, 0 when not or on a failure.
[[nodiscard]] int TWSMFindRefThkFaceNextToFaces(TAG_LIST faces, int *face, int *refThkFace);

// ---- edge geometry --------------------------------------------------------------------------
// An edge's curve with its class, the edge's ends and interval in curve order, and whether the
// edge runs along the curve.
struct TWSMEdgeCurve {
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2]{};
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = QZ_LOGICAL_true;
};
// The kernel's code (0 on success; curve may still be 0 for an edge without one).
[[nodiscard]] int TWSMAskEdgeCurve(int edge, TWSMEdgeCurve *g);
// The edge's curve at the middle of its interval; 0 or 0x80004005. point may be null.
[[nodiscard]] int TWSMGetEdgeMidPoint(int edge, double point[3]);
// The positions of the edge's first and second vertex; 1, or 0 when a query fails.
[[nodiscard]] int TWSMGetEdgeEndPoints(int edge, double out[6]);
[[nodiscard]] int TWSMGetEdgeVertexPoints(int edge, TWPoint3 *start, TWPoint3 *end);
// For a linear edge: the unit direction in the face square to the edge, pointing into the
// face's side, and the face normal; 1, or 0 when the edge is not linear or a query fails.
[[nodiscard]] int TWSMGetEdgeNormalDirectionInFace(int face, int edge, double direction[3], double normal[3]);
// The same for an edge that is effectively linear, its chord standing in for it.
[[nodiscard]] int TWSMGetChordNormalDirectionInFace(int face, int edge, double direction[3], double normal[3]);
// The edge's end positions and unit end tangents in the edge's own direction; 1, or 0 when a
// query fails.
[[nodiscard]] int TWSMGetEdgeEndTangents(int edge, TWPoint3 *start, TWVector3 *startTangent, TWPoint3 *end, TWVector3 *endTangent);
// The sheet normal at the edge (for a bend, the in-plane direction across the edge) turned by
// the angle about the axis square to it and to the edge's thickness face; with angle = flange
// angle - pi/2 it is the direction in which a flange leaves the edge. Returns out.
double *TWSMGetRotatedSheetNormal(double out[3], int edge, double angle);
// Unit normal of the plane of a wire body; 0, or 0x80004005 (after a message naming the failed
// kernel call) when a query fails or no two edges span a plane. normal may be null.
[[nodiscard]] int TWSMGetWireBodyPlaneNormal(int wireBody, double normal[3]);
// *isStraight 1 when the free-form (spline or ellipse) curve of the edge deviates from its
// chord by no more than 1e-8; true when the test ran, false for a null edge, a line or circle,
// or a failed query.
[[nodiscard]] int TWSMIsSplineEdgeStraight(int edge, int *isStraight);

// ---- face geometry --------------------------------------------------------------------------
// 0 and the radius of a cylindrical face; 0x80004005 for another surface or a failed query.
[[nodiscard]] int TWSMGetCylinderFaceRadius(int face, double *radius);
// *isCylinder 1 for a cylinder; 1, or 0 (after printing "QZ_FACE_ask_surf") on failure.
[[nodiscard]] int TWSMIsCylindricalFace(const int *face, int *isCylinder);
// 1 when the face normal at its first vertex points along the direction (dot > 1e-8).
[[nodiscard]] int TWSMIsFaceNormalAlongDirection(int face, const double direction[3]);
// Sorts the body's faces by the direction of their normals; the kernel's status of the walk.
[[nodiscard]] int TWSMGetFacesFacingDirection(int body, const double direction[3], TAG_LIST *along, TAG_LIST *against);

// ---- planes and directions ------------------------------------------------------------------
// |(A - B) . D| |D|, with the projection A - ((A - B) . D) D in out (exact for a unit D).
double TWSMDistancePointToPlane(TWPoint3 a, TWPoint3 b, TWVector3 d, double out[3]);
// The distance from the point to the infinite line through the line point along the unit
// direction, with the foot of the perpendicular in *foot.
double TWSMDistancePointToLine(TWPoint3 point, TWPoint3 linePoint, TWVector3 direction, TWPoint3 *foot);
// Resets both lists; adds the linear edges both of whose ends lie within 1e-8 of the plane;
// true, or false when a position cannot be had.
[[nodiscard]] int TWSMFindLinearEdgesInPlane(TAG_LIST edges, TWPoint3 planePoint, TWVector3 planeNormal, TAG_LIST *out);
// Resets both lists; adds the linear edges whose direction is parallel to the unit direction
// within 1e-11; 0, or 0x80004005 when end points cannot be had.
[[nodiscard]] int TWSMFindLinearEdgesParallelToVector(TAG_LIST *edges, TWPoint3 point, TWVector3 direction, TAG_LIST *out);

// ---- unfold and refold helpers on edges and faces -------------------------------------------
// 0 and the fin of the edge on the face; 10 when the edge has no fin there; else the kernel's
// code.
[[nodiscard]] int TWSMGetFinOfEdgeOnFace(int edge, int face, int *fin);
// True for a line, or a free-form curve whose chord (times 1.001) is longer than the curve.
[[nodiscard]] int TWSMIsEdgeEffectivelyLinear(int edge);
// The surface kinds of a bend: cylinder, cone, or another (developed) surface.
enum : int { TWSMBendCylindrical = 1, TWSMBendConical = 2, TWSMBendDeveloped = 3 };
// The kind of a cylinder, a cone or another curved surface; a plane by Props (conical with
// 0x100, developed with 0x200, else cylindrical). 1, or 0 when a query fails (*kind stays 0).
[[nodiscard]] int TWSMGetBendSurfaceKind(int face, int *kind);
// The kind alone, 0 when a query fails: for callers to which an unknown kind is no kind.
[[nodiscard]] int TWSMBendSurfaceKindOrNone(int face);

// ---- precision, attributes and parts --------------------------------------------------------
// Copies the property attributes of one entity to another; 0, or 0x80004005.
[[nodiscard]] int TWSMCopyPropertyAttributes(int from, int to);
// Lowers the precision of every edge of the body to what its geometry needs.
void TWSMResetBodyEdgePrecision(int body);
// Adds every vertex of the body whose precision is coarser than 1e-8; the first kernel error,
// else 0.
[[nodiscard]] int TWSMFindImpreciseVertices(int body, TAG_LIST *vertices);
// Moves the construction curves of each part, in order, to the target part; the first kernel
// error (the parts before it are moved), else 0.
[[nodiscard]] int TWSMMoveConstructionCurvesToPart(int target, int count, const int parts[]);
