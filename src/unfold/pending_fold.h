// Operations on conical and developed-surface bends that the fold engine calls before they are
// built. Each one answers failure and does nothing else, so a part with such a bend fails its
// unfold instead of being developed wrongly.
#pragma once

#include "math/tw_math.h"
#include "moniker/part_outcome.h"
#include "taglist/tag_list.h"

struct TWFrameSequence;
struct TWTagPairArray;
// The flat copy of a formed frame sequence: the same strip laid out in the plane; non-zero on
// success.
[[nodiscard]] int TWSMBuildFlatStripFromFrameSequence(const TWFrameSequence *formed, TWFrameSequence *flat);
// A flat point carried onto a developed bend surface through its formed and flat frame
// sequences; non-zero when it maps.
[[nodiscard]] int TWSMMapFlatPointOntoDevelopedSurface(const double point[3], const TWFrameSequence *formed,
                                                       const TWFrameSequence *flat, int surface, double out[3]);
