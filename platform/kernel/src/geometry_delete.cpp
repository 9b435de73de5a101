// Deletion of one free geometry: a curve, surface or point made by the geometry makers, or
// construction geometry of a part, which leaves the part's list with it.
#include "entities.h"

#include <algorithm>
#include <memory>

using namespace qzk;

extern "C" QZ_error_t QZ_GEOM_delete_single(QZ_tag_t geom) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    const Slot *sl = s.find(geom);
    if (!sl) return QZ_ERROR_not_an_entity;
    // Geometry attached to topology goes only with its owner.
    if (!is_geom_class(sl->cls) || sl->index >= 0) return QZ_ERROR_wrong_class;
    if (sl->owner) {
      if (const BodyData *bd = data_of<BodyData>(s.find(sl->owner))) {
        auto nb = std::make_shared<BodyData>(*bd);
        nb->construction.erase(std::remove(nb->construction.begin(), nb->construction.end(), geom),
                               nb->construction.end());
        s.edit(sl->owner).data = nb;
      }
    }
    erase_entity(s, geom);
    return QZ_ERROR_no_errors;
  });
}
