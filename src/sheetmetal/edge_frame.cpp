/*
 * Builds a right-handed frame from the face normal and the direction across the edge, then hands
 * origin, z and x to the transform makers.
 */
#include "sheetmetal/edge_frame.h"

#include <qz/qz.h>

#include "base/common.h"
#include "base/query_topology.h"
#include "base/vector_values.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/frames.h"

int TWSMGetEdgeFrameTransform(int face, int edge, int flip, int *transform, int *inverse) {
  TAG_LIST faces;
  if (!transform || !inverse || !query_topology(edge, TWFaceClass, &faces) || faces.count() != 2) return 0;
  const int other = faces[0] == face ? faces[1] : faces[0];
  const bool onOther = TWVYIsPlanar(other) && TWSMHasSMFaceAttribute(other, nullptr);
  const int base = onOther ? other : face;
  double mid[3], z[3], x[3], normal[3];
  if (TWSMGetEdgeMidPoint(edge, mid) != 0 || !TWGetFaceNormalAtPoint(base, mid, z) ||
      !TWSMGetEdgeNormalDirectionInFace(base, edge, x, normal))
    return 0;
  for (int i = 0; i < 3; ++i) {
    if (flip) z[i] = -z[i];
    // The direction was measured into the other face; negating it makes x point away from that
    // face.
    if (onOther) x[i] = -x[i];
  }
  // y = z cross x, so flip reverses y as well as z and can move the origin to the edge's other
  // end.
  double y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
  TWNormaliseVector(y, y);
  double start[3], end[3];
  if (!TW_EDGE_ask_end_points(edge, start, end)) return 0;
  double d[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
  TWNormaliseVector(d, d);
  // If start to end runs along +y the start is the origin, otherwise the end, so the edge extends
  // towards positive y.
  const double *o = d[0] * y[0] + d[1] * y[1] + d[2] * y[2] >= 0 ? start : end;
  const TWPoint3 origin{o[0], o[1], o[2]};
  const TWVector3 zAxis{z[0], z[1], z[2]}, xAxis{x[0], x[1], x[2]};
  if (TWSMCreateFrameTransforms(origin, zAxis, xAxis, transform, inverse)) return 1;
  return TWSMCreateTransformToGlobalFrame(origin, zAxis, xAxis, transform, inverse) ? 1 : 0;
}
