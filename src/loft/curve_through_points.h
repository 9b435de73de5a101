// A cubic curve through an ordered list of positions: the loft's spine through its sections'
// centres and the wires that show matched vertices. Piecewise cubic with a continuous tangent,
// parameterised by normalised chord length; tangents not given are estimated from the chords.
#pragma once

#include "base/tw_vectors.h"

// 1 with *curve the new curve (a line for two points without tangents), 0 otherwise (fewer
// than two points, two consecutive points that coincide, or a kernel refusal). tangents may be
// null; a tangent shorter than the session precision counts as not given.
[[nodiscard]] int KrMMakeCurveThroughPoints(int n, const TWPoint3 *points, const TWVector3 *tangents, int *curve);
// True when the vector is shorter than the session precision.
[[nodiscard]] bool KrMIsVectorShorterThanPrecision(const TWVector3 &v);
