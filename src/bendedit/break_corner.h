// The break corner: chamfers or rounds the corner edges of a sheet-metal part, the short edges
// across the thickness where two side faces meet. Edges are tested, given kernel blend records
// and completed into named blend faces; from compute version 10 on an edge between a tab and a
// bend is treated in the flat instead (break_corner_tab_bend.h).
#pragma once

#include "base/common.h"
#include "taglist/tag_list.h"

// The feature type under which the break corner completes its blends and unbends.
inline constexpr int kTWSMBreakCornerFeatureType = 24;
// What the status cell receives when a corner is skipped or its blend fails.
inline constexpr int kTWSMBreakCornerWarning = 612;

// Chamfers (type 41, value the setback) or rounds (type 39, value the radius) the valid edges of
// the list; other types blend nothing. *status (may be null) receives 612 for a skipped
// degenerate corner or a failed blend and is never reset. 0 or another non-negative value on
// success; a negative code on failure (blend records already set stay).
[[nodiscard]] int KrMBreakCornerFunction(int namingOwner, TAG_LIST *edges, int body, double value, int type,
                                         int namingContext, unsigned version, int *status);
// Makes and names the blend faces of the blended edges (cliff edges handed on from version 17
// on); the completed form of the blend with the flag. 0, the cliff-edge step's negative code, or
// 0x80004005.
[[nodiscard]] int KrMCompleteRound(int namingOwner, TAG_LIST *blended, int body, int namingContext, unsigned version,
                                   bool completionFlag);
// The edges next to the blended edges that run into an unfolded bend: each edge of the blended
// edges' thickness faces that is no thickness edge and touches, at a vertex, a bend face that
// is unfolded. Blended edges on a sheet-metal face are passed over. *cliff is emptied first.
// 0, a negative code of a sheet-metal query, or 0x80004005.
[[nodiscard]] int TWSMGetBreakCornerCliffEdges(TAG_LIST *blended, TAG_LIST *cliff);
// The setback that chamfers a corner whose faces' outward normals are theta apart so that both
// legs have the length value; false for a degenerate corner (theta within 1e-5 of 0 or pi).
[[nodiscard]] bool TWSMBreakCornerSetback(double value, double theta, double *setback);
// The angle between the outward normals of the two faces at the edge's mid point: 0, or the
// failed query's negative code.
[[nodiscard]] int TWSMBreakCornerAngle(int edge, int faceA, int faceB, double *theta);

// Whether the edge can take a break corner in the design model: a linear, not smooth edge of a
// sheet-metal part between two side faces that are not bends and that the feature relations do
// not forbid (a feature's face must be variational in all, not both variational). *valid false
// otherwise; 0x80070057 for a null pointer, a negative code of the side-face query, else 0.
[[nodiscard]] int KrMIsEdgeValidForDMBreakCorner(int edge, int *valid);
