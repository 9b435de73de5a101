// New curves for the edges of faces grown beyond their boundaries: a moved edge gets a curve on
// its face's surface at surface distance d beyond it, an edge that stays keeps its curve.
#pragma once

#include "geomlib/geomlib.h"
#include "surfacing/extend_records.h"
#include "taglist/tag_list.h"

// The edge's curve, and its class when asked: 0, 999 for an edge without one, or the kernel's code.
[[nodiscard]] int TW_EDGE_ask_curve(int edge, int *curve, int *klass = nullptr);
// Whether the edge is closed (of any kernel type but the open one) and whether its curve lies in
// a plane, which goes to *plane. 0, 999 without a curve, or the kernel's code.
[[nodiscard]] int TWIsEdgePlanarAndClosed(int edge, TWPlaneFrame *plane, bool *planar, bool *closed);
// Whether the edge has exactly one fin. 0 or the kernel's code.
[[nodiscard]] int TW_EDGE_is_laminar(int edge, bool *laminar);
// A new B-curve of the curve over its interval. 0 or the kernel's code.
[[nodiscard]] int TW_CURVE_make_bcurve(int curve, int *bcurve);
// A new iso curve of the record's B-surface through the edge's offset point: of constant u for
// side code 4, of constant v for 5. 999 for another side code, else 0 or the kernel's code.
[[nodiscard]] int GetIsoParamCurve(const TWExtendFaceData &record, const TWExtendEdgeData &edge, int *curve);

// The curve of the edge moved by the surface distance d along its offset direction, on the face
// of the record: a plane's edge translated (a closed one offset in its plane, outwards); on a
// cylinder the axial share translates it and the share across turns it about the axis; on a cone
// an equal scale about the apex moves its midpoint along the generator by the share along it, and
// the share across turns it; a parallel circle of a sphere or a torus moves to the parallel at the
// distance, any other edge of a sphere turns about the centre (of a torus about its axis). A new
// free curve in *curve; 999 for another surface class, else 0 or the kernel's code.
[[nodiscard]] int TWGetNewEdgeCurveForAnalytics(const TWExtendFaceData &record, int edge, double d, int *curve);

// For every face record, its edges listed in edgesToMove (taken out of the list) get their new
// curves; the edges of the records that remain keep their present curves (with flag 1 only those
// whose neighbouring faces are all among the records' faces). Kernel arrays of the edges, curves
// and precisions (free with QZ_MEMORY_free) and their count. Nothing is done without records or
// outs; a record none of whose edges is listed ends the call with 999.
[[nodiscard]] int TWComputeNewEdgeDataForAnalytics(TAG_LIST *edgesToMove, const TWExtendData &data, double d, int flag,
                                                   int *count, int **edges, int **curves, double **precisions);

// Whether the face of the record must grow across an interior iso line (side code 4 or 5) to carry
// the edge moved to its offset point: the length of the cross iso curve of the record's B-surface
// from that point to its end in the offset's direction is below the distance. *side receives the
// side (TWExtendFaceData::distances index) it must grow at.
[[nodiscard]] bool IsExtensionNeeded(const TWExtendFaceData &record, const TWExtendEdgeData &edge, double distance,
                                     int *side);
// For the records on B-surfaces: their surfaces grown by the records' distances (each interior iso
// edge that needs it adding its side's growth), the new surface replacing the record's B-surface
// (the old one deleted) with its box in extendedBox; then for every edge of the records (of those
// in edgeList when given) its new curve, a B-curve: an edge on a side of the box takes the iso
// curve of the grown surface at that side, an interior iso edge whose face grows the iso curve
// through its offset point, any other a copy of its present curve. Kernel arrays as for the
// analytic faces. 0, or a failing step's status (nothing made is then the caller's).
[[nodiscard]] int TWComputeNewEdgeDataForBSurfs(const TAG_LIST *edgeList, TWExtendData *data, int type, int unused,
                                                const char *name, bool check, int *count, int **edges, int **curves,
                                                double **precisions);
