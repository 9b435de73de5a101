// Formed-feature functions that other folders call before this folder is built. Each one
// answers failure and does nothing else.
#pragma once

#include "base/part_outcome.h"
#include "taglist/tag_list.h"

// Turns the face between two role-14 corner faces that share a vector across a bend so that the
// corner closes; 0 or the first failure (the conversion does not read it).
[[nodiscard]] int KrMCloseConvertedCorners(int owner, int featureId, int body, double thickness);
