#include "flatpattern/pending.h"


#include "base/common.h"


