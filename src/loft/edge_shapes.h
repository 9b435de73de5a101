// The shape an edge has whatever form its curve takes: the column loft hands section arcs and
// rulings on as rational B-curves, and the lofted flange needs to know a bend between two arcs
// of one axis for the cylinder or cone it is.
#pragma once

#include <qz/qz.h>

// Whether every sample of the edge lies within 1e-8 of the line through its ends.
[[nodiscard]] bool KrMEdgeIsStraight(int edge);
// The circle the edge runs on: its own for a circle edge, else the circle through its ends and
// middle when every sample lies on it within 1e-8 (the reference direction towards the edge's
// start). False for any other edge.
[[nodiscard]] bool KrMEdgeCircle(int edge, QZ_CIRCLE_sf_t *circle);
