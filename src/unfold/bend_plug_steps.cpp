/*
 * Adapts the argument lists of the unfold and rebend steps to the close-corner plug functions,
 * dropping arguments those do not take and returning their status unchanged.
 */
#include "unfold/bend_plug_steps.h"

#include "closecorner/pending.h"

int TWSMUnfoldBendPlugs(int bendFace, int piece, int namingFlag, int namingFeatureId, int, unsigned computeVersion,
                        TWTagPairArray *pairs) {
  return TWSMNameFlatBendPlugFaces(bendFace, piece, namingFlag, namingFeatureId, static_cast<int>(computeVersion),
                                   pairs);
}

int TWSMPrepareBendPlugsForRefold(int body, int, int namingOwner, int namingFeatureId) {
  return TWSMNameRefoldedBendPlugFaces(body, namingOwner, namingFeatureId);
}

int TWSMRefoldBendPlugs(int face, int piece, int sheetFace, TWTagPairArray *pairs, int namingFeatureId, int, unsigned,
                        int namingOwner, int) {
  // Six arguments select a different overload from this nine-argument one, so the call does not
  // recurse.
  return TWSMRefoldBendPlugs(face, piece, sheetFace, pairs, namingFeatureId, namingOwner);
}
