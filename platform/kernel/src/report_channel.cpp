// Report channels: a host that reads the session's last failure after a call of its own clears
// it first, so an old failure is not taken for a new one.
#include "kernel_internal.h"

using namespace qzk;

extern "C" QZ_error_t QZ_REPORT_clear(int channel) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (channel != QZ_REPORT_channel_last_error_c) return QZ_ERROR_bad_argument;
    s.last_error = QZ_ERROR_sf_t{"", 0};
    return QZ_ERROR_no_errors;
  });
}
