// A flat face of a conical bend carried back onto the bend's cone and thickened. In the refold
// frame the flat sector lies on z = 0 with the apex on the y axis; a radial flat line goes back to
// a generator, a flat circle about the apex to a circle of the cone, any other edge to a curve
// on the cone through carried samples.
#pragma once

#include <qz/qz.h>

#include <vector>

#include "math/tw_math.h"
#include "base/part_outcome.h"

struct TWTagPairArray;

// The curve on the cone surface through the edge's carried samples (six along a straight edge)
// and the carried end points. 0, 900 when a point cannot be carried or no curve lies on the cone,
// 901 when the points have no room, else the kernel's code.
[[nodiscard]] int TWSMRefoldCurveOnConeBySamples(int edge, int coneSurface, const TWPoint3 &apex, const TWVector3 &axis,
                                                 double semiAngle, double thickness, double K, TWPoint3 *start,
                                                 TWPoint3 *end, int *curve, double interval[2]);
// The flat curve type (1 line, 3 circle, 4 ellipse, 5 other) and the refolded kind (1 a line
// through the apex, 3 a circle about it, 5 otherwise); non-zero, or 0 when the edge cannot be read.
[[nodiscard]] int TWSMClassifyEdgeForCone(int edge, const TWPoint3 &apex, int *flatType, int *kind);
// The point of the edge's curve in the middle of its interval; 1, or 0 on a kernel failure.
[[nodiscard]] int TWSMGetEdgeCurveMidPoint(int edge, TWPoint3 *out);
// The refolded curve of one flat edge (in the refold frame) on the cone, its interval between the
// carried end points, its flat type and kind. A null edge builds nothing. 0 or 0x80004005.
[[nodiscard]] PartOutcome TWSMRefoldEdgeOnCone(int edge, const TWPoint3 &apex, const TWVector3 &axis, double semiAngle,
                                               double thickness, double K, int coneSurface, int *curve,
                                               double interval[2], int *flatType, int *kind);
// The order the boundary refold takes a sheet's edges in: four edges whose first two share no
// vertex go fourth, second, third, first; any other list stays as it is.
[[nodiscard]] std::vector<int> TWSMConeRefoldEdgeOrder(std::vector<int> edges);
// The flat one-face sheet (in the refold frame) refolded onto the cone offset by T - K T, turned
// to face away from the axis and moved by (0, 0, -(T - K T)); new sheet in *out. Pairs and marks
// as for the cylinder. 0x80070057 for a null sheet, else 0x80004005; nothing is left on failure.
[[nodiscard]] PartOutcome TWSMRefoldBoundaryOnCone(int sheet, const QZ_CONE_sf_t *cone, const TWPoint3 &apex,
                                                   double thickness, double K, TWTagPairArray *edgeMap, int *out);
// One loop of a flat face refolded onto the cone, in the model's position.
[[nodiscard]] PartOutcome TWSMRefoldLoopOnCone(int loop, const TWTmat *refoldFrame, const QZ_CONE_sf_t *cone,
                                               const TWPoint3 &apex, double thickness, double K,
                                               unsigned computeVersion, TWTagPairArray *edgeMap, int *sheet);
// The faces of the refolded solid standing on circles of the cone (its end faces) given the exact
// surface of the cone's normals along those circles; the cone in the refold frame, its apex where
// the boundary refold had it before its move by -shift along z. False when a query or a
// replacement fails.
[[nodiscard]] bool TWSMSetExactConeEndFaces(int piece, const TWTmat *refoldFrame, const TWPoint3 &apex,
                                            const TWVector3 &axis, double semiAngle, double shift);
// The flat face refolded into a solid piece of the conical bend in *piece.
[[nodiscard]] PartOutcome TWSMRefoldConicalBendFace(int face, const TWTmat *refoldFrame, const QZ_CONE_sf_t *cone,
                                                    const TWPoint3 &apex, double thickness, double K,
                                                    int namingFeatureId, int featureType, unsigned computeVersion,
                                                    int body, int namingOwner, int *piece);
