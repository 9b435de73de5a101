// Contour-flange and hem functions that other folders call before this folder
// is built. Each one answers failure and does nothing else.
#pragma once

#include "taglist/tag_list.h"

