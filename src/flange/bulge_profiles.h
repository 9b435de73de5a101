// Profile bodies from planar polylines whose segments are straight or circular arcs given by a
// bulge: the body built segment by segment, closed into a planar, correctly oriented face when
// the polyline closes; an open profile wire closed into a sheet; a nearly axis-aligned sheet put
// exactly into its principal plane; the normal of a loop; the orthogonalising of a frame.
#pragma once

#include "math/tw_math.h"

// Own codes.
inline constexpr int TW_SEGMENT_TOO_SHORT = 957;
inline constexpr int TW_CLOSED_POLYLINE_TOO_SHORT = 988;
inline constexpr int TW_IMPRINT_NOT_ONE_PIECE = 999;
inline constexpr int TW_NO_LOOP_NORMAL = 5016;
inline constexpr int TW_LOOP_EDGES_UNKNOWN = 9999;
inline constexpr int TW_LOOP_MID_POINTS_FAILED = 901;

// A plane frame: origin, unit axis (the normal) and an in-plane reference direction.
struct TWSheetFrame {
  TWPoint3 origin;
  TWVector3 axis;
  TWVector3 reference;
};

// A new body made of the polyline's segments; bulges[i] belongs to the segment from points[i]
// to points[i+1]. A polyline whose last point lies within 1e-8 of the first closes: its last
// edge ends exactly at the first point and the body becomes a one-face planar sheet, turned over
// so that its face normal does not point against orientDirection (without a direction: a face
// pointing to +Z that runs against its surface is turned over). firstFin (optional) receives the
// first fin of the first segment's edge. Status: 0, 957 for a segment shorter than 1e-8, 988 for
// a closed polyline of fewer than three points, 999 when a segment became several edges or
// closing made several faces, else a kernel code. The session's general-topology setting is
// always restored.
[[nodiscard]] int TWImprintBulgePolylineOnBody(TWVector3 normal, int count, const TWPoint3 points[], const double bulges[],
                                 const double *orientDirection, int *body, int *firstFin, int templateFace);
// A new one-face sheet filling the closed planar wire (which stays as it is), its face normal
// along the unit normal. 0, or a kernel code.
[[nodiscard]] int TWFillClosedPlanarWire(int wire, TWVector3 normal, int *sheet);
// Closes the open planar profile wire with a straight edge from its second end to its first and
// fills it into a one-face sheet, oriented as TWImprintBulgePolylineOnBody orients; a sheet
// tilted off a principal plane by less than 1e-7 is put exactly into that plane. The sheet is a
// new body (the wire is deleted): callers take it from *newFace. 0 or 0x80004005; the session's
// general-topology setting is always restored.
[[nodiscard]] int TWCloseProfileToSheet(int profileWire, const double *orientDirection, int *newEdge, int *newFace);
// Replaces the planar one-face sheet by its projection along the frame's axis onto the frame's
// plane; *edge follows its projection, and edges keep their persistent names. Lines and circles
// are projected; another curve answers 0x80004001. 0, 999 when the projection bounds more than
// one face, or a kernel code; on failure *sheet and *edge are unchanged.
[[nodiscard]] int TWProjectSheetOntoPlane(int *sheet, int *edge, TWSheetFrame frame);
// The unit normal of the loop from its vertices (snapped onto a principal axis), else from the
// mid points of its edges. 0, 5016 when no normal can be had, 9999 when the edges cannot be
// read, 901 when a mid point fails, or the kernel's code.
[[nodiscard]] int TWComputeLoopNormal(int loop, double out[3]);
// Makes the reference direction square to the axis (when it is not within 1e-11); always 1.
[[nodiscard]] int TWOrthogonaliseFrame(TWSheetFrame *frame);
