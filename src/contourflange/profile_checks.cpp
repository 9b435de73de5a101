/*
 * Checks a wire profile for a contour flange and rounds its corners into arcs, with temporary
 * markers on the vertices carrying the results from step to step. Classification stores each
 * corner's turning sense; the segment check and the rounding read it back, so it has to run before
 * them. The segment check works out setbacks from sharp corners and therefore belongs ahead of the
 * rounding. Start and end markers are put on separately, and classification does not overwrite
 * them on free ends because it marks only vertices with two edges. Failures travel as plain status
 * values or inside the caller's outcome, and a second table turns some of them into user codes.
 */
#include "contourflange/profile_checks.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "base/kernel_array.h"
#include "contourflange/wire_corner.h"
#include "kernelaccess/face_normals.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/marker_attributes.h"

namespace {

TWVector3 V(const double v[3]) { return TWVector3{v[0], v[1], v[2]}; }

// A vector no longer than the linear tolerance comes back as it is instead of being divided by
// nearly zero, so the result is not guaranteed to have length 1.
TWVector3 Unit(const TWVector3 &v) {
  const double n = TWMathLength(v);
  return n > tw::kLinearTolerance ? TWVector3{v.x / n, v.y / n, v.z / n} : v;
}

// Returns 0 when the edge has no curve or a query fails, which the curve check then treats as an
// unsupported class.
int CurveClass(int edge) {
  int curve = 0;
  QZ_class_t klass = 0;
  if (QZ_EDGE_ask_curve(edge, &curve) != QZ_ERROR_no_errors || !curve ||
      QZ_ENTITY_ask_class(curve, &klass) != QZ_ERROR_no_errors)
    return 0;
  return klass;
}

// The two arrays run in parallel: starts[i] is true when edges[i] begins at the vertex, and n is
// the length of both.
struct VertexEdges {
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<QZ_logical_t> starts;
  int n = 0;
};

bool AskVertexEdges(int vertex, VertexEdges *out) {
  return QZ_VERTEX_ask_oriented_edges(vertex, &out->n, out->edges.out(), out->starts.out()) == QZ_ERROR_no_errors;
}

// Stores the status in the caller's outcome and returns a copy of it, so the argument and the
// return value report the same failure.
PartOutcome Fail(PartOutcome *outcome, int status) {
  outcome->SetStatus(status);
  return *outcome;
}

// The vertex's two edges as (edge ending there, edge starting there); false
// when the vertex has not two edges or both run the same way through it.
bool IncomingOutgoing(int vertex, int *incoming, int *outgoing) {
  VertexEdges ve;
  if (!AskVertexEdges(vertex, &ve) || ve.n != 2 || ve.starts[0] == ve.starts[1]) return false;
  *incoming = ve.starts[0] ? ve.edges[1] : ve.edges[0];
  *outgoing = ve.starts[0] ? ve.edges[0] : ve.edges[1];
  return true;
}

}  // namespace

bool TWSMIsProfileEdgeCurveSupported(int edge, bool allowEllipse) {
  const int klass = CurveClass(edge);
  return klass == QZ_CLASS_line || klass == QZ_CLASS_circle || (allowEllipse && klass == QZ_CLASS_ellipse);
}

