#include "contourflange/wire_corner.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>

#include "base/common.h"
#include "base/kernel_array.h"
#include "kernelaccess/face_normals.h"
#include "moniker/sm_finders.h"

namespace {

struct Vec {
  double x, y, z;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(double s, Vec a) { return {s * a.x, s * a.y, s * a.z}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Norm(Vec a) { return std::sqrt(Dot(a, a)); }
Vec Unit(Vec a) { return (1.0 / Norm(a)) * a; }
Vec At(const double p[3]) { return {p[0], p[1], p[2]}; }

bool Position(int vertex, Vec *p) {
  double q[3];
  if (TWGetVertexPoint(vertex, q) != 0) return false;
  *p = At(q);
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
  Vec v, pa, pb;
  if (!Position(vertex, &v) || !Position(FarVertex(a, vertex), &pa) || !Position(FarVertex(b, vertex), &pb))
    return TW_E_FAIL;
  const double la = Norm(pa - v), lb = Norm(pb - v);
  if (la <= tw::kLinearTolerance || lb <= tw::kLinearTolerance) return TW_E_FAIL;
  const Vec ua = Unit(pa - v), ub = Unit(pb - v);  // both leave the corner
  const double c = std::clamp(Dot(ua, ub), -1.0, 1.0);
  const double corner = std::acos(c);    // pi: no corner; 0: folded back
  if (corner < tw::kParallelTolerance || tw::kPi - corner < tw::kParallelTolerance) return TW_E_INVALIDARG;
  // The kernel trims both legs in place, also at the tiny radius that stands
  // for a sharp bend, and changes nothing when the arc does not fit.
  QZ_tag_t blend = 0;
  if (QZ_VERTEX_make_blend(vertex, radius, 1, &blend) != QZ_ERROR_no_errors || !blend) return TW_E_FAIL;
  *arc = blend;
  return TW_OK;
}
