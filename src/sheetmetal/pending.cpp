#include "sheetmetal/pending.h"

#include "base/common.h"
