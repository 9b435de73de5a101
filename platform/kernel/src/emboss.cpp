// Embossing is not offered by this kernel: both calls fail cleanly with a failed local status
// and change nothing.
#include "local_ops.h"

using namespace qzk;

namespace {

QZ_error_t not_offered(const char *function, QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results) {
  return run(function, [&](Session &) -> QZ_error_t {
    write_tracking({}, tracking);
    write_local(QZ_local_status_failed_c, {}, results);
    return QZ_ERROR_not_implemented;
  });
}

}  // namespace

extern "C" QZ_error_t QZ_BODY_emboss(QZ_tag_t, QZ_tag_t, const QZ_emboss_o_t *, QZ_TOPOL_track_r_t *tracking,
                                     QZ_local_r_t *results) {
  return not_offered(__func__, tracking, results);
}

extern "C" QZ_error_t QZ_FACE_emboss(int, const QZ_tag_t *, QZ_tag_t, const QZ_emboss_o_t *,
                                     QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results) {
  return not_offered(__func__, tracking, results);
}
