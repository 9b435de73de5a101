#include <qz/qz.h>

#include "base/error_hooks.h"
#include "diagnostics/services.h"
#include "bendedit/break_corner.h"
#include "kernelaccess/model_checks.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "relations/grl_features.h"

namespace {

// The corner's side-face sources: whether the face belongs to a feature and whether it is
// variational in every feature it belongs to. False after a reported toolkit failure.
bool AskSideFace(int face, int line, bool *inFeature, bool *variational) {
  if (TW_GRL_IsPFTopolAndRVTopol(face, inFeature, variational, 0) == 0) return true;
  TWTraceError(0, 0, TW_E_FAIL, nullptr, "Dadirezu\\brkcnr\\DEV\\SRC\\twbrkcnr", line, "KrMIsEdgeValidForDMBreakCorner");
  if (TWAssertReport("grlResult_test", __FILE__, __LINE__)) TWAssertBreak();
  return false;
}

}  // namespace

int KrMIsEdgeValidForDMBreakCorner(int edge, int *valid) {
  if (!valid) return TW_E_INVALIDARG;
  *valid = 0;
  QZ_tag_t body = 0;
  int isPart = 0;
  if (QZ_EDGE_ask_body(edge, &body) || !TWSMIsSheetMetalPart(body, &isPart) || !isPart) return 0;
  if (!TWVYIsLinearEdge(edge)) return 0;
  int convexity = TWConvexityUnknown;
  if (TWFindEdgeConvexity(edge, &convexity) != 0 || convexity == TWConvexitySmooth) return 0;
  if (TWSMFindSheetMetalFace(edge)) return 0;
  int first = 0, second = 0;
  const int found = TWSMFindThicknessFaces(edge, &first, &second);
  if (found < 0) {
    TWPrintMessage("KrMIsEdgeValidForDMBreakCorner: Failed in TWSMFindThicknessFaces.\n");
    return found;
  }
  if (!first || !second || TWSMHasSMBendAttribute(first, nullptr) || TWSMHasSMBendAttribute(second, nullptr))
    return found;
  bool inFeature[2] = {}, variational[2] = {};
  if (!AskSideFace(first, 1290, &inFeature[0], &variational[0]) ||
      !AskSideFace(second, 1296, &inFeature[1], &variational[1]))
    return found;
  // A feature's side face must stay variational in every feature it belongs to, and the two
  // faces may not both vary.
  *valid = (!inFeature[0] || variational[0]) && (!inFeature[1] || variational[1]) && !(variational[0] && variational[1]);
  return found;
}
