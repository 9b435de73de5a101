// The edges at which a flat face meets a leaning neighbour (a bevel, a chamfer, a bend face
// tilted towards it), and the extension and chamfer that carry those neighbours through an unfold
// or refold. Faces whose neighbours all stand square to them, or are layer or corner faces, need
// none of it.
#pragma once

#include <vector>

#include "math/tw_math.h"
#include "taglist/tag_list.h"

struct TWTagPairArray;

// Each edge of the face at which a leaning neighbour's cross-section was measured, with how far
// the face must reach to meet it (-1 when that distance is not to be used) and the angle of
// the section; kernel arrays the caller frees. 1 with *count 0 and null arrays when no edge
// qualifies (also when the face's sheet-metal properties cannot be read); 0 on a failed query.
[[nodiscard]] int TWSMAnalyseFlatFaceBendEdges(int face, int *count, int **edges, double **distances, double **angles);
// A neighbour whose section is curved, measured between the two mold edges at the edge's ends;
// 1 with the distance and angle when both ends agree, else 0.
[[nodiscard]] int TWSMAnalyseCurvedBendEdgeSection(int face, int edge, double *distance, double *angle);
// The analysed edge with its neighbours reached through shared vertices that share its
// distance and angle (or have no distance to use): the group, its mean distance and that over
// the tangent of the angle. 0 when the edge is processed already or a vertex cannot be read.
[[nodiscard]] int TWSMGroupAnalysedEdges(int edge, int count, const int *edges, const double *distances,
                                         const double *angles, std::vector<int> *processed, std::vector<int> *group,
                                         double *distance, double *secondDistance);
// Extends the body (a sheet) at the edges paired with the face's analysed edges, group by group,
// by the group's distance; the pairs follow the kernel's replacements. Face edges in keepSquare
// are left as they are. 0 or 0x80004005.
[[nodiscard]] int TWSMExtendFlatBodyAtBendEdges(int body, int face, TWTagPairArray *pairs,
                                                const std::vector<int> *keepSquare = nullptr);
// Moves the corner of the body edge paired with the flat face's edge next to it onto the mold
// edge's line (folded as the face beyond the mold edge is), reshaping the neighbouring body edge
// to reach it; for an edge the kernel extended without a record. 1 (also when nothing moves), 0.
[[nodiscard]] int TWSMRefitEdgeAfterExtension(int face, int edge, TWTagPairArray *pairs);
// The face across the next similar edge of the neighbour beyond the edge (the nearest by centre
// when several); 1 with *out (0 when none), 0 on a failed query.
[[nodiscard]] int TWSMFindMatchingNeighbourFace(int edge, int face, int *out);
// Lengthens the chamfer chain on Q at each end by the edge of Q running straight on from it,
// pairing it with the group's first or last edge in the local pairs.
void TWSMExtendChamferChain(int Q, const std::vector<int> &group, std::vector<int> *chamfer, TWTagPairArray *local);
// Whether a lone curved edge of a plane or cylinder, with ranges r1 and r2, is to be cut by a
// tapered sheet: the neighbours across its two mold edges show the same bevel next to it. 1 with
// *flag, 0 on a failed query.
[[nodiscard]] int TWSMIsTaperedChamferConfirmed(int face, int edge, double r1, double r2, int *flag);
// The flat face's edge, the bend face it is refolded into, and the refolded curve (a new curve
// the caller owns) with its interval.
struct TWSMRefoldEdgeRecord {
  int flatFace, edge, bendFace;
  int curve;
  double interval[2];
};
// Refolds the edge of the developed bend face around the bend face it stood on; 1 or 0.
[[nodiscard]] int TWSMRefoldEdgeCurveIntoBend(TWSMRefoldEdgeRecord *record);
// Cuts the bend body by a sheet lofted between the refolded edge and the edge that the target
// face offset by the second range leaves on the face beside it. 1 when cut; 0 otherwise (the
// caller chamfers instead).
[[nodiscard]] int TWSMCutTaperedChamfer(int face, int edge, double secondRange, int target, int namingValue1,
                                        int namingValue2, TWTagPairArray *pairs);
// Chamfers the body edges paired with the face's analysed edges, group by group, with the
// group's distance on the sheet-side face and that over the tangent of its angle on the other;
// the pairs follow the new edges. Then the same on Q for the twin's edges, whose body edges are
// searched through the faces the first layer reaches. 0, 50 when the kernel cannot make the
// chamfers, the twin search's code when it fails, or 0x80004005.
[[nodiscard]] int TWSMChamferFlatFaceBendEdges(int face, int namingValue1, int namingValue2, int *sheetSideFace,
                                 int *offsetSideFace, TWTagPairArray *pairs);
// After a pocket's floor, developed on its own, has cut the developed body: chamfers the body
// edges paired with the rim edges of the other layer's face O ({rim edge, body edge}), as the
// analysis of O groups them, with the group's distance on the body face lying in the flat (normal
// flatNormal) and that over the tangent of its angle down the wall; the blend faces are named
// after the walls. 0, or 0x80004005 also when a paired rim has no body edge (0) or the kernel
// cannot make the chamfers: the walls would stand square in the flat.
[[nodiscard]] int TWSMChamferCutRimEdges(int O, const TWTagPairArray *rims, const TWVector3 &flatNormal,
                                         int namingValue1, int namingValue2);

// True for a line (*ratio 1) or a B-curve edge shorter than 1.001 times its chord; *ratio is
// chord / length when the length passes the chord by more than 1e-5 of it, else 1. False for other
// curves or a failed query.
[[nodiscard]] bool TWSMIsEdgeNearlyStraight(int edge, double *ratio);
// True when the first other edges at the edge's two ends run parallel (or anti-parallel) within
// 0.01 of their tangents' dot product.
[[nodiscard]] bool TWSMAreEndNeighbourEdgesParallel(int edge);
// Every recorded edge of an inner loop of the face whose edges are all recorded takes the equal
// (1e-8) distance and angle of its two recorded neighbours when both are larger than its own.
// 1, or 0 when a loop query fails.
[[nodiscard]] int TWSMEqualiseHoleEdgeValues(int face, int count, const int *edges, double *distances, double *angles);

// Neither is called by the analysis. For an edge between exactly one sheet-metal face and one
// other face: the edges the other face shares with the sheet-metal face's counterpart on the
// other layer, in *edges; true when they could be listed.
[[nodiscard]] bool TWSMGetEdgesSharedWithOtherLayer(int edge, TAG_LIST *edges);
// The bevel at one edge of the face: when the angle between the face's and its neighbour's
// normals agrees at the edge's start, end and mid point (1e-5) and is not a right angle, 1 with
// that angle, the distance d from the edge's mid point to the nearest point of the neighbour's
// similar opposite edge, the length 2d and 2d cos(angle); else 0 with the outputs untouched.
[[nodiscard]] int TWSMAnalyseSingleBendEdge(int face, int edge, double *angle, double *distance, double *length,
                                            double *projectedLength);
