// Small questions of the corner code: faces alike in direction, the layer face along an edge,
// numbers within a tolerance, and the slope of the sine the corner patch follows.
#pragma once

// True when both faces' normals can be read and are the same direction.
[[nodiscard]] bool TWSMFacesHaveSameNormal(int faceA, int faceB);
// Of an edge with exactly two faces, the one that carries the layer-face attribute; 0 when none
// or both do, or the edge has not two faces.
[[nodiscard]] int TWSMGetLayerFaceOfTwoFaceEdge(int edge);
// |a - b| < tolerance.
[[nodiscard]] bool TWSMIsWithinTolerance(double a, double b, double tolerance);
// The slope c (a / b) cos(a x / b) of c sin(a x / b).
double TWSMSineSlope(double a, double b, double c, double x);
