/*
 * Turns positions on edges and curves into directions, and uses those directions to place or
 * orient a profile body. The tangent queries build on one another: the curve's own tangent comes
 * first, the edge's sense is applied to it, and two such tangents paired with face normals give
 * the transform between two points of an edge. Both kinds of move, along an edge and by a plain
 * vector, end in the same step, which applies a kernel transform and deletes it. Results go out
 * through pointers and are meant to be read only after a success status.
 */
#include "contourflange/contour_geometry.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "kernelaccess/face_normals.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/sm_queries.h"

int TWSMCurveTangentAtPoint(int curve, const TWPoint3 &point, TWVector3 *tangent) {
  const QZ_VECTOR_t at{{point.x, point.y, point.z}};
  double t = 0;
  QZ_VECTOR_t p[1], d{};
  // The evaluation below takes a parameter, not a position, so the point is first converted to its
  // parameter on the curve.
  if (const QZ_error_t e = QZ_CURVE_parameterise_vector(curve, &at, &t); e != QZ_ERROR_no_errors) return e;
  if (const QZ_error_t e = QZ_CURVE_eval_with_tangent(curve, t, 0, p, &d); e != QZ_ERROR_no_errors) return e;
  const TWVector3 v{d.coord[0], d.coord[1], d.coord[2]};
  const double n = TWMathLength(v);
  // A zero-length tangent has no direction; leaving here also keeps the division below from
  // dividing by zero.
  if (n <= 0) return TW_E_FAIL;
  *tangent = TWVector3{v.x / n, v.y / n, v.z / n};
  return TW_OK;
}

int TWSMGetEdgeCurveDirectionAtPoint(int edge, const TWPoint3 &point, TWVector3 *direction) {
  QZ_tag_t curve = 0;
  if (const QZ_error_t e = QZ_EDGE_ask_curve(edge, &curve); e != QZ_ERROR_no_errors) return e;
  return TWSMCurveTangentAtPoint(curve, point, direction);
}

int TWSMGetEdgeTangentAtPoint(int edge, const TWPoint3 &point, TWVector3 *tangent) {
  QZ_tag_t curve = 0;
  QZ_logical_t sense = 1;
  if (const QZ_error_t e = QZ_EDGE_ask_oriented_curve(edge, &curve, &sense); e != QZ_ERROR_no_errors) return e;
  TWVector3 t{};
  if (const int st = TWSMCurveTangentAtPoint(curve, point, &t); st != 0) return st;
  *tangent = sense ? t : TWVector3{-t.x, -t.y, -t.z};
  return TW_OK;
}

// On a closed edge both ends are the same vertex, so the sign stays positive and the result is the
// tangent as queried.
int TWSMGetEdgeDirectionAtVertex(int edge, int vertex, TWVector3 *direction) {
  QZ_tag_t ends[2] = {0, 0};
  double t[3];
  if (QZ_EDGE_ask_vertices(edge, ends) != QZ_ERROR_no_errors || TWGetEdgeTangentAtVertex(edge, vertex, t) != 0)
    return TW_E_FAIL;
  // An edge that ends at the vertex points out of itself there.
  const double s = (ends[1] == vertex && ends[0] != vertex) ? -1 : 1;
  *direction = TWVector3{s * t[0], s * t[1], s * t[2]};
  return TW_OK;
}

int TWSMFindConnectVertex(int edge, int vertexA, int vertexB, int *vertex) {
  if (TWVYIsLinearEdge(edge)) {
    double s[3], e[3];
    if (!TW_EDGE_ask_end_points(edge, s, e)) return 0;
    double d[3];
    // The sign of d has no effect: along flips with it, so along * d stays the same.
    TWSMSnappedDirectionBetween(d, e, s);
    for (int v : {vertexA, vertexB}) {
      double p[3];
      if (TWGetVertexPoint(v, p) != 0) return 0;
      const double w[3] = {p[0] - s[0], p[1] - s[1], p[2] - s[2]};
      const double along = TWDotProductXYZ(w, d);
      // Distance from the endless line, so a vertex beyond the edge's ends also matches. With s at
      // the origin and d = (1, 0, 0), p = (5, 0, 3) gives along 5 and off 3, no match, while (50,
      // 0, 0) gives off 0.
      const double off = std::hypot(w[0] - along * d[0], w[1] - along * d[1], w[2] - along * d[2]);
      if (off <= tw::kLinearTolerance) {
        *vertex = v;
        return 1;
      }
    }
    return 0;
  }
  // A curved edge has no single direction to project on, so the distance to the edge itself
  // decides; vertexA wins when both touch.
  for (int v : {vertexA, vertexB}) {
    if (TWSMGetTopolDistance(v, edge) < tw::kLinearTolerance) {
      *vertex = v;
      return 1;
    }
  }
  return 0;
}

