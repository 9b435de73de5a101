#include "contourflange/wire_corner.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "kernelaccess/face_normals.h"
#include "moniker/sm_finders.h"

namespace {

bool Position(int vertex, TWPoint3 *p) {
  double q[3];
  if (TWGetVertexPoint(vertex, q) != 0) return false;
  *p = TWPointFrom(q);
  return true;
}

// The far vertex of the edge seen from the vertex.
int FarVertex(int edge, int vertex) {
  QZ_tag_t ends[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, ends) != QZ_ERROR_no_errors) return 0;
  return ends[0] == vertex ? ends[1] : ends[0];
}

}  // namespace

int TWSMRoundWireCorner(int vertex, double radius, int *arc) {
  *arc = 0;
  if (!(radius > tw::kLinearTolerance) || !std::isfinite(radius)) return TW_E_INVALIDARG;
  int n = 0;
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<QZ_logical_t> starts;
  if (QZ_VERTEX_ask_oriented_edges(vertex, &n, edges.out(), starts.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  if (n != 2 || !TWVYIsLinearEdge(edges[0]) || !TWVYIsLinearEdge(edges[1])) return TW_E_INVALIDARG;
  const int a = edges[0], b = edges[1];
  TWPoint3 v, pa, pb;
  if (!Position(vertex, &v) || !Position(FarVertex(a, vertex), &pa) || !Position(FarVertex(b, vertex), &pb))
    return TW_E_FAIL;
  const TWVector3 toA = pa - v, toB = pb - v;  // both leave the corner
  if (TWLength(toA) <= tw::kLinearTolerance || TWLength(toB) <= tw::kLinearTolerance) return TW_E_FAIL;
  // The angle between the legs: pi is no corner, 0 folded back.
  const double corner = TWSafeAcos(TWDot(TWUnitOrUnchanged(toA), TWUnitOrUnchanged(toB)));
  if (corner < tw::kParallelTolerance || tw::kPi - corner < tw::kParallelTolerance) return TW_E_INVALIDARG;
  // The kernel trims both legs in place, also at the tiny radius that stands
  // for a sharp bend, and changes nothing when the arc does not fit.
  QZ_tag_t blend = 0;
  if (QZ_VERTEX_make_blend(vertex, radius, 1, &blend) != QZ_ERROR_no_errors || !blend) return TW_E_FAIL;
  *arc = blend;
  return TW_OK;
}
