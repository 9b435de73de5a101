/*
 * Evaluates and edits curves and surfaces held by the geometry kernel, and answers questions about
 * the edges and faces built on them. Most functions return 0 or an error code and write results
 * through pointers. Point-based enquiries first turn the point into a parameter, evaluate there,
 * and flip the result when the edge or face runs against its geometry. B-curve edits read the
 * kernel's standard form, change a copy of its vertices and knots, and create a new curve whose
 * tag replaces the old one. Joining two curves needs matching degrees, weights and knots, so the
 * preparation step has to run before the concatenation.
 */
#include "featurecore/curve_surface_geometry.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/module_values.h"
#include "base/query_topology.h"
#include "base/vector_values.h"
#include "base/tw_vectors.h"
#include "featurecore/whole_body_operations.h"
#include "geomlib/geomlib.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/monikers.h"

namespace {

// Curvatures above this magnitude count as infinite, as at a degenerate point of a surface. The
// same number is returned as the curvature when no finite one applies.
constexpr double kInfiniteCurvature = 1.0 / tw::kParallelTolerance;

// v over its length; a zero vector stays as it is.
TWVector3 Unit(const TWVector3 &v) {
  const double l = TWLength(v);
  return l > 0 ? v / l : v;
}

// A B-curve read from the kernel, released when the scope ends.
struct BCurve {
  // Starts out empty, so the destructor has no kernel arrays to free when Read was not called or
  // failed.
  QZ_BCURVE_sf_t sf{};
  BCurve() = default;
  BCurve(const BCurve &) = delete;
  BCurve &operator=(const BCurve &) = delete;
  ~BCurve() { TWReleaseBCurveSF(&sf); }
  // Does not free what an earlier Read left behind. To read into the same object twice, call
  // TWReleaseBCurveSF in between, as TWPrepareBCurvesForJoin does.
  int Read(int curve) { return QZ_BCURVE_ask(curve, &sf); }
};

// The data of a B-curve being built, handed to the kernel as a standard form.
struct BCurveData {
  int degree = 0, dim = 3;
  QZ_logical_t rational = QZ_LOGICAL_false;
  int form = QZ_BCURVE_form_unset_c, knotType = QZ_knot_unset_c;
  QZ_logical_t periodic = QZ_LOGICAL_false, closed = QZ_LOGICAL_false, selfIntersecting = QZ_LOGICAL_false;
  // A flat list with dim doubles per vertex. For a rational curve the last double is the weight
  // and the coordinates before it are already multiplied by that weight.
  std::vector<double> vertices;
  // Runs parallel to knots: mults[i] is the multiplicity of knots[i]. For a clamped curve the
  // multiplicities must add up to the vertex count plus degree plus 1, so an edit of the vertices
  // has to be matched here.
  std::vector<int> mults;
  std::vector<double> knots;

  // Copies the scalar properties and leaves the vertices and knots alone, so a caller can take the
  // header and then fill in edited arrays.
  void TakeHeader(const QZ_BCURVE_sf_t &s) {
    degree = s.degree;
    dim = s.vertex_dim;
    rational = s.is_rational;
    form = s.form;
    knotType = s.knot_type;
    periodic = s.is_periodic;
    closed = s.is_closed;
    selfIntersecting = s.self_intersecting;
  }
  // The vertex count follows from the list length: 12 doubles with dim 4 make 3 vertices. A dim of
  // 0 gives a count of 0 instead of a division by zero.
  int Create(int *out) {
    const QZ_BCURVE_sf_t s{.degree = degree,
                           .n_vertices = dim ? static_cast<int>(vertices.size()) / dim : 0,
                           .vertex_dim = dim,
                           .is_rational = rational,
                           .vertex = vertices.data(),
                           .form = form,
                           .n_knots = static_cast<int>(knots.size()),
                           .knot_mult = mults.data(),
                           .knot = knots.data(),
                           .knot_type = knotType,
                           .is_periodic = periodic,
                           .is_closed = closed,
                           .self_intersecting = selfIntersecting};
    return QZ_BCURVE_create(&s, out);
  }
  // The caller's curve goes once the new data is ready; a failed creation leaves its tag 0.
  int Replace(int *curve) {
    // The old curve is deleted before the new one is created, so whatever is still needed from it
    // must have been copied into this object by now.
    TWDeleteScratch(*curve);
    *curve = 0;
    return Create(curve);
  }
};

}  // namespace

// ---- evaluation -----------------------------------------------------------------------------

int TWGetCurveParameterAtPoint(int curve, const TWPoint3 &point, double *t) {
  // The direct parameterisation works for a point on the curve. When it fails, the range enquiry
  // supplies the parameter of the closest curve point instead, so a point slightly off the curve
  // still gets an answer.
  const QZ_VECTOR_t p = TWToKernel(point);
  if (QZ_CURVE_parameterise_vector(curve, &p, t) == 0) return 0;
  const QZ_range_o_t options = TWNearestRangeOptions();
  QZ_range_r_t range{};
  const int err = QZ_GEOM_range_vector(curve, &p, &options, &range);
  if (err) return err;
  *t = range.end[0].parameters[0];
  return 0;
}

int TWEvalCurvePoint(TWPoint3 *out, int curve, double t) {
  QZ_VECTOR_t p;
  const int err = QZ_CURVE_eval(curve, t, 0, &p);
  if (!err) *out = TWPointFrom(p);
  return err;
}

// The tangent is the raw first derivative, not a unit vector. Its length is the speed of the
// parameterisation, which TWPrepareBCurvesForJoin uses to match two curves.
int TWEvalCurveTangent(TWVector3 *out, int curve, double t) {
  QZ_VECTOR_t p[2];
  const int err = QZ_CURVE_eval(curve, t, 1, p);
  if (!err) *out = TWVectorFrom(p[1]);
  return err;
}

int TWGetCurveTangentAtPoint(int curve, const TWPoint3 &point, TWVector3 *tangent, double *t) {
  double u = 0;
  int err = TWGetCurveParameterAtPoint(curve, point, &u);
  if (!err) err = TWEvalCurveTangent(tangent, curve, u);
  if (!err && t) *t = u;
  return err;
}

// The tangent follows the edge from its start to its end. The curve below may run the other way,
// in which case the derivative is negated.
int TWGetEdgeTangentAtPoint(int edge, const TWPoint3 &point, TWVector3 *tangent) {
  QZ_tag_t curve = 0;
  QZ_logical_t along = QZ_LOGICAL_true;
  int err = QZ_EDGE_ask_oriented_curve(edge, &curve, &along);
  if (!err) err = TWGetCurveTangentAtPoint(curve, point, tangent, nullptr);
  if (!err && !along) *tangent = -*tangent;
  return err;
}

// Here direction is the unit tangent, while derivatives, if given, receives the unscaled first
// derivative in slots 0 to 2 and the second in slots 3 to 5. Where the first derivative vanishes,
// direction is the zero vector.
int TWEvalCurveAtPoint(const TWPoint3 &point, int curve, TWPoint3 *out, TWVector3 *direction, double *derivatives) {
  double t = 0;
  int err = TWGetCurveParameterAtPoint(curve, point, &t);
  if (err) return err;
  QZ_VECTOR_t p[3];
  err = QZ_CURVE_eval(curve, t, 2, p);
  if (err) return err;
  *out = TWPointFrom(p[0]);
  *direction = Unit(TWVectorFrom(p[1]));
  if (derivatives) {
    TWWrite(p[1], derivatives);
    TWWrite(p[2], derivatives + 3);
  }
  return 0;
}

int TWEvalCurveEndPoints(int curve, const QZ_INTERVAL_t *interval, TWPoint3 *start, TWPoint3 *end) {
  const int err = TWEvalCurvePoint(start, curve, interval->value[0]);
  return err ? err : TWEvalCurvePoint(end, curve, interval->value[1]);
}

// The normal is that of the surface itself; TWEvalFaceAtPoint and the other face functions apply
// the face's sense. The arguments uv, du and dv may be null.
int TWEvalSurfaceAtPoint(const TWPoint3 &point, int surface, TWPoint3 *out, TWVector3 *normal, double uv[2],
                         TWVector3 *du, TWVector3 *dv) {
  const QZ_VECTOR_t p = TWToKernel(point);
  QZ_UV_t at{};
  if (QZ_SURF_parameterise_vector(surface, &p, &at) != 0) {
    // The point does not lie on the surface closely enough to be parameterised directly. A local
    // range search within the fit tolerance takes over; if it finds nothing, the point is too far
    // away and the call reports not applicable.
    QZ_range_o_t options{};
    options.o_t_version = 2;
    options.result_kind = QZ_range_report_entities_c;
    options.tolerance = tw::kKernelFitTolerance;
    options.have_tolerance = QZ_LOGICAL_true;
    int n = 0;
    TWKernelArray<QZ_range_r_t> ranges;
    const int err = QZ_GEOM_range_local_vector(surface, &p, &options, &n, ranges.out());
    if (err) return err;
    if (n == 0) return TW_GEOM_NOT_APPLICABLE;
    at.param[0] = ranges[0].end[0].parameters[0];
    at.param[1] = ranges[0].end[0].parameters[1];
  }
  // Derivatives are evaluated when at least one of du and dv is wanted. The results come as point,
  // u derivative, v derivative, which is why index 1 goes to du and index 2 to dv.
  const int derivs = du || dv ? 1 : 0;
  QZ_VECTOR_t values[4], n;
  const int err = QZ_SURF_eval_with_normal(surface, at, derivs, derivs, QZ_LOGICAL_true, values, &n);
  if (err) return err;
  *out = TWPointFrom(values[0]);
  *normal = TWVectorFrom(n);
  if (uv) uv[0] = at.param[0], uv[1] = at.param[1];
  if (du) *du = TWVectorFrom(values[1]);
  if (dv) *dv = TWVectorFrom(values[2]);
  return 0;
}

