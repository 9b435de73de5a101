/*
 * Works out a local frame at the middle of an edge: the midpoint, the direction in which the face
 * would grow there, and a side direction. The edge's tangent and the face's normal are both taken
 * at that midpoint, and the sense of a fin decides which way is outwards. The three results are
 * written together at the end, so a failing step leaves them untouched.
 */
#include "surfacing/extend_offset_vector.h"

#include <qz/qz.h>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "kernelaccess/face_normals.h"

namespace {

constexpr const char *kExtendSource = "PartBrep\\CNSTRCT\\DEV\\SRC\\extendsurfacecomp";

int Trace(int status) {
  if (status) TWTraceError(0, 0, status, nullptr, kExtendSource, __LINE__, "TWGetOffsetVector");
  return status;
}

}  // namespace

int TWGetOffsetVector(int face, int edge, TWPoint3 *point, TWDirection3 *offset, TWDirection3 *side) {
  if (!point || !offset || !side) return TW_E_INVALIDARG;
  double mid[3] = {0, 0, 0}, tangent[3] = {0, 0, 0};
  int status = TWGetEdgeMidPoint(edge, mid);
  if (status) return Trace(status);
  status = TWGetEdgeTangentNearPosition(edge, mid, tangent);
  if (status) return Trace(status);
  TWKernelArray<QZ_tag_t> fins;
  int n = 0;
  status = QZ_EDGE_ask_fins(edge, &n, fins.out());
  if (status) return Trace(status);
  if (n == 0) return Trace(kTWOffsetVectorNoNormal);
  // The first fin stands in when none of the edge's fins lies on the face.
  QZ_tag_t fin = fins[0];
  for (int i = 0; i < n; ++i) {
    QZ_tag_t owner = 0;
    status = QZ_FIN_ask_face(fins[i], &owner);
    if (status) return Trace(status);
    if (owner == face) {
      fin = fins[i];
      break;
    }
  }
  QZ_logical_t positive = QZ_LOGICAL_true;
  status = QZ_FIN_is_positive(fin, &positive);
  if (status) return Trace(status);
  double normal[3] = {0, 0, 0};
  if (!TWGetFaceNormalAtPoint(face, mid, normal)) return Trace(kTWOffsetVectorNoNormal);
  const TWVector3 t = TWVectorFrom(tangent), nv = TWVectorFrom(normal);
  // With tangent (1,0,0) and normal (0,0,1), a positive fin gives the offset (0,-1,0) and a
  // negative one (0,1,0). The side direction is (0,1,0) in both cases, since it uses the unflipped
  // tangent.
  const TWVector3 along = positive ? t : -t;
  *point = TWPointFrom(mid);
  *offset = TWUnit(TWCross(along, nv));
  *side = TWUnit(TWCross(nv, t));
  return 0;
}
