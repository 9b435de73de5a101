// Sheet-metal services that other folders call before they are built. Each one answers failure
// and does nothing else.
#pragma once

#include "taglist/tag_list.h"

struct TWSMGRLFaceSets;

// The patch block that fills a bend's share of a corner beside a corner face, united with the
// part: 0 when united or not needed, 0x80070057, 0x80004005; callers take a failure as no block.
[[nodiscard]] int TWSMCreatePatchBlock(int owner, int featureId, int featureType, unsigned computeVersion, int body,
                                       int bend, int flange, int face, int cornerFace, double thickness);