int TWEvalSurfaceNormalAtPoint(int surface, const TWPoint3 &point, TWVector3 *normal) {
  TWPoint3 p{};
  return TWEvalSurfaceAtPoint(point, surface, &p, normal, nullptr, nullptr, nullptr);
}

// The normal goes through a local vector, so the caller's array is left as it was when the
// evaluation fails.
int TWEvalSurfaceNormalAtPoint(int surface, const double point[3], double normal[3]) {
  TWVector3 n{};
  const int err = TWEvalSurfaceNormalAtPoint(surface, TWPointFrom(point), &n);
  if (!err) TWWrite(n, normal);
  return err;
}

// Turns the surface normal round when the face is oriented against its surface, so the result
// belongs to the face.
int TWEvalFaceAtPoint(int face, const TWPoint3 &point, TWVector3 *normal) {
  QZ_tag_t surf = 0;
  QZ_logical_t along = QZ_LOGICAL_true;
  int err = QZ_FACE_ask_oriented_surf(face, &surf, &along);
  if (!err) err = TWEvalSurfaceNormalAtPoint(surf, point, normal);
  if (!err && !along) *normal = -*normal;
  return err;
}

// Without a position the middle of the face's parameter box is used. That point may fall into a
// hole or outside the boundary, so in both cases the normal is taken at the nearest point of the
// face itself.
int TWGetFaceOutwardNormal(int face, const TWPoint3 *position, TWVector3 *normal) {
  QZ_tag_t surf = 0;
  QZ_logical_t along = QZ_LOGICAL_true;
  int err = QZ_FACE_ask_oriented_surf(face, &surf, &along);
  if (err || !surf) return 0;
  QZ_VECTOR_t p{};
  if (position) {
    p = TWToKernel(*position);
  } else {
    QZ_UVBOX_t box;
    if ((err = QZ_FACE_find_uvbox(face, &box)) != 0) return err;
    // The box holds low u, low v, high u, high v: with 0, 0, 2, 6 the middle is u = 1, v = 3.
    QZ_UV_t mid{{0.5 * (box.param[0] + box.param[2]), 0.5 * (box.param[1] + box.param[3])}};
    if ((err = QZ_SURF_eval(surf, mid, 0, 0, QZ_LOGICAL_false, &p)) != 0) return err;
  }
  const QZ_range_o_t options = TWNearestRangeOptions();
  QZ_range_r_t range{};
  if ((err = QZ_TOPOL_range_vector(face, &p, &options, &range)) != 0) return err;
  TWVector3 n{};
  if ((err = TWEvalSurfaceNormalAtPoint(surf, TWPointFrom(range.end[0].vector), &n)) != 0) return err;
  *normal = along ? n : -n;
  return 0;
}

// Uses Euler's formula: the curvature along a direction is k1 times the squared cosine plus k2
// times the squared sine of its angle to the first principal direction. The direction must be a
// unit tangent vector, because its dot products serve as that cosine and sine. With k1 = 0, k2 =
// 0.1 and a direction at 45 degrees the result is 0.05.
int TWEvalFaceNormalCurvature(int face, const TWPoint3 &point, const TWVector3 &direction, TWVector3 *normal,
                              double *curvature) {
  QZ_tag_t surf = 0;
  QZ_logical_t along = QZ_LOGICAL_true;
  int err = QZ_FACE_ask_oriented_surf(face, &surf, &along);
  if (err) return err;
  TWPoint3 p{};
  double uv[2];
  if ((err = TWEvalSurfaceAtPoint(point, surf, &p, normal, uv, nullptr, nullptr)) != 0) return err;
  QZ_VECTOR_t n, d1, d2;
  double k1 = 0, k2 = 0;
  if ((err = QZ_SURF_eval_curvature(surf, QZ_UV_t{{uv[0], uv[1]}}, &n, &d1, &d2, &k1, &k2)) != 0) return err;
  const double c = TWDot(TWVectorFrom(d1), direction), s = TWDot(TWVectorFrom(d2), direction);
  // Where one principal curvature is infinite, a direction square to it still has the finite
  // curvature of the other; other directions get kInfiniteCurvature. Multiplying the infinite
  // value by a tiny squared cosine would give a number without meaning.
  const bool inf1 = std::fabs(k1) > kInfiniteCurvature, inf2 = std::fabs(k2) > kInfiniteCurvature;
  double k;
  if (!inf1 && !inf2) k = k1 * c * c + k2 * s * s;
  else if (inf1) k = !inf2 && std::fabs(c) < tw::kParallelTolerance ? k2 * s * s : kInfiniteCurvature;
  else k = std::fabs(s) < tw::kParallelTolerance ? k1 * c * c : kInfiniteCurvature;
  // The sign of a curvature is relative to the normal, so both have to change together when the
  // face opposes its surface.
  if (!along) {
    k = -k;
    *normal = -*normal;
  }
  *curvature = k;
  return 0;
}

// Finds the parameter steps whose surface movement best matches the vector, by solving the two by
// two system of the derivatives' dot products. A part of the vector that sticks out of the tangent
// plane is dropped. With derivatives (2,0,0) and (0,1,0), the vector (4,3,0) gives du = 2 and dv =
// 3.
int TWSurfaceParamsAlongVector(int surface, const TWVector3 &vector, const double uv[2], double *du, double *dv) {
  QZ_VECTOR_t d[4];
  const int err = QZ_SURF_eval(surface, QZ_UV_t{{uv[0], uv[1]}}, 1, 1, QZ_LOGICAL_true, d);
  if (err) return err;
  const TWVector3 su = TWVectorFrom(d[1]), sv = TWVectorFrom(d[2]);
  // The system is solved for the unit vector and the answer scaled back by the length at the end.
  // A zero vector stays zero and yields zero steps.
  const double length = TWLength(vector);
  const TWVector3 v = Unit(vector);
  const double a = TWDot(su, v), b = TWDot(sv, v), E = TWDot(su, su), F = TWDot(su, sv), G = TWDot(sv, sv);
  const double det = E * G - F * F;
  // A vanishing determinant means the two derivatives are parallel or degenerate, so no unique
  // answer exists and both steps become 0. The next two cases handle one very short derivative by
  // solving for the other parameter alone.
  if (std::fabs(det) < tw::kParallelTolerance * tw::kParallelTolerance) *du = *dv = 0;
  else if (TWLength(su) < tw::kLinearTolerance) *du = 0, *dv = b / G;
  else if (TWLength(sv) < tw::kLinearTolerance) *du = a / E, *dv = 0;
  else *du = (G * a - F * b) / det, *dv = (E * b - F * a) / det;
  *du *= length;
  *dv *= length;
  return 0;
}

// Gives the rate of change of the unit normal when the parameters move at the rates du and dv. The
// result refers to whichever of the two opposite normals lies on the side of reference, so a
// caller working with a face normal need not know the surface's own orientation.
int TWSurfaceNormalDerivative(int surface, const double uv[2], double du, double dv, const TWVector3 &reference,
                              TWVector3 *out) {
  QZ_VECTOR_t d[9];  // (2 + 1) x (2 + 1), u fastest
  const int err = QZ_SURF_eval(surface, QZ_UV_t{{uv[0], uv[1]}}, 2, 2, QZ_LOGICAL_false, d);
  if (err) return err;
  // With u running fastest in a 3 by 3 grid, the derivative of order i in u and j in v is at index
  // i + 3j: suv is at 1 + 3 = 4 and svv at 0 + 6 = 6.
  const TWVector3 su = TWVectorFrom(d[1]), suu = TWVectorFrom(d[2]), sv = TWVectorFrom(d[3]),
                  suv = TWVectorFrom(d[4]), svv = TWVectorFrom(d[6]);
  const TWVector3 n = TWCross(su, sv);
  // The chain rule gives the change of each first derivative, and the product rule then gives the
  // change of their cross product.
  const TWVector3 dsu = du * suu + dv * suv, dsv = du * suv + dv * svv;
  const TWVector3 dn = TWCross(su, dsv) + TWCross(dsu, sv);
  const double len = TWLength(n);
  // Where the derivatives are parallel or zero there is no normal to differentiate, and the
  // divisions below would blow up.
  if (len < tw::kParallelTolerance) return TW_GEOM_NOT_APPLICABLE;
  // Differentiating n / |n| gives dn / |n| minus n (n . dn) / |n|^3. The second term removes the
  // part of the change that merely alters the length of n.
  const double k = TWDot(n, dn) / (len * len * len);
  const TWVector3 derivative = dn / len - k * n;
  *out = TWDot(n, reference) < 0 ? -derivative : derivative;
  return 0;
}

// ---- edges and vertices ---------------------------------------------------------------------

namespace {

// Takes end 0 for the start and 1 for the end. The vertex position is preferred; an edge without a
// vertex there, such as a closed ring, falls back to its curve's interval.
int EdgeEndPoint(TWPoint3 *out, int edge, int end) {
  QZ_tag_t vertices[2] = {0, 0};
  int err = QZ_EDGE_ask_vertices(edge, vertices);
  if (err) return err;
  if (vertices[end]) {
    double p[3];
    if ((err = TWGetVertexPoint(vertices[end], p)) == 0) *out = TWPointFrom(p);
    return err;
  }
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval;
  QZ_logical_t along = QZ_LOGICAL_true;
  if ((err = QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &along)) != 0) return err;
  // When the curve runs against the edge, the edge starts at the high end of the interval. For end
  // 0 with along false, the comparison yields false and value[1] is used.
  const bool first = (end == 0) == static_cast<bool>(along);
  return TWEvalCurvePoint(out, curve, first ? interval.value[0] : interval.value[1]);
}

}  // namespace

