// Change of a bend's angle by reusing the unbend and the rebend on part of the bend: an opening
// bend is cut along the axial line at the new angle and its far part unbent into the flange; a
// closing bend gets a strip of the far flange, as wide as the neutral arc of the missing sweep,
// turned into a flat bend and rebent. The radius stays; the angle is measured again afterwards.
#pragma once

#include "base/part_outcome.h"
#include "moniker/sm_id.h"
#include "taglist/tag_list.h"
#include "unfold/bend_angle_edit.h"

// The edit of every listed bend in turn. Success, or the failed step's status or outcome;
// closing a bend with no flange beyond it writes 71004 to the warning slot and answers
// 0x80070057. Bends handled before a failure stay changed (the exports own the mark).
[[nodiscard]] PartOutcome TWSMChangeBendAngle(PartOutcome *outcome, const TWSMBendAngleEditArgs &args);

// The bend faces of both layers cut along the axial line at the new angle from the reference
// face's side; *beyond the pieces of the bend's layer past the cut, *beyondOther those of the other
// layer. An angle below 1e-5 takes every face of both layers. Non-negative on success.
[[nodiscard]] int TWSMCutBendAtNewAngle(int bend, int reference, double thickness, double angle, TAG_LIST *beyond,
                                        TAG_LIST *beyondOther);

// A fresh id pair for the faces (Id and OtherId crossed between the lists); faces without a
// face or bend attribute are skipped. 0 or 0x80004005 (also when an old attribute cannot be
// deleted).
[[nodiscard]] int TWSMGiveFacesNewSMIDPair(const TAG_LIST &faces, const TAG_LIST &otherFaces);

// The faces with the id become plain sheet faces: a lone bend attribute turns into a face
// attribute, bend attributes beside others are deleted. 0 or 0x80004005.
[[nodiscard]] int TWSMTurnBendPiecesIntoFaces(int body, TWSMID id);
// On faces with the id and more than one face-and-bend attribute, the attributes that carry the
// id itself are deleted. 0 or 0x80004005.
[[nodiscard]] int TWSMDeleteExtraFABAttributesWithID(int body, TWSMID id);
// Every face and bend attribute of both layers gets the identity Tmat; non-zero on success.
[[nodiscard]] int TWSMResetAllTmats(int body);
// The bend angle of the faces with the id, measured between their mold edges. 0 or 0x80004005.
[[nodiscard]] int TWSMRemeasureBendAnglesOfID(int body, TWSMID id);

// The faces of the body that carry the id, in the attribute order; empty when none or the query
// fails.
[[nodiscard]] TAG_LIST TWSMFacesWithSMID(int body, TWSMID id);
// Imprints the planar sheet face on the faces (they lie in one body). 0, 0x8007000E when the
// kernel array cannot be had, 0x80004005 when the imprint fails.
[[nodiscard]] int TWSMImprintSheetFaceOnFaces(int sheetFace, const std::vector<int> &faces);
