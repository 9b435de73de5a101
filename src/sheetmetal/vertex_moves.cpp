#include "sheetmetal/vertex_moves.h"

#include <qz/qz.h>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "kernelaccess/scoped_kernel_state.h"

int TWSMMoveVertexTo(int vertex, const TWPoint3 &to) {
  QZ_tag_t v = vertex, old = 0;
  if (QZ_VERTEX_ask_point(v, &old)) return TW_E_FAIL;
  const QZ_POINT_sf_t sf{TWToKernel(to)};
  CTWScratchEntity point;
  if (QZ_TOPOL_detach_geom(1, &v) || QZ_POINT_create(&sf, point.Out())) return TW_E_FAIL;
  QZ_tag_t p = point.Get();
  if (QZ_VERTEX_attach_points(1, &v, &p)) return TW_E_FAIL;
  (void)point.Release();  // the vertex owns it now
  return 0;
}