int TWGetEdgeStartPoint(TWPoint3 *out, int edge) { return EdgeEndPoint(out, edge, 0); }
int TWGetEdgeEndPoint(TWPoint3 *out, int edge) { return EdgeEndPoint(out, edge, 1); }

// Looks among the other edges at the chosen vertex for one that also bounds the given face; the
// face on its far side is the neighbour. If several qualify, the first in the kernel's order wins.
int TWFindNeighbourFaceAtEdgeEnd(int edge, int atStart, int face, int *other) {
  QZ_tag_t vertices[2] = {0, 0};
  int err = QZ_EDGE_ask_vertices(edge, vertices);
  if (err) return err;
  // A closed edge has the same vertex at both ends, or none at all, so its ends cannot be told
  // apart.
  if (vertices[0] == vertices[1]) return TW_GEOM_NOT_APPLICABLE;
  int n = 0;
  TWKernelArray<QZ_tag_t> edges;
  if ((err = QZ_VERTEX_ask_oriented_edges(vertices[atStart ? 0 : 1], &n, edges.out(), nullptr)) != 0) return err;
  for (int i = 0; i < n; ++i) {
    if (edges[i] == edge) continue;
    int nFaces = 0;
    TWKernelArray<QZ_tag_t> faces;
    if ((err = QZ_EDGE_ask_faces(edges[i], &nFaces, faces.out())) != 0) return err;
    if (nFaces != 2 || (faces[0] != face && faces[1] != face)) continue;
    *other = faces[0] == face ? faces[1] : faces[0];
    return *other ? 0 : TW_GEOM_NOT_APPLICABLE;
  }
  return TW_GEOM_NOT_APPLICABLE;
}

// On success atEnd is 0 if the edge starts at the vertex and 1 if it ends there. The two faces may
// be given in either order.
int TWFindEdgeBetweenFacesAtVertex(int face1, int face2, int vertex, int *edge, int *atEnd) {
  if (!face1 || !face2 || face1 == face2) return TW_GEOM_NOT_APPLICABLE;
  int n = 0;
  TWKernelArray<QZ_tag_t> edges;
  int err = QZ_VERTEX_ask_oriented_edges(vertex, &n, edges.out(), nullptr);
  if (err) return err;
  for (int i = 0; i < n; ++i) {
    int nFaces = 0;
    TWKernelArray<QZ_tag_t> faces;
    if ((err = QZ_EDGE_ask_faces(edges[i], &nFaces, faces.out())) != 0) return err;
    const bool between =
        nFaces == 2 && ((faces[0] == face1 && faces[1] == face2) || (faces[0] == face2 && faces[1] == face1));
    if (!between) continue;
    QZ_tag_t ends[2] = {0, 0};
    if ((err = QZ_EDGE_ask_vertices(edges[i], ends)) != 0) return err;
    if (ends[0] != vertex && ends[1] != vertex) return TW_GEOM_NOT_APPLICABLE;
    *edge = edges[i];
    *atEnd = ends[0] == vertex ? 0 : 1;
    return 0;
  }
  return TW_GEOM_NOT_APPLICABLE;
}

// Appends the chains to the vector without clearing it. A chain lists its edges in the order they
// were found, not in the order one would walk along them.
int TWGetLaminarEdgeChainsOfShell(int shell, std::vector<std::vector<int>> *chains) {
  if (!shell) return TW_E_INVALIDARG;
  QZ_tag_t body = 0;
  int n = 0;
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_SHELL_ask_body(shell, &body) != 0 || QZ_BODY_ask_edges(body, &n, edges.out()) != 0) return TW_E_FAIL;
  // The kernel offers no laminar-edge enquiry: edges with one face, joined where they share a
  // vertex, in the body's edge order.
  std::vector<int> laminar;
  for (int i = 0; i < n; ++i) {
    int nFaces = 0;
    if (QZ_EDGE_ask_faces(edges[i], &nFaces, nullptr) != 0) return TW_E_FAIL;
    if (nFaces == 1) laminar.push_back(edges[i]);
  }
  std::vector<bool> taken(laminar.size(), false);
  auto ends = [](int edge, QZ_tag_t v[2]) { return QZ_EDGE_ask_vertices(edge, v) == 0; };
  for (size_t first = 0; first < laminar.size(); ++first) {
    if (taken[first]) continue;
    std::vector<int> set{laminar[first]};
    taken[first] = true;
    // The set grows while this loop runs over it, hence the index instead of an iterator. With
    // edges A-B, C-D and B-C, the first pass picks up B-C, and B-C then brings in C-D.
    for (size_t k = 0; k < set.size(); ++k) {
      QZ_tag_t a[2] = {0, 0};
      if (!ends(set[k], a)) return TW_E_FAIL;
      for (size_t j = 0; j < laminar.size(); ++j) {
        QZ_tag_t b[2] = {0, 0};
        if (taken[j] || !ends(laminar[j], b)) continue;
        // A tag of 0 stands for no vertex. Without the tests for it, two separate ring edges would
        // seem to meet at vertex 0 and be merged into one chain.
        const bool touches = (a[0] && (a[0] == b[0] || a[0] == b[1])) || (a[1] && (a[1] == b[0] || a[1] == b[1]));
        if (!touches) continue;
        taken[j] = true;
        set.push_back(laminar[j]);
      }
    }
    int nShells = 0;
    TWKernelArray<QZ_tag_t> shells;
    if (QZ_EDGE_ask_shells(set[0], &nShells, shells.out()) != 0) return TW_E_FAIL;
    // The edges were gathered from the whole body, so a chain is kept only if its first edge
    // belongs to the requested shell.
    if (std::find(shells.get(), shells.get() + nShells, shell) != shells.get() + nShells) chains->push_back(set);
  }
  return 0;
}

// ---- curves ---------------------------------------------------------------------------------

int TW_LINE_create(const double point[3], const double direction[3], int *line, QZ_INTERVAL_t *interval) {
  // The direction is normalised, so the line's parameter measures distance from the given point.
  // TWExtendCurveByTangentLine depends on this when it cuts a piece of a given length.
  const QZ_VECTOR_t d = TWToKernel(direction);
  QZ_LINE_sf_t sf{{TWToKernel(point), {}}};
  int err = QZ_VECTOR_normalise(&d, &sf.basis_set.axis);
  if (!err) err = QZ_LINE_create(&sf, line);
  if (!err && interval) err = QZ_CURVE_ask_interval(*line, interval);
  return err;
}

namespace {

// Flips the axis and keeps the reference direction. The point at parameter 0 stays where it is and
// the curve turns the other way, so the old point at t is found at -t.
template <class SF>
int ReversedConic(int *out, int curve, QZ_error_t (*ask)(QZ_tag_t, SF *), QZ_error_t (*create)(const SF *, QZ_tag_t *)) {
  SF sf;
  const int err = ask(curve, &sf);
  if (err) return err;
  for (double &c : sf.basis_set.axis.coord) c = -c;
  return create(&sf, out);
}

}  // namespace

int TWMakeReversedCircle(int *out, int circle) { return ReversedConic(out, circle, QZ_CIRCLE_ask, QZ_CIRCLE_create); }

int TWMakeReversedEllipse(int *out, int ellipse) {
  return ReversedConic(out, ellipse, QZ_ELLIPSE_ask, QZ_ELLIPSE_create);
}

// Clearing the record after the release leaves no stale pointers, so the destructor of BCurve may
// run on a record that was already released by hand.
void TWReleaseBCurveSF(QZ_BCURVE_sf_t *sf) {
  if (!sf) return;
  TWReleaseKernelArrays(sf->vertex, sf->knot_mult, sf->knot);
  *sf = QZ_BCURVE_sf_t{};
}

void TWReleaseBSurfSF(QZ_BSURF_sf_t *sf) {
  if (!sf) return;
  TWReleaseKernelArrays(sf->vertex, sf->u_knot_mult, sf->v_knot_mult, sf->u_knot, sf->v_knot);
  *sf = QZ_BSURF_sf_t{};
}

// The dimension includes the weight of a rational vertex. The rational vertex (2, 4, 6, 2) with
// dimension 4 gives the point (1, 2, 3) and weight 2. Coordinates that the dimension does not
// cover become 0, and a rational weight must not be zero.
int TWBCurveVertexToPointWeight(const double *vertex, int rational, int dimension, TWPoint3 *point, double *weight) {
  if (dimension < 1 || dimension > (rational ? 4 : 3)) return TW_GEOM_NOT_APPLICABLE;
  double p[3] = {0.0, 0.0, 0.0};
  *weight = 1.0;
  if (!rational) {
    for (int i = 0; i < dimension; ++i) p[i] = vertex[i];
  } else {
    *weight = vertex[dimension - 1];
    const double inverse = 1.0 / *weight;
    for (int i = 0; i < dimension - 1; ++i) p[i] = vertex[i] * inverse;
  }
  *point = TWPointFrom(p);
  return 0;
}

// The inverse of TWBCurveVertexToPointWeight: the coordinates are multiplied by the weight before
// they are stored. For a polynomial vertex the weight is ignored.
int TWPointWeightToBCurveVertex(const TWPoint3 &point, double weight, int rational, int dimension, double *vertex) {
  if (dimension < 1 || dimension > (rational ? 4 : 3)) return TW_GEOM_NOT_APPLICABLE;
  const double p[3] = {point.x, point.y, point.z};
  if (!rational) {
    for (int i = 0; i < dimension; ++i) vertex[i] = p[i];
    return 0;
  }
  for (int i = 0; i < dimension - 1; ++i) vertex[i] = p[i] * weight;
  vertex[dimension - 1] = weight;
  return 0;
}

