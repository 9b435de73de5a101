/*
 * Fills the sync record with the plates, bend triples and corner records of contour flanges, found
 * by stepping between neighbouring faces and reading their sheet-metal attributes. For a base
 * flange one layer-1 face becomes the seed plate, and BasePlates walks outward from it bend by
 * bend, holding its triples back until the whole walk has succeeded. For flanges grown from given
 * base faces the corner records come first and the bend chains second, and the flag word is then
 * settled by whether the record holds corners. Both paths use Twin for the partner face on the
 * other layer.
 */
#include "contourflange/cf_data_model.h"

#include <set>
#include <vector>

#include "base/common.h"
#include "base/query_topology.h"
#include "contourflange/cf_row_column.h"
#include "contourflange/hem_data_model.h"
#include "contourflange/pending.h"
#include "moniker/fab_accessors.h"
#include "moniker/sync_data.h"
#include "sheetmetal/cf_row_faces.h"
#include "sheetmetal/closed_corner_faces.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/feature_codes.h"
#include "sheetmetal/other_layer_faces.h"

namespace {

// This is the index of the flag word in the record's words. It merely shares its value with the
// edge flange mask below, which is a bit inside that word.
constexpr int kFlagWord = 4;
constexpr int kBaseFlangeFlag = 0x2;
constexpr int kEdgeFlangeFlag = 0x4;
constexpr int kCornerKind = 4;
constexpr int kFlangeTypeNotRead = 0;

bool IsSheetFace(int f) { return TWSMHasSMFaceAttribute(f, nullptr) != 0; }
bool IsBend(int f) { return TWSMHasSMBendAttribute(f, nullptr) != 0; }
bool IsBendLike(int f) { return IsBend(f) || TWSMHasSMDeformBendAttribute(f, nullptr); }

// A failed query gives an empty list, so callers cannot tell it from a face without neighbours.
std::vector<int> Neighbours(int face) {
  TAG_LIST around;
  std::vector<int> out;
  if (query_topology(face, TWFaceClass, &around))
    for (int f : around.to_vector())
      if (f && f != face) out.push_back(f);
  return out;
}

// A lookup that answers with the face itself counts as no partner, so 0 is the one value callers
// test. Positive statuses become TW_OK, negative ones pass through.
int Twin(int face, int *twin) {
  *twin = 0;
  const int st = TWSMFindCorrespondingFaceOnOtherLayer(face, twin);
  if (*twin == face) *twin = 0;
  return st < 0 ? st : TW_OK;
}

// The base flange's plates: walked from the seed face bend by bend.
class BasePlates {
 public:
  BasePlates(TWSMSyncData *sync, size_t limit) : sync_(sync), limit_(limit) {}

  // Side faces are the neighbours that are neither sheet faces nor bends. They are not marked
  // visited, so one side face may belong to several plates; the face itself is marked, which keeps
  // the walk from turning back to it.
  int Plate(int face, TWSMGRLPlate *plate) {
    int twin = 0;
    if (const int st = Twin(face, &twin); st < 0) return st;
    plate->set0.insert(face);
    if (twin) plate->set1.insert(twin);
    for (int n : Neighbours(face))
      if (!visited_.count(n) && !IsSheetFace(n) && !IsBendLike(n)) plate->set2.insert(n);
    visited_.insert(face);
    return TW_OK;
  }

  // Follows one direction from the seed: each pass takes a bend, the sheet face beyond it and that
  // face's next bend, and ends when no unvisited bend is left. Marking bends and faces as visited
  // makes the loop finite.
  int Chain(int bend, const TWSMGRLPlate &seed, int *messageId) {
    TWSMGRLPlate previous = seed;
    while (bend) {
      TWSMGRLPlateTriple triple;
      int twin = 0;
      if (const int st = Twin(bend, &twin); st < 0) return st;
      triple.plate0.set0.insert(bend);
      if (twin) triple.plate0.set1.insert(twin);
      visited_.insert(bend);
      // The plate before the bend is stored only when the bend has a partner; otherwise plate2
      // stays empty.
      if (twin) triple.plate2 = previous;
      int next = 0, nextBend = 0;
      for (int n : Neighbours(bend)) {
        if (visited_.count(n)) continue;
        if (IsSheetFace(n)) next = next ? next : n;
        else if (IsBendLike(n)) nextBend = nextBend ? nextBend : n;
        else triple.plate0.set2.insert(n);
      }
      if (!next) {
        if (messageId) *messageId = kTWSMNoPlatesMessage;
        return TW_E_FAIL;
      }
      TWSMGRLPlate q;
      if (const int st = Plate(next, &q); st < 0) return st;
      // A bend touching the new face replaces one found beside the previous bend, and with several
      // candidates the last one wins.
      for (int n : Neighbours(next))
        if (!visited_.count(n) && IsBendLike(n)) nextBend = n;
      triple.plate1 = q;
      // The limit caps what is stored, not how far the walk goes, and it counts the triples of all
      // chains together. Three walls joined by two bends give two triples under a limit of three.
      if (triples_.size() < limit_) triples_.push_back(triple);
      previous = q;
      bend = nextBend;
    }
    return TW_OK;
  }

