/*
 * Records which faces of a hem belong together across each bend, then marks the bends and the
 * edges beside them. One walker serves all base faces: from a new bend touching a base it steps
 * along the chain and writes one triple per bend into the host's record, and the faces it
 * remembers keep a chain from being walked twice. The marking runs after the last chain, so a
 * failed walk leaves the bends unmarked.
 */
#include "contourflange/hem_data_model.h"
#include "math/tolerances.h"

#include <qz/qz.h>

#include <set>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "flange/relief_recognition.h"
#include "moniker/fab_accessors.h"
#include "moniker/sync_attributes.h"
#include "moniker/sync_data.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/other_layer_faces.h"

namespace {

constexpr int kFlagWord = 4;

bool IsBendLike(int f) { return TWSMHasSMBendAttribute(f, nullptr) || TWSMHasSMDeformBendAttribute(f, nullptr); }
bool IsLayerFace(int f) { return TWSMHasSMLayerFaceAttribute(f, nullptr); }

// A failed query gives an empty list, which the callers cannot tell from a face without
// neighbours.
std::vector<int> Neighbours(int face) {
  TAG_LIST around;
  std::vector<int> out;
  if (query_topology(face, TWFaceClass, &around))
    for (int f : around.to_vector())
      if (f && f != face) out.push_back(f);
  return out;
}

// visited_ grows over all chains of a request, while twin_ holds only the counterpart found by the
// latest Fill.
class HemChainWalk {
 public:
  HemChainWalk(TWSMSyncData *data, int layerNumber, int reliefType, double width, double depth)
      : data_(data), layerNumber_(layerNumber), reliefType_(reliefType), width_(width), depth_(depth) {}

  // The face and its counterpart into the plate's first two sets, layer 1 first.
  int Fill(TWSMGRLPlate *plate, int face, bool baseOnLayer1) {
    // baseOnLayer1 stays fixed for the whole chain: with the base on the other layer, the face
    // goes into set1 and its twin into set0. Without a twin only the face's own set gets an entry.
    int twin = 0;
    if (const int st = TWSMFindCorrespondingFaceOnOtherLayer(face, &twin); st != 0) return st;
    const int first = baseOnLayer1 ? face : twin, second = baseOnLayer1 ? twin : face;
    if (first) plate->set0.insert(first);
    if (second) plate->set1.insert(second);
    visited_.insert(face);
    if (twin) visited_.insert(twin);
    twin_ = twin;
    return TW_OK;
  }

  int Walk(int base, int bend, bool baseOnLayer1) {
    // Each round fills one triple: plate0 is the bend, plate1 the flat after it, plate2 the flat
    // before it. The chain base, bend, flat, bend, flat gives two triples, and plate1 of the first
    // is plate2 of the second. A base that is no layer face leaves plate2 of the first triple
    // empty.
    int previous = 0, previousTwin = 0;
    if (IsLayerFace(base)) {
      previous = base;
      if (const int st = TWSMFindCorrespondingFaceOnOtherLayer(base, &previousTwin); st != 0) return st;
    }
    for (bool first = true; bend; first = false) {
      TWSMGRLPlateTriple triple;
      if (previous && previousTwin) {
        triple.plate2.set0.insert(baseOnLayer1 ? previous : previousTwin);
        triple.plate2.set1.insert(baseOnLayer1 ? previousTwin : previous);
      }
      if (const int st = Fill(&triple.plate0, bend, baseOnLayer1); st != 0) return st;
      // Copied at once, because the Fill for the next flat overwrites twin_.
      const int bendTwin = twin_;
      int next = 0, nextBend = 0;
      for (int n : Neighbours(bend)) {
        if (n == base || visited_.count(n)) continue;
        if (!IsLayerFace(n)) {
          // An off-layer neighbour that also meets the twin spans the sheet's thickness, so it is
          // a side face of the bend.
          if (bendTwin && TWSMIsFaceOfEntity(n, bendTwin)) triple.plate0.set2.insert(n);
        } else if (!TWSMHasSMFaceAttribute(n, nullptr) && !TWSMHasSMDeformWebAttribute(n, nullptr) && IsBendLike(n)) {
          nextBend = n;
        } else {
          next = n;
        }
      }
      if (next) {
        // A flat takes precedence: a bend found directly beside this one is dropped, and the chain
        // goes on across the flat. Without a flat, plate1 stays empty and previous still names the
        // last flat before both bends.
        nextBend = 0;
        if (const int st = Fill(&triple.plate1, next, baseOnLayer1); st != 0) return st;
        const int nextTwin = twin_;
        if (layerNumber_) triple.plate1.flags |= layerNumber_;
        for (int n : Neighbours(next)) {
          if (n == bend || visited_.count(n)) continue;
          if (!IsLayerFace(n)) {
            if (nextTwin && TWSMIsFaceOfEntity(n, nextTwin)) triple.plate1.set2.insert(n);
          } else if (IsBendLike(n)) {
            nextBend = n;
          }
        }
        previous = next;
        previousTwin = nextTwin;
      }
      if (first) AddReliefs(bend, &triple);
      // The side faces are the new entries here. A following bend is taken only while unvisited,
      // so a chain that closes on itself ends.
      for (const TWSMGRLPlate *p : {&triple.plate0, &triple.plate1})
        for (const TWSMFaceSet *s : {&p->set0, &p->set1, &p->set2}) visited_.insert(s->begin(), s->end());
      data_->plateTriples.insert(triple);
      bend = nextBend;
    }
    return TW_OK;
  }