// Negates the knots and reverses their order, so they still ascend: 0, 1, 3 becomes -3, -1, 0. The
// point at t is afterwards at -t, and a caller holding parameters or an interval must renew them.
int TWReverseBCurve(int *curve) {
  BCurve c;
  const int err = c.Read(*curve);
  if (err) return err;
  const QZ_BCURVE_sf_t &s = c.sf;
  BCurveData d;
  d.TakeHeader(s);
  // Whole vertices are moved, not single doubles, so a weight stays with its own coordinates.
  for (int i = s.n_vertices - 1; i >= 0; --i)
    d.vertices.insert(d.vertices.end(), s.vertex + i * s.vertex_dim, s.vertex + (i + 1) * s.vertex_dim);
  for (int i = s.n_knots - 1; i >= 0; --i) {
    d.knots.push_back(-s.knot[i]);
    d.mults.push_back(s.knot_mult[i]);
  }
  return d.Replace(curve);
}

// Lowers interior knots of multiplicity degree by one, at *t or, with a null t, wherever they
// occur. If no such knot exists, the curve is left alone and the result is 0. Not applicable means
// the shape would have changed and the curve is still the old one; a failed creation, in contrast,
// deletes it and sets its tag to 0.
int TWReduceJoinKnots(int *curve, const double *t) {
  BCurve c;
  int err = c.Read(*curve);
  if (err) return err;
  const QZ_BCURVE_sf_t &s = c.sf;
  std::vector<int> joins;
  for (int i = 1; i + 1 < s.n_knots; ++i)
    if (s.knot_mult[i] == s.degree && (!t || std::fabs(s.knot[i] - *t) < tw::kParallelTolerance)) joins.push_back(i);
  if (joins.empty()) return 0;
  int total = 0;
  for (int i = 0; i < s.n_knots; ++i) total += s.knot_mult[i];
  // The index rule below holds for a clamped curve, whose multiplicities add up to this number. A
  // periodic curve counts its vertices differently and is turned away here.
  if (total != s.n_vertices + s.degree + 1) return TW_GEOM_NOT_APPLICABLE;
  BCurveData d;
  d.TakeHeader(s);
  d.vertices.assign(s.vertex, s.vertex + s.n_vertices * s.vertex_dim);
  d.knots.assign(s.knot, s.knot + s.n_knots);
  d.mults.assign(s.knot_mult, s.knot_mult + s.n_knots);
  // At a knot of multiplicity degree the curve passes through the vertex whose index is the sum
  // of the multiplicities before the knot, less one; where the two sides already join smoothly
  // that vertex lies on the line of its neighbours and is the one to drop. The last join goes
  // first so that the indices of the earlier ones stay valid.
  for (auto it = joins.rbegin(); it != joins.rend(); ++it) {
    int before = 0;
    for (int i = 0; i < *it; ++i) before += s.knot_mult[i];
    // For a cubic with multiplicities 4, 3, 4 and 7 vertices, 4 knots come before the join, so
    // vertex 3 is dropped. That leaves 6 vertices and multiplicities 4, 2, 4, which again satisfy
    // 10 = 6 + 3 + 1.
    const int drop = before - 1;
    d.vertices.erase(d.vertices.begin() + drop * s.vertex_dim, d.vertices.begin() + (drop + 1) * s.vertex_dim);
    --d.mults[*it];
  }
  // Dropping the vertex keeps the shape only where the two sides join smoothly in homogeneous
  // form; a rational join whose weights change at different rates would be bent, so such a
  // curve is left as it is.
  int reduced = 0;
  if ((err = d.Create(&reduced)) != 0) {
    TWDeleteScratch(*curve);
    *curve = 0;
    return err;
  }
  // Both curves have the same knot range, so they can be compared at equal parameters. The 65
  // samples include both ends.
  const double first = s.knot[0], last = s.knot[s.n_knots - 1];
  constexpr int kSamples = 64;
  for (int i = 0; i <= kSamples; ++i) {
    const double u = first + (last - first) * i / kSamples;
    TWPoint3 a{}, b{};
    if ((err = TWEvalCurvePoint(&a, *curve, u)) != 0 || (err = TWEvalCurvePoint(&b, reduced, u)) != 0 ||
        TWDistance(a, b) > tw::kLinearTolerance) {
      TWDeleteScratch(reduced);
      return err ? err : TW_GEOM_NOT_APPLICABLE;
    }
  }
  TWDeleteScratch(*curve);
  *curve = reduced;
  return 0;
}

namespace {

// Temporary kernel curves, deleted when the scope ends.
struct TempCurves {
  std::deque<int> tags;  // stable addresses for the out-arguments handed out
  TempCurves() = default;
  TempCurves(const TempCurves &) = delete;
  TempCurves &operator=(const TempCurves &) = delete;
  ~TempCurves() {
    for (int t : tags)
      if (t) TWDeleteScratch(t);
  }
  // The tag is 0 until a kernel call fills it in, and the destructor skips zeros. Functions that
  // replace a curve through this pointer update the tag in place, so the newest curve is the one
  // deleted.
  int *Add() {
    tags.push_back(0);
    return &tags.back();
  }
  // Hands the curve to the caller instead of deleting it.
  int Release(int tag) {
    for (int &t : tags)
      if (t == tag) t = 0;
    return tag;
  }
};

// Copies the arrays, so the data can be edited and outlives the kernel's record.
void TakeBody(BCurveData *d, const QZ_BCURVE_sf_t &s) {
  d->TakeHeader(s);
  d->vertices.assign(s.vertex, s.vertex + s.n_vertices * s.vertex_dim);
  d->knots.assign(s.knot, s.knot + s.n_knots);
  d->mults.assign(s.knot_mult, s.knot_mult + s.n_knots);
}

// A polynomial curve as a rational one with every weight 1.
void MakeRational(BCurveData *d) {
  // Expects three coordinates per vertex. As the new weight is 1 the coordinates need no scaling:
  // (1, 2, 3) becomes (1, 2, 3, 1).
  if (d->rational) return;
  std::vector<double> v;
  for (size_t i = 0; i + 3 <= d->vertices.size(); i += 3)
    v.insert(v.end(), {d->vertices[i], d->vertices[i + 1], d->vertices[i + 2], 1.0});
  d->vertices = v;
  d->dim = 4;
  d->rational = QZ_LOGICAL_true;
}

double VertexWeight(const BCurveData &d, int i) { return d.rational ? d.vertices[(i + 1) * d.dim - 1] : 1.0; }

// Every knot t becomes (t + shift) * scale + offset.
void MapKnots(BCurveData *d, double shift, double scale, double offset) {
  // With shift -2, scale 1/4 and offset 0 the range 2 to 6 becomes 0 to 1; shift 0, scale 4 and
  // offset 2 take it back.
  for (double &k : d->knots) k = (k + shift) * scale + offset;
}

// The flat knot sequence, every knot repeated by its multiplicity.
std::vector<double> FlatKnots(const BCurveData &d) {
  std::vector<double> flat;
  for (size_t i = 0; i < d.knots.size(); ++i) flat.insert(flat.end(), d.mults[i], d.knots[i]);
  return flat;
}

// The Moebius reparameterisation of a rational curve on [0, 1] with factor f: the knots t go to
// t / (f + (1 - f) t) and vertex i is multiplied by the blossom of the weight function whose
// Bezier coefficients are 1, f, ..., f^degree at the new knots i+1 .. i+degree, which is what
// inserting those knots into that function gives. The curve keeps its shape; the last weight
// grows by f^degree against the first.
void ReparameteriseRational(BCurveData *d, double f) {
  // The knots move first because the vertex factors below are computed from the new ones. With f =
  // 2, degree 2 and a single span the factors are 1, 2 and 4, and a knot at 0.5 would move to 1/3.
  for (double &k : d->knots) k = k / (f + (1.0 - f) * k);
  // Rounding could leave the last knot just beside 1, so it is set exactly.
  d->knots.back() = 1.0;
  const std::vector<double> flat = FlatKnots(*d);
  const int n = static_cast<int>(d->vertices.size()) / d->dim;
  for (int i = 0; i < n; ++i) {
    double factor = 1.0;
    for (int k = 1; k <= d->degree; ++k) factor *= 1.0 - flat[i + k] + f * flat[i + k];
    for (int c = 0; c < d->dim; ++c) d->vertices[i * d->dim + c] *= factor;
  }
}

// A clamped non-periodic form of a periodic curve whose first knot has multiplicity degree:
// the curve passes through the first vertex there, so closing the vertex list on it and
// clamping both ends describes the same curve over one period.
int OpenPeriodic(BCurveData *d) {
  // A cubic with multiplicities 3, 3, 3 has 6 vertices; closing the list makes 7, and
  // multiplicities 4, 3, 4 fit that number. A seam knot of lower multiplicity does not pin the
  // curve to a vertex, so it is refused.
  if (d->mults.front() != d->degree) return TW_GEOM_NOT_APPLICABLE;
  d->vertices.insert(d->vertices.end(), d->vertices.begin(), d->vertices.begin() + d->dim);
  d->mults.front() = d->mults.back() = d->degree + 1;
  d->periodic = QZ_LOGICAL_false;
  d->closed = QZ_LOGICAL_true;
  return 0;
}

// A failed comparison counts as different points.
bool SamePoint(const TWPoint3 &a, const TWPoint3 &b) {
  const QZ_VECTOR_t p = TWToKernel(a), q = TWToKernel(b);
  QZ_logical_t equal = QZ_LOGICAL_false;
  return QZ_VECTOR_is_equal(&p, &q, &equal) == 0 && equal;
}

// A straight degree-1 B-curve raised to the degree: its vertices evenly spaced along the segment.
int RaiseStraightDegree(int *curve, int degree) {
  // Needed because two curves can be concatenated only at equal degree. A segment from x = 0 to x
  // = 6 raised to degree 3 gets vertices at 0, 2, 4 and 6. Even spacing keeps the speed constant,
  // so points stay at their parameters.
  BCurve c;
  int err = c.Read(*curve);
  if (err) return err;
  const QZ_BCURVE_sf_t &s = c.sf;
  if (s.degree == degree) return 0;
  if (s.degree != 1 || s.n_vertices != 2 || s.is_rational || s.n_knots != 2) return TW_GEOM_NOT_APPLICABLE;
  BCurveData d;
  d.TakeHeader(s);
  d.degree = degree;
  for (int i = 0; i <= degree; ++i)
    for (int k = 0; k < 3; ++k) d.vertices.push_back(s.vertex[k] + (s.vertex[3 + k] - s.vertex[k]) * i / degree);
  d.knots.assign(s.knot, s.knot + 2);
  d.mults = {degree + 1, degree + 1};
  return d.Replace(curve);
}

}  // namespace

