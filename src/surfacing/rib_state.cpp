/*
 * Keeps the request's options and failure reasons in one file-local record that callers share by
 * reference, so starting a new request wipes the reasons of the last one, and a reason has to be
 * read before then. The removal of working attributes stands apart from that record and changes
 * only the part.
 */
#include "surfacing/rib_state.h"

#include <qz/qz.h>

#include "base/kernel_array.h"
#include "moniker/sm_attribute_defs.h"

namespace {
KrMRibState gRibState{};
}  // namespace

KrMRibState &KrMGetRibState() { return gRibState; }

void KrMStartRibRequest(int kind, int extend, int thicknessSide, int materialSide, int finite) {
  gRibState = {.kind = kind,
               .extend = extend,
               .thicknessSide = thicknessSide,
               .materialSide = materialSide,
               .finite = finite,
               .failureCode = 0,
               .failureReason = 0,
               .previousReason = 0};
}

void KrMSetRibFailureReason(int reason) {
  gRibState.previousReason = gRibState.failureReason;
  gRibState.failureReason = reason;
}

int KrMGetRibFailureCode() {
  switch (gRibState.failureReason) {
    case KrMRibReasonNothingKept: gRibState.failureCode = 321; break;
    case KrMRibReasonNoFacesets: gRibState.failureCode = 322; break;
    // A request with no reason set, where the field is still 0, also gives 311.
    default: gRibState.failureCode = 311; break;
  }
  return gRibState.failureCode;
}

int KrMDeleteRibWorkingAttributes(int part) {
  for (int def : {TW_get_keep_attribute_definition(), TW_get_delete_attribute_definition(),
                  TW_get_mark_attribute_definition(), TW_get_start_attribute_definition(),
                  TW_get_end_attribute_definition(), TW_get_left_attribute_definition(),
                  TW_get_right_attribute_definition()}) {
    if (!def) return 0;
    TWKernelArray<QZ_tag_t> attribs;
    if (QZ_PART_ask_all_attribs(part, def, attribs.count_out(), attribs.out()) != QZ_ERROR_no_errors) return 0;
    for (int a : attribs) {
      int owner = 0;
      if (QZ_ATTRIB_ask_owner(a, &owner) != QZ_ERROR_no_errors) return 0;
      int deleted = 0;
      // An owner holding two attributes of one definition reports 2 here and ends the run with 0;
      // deletions already made stay made.
      if (QZ_ENTITY_delete_attribs(owner, def, &deleted) != QZ_ERROR_no_errors || deleted != 1) return 0;
    }
  }
  return 1;
}
