// The end of a new flange trimmed onto an inside-corner relief: the flange is unbent, its end
// faces that look back along the flange are given the relief face's surface, and it is bent
// again, so that its flat end follows the relief slot's wall.
#pragma once

#include <vector>

// Trims the flange at the relief vertex (on the part face `partFace` beside a relief face). The
// flange's face lying on the part face (*flangeFace) is looked for again after the rebend and
// the flange's naming markers are put back when it carried them. 0 (also when the flange face
// has no vertex); 0x80070057 for null slots; 0x80004005 when no relief edge meets the vertex, a
// query fails, or the unbend, face replacement or rebend fails (the flange is then as that step
// left it: the caller's mark covers it).
[[nodiscard]] int TWSMTrimFlangeEndToRelief(int *flangeBody, int partBody, int *flangeFace, int partFace,
                                            int reliefVertex, double thickness, int recomputeContext, int featureType,
                                            unsigned computeVersion);
// Gives the faces (of one body) the surface of the face `relief`: through a sheet over it, or,
// where the kernel does not report that clean, through copies of the surface under the kernel's
// local check. 0; 0x80004005 when both are refused (the faces are then as they were).
[[nodiscard]] int TWSMReplaceFacesWithSurfaceOf(const std::vector<int> &faces, int relief);
// Gives the edges of a trimmed flange face the names (or the fillet marker 10234) of the matching
// edges of the same face on the saved copy, matched by the normals of the side faces beside
// them. Always 0: a name that cannot be carried is left off.
int TWSMTransferFlangeEdgeNames(int face, int savedCopy);