// Expects clamped curves where the second starts at the point, end weight and knot value at which
// the first stops; TWPrepareBCurvesForJoin arranges the weights and knots. Beyond the degree,
// these conditions are not checked. The inputs are left untouched.
int TWConcatenateBCurves(int curve1, int curve2, int *out) {
  BCurve a, b;
  int err = a.Read(curve1);
  if (!err) err = b.Read(curve2);
  if (err) return err;
  if (a.sf.degree != b.sf.degree || a.sf.n_vertices < 1 || b.sf.n_vertices < 2 || b.sf.n_knots < 2)
    return TW_GEOM_NOT_APPLICABLE;
  BCurveData d1, d2;
  TakeBody(&d1, a.sf);
  TakeBody(&d2, b.sf);
  // The kernel keeps a curve whose weights are all equal as a polynomial one.
  if (d1.rational != d2.rational) {
    MakeRational(&d1);
    MakeRational(&d2);
  }
  // The second curve's first vertex and first knot repeat the end of the first curve and are
  // skipped. Two cubics of 4 vertices give 7 vertices with multiplicities 4, 3, 4, so the join can
  // have a corner until TWReduceJoinKnots smooths it.
  d1.vertices.insert(d1.vertices.end(), d2.vertices.begin() + d2.dim, d2.vertices.end());
  d1.mults.back() = d1.degree;  // the join
  d1.knots.insert(d1.knots.end(), d2.knots.begin() + 1, d2.knots.end());
  d1.mults.insert(d1.mults.end(), d2.mults.begin() + 1, d2.mults.end());
  return d1.Create(out);
}

// Brings both end knots to multiplicity degree + 1, so the curve starts and ends on its outer
// vertices, then places those two vertices exactly on the given points. The points should lie very
// near the present ends, because moving a vertex also bends the curve next to it.
int TWClampBCurveEnds(int *curve, const TWPoint3 &start, const TWPoint3 &end) {
  BCurve c;
  int err = c.Read(*curve);
  if (err) return err;
  const int degree = c.sf.degree;
  const bool open = c.sf.knot_mult[0] < degree + 1 || c.sf.knot_mult[c.sf.n_knots - 1] < degree + 1;
  if (c.sf.is_periodic && open) {
    // Raising the seam knot to multiplicity degree pins the curve to a vertex there; from that
    // form the clamped one follows without changing the shape.
    for (int m = c.sf.knot_mult[0]; m < degree; ++m)
      if (QZ_BCURVE_add_knot(*curve, c.sf.knot[0]) != 0) return TW_GEOM_NOT_APPLICABLE;
    BCurve pinned;
    if ((err = pinned.Read(*curve)) != 0) return err;
    BCurveData d;
    TakeBody(&d, pinned.sf);
    if (OpenPeriodic(&d) != 0) return TW_GEOM_NOT_APPLICABLE;
    if ((err = d.Replace(curve)) != 0) return err;
  } else if (open) {
    const double first = c.sf.knot[0], last = c.sf.knot[c.sf.n_knots - 1];
    for (int m = c.sf.knot_mult[0]; m < degree + 1; ++m)
      if ((err = QZ_BCURVE_add_knot(*curve, first)) != 0) return err;
    for (int m = c.sf.knot_mult[c.sf.n_knots - 1]; m < degree + 1; ++m)
      if ((err = QZ_BCURVE_add_knot(*curve, last)) != 0) return err;
  }
  // Read again, because the first record describes the curve before the knots were inserted, with
  // fewer vertices.
  BCurve clamped;
  if ((err = clamped.Read(*curve)) != 0) return err;
  BCurveData d;
  TakeBody(&d, clamped.sf);
  const int n = clamped.sf.n_vertices;
  const int dim = d.rational ? 4 : 3;
  TWPoint3 p{};
  double w = 1.0;
  for (auto [index, target] : {std::pair{0, start}, std::pair{n - 1, end}}) {
    double *vertex = d.vertices.data() + index * d.dim;
    // Unpacking yields the weight, and packing the target point with that same weight changes the
    // position alone.
    if ((err = TWBCurveVertexToPointWeight(vertex, d.rational, dim, &p, &w)) != 0) return err;
    if ((err = TWPointWeightToBCurveVertex(target, w, d.rational, dim, vertex)) != 0) return err;
  }
  return d.Replace(curve);
}

// The weights are both input and output: a set flag makes the value a request, and a non-null
// pointer receives the weight reached. The curve is replaced as the last step, so the earlier not
// applicable results leave it as it was. Its knot range is preserved.
int TWSetBCurveEndWeights(int *curve, int setStart, double *startWeight, int setEnd, double *endWeight) {
  if ((setStart && !startWeight) || (setEnd && !endWeight)) return TW_GEOM_NOT_APPLICABLE;
  BCurve c;
  const int err = c.Read(*curve);
  if (err) return err;
  BCurveData d;
  TakeBody(&d, c.sf);
  const double first = d.knots.front(), last = d.knots.back();
  if (!(last > first)) return TW_GEOM_NOT_APPLICABLE;
  // ReparameteriseRational works on the range 0 to 1, so the knots are mapped there now and back
  // to their old range at the end.
  MapKnots(&d, -first, 1.0 / (last - first), 0.0);
  d.knots.back() = 1.0;
  MakeRational(&d);
  const int n = static_cast<int>(d.vertices.size()) / d.dim;
  const double w0 = VertexWeight(d, 0), wn = VertexWeight(d, n - 1);
  const double ws = setStart ? *startWeight : w0, we = setEnd ? *endWeight : wn;
  if (!(ws > 0) || !(we > 0)) return TW_GEOM_NOT_APPLICABLE;
  double scale = 1.0;
  if (setStart && setEnd) {
    // The Moebius reparameterisation works on whole spans of [0, 1]; a periodic curve has none.
    if (d.periodic) return TW_GEOM_NOT_APPLICABLE;
    // The factor f must change the ratio of last to first weight by f^degree. With degree 2,
    // weights 1 and 4 and both wanted as 1, the ratio must shrink to a quarter, so f is 0.5. The
    // common scale below then sets the first weight.
    ReparameteriseRational(&d, std::exp(std::log(we / (wn * ws / w0)) / d.degree));
    scale = ws / w0;
  } else if (setStart) {
    scale = ws / w0;
  } else if (setEnd) {
    scale = we / wn;
  }
  // Multiplying coordinates and weights by one factor leaves the shape alone. When a single end is
  // requested, the weight at the other end is scaled along with it.
  for (double &v : d.vertices) v *= scale;
  const double newStart = VertexWeight(d, 0), newEnd = VertexWeight(d, n - 1);
  if (startWeight) *startWeight = newStart;
  if (endWeight) *endWeight = newEnd;
  if ((setStart && std::fabs(newStart - ws) > tw::kLinearTolerance) ||
      (setEnd && std::fabs(newEnd - we) > tw::kLinearTolerance))
    return TW_GEOM_NOT_APPLICABLE;
  MapKnots(&d, 0.0, last - first, first);
  d.knots.front() = first;
  d.knots.back() = last;
  return d.Replace(curve);
}

// Works on copies and creates two new curves that meet in knot value and first derivative, ready
// for TWConcatenateBCurves. A nonzero which rescales the first curve's parameters, zero those of
// the second; the other curve keeps its own. The caller owns both results, and on failure both
// tags are 0 or unset.
int TWPrepareBCurvesForJoin(int curve1, int curve2, int which, int *out1, int *out2) {
  TempCurves temp;
  int *copies[2] = {temp.Add(), temp.Add()};
  int err = QZ_ENTITY_copy(curve1, copies[0]);
  if (!err) err = QZ_ENTITY_copy(curve2, copies[1]);
  if (err) return err;
  BCurveData d[2];
  for (int i = 0; i < 2; ++i) {
    BCurve c;
    if ((err = c.Read(*copies[i])) != 0) return err;
    if (c.sf.is_rational) {
      double one = 1.0, other = 1.0;
      // With both end weights at 1, the two curves agree in weight at the join, so the shared
      // vertex is the same in homogeneous form too.
      if ((err = TWSetBCurveEndWeights(copies[i], 1, &one, 1, &other)) != 0) return err;
      TWReleaseBCurveSF(&c.sf);
      if ((err = c.Read(*copies[i])) != 0) return err;
    }
    TakeBody(&d[i], c.sf);
  }
  // The speeds are measured after the weights were set, because changing the weights also changes
  // the derivatives at the ends.
  TWVector3 t1{}, t2{};
  const double join1 = d[0].knots.back(), join2 = d[1].knots.front();
  if ((err = TWEvalCurveTangent(&t1, *copies[0], join1)) != 0 || (err = TWEvalCurveTangent(&t2, *copies[1], join2)) != 0)
    return err;
  const double l1 = TWLength(t1), l2 = TWLength(t2);
  if (l1 < tw::kLinearTolerance || l2 < tw::kLinearTolerance) return TW_GEOM_NOT_APPLICABLE;
  if (TWLength(TWCross(Unit(t1), Unit(t2))) > tw::kPointTolerance) return TW_GEOM_NOT_APPLICABLE;
  // Scaling one curve's parameter by the ratio of the speeds gives both the same first
  // derivative at the join, and its knots meet the other's exactly there.
  if (which) {
    // Stretching the parameter by k divides the speed by k. With speeds 6 and 2 the factor is 3: a
    // first curve on 0 to 1 that has to end at 5 gets the range 2 to 5 and the speed 2.
    MapKnots(&d[0], -join1, l1 / l2, join2);
    d[0].knots.back() = join2;
  } else {
    MapKnots(&d[1], -join2, l2 / l1, join1);
    d[1].knots.front() = join1;
  }
  if (d[0].rational != d[1].rational) {
    MakeRational(&d[0]);
    MakeRational(&d[1]);
  }
  *out1 = *out2 = 0;
  if ((err = d[0].Create(out1)) != 0) return err;
  if ((err = d[1].Create(out2)) != 0) {
    TWDeleteScratch(*out1);
    *out1 = 0;
  }
  return err;
}

