// The rebend for a caller that keeps nothing still: the driver with no stationary entity, its
// outcome folded into a plain status.
#include "base/common.h"
#include "unfold/rebend_driver.h"

int TWSMRebendWithoutStationaryEntity(TAG_LIST *bends, double thickness, int namingFeatureId, int featureType,
                                      unsigned computeVersion, int namingOwner, int plugContext, int *body,
                                      int faceMapFlag, int faceMap) {
  PartOutcome outcome;
  TWSMRebend(TWSMRebendArgs{.outcome = &outcome,
                            .bends = bends,
                            .stationaryEntity = 0,
                            .thickness = thickness,
                            .namingFeatureId = namingFeatureId,
                            .featureType = featureType,
                            .computeVersion = computeVersion,
                            .namingOwner = namingOwner,
                            .plugContext = plugContext,
                            .body = body,
                            .faceMapFlag = faceMapFlag,
                            .faceMap = faceMap});
  return outcome.Success() ? TW_OK : TW_E_FAIL;
}
