// History-free edits of bend reliefs: in history-free mode a relief is geometry of the model,
// named by the history-free bend-relief attribute; these operations move its faces to a new
// kind, depth and width, or back to the width recorded after a flange was rebuilt.
#pragma once

#include "taglist/tag_list.h"

// Gives the reliefs of the outer bends of the list the kind, depth and width: the bend-relief
// attribute on both layers, the relief walls and far faces moved, the bottom squared before and
// rounded after the move as the kinds need, the history-free relief attribute made anew. Faces
// next to a bend whose relief was split are appended to the list. 0, or a negative status; a
// failure leaves the faces already moved as they are.
[[nodiscard]] int TWSTSMModifyBendRelief(TAG_LIST *bends, int kind, double depth, double width);

// Gives one relief, the mold edge and vertex at its bend end, the bottom of the kind: a round one
// is cut (the wall's name passes to the round face), a rectangular one replaces the wall's
// surface by the plane at the depth. 0, or a negative status.
[[nodiscard]] int ChangeBRBottomFace(int moldEdge, int vertex, int kind, double width, double depth, int reliefFace);

// Splits the thickness face next to both the bend and the relief face at the bend's tangent
// lines, and keeps the kernel from merging its pieces again. 0 (also when there is none) or
// 0x80004005.
[[nodiscard]] int TWSMSplitThicknessFaceAtRelief(int bendFace, int reliefFace);

// After a flange was rebuilt, moves the faces of each history-free relief of the list's outer
// bend back to the width recorded for it. *moved is 1 when faces moved. 0, or a negative status.
[[nodiscard]] int TWSTSMRestoreBendReliefDepth(TAG_LIST *faces, int *moved);