  bool Visited(int f) const { return visited_.count(f) != 0; }
  // Runs after the last chain, so a walk that failed leaves none of its triples in the sync
  // record.
  void Record() {
    for (const TWSMGRLPlateTriple &t : triples_) sync_->plateTriples.insert(t);
  }

 private:
  TWSMSyncData *sync_;
  size_t limit_;
  std::set<int> visited_;
  std::vector<TWSMGRLPlateTriple> triples_;
};

void AddWithTwin(TWSMFaceSet *set, int face, int twin) {
  if (face) set->insert(face);
  if (twin) set->insert(twin);
}

int AddRowFaces(TWSMFaceSet *set, int face) {
  if (!face) return TW_OK;
  TAG_LIST row;
  if (const int st = TWSMCollectCFRowFaces(face, &row); st < 0) return st;
  for (int f : row.to_vector())
    if (f) set->insert(f);
  return TW_OK;
}

}  // namespace

int TWSMBaseContourFlangeGRLDataModel(int body, const double *startPoint, TWSMSyncData *syncData, int *messageId) {
  if (!syncData) return TW_E_FAIL;
  syncData->words[kFlagWord] &= ~kBaseFlangeFlag;
  syncData->words[TWSMSyncFeatureCodeWord] = TWSMSyncFeatureContourFlange;
  std::vector<int> layerOne;
  TAG_LIST faces;
  if (!query_topology(body, TWFaceClass, &faces)) return TW_E_FAIL;
  for (int f : faces.to_vector()) {
    int layer = 0;
    if (f && IsSheetFace(f) && TWSMGetSMLayer(f, &layer) >= 0 && layer == 1) layerOne.push_back(f);
  }
  // The status is success here, so a caller learns of the missing plates from the message number
  // alone.
  if (layerOne.empty()) {
    if (messageId) *messageId = kTWSMNoPlatesMessage;
    return TW_OK;
  }
  // The first layer-1 face stays the seed when there is no start point or no face contains it.
  int seed = layerOne.front();
  if (startPoint)
    for (int f : layerOne)
      if (TWSMFaceContainsPoint(startPoint[0], startPoint[1], startPoint[2], f)) {
        seed = f;
        break;
      }
  BasePlates walk(syncData, layerOne.size());
  TWSMGRLPlate p0;
  if (const int st = walk.Plate(seed, &p0); st < 0) return st;
  syncData->plates.insert(p0);
  // A seed in the middle of the profile has a bend on either side, so a chain is started for each
  // one not yet visited.
  for (int n : Neighbours(seed)) {
    if (!IsBendLike(n) || walk.Visited(n)) continue;
    if (const int st = walk.Chain(n, p0, messageId); st < 0) return st;
  }
  walk.Record();
  return TW_OK;
}

