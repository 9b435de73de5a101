// The thickness faces of a formed feature (a dimple, a bead) that also belong to the sheet it
// was formed in are split between the feature's layers, and each piece goes to the feature on
// its side.
#pragma once

// 0 or the last status; a negative status of the naming services is passed on, a failed split
// gives 0x80004005.
[[nodiscard]] int KrMSMSplitDeformedFeatureThicknessFace(int body, int featureId);
