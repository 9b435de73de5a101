// New radii for bends without unbending: the two faces of each bend are changed to the new
// radius (the inner one) and the new radius plus the sheet's thickness (the outer one).
#pragma once

#include "taglist/tag_list.h"

// The status of a bend face whose radius can be read neither from an attribute nor its cylinder.
inline constexpr int kKrMBendRadiusUnreadable = 948;
// KrMGetBendFaceRadius's answer for a face that is not on a cylinder.
inline constexpr int kKrMBendFaceNotCylindrical = 999;

// Gives the bends of the layer-1 faces listed (a layer-2 face stands for nothing; both faces of
// a bend move it once) the new radius. out goes to the move. 0, the move's status, 948, or an
// attribute status; faces already moved stay moved.
[[nodiscard]] int KrMResizeBendRadius(int body, int namingOwner, int flag, int featureId, TAG_LIST *bends,
                                      double radius, int *out, int spare);
// The radius of the face's cylinder: 0, 999 for another surface, or the kernel's code.
[[nodiscard]] int KrMGetBendFaceRadius(int face, double *radius);
