// A three-bend corner closed again after a bend-angle edit.
#pragma once

#include "taglist/tag_list.h"

// Fills the opened corner at the corner edges A, B (the flange bends' ends) and C (the third
// bend's) again: a patch through A, C, B and the corner point K where the flanges' side edges
// meet (the point nearest both when they miss each other), less a disc of A's corner size round
// K, thickened to the sheet behind the face beside A and united with the part. Its faces are
// marked role 10 and listed in newFaces. 0; 0x80070057 for a null list or tag; the other-layer
// lookup's negative status; 0x80004005 when a step fails, or when the patch does not run on
// tangent from the bends (the part is then left as it was).
[[nodiscard]] int TWSMRebuildCornerForAngleEdit(int a, int b, int c, int featureType, unsigned computeVersion,
                                                TAG_LIST *newFaces);
