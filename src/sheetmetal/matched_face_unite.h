// Uniting a flange body with the part where their faces touch: the kernel is told which face
// of each body meets the other, so that faces lying on each other are glued rather than cut.
#pragma once

#include <vector>

#include "math/tolerances.h"

// Faces of two bodies that meet are paired for the face boolean at this tolerance.
inline constexpr double kCoincidentPairTolerance = 100 * tw::kCoincidenceTolerance;

// 1 with *sameSense 1 when the kernel finds the faces coincident; 1 with *sameSense 0 when they
// lie back to back within the tolerance; else 0.
[[nodiscard]] int TWSMAreFacesCoincidentOrOpposed(int faceA, int faceB, double tolerance, int *sameSense);
// Unites the tool into the target, one coincident (or back-to-back) pair of non-layer faces
// glued as a matched region when one is found (faces given that are not faces count as 0); the
// style flag picks the basic match style. The kernel's error, the boolean's status when it is
// not a success, else 0.
[[nodiscard]] int TWSMUniteWithMatchedFaces(int target, int tool, int targetFace, int toolFace, int style);
// Unites body b into body a through the faces where they meet: every pair of non-layer faces
// (a's, b's) that the kernel finds coincident within 1e-6, or that lie back to back touching,
// goes to one face boolean. 0; 0x80070057 when no pair is found or the boolean reports a failed
// result (nothing changed); 0x80004005 when a query or test fails, or the boolean fails or does
// not leave one body.
[[nodiscard]] int TWSMUniteBodiesAtCoincidentFaces(int bodyA, int bodyB);
// The pairs of non-layer faces (a's in targets, b's in tools, a's faces in body order, each with
// b's in body order) that the unite above glues. Faces whose boxes stand farther apart than the
// coincidence tolerance are not tested: neither test can pair them. False when a query fails.
[[nodiscard]] bool TWSMFindCoincidentFacePairs(int bodyA, int bodyB, std::vector<int> *targets,
                                               std::vector<int> *tools);
