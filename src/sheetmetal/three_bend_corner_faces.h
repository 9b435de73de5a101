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
// The outputs of the three-bend corner collection; every array is written by position and every
// output is zeroed first (entries not found stay 0).
struct TWSM3BendCornerFaceRecord {
  TAG_LIST *faces = nullptr;
  int *facesAtBends = nullptr;  // 3: the list face of each (face, bend) pair
  int *bends = nullptr;         // 3: the bend of each pair, or the corner face's three outer bends
  int *facesAtFaces = nullptr;  // 4: the list face of each (face, sheet face) pair
  int *layerFaces = nullptr;    // 4: the sheet face of each such pair (layer 1 or 2)
  int *outerCornerFace = nullptr;
  int *innerCornerFace = nullptr;
  int *planarJoinFace = nullptr;
  int *curvedJoinFace = nullptr;
  int *sideFaces = nullptr;  // 2
};
// Sorts the list's faces at a three-bend corner by their neighbours: faces meeting a bend or a
// sheet face at a corner edge (close-corner role 3 or 19) pair with it; a face next to three
// bends is the outer corner face (the last bend read is outer: bends become its first three outer
// bends) or the inner one; a face next to two bends pairs with the last outer bend; faces next to
// both corner faces join them; planar faces with two plain sheet neighbours, one of them next to
// one of the three bends, are side faces. 0; 0x80070057 for a missing output; 0x80004005 when a query
// fails; the negative status of a property, layer or other-layer read.
[[nodiscard]] int TWSMCollect3BendCornerFaces(TWSM3BendCornerFaceRecord record);
// The middle one of the three layer-1 bends next to the faces and the two others (their
// other-layer faces when the first other is an inner bend); 0, 0x80070057 when there is no such
// middle bend, or the other-layer lookup's status.
[[nodiscard]] int TWSMFindMiddleBendOf3BendCorner(TAG_LIST *faces, int *middleBend, int otherBends[2]);
