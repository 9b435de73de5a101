// Small helpers that bend code of many features shares: bend values read from attributes, the
// temporary index that tags an entity with the one it came from, points, curve tests and
// constructions, edge tests, and the rebuild of a one-face sheet along closed wires.
#pragma once

#include "math/tw_math.h"
#include "taglist/tag_list.h"

// ---- attribute reads ------------------------------------------------------------------------
// 1 with the value of the face's bend attribute, else of its deform-bend attribute; 0 when it
// has neither or the read fails.
[[nodiscard]] int TWSMGetBendNF(int face, double *nf);
[[nodiscard]] int TWSMGetBendRadius(int face, double *radius);
// True with the first integer of the entity's temporary index attribute (index may be null).
[[nodiscard]] bool TWSMGetSMTempIndex(int entity, int *index);
// Deletes the entity's temporary index attributes: 1 (also when there are none), 0 on a kernel
// error.
[[nodiscard]] int TWSMRemoveSMTempIndex(int entity);
// Empties the list and adds every edge of the part whose temporary index holds the index; 0, or
// 0x80004005 when a query fails (the list then holds what was found).
[[nodiscard]] int TWSMFindEdgesWithSMTempIndex(int part, int index, TAG_LIST *edges);
// The first face of the body without face, bend or deform attributes that has the edge named by
// the entity's temporary index among its edges; 0 or 0x80004005.
[[nodiscard]] int TWSMFindUnattributedFaceWithIndexedEdge(int body, int entity, int *face);

// ---- points, distances, transforms -------------------------------------------------------------
// 1 with the vertex position, 0 on a kernel error.
[[nodiscard]] int TWSMGetVertexPoint(int vertex, double out[3]);
// The distance from the point to the geometry; 0.0 when the kernel fails.
double TWSMGetDistanceFromPointToGeom(TWPoint3 point, int geometry);
// The distance from the point to the line; its foot in foot.
double TWSMProjectPointOnLine(TWPoint3 point, TWPoint3 origin, TWVector3 direction, double foot[3]);
// The transform record of a 4 x 4 matrix given column by column (transposed first); the math
// library's answer (0 on success).
[[nodiscard]] int TWSMMakeTransformFromKernelMatrix(const double m[16], TWTmat *out);
// The transform's 4 x 4 matrix transposed, out[4j + i] = m[i][j]: the column form the kernel's
// transform record takes.
void TWMatrixToArrayTransposed(const TWTmat &transform, double out[16]);

// ---- curves ---------------------------------------------------------------------------------
// True for the same curve, for lines on one infinite line (1e-8), and for circles of one centre
// and axis (1e-8) whose radii differ by at most 1e-9.
[[nodiscard]] bool TWSMAreCurvesCoincident(int curveA, int curveB);
// The tangents at the point of the surface's constant-v (tanU) and constant-u (tanV) lines; 1,
// or 0 on a kernel error.
[[nodiscard]] int TWSMGetIsoparamTangentsAtPoint(int surface, TWPoint3 point, double tanU[3], double tanV[3]);
// The curve over the interval laid on the surface: when exactly one SP-curve results it
// replaces *curve and its interval the given one. The kernel's code.
[[nodiscard]] int TWSMMakeSPCurveOnSurface(int *curve, double interval[2], int surface);
// The one point where the curves meet, or where they pass within 1e-8; 0, 67 when there is
// none, or the kernel's code.
[[nodiscard]] int TWSMIntersectCurves(int curveA, int curveB, double point[3]);
// The curve moved across itself by the distance: along tangent x direction at its start when the
// flag is set, else along direction x tangent; the new curve in *out. The kernel's code.
[[nodiscard]] int TWSMOffsetCurveBySweep(int curve, const double direction[3], int flag, double distance, int *out);
// The tangent of the edge at the end the vertex bounds, pointing along the edge away from it;
// the kernel's code.
[[nodiscard]] int TWSMGetEdgeTangentAtVertex(int edge, int vertex, double tangent[3]);

// ---- edges and faces --------------------------------------------------------------------------
// Imprints the point on the edge (the new vertex in *vertex) and turns the edge round when it
// runs against the curve there; 1, or 0 on a kernel error.
[[nodiscard]] int TWSMImprintPointOnEdge(int edge, int curve, TWPoint3 point, int *vertex);
// True when the edges' lengths agree within 2e-5 relative, their ends pair up within 1e-7 and
// the kernel's deviation between them is at most 1e-4.
[[nodiscard]] bool TWSMAreEdgesNearlyCoincident(int edgeA, int edgeB);
// True when B's normal nearest A's first edge's mid point runs with A's normal there.
[[nodiscard]] bool TWSMDoFacesFaceSameWay(int faceA, int faceB);
// The body's last face; the kernel's code.
[[nodiscard]] int TWSMGetLastFaceOfBody(int body, int *face);

// ---- sheet topology -----------------------------------------------------------------------------
// Gives the new edge B the curve (in B's sense), the start point of a point-edge, the temporary
// index and the map-curve kind of edge A; true when every step worked.
[[nodiscard]] bool TWSMTransferEdgeCurveAndData(int edgeA, int edgeB);
// For a one-face cylindrical sheet bounded by circles: a new sheet of the cylinder between its
// circle and the body's first edge (a coaxial circle of the same radius) in *sheet; true. False
// when the sheet or the body does not fit, or when their geometry cannot be read.
[[nodiscard]] bool TWSMReplaceCylinderSheetBetweenCircles(int *sheet, int body);
// Cuts holes bounded by the closed wires into the one-face sheet; the wires are consumed. 1, or
// 0 at the first failure (the sheet may be partly rebuilt). An empty list answers 1.
[[nodiscard]] int TWSMRebuildSheetFaceTopology(int *sheet, TAG_LIST *wires);
