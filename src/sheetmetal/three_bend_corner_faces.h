// The faces of a three-bend corner found by their roles: around its middle bend (role-8 corner
// faces of a closed corner, or the corner and side faces of an open one) and which of three bends
// is the middle one. Nothing here changes the model.
#pragma once

#include "taglist/tag_list.h"

// The faces of the corner where bends a and b end against the middle bend m. Every output is
// zeroed first and written by position: roleEightFaces {g, r, l, c} and planarFaces of a closed
// corner; cornerFaces (a's, b's, m's), sideFaces and planarFaces of an open one. 0; 0x80070057
// when the faces do not form such a corner; 0x80004005 when a query fails.
[[nodiscard]] int TWSMFindCloseCornerFacesAtBend(int a, int b, int m, int roleEightFaces[4], int cornerFaces[3],
                                                 int sideFaces[4], int planarFaces[2]);
// The middle one of the three layer-1 bends next to the faces and the two others (their
// other-layer faces when the first other is an inner bend); 0, 0x80070057 when there is no such
// middle bend, or the other-layer lookup's status.
[[nodiscard]] int TWSMFindMiddleBendOf3BendCorner(TAG_LIST *faces, int *middleBend, int otherBends[2]);
