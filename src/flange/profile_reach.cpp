/*
 * Projects the two ends of a profile wire onto the direction of a straight edge and looks for a
 * bend at each edge vertex that the profile passes. Vertices the profile does not pass are not
 * examined, so a bend there has no effect.
 */
#include "flange/profile_reach.h"

#include <qz/qz.h>

#include <algorithm>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "featurecore/whole_body_operations.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"

namespace {

bool PointOf(int vertex, TWPoint3 *at) {
  double p[3];
  if (!vertex || TWGetVertexPoint(vertex, p) != 0) return false;
  *at = TWPointFrom(p);
  return true;
}

// Whether a bend face meets the vertex.
int TouchesABend(QZ_tag_t vertex, bool *bend) {
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_VERTEX_ask_faces(vertex, faces.count_out(), faces.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  // Adds to the caller's flag and never clears it, so the answer for one vertex survives the query
  // at the other.
  for (QZ_tag_t face : faces.span()) *bend = *bend || TWSMHasSMBendAttribute(face, nullptr) != 0;
  return TW_OK;
}

}  // namespace

int TWSMProfileRunsPastABend(int profile, int edge, bool *past) {
  *past = false;
  int open = 0, first = 0, second = 0;
  if (TWisOpenWire(profile, &open, &first, &second) != TW_OK || !first || !second) return TW_E_FAIL;
  QZ_tag_t curve = 0, ends[2] = {0, 0};
  QZ_class_t klass = 0;
  if (QZ_EDGE_ask_curve(edge, &curve) != QZ_ERROR_no_errors || !curve ||
      QZ_ENTITY_ask_class(curve, &klass) != QZ_ERROR_no_errors || QZ_EDGE_ask_vertices(edge, ends) != QZ_ERROR_no_errors)
    return TW_E_FAIL;
  if (klass != QZ_CLASS_line || !ends[0] || !ends[1]) return TW_OK;
  TWPoint3 start{}, end{}, p1{}, p2{};
  if (!PointOf(ends[0], &start) || !PointOf(ends[1], &end) || !PointOf(first, &p1) || !PointOf(second, &p2))
    return TW_E_FAIL;
  const double length = TWDistance(start, end);
  if (length <= tw::kLinearTolerance) return TW_OK;
  const TWVector3 u = (end - start) * (1.0 / length);
  // Positions along the edge, measured from its start. On an edge 0.1 long, ends at -0.01 and 0.1
  // pass the start alone, so just ends[0] is asked for a bend; min and max make the profile's
  // direction irrelevant.
  const double a = TWDot(p1 - start, u), b = TWDot(p2 - start, u);
  bool bend = false;
  if (std::min(a, b) < -tw::kLinearTolerance && TouchesABend(ends[0], &bend) != TW_OK) return TW_E_FAIL;
  if (std::max(a, b) > length + tw::kLinearTolerance && TouchesABend(ends[1], &bend) != TW_OK) return TW_E_FAIL;
  *past = bend;
  return TW_OK;
}
