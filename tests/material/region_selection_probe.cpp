/*
 * Tries one small face subtraction with a region selection on two throwaway blocks and reduces the
 * kernel's status to yes or no.
 */
#include "region_selection_probe.h"

#include <qz/qz.h>

#include <vector>

#include "kernel_fixtures.h"

namespace mattest {

bool KernelSelectsRegions() {
  // The second block spans z -5 to 15 and so passes right through the first, z 0 to 10.
  const QZ_tag_t a = kbt::Block(10, 10, 10, 0, 0, 0), b = kbt::Block(4, 4, 20, 0, 0, -5);
  const std::vector<QZ_tag_t> fa = kfix::Ask(QZ_BODY_ask_faces, a), fb = kfix::Ask(QZ_BODY_ask_faces, b);
  const int selector = fa[0];
  const int adjacent = QZ_boolean_select_adjacent_c;
  QZ_boolean_select_region_t region{3, QZ_boolean_include_c, 1, &selector, &adjacent, 0, nullptr};
  QZ_FACE_boolean_o_t o{};
  o.o_t_version = 16;
  o.function = QZ_boolean_subtract_c;
  o.fence = QZ_boolean_fence_none_c;
  o.default_tol = 1e-5;
  o.select_region = &region;
  QZ_TOPOL_track_r_t tracking{};
  QZ_boolean_r_t results{};
  const int status = QZ_FACE_boolean_2(static_cast<int>(fa.size()), fa.data(), static_cast<int>(fb.size()), fb.data(),
                                       &o, &tracking, &results);
  QZ_boolean_r_f(&results);
  QZ_TOPOL_track_r_f(&tracking);
  // The boolean may already have consumed a block, so only those still alive are deleted.
  for (QZ_tag_t t : {a, b})
    if (kfix::Alive(t)) QZ_ENTITY_delete(1, &t);
  // Any other status, even a different failure, counts as support.
  return status != QZ_ERROR_not_implemented;
}

}  // namespace mattest