// The angle is written only after both tangents are known, so a caller must give it a starting
// value. Without a direction the work ends at the angle and the class stays unclassified.
int TWSMClassifyProfileVertex(int vertex, double *angle, const double *direction, int *vertexClass) {
  *vertexClass = TWSMProfileUnclassified;
  double p[3];
  if (const int st = TWGetVertexPoint(vertex, p); st != 0) return st;
  VertexEdges ve;
  if (!AskVertexEdges(vertex, &ve)) return TW_E_FAIL;
  if (ve.n != 2) return 10;
  int incoming = 0, outgoing = 0;
  if (!IncomingOutgoing(vertex, &incoming, &outgoing)) return TW_OK;
  double a[3], b[3];
  if (TWGetEdgeTangentAtVertex(incoming, vertex, a) != 0 || TWGetEdgeTangentAtVertex(outgoing, vertex, b) != 0)
    return TW_E_FAIL;
  // The incoming tangent is reversed so that both vectors lead away from the vertex. Tangents
  // (1,0,0) and (1,0,0) give a cosine of -1 and the angle pi; (1,0,0) followed by (0,1,0) gives 0
  // and pi/2.
  const TWVector3 A = Unit(TWVector3{-a[0], -a[1], -a[2]}), B = Unit(V(b));
  // Rounding can push the product of two unit vectors slightly past 1, where acos would return
  // NaN.
  const double c = std::clamp(TWDot(A, B), -1.0, 1.0);
  *angle = std::acos(c);
  if (!direction) return TW_OK;
  // Two classes closer than this in the cosine of their angle are the same turn.
  if (std::fabs(c + 1) < tw::kParallelTolerance) {
    *vertexClass = TWSMProfileTangent;
  } else if (std::fabs(1 - c) < tw::kParallelTolerance) {
    *vertexClass = TWSMProfileFoldBack;
  } else {
    // With direction (0,0,1), incoming (1,0,0) and outgoing (0,1,0), the cross product is (0,0,1)
    // and the corner is positive; outgoing (0,-1,0) makes it negative. A product of exactly 0,
    // when the direction lies in the plane of the two edges, leaves the vertex unclassified.
    const double s = TWDot(Unit(TWCross(B, A)), V(direction));
    if (s > 0) *vertexClass = TWSMProfileCornerPositive;
    if (s < 0) *vertexClass = TWSMProfileCornerNegative;
  }
  return TW_OK;
}

bool TWSMGetProfileCornerAngle(double *angle, int vertex) {
  *angle = 0;
  VertexEdges ve;
  if (!AskVertexEdges(vertex, &ve) || ve.n != 2) return false;
  int klass = 0;
  // The null direction asks for the angle alone, so the class returned here carries no
  // information.
  return TWSMClassifyProfileVertex(vertex, angle, nullptr, &klass) == TW_OK;
}

PartOutcome TWSMClassifyProfileVertices(PartOutcome *outcome, int profile, TWVector3 direction, bool allowEllipse) {
  outcome->SetStatus(TW_OK);
  TWKernelArray<QZ_tag_t> vertices;
  if (QZ_BODY_ask_vertices(profile, vertices.count_out(), vertices.out()) != QZ_ERROR_no_errors)
    return Fail(outcome, TW_E_FAIL);
  const double dir[3] = {direction.x, direction.y, direction.z};
  for (QZ_tag_t vertex : vertices.span()) {
    VertexEdges ve;
    if (!AskVertexEdges(vertex, &ve) || ve.n == 0 || ve.n > 2) return Fail(outcome, TW_E_FAIL);
    if (!TWSMIsProfileEdgeCurveSupported(ve.edges[ve.n - 1], allowEllipse)) return Fail(outcome, TW_E_INVALIDARG);
    // A free end has no corner to classify and gets no marker from this loop.
    if (ve.n == 1) continue;
    double angle = 0;
    int klass = 0;
    if (TWSMClassifyProfileVertex(vertex, &angle, dir, &klass) != TW_OK) return Fail(outcome, TW_E_FAIL);
    // This turns away both a fold back and an unclassified vertex. Markers already put on earlier
    // vertices stay there after the failure.
    if (klass != TWSMProfileCornerPositive && klass != TWSMProfileCornerNegative && klass != TWSMProfileTangent)
      return Fail(outcome, TW_E_FAIL);
    if (const int st = KrMSMPutAttribute(vertex, klass); st < 0) return Fail(outcome, st);
  }
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_BODY_ask_edges(profile, edges.count_out(), edges.out()) != QZ_ERROR_no_errors) return Fail(outcome, TW_E_FAIL);
  // Each straight edge is compared with all the others, so the kernel queries grow with the square
  // of the edge count.
  for (QZ_tag_t edge : edges.span()) {
    if (!TWVYIsLinearEdge(edge)) continue;
    QZ_tag_t ends[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(edge, ends) != QZ_ERROR_no_errors) return Fail(outcome, TW_E_FAIL);
    for (QZ_tag_t other : edges.span()) {
      if (other == edge) continue;
      QZ_tag_t o[2] = {0, 0};
      if (QZ_EDGE_ask_vertices(other, o) != QZ_ERROR_no_errors) return Fail(outcome, TW_E_FAIL);
      // Each end is tested for zero first, otherwise two edges that both lack a vertex would seem
      // to share one.
      const bool shares =
          (ends[0] && (ends[0] == o[0] || ends[0] == o[1])) || (ends[1] && (ends[1] == o[0] || ends[1] == o[1]));
      // Two straight edges running on in line were accepted as tangent in the vertex loop; this is
      // where they are refused.
      if (shares && TWSMAreLinearEdgesCollinear(edge, other)) return Fail(outcome, TWSM_CF_COLLINEAR_SEGMENTS);
    }
  }
  return *outcome;
}

