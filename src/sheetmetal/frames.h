// Rigid transforms built from a few points and directions: local frames, frames at an edge of
// a face, a rotation followed by a translation, and one frame onto another. They make kernel
// transform entities but change no body. In a frame given as (origin, first axis, second axis)
// the first axis is the local z and the second the local x.
#pragma once

#include "geomlib/geomlib.h"
#include "math/tw_math.h"

// The kernel rotation by angle about the axis through the position; 0 when it cannot be made.
[[nodiscard]] int TWSMCreateRotationTransform(double px, double py, double pz, double ax, double ay, double az, double angle);
// Kernel transforms from the frame to the global frame and back (math-library frame maker);
// 1 when both were made, else 0.
[[nodiscard]] int TWSMCreateFrameTransforms(TWPoint3 origin, TWVector3 firstAxis, TWVector3 secondAxis, int *transform,
                              int *inverse);
// The same through kernel rotations: origin to the global origin, z axis onto global Z, then x
// axis onto global X. 1 or 0 (printing "Could not create transform"); outputs made before a
// failing step stay set.
[[nodiscard]] int TWSMCreateTransformToGlobalFrame(TWPoint3 origin, TWVector3 zAxis, TWVector3 xAxis, int *transform,
                                     int *inverse);
// The frame at a straight edge of the face (z the face normal, x square to the edge in the
// face); 1 or 0.
[[nodiscard]] int TWSMCreateEdgeFrameTransforms(int face, int edge, int *transform, int *inverse);
// Rotation by angle about the axis through the point, then a shift of (a - 2 b) along the
// (unnormalised) translation direction; 1 with *out, or 0 (out untouched).
[[nodiscard]] int TWSMCreateRotateTranslateTransform(const TWPoint3 *axisPoint, const TWDirection3 *axis,
                                       const TWDirection3 *translation, double angle, double a, double b, TWTmat *out);
// The transform that carries frame A (origin, x axis, y axis) onto frame B; 1 or 0.
[[nodiscard]] int TWSMCreateFrameToFrameTransform(TWPoint3 originA, TWVector3 xA, TWVector3 yA, TWPoint3 originB, TWVector3 xB,
                                    TWVector3 yB, TWTmat *out);
// Moves a geometry-library curve record by a kernel transform, in place; 1 or 0.
[[nodiscard]] int TWSMTransformGeometryRecord(TWGCurve *record, const int *transform);
