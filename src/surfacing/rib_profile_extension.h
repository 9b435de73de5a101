// The free ends of a rib or web profile carried towards the target: a straight end along its
// line, an arc or ellipse end around its curve. Each new edge is linked to the profile edge it
// continues.
#pragma once

#include <vector>

#include "base/tw_vectors.h"

// The gap an arc continuation leaves short of closing its circle: 200 times 1e-8.
inline constexpr double KrMArcContinuationGap = 200.0 * 1e-8;

// Links the new edge to the profile edge it continues: 1, or 0 on failure.
[[nodiscard]] int KrMAddPTDAttribute(int newEdge, int profileEdge);
// A profile of one circle or ellipse edge gains the rest of its turn and closes (*closed 1; the
// profile becomes a sheet); a line gains its continuations across the target's box; other curves
// are left. 1, or 0 on failure.
[[nodiscard]] int KrMExtendSingleEdgeWire(int *profile, int target, int *closed);
// The continuation of an arc end as a new wire around the rest of the turn, stopping the gap short
// of the arc's other end; atWireStart picks the end. 1, or 0 on failure.
[[nodiscard]] int KrMExtendArcEnd(int edge, bool atWireStart, int *continuation);
// The profile's free ends carried on (one edge: KrMExtendSingleEdgeWire): a straight end along its
// line past the far side of the target's box by the box's diagonal, an arc or ellipse end around
// the rest of its turn; each continuation is cut where it first meets the profile (and then kept
// 5e-5 clear of it; for a web or a rib to a depth, first carried to the tool's side walls), two
// continuations that cross are cut at the crossing and close the profile (*closed 1), and the
// continuations join the wire as new edges linked to the end edges they continue. An arc's
// continuation that met nothing is carried to the side walls and kept 5e-5 clear as a cut one is
// from compute version 1 with extension option 1 (a rib), from version 2 with option 0 (a web);
// before, it ends 2e-6 short of closing its circle. The request's options come from the rib state;
// depthOrThickness (a rib's depth, a web's thickness, null for a rib to next) and the extent place
// the side walls. 1, or 0 when the wire has no edges, not two free ends, an end of another curve
// or a kernel call fails.
[[nodiscard]] int KrMExtendProfileWire(int *profile, int target, int *closed, const double *depthOrThickness = nullptr,
                                       TWVector3 extent = {0, 0, 0}, int extensionOption = 1, int computeVersion = 0);
// The wires where the tool's side walls cross the profile's plane: the planar profile wire offset
// in its plane (its normal along the extent) by each offset, to the left of its edges seen from
// the normal; each side may come in pieces where the offset edges do not meet. The caller deletes
// them. 1, or 0 (none left) when an offset fails.
[[nodiscard]] int KrMMakeSideOffsetWires(int profile, TWVector3 extent, double leftOffset, double rightOffset,
                                         std::vector<int> *left, std::vector<int> *right);
