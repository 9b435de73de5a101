// Edges of a cylindrical bend developed onto the flat. The edge's body lies in the bend's local
// frame: the bend axis runs along y through (0, 0, -R), the flat is z = 0, and a point at angle
// a about the axis (from +z towards +x) and height y goes to (a rho, y, 0). End points map
// exactly; between them the flat curve is a line, an arc through three mapped points, or a
// B-curve through mapped samples.
#pragma once

#include <qz/qz.h>

#include <cstdint>
#include <vector>

#include "math/tw_math.h"
#include "base/part_outcome.h"

// Curve kinds of the development (a map-curve attribute on the model edge fixes the kind).
enum TWSMUnfoldCurveKind {
  kTWSMUnfoldUnclassified = 0,
  kTWSMUnfoldLine = 1,
  kTWSMUnfoldArc = 3,
  kTWSMUnfoldEllipse = 4,
  kTWSMUnfoldSamples = 5,
};
// Status of a sample that could not be mapped.
inline constexpr int kTWSMSampleNotMapped = 900;

// The caller's record of the developed curve.
struct TWSMUnfoldedCurve {
  int curve;
  std::int32_t reserved;  // left as the caller set it
  double interval[2];
};

struct TWSMUnfoldEdgeCurveArgs {
  PartOutcome *outcome;
  int edge;     // in the bend's local frame
  int mapEdge;  // the model edge whose map-curve kind rules, or 0
  double R;     // distance of the bend axis below the flat
  double rho;   // development radius
  std::int32_t spare1, spare2;
  int allowUnclassified;  // -1 lets an edge of no kind through as a B-curve
  unsigned version;       // below 4 the older sampling
  int seamCorrection;
  int *rotated;  // in/out: 1 when the body was turned off the seam (it is turned back before return)
  int *made;     // out: 1 when a curve was built
  TWSMUnfoldedCurve *result;
};

// 0, 0x80070057 for a null edge, 0x80004005 for every failure.
[[nodiscard]] PartOutcome TWSMUnfoldEdgeCurve(TWSMUnfoldEdgeCurveArgs args);
// The line from A to B and its interval; 1 or 0.
[[nodiscard]] int TWSMCreateLineBetweenPoints(const double a[3], const double b[3], int *curve, double interval[2]);
// Angle of the point about the bend axis, in [0, 2 pi).
double TWSMGetPointAngleAboutBendAxis(double x, double y, double z, double R);
// The rotation about the bend axis that takes an edge crossing the seam (angle 0) off it; 1 with
// *applied 1 and *shift when one is needed, 1 without when not, 0 on a kernel failure.
[[nodiscard]] int TWSMComputeSeamRotation(int edge, double R, TWTmat *rotation, int *applied, double *shift);
// B-curves through the mapped samples of the edge: the newer sampling (tolerance 1e-6, angles
// unwrapped) and the older one. 0, 900 when a point cannot be mapped, else the kernel's code (a
// build refused for repeated points is tried once more without them).
[[nodiscard]] int TWSMDevelopCurveBySamples(int edge, double R, double rho, int *curve, double interval[2]);
[[nodiscard]] int TWSMDevelopCurveBySamplesOld(int edge, double R, double rho, int *curve, double interval[2]);
// The B-curve through the points (periodic for a closed edge) and its interval; a build refused
// for repeated points is tried once more without them. 0 or the kernel's code.
[[nodiscard]] int TWSMBuildSplineThroughPoints(std::vector<QZ_VECTOR_t> *points, bool closed, int *curve,
                                               double interval[2]);
// Drops repeated consecutive points from the record's positions in place; both end points stay.
void TWSMRemoveDuplicatePoints(QZ_BCURVE_splinewise_o_t *options);
