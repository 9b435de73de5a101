// Closing a bend further without touching it: a strip of the flat flange beyond the bend, as wide
// as the neutral arc of the missing sweep, becomes a new flat bend beside it carrying a copy of
// the bend's attribute, ready to be rebent.
#pragma once

#include "taglist/tag_list.h"

// The sheet faces next to the bend's faces other than the reference face's group: the flange
// (or flanges) beyond it. Non-negative on success; a negative id status; 0x80004005.
[[nodiscard]] int TWSMFindFarSideFacesOfBend(int bend, int reference, TAG_LIST *flanges);

// Cuts the strip of width Rn * delta off the flanges beyond the bend and makes its pieces (*strip
// on the bend's layer, *stripOther on the other) a flat bend with the missing sweep; what lies
// beyond the strip takes the strip's refold matrix. Non-negative on success, 0x80004005, or
// 0x8007000E.
[[nodiscard]] int TWSMCutStripBendFromFlange(const TAG_LIST &flanges, int bend, double thickness, double delta,
                                             TAG_LIST *strip, TAG_LIST *stripOther);
