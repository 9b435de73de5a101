#include "unfold/pending.h"
