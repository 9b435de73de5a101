// The frame every export runs around its inner work: the kernel's error handler is switched off
// and argument checking on while the library works, both are put back on every exit, a failure
// leaves the model as it was, and every failure of the library reaches the host as the one
// status 900. Also the conversions between the host's identifier arrays and tag lists.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>

#include <qz/qz.h>

#include "base/common.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "base/part_outcome.h"
#include "taglist/tag_list.h"

// The one failure status the host sees from the library.
inline constexpr std::int32_t TW_EXPORT_FAILED = 900;

// Holds the caller's kernel state for one export: saves the error-callback record and the
// argument-check flag, installs no handler and switches checking on; the destructor restores
// both. When a kernel call of the guard itself fails, Status() is that kernel code and nothing
// is left changed.
class CTWExportGuard {
 public:
  CTWExportGuard();
  ~CTWExportGuard();
  CTWExportGuard(const CTWExportGuard &) = delete;
  CTWExportGuard &operator=(const CTWExportGuard &) = delete;

  std::int32_t Status() const { return status_; }

 private:
  std::int32_t status_ = 0;
  bool restoreCallbacks_ = false;
  bool restoreCheck_ = false;
  QZ_ERROR_callbacks_t saved_{};
  QZ_logical_t savedCheck_ = QZ_LOGICAL_false;
};

// Whether the frame turns an exception of the inner work into 900 or lets it reach the host.
enum class TWExportCatch { All, None };

// The out pointers an export cannot answer without (those zb_api.h does not call optional).
using TWRequiredOuts = std::initializer_list<const void *>;
[[nodiscard]] inline bool TWAllGiven(TWRequiredOuts outs) {
  for (const void *p : outs)
    if (!p) return false;
  return true;
}

// A partition mark on the current partition for one export: unless Keep() is called, the
// partition goes back to it, so a failed export leaves no entity, attribute or change behind,
// neither in the part nor outside it (free geometry, attributes on other bodies).
class CTWExportRollback {
 public:
  CTWExportRollback();
  ~CTWExportRollback();
  CTWExportRollback(const CTWExportRollback &) = delete;
  CTWExportRollback &operator=(const CTWExportRollback &) = delete;

  [[nodiscard]] bool Valid() const { return mark_.Valid(); }
  // The export succeeded: its work stays and the mark goes.
  void Keep() { mark_.Commit(); }

 private:
  CTWPartitionMark mark_;
};

// The inner work's status as the host sees it: every failure, whatever its code (the library's
// negative ones, a kernel code, a geometry library's own number), is 900.
inline std::int32_t TWExportStatus(std::int32_t status) { return status == 0 ? 0 : TW_EXPORT_FAILED; }
inline std::int32_t TWExportFailIfNegative(std::int32_t result) { return result < 0 ? TW_EXPORT_FAILED : 0; }
inline std::int32_t TWExportFailIfNot(bool ok) { return ok ? 0 : TW_EXPORT_FAILED; }
inline std::int32_t TWExportFailIfOutcome(const PartOutcome &outcome) {
  return outcome.GetStatus() != 0 ? TW_EXPORT_FAILED : 0;
}

// Runs inner() (returning the export's status) inside the guard, after the required out
// pointers are checked (a missing one: 0x80070057, so 900, and no work) and inside a rollback
// that undoes everything on any status but 0 and on an exception. The guard's own kernel codes
// are returned as they are; any other failure leaves as 900.
template <class Inner>
std::int32_t TWRunExport(TWExportCatch mode, TWRequiredOuts outs, Inner &&inner) {
  std::int32_t status = 0;
  {
    CTWExportGuard guard;
    if (guard.Status() != 0) return guard.Status();
    if (!TWAllGiven(outs)) return TWExportStatus(TW_E_INVALIDARG);
    CTWExportRollback rollback;
    if (!rollback.Valid()) return TW_EXPORT_FAILED;
    if (mode == TWExportCatch::None) {
      status = std::forward<Inner>(inner)();
    } else {
      try {
        status = std::forward<Inner>(inner)();
      } catch (...) {
        status = TW_EXPORT_FAILED;
      }
    }
    if (status == 0) rollback.Keep();
  }
  return TWExportStatus(status);
}

template <class Inner>
std::int32_t TWRunExport(TWExportCatch mode, Inner &&inner) {
  return TWRunExport(mode, {}, std::forward<Inner>(inner));
}

// The common case: the full frame around one inner call whose negative result is its failure.
template <class Inner>
std::int32_t TWRunExportFailIfNegative(TWRequiredOuts outs, Inner &&inner) {
  return TWRunExport(TWExportCatch::All, outs, [&]() -> std::int32_t { return TWExportFailIfNegative(inner()); });
}
template <class Inner>
std::int32_t TWRunExportFailIfNegative(Inner &&inner) {
  return TWRunExportFailIfNegative({}, std::forward<Inner>(inner));
}

// The host's identifiers as a list: 0x80004005 for a count of 0 (the list untouched),
// 0x80070057 for a null array or list; otherwise the list is emptied and each id added once,
// in array order.
[[nodiscard]] int TWIdArrayToTagList(const int *ids, unsigned count, TAG_LIST *list);
// The same for an export that also runs on no ids: the list, empty for a count of 0 or no array.
TAG_LIST TWIdArrayToPartialTagList(const int *ids, unsigned count);
// The list's tags (holes skipped) as a C-runtime array for the host, released with free();
// null with a count of 0 for an empty list. 0x80070057 for a null argument, 0x80004005 when
// the array cannot be allocated.
[[nodiscard]] int TWTagListToIdArray(TAG_LIST *list, int *count, int **ids);

// Routes a status of the extrusion and cutout drivers back unchanged.
[[nodiscard]] int TWPassErrorCode(int code);
[[nodiscard]] int TWPassErrorCodeWithFlag(int code, int flag);
