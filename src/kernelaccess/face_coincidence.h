// The kernel's coincidence test of two faces, answered without the kernel where the surfaces
// alone rule out a shared area. The kernel settles planes that are parallel in closed form but
// intersects every other pair, which costs as much as a small boolean; the faces of a part meet
// mostly at angles, or plane against bend, where the answer is known from the surfaces.
#pragma once

#include <qz/qz.h>

// QZ_FACE_is_coincident's answer and code. Two planes at a clear angle, a plane against a
// cylinder, cone, sphere or torus, and faces in parallel planes whose boxes overlap across the
// planes by no more than the reach, share no area: QZ_FACE_coi_no_c at once. Every other pair (and
// every pair with the library shortcuts off) is asked of the kernel.
[[nodiscard]] int TWFaceCoincidence(int faceA, int faceB, double tolerance, const QZ_FACE_is_coincident_o_t *options,
                                    int *result);
