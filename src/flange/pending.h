// Flange functions that other folders call before the flange folder builds them. Each one
// answers failure and does nothing else.
#pragma once

struct TWSMReliefRecognitionParams;

// Groups the plate faces around the thickness faces next to the face into the face sets of the
// relief recognition.
[[nodiscard]] int TWSMFlangeRecognizeBendAndCornerReliefs(int face, const TWSMReliefRecognitionParams *params);