int TWSMGetEdgeFrameTransformBetweenPoints(int face, int edge, const TWPoint3 &from, const TWPoint3 &to,
                                           int *transform) {
  if (!transform) return TW_E_INVALIDARG;
  *transform = 0;
  const double p1[3] = {from.x, from.y, from.z}, p2[3] = {to.x, to.y, to.z};
  double n1[3], n2[3];
  // This query reports success as 1, unlike the status calls around it, where 0 is success.
  if (TWGetFaceNormalAtPoint(face, p1, n1) != 1 || TWGetFaceNormalAtPoint(face, p2, n2) != 1)
    return kTWSMNoEdgeFrame;
  TWVector3 t1{}, t2{};
  if (const int st = TWSMGetEdgeTangentAtPoint(edge, from, &t1); st != 0) return st;
  if (const int st = TWSMGetEdgeTangentAtPoint(edge, to, &t2); st != 0) return st;
  // The transform is tested after the call has filled it, so a reported success with a null tag
  // still counts as no frame.
  return TWSMCreateFrameAlignmentTransform(from, TWVectorFrom(n1), t1, to, TWVectorFrom(n2), t2, transform) &&
                 *transform
             ? TW_OK
             : kTWSMNoEdgeFrame;
}

int TWSMCarryProfileAlongEdge(int profile, int edge, const TWPoint3 &from, const TWPoint3 &to) {
  const int face = TWSMGetLayerFaceOfEdge(edge);
  int transform = 0;
  if (!face || TWSMGetEdgeFrameTransformBetweenPoints(face, edge, from, to, &transform) != 0) return TW_E_FAIL;
  // Ownership of the transform passes on here; the move deletes it, so it must not be used or
  // deleted afterwards.
  return TWSMMoveBodyByTransform(profile, transform);
}

int TWSMMoveBodyByTransform(int body, int transform) {
  if (!transform) return TW_E_FAIL;
  // The outcome is kept in ok so that the deletion runs on both paths before returning.
  const bool ok = QZ_BODY_transform(body, transform, tw::kLinearTolerance) == QZ_ERROR_no_errors;
  TWDeleteScratch(transform);
  return ok ? TW_OK : TW_E_FAIL;
}

bool TWSMTranslateBody(int body, const TWVector3 &by) {
  const QZ_VECTOR_t v{{by.x, by.y, by.z}};
  QZ_tag_t transf = 0;
  if (QZ_TRANSF_create_translation(&v, &transf) != QZ_ERROR_no_errors) return false;
  return TWSMMoveBodyByTransform(body, transf) == TW_OK;
}

int TWSMGetProfileSideDirection(int thicknessFace, int workingEdge, int connectVertex, int profileEdge,
                                const TWVector3 &reference, TWVector3 *sideDirection, int *radiusSide) {
  TWVector3 v{};
  if (const int st = TWSMGetEdgeDirectionAtVertex(profileEdge, connectVertex, &v); st != 0) return st;
  double p[3], t[3];
  int fin = 0;
  QZ_logical_t positive = 1;
  if (TWGetVertexPoint(connectVertex, p) != 0 || TWSMGetFinOfEdgeOnFace(workingEdge, thicknessFace, &fin) != 0 ||
      !fin || QZ_FIN_is_positive(fin, &positive) != QZ_ERROR_no_errors ||
      TWGetEdgeTangentNearPosition(workingEdge, p, t) != 0)
    return TW_E_FAIL;
  // A negative fin runs against its edge, so the tangent is turned to follow the fin.
  const double s = positive ? 1 : -1;
  const TWVector3 w{s * t[0], s * t[1], s * t[2]};
  // With v = (0, 0, 1) and w = (1, 0, 0) the side is (0, 1, 0); a negative fin turns w and gives
  // (0, -1, 0). A reference of (1, 0, 0) then yields radiusSide 1 for the first and 2 for the
  // second, and a perpendicular one yields 1.
  const TWVector3 side = TWCross(v, w);
  // When v and w are nearly parallel the cross product is too short to normalise; it is handed
  // back as it is, still with a success status.
  const double n = TWMathLength(side);
  *sideDirection = n > tw::kLinearTolerance ? TWVector3{side.x / n, side.y / n, side.z / n} : side;
  *radiusSide = TWDot(reference, w) < 0 ? 2 : 1;
  return TW_OK;
}