// Replaces the curve with a B-curve that has a straight, tangent piece added at one end, and
// updates the interval. The original parameters survive: a polynomial curve on 0 to 1 with end
// speed 10, lengthened by 5 at its end, is valid from 0 to 1.5. Until the joined curve exists, a
// failure leaves the caller's curve in place.
int TWExtendCurveByTangentLine(int *curve, QZ_INTERVAL_t *interval, int atStart, double length) {
  TempCurves temp;
  int *c = temp.Add();
  int err = QZ_CURVE_make_bcurve(*curve, interval, QZ_LOGICAL_true, QZ_LOGICAL_true, tw::kLinearTolerance, c, nullptr);
  if (err) return err;
  TWPoint3 given{}, first{};
  QZ_INTERVAL_t range;
  // The converted curve is compared with the original at the start of the interval and reversed if
  // it begins elsewhere.
  if ((err = TWEvalCurvePoint(&given, *curve, interval->value[0])) != 0) return err;
  if ((err = QZ_CURVE_ask_interval(*c, &range)) != 0 || (err = TWEvalCurvePoint(&first, *c, range.value[0])) != 0)
    return err;
  if (!SamePoint(first, given) && (err = TWReverseBCurve(c)) != 0) return err;
  // The extension is joined in front of the curve; at the end the curve is turned round first.
  if (!atStart && (err = TWReverseBCurve(c)) != 0) return err;
  if ((err = QZ_CURVE_ask_interval(*c, &range)) != 0) return err;
  QZ_VECTOR_t pt[2];
  if ((err = QZ_CURVE_eval(*c, range.value[0], 1, pt)) != 0) return err;
  double p[3], along[3];
  TWWrite(pt[0], p);
  TWWrite(pt[1], along);
  if (TWVectorLength(along) < tw::kLinearTolerance) return TW_GEOM_NOT_APPLICABLE;
  // A straight piece of the given length that ends at P, running into the curve.
  int *line = temp.Add();
  QZ_INTERVAL_t lineRange;
  if ((err = TW_LINE_create(p, along, line, &lineRange)) != 0) return err;
  // The line passes through the curve's first point at parameter 0 and measures distance, so this
  // range covers the required length just before the curve.
  const QZ_INTERVAL_t pieceRange{{-length, 0.0}};
  int *piece = temp.Add();
  if ((err = QZ_CURVE_make_bcurve(*line, &pieceRange, QZ_LOGICAL_true, QZ_LOGICAL_true, tw::kPointTolerance / 10, piece,
                                  nullptr)) != 0)
    return err;
  BCurve shape;
  if ((err = shape.Read(*c)) != 0 || (err = RaiseStraightDegree(piece, shape.sf.degree)) != 0) return err;
  int *prepared[2] = {temp.Add(), temp.Add()};
  // Passing 1 rescales the straight piece and leaves the curve's own parameters as they are.
  if ((err = TWPrepareBCurvesForJoin(*piece, *c, 1, prepared[0], prepared[1])) != 0) return err;
  QZ_INTERVAL_t joinRange;
  if ((err = QZ_CURVE_ask_interval(*prepared[0], &joinRange)) != 0) return err;
  int joined = 0;
  if ((err = TWConcatenateBCurves(*prepared[0], *prepared[1], &joined)) != 0) return err;
  // From here on the caller holds the joined curve, and the remaining steps work directly on it.
  TWDeleteScratch(*curve);
  *curve = joined;
  // A join that cannot lose its vertex without bending the curve keeps it.
  if ((err = TWReduceJoinKnots(curve, &joinRange.value[1])) != 0 && err != TW_GEOM_NOT_APPLICABLE) return err;
  if (!atStart && (err = TWReverseBCurve(curve)) != 0) return err;
  return QZ_CURVE_ask_interval(*curve, interval);
}

// The caller's tolerance applies to circles and ellipses; other curves use the fixed point
// tolerance. The end points are taken from the original curve first and then imposed on the
// B-curve, so an approximation still meets its neighbours. The interval is overwritten with that
// of the B-curve.
int TWMakeBCurveOfCurveInterval(int curve, QZ_INTERVAL_t *interval, double tolerance, int *bcurve, int *exact) {
  TWPoint3 p0{}, p1{};
  int err = TWEvalCurveEndPoints(curve, interval, &p0, &p1);
  if (err) return err;
  QZ_class_t klass = 0;
  if ((err = QZ_ENTITY_ask_class(curve, &klass)) != 0) return err;
  const bool conic = klass == QZ_CLASS_circle || klass == QZ_CLASS_ellipse;
  QZ_logical_t isExact = QZ_LOGICAL_false;
  *bcurve = 0;
  if ((err = QZ_CURVE_make_bcurve(curve, interval, QZ_LOGICAL_true, QZ_LOGICAL_true,
                                  conic ? tolerance : tw::kPointTolerance, bcurve, &isExact)) != 0)
    return err;
  if (exact) *exact = isExact ? 1 : 0;
  if ((err = TWClampBCurveEnds(bcurve, p0, p1)) != 0) return err;
  return QZ_CURVE_ask_interval(*bcurve, interval);
}

// Lines, circles and ellipses stay what they are, copied or reversed; other curves become
// B-curves. The result runs from the edge's start to its end, or the other way if reversed is set,
// and the interval covers the edge in that direction. The caller owns the curve.
int TWMakeBCurveOfEdge(int edge, int reversed, int *out, QZ_INTERVAL_t *interval) {
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t range;
  QZ_logical_t along = QZ_LOGICAL_true;
  int err = QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, ends, &range, &along);
  if (err) return err;
  if (!curve) return TW_GEOM_NOT_APPLICABLE;
  // The curve must be turned if it agrees with the edge but the reverse is wanted, or if it
  // opposes the edge and the edge's own direction is wanted. In the other two cases the directions
  // already match.
  const bool turn = static_cast<bool>(along) == static_cast<bool>(reversed);
  TWPoint3 start{}, end{};
  if ((err = TWGetEdgeStartPoint(&start, edge)) != 0 || (err = TWGetEdgeEndPoint(&end, edge)) != 0) return err;
  TempCurves temp;
  int *result = temp.Add();
  if (klass == QZ_CLASS_circle && turn) err = TWMakeReversedCircle(result, curve);
  else if (klass == QZ_CLASS_ellipse && turn) err = TWMakeReversedEllipse(result, curve);
  else if (klass == QZ_CLASS_line && turn) err = QZ_CURVE_make_curve_reversed(curve, result);
  else if (klass == QZ_CLASS_line || klass == QZ_CLASS_circle || klass == QZ_CLASS_ellipse)
    err = QZ_ENTITY_copy(curve, result);
  else {
    err = QZ_CURVE_make_bcurve(curve, &range, QZ_LOGICAL_true, QZ_LOGICAL_true, tw::kPointTolerance / 10, result,
                               nullptr);
    TWPoint3 curveStart{}, first{};
    QZ_INTERVAL_t own;
    if (!err) err = TWEvalCurvePoint(&curveStart, curve, range.value[0]);
    if (!err) err = QZ_CURVE_ask_interval(*result, &own);
    if (!err) err = TWEvalCurvePoint(&first, *result, own.value[0]);
    if (!err && TWDistance(first, curveStart) > tw::kPointTolerance) err = TWReverseBCurve(result);
    // The ends are fixed while the B-curve still runs like the original curve, so the edge's end
    // points are swapped when that curve opposes the edge. The turn comes afterwards.
    if (!err) err = along ? TWClampBCurveEnds(result, start, end) : TWClampBCurveEnds(result, end, start);
    if (!err && turn) err = TWReverseBCurve(result);
  }
  if (err) return err;
  double t0 = 0, t1 = 0;
  if ((err = TWGetCurveParameterAtPoint(*result, reversed ? end : start, &t0)) != 0 ||
      (err = TWGetCurveParameterAtPoint(*result, reversed ? start : end, &t1)) != 0)
    return err;
  // This also covers an arc across the seam: on a circle, a start at 5 and an end at 1 become 5
  // and 1 + 2 pi.
  if (t1 <= t0) {
    // A closed curve goes once round.
    QZ_INTERVAL_t own;
    if ((err = QZ_CURVE_ask_interval(*result, &own)) != 0) return err;
    t1 += own.value[1] - own.value[0];
  }
  *interval = QZ_INTERVAL_t{{t0, t1}};
  *out = temp.Release(*result);
  return 0;
}

// A negative fin runs against its edge, so the curve is requested reversed and follows the fin.
int TWMakeBCurveOfFin(int fin, int *out, QZ_INTERVAL_t *interval) {
  QZ_tag_t edge = 0;
  QZ_logical_t positive = QZ_LOGICAL_true;
  int err = QZ_FIN_ask_edge(fin, &edge);
  if (!err) err = QZ_FIN_is_positive(fin, &positive);
  if (err) return err;
  return TWMakeBCurveOfEdge(edge, positive ? 0 : 1, out, interval);
}

