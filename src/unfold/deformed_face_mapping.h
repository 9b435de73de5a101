// Rebuilding a deformed face in the other state once its start curve Cs, the new surface and
// the new far curve Cf are known: each boundary point is carried over by unrolling (developing)
// or rolling up (folding) its distance from Cs, each edge becomes a curve through its mapped
// points, and the outer loop with its holes becomes a sheet face on the new surface that keeps
// the old face's attributes.
#pragma once

#include <vector>

#include "math/tw_math.h"

struct TWSMBendMapping {
  int oldSurface;
  int newSurface;
  int isV;
  int startCurve;  // Cs
  int farCurve;    // Cf
  double radius;   // the neutral radius
  int developed;   // 1 develop, 0 fold
  int side;
};

// 1 with the point carried across the bend, 0 on failure.
[[nodiscard]] int TWSMMapPointAcrossBend(const TWSMBendMapping &m, TWPoint3 point, double out[3]);

// Points along the curve over the interval and their parameters: chords of a hundredth of the
// smallest radius of curvature (a line's length / 300), at least 1e-8, turning by at most 0.1
// and no longer than a tenth of the length. The kernel's status.
[[nodiscard]] int TWSMSampleCurveForMapping(int curve, const double interval[2], std::vector<TWPoint3> *points,
                                            std::vector<double> *params);

// A cubic B-curve through the points (periodic when closed; the last point is then left out when
// it repeats the first). Repeated consecutive points make the kernel refuse (977): they are
// dropped and the curve is made again. The kernel's status.
[[nodiscard]] int TWSMMakeSplineThroughPoints(std::vector<TWPoint3> points, bool closed, int *curve);

// The edge's curve carried across: a spline through its mapped samples, whose ends are snapped
// onto Cs or Cf within 1e-7. 0 or 0x80004005.
[[nodiscard]] int TWSMMapEdgeCurveAcrossBend(const TWSMBendMapping &m, int edge, int *curve);

// A sheet face on the new surface bounded by the loop carried across the bend (from Cs on the old
// surface to Cf on the new, neutral radius R). 0 or 0x80004005.
[[nodiscard]] int TWSMMakeMappedLoopSheet(int loop, int oldSurface, int startCurve, int newSurface, int farCurve,
                                          double radius, int developed, int isV, int side, int *sheet);

// The sense a face bounded by the one carried edge takes: forward unless the source edge (the
// edge's index) bounds a deformed bend first, turned once when the two edges run against their
// curves differently and once more when the new curve runs against the source's where the source
// starts. 1 with *sense, 0 when a query fails.
[[nodiscard]] int TWSMGetSingleEdgeWireSense(char *sense, int newEdge);

// A carried face and the surface it goes onto, with the sense it takes on it.
struct TWSMMappedFaceSurface {
  int face;
  int surface;
  int sense;
};
// Puts the surface on the face (a copy when the kernel will not share it) and proves the face:
// loops running the face's way and a copy of its sheet that thickens. A face that fails, or a
// torus face whose first loop winds or is only likely inner, is fitted again from scratch,
// unless it is the one-edge torus face of a deformed bend. 0, or 0x80004005 when the face cannot
// be made sound.
[[nodiscard]] int TWSMAttachSurfaceToMappedFace(const TWSMMappedFaceSurface &record);

// The sheet of the face G carried across (one face on the new surface, G's attribute and index),
// oriented as G faces where it meets Cs. A non-negative status, or 0x80004005.
[[nodiscard]] int TWSMMapDeformedFaceAcrossBend(const TWSMBendMapping &m, int face, int anchorFace, int *sheet);

#include <functional>

// How the faces of a deformed region are carried into a new place: a point map, the surface
// they go onto, the curve where they start (edges on it become copies of it) and the far curve
// (likewise), and optionally a rigid carrier of a whole edge curve. Shared by the mapping across
// a bend and the transfer onto a target.
struct TWSMFaceCarrier {
  std::function<bool(const TWPoint3 &, TWPoint3 *)> map;
  int newSurface = 0;
  int nearCurve = 0;
  int farCurve = 0;
  bool layOnSurface = false;  // spline curves are replaced by their SP-curve on the new surface
  // Optional: 0 with a curve (and interval) for an edge moved rigidly, non-zero to map it.
  std::function<int(int edge, int *curve, double interval[2])> rigid;
};
// The edge's curve through its carried samples (ends snapped onto the near or far curve within
// 1e-7). 0 or 0x80004005.
[[nodiscard]] int TWSMCarryEdgeCurve(const TWSMFaceCarrier &c, int edge, int *curve);
// A sheet face on the new surface bounded by the carried loop (a wire when wireOnly); its edges
// take the source edges' indices and map-curve kinds. The face's normal runs with the new
// surface's. 0 or 0x80004005.
[[nodiscard]] int TWSMMakeCarriedLoopSheet(const TWSMFaceCarrier &c, int loop, bool wireOnly, int *body);
// The face's outer loop: its only one, else the first the kernel or the deformed-bend marks call
// outer, else its first; 0 when the loops cannot be read.
[[nodiscard]] int TWSMPickOuterLoop(int face);
// The whole face carried: its outer loop (the given one) as a sheet with G's attribute and index,
// its other loops cut out as holes. 0 or 0x80004005.
[[nodiscard]] int TWSMCarryFace(const TWSMFaceCarrier &c, int face, int outerLoop, int *sheet);
