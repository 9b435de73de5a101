/*
 * Measures the turn of a bend edge in radians, from the parameter range of a circle or from three
 * points of the edge about the axis of a neighbouring cylinder.
 */
#include "unfold/edge_bend_angle.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "base/query_topology.h"
#include "sheetmetal/edge_face_geometry.h"
#include "unfold/edge_refold.h"

int TWSMGetEdgeBendAngle(int edge, double *angle) {
  if (!angle) return TW_E_INVALIDARG;
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_INTERVAL_t interval{};
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, nullptr, &interval, nullptr) != QZ_ERROR_no_errors)
    return TW_E_FAIL;
  // A circle's parameter is its angle, so an interval from 0.5 to 2.0 is a turn of 1.5.
  if (klass == QZ_CLASS_circle) {
    *angle = std::fabs(interval.value[1] - interval.value[0]);
    return TW_OK;
  }
  TAG_LIST faces;
  if (!query_topology(edge, TWFaceClass, &faces)) return TW_E_FAIL;
  for (int f : faces.to_vector()) {
    QZ_tag_t surf = 0;
    QZ_class_t surfClass = 0;
    if (!f || QZ_FACE_ask_surf(f, &surf) != QZ_ERROR_no_errors ||
        QZ_ENTITY_ask_class(surf, &surfClass) != QZ_ERROR_no_errors)
      return TW_E_FAIL;
    if (surfClass != QZ_CLASS_cyl) continue;
    QZ_CYL_sf_t cyl{};
    double ends[6], mid[3];
    // The middle point is needed because two ends alone fit both the short and the long way round
    // the axis. The start fills ends[0..2], the end ends[3..5].
    if (QZ_CYL_ask(surf, &cyl) != QZ_ERROR_no_errors || !TWSMGetEdgeEndPoints(edge, ends) ||
        TWSMGetEdgeMidPoint(edge, mid) != 0)
      return TW_E_FAIL;
    TWVector3 axis = TWVectorFrom(cyl.basis_set.axis);
    *angle = TWSMComputeAngleBetweenPointsAboutAxis(TWPointFrom(ends), TWPointFrom(mid), TWPointFrom(ends + 3),
                                                    TWPointFrom(cyl.basis_set.location), &axis);
  }
  return TW_OK;
}
