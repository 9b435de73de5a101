// Small convex solids that fill or cut the corner where three faces of a sheet meet: a
// hexahedron through eight points, a unit sphere cut down by eight planes through ten points,
// the plane through three points that both use, the ordering of a corner's three faces before
// its geometry is computed, and the replacement of the two side faces beside a corner face.
#pragma once

#include <qz/qz.h>

#include "math/tw_math.h"

// The faces-checked token of the corner pieces' sections.
inline constexpr int TWSM_SECTION_CHECK_TOKEN = 21811;
// The corner pieces' section of a body by a surface (option version 4, tolerance 1e-5), keeping
// the side fence names (QZ_section_keep_front_c: the surface normal's side); the kernel's code.
[[nodiscard]] int TWSMSectionWithSurface(int body, int surf, int fence, QZ_section_r_t *results);
// The solid ball bounded by the sphere surface; the kernel's code.
[[nodiscard]] int TWSMMakeSolidSphere(int sphere, int *body);

// Statuses of the eight-point solid besides 0 and a kernel code.
inline constexpr int TWSM_BLOCK_NOT_A_BOX = 39;       // the unit block has not 6 faces and 12 edges
inline constexpr int TWSM_BLOCK_MISSING_TOPOL = 19;   // a shared vertex or the face across an edge is missing
inline constexpr int TWSM_BLOCK_CANT_SHAPE = 51;      // an edge cannot be straightened or a face fitted

// The hexahedron whose bottom runs P0..P3 in loop order and whose top P4..P7 stands above them
// (P4+i above Pi): a unit block moved onto the points, with straight edges and fitted faces.
// 0 with *body, or 39, 19, 51, a kernel code (*body untouched, nothing left behind).
[[nodiscard]] int TWSMBuildBlockFromEightPoints(const TWPoint3 points[8], int *body);
// A sphere of radius 1 about p9 cut, in order, by the eight planes through the point triples of
// the corner (each keeping the side of its fourth point); 1 with *body, 0 when a plane or a cut
// fails (a cut that removes all of it fails), nothing left behind.
[[nodiscard]] int TWSMBuildSectionedSphereFromTenPoints(const TWPoint3 points[10], int *body);

struct TWSMPlaneThroughThreePointsArgs {
  TWPoint3 p0, p1, p2;
  TWPoint3 p3;  // lies behind the plane
  int *plane;
};
// The plane at p0 with normal unit(unit(p1 - p0) x unit(p2 - p0)), turned so that p3 lies behind
// it, reference direction towards p1; the kernel's code.
[[nodiscard]] int TWSMMakePlaneThroughThreePoints(TWSMPlaneThroughThreePointsArgs args);

// Orders the faces of a corner by the convexity of their common edges: C-B convex with B-A
// concave swaps A and B, B-A convex with C-B concave swaps C and B, both convex moves A, C, B
// in turn to their other-layer faces (up to the first pick that fails). 0, or the status of a
// missing common edge (faces untouched).
[[nodiscard]] int TWSMOrientCornerFaceTriple(int *faceA, int *faceB, int *faceC);

// Replaces B and C, the side faces next to the corner face A, by planar quadrilaterals spanning
// the thickness between D and its other layer, set back by gap. 1, or 0 on a failed pick,
// intersection or replacement (the faces replaced before stay replaced).
[[nodiscard]] int TWSMReplaceCornerSideFaces(int faceA, int faceB, int faceC, int faceD, double gap);
