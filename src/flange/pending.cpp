#include "flange/pending.h"

#include "flange/contour_bend_bodies.h"

#include "base/common.h"
#include "flange/flange_builder.h"

PartOutcome TWSMCreateFlange(int *, TWSMFlangeRequest, TWSMSyncData *) { return KrMSetOutcome(TW_E_FAIL); }
int api_create_tab_sync(int, int, const double *, double, int *, int, TWSMSyncData *) { return TW_E_FAIL; }

// The final and refold bodies of a contour-flange bend wait for the kernel's SP-curves and the
// hole carrying of the refold; until then they fail and leave the model alone.
int TWSMBuildFinalBendBody(int, int, int, const TWPoint3 &, const TWPoint3 &, const TWPoint3 &, const TWPoint3 &,
                           double, double, int, int *) {
  return TW_E_FAIL;
}
int TWSMCopyHoleNames(int, int, TWTagPairArray *, int, int, int) { return TW_E_FAIL; }
int TWSMBuildRefoldBody(const TWSMRefoldBodyArgs &) { return TW_E_FAIL; }

