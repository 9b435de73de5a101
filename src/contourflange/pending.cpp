#include "contourflange/pending.h"

#include "base/common.h"

