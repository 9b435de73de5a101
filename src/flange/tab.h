// The tab: a planar profile sheet swept by the sheet thickness into a plate that starts a
// sheet-metal part or is united with one; its two caps become the sheet's two layers.
// (Lives here until the flange folder takes it over with the rest of its features.)
#pragma once

#include "math/tw_math.h"

// Feature type of the tab, for the choice of the boolean version.
inline constexpr int kTWTabFeatureType = 18;

// Sweeps the profile (changed in place into the plate) along the unit direction by the
// thickness, which must be a positive length; the direction must lie along the normal of the
// profile's planar faces, in either sense (0x80070057 otherwise, nothing changed); marks the far cap 10002 and the profile's own face 10003. With newPart set the
// plate becomes the part, marked as sheet metal of the thickness; otherwise it is united with
// *part (which must name a body). The caps are then paired as layers 1 and 2. endCap and
// startCap (optional) receive the two caps; unused and unused2 are not read. 0, or a negative
// code on failure (the model is not restored here; the export's mark does that).
[[nodiscard]] int api_create_tab(int profile, const TWVector3 *direction, double thickness, int namingOwner, int namingTag,
                   int *part, int *endCap, int *startCap, int *unused, int newPart, int unused2,
                   unsigned computeVersion, const char *namingOptions);
