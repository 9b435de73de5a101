/*
 * Turns a position into one edge of a chain and a point on it. Type 12 hands the position to the
 * variable-radius locator, while types 9 and 10 match it against the chain's two end vertices and
 * then look up a listed edge there. The outputs are written only once every lookup has succeeded.
 */
#include "surfacing/round_end_vertex.h"

#include <qz/qz.h>

#include "base/common.h"
#include "kernelaccess/face_normals.h"
#include "surfacing/round_blends.h"

namespace {

constexpr int kEndAtPosition = 9;
constexpr int kEndAwayFromPosition = 10;
constexpr int kPointOnEdges = 12;

}  // namespace

int KrMFindRoundEndVertexAtPosition(TAG_LIST *edges, const TWPoint3 &position, int featureType, int *edge,
                                    TWPoint3 *at) {
  if (!edges || !edge || !at) return TW_E_INVALIDARG;
  if (featureType == kPointOnEdges) {
    const double radius = 0.0;
    KrMRoundPointInput point{};
    TWInitRoundChainRecord(&point);
    if (KrMLocateVariableRadiusPoints(edges, 1, &position, &radius, &point, false) != 0 || !point.edge)
      return TW_E_FAIL;
    *edge = point.edge;
    *at = point.edgePosition;
    return 0;
  }
  if (featureType != kEndAtPosition && featureType != kEndAwayFromPosition) return 0;
  int ends[2] = {0, 0};
  if (KrMGetStartEndOfChain(edges, ends) != 0) return TW_E_FAIL;
  int chosen = 0;
  // With ends {7, 9} and the position at 9, k = 1 matches: type 9 takes 9 and type 10 takes
  // ends[0], which is 7.
  for (int k = 0; k < 2 && !chosen; ++k)
    if (KrMIsPointAtVertex(position, ends[k])) chosen = featureType == kEndAtPosition ? ends[k] : ends[1 - k];
  if (!chosen) return TW_E_FAIL;
  const std::vector<int> there = KrMListedEdgesAtVertex(edges->to_vector(), chosen);
  double p[3];
  if (there.empty() || TWGetVertexPoint(chosen, p) != 0) return TW_E_FAIL;
  *edge = there.front();
  *at = TWPoint3{p[0], p[1], p[2]};
  return 0;
}