namespace {

// The kernel's B-surface as the spline library's record; a periodic surface has no sides.
int ReadBSurface(int surface, TWGBSurface *out) {
  QZ_BSURF_sf_t sf{};
  int err = QZ_BSURF_ask(surface, &sf);
  if (err) return err;
  const int dim = sf.vertex_dim;
  // Nothing frees this record automatically, so it is released both on this early return and at
  // the end.
  if (sf.is_u_periodic || sf.is_v_periodic || dim != (sf.is_rational ? 4 : 3)) {
    TWReleaseBSurfSF(&sf);
    return TW_GEOM_NOT_APPLICABLE;
  }
  out->uDegree = sf.u_degree;
  out->vDegree = sf.v_degree;
  out->nu = sf.n_u_vertices;
  out->nv = sf.n_v_vertices;
  out->rational = sf.is_rational;
  const size_t count = static_cast<size_t>(sf.n_u_vertices) * sf.n_v_vertices;
  // The spline record holds four doubles per vertex whatever the surface type. Filling with 1.0
  // first gives polynomial vertices the weight 1 when their three coordinates are copied in.
  out->vertices.resize(4 * count, 1.0);
  for (size_t i = 0; i < count; ++i) std::copy_n(sf.vertex + dim * i, dim, &out->vertices[4 * i]);
  // Writes a knot as often as its multiplicity says, since the spline library wants the flat list.
  // It appends, so the knot lists passed in must be empty.
  auto expand = [](int n, const int *mults, const double *knots, std::vector<double> *full) {
    for (int i = 0; i < n; ++i) full->insert(full->end(), mults[i], knots[i]);
  };
  expand(sf.n_u_knots, sf.u_knot_mult, sf.u_knot, &out->uKnots);
  expand(sf.n_v_knots, sf.v_knot_mult, sf.v_knot, &out->vKnots);
  TWReleaseBSurfSF(&sf);
  return 0;
}

int CreateBSurface(const TWGBSurface &s, int *out) {
  const int dim = s.rational ? 4 : 3;
  std::vector<double> vertices;
  for (size_t i = 0; i < s.vertices.size(); i += 4) vertices.insert(vertices.end(), &s.vertices[i], &s.vertices[i] + dim);
  // The reverse of the expansion: 0, 0, 0, 1, 1, 1 becomes knots 0, 1 with multiplicities 3, 3.
  // Equality is exact, so knots that differ by rounding remain separate knots.
  auto compress = [](const std::vector<double> &full, std::vector<double> *knots, std::vector<int> *mults) {
    for (double k : full) {
      if (!knots->empty() && knots->back() == k) ++mults->back();
      else knots->push_back(k), mults->push_back(1);
    }
  };
  std::vector<double> uKnots, vKnots;
  std::vector<int> uMults, vMults;
  compress(s.uKnots, &uKnots, &uMults);
  compress(s.vKnots, &vKnots, &vMults);
  const QZ_BSURF_sf_t sf{.u_degree = s.uDegree,
                         .v_degree = s.vDegree,
                         .n_u_vertices = s.nu,
                         .n_v_vertices = s.nv,
                         .vertex_dim = dim,
                         .is_rational = s.rational ? QZ_LOGICAL_true : QZ_LOGICAL_false,
                         .vertex = vertices.data(),
                         .form = QZ_BCURVE_form_unset_c,
                         .n_u_knots = static_cast<int>(uKnots.size()),
                         .n_v_knots = static_cast<int>(vKnots.size()),
                         .u_knot_mult = uMults.data(),
                         .v_knot_mult = vMults.data(),
                         .u_knot = uKnots.data(),
                         .v_knot = vKnots.data(),
                         .u_knot_type = QZ_knot_unset_c,
                         .v_knot_type = QZ_knot_unset_c,
                         .is_u_periodic = QZ_LOGICAL_false,
                         .is_v_periodic = QZ_LOGICAL_false,
                         .is_u_closed = QZ_LOGICAL_false,
                         .is_v_closed = QZ_LOGICAL_false,
                         .self_intersecting = QZ_LOGICAL_false,
                         .convexity = QZ_LOGICAL_false};
  return QZ_BSURF_create(&sf, out);
}

}  // namespace

// Note the parameter order: side2 comes before side1. Amounts within the linear tolerance of zero
// are skipped, and if none is left the surface keeps its tag. Sides are handled one after another,
// so a later one works on the already changed surface.
int TWEditBSplineSurfaceSides(int *surface, double side0, double side2, double side1, double side3) {
  QZ_class_t klass = 0;
  int err = QZ_ENTITY_ask_class(*surface, &klass);
  if (err) return err;
  // Only B-surfaces have sides to move.
  if (klass != QZ_CLASS_bsurf) return 0;
  TWGBSurface s;
  if ((err = ReadBSurface(*surface, &s)) != 0) return err;
  const double amounts[4] = {side0, side1, side2, side3};
  bool changed = false;
  for (int side = TWG_SIDE_U_LOW; side <= TWG_SIDE_V_HIGH; ++side) {
    if (std::fabs(amounts[side]) <= tw::kLinearTolerance) continue;
    if (TWGExtendBSurfaceSide(&s, side, amounts[side]) != TWG_OK) return TW_GEOM_NOT_APPLICABLE;
    changed = true;
  }
  if (!changed) return 0;
  // The caller's surface goes only once its replacement exists.
  int edited = 0;
  if ((err = CreateBSurface(s, &edited)) != 0) return err;
  TWDeleteScratch(*surface);
  *surface = edited;
  return 0;
}

void TWMonikerRefEntry_construct(TWMonikerRefEntry *entry) {
  entry->edge = 0;
  entry->bag = 0;
}

// Frees the bag but not the entry itself. The cleared field makes a second call do nothing.
void TWMonikerRefEntry_destroy(TWMonikerRefEntry *entry) {
  if (!entry || !entry->bag) return;
  KrMMNKRReleaseBag(&entry->bag);
  entry->bag = 0;
}

// The position starts at the origin, which cannot be told from a real point there, unlike the
// unset points of TWInitRoundChainRecord.
void TWInitVariableRadiusPoint(KrMEdgeRadiusPoint *point) {
  point->vertex = 0;
  point->parameter = -1.0;
  point->position = TWMathMakePoint(0.0, 0.0, 0.0);
  point->radius = -1.0;
  point->arcLength = -1.0;
}

void TWInitRoundChainRecord(KrMRoundPointInput *input) {
  input->given = 0;
  TWMakeUnsetPoint(&input->position);
  input->radius = -1.0;
  TWMakeUnsetPoint(&input->edgePosition);
  input->distance = -1.0;
  input->edge = 0;
}

// ---- planes and classification --------------------------------------------------------------

namespace {

// The plane needs a reference direction square to its normal. The cross product with Y is used
// unless the normal is within 30 degrees of Y, where it gets short; X then serves instead. A
// normal of (0, 1, 0) leads to the reference (0, 0, 1). The normal must not be zero.
int PlaneThrough(const TWPoint3 &at, const TWVector3 &normal, int *plane) {
  const TWVector3 n = Unit(normal);
  TWVector3 r = TWCross(TWVector3{0, 1, 0}, n);
  if (TWLength(r) < 0.5) r = TWCross(TWVector3{1, 0, 0}, n);
  QZ_PLANE_sf_t sf{{TWToKernel(at), TWToKernel(n), TWToKernel(Unit(r))}};
  return QZ_PLANE_create(&sf, plane);
}

}  // namespace

// The normal points into the edge at both ends, which is why the tangent is negated at the end.
int TWMakePlaneAtEdgeEnd(int edge, int atStart, int *plane) {
  TWPoint3 p{};
  TWVector3 t{};
  int err = atStart ? TWGetEdgeStartPoint(&p, edge) : TWGetEdgeEndPoint(&p, edge);
  if (!err) err = TWGetEdgeTangentAtPoint(edge, p, &t);
  if (err) return err;
  return PlaneThrough(p, atStart ? t : -t, plane);
}

// Builds the plane that halves the corner between two edges at the vertex where edgeA starts or
// ends. The tangents are arranged as one path that arrives along B and leaves along A. Arriving
// along (0, 1, 0) and leaving along (1, 0, 0) gives a normal along (-1, -1, 0).
int TWMakeMitrePlaneAtCommonVertex(int edgeA, int edgeB, int atStart, int *plane) {
  QZ_tag_t a[2] = {0, 0}, b[2] = {0, 0};
  int err = QZ_EDGE_ask_vertices(edgeA, a);
  if (!err) err = QZ_EDGE_ask_vertices(edgeB, b);
  if (err) return err;
  const QZ_tag_t v = atStart ? a[0] : a[1];
  if (!v || (b[0] != v && b[1] != v)) return TW_GEOM_NOT_APPLICABLE;
  double vertex[3];
  if ((err = TWGetVertexPoint(v, vertex)) != 0) return err;
  const TWPoint3 p = TWPointFrom(vertex);
  TWVector3 ta{}, tb{};
  if ((err = TWGetEdgeTangentAtPoint(edgeA, p, &ta)) != 0 || (err = TWGetEdgeTangentAtPoint(edgeB, p, &tb)) != 0)
    return err;
  if (a[1] == v && a[0] != v) ta = -ta;  // away from the vertex along A
  if (b[0] == v && b[1] != v) tb = -tb;  // toward the vertex along B
  ta = Unit(ta);
  tb = Unit(tb);
  const TWVector3 n = -(ta + tb);
  // If both edges leave the vertex in the same direction the sum vanishes, and the plane is set
  // square to edgeA instead.
  return PlaneThrough(p, TWLength(n) < tw::kLinearTolerance ? ta : n, plane);
}

