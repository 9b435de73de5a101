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
// A continuation of a free end of the profile: the piece [t0, t1] of a free curve, joined to the
// profile at `joint` (t0 or t1); endEdge is the profile edge it continues.
struct KrMContinuation {
  int curve = 0;
  double t0 = 0.0, t1 = 0.0, joint = 0.0;
  int endEdge = 0;
  [[nodiscard]] double Far() const { return joint == t0 ? t1 : t0; }
};

// The several-edge case of KrMExtendProfileWire: each free end continued (KrMGetEndEdgeGeometry,
// KrMExtendLineEnd, KrMExtendArcEnd), then KrMTrimAndJoinExtensions. 1, or 0 when the wire has
// not two free ends, an end is of another curve or a step fails.
[[nodiscard]] int KrMExtendWireEnds(int *profile, int target, int *closed, const double *depthOrThickness,
                                    TWVector3 extent, int extensionOption, int computeVersion);
// The one edge at a free end vertex of a wire, whether the vertex is the one the edge starts at
// (the wire's start), and the class of its curve. 1, or 0 when the vertex has not exactly one edge
// or a query fails.
[[nodiscard]] int KrMGetEndEdgeGeometry(int vertex, int *edge, int *atWireStart, int *curveClass);
// The continuation of a straight end along its line, out of the end (at the wire's start against
// the edge's direction), as far as the far side of the target's box and on by the box's diagonal;
// parameter 0 at the end, the length at the far end. 1, or 0 when the box's extent or the line
// cannot be had.
[[nodiscard]] int KrMExtendLineEnd(int edge, bool atWireStart, int target, KrMContinuation *continuation);
// The two continuations cut and joined to the profile: each cut where it first meets the profile,
// two along one curve cut to meet half way and two that cross cut at the crossing (both close the
// profile, *closed 1); a still open profile whose continuation was cut, or that continues an arc
// end from the versions that keep the clearance, has them carried to the side walls and kept 5e-5
// clear. Their pieces then join the profile as new edges linked to the end edges. The
// continuations' curves that no edge took up are deleted and the list emptied on every path. 1, or
// 0 when there are not two continuations or a step fails.
[[nodiscard]] int KrMTrimAndJoinExtensions(int *profile, int target, std::vector<KrMContinuation> *continuations,
                                           bool arcEnd, const double *depthOrThickness, TWVector3 extent,
                                           int extensionOption, int computeVersion, int *closed);
// The first place, going out from its joint, where the continuation meets the body: its wire edges,
// or the faces of a sheet or solid; a meeting at the joint itself does not count. 1 with *hit and
// *t (the continuation's parameter there) set when it meets it, *hit 0 when not; 0 when a query
// fails.
[[nodiscard]] int KrMIntersectWireWithBody(const KrMContinuation &continuation, int body, int *hit, double *t);
// The continuation's far end moved to the parameter (the joint stays). 1.
int KrMTrimWireAtParameter(KrMContinuation *continuation, double t);
// Of the kept parameter and a new one, the one farther out from the continuation's joint (start
// from the joint: any other parameter is farther).
[[nodiscard]] double KrMPickExtremeParameter(const KrMContinuation &continuation, double kept, double t);
// The continuation shortened at its far end so that it keeps the junction clearance 5e-5 from what
// cut it. 1, or 0 when the curve cannot be evaluated there.
[[nodiscard]] int KrMTrimExtensionBySphere(KrMContinuation *continuation);
// For a web or a rib to a depth (depthOrThickness set): each continuation cut at its last meeting,
// going out from its joint, with the tool's side walls (a web astride its profile: both; else the
// wall at the profile). A rib to next keeps them. 1, or 0 when a wire or an intersection cannot be
// had.
[[nodiscard]] int KrMTrimExtensionsToSideWalls(int profile, const double *depthOrThickness, TWVector3 extent,
                                               std::vector<KrMContinuation> *continuations);
// Two continuations along one curve, overlapping, cut to meet at the middle of the first one, which
// closes the profile (*joined). 1, or 0 when a query fails.
[[nodiscard]] int KrMJoinOverlappingExtensions(std::vector<KrMContinuation> *continuations, bool *joined);

// The wires where the tool's side walls cross the profile's plane: the planar profile wire offset
// in its plane (its normal along the extent) by each offset, to the left of its edges seen from
// the normal; each side may come in pieces where the offset edges do not meet. The caller deletes
// them. 1, or 0 (none left) when an offset fails.
[[nodiscard]] int KrMMakeSideOffsetWires(int profile, TWVector3 extent, double leftOffset, double rightOffset,
                                         std::vector<int> *left, std::vector<int> *right);
