// The jog after its flat body has both new bends attributed: the translation of the far side,
// the refold of each bend with the naming of its two faces, the unbend of bend faces the refold
// left in the flat body, the move of the moving side and the naming of the faces that face
// against the jog direction.
#pragma once

#include "math/tw_math.h"
#include "base/part_outcome.h"
#include "taglist/tag_list.h"

// The model-space translation and the one in the reference frame, as kernel transforms owned by
// the caller. 0 or 0x80004005.
[[nodiscard]] int TWSMComputeJogTranslation(int directionCode, int offsetCode, double offset, double thickness,
                                            int risesAlongNormal, const TWTmat &reference, const TWVector3 &direction,
                                            int *modelTranslation, int *referenceTranslation);

struct TWSMJogRefoldRequest {
  double thickness;
  int faceChoice;   // name the 10020 face (set) or the 10021 face
  int bendIndex;    // 0 first bend, 1 second
  int pass, featureType;
  unsigned version;
  int body;
  int historyFree;
};
// Refolds each bend once per body (one face per SM id and body); every refolded piece must hold
// exactly one 10020 and one 10021 face, which go to the two lists and are named.
[[nodiscard]] PartOutcome TWSMRefoldJogBend(PartOutcome *outcome, TAG_LIST *bendFaces,
                                            const TWSMJogRefoldRequest &request, TAG_LIST *refolded,
                                            TAG_LIST *firstFaces, TAG_LIST *secondFaces);
// Cuts the flat body at every bend face of the lists that still belongs to a body; the pieces go
// to *pieces.
[[nodiscard]] int TWSMUnbendRemainingJogBendFaces(TAG_LIST *firstBendFaces, TAG_LIST *secondBendFaces,
                                                  double thickness, int featureType, unsigned version,
                                                  TAG_LIST *pieces);
struct TWSMJogMove {
  int refold;                // kernel transform: jog translation then return shift
  int fold;                  // kernel fold transform of the first bend
  int referenceTranslation;  // kernel jog translation in the reference frame
  TWTmat reference;
  int pass;
  int body;
};
// Far-side pieces (10302) go by the refold transform with their stored transforms updated, strip
// pieces (10502) and the second bend's pieces by the fold; other pieces stay.
[[nodiscard]] int TWSMMoveJogMovingSide(TAG_LIST *secondBendPieces, TAG_LIST *movingPieces, const TWSMJogMove &move);
// Names the faces of the pieces whose normal runs along the direction.
[[nodiscard]] int TWSMNameJogFacesAlongDirection(TAG_LIST *pieces, const TWVector3 &direction, int pass, int body);