// Compares the two face normals at the middle of the edge. Class 3 is the starting value and
// remains for an edge without exactly two fins, where the return value is still 0. Otherwise the
// sign of w decides, and curvature settles edges where the faces meet almost smoothly.
int TWClassifyEdgeConvexity(int edge, int *klass) {
  *klass = 3;
  int n = 0;
  TWKernelArray<QZ_tag_t> fins;
  int err = QZ_EDGE_ask_fins(edge, &n, fins.out());
  if (err || n != 2) return err;
  QZ_logical_t positive = QZ_LOGICAL_false;
  // The first face is the one on the positive fin. Swapping the two faces would reverse the sign
  // of w and so the class.
  if ((err = QZ_FIN_is_positive(fins[0], &positive)) != 0) return err;
  int f1 = 0, f2 = 0;
  if ((err = TWGetFinFace(fins[positive ? 0 : 1], &f1)) != 0 || (err = TWGetFinFace(fins[positive ? 1 : 0], &f2)))
    return err;
  QZ_tag_t curve = 0;
  QZ_class_t curveClass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval;
  QZ_logical_t along = QZ_LOGICAL_true;
  if ((err = QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &curveClass, ends, &interval, &along)) != 0)
    return err;
  TWPoint3 m{};
  TWVector3 t{}, n1{}, n2{};
  double k1 = 0, k2 = 0;
  if ((err = TWEvalCurvePoint(&m, curve, 0.5 * (interval.value[0] + interval.value[1]))) != 0 ||
      (err = TWGetEdgeTangentAtPoint(edge, m, &t)) != 0)
    return err;
  t = Unit(t);
  if ((err = TWEvalFaceNormalCurvature(f1, m, t, &n1, &k1)) != 0 ||
      (err = TWEvalFaceNormalCurvature(f2, m, -t, &n2, &k2)) != 0)
    return err;
  // For unit normals this is the sine of the angle between them, signed by the edge direction.
  // Normals (0,0,1) and (0,-1,0) with tangent (1,0,0) give 1, hence class 1.
  const double w = TWDot(TWCross(n1, n2), t);
  // The band treated as smooth widens with the curvature, because on strongly curved faces a small
  // error in position already turns the normal noticeably.
  const double g = std::max(std::sqrt((std::fabs(k1) + std::fabs(k2)) * 0.5 * tw::kLinearTolerance),
                            tw::kParallelTolerance);
  if (w < -g) {
    *klass = 2;
  } else if (w > g) {
    *klass = 1;
  } else {
    const double mm = tw::kParallelTolerance / tw::kLinearTolerance;
    // With the normals on the same side, class 2 needs one curvature below -mm while the other is
    // below mm; the remaining cases are class 1. With opposite normals the mean curvature decides.
    if (TWDot(n1, n2) > 0) {
      if (k1 > mm && k2 > -mm) *klass = 1;
      else if ((k1 < mm && k2 < -mm) || (k1 < -mm && k2 < mm)) *klass = 2;
      else *klass = 1;
    } else {
      *klass = (k1 + k2) / 2 < -mm ? 1 : 2;
    }
  }
  return 0;
}

// ---- lines, boxes, tables -------------------------------------------------------------------

int TWIntersectLineWithSurfaceNearest(const TWPoint3 &point, const TWVector3 &direction, int surface, int *found,
                                      TWPoint3 *out) {
  // Unlike most functions here, this returns 1 for success and 0 for failure. A line that misses
  // the surface is a success with found set to 0, and out is then not written. The line extends
  // both ways, so a hit behind the point counts as well.
  double at[3], along[3];
  TWWrite(point, at), TWWrite(direction, along);
  QZ_tag_t line = 0;
  QZ_INTERVAL_t interval;
  if (TW_LINE_create(at, along, &line, &interval) != 0) return 0;
  int n = 0;
  TWKernelArray<QZ_VECTOR_t> points;
  const int err = QZ_SURF_intersect_curve(surface, line, &interval, nullptr, &n, points.out(), nullptr, nullptr, nullptr);
  TWDeleteScratch(line);
  if (err) return 0;
  *found = n > 0;
  // The negative value marks that no hit has been recorded yet, so the first one is accepted at
  // whatever distance.
  double best = -1;
  for (int i = 0; i < n; ++i) {
    const TWPoint3 p = TWPointFrom(points[i]);
    const double dist = TWDistance(p, point);
    if (best < 0 || dist < best) {
      best = dist;
      *out = p;
    }
  }
  return 1;
}

int TWLineLeavesSheetFace(int sheet, int mode, const TWPointAndVector *pb, const double a[3], const double line[3],
                          int *flag, double *midPoint) {
  int type = 0;
  int err = QZ_BODY_ask_type(sheet, &type);
  if (err) return err;
  constexpr int kNotASheet = 546;
  if (type != QZ_BODY_type_sheet_c) return kNotASheet;
  // The surface has to be present before the face's middle point and normal can be computed below.
  if ((err = TWAttachMissingFaceSurfaces(sheet)) != 0) return err;
  QZ_tag_t face = 0;
  if ((err = QZ_BODY_ask_first_face(sheet, &face)) != 0) return err;
  double mid[3] = {0, 0, 0}, n[3] = {0, 0, 0};
  if ((err = TWGetFaceMidPointAndNormal(face, mid, n)) != 0) return err;
  TAG_LIST fins;
  if (!query_topology(face, QZ_CLASS_fin, &fins)) return TW_E_FAIL;
  QZ_tag_t l = 0;
  QZ_INTERVAL_t lineInterval;
  if ((err = TW_LINE_create(pb->p, line, &l, &lineInterval)) != 0) return err;
  // This result stands if the loop finishes without a hit. Fins whose geometry or intersection
  // cannot be computed are passed over like those the line misses.
  err = TW_PERPENDICULAR;  // no fin meets the line
  for (int i = 0; i < fins.count(); ++i) {
    const int fin = fins[i];
    if (!fin) continue;
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t interval;
    QZ_logical_t sense = QZ_LOGICAL_true, positive = QZ_LOGICAL_true;
    int hits = 0;
    TWKernelArray<double> params;
    if (QZ_FIN_ask_geometry(fin, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense) != 0 ||
        QZ_CURVE_intersect_curve(curve, &interval, l, &lineInterval, nullptr, &hits, nullptr, params.out(), nullptr,
                                 nullptr) != 0 ||
        hits == 0)
      continue;
    // The first fin with a hit settles the answer. Its tangent is turned to follow the fin, and
    // the normal crossed with it gives a direction in the face square to the boundary, which is
    // compared with the reference c.
    TWVector3 t{};
    if ((err = TWEvalCurveTangent(&t, curve, params[0])) != 0) break;
    if ((err = QZ_FIN_is_positive(fin, &positive)) != 0) break;
    if (!positive) t = -t;
    TWVector3 c = TWCross(TWVectorFrom(pb->b), TWVectorFrom(a));
    if (mode == 1) c = -c;
    *flag = TWDot(TWCross(TWVectorFrom(n), t), c) < tw::kLinearTolerance ? 1 : 0;
    err = 0;
    break;
  }
  // Errors inside the loop break out rather than return, so the temporary line is deleted on those
  // paths too.
  TWDeleteScratch(l);
  if (midPoint) TWCopyXYZ(midPoint, mid);
  return err;
}

namespace {

// A box stores its low corner in slots 0 to 2 and its high corner in 3 to 5. One without thickness
// in some direction is reported as not applicable, although its numbers have been written.
int BoxResult(double out[6]) {
  for (int i = 0; i < 3; ++i)
    if (out[i + 3] <= out[i]) return TW_GEOM_NOT_APPLICABLE;
  return 0;
}

}  // namespace

// Boxes that merely touch do not intersect: x ranges 0 to 2 and 2 to 3 leave 2 to 2, which has no
// thickness.
int TWIntersectBoxes(const double a[6], const double b[6], double out[6]) {
  for (int i = 0; i < 3; ++i) {
    out[i] = std::max(a[i], b[i]);
    out[i + 3] = std::min(a[i + 3], b[i + 3]);
  }
  return BoxResult(out);
}

// The result also covers the gap between boxes that lie apart.
int TWUniteBoxes(const double a[6], const double b[6], double out[6]) {
  for (int i = 0; i < 3; ++i) {
    out[i] = std::min(a[i], b[i]);
    out[i + 3] = std::max(a[i + 3], b[i + 3]);
  }
  return BoxResult(out);
}

double TWDiagonalOfTwoBoxes(const QZ_BOX_t &a, const QZ_BOX_t &b, double united[6]) {
  // The status of the union is ignored on purpose, because a flat box still has a diagonal:
  // corners (0,0,0) and (3,4,0) give 5.
  double box[6];
  (void)TWUniteBoxes(a.coord, b.coord, box);
  if (united) std::copy(box, box + 6, united);
  const double d[3] = {box[3] - box[0], box[4] - box[1], box[5] - box[2]};
  return TWVectorLength(d);
}

// Here box receives the union of the two boxes, while secondBox, if given, receives the box of
// entity2 alone.
int TWGetBoxOfTwoEntities(int entity1, int entity2, double *diagonal, double box[6], double secondBox[6]) {
  QZ_BOX_t a, b;
  int err = QZ_TOPOL_find_box(entity1, &a);
  if (!err) err = QZ_TOPOL_find_box(entity2, &b);
  if (err) return err;
  if (secondBox) std::copy(b.coord, b.coord + 6, secondBox);
  *diagonal = TWDiagonalOfTwoBoxes(a, b, box);
  return 0;
}

// With duplicate keys the first match wins. A null table is treated as empty and gives -1.
int TWFindPairIndexByFirst(int key, const int (*pairs)[2], int count) {
  for (int i = 0; pairs && i < count; ++i)
    if (pairs[i][0] == key) return i;
  return -1;
}
