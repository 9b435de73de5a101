// Records of history-free editing that a feature hands the host: the plates, plate triples and
// face groups it built, kept in ordered sets so that the host's relations toolkit sees each
// piece once. The host owns a record once the export returns and releases it here.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>

#include "taglist/tag_list.h"

// Face tags, ascending and without repeats; sets compare lexicographically (a prefix first).
using TWSMFaceSet = std::set<int>;

// The faces of one feature piece (a closed corner, the walls around a new bend).
struct TWSMGRLFaceSets {
  TWSMFaceSet FaceSet0, FaceSet1, FaceSet2, FaceSet3, FaceSet4, FaceSet5, FaceSet6, FaceSet7, FaceSet8;
  int CornerCode = 0;
  int Kind = 1;

  // Code first, then the nine sets in turn, then the kind.
  bool operator<(const TWSMGRLFaceSets &other) const;
};

// Appends every tag of the set, ascending, to the list.
void TWSMAddSetTagsToList(TAG_LIST *list, const TWSMFaceSet &set);
// Removes from the set every tag that is no longer a kernel entity.
void TWSMDropDeadTagsFromSet(TWSMFaceSet *set);
// The same for all nine sets of the record, FaceSet0 first.
void TWSMDropDeadTagsFromFaceSets(TWSMGRLFaceSets *record);

// One wall of the sheet seen from its two layers.
struct TWSMGRLPlate {
  TWSMFaceSet set0;  // layer-1 faces
  TWSMFaceSet set1;  // layer-2 faces
  TWSMFaceSet set2;
  TWSMFaceSet set3;
  int flags = 0;

  TWSMGRLPlate &CopyFrom(const TWSMGRLPlate &other) { return *this = other; }
  // Back to the constructed state.
  void Destroy() { *this = TWSMGRLPlate(); }
  bool operator<(const TWSMGRLPlate &other) const;  // the four sets in turn, then the flags unsigned
  bool operator==(const TWSMGRLPlate &other) const;
};

// The thin side faces of one relief or wall group.
struct TWSMFaceSetRecord {
  TWSMFaceSet faces;
  int kind = 0;
  double width = 0.0;
  double depth = 0.0;
  int firstSideFace = 0;
  int secondSideFace = 0;
  int reliefFace = 0;
  int mark = 1;

  // Faces, then width and depth (values within 1e-8 fall through), then kind, then the mark
  // unsigned; the three face tags take no part.
  bool operator<(const TWSMFaceSetRecord &other) const;
};

// The bend, flange and base plates of one new bend, with the relief groups beside it.
struct TWSMGRLPlateTriple {
  TWSMGRLPlate plate0, plate1, plate2;
  std::set<TWSMFaceSetRecord> records;

  bool operator<(const TWSMGRLPlateTriple &other) const;
};

// Everything one feature call built for history-free editing.
struct TWSMSyncData {
  std::set<TWSMGRLPlate> plates;
  std::set<TWSMGRLPlateTriple> plateTriples;
  std::set<TWSMGRLFaceSets> faceSets;
  std::map<std::int64_t, std::array<std::int64_t, 2>> entries;
  // The layer code of a formed feature (1 or 2: the layer its dimension side lies on).
  int value = 0;
  // Word 3 is the feature code (18 history-free tab, 23 flange, 25 contour flange); word 4 the
  // contour flanges' flag bits.
  std::array<std::int32_t, 5> words{};
  // Formed features: their faces paired across the layers, {layer-1 faces} -> {layer-2 faces},
  // 0 standing for a missing counterpart.
  std::map<TWSMFaceSet, TWSMFaceSet> layerFaceMap;
};

enum TWSMSyncFeatureCode { TWSMSyncFeatureTab = 18, TWSMSyncFeatureFlange = 23, TWSMSyncFeatureContourFlange = 25 };
constexpr int TWSMSyncFeatureCodeWord = 3;

// One face group per closed corner.
struct TWSMSyncCornerData {
  std::set<TWSMGRLFaceSets> corners;
};

// Releases the host's record and clears its pointer; a null address or pointer does nothing.
// C linkage: the host calls it through include/tinsmith/zb_platform.h.
extern "C" void ZBFreeSyncData(TWSMSyncData **syncData);
