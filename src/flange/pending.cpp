/*
 * Answers every two-argument relief recognition with failure, reading neither argument.
 */
#include "flange/pending.h"

#include "base/common.h"

int TWSMFlangeRecognizeBendAndCornerReliefs(int, const TWSMReliefRecognitionParams *) { return TW_E_FAIL; }
