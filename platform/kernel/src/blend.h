// What the blend, hollow and pattern operations share.
#pragma once

#include "kernel_internal.h"

namespace qzk {

// Gives `to` a copy of each attribute of `from` whose definition lets copies go with a split
// (a face made from another face inherits what the split of that face would give it).
void copy_attribs(Session &s, QZ_tag_t from, QZ_tag_t to);

}  // namespace qzk
