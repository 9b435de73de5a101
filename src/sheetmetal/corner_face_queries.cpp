#include "sheetmetal/corner_face_queries.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>

#include "base/common.h"
#include "base/module_values.h"
#include "base/query_topology.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"

namespace {

// The taper's tolerance and the small first turn that frees a face stuck at the square.
constexpr double kTaperTolerance = tw::kKernelFitTolerance;
constexpr double kPreTaperAngle = tw::kPointTolerance;

int Taper(int face, int edge, const double normal[3], double angle) {
  const QZ_VECTOR_t direction{{normal[0], normal[1], normal[2]}};
  QZ_FACE_taper_o_t options{};
  options.o_t_version = 9;
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
  const QZ_error_t err =
      QZ_FACE_taper(1, &face, &edge, &direction, angle, kTaperTolerance, &options, nullptr, results.Out());
  const bool ok = err == QZ_ERROR_no_errors &&
                  (results->status == QZ_local_status_ok_c || results->status == QZ_local_status_nocheck_c);
  // The result record's arrays are the kernel's; releasing them cannot change the answer.
  return ok ? 1 : 0;
}

}  // namespace

int TWSMGetDihedralAngleAtEdge(int edge, double *angle) {
  TAG_LIST faces;
  if (!angle || !query_topology(edge, TWFaceClass, &faces) || faces.count() != 2) return 0;
  double mid[3], a[3], b[3];
  if (TWSMGetEdgeMidPoint(edge, mid) != 0 || !TWGetFaceNormalAtPoint(faces[0], mid, a) ||
      !TWGetFaceNormalAtPoint(faces[1], mid, b))
    return 0;
  const double dot = std::clamp(a[0] * b[0] + a[1] * b[1] + a[2] * b[2], -1.0, 1.0);
  *angle = tw::kPi - std::acos(dot);
  return 1;
}

int TWSMTaperFaceSquare(int face, int otherFace, int preTaper) {
  int edge = 0;
  double normal[3];
  if (TWSMFindCommonEdgeOfFaces(face, otherFace, &edge) != 0 || !TWGetFaceNormalAtPoint(face, nullptr, normal))
    return 0;
  if (preTaper && !Taper(otherFace, edge, normal, kPreTaperAngle)) return 0;
  return Taper(otherFace, edge, normal, 0.0);
}
