// Plate connectors: the faces on both sides of a plate of a sheet-metal part and its side faces,
// with the side of the sheet that leads, and the connectors of the plates on both sides of a bend.
#pragma once

#include <map>
#include <set>
#include <utility>

#include "base/tw_vectors.h"
#include "moniker/sm_id.h"
#include "taglist/tag_list.h"

struct TWSMPlateConnector {
  TAG_LIST layerOne;
  TAG_LIST layerTwo;
  TAG_LIST sideFaces;  // thickness faces next to the plate
  TAG_LIST extra;
  int flags = 0;       // the two lowest bits: the dominant side, 1 (layer 1) or 2 (layer 2)
};

// Puts the face and its twin across the sheet in the layer sets of their layers and the side
// faces next to the face in the side-face set; the face's layer neighbours and side faces go to
// the two lists. A null face 0x80070057; a failed query 0x80004005.
[[nodiscard]] int ConstructPlateConnectorFromFace(int face, TAG_LIST *layerFaces, TAG_LIST *sideFaces,
                                                  TWSMPlateConnector *connector);
// The same for every face of the id in the body, the per-face lists appended.
[[nodiscard]] int ConstructPlateConnectorFromSMID(int body, TWSMID id, TWSMPlateConnector *connector,
                                                  TAG_LIST *layerFaces, TAG_LIST *sideFaces);
// Layer 1 leads when the flag is set and the face lies on layer 1, or the flag is clear and it
// lies on layer 2; else layer 2.
[[nodiscard]] int SetDominantSideFromBend(int face, int flag, TWSMPlateConnector *connector);
// 1 when the connector's first layer-1 face is among the layer-1 faces of its plate in the
// toolkit's active interaction, else 2.
[[nodiscard]] int SetDominantSideFromOldGRLPlate(TWSMPlateConnector *connector);
// Removes the persistent names of every face of the connector.
[[nodiscard]] int DeleteAttributesOnPlateConnector(TWSMPlateConnector *connector);
// Every face of the four sets loses its feature association; the first negative status.
[[nodiscard]] int DeleteCIDOnPlateConnector(TWSMPlateConnector *connector);
// Reads, for each face, the feature ids of the layer faces next to it, and uses none of them: a
// check that the faces' neighbours and names can be read. 0, or 0x80004005 with a message.
[[nodiscard]] int GetFaceOwnStatus(const TAG_LIST &faces, int componentId);
// The relief ends of the straight edges the two entities share: an end whose relief status is 1
// gives its point (first: the edge's start, second: its end) and its flag 1; unset points stay at
// 1e30 with flag 0. 0x80004005 for a failed query, a status 0, a second relief at one end or a
// curved common edge.
[[nodiscard]] int GetBendReliefStatusInfo(int entityA, int entityB, TWPoint3 *first, int *firstFlag, TWPoint3 *second,
                                          int *secondFlag, int version);
// 0x807B0064 when a bend of the body is unbent.
[[nodiscard]] int CheckNoBendUnfolded(int body);
// The dominant side of a connector (0 when unset).
[[nodiscard]] inline int TWSMDominantSide(const TWSMPlateConnector &connector) { return connector.flags & 3; }

struct TWSMReliefRecognitionParams;
struct TWSMSMIDLess {
  bool operator()(const TWSMID &a, const TWSMID &b) const {
    return a.word0 != b.word0 ? a.word0 < b.word0 : a.word1 < b.word1;
  }
};
// A bend's pair of connector ids, and whether they are stored exchanged.
struct TWSMConnectorPair {
  TWSMID first{}, second{};
  int exchanged = 0;
};
using TWSMConnectorPairMap = std::map<TWSMID, TWSMConnectorPair, TWSMSMIDLess>;
using TWSMConnectorMap = std::map<TWSMID, TWSMPlateConnector, TWSMSMIDLess>;
using TWSMOwnedIdSet = std::set<TWSMID, TWSMSMIDLess>;
struct TWSMBendPlates {
  const TAG_LIST *firstSide;
  const TAG_LIST *secondSide;
  TWSMOwnedIdSet *owned;
  TWSMConnectorPairMap *earlier;
  const TWSMConnectorPairMap *known;  // or null
  TWSMConnectorMap *connectors;
  int fallback;                       // keep the order when neither or both sides own
  int reliefs;
  const TWSMReliefRecognitionParams *reliefParams;
};
// The connectors of the plates on the two sides of the bend face. 1 when neither or both sides
// own an id and the fallback is clear, else 0 or a failing step's status.
[[nodiscard]] int ConstructPlatesFromBendFace(int bendFace, const TWSMBendPlates &plates);
