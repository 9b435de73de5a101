// How far a sheet face lies from its twin on the other layer.
#pragma once

// 1 with the distance between the face and its twin (1e5 when it cannot be measured, also when
// no twin was found); 0 when the twin search fails.
[[nodiscard]] int TWSMGetDistanceToOtherLayerFace(int face, double *distance);
