// A developed strip between two rails of points laid out flat by a sequence of rigid frames:
// frame k carries piece k of the formed strip into the developed plane, and the last frame is
// the unbend transform of the whole strip. Mode 1 develops facets that meet along hinge lines
// (even rail indices are rulings, each odd index the hinge between its neighbours); mode 2
// develops a strip of triangles, triangle 2j = (first[j], second[j], first[j+1]) and
// 2j + 1 = (first[j+1], second[j], second[j+1]), and turns the result about the first rung's
// first point until it lies parallel to the x-y plane.
#pragma once

#include "base/growable_array.h"
#include "math/tw_math.h"

struct TWTmatArray : TWGrowableArray<TWTmat> {};
struct TWVectorArray : TWGrowableArray<TWVector3> {};
struct TWDoubleArray : TWGrowableArray<double> {};

enum TWFrameSequenceMode { TWFrameModeNone = 0, TWFrameModeHinged = 1, TWFrameModeTriangles = 2 };

struct TWFrameSequence {
  TWTmatArray frames;
  int mode = TWFrameModeNone;
  int n = 0;  // points on each rail
  TWPointArray first;
  TWPointArray second;
  TWVectorArray normals;          // mode 2: the unit normal of each triangle
  TWTmat finalTransform{};        // mode 2: the developed plane turned parallel to x-y, first[0] kept
  // Optional: the first rail's arc length from each ruling to the next (mode 2: n - 1 of them;
  // mode 1: one fewer than the frames, with a hinge between every two rulings). With them every
  // ruling is developed at its arc length along the rail rather than at the sum of the chords,
  // which falls short by their sag, or of the hinged tangent planes, which overshoots.
  TWDoubleArray firstRailArcs;

  // Appends one point to each rail.
  void AddRung(const TWPoint3 &a, const TWPoint3 &b);
  // Mode 2: 2n - 2; mode 1: (n + 1) / 2; any other mode: -1.
  [[nodiscard]] int GetFrameCount() const;
  // Builds the frames from the rails; 1, or 0 when the mode is unknown.
  [[nodiscard]] int Build();
  // Frame k (0 <= k < count), in mode 2 followed by the final transform; 1.
  [[nodiscard]] int GetFrame(int k, TWTmat *out) const;
  [[nodiscard]] int GetStoredFrame(int k, TWTmat *out) const;
  // The point carried onto the flat by frame k. With the first rail's arcs each frame puts its
  // own rung in place and misses the triangle's third corner by the sag it takes up; that miss is
  // shared over the triangle by the corner's weight, so a point lands the same through either
  // piece beside it and every corner exactly.
  [[nodiscard]] TWPoint3 DevelopOnPiece(int k, const TWPoint3 &point) const;
  // The inverse: a point of the flat taken back by frame k; 0 when the frame cannot be inverted.
  [[nodiscard]] int FoldOffPiece(int k, const TWPoint3 &flat, TWPoint3 *out) const;
  // The last frame as GetFrame gives it; 0 when there is no frame.
  [[nodiscard]] int GetLastFrame(TWTmat *out) const;
  // A point of piece k and the normal there; 0 when k is not below the count, or in mode 1
  // when the rails have a single point.
  [[nodiscard]] int GetFramePointAndNormal(int k, TWPoint3 *point, TWVector3 *normal) const;
  // The four rail points around piece k (the first and second rail's points of the rung before
  // it, then of the rung after it) and its ruling a-b; 0 as above.
  [[nodiscard]] int GetFrameQuad(int k, TWPoint3 quad[4], TWPoint3 *a, TWPoint3 *b) const;
  // Mode 2: the distance from the point to triangle k; 0 when the triangle is degenerate.
  [[nodiscard]] int GetDistanceToTriangle(const TWPoint3 &point, int k, double *distance) const;

 private:
  [[nodiscard]] int BuildHinged();
  [[nodiscard]] int BuildTriangles();
  // Triangle k's miss at its third corner, where frame k carries a point, and that point's weight
  // there; zero without the rail's arcs.
  [[nodiscard]] TWVector3 CornerShare(int k, const TWPoint3 &developed) const;
};

// The frame whose piece lies nearest to the point (-1 with no frame; ties keep the first).
// The answer of the last distance query (1 normally; 0 in mode 2 when the last triangle is
// degenerate, whose distance then counts as 0).
[[nodiscard]] int TWFindNearestFrame(const TWPoint3 &point, const TWFrameSequence *sequence, int *index);
