/*
 * Answers small geometric questions about edges, vertices and faces by reading the kernel, without
 * changing the body. The two plane questions measure the signed distance along a normal; the face
 * query takes a point from the face's own boundary and asks for the normal there.
 */
#include "sheetmetal/plane_face_queries.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "kernelaccess/face_normals.h"
#include "math/tw_math.h"
#include "sheetmetal/axis_snapping.h"

bool TWSMEntityContainsEdge(int entity, int edge) {
  TAG_LIST edges;
  return edge && query_topology(entity, TWEdgeClass, &edges) && edges.find(edge) >= 0;
}

bool TWIsVertexOnPlane(int vertex, double px, double py, double pz, double nx, double ny, double nz) {
  double v[3];
  if (TWGetVertexPoint(vertex, v) != 0) return false;
  const TWPoint3 at{v[0], v[1], v[2]}, origin{px, py, pz};
  // A vertex at the plane's own point is accepted before the normal is used.
  if (TWMathPointsEqual(at, origin)) return true;
  return std::fabs(TWDot(TWMathPointDifference(at, origin), TWVector3{nx, ny, nz})) < tw::kLinearTolerance;
}

int TWSMGetOrientedPlaneNormal(int face, const double point[3], double out[3]) {
  QZ_tag_t surf = 0;
  QZ_class_t klass = 0;
  if (QZ_FACE_ask_surf(face, &surf) != QZ_ERROR_no_errors || !surf ||
      QZ_ENTITY_ask_class(surf, &klass) != QZ_ERROR_no_errors || klass != QZ_CLASS_plane)
    return TW_E_INVALIDARG;
  QZ_PLANE_sf_t plane{};
  if (QZ_PLANE_ask(surf, &plane) != QZ_ERROR_no_errors) return TW_E_FAIL;
  double n[3];
  TWSMSnappedUnitXYZ(n, plane.basis_set.axis.coord);
  const double *o = plane.basis_set.location.coord;
  // Offset of the point from the plane, taken before the output is written, so out may alias
  // point. For the plane z = 5 and the point (1,2,7) it is 2 and the result is (1,2,5).
  const double off = (point[0] - o[0]) * n[0] + (point[1] - o[1]) * n[1] + (point[2] - o[2]) * n[2];
  for (int i = 0; i < 3; ++i) out[i] = point[i] - off * n[i];
  return TW_OK;
}

int TWSMGetFacePointAndNormal(int face, double point[3], double normal[3]) {
  TWKernelArray<QZ_tag_t> vertices;
  if (QZ_FACE_ask_vertices(face, vertices.count_out(), vertices.out()) == QZ_ERROR_no_errors && vertices.count()) {
    if (TWGetVertexPoint(vertices[0], point) != 0) return 0;
  } else {
    // A face bounded by a closed ring, such as a full circle, can have no vertices, so an edge
    // supplies the point.
    TWKernelArray<QZ_tag_t> edges;
    double end[3];
    if (QZ_FACE_ask_edges(face, edges.count_out(), edges.out()) != QZ_ERROR_no_errors || !edges.count() ||
        !TW_EDGE_ask_end_points(edges[0], point, end))
      return 0;
  }
  return TWGetFaceNormalAtPoint(face, point, normal);
}
