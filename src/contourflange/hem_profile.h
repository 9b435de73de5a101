// The profile of a hem: an open wire of straight segments and circular arcs drawn at the start
// of the hem chain in the plane across the start edge, for one of the seven hem types, with its
// segments named so that the flange faces built from them can be found again.
#pragma once

#include "math/tolerances.h"
#include "math/tw_math.h"
#include "sheetmetal/feature_codes.h"

// One of the seven hem types.
[[nodiscard]] constexpr bool TWSMIsHemType(int type) { return type >= TWSMHemTypeFlat && type <= TWSMHemTypeLoop; }

// The fold radius a flat hem always takes.
inline constexpr double kTWSMHemFlatRadius = tw::kMinLengthFactor * tw::kLinearTolerance;  // 2e-6

// Segment naming codes, in segment order.
inline constexpr int kTWSMHemSegmentCodes[] = {801, 802, 803, 804};

// The frame of a hem profile: P the start point, N1 the unit normal of the layer face there, N2
// the unit normal of the side face; the profile lies in the plane through P with normal N2 x N1.
struct TWSMHemFrame {
  TWPoint3 P;
  TWVector3 N1, N2;
};

struct TWSMHemProfileRequest {
  int startEdge;
  int startVertex;  // 0: the point the kernel gives for the edge's curve
  int hemType;
  double bendRadius;
  double firstLength;
  double offset;
  double secondLength;
  double sweep;
  double thickness;
  int namingContext;
  int *profile;  // out: the wire, or 0 for a type outside 207 to 213
};

// Draws the hem profile. 0 (with no wire for a type outside 207 to 213), 0x80004005 when a point,
// normal or curve query fails, the wire cannot be made or a segment cannot be named.
[[nodiscard]] int TWSMCreateHemProfile(const TWSMHemProfileRequest &request);

// The drawers behind it, on a frame. Each answers 0, 0x80004005 when the wire cannot be made or a
// naming call fails, or the edge search's status.
// Types 207 and 208: a half circle of radius r away from the layer face, then a return of length a.
[[nodiscard]] int TWSMCreateHemFoldProfile(const TWSMHemFrame &frame, double r, double a, int namingContext,
                                           int *profile);
// Types 209 and 210: the fold, then a second half circle and a segment of length c outward.
[[nodiscard]] int TWSMCreateHemDoubleFoldProfile(const TWSMHemFrame &frame, double R, double a, double offset, double c,
                                                 double T, int namingContext, int *profile);
// Types 211 and 212: an arc of radius R through the sweep, then (length > 0) a tangent segment.
[[nodiscard]] int TWSMCreateHemCurlProfile(const TWSMHemFrame &frame, double R, double length, double sweep,
                                           int namingContext, int *profile);
// Type 213: a reverse arc about a centre offset below the layer face, then an arc through the sweep.
[[nodiscard]] int TWSMCreateHemLoopProfile(const TWSMHemFrame &frame, double R, double offset, double sweep,
                                           int namingContext, int *profile);

// The sweep of a closed-loop curl (212) of radius R that ends in a tangent segment of length a.
[[nodiscard]] double TWSMHemClosedLoopSweep(double R, double a);
