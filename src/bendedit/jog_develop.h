// The jog in its developed (flat) state: the cut faces of each side extended by the part of the
// bend's developed length that the bend lines do not cover, the moving side shifted away by the
// developed width of the jog, and the unites that make one flat body of the pieces.
#pragma once

#include <qz/qz_boolean.h>

#include "math/tw_math.h"
#include "taglist/tag_list.h"

// Extends the cut faces (10501) of the fixed side by E1 and of the moving side by E2 along their
// outward normals; the section faces that the flat strip starts from (the fixed side's cut faces
// or the far ends of its extensions) go to *sectionFaces. The moving side's bend-zone faces are
// marked 10503 from then on.
[[nodiscard]] int TWSMExtendJogSplitFaces(double remainderOne, double remainderTwo, int pass, int featureType,
                                          int selector, int body, unsigned version, TAG_LIST *fixedSide,
                                          TAG_LIST *movingSide, TAG_LIST *sectionFaces);
// The cut face's first sheet-metal neighbour across exactly one edge: the edge's direction
// (first vertex to second, snapped) and the side faces without attributes at its two ends.
[[nodiscard]] int TWSMFindCutFaceSideFaces(int cutFace, TWVector3 *direction, int *firstSide, int *secondSide);
// The last adjacent faces whose normals run with (*along) and against (*against) the direction,
// visiting until one of each is seen.
[[nodiscard]] int TWSMFindFacesAlongDirection(int face, const TWVector3 &direction, int *along, int *against);
// Moves every piece by width along -(P x D) snapped for sideCode 2, along +(P x D) otherwise.
[[nodiscard]] int TWSMShiftJogPieces(double width, const TWVector3 &profileDirection, int sideCode,
                                     const TWVector3 &direction, TAG_LIST *pieces);
// Unites the bodies of the lists into the target (or the first body met): exactly one result
// body, else 0x80004005 (with debug switch 3 the target and every result are saved).
[[nodiscard]] int TWSMUniteJogPieces(int target, bool mergeImprinted, int featureType, unsigned version,
                                     TAG_LIST *const lists[5], int *result);
// Joins the lists to the target by the faces that carry the same slicing index (-1 .. -n); a
// piece with no matching index stays in its list. The strips join before the fixed side when the
// target is a moving piece, so that no unite is of pieces apart.
[[nodiscard]] int TWSMUniteJogPiecesByIndex(int target, TAG_LIST *fixedSide, TAG_LIST *movingSide, TAG_LIST *third,
                                            TAG_LIST *fourth, TAG_LIST *strips, int count, int *result);
[[nodiscard]] int TWSMUniteGroupIntoTarget(TAG_LIST *group, int target);
[[nodiscard]] int TWSMUniteIndexedFaces(int target, TAG_LIST *group, int count);
// The unite options of the jog: merge_imprinted as asked; separate pieces come back as separate
// bodies, so that a unite leaving two is seen and refused.
[[nodiscard]] QZ_BODY_boolean_o_t TWSMJogUniteOptions(bool mergeImprinted);
// Marks every bend-zone face (10303) of the pieces as a face of the second bend zone.
[[nodiscard]] int TWSMMarkSecondBendZone(int piece);
// 0 when the moniker service relates the second face to the first, else 0x80004005.
[[nodiscard]] int TWSMRelateJogFaces(int namingWord, int first, int second, int pass, int body);
// The kernel's unite merges coplanar faces across any edge without the no-merge marker, so the
// bend lines between the bend zones and the flat faces beside them are marked for the unites of
// the developed jog: every edge between a face of a bend zone (10303, 10503) and a layer face
// outside it gets the marker and joins *edges.
[[nodiscard]] int TWSMHoldJogBendLines(int body, TAG_LIST *edges);
