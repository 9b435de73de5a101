// The curves along which a deformed face starts (where it meets its anchor) and ends, and the
// new surface that carries the face in another state: a flat strip swept along the start curve
// (developed), an arc of the neutral radius swept along it (folded), or the face's own cross
// profile swept along a target curve. Every curve and surface handed out is new and the
// caller's.
//
// isV: 0 when the start curve is a line of constant u of the face's surface, 1 of constant v.
// side: 1 when the face lies from the start curve towards T x N (the curve's tangent times the
// surface normal), 0 towards N x T.
#pragma once

// Status of a sweep the kernel refuses.
inline constexpr int TWSM_DEFORM_SWEEP_REFUSED = static_cast<int>(0x807B0023);

// The iso curve of the surface through the edge's midpoint that runs along the edge. A line
// parameterised far from the edge (both ends beyond 20000) is rebuilt through the edge's
// start; a curved edge the iso curve strays from is taken as it is. 0 or 0x80004005.
[[nodiscard]] int TWSMGetIsoCurveAlongEdge(int surface, int edge, int *curve, int *isV);

// Start and end curves of the face from its start edge (and end edge, or 0), its iso family and
// side. Without an end edge the end curve lies the face's width away (a planar face) or at the far
// end of the face's parameter box; with no box the end curve is 0. 0 or 0x80004005.
[[nodiscard]] int TWSMGetDeformedFaceBoundaryCurves(int face, int anchorSurface, int startEdge, int endEdge,
                                                    int *startCurve, int *endCurve, int *isV, int *side);

// The developed state: a strip of the length swept along the start curve to the face's side;
// its surface and far curve. *side flips when the strip's normal opposes the face's.
[[nodiscard]] int TWSMSweepDevelopedBendSurface(int faceSurface, int anchorSurface, int startCurve, double length,
                                                int *side, int *surface, int *farCurve);
// The folded state: an arc of the radius and angle swept along the start curve, its centre on
// the side the face's sense and the outer flag choose.
[[nodiscard]] int TWSMSweepFoldedBendSurface(int face, int anchorSurface, int startCurve, double radius, double angle,
                                             int outer, int *side, int *surface, int *farCurve);

struct TWSMFaceSweepArgs {
  int faceSurface;
  int startCurve;
  int endCurve;
  int isV;
  int side;
  int mode;  // 1 develop onto the target, 0 move
  int oldCurve;
  int targetSurface;
  int targetCurve;
};
// The face's cross profile placed on the target curve and swept along it; the new surface, its
// end curve, and (mode 0) the transform that carries the face's frame onto the target's.
// *sideOnTarget and *sense are updated. 0 or 0x80004005.
[[nodiscard]] int TWSMSweepDevelopedFaceSurface(const TWSMFaceSweepArgs &args, int *sideOnTarget, int *surface,
                                                int *endCurve, int *sense, int *transform);

// A check for diagnosis, no caller: the surface's two boundary iso curves of one family (u, or v
// when useV) compared by their tangents at ten samples, reporting through the debug saves of the
// sheet and the two curves (switch 3). The kernel's code of the first failed step, else 0.
// Everything made is deleted.
[[nodiscard]] int TWSMCompareSurfaceBoundaryIsoCurves(int surface, int useV);
