/*
 * Stands in for the draft, crown and open-profile sweep steps: the arguments are neither read nor
 * written, so lists, the found face and the normal keep what the caller put there and mean nothing
 * after the call.
 */
#include "material/pending.h"

#include "base/common.h"

int TWAddTreatmentDraft(int, TAG_LIST *, const KrMProfilePlane *, const KrMProfileStart *, bool,
                        const KrMTreatmentData *, const KrMTreatmentData *) {
  return TW_E_FAIL;
}
int TWPreTreatment(int, TAG_LIST *, const KrMProfilePlane *, const KrMProfileStart *, bool, double *, TAG_LIST *) {
  return TW_E_FAIL;
}
int TWFindListFaceAtPoint(int, const TAG_LIST *, const double *, int *, double *) { return TW_E_FAIL; }
int CreateCrown(TAG_LIST *, int, TAG_LIST *, const std::vector<double> &, const KrMTreatmentData *, bool,
                const double *) {
  return TW_E_FAIL;
}
int KrMFindOpenProfileSideFaceSets(const KrMBuildRecord &, TAG_LIST *) { return TW_E_FAIL; }
int KrMSweepOpenProfileSideFaces(const KrMBuildRecord &, const TAG_LIST *) { return TW_E_FAIL; }