double TWSMProfileCornerRadius(int vertexClass, double bendRadius, double thickness, int radiiSwapped) {
  // Exchanging the radii flips the choice. With radius 2 and thickness 1, a negative corner gets
  // 3, or 2 when swapped, and a positive one 2, or 3 when swapped. Any class other than negative
  // is handled like positive.
  const bool outer = (vertexClass == TWSMProfileCornerNegative) != (radiiSwapped != 0);
  return outer ? bendRadius + thickness : bendRadius;
}

PartOutcome TWSMCheckProfileSegmentsForBends(PartOutcome *outcome, int profile, double bendRadius, double thickness,
                                             int radiiSwapped, int startUsesInnerRadius, double startBendAngle) {
  outcome->SetStatus(TW_OK);
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_BODY_ask_edges(profile, edges.count_out(), edges.out()) != QZ_ERROR_no_errors || edges.count() == 0)
    return Fail(outcome, TW_E_INVALIDARG);
  for (QZ_tag_t edge : edges.span()) {
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t interval{};
    QZ_logical_t sense = 1;
    if (QZ_EDGE_ask_geometry(edge, 1, &curve, &klass, ends, &interval, &sense) != QZ_ERROR_no_errors)
      return Fail(outcome, TW_E_FAIL);
    // Only straight segments lose length to the bends, so arcs and ellipses are not measured.
    if (klass != QZ_CLASS_line) continue;
    // For a line the width of the parameter interval serves directly as the segment's length.
    const double length = interval.value[1] - interval.value[0];
    QZ_tag_t vertices[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(edge, vertices) != QZ_ERROR_no_errors) return Fail(outcome, TW_E_FAIL);
    double setbacks = 0;
    for (QZ_tag_t vertex : vertices) {
      int marker = 0;
      // Unmarked vertices add no setback, and neither do tangent or end markers, which match no
      // branch below.
      if (!vertex || !KrMSMGetAttribute(vertex, &marker)) continue;
      if (marker == TWSMProfileStartVertex) {
        // The start bend is given by the angle it turns through, so half of it goes straight into
        // the tangent, unlike the corner angle below, which is first taken from pi.
        setbacks += std::tan(startBendAngle / 2) * (startUsesInnerRadius ? bendRadius : bendRadius + thickness);
      } else if (marker == TWSMProfileCornerPositive || marker == TWSMProfileCornerNegative) {
        double angle = 0;
        if (!TWSMGetProfileCornerAngle(&angle, vertex)) return Fail(outcome, TW_E_FAIL);
        // A bend of radius r uses up r * tan(turn / 2) of each wall, the turn being pi less the
        // angle between the edges. At a right angle the tangent is 1: with radius 2 and thickness
        // 1, unswapped, a positive corner takes 2 and a negative one 3, so a segment between them
        // must be longer than 5.
        setbacks +=
            std::tan((tw::kPi - angle) / 2) * TWSMProfileCornerRadius(marker, bendRadius, thickness, radiiSwapped);
      }
    }
    // The tolerance is added to the setbacks so that a segment used up exactly by its bends is
    // refused too.
    if (setbacks + tw::kLinearTolerance > length) return Fail(outcome, TWSM_CF_SEGMENT_TOO_SHORT);
  }
  return *outcome;
}

