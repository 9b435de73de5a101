// Surfacing functions that other folders call before this folder is built. Each one answers
// failure and does nothing else.
#pragma once

#include "taglist/tag_list.h"

[[nodiscard]] int KrMGetBendFaceRadius(int face, double *radius);
[[nodiscard]] int KrMResizeBendRadius(int body, int a, int b, int c, TAG_LIST *bends, double radius, int d, int e);
