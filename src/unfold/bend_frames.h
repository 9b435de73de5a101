// Local frames of bend surfaces, in which bends are developed: a cylinder's axis along y
// through (0, 0, -R) with the bend starting at the origin on the flat z = 0, a cone about its
// location or its apex; the developed-surface set-up of a general bend; a point projected onto
// a surface along a direction; a point-and-axis attribute carried from one face to another.
#pragma once

#include "math/tw_math.h"

// Status of a projection whose line misses the surface.
inline constexpr int kTWSMLineMissesSurface = 67;

// Non-zero with *out on success, 0 on failure.
[[nodiscard]] int TWSMGetCylinderBendLocalTransform(int face, TWTmat *out);
[[nodiscard]] int TWSMGetConeLocalTransform(int cone, TWTmat *out);
[[nodiscard]] int TWSMGetConeFaceApexTransform(int face, TWTmat *out);
// Stores the bend's developed-surface data (the neutral surface and the ends of its two straight
// boundaries moved onto it) on its attribute and hands the same values back; *out takes the
// second boundary's frame onto the local one. Non-zero on success, 0 on failure.
[[nodiscard]] int TWSMSetupBendDRSData(int bend, int *neutralSurface, double c[3], double d[3], double a[3], double b[3],
                         double d2[3], double d1[3], TWTmat *out);
// Where the line through the point along the direction meets the surface (the hit nearest the
// point); 0, 67 when it misses, 0x80004005 when the kernel fails.
[[nodiscard]] int TWSMProjectPointOnSurfaceAlongVector(int surface, const double point[3], const double direction[3],
                                         double out[3]);
// Copies the point-and-axis attribute onto the target with its point and direction carried from
// face A to face B: the frame where the axis meets A is taken onto the frame at the middle of
// edge B's box on B. 1 on success, 0 on failure.
[[nodiscard]] int TWSMTransferAxisAttribute(int faceA, int faceB, int edgeA, int edgeB, int attribute, int target);
