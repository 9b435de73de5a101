/*
 * Closes a block corner by cutting one planar face along a diagonal and turning one half about the
 * cut. TWSMFaceBesideTopOfBlock picks the starting face, and TWSMSplitAndRotatePatchFace then
 * walks from it to the neighbour in the plane of points 4, 5, 6, so both need the same eight
 * corner points in the same order. Corner points become kernel vertices by position, vertices
 * become fins, and the fins drive the cut.
 */
#include "sheetmetal/patch_face_split.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/points_lines_arcs.h"

namespace {

// The unit normals of the planes of corner points 0, 1, 2 and 4, 5, 6.
void CornerPlanes(const TWPoint3 p[8], TWVector3 *n1, TWVector3 *n2) {
  *n1 = TWUnitVector(TWCross(p[0] - p[1], p[2] - p[1]));
  *n2 = TWUnitVector(TWCross(p[6] - p[5], p[4] - p[5]));
}

// True when the face's outward normal is n or -n.
bool FacesAlong(int face, const TWVector3 &n) {
  double v[3];
  return TWGetFaceNormalAtPoint(face, nullptr, v) &&
         std::fabs(1.0 - std::fabs(TWDot(TWVectorFrom(v), n))) < tw::kDotTolerance;
}

int FirstNeighbourAlong(int face, const TWVector3 &n) {
  TAG_LIST around;
  if (!query_topology(face, TWFaceClass, &around)) return 0;
  for (int i = 0; i < around.count(); ++i)
    if (FacesAlong(around[i], n)) return around[i];
  return 0;
}

}  // namespace

int KrMFindVertexAtPoint(int body, const TWPoint3 &point, int *vertex) {
  if (!vertex) return TW_E_INVALIDARG;
  *vertex = 0;
  TWKernelArray<int> vertices;
  if (QZ_BODY_ask_vertices(body, vertices.count_out(), vertices.out())) return TW_E_FAIL;
  for (int v : vertices) {
    double at[3];
    if (TWGetVertexPoint(v, at)) return TW_E_FAIL;
    if (TWSMArePointsCoincident(TWPointFrom(at), point)) {
      *vertex = v;
      return TW_OK;
    }
  }
  return TW_OK;
}

int TWSMFaceBesideTopOfBlock(int block, const TWPoint3 points[8]) {
  TWVector3 n1, n2;
  CornerPlanes(points, &n1, &n2);
  TAG_LIST faces;
  if (!query_topology(block, TWFaceClass, &faces)) return 0;
  // Faces parallel to the plane of points 4, 5, 6 are passed over, so the answer is a side face
  // that borders that plane rather than the top itself.
  for (int i = 0; i < faces.count(); ++i)
    if (!FacesAlong(faces[i], n2) && FirstNeighbourAlong(faces[i], n2)) return faces[i];
  return 0;
}

int TWSMSplitAndRotatePatchFace(int face, const TWPoint3 p[8]) {
  if (!p) return 0;
  TWVector3 n1, n2;
  CornerPlanes(p, &n1, &n2);
  const double alpha = TWSafeAcos(TWDot(n1, n2));
  // Parallel or opposite normals leave nothing to turn; this succeeds before any topology is
  // changed. For perpendicular planes alpha is pi/2 and the later turn is pi - pi/2 = pi/2.
  if (alpha < tw::kAngleTolerance || std::fabs(tw::kPi - alpha) < tw::kAngleTolerance) return 1;

  const int G = FirstNeighbourAlong(face, n2);
  int body = 0;
  if (!G || QZ_FACE_ask_body(G, &body)) return 0;
  int v4 = 0, v5 = 0, v6 = 0;
  // The lookup also reports success when no vertex matches, so the zero tests are needed besides
  // the status.
  if (KrMFindVertexAtPoint(body, p[4], &v4) || KrMFindVertexAtPoint(body, p[5], &v5) ||
      KrMFindVertexAtPoint(body, p[6], &v6) || !v4 || !v5 || !v6)
    return 0;
  int fin4 = 0, fin6 = 0, loop = 0;
  if (TWSMFindFinEndingAtVertex(v4, G, &fin4) || TWSMFindFinEndingAtVertex(v6, G, &fin6) || !fin4 || !fin6 ||
      QZ_FACE_ask_first_loop(G, &loop))
    return 0;
  int edge = 0, N = 0;
  int check = 0;
  // The order matters: the Euler step makes only topology, the edge then gets its line, and the
  // new face gets a surface last, fitted to its edges.
  if (QZ_LOOP_euler_make_edge_face(loop, fin4, fin6, &edge, &N) || TWSMStraightenEdge(edge) ||
      QZ_FACE_attach_surf_fitting(N, QZ_LOGICAL_false, &check))
    return 0;

  TWVector3 axis = TWUnitVector(p[4] - p[6]);
  int turned = N;
  if (!TWSMEntityHasFace(v5, N)) {
    turned = G;
    axis = -axis;
  }
  CTWScratchEntity rotation;
  const QZ_VECTOR_t at = TWToKernel(p[6]), along = TWToKernel(axis);
  if (QZ_TRANSF_create_rotation(&at, &along, tw::kPi - alpha, rotation.Out())) return 0;
  const QZ_tag_t transf = rotation.Get();
  return QZ_FACE_transform(1, &turned, &transf, tw::kExactOperationTolerance, QZ_LOGICAL_false) == QZ_ERROR_no_errors
             ? 1
             : 0;
}