int TWSMCheckProfileArcRadius(const TAG_LIST &edges, TWVector3 direction, int side, double minimumRadius) {
  for (int i = 0; i < edges.count(); ++i) {
    const int edge = edges[i];
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    if (QZ_EDGE_ask_curve(edge, &curve) != QZ_ERROR_no_errors || !curve ||
        QZ_ENTITY_ask_class(curve, &klass) != QZ_ERROR_no_errors)
      return TW_E_FAIL;
    if (klass != QZ_CLASS_circle) continue;
    QZ_tag_t vertices[2] = {0, 0};
    QZ_CIRCLE_sf_t circle{};
    double p[3], t[3];
    // The arc is judged at its first vertex alone, so a full circle without vertices ends in a
    // failure here.
    if (QZ_EDGE_ask_vertices(edge, vertices) != QZ_ERROR_no_errors || !vertices[0] ||
        TWGetVertexPoint(vertices[0], p) != 0 || TWGetEdgeTangentAtVertex(edge, vertices[0], t) != 0 ||
        QZ_CIRCLE_ask(curve, &circle) != QZ_ERROR_no_errors)
      return TW_E_FAIL;
    const double *c = circle.basis_set.location.coord;
    const TWVector3 toCentre = Unit(TWVector3{c[0] - p[0], c[1] - p[1], c[2] - p[2]});
    // Material lies along (direction x t) for side 2 and against it for side 1;
    // the arc's concave side faces the material when its centre lies there too.
    const double towards = TWDot(TWCross(direction, Unit(V(t))), toCentre);
    // With direction (0,0,1) and tangent (1,0,0) the cross product is (0,1,0), so a centre on the
    // +y side is concave to the material for side 2 and not for side 1. Any side value other than
    // 2 is handled as 1.
    const bool concaveToMaterial = side == 2 ? towards > 0 : towards < 0;
    // A radius equal to the minimum is refused as well, since the difference must reach the linear
    // tolerance.
    if (concaveToMaterial && circle.radius - minimumRadius < tw::kLinearTolerance) return TWSM_CF_ARC_TOO_TIGHT;
  }
  return TW_OK;
}

PartOutcome TWSMBlendMarkedProfileVertices(PartOutcome *outcome, int profile, double bendRadius, double thickness,
                                           int radiiSwapped) {
  outcome->SetStatus(TW_OK);
  TWKernelArray<QZ_tag_t> vertices;
  if (QZ_BODY_ask_vertices(profile, vertices.count_out(), vertices.out()) != QZ_ERROR_no_errors ||
      vertices.count() == 0)
    return Fail(outcome, TW_E_INVALIDARG);
  // The clamp comes before the thickness is added, so even a bend radius of zero leaves a small
  // positive radius for the corners that use it alone.
  const double radius = TWSMClampToMinimumLength(bendRadius);
  // The kernel renumbers nothing here, but the rounding changes the vertex
  // list: take the corners first.
  std::vector<std::pair<int, int>> corners;
  for (QZ_tag_t vertex : vertices.span()) {
    int marker = 0;
    if (KrMSMGetAttribute(vertex, &marker) &&
        (marker == TWSMProfileCornerPositive || marker == TWSMProfileCornerNegative))
      corners.emplace_back(vertex, marker);
  }
  // Each corner is rounded in turn, and a failure part way leaves the earlier ones already
  // rounded. The marker comes from the saved pair, so it is not read again from a vertex that the
  // rounding may have replaced.
  for (const auto &[vertex, marker] : corners) {
    int arc = 0;
    if (TWSMRoundWireCorner(vertex, TWSMProfileCornerRadius(marker, radius, thickness, radiiSwapped), &arc) != 0)
      return Fail(outcome, TW_E_FAIL);
    // Any marker already on the arc is cleared before the blend value is put on.
    if (const int st = KrMSMRemoveAttribute(arc); st < 0) return Fail(outcome, st);
    if (const int st = KrMSMPutAttribute(arc, TWSMProfileBlendArc); st < 0) return Fail(outcome, st);
  }
  return *outcome;
}

