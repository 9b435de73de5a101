#include "sheetmetal/vertex_moves.h"

#include <qz/qz.h>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "kernelaccess/scoped_kernel_state.h"

int TWSMMoveVertexTo(int vertex, const TWPoint3 &to) {
  QZ_tag_t v = vertex, old = 0;
  if (QZ_VERTEX_ask_point(v, &old) || !old) return TW_E_FAIL;
  // The new point is made before the vertex lets go of its old one: a refusal between the two
  // would leave the vertex detached, which the next curve attached on its body takes for a
  // vertex being rebuilt.
  const QZ_POINT_sf_t sf{TWToKernel(to)};
  CTWScratchEntity point;
  if (QZ_POINT_create(&sf, point.Out()) || QZ_TOPOL_detach_geom(1, &v)) return TW_E_FAIL;
  QZ_tag_t p = point.Get();
  if (QZ_VERTEX_attach_points(1, &v, &p)) {
    (void)QZ_VERTEX_attach_points(1, &v, &old);  // the vertex keeps its place
    return TW_E_FAIL;
  }
  (void)point.Release();  // the vertex owns it now
  return 0;
}