  bool Visited(int face) const { return visited_.count(face) != 0; }

 private:
  // The reliefs beside the first bend of a chain, when they are of the requested type and no
  // larger than asked.
  void AddReliefs(int bend, TWSMGRLPlateTriple *triple) {
    int count = 0, kind = 0;
    double depth = 0, width = 0;
    int endFaces[2] = {0, 0}, farFaces[2] = {0, 0}, walls[2] = {0, 0};
    if (TWSMGetBendReliefInfo(bend, &count, &kind, &depth, &width, endFaces, farFaces, walls) != 0 || count < 1 ||
        // a relief may measure this much over its size
        kind != reliefType_ || width > width_ + tw::kLinearTolerance || depth > depth_ + tw::kLinearTolerance)
      return;
    // The measured size only decides whether the reliefs count; the record carries the requested
    // size.
    for (int i = 0; i < count && i < 2; ++i) {
      TWSMFaceSetRecord record;
      for (int f : {endFaces[i], farFaces[i], walls[i]})
        if (f) record.faces.insert(f);
      record.kind = reliefType_;
      record.width = width_;
      record.depth = depth_;
      record.firstSideFace = endFaces[i];
      record.secondSideFace = farFaces[i];
      record.reliefFace = walls[i];
      triple->records.insert(record);
    }
  }

  TWSMSyncData *data_;
  int layerNumber_, reliefType_;
  double width_, depth_;
  std::set<int> visited_;
  int twin_ = 0;
};

// Every new bend keeps its relief values, and the edges between its side faces and their
// neighbours off the layers are kept from merging.
int MarkNoMerge(const TAG_LIST &newFaces, int reliefType, double width, double depth) {
  QZ_tag_t def = 0;
  if (QZ_ATTDEF_find(tw::kNoMergeAttributeName, &def) != QZ_ERROR_no_errors || !def) return TW_E_FAIL;
  for (int bend : newFaces.to_vector()) {
    if (!bend || !TWSMHasSMBendAttribute(bend, nullptr)) continue;
    // Here 0 means failure, unlike the status calls around it.
    if (TWSMBendPostBendReliefAttribute(bend, reliefType, width, depth) == 0) return TW_E_FAIL;
    for (int side : Neighbours(bend)) {
      if (IsLayerFace(side)) continue;
      TAG_LIST edges;
      if (!query_topology(side, TWEdgeClass, &edges)) return TW_E_FAIL;
      for (int e : edges.to_vector()) {
        const int other = e ? TWSMGetOtherFaceOfEdge(e, side) : 0;
        if (!other || IsLayerFace(other)) continue;
        // Two side faces that meet reach their common edge from both sides, so an edge that
        // already has the attribute gets no second one.
        TWKernelArray<QZ_tag_t> existing;
        if (QZ_ENTITY_ask_attribs(e, def, existing.count_out(), existing.out()) != QZ_ERROR_no_errors)
          return TW_E_FAIL;
        QZ_tag_t attrib = 0;
        if (existing.count() == 0 && QZ_ATTRIB_create_empty(e, def, &attrib) != QZ_ERROR_no_errors) return TW_E_FAIL;
      }
    }
  }
  return TW_OK;
}

}  // namespace

int TWSMGenerateGRLDataModel(const TAG_LIST &baseFaces, const TAG_LIST &newFaces, int reliefType, int,
                             double reliefWidth, double reliefDepth, int featureCode, int layerNumber,
                             TWSMSyncData *syncData) {
  if (!syncData) return TW_E_FAIL;
  syncData->words[kFlagWord] |= kTWSMSyncHemFlag;
  syncData->words[TWSMSyncFeatureCodeWord] = featureCode;
  HemChainWalk walk(syncData, layerNumber, reliefType, reliefWidth, reliefDepth);
  for (int base : baseFaces.to_vector()) {
    if (!base) continue;
    int layer = 0;
    // Only a negative value is an error here; a positive one passes.
    if (const int st = TWSMGetSMLayer(base, &layer); st < 0) return st;
    for (int n : newFaces.to_vector()) {
      if (!n || !IsBendLike(n) || walk.Visited(n) || !TWSMIsFaceOfEntity(n, base)) continue;
      if (const int st = walk.Walk(base, n, layer == 1); st != 0) return st;
    }
  }
  return MarkNoMerge(newFaces, reliefType, reliefWidth, reliefDepth);
}
