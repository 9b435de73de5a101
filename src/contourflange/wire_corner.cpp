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
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator*(double s, Vec a) { return {s * a.x, s * a.y, s * a.z}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Norm(Vec a) { return std::sqrt(Dot(a, a)); }
Vec Unit(Vec a) { return (1.0 / Norm(a)) * a; }
Vec At(const double p[3]) { return {p[0], p[1], p[2]}; }
QZ_VECTOR_t Q(Vec a) { return QZ_VECTOR_t{{a.x, a.y, a.z}}; }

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

int MakePoint(Vec p) {
  const QZ_POINT_sf_t sf{Q(p)};
  QZ_tag_t point = 0;
  return QZ_POINT_create(&sf, &point) == QZ_ERROR_no_errors ? point : 0;
}

// A straight B-curve from the edge's first vertex to its second whose
// parameters run from 0 to the angle.
QZ_tag_t ParameterBridge(int edge, double angle) {
  QZ_tag_t ends[2] = {0, 0};
  Vec p, q;
  if (QZ_EDGE_ask_vertices(edge, ends) != QZ_ERROR_no_errors || !Position(ends[0], &p) || !Position(ends[1], &q))
    return 0;
  double vertices[6] = {p.x, p.y, p.z, q.x, q.y, q.z};
  double knots[2] = {0, angle};
  int mults[2] = {2, 2};
  QZ_BCURVE_sf_t sf{};
  sf.degree = 1;
  sf.n_vertices = 2;
  sf.vertex_dim = 3;
  sf.vertex = vertices;
  sf.form = QZ_BCURVE_form_unset_c;
  sf.n_knots = 2;
  sf.knot_mult = mults;
  sf.knot = knots;
  sf.knot_type = QZ_knot_unset_c;
  QZ_tag_t bcurve = 0;
  return QZ_BCURVE_create(&sf, &bcurve) == QZ_ERROR_no_errors ? bcurve : 0;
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
  // The edge that ends at the corner is split: the kernel keeps an edge's tag
  // on the piece at its start, so the far piece keeps the tag and the piece at
  // the corner becomes the arc.
  const int split = !starts[0] ? 0 : (!starts[1] ? 1 : 0);
  const int a = edges[split], b = edges[1 - split];
  Vec v, pa, pb;
  if (!Position(vertex, &v) || !Position(FarVertex(a, vertex), &pa) || !Position(FarVertex(b, vertex), &pb))
    return TW_E_FAIL;
  const double la = Norm(pa - v), lb = Norm(pb - v);
  if (la <= tw::kLinearTolerance || lb <= tw::kLinearTolerance) return TW_E_FAIL;
  const Vec ua = Unit(pa - v), ub = Unit(pb - v);  // both leave the corner
  const double c = std::clamp(Dot(ua, ub), -1.0, 1.0);
  const double corner = std::acos(c);    // pi: no corner; 0: folded back
  const double turn = tw::kPi - corner;  // the arc's angle
  if (corner < tw::kParallelTolerance || tw::kPi - corner < tw::kParallelTolerance) return TW_E_INVALIDARG;
  // The kernel trims both legs in place, also at the tiny radius that stands
  // for a sharp bend, and changes nothing when the arc does not fit.
  if (QZ_tag_t blend = 0; QZ_VERTEX_make_blend(vertex, radius, 1, &blend) == QZ_ERROR_no_errors && blend) {
    *arc = blend;
    return TW_OK;
  }
  // The kernel does not yet round a corner of a wire that has been moved; such a corner is
  // rounded here.
  const double setback = radius / std::tan(corner / 2);
  if (setback > la - tw::kLinearTolerance || setback > lb - tw::kLinearTolerance) return TW_E_FAIL;
  const Vec qa = v + setback * ua, qb = v + setback * ub;
  const Vec centre = v + (radius / std::sin(corner / 2)) * Unit(ua + ub);
  // The arc runs from qa to qb, the short way round the centre.
  const Vec axis = Unit(Cross(qa - centre, qb - centre));
  const QZ_CIRCLE_sf_t sf{{Q(centre), Q(axis), Q(Unit(qa - centre))}, radius};
  QZ_tag_t circle = 0;
  const int pointA = MakePoint(qa), pointB = MakePoint(qb);
  if (!pointA || !pointB || QZ_CIRCLE_create(&sf, &circle) != QZ_ERROR_no_errors) return TW_E_FAIL;

  QZ_tag_t piece = 0, middle = 0;
  if (QZ_EDGE_euler_split(a, &piece, &middle) != QZ_ERROR_no_errors) return TW_E_FAIL;
  QZ_tag_t ends[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(piece, ends) != QZ_ERROR_no_errors) return TW_E_FAIL;
  // The piece at the corner is the one that reaches the vertex.
  const int arcEdge = (ends[0] == vertex || ends[1] == vertex) ? piece : a;
  const QZ_tag_t moved[2] = {middle, static_cast<QZ_tag_t>(vertex)};
  const QZ_tag_t points[2] = {pointA, pointB};
  if (QZ_VERTEX_attach_points(2, moved, points) != QZ_ERROR_no_errors) return TW_E_FAIL;
  QZ_tag_t arcEnds[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(arcEdge, arcEnds) != QZ_ERROR_no_errors) return TW_E_FAIL;
  QZ_tag_t curve = circle;
  if (arcEnds[0] == vertex) {
    // The arc edge runs from the corner's side of b back to a: its curve runs
    // that way too.
    const QZ_CIRCLE_sf_t back{{Q(centre), Q(-1.0 * axis), Q(Unit(qb - centre))}, radius};
    if (QZ_CIRCLE_create(&back, &curve) != QZ_ERROR_no_errors) return TW_E_FAIL;
  }
  // The arc piece goes onto its circle in two steps: the kernel keeps an edge's
  // parameters near the ones it had, so a straight B-curve whose parameters run
  // over the arc's angle comes first, and the circle then takes the parameters
  // of the arc's own turn.
  const QZ_tag_t bridge = ParameterBridge(arcEdge, turn);
  if (!bridge) return TW_E_FAIL;
  const QZ_tag_t attach[1] = {static_cast<QZ_tag_t>(arcEdge)};
  if (QZ_EDGE_attach_curves(1, attach, &bridge) != QZ_ERROR_no_errors ||
      QZ_EDGE_attach_curves(1, attach, &curve) != QZ_ERROR_no_errors)
    return TW_E_FAIL;
  *arc = arcEdge;
  return TW_OK;
}
