// Joining the pieces of an unfold or rebend into one body again along the cuts between them: by
// aligning each piece to a placed neighbour and uniting them all, by face booleans one neighbour
// at a time, or by knitting across the cut faces.
#pragma once

#include <qz/qz.h>

#include "taglist/tag_list.h"

// Aligns the detached pieces to their placed neighbours (their marked edges say which) and
// unites them with the base (the first placed piece when *base is 0); a piece tied to none is
// united where it lies. 0, or 0x80004005; pieces already moved stay moved.
[[nodiscard]] int TWSMUniteUnfoldedPieces(int *base, TAG_LIST *bendPieces, TAG_LIST *detachedPieces);
// Joins the pieces to the base one neighbour at a time by face booleans of their paired cut
// faces; every piece must be joined. 0, or 0x80004005 with the model as it was.
// Puts the piece's free-form faces (B-surfaces, swept surfaces) that lie in a plane onto it, tags
// and attributes kept (a library shortcut: off, the faces stay as they are). How many faces and
// edges changed; 0 also when the kernel cannot say (nothing changed).
int TWSMPlanarFreeFormFacesToPlanes(int piece);
[[nodiscard]] int TWSMUniteUnfoldedPiecesByFaces(int *base, TAG_LIST *bendPieces, TAG_LIST *detachedPieces, int keepFlag);
// Loosens the precisions of the edges of two facing loops where they miss each other by
// 1e-8 to 1e-6. 0, or 0x80004005.
[[nodiscard]] int TWSMMatchEdgePrecisionsAlongLoops(int faceA, int faceB, int edgeA, int edgeB);
// Readies the bodies for the knit across the cut edges the marked bodies' temporary index marks
// name: each marked edge's side face and its partner's (partners that are gone are passed over)
// go to *sides, and where both lie on one layer the two faces' edge precisions are matched and
// their geometry detached; then the kernel pairs the detached faces' edges of all the bodies into
// *pattern (its arrays the caller's to free) and counts the edges left unpaired in *problems.
// 0, or 0x80004005.
[[nodiscard]] int TWSMPrepareKnitAcrossMarkedEdges(const TAG_LIST &bodies, const TAG_LIST &markedBodies, TAG_LIST *sides,
                                                   QZ_knit_pattern_t *pattern, int *problems);
// Knits the pieces into the target across their marked cut edges. 0, or 0x80004005 with the
// model and the piece list as they were.
[[nodiscard]] int TWSMKnitUnfoldedPieces(int target, TAG_LIST *pieces, TAG_LIST *morePieces);
// *ok = 0 when both layer faces of the first sheet face with a twin face into the sheet.
// 0 or 0x80004005.
[[nodiscard]] int TWSMCheckSheetOrientation(int body, int *ok);
