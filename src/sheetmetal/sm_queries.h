// Small geometric and topological questions about the faces and edges of sheet-metal parts:
// vector helpers, the oriented normal of a face, tangency between faces, coincidence of edges,
// which face of an edge belongs to the sheet, and frame-to-frame transforms. The sheet questions
// also answer for parts not flagged as sheet metal yet (parts being recognised or converted):
// there the faces joined by tangent edges to the face of largest perimeter form the sheet.
//
// Predicates answer false on any failed kernel query. Vectors and positions are three doubles.
#pragma once

#include "math/tw_math.h"
#include "taglist/tag_list.h"

// ---- vectors --------------------------------------------------------------------------------
// out = a x b (out may alias a or b).
void TWSMCrossProduct(const double a[3], const double b[3], double out[3]);
// The angle between the vectors, 0..pi; 0 when either cannot be normalised.
double TWSMAngleBetweenVectors(const TWVector3 &a, const TWVector3 &b);
// True when the vectors are parallel or opposite: |a x b| < 1e-12 |a| |b|.
[[nodiscard]] int TWSMAreVectorsParallel(const TWVector3 &a, const TWVector3 &b);
[[nodiscard]] int TWSMAreVectorsParallel(const double a[3], const double b[3]);

// ---- faces and edges ------------------------------------------------------------------------
// 1 and the other face when the edge has exactly two faces and the face is one of them; else 0.
[[nodiscard]] int TWSMFindOtherFaceAcrossEdge(int face, int edge, int *otherFace);
// The outward normal of the face at the point (or at its nearest surface point); the kernel's
// code, 0 on success.
[[nodiscard]] int TWSMGetOrientedFaceNormalAtPoint(int face, const double point[3], double normal[3]);
// 1 when the faces share at least one edge and their normals are parallel at the start of
// every common edge; else 0.
[[nodiscard]] int TWSMAreFacesTangentAlongCommonEdges(int faceA, int faceB);
// Adds every face reached from the face through tangent edges, depth first; 1, or 0 when a
// query fails.
[[nodiscard]] int TWSMCollectTangentConnectedFaces(int face, TAG_LIST *faces);
// True for a planar face none of whose neighbours is tangent to it.
[[nodiscard]] int TWSMIsPlanarFaceWithoutTangentNeighbour(int face);
// True for a line edge between two faces without sheet-metal attribute of which exactly one is
// an isolated plane, when no other line edge of that plane is longer.
[[nodiscard]] int TWSMIsLongestEdgeOfIsolatedPlane(int edge);
// True when the edge's fin on the face lies in an inner loop.
[[nodiscard]] int TWSMIsEdgeOnInnerLoopOfFace(int edge, int face);
// True when the edges have the same length and ends within 0.0002 and deviate from each other
// by no more than 0.0005.
[[nodiscard]] int TWSMAreEdgesCoincident(int edgeA, int edgeB);
// Among the body's faces with at most 6 edges, the one with the largest total edge length (the
// first of equals); 1 when one was found.
[[nodiscard]] int TWSMFindReferenceFaceByPerimeter(int body, int *face);
// Thickness-edge test that also answers for parts not flagged as sheet metal.
[[nodiscard]] int TWSMIsThicknessEdgeOfPart(int edge);
// True when the face belongs to the sheet.
[[nodiscard]] int TWSMIsSheetMetalFace(int face);
// The edge's counterpart on the other layer: across from the sheet face of an edge between a
// sheet face and a side face, or, between two sheet faces, the common edge of their twins
// nearest to the edge (out untouched when they have none). 0, or a negative status.
[[nodiscard]] int TWSMFindCorrespondingEdgeOnOtherLayer(int edge, int *otherEdge);
// True when the edge lies on the Face1 side of a deformed bend: it carries a deform-bend
// attribute itself, it joins a face or bend to a deformed bend whose Face1Id names it, or it
// joins two deformed bends (or a deformed bend and web) that name each other as Face1 and Face2.
[[nodiscard]] int TWSMIsEdgeOnDeformBendFace1Side(int edge);
// The face of the edge that belongs to the sheet; true when one was found.
[[nodiscard]] int TWSMGetSheetFaceOfEdge(int edge, int *face);

// ---- frames and helper bodies ---------------------------------------------------------------
// The kernel transform that carries the source frame (point, directions a1, b1) onto the target
// frame (point, directions a2, b2); 1 on success, 0 on failure.
[[nodiscard]] int TWSMCreateFrameAlignmentTransform(const TWPoint3 &p1, const TWVector3 &a1, const TWVector3 &b1,
                                                    const TWPoint3 &p2, const TWVector3 &a2, const TWVector3 &b2,
                                                    int *transform);
// A square planar sheet body on the edge, in the plane of the edge's sheet face, and the sheet's
// edge lying on the given edge; 0 or 0x80004005.
[[nodiscard]] int TWSMMakeSquareSheetOnEdge(int edge, int *sheet, int *sheetEdge);

// ---- deform faces ---------------------------------------------------------------------------
// Adds, until nothing changes, every deform face next to a face of the list; 1, or 0 for an
// empty list or a failed query.
[[nodiscard]] int TWSMAddAdjacentDeformFaces(TAG_LIST *faces);
// The layer-1 face and bend faces of the entity with the deform faces joined to them, as a
// kernel array for a TWKernelArray to own; 1, or 0x80004005 when there are none or a query
// fails.
[[nodiscard]] int TWSMGetLayerFacesWithDeformFaces(int entity, int *count, int **faces);
// False when the entity's sheet layer reads 1 or 2, true otherwise.
[[nodiscard]] int TWSMIsNotLayerFace(int entity);