int TWSMAttributeProfileStartEndVertices(int startVertex, int endVertex) {
  const int first = KrMSMPutAttribute(startVertex, TWSMProfileStartVertex);
  const int second = KrMSMPutAttribute(endVertex, TWSMProfileEndVertex);
  // Both puts are carried out even if the first fails, and the first failure takes precedence in
  // the answer.
  return first < 0 ? first : second;
}

int TWSMGetOpenEndVertexOfEdge(int edge, int *vertex) {
  QZ_tag_t ends[2] = {0, 0};
  // The kernel's own code is passed on unchanged, so a caller should compare with TW_OK rather
  // than test for a negative value.
  if (const QZ_error_t e = QZ_EDGE_ask_vertices(edge, ends); e != QZ_ERROR_no_errors) return e;
  for (QZ_tag_t v : ends) {
    if (!v) continue;
    VertexEdges ve;
    if (!AskVertexEdges(v, &ve)) return TW_E_FAIL;
    if (ve.n == 1) {
      *vertex = v;
      return TW_OK;
    }
  }
  return 10;
}

// Answers 1 for success and 0 for failure, the reverse of the status functions around it. Only
// vertices are visited, so the blend marker on arc edges remains.
int TWSMRemoveProfileVertexMarkers(int profile) {
  TWKernelArray<QZ_tag_t> vertices;
  if (QZ_BODY_ask_vertices(profile, vertices.count_out(), vertices.out()) != QZ_ERROR_no_errors) return 0;
  for (QZ_tag_t vertex : vertices.span())
    if (KrMSMRemoveAttribute(vertex) < 0) return 0;
  return 1;
}

bool TWSMMapContourFlangeError(int status, int *userCode) {
  static constexpr struct {
    int status, code;
  } kCodes[] = {{TWSM_CF_SEGMENT_TOO_SHORT, 950}, {TWSM_CF_ARC_TOO_TIGHT, 951}, {TWSM_CF_BUILDER_52, 52},
                {TWSM_CF_BUILDER_952, 952},       {TWSM_CF_BUILDER_955, 955},   {TWSM_CF_COLLINEAR_SEGMENTS, 958}};
  for (const auto &k : kCodes) {
    if (k.status != status) continue;
    // The pointer may be null when a caller wants to know only whether the status has a user code.
    if (userCode) *userCode = k.code;
    return true;
  }
  return false;
}

bool TWSMGetProfileEndVertices(int profile, int *start, int *end) {
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_BODY_ask_edges(profile, edges.count_out(), edges.out()) != QZ_ERROR_no_errors || edges.count() == 0)
    return false;
  // With a single edge both vertices are free, and the search for an open end would return the
  // same one twice. The curve's direction decides between them instead.
  if (edges.count() == 1) {
    QZ_tag_t ends[2] = {0, 0};
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    QZ_VECTOR_t points[2];
    QZ_INTERVAL_t interval{};
    QZ_logical_t sense = 1;
    // A closed edge, with no vertices or the same one at both ends, has no start and end to
    // report.
    if (QZ_EDGE_ask_vertices(edges[0], ends) != QZ_ERROR_no_errors || !ends[0] || !ends[1] || ends[0] == ends[1] ||
        QZ_EDGE_ask_geometry(edges[0], 1, &curve, &klass, points, &interval, &sense) != QZ_ERROR_no_errors)
      return false;
    // The curve starts at the edge's first end when the edge runs along it.
    *start = sense ? ends[0] : ends[1];
    *end = sense ? ends[1] : ends[0];
    return true;
  }
  // This relies on the outer segments being first and last in the edge list. If either has no free
  // end the answer is false, though the start may already have been written.
  return TWSMGetOpenEndVertexOfEdge(edges[0], start) == TW_OK &&
         TWSMGetOpenEndVertexOfEdge(edges[edges.count() - 1], end) == TW_OK && *start != *end;
}
