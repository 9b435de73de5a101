// A flat face of a developed bend carried back onto the bend's surface through the bend's formed
// and flat frame sequences and thickened. Every flat edge becomes a curve on the surface through
// its carried samples; the refolded neutral sheet is turned, placed and offset to the outer
// surface before it is thickened.
#pragma once

#include "math/tw_math.h"
#include "base/part_outcome.h"

struct TWFrameSequence;
struct TWTagPairArray;

// The curve on the surface through the edge's carried samples (six along a straight edge;
// samples off the strip are left out) and the carried end points. 0, 900 when a point cannot be
// carried or no curve lies on the surface, 901 when the points have no room, else the kernel's
// code.
[[nodiscard]] int TWSMRefoldCurveOnDevelopedSurfaceBySamples(int edge, int surface, const TWFrameSequence *formed,
                                                             const TWFrameSequence *flat, TWPoint3 *start,
                                                             TWPoint3 *end, int *curve, double interval[2]);
// The refolded curve of one flat edge, its flat type (1 line, 3 circle, 4 ellipse, 5 other) and
// kind (always 5, a curve on the surface). A null edge builds nothing. 0 or 0x80004005.
[[nodiscard]] PartOutcome TWSMRefoldEdgeOnDevelopedSurface(int edge, const TWFrameSequence *formed,
                                                           const TWFrameSequence *flat, int surface, int *curve,
                                                           double interval[2], int *flatType, int *kind);
// The flat one-face sheet refolded onto the surface copy, which its new face takes; new sheet in
// *out. 0x80070057 for a null sheet, else 0x80004005; nothing is left on failure.
[[nodiscard]] PartOutcome TWSMRefoldBoundaryOnDevelopedSurface(int sheet, const TWFrameSequence *formed,
                                                               const TWFrameSequence *flat, int surfaceCopy,
                                                               TWTagPairArray *edgeMap, int *out);
// One loop of a flat face refolded onto a copy of the surface (no frame move).
[[nodiscard]] PartOutcome TWSMRefoldLoopOnDevelopedSurface(int loop, const TWFrameSequence *formed,
                                                           const TWFrameSequence *flat, int surface,
                                                           unsigned computeVersion, TWTagPairArray *edgeMap,
                                                           int *sheet);
// The refolded neutral sheet turned so that its normal at the point runs with the direction,
// moved by the placement, its graphic-bend points carried and offset by T - T K onto the outer
// surface; 1 or 0.
[[nodiscard]] int TWSMPlaceRefoldedNeutralSheet(double thickness, double K, const double point[3],
                                                const double direction[3], const TWTmat *placement, int face,
                                                const TWFrameSequence *formed, const TWFrameSequence *flat,
                                                int surface, int *sheet);
// The flat face refolded into a solid piece of the developed bend in *piece.
[[nodiscard]] PartOutcome TWSMRefoldDevelopedBendFace(int face, const TWTmat *placement, const TWFrameSequence *formed,
                                                      const TWFrameSequence *flat, int surface, double thickness,
                                                      double K, const double point[3], const double direction[3],
                                                      int namingFeatureId, int featureType, unsigned computeVersion,
                                                      int body, int namingOwner, int *piece);