int TWSMCollectContourFlangeCornerFaceSets(const TAG_LIST &baseFaces, const TAG_LIST &newLayerFaces, int, double,
                                           TWSMSyncData *syncData) {
  if (!syncData) return TW_E_FAIL;
  std::vector<int> bends;  // each new bend on a base face, then its partner
  std::set<int> used;
  for (int b : baseFaces.to_vector())
    for (int n : newLayerFaces.to_vector()) {
      // A new bend that touches several base faces is taken once, which keeps the bend and partner
      // pairs free of repeats.
      if (!b || !n || !IsBend(n) || used.count(n) || !TWSMIsFaceOfEntity(n, b)) continue;
      int twin = 0;
      if (const int st = Twin(n, &twin); st < 0) return st;
      bends.push_back(n);
      bends.push_back(twin);
      used.insert(n);
    }
  // The list holds two entries per bend, a missing partner being stored as 0, so a size of 2 means
  // a single bend and hence no corner.
  if (bends.size() <= 2) return TW_OK;
  std::vector<int> bases;
  for (int b : baseFaces.to_vector())
    if (b) bases.push_back(b);
  if (bases.size() != 1) return TW_E_FAIL;  // corners across bends of the part are not recorded yet
  const std::set<int> inB(bends.begin(), bends.end());
  TAG_LIST vertices, cornerEdges;
  if (!query_topology(bases[0], TWVertexClass, &vertices)) return TW_E_FAIL;
  for (int v : vertices.to_vector()) {
    TAG_LIST around;
    if (!v || !query_topology(v, TWFaceClass, &around)) continue;
    std::vector<int> cornerBends, sides;
    for (int f : around.to_vector()) {
      if (!f) continue;
      if (inB.count(f) && IsBend(f)) cornerBends.push_back(f);
      if (!TWSMHasSMLayerFaceAttribute(f, nullptr)) sides.push_back(f);
    }
    // A corner shows at a base face vertex where exactly two of the new bends meet exactly two
    // faces off the layers; the edge those two side faces share is the corner edge.
    if (cornerBends.size() != 2 || sides.size() != 2) continue;
    int edge = 0;
    if (const int st = TWSMFindCommonEdgeOfFaces(sides[0], sides[1], &edge); st < 0) return st;
    if (edge) cornerEdges.add(edge);
  }
  for (int edge : cornerEdges.to_vector()) {
    int kind = 0, base = 0, corner[2] = {0, 0}, flanges[2] = {0, 0}, sides[2] = {0, 0}, outers[2] = {0, 0};
    int cornerFaces[3] = {0, 0, 0};
    TAG_LIST chains[2];
    // An edge whose corner faces cannot be resolved, or whose two bends are not both among the new
    // ones, is passed over without failing the call.
    if (TWSMFindCloseCornerFaces(edge, &kind, &base, corner, flanges, chains, sides, outers, cornerFaces) != 0 ||
        !inB.count(corner[0]) || !inB.count(corner[1]))
      continue;
    TWSMGRLFaceSets record;
    record.CornerCode = TWSMCornerGap;
    record.Kind = kCornerKind;
    int twins[2] = {0, 0};
    for (int k = 0; k < 2; ++k)
      if (const int st = Twin(corner[k], &twins[k]); st < 0) return st;
    AddWithTwin(&record.FaceSet6, corner[0], twins[0]);
    AddWithTwin(&record.FaceSet7, corner[1], twins[1]);
    for (int f : chains[0].to_vector())
      if (f) record.FaceSet0.insert(f);
    // The three corner faces are divided unevenly: the first two join the first flange's side, the
    // third joins the second's.
    for (int f : {sides[0], cornerFaces[0], cornerFaces[1]})
      if (f) record.FaceSet0.insert(f);
    for (int f : chains[1].to_vector())
      if (f) record.FaceSet1.insert(f);
    for (int f : {sides[1], cornerFaces[2]})
      if (f) record.FaceSet1.insert(f);
    if (const int st = AddRowFaces(&record.FaceSet3, outers[0]); st < 0) return st;
    if (const int st = AddRowFaces(&record.FaceSet4, outers[1]); st < 0) return st;
    syncData->faceSets.insert(record);
  }
  return TW_OK;
}

// The first record that holds the face decides the answer; later records are not consulted, even
// when the bend count turns out too low.
bool TWSMIsRecordedCornerFace(int face, const TWSMSyncData *syncData) {
  if (!syncData) return false;
  for (const TWSMGRLFaceSets &r : syncData->faceSets) {
    if (!r.FaceSet0.count(face) && !r.FaceSet1.count(face) && !r.FaceSet2.count(face)) continue;
    int bends = 0;
    for (int n : Neighbours(face)) bends += IsBend(n) ? 1 : 0;
    return bends > 2;
  }
  return false;
}

int TWSMContourFlangeGenerateGRLDataModel(const TAG_LIST &baseFaces, const TAG_LIST &newLayerFaces, int reliefType,
                                          double reliefWidth, double reliefDepth, int dataModelCode, double cornerSize,
                                          TWSMSyncData *syncData) {
  if (!syncData) return TW_E_FAIL;
  if (const int st = TWSMCollectContourFlangeCornerFaceSets(baseFaces, newLayerFaces, dataModelCode, cornerSize,
                                                            syncData);
      st < 0)
    return st;
  // The chains of new bends from the base faces, as the hem walks its own.
  if (const int st = TWSMGenerateGRLDataModel(baseFaces, newLayerFaces, reliefType, kFlangeTypeNotRead, reliefWidth,
                                              reliefDepth, TWSMSyncFeatureContourFlange, 0, syncData);
      st < 0)
    return st;
  syncData->words[kFlagWord] |= kEdgeFlangeFlag;
  // The test looks at the whole set, so corner records already present before this call also keep
  // the bits. Without corners both bits are cleared, undoing the line above.
  if (syncData->faceSets.empty()) syncData->words[kFlagWord] &= ~(kBaseFlangeFlag | kEdgeFlangeFlag);
  return TW_OK;
}
