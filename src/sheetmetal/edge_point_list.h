// Points along an edge: evenly spaced on its chord for a straight edge, the kernel's output within
// a chordal tolerance for a curved one.
#pragma once

// The sample list of an edge: count points in order, and the edge's start and end points.
struct TWSMEdgePointList {
  int count;
  double (*points)[3];
  double start[3];
  double end[3];
};

// A list with room for count points, all zero; 0, 0x80004005 for count 0, 0x8007000E when
// memory runs out (a list made before that stays in *out without points).
[[nodiscard]] int TWSMCreateEdgePointList(int count, TWSMEdgePointList **out);
// Frees the list and clears the pointer.
void TWSMDeleteEdgePointList(TWSMEdgePointList **list);
// A straight edge (or one whose length cannot be found): count points from its start along the
// chord by chord / count, the last one exactly at its end. A curved edge: the kernel's points of
// its curve within max(length / 1000, 1e-8), whatever count asks. 0, 0x80004005, 0x8007000E;
// *out null on failure.
[[nodiscard]] int TWSMDiscretiseEdge(int edge, int count, TWSMEdgePointList **out);
