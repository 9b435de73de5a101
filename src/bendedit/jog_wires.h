// The jog's cut of the part: the two bend-line wires with the flat length and the bend
// remainders of the developed jog, the split of the body by thin sheets standing on the profile
// line across the thickness, and the trim of a side whose bend takes up less than the distance
// between the bend lines.
#pragma once

#include <map>
#include <vector>

#include "math/tolerances.h"
#include "math/tw_math.h"
#include "base/part_outcome.h"
#include "sheetmetal/bend_numbers.h"
#include "moniker/sm_id.h"
#include "taglist/tag_list.h"
#include "unfold/entity_lineage.h"

// Feature type of the jog, handed to every versioned step with pass -1.
inline constexpr int kTWSMJogFeature = 49;
// Temporary markers of the jog: the cut faces of the first split road, the strip faces between
// the two bends, the faces of the second bend zone.
inline constexpr int kTWSMJogCutMarker = 10501;
inline constexpr int kTWSMJogStripMarker = 10502;
inline constexpr int kTWSMJogSecondZoneMarker = 10503;
// Slicing indices run -1, -2, ... and stop above -10000, where the index markers begin.
inline constexpr int kTWSMSliceIndexLimit = 10000;
// Statuses the host turns into its messages: the split failed with the extent code 10; no flat
// strip is left between the bends of a history-free jog.
inline constexpr int kTWSMJogSplitFailed = static_cast<int>(0x807B0063u);
inline constexpr int kTWSMJogNoFlat = static_cast<int>(0x807B0087u);
// Below this a length (flat length, remainder) counts as none.
inline constexpr double kTWSMJogLengthTolerance = tw::kLinearTolerance;

struct TWSMJogWireRequest {
  int profile;
  TWVector3 profileDirection;  // unit
  double radius;
  double offset;               // the height H
  double neutralFactor;
  double thickness;
  TWVector3 normal;            // of the layer face under the profile
  TWVector3 direction;         // snapped unit jog direction
  int directionCode, positionCode, sideCode, offsetCode;
};
struct TWSMJogWires {
  int wireOne = 0, wireTwo = 0;  // owned by the caller
  int movedProfile = 0;          // positionCode 9 only; owned by the caller
  double remainderOne = 0, remainderTwo = 0, flatLength = 0;
};

// How far the far side moves along the jog direction: the height, plus T when the jog rises along
// the face normal and the offset code is not 99, minus T when it does not rise and the code is 99.
[[nodiscard]] double TWSMJogTranslationDistance(int offsetCode, double offset, double thickness,
                                                int risesAlongNormal);
// The flat length between the bends: what the two bends (axes 2R + T apart across the riser) do
// not climb of the translation distance d, along the riser: (d - (2R + T)(1 - cos A)) / sin A. At
// a right angle this is H - 2s + 2T rising with another offset code, H - 2s + T rising with 99,
// H - 2s not rising with 99 and H + T - 2s not rising with another code (s = R + T).
[[nodiscard]] double TWSMJogFlatLength(double height, const TWSMBendNumbers &bend, int risesAlongNormal,
                                       int offsetCode);
// The wires, L, E1 and E2. A flat length below 1e-8 reduces *bendAngle so that the bends meet;
// when the reduced angle is not defined (its cosine would leave [-1, 1]) 0x80004005 before any
// entity is made. Position codes 4, 5 and 9; others 0x80004005.
[[nodiscard]] PartOutcome TWSMComputeJogWires(PartOutcome *outcome, const TWSMJogWireRequest &request,
                                              double *bendAngle, TWSMJogWires *out);

struct TWSMJogSplitRequest {
  int body;
  TWVector3 direction;
  int sideCode;
  int profile;
  TWVector3 profileDirection;
  int layer;
  TWVector3 normal;
  double thickness;
  int featureType;
  unsigned version;
  int historyFree;
  // With a map, each zone face cut and the faces beside it are traced to their pieces.
  OldEntityToNewEntitiesMap *map = nullptr;
};

// What the split's map path notes of a zone face before it is imprinted: the face and its twin
// across the thickness by their sheet-metal ids, and the side faces beside it by the marker value
// each is given (-tag - 10000).
struct TWSMSplitFaceRecords {
  std::map<int, TWSMID> layerFaces;
  std::map<int, int> sideFaces;
};
// Notes the face, its twin and the side faces beside it. 0; 0x80004005 when the twin or an id
// cannot be had, or a face beside it is a layer face without a marker.
[[nodiscard]] int TWSMRecordSplitFaceNeighbours(int face, TWSMSplitFaceRecords *records);
// Files under each noted face the faces of the pieces that carry its id or its marker value,
// with the faces beside them. 0, or 0x80004005 when a piece's faces or ids cannot be read.
[[nodiscard]] int TWSMMapSplitResultFaces(const std::vector<int> &pieces, const TWSMSplitFaceRecords &records,
                                          OldEntityToNewEntitiesMap *map);
// Imprints the profile on the bend-zone faces (10303) of the layer, makes one slicing sheet per
// new edge and subtracts them from the body; the result bodies are appended to *pieces.
// indexed: each sheet's face carries the next slicing index (-(++*counter)), or with useNearest
// the index of the nearest cut face; otherwise every sheet carries 10501.
[[nodiscard]] int TWSMSplitBodyAtJogWire(const TWSMJogSplitRequest &request, bool indexed, bool useNearest,
                                         int *counter, TAG_LIST *pieces);
[[nodiscard]] int SplitBodyAtJogWireEx(const TWSMJogSplitRequest &request, int useNearest, int *counter,
                                       TAG_LIST *pieces);
[[nodiscard]] int SplitBodyAtJogWire(const TWSMJogSplitRequest &request, TAG_LIST *pieces);
// The slicing index of the cut face of the edge's body nearest the edge; *index unchanged when no
// face carries one.
[[nodiscard]] int TWSMFindNearestSplitIndex(int edge, int *index, int historyFree);

// Removes |E| of material beyond the first (firstBend 1) or second bend line from the pieces:
// 0x80070057 when E is not negative.
[[nodiscard]] int TWSMTrimJogSideForShortBend(TAG_LIST *pieces, const TWSMJogSplitRequest &request, bool indexed,
                                              int firstBend, double remainder);
// The trim with the split's slicing indices (each cut face takes the index of the nearest cut
// face), as the jog's versioned placement asks.
[[nodiscard]] int TWSMTrimJogSideForShortBendEx(TAG_LIST *pieces, const TWSMJogSplitRequest &request, int firstBend,
                                                double remainder);
