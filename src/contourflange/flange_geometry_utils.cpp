/*
 * Answers small queries on edges and bodies for the flange builders. The end-point query walks an
 * entity's edges and uses the layer-face test to choose the one whose vertices it reports.
 */
#include "contourflange/flange_geometry_utils.h"

#include <qz/qz.h>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"

int TWSMGetLayerFaceOfEdge(int edge) {
  int n = 0;
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_EDGE_ask_faces(edge, &n, faces.out()) || n != 2) return 0;
  const bool layer0 = TWSMHasSMLayerFaceAttribute(faces[0], nullptr) != 0;
  const bool layer1 = TWSMHasSMLayerFaceAttribute(faces[1], nullptr) != 0;
  // Two layer faces are as ambiguous as none, so both cases answer 0 and the caller sees no
  // difference.
  if (layer0 == layer1) return 0;
  return layer0 ? faces[0] : faces[1];
}

int TWGetClosestPointOnTopol(int entity, TWPoint3 point, double out[3]) {
  const double at[3] = {point.x, point.y, point.z};
  double parameter = 0, distance = 0;
  const int status = TWGetClosestPointOnTopology(entity, at, out, &parameter, &distance);
  if (status != 0) out[0] = out[1] = out[2] = 0;
  return status;
}

PartOutcome TWSMGetLayerEdgeEndPoints(PartOutcome *outcome, int entity, TWPoint3 *start, TWPoint3 *end) {
  const auto answer = [&](int status) {
    if (outcome) KrMSetOutcome(outcome, status);
    return KrMSetOutcome(status);
  };
  TAG_LIST edges;
  if (!start || !end || !query_topology(entity, TWEdgeClass, &edges)) return answer(TW_E_FAIL);
  // The first edge with a layer face decides: if its vertices are absent or unreadable the query
  // fails without trying a later edge, and start and end are left unwritten.
  for (int edge : edges.to_vector()) {
    if (!TWSMGetLayerFaceOfEdge(edge)) continue;
    QZ_tag_t vertices[2] = {0, 0};
    double a[3], b[3];
    if (QZ_EDGE_ask_vertices(edge, vertices) != QZ_ERROR_no_errors || !vertices[0] || !vertices[1] ||
        TWGetVertexPoint(vertices[0], a) != 0 || TWGetVertexPoint(vertices[1], b) != 0)
      return answer(TW_E_FAIL);
    *start = TWPoint3{a[0], a[1], a[2]};
    *end = TWPoint3{b[0], b[1], b[2]};
    return answer(TW_OK);
  }
  return answer(TW_E_FAIL);
}
