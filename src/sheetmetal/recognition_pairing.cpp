/*
 * Links the two layers of a thin body by giving a face and its partner ids that name each other.
 * Partners are picked across the thickness and accepted when the measured thickness agrees with
 * the one sought. An attributed face hands its ids on to bare faces paired with it later, so the
 * pieces of a split layer come to share one id pair; this is why the main pair is completed before
 * the faces around it. Bend edges are paired in the same spirit, with the attributes themselves
 * written by the marks code.
 */
#include "sheetmetal/recognition_pairing.h"

#include <qz/qz.h>

#include <cmath>
#include <memory>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "math/tolerances.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/edge_face_predicates.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/fab_id_setters.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/face_record.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/other_layer_pick.h"
#include "sheetmetal/recognition_marks.h"
#include "sheetmetal/sync_mode.h"

namespace {

// A face against the thickness sought, the outer limit before the walk across the thickness
// faces is asked, and two picked thicknesses against each other.
constexpr double kThicknessMatch = tw::kPointTolerance;
// Ten times the match limit: a face that misses by more than this is dropped without the walk.
constexpr double kThicknessOuterLimit = 10 * tw::kPointTolerance;
constexpr double kSameThickness = tw::kLinearTolerance;

bool HasFaceAttribute(int face) { return TWSMHasSMFaceAttribute(face, nullptr) != 0; }

bool Adjacent(const TAG_LIST &faces, int face) { return faces.find(face) >= 0; }

// The other-layer face picked through the face's own body; false when none is found.
bool PickOther(int face, int *other, double *thickness) {
  // Clears *other first, so that a failed pick does not leave an old face there. *thickness has a
  // meaning only when the result is true.
  int body = 0;
  *other = 0;
  return QZ_FACE_ask_body(face, &body) == QZ_ERROR_no_errors && body &&
         TWSMPickOtherLayerFaceNew(body, face, other, thickness) && *other;
}

// The planar faces of the body, other than those excluded, whose normals point the way the
// face's does; false on a failed query.
bool PlanesFacingLike(int face, const std::vector<int> &excluded, std::vector<int> *out) {
  int body = 0;
  if (QZ_FACE_ask_body(face, &body) != QZ_ERROR_no_errors || !body) return false;
  bool ok = true;
  for (int f : TWAskKernelList(QZ_BODY_ask_faces, body, &ok)) {
    bool skip = !TWVYIsPlanar(f);
    for (int e : excluded) skip = skip || f == e;
    if (skip) continue;
    int coincide = 0;
    if (!TWSMFaceNormalsCoincide(f, face, &coincide)) return false;
    if (coincide) out->push_back(f);
  }
  return ok;
}

// Layer `layer` on the bare face with the ids its partner names: its own Id the partner's
// OtherId, its OtherId the partner's Id.
int TakeIdsOfPartner(int bare, int partner, int layer) {
  // The record is made first because the ids are then written over those of the new attribute. A
  // partner with Id 7 and OtherId 9 gives the bare face Id 9 and OtherId 7, so a second bare face
  // paired with the same partner gets the same ids.
  TWSMFaceRecord *made = nullptr;
  if (TWSMCreateLayerFaceRecord(bare, layer, &made) != TW_OK) return TW_E_FAIL;
  std::unique_ptr<TWSMFaceRecord> record(made);
  TWSMID id{}, other{};
  if (TWSMGetOtherLayerSMID(partner, &id) < 0 || TWSMGetSMID(partner, &other) < 0) return TW_E_FAIL;
  if (TWSMSetFABIdOnEntity(bare, id) != TW_OK || TWSMSetFABOtherIdOnEntity(bare, other) != TW_OK) return TW_E_FAIL;
  return TW_OK;
}

}  // namespace

// Walks the faces that touch both A and B and marks those that are sides of the sheet. A common
// neighbour whose own thickness matches is a layer face and stays unmarked.
int TWSMMarkThinCommonNeighbours(int body, double thickness, int faceA, int faceB) {
  TAG_LIST nearA, nearB;
  if (!TWSMGetAdjacentFaces(faceA, &nearA) || !TWSMGetAdjacentFaces(faceB, &nearB)) return 0;
  for (int face : nearA.to_vector()) {
    if (!Adjacent(nearB, face)) continue;
    int other = 0;
    double t = 0;
    if (TWSMPickOtherLayerFaceNew(body, face, &other, &t) && other && std::fabs(t - thickness) < kThicknessMatch)
      continue;  // a layer face of its own
    if (TWSMIsThicknessFaceMarked(face)) continue;
    // Another marker in front would hide the thickness mark from the first-marker reading.
    if (KrMSMGetAttribute(face, nullptr) && KrMSMRemoveAttribute(face) != TW_OK) return 0;
    if (KrMSMPutAttribute(face, kTWSMThicknessFaceMarker) != TW_OK) return 0;
  }
  return 1;
}

// Finds the layer faces that continue the sheet around the face. Faces marked as thickness are
// skipped, so marking has to be done before this is called.
int TWSMCollectLayerFacesAroundFace(int face, int faceQ, double thickness, TAG_LIST *out) {
  if (!out) return 0;
  out->purge();
  TAG_LIST nearP, nearQ;
  if (!TWSMGetAdjacentFaces(face, &nearP) || !TWSMGetAdjacentFaces(faceQ, &nearQ)) return 0;
  for (int f : nearP.to_vector()) {
    if (TWSMIsThicknessFaceMarked(f)) continue;
    int other = 0;
    double t = 0;
    const bool picked = PickOther(f, &other, &t);
    bool take = false;
    // A face touching both P and Q could be a side of the sheet. It is taken when its thickness
    // matches and its own other-layer face touches Q but not P, the arrangement of a flange.
    if (Adjacent(nearQ, f)) {
      if (picked && std::fabs(t - thickness) < kThicknessMatch) {
        TAG_LIST nearOther;
        if (!TWSMGetAdjacentFaces(other, &nearOther)) return 0;
        take = Adjacent(nearOther, faceQ) && !Adjacent(nearOther, face);
      }
    } else if (picked && std::fabs(t - thickness) < kThicknessOuterLimit) {
      take = std::fabs(t - thickness) < kThicknessMatch;
      if (!take) {
        int across = 0;
        double tAcross = 0;
        take = TWSMFindOtherLayerFaceAcrossThickness(f, &across, &tAcross) && across &&
               std::fabs(tAcross - thickness) < kThicknessMatch;
      }
    }
    if (!take) continue;
    // The faces are neighbours, so a missing common edge is a failure, whereas a curved common
    // edge merely leaves the face out.
    int edge = 0;
    if (TWSMFindCommonEdgeOfFaces(f, face, &edge) != TW_OK || !edge) return 0;
    if (TWVYIsLinearEdge(edge)) out->add(f);
  }
  return 1;
}

int TWSMPlaceLayerPairAttributes(int faceA, int faceB) {
  int a = 0;
  if (!TWSMPlaceSMDeformFaceAttribute(faceA, &a).Success() || TWSMFABAttrSetLayer(&a, 1, 1) != 0) return 0;
  // When B already has an attribute, A gets its own but no ids are exchanged; to link the two, B's
  // attribute must be deleted before the call.
  if (TWSMHasSMFaceAttribute(faceB, nullptr) || TWSMHasSMBendAttribute(faceB, nullptr)) return 1;
  int b = 0;
  if (!TWSMPlaceSMDeformFaceAttribute(faceB, &b).Success() || TWSMFABAttrSetLayer(&b, 2, 1) != 0) return 0;
  TWSMID idA{}, idB{};
  return TWSMFABAttrGetId(&a, &idA) == 0 && TWSMFABAttrGetId(&b, &idB) == 0 &&
         TWSMFABAttrSetOtherId(&b, &idA, 1) == 0 && TWSMFABAttrSetOtherId(&a, &idB, 1) == 0;
}

// Chooses by which side is already attributed, so existing ids survive and the bare side adapts to
// them. When both are attributed nothing is changed or compared, even if their ids do not name
// each other.
int TWSMCompleteLayerPair(int faceA, int faceB) {
  const bool a = HasFaceAttribute(faceA), b = HasFaceAttribute(faceB);
  if (a && b) return TW_OK;
  if (a) return TakeIdsOfPartner(faceB, faceA, 2);
  if (b) return TakeIdsOfPartner(faceA, faceB, 1);
  TWSMFaceRecord *madeA = nullptr, *madeB = nullptr;
  const int statusA = TWSMCreateLayerFaceRecord(faceA, 1, &madeA);
  // Ownership is taken before the status is looked at, so the record is released on the failure
  // return too.
  std::unique_ptr<TWSMFaceRecord> recordA(madeA);
  if (statusA != TW_OK) return TW_E_FAIL;
  const int statusB = TWSMCreateLayerFaceRecord(faceB, 2, &madeB);
  std::unique_ptr<TWSMFaceRecord> recordB(madeB);
  if (statusB != TW_OK) return TW_E_FAIL;
  if (!recordA->SetOtherId(recordB->GetId()) || !recordB->SetOtherId(recordA->GetId())) return TW_E_FAIL;
  return TW_OK;
}

// The thickness is measured from otherFace and serves as the reference for all later comparisons.
// The face found by that pick is not compared with face.
int TWSMPairLayerFacesAroundPair(int face, int otherFace) {
  int back = 0;
  double t = 0;
  if (!PickOther(otherFace, &back, &t)) return TW_E_FAIL;
  int status = TWSMCompleteLayerPair(face, otherFace);
  if (status < 0) return TW_E_FAIL;
  std::vector<int> candidates;
  if (!PlanesFacingLike(otherFace, {face, otherFace}, &candidates)) return TW_E_FAIL;
  for (int s : candidates) {
    int o = 0;
    double tS = 0;
    const bool picked = PickOther(s, &o, &tS);
    if (!picked) continue;
    const bool sameThickness = std::fabs(tS - t) < kSameThickness;
    // The other layer is split and s is a further piece of it opposite the same face. The face is
    // attributed by now, so a bare s takes its ids and joins otherFace under them.
    if (o == face && sameThickness) {
      status = TWSMCompleteLayerPair(face, s);
      if (status < 0) return TW_E_FAIL;
      continue;
    }
    // In sync mode a separate pair s and o, lying in the same two planes as this pair, can belong
    // to it as well. Being coplanar is not enough; the neighbour test below must also connect
    // them.
    if (!TWSMIsSyncMode() || !sameThickness || !TWSMArePlanarFacesCoplanar(o, face) ||
        !TWSMArePlanarFacesCoplanar(s, otherFace))
      continue;
    TAG_LIST aroundP, aroundO;
    if (!TWSMCollectLayerFacesAroundFace(face, otherFace, t, &aroundP) ||
        !TWSMCollectLayerFacesAroundFace(o, s, t, &aroundO))
      return TW_E_FAIL;
    // Picking the shorter list to walk affects the effort, not the result.
    const bool firstShorter = aroundP.valid_count() <= aroundO.valid_count();
    const TAG_LIST &shorter = firstShorter ? aroundP : aroundO, &longer = firstShorter ? aroundO : aroundP;
    bool shared = false;
    for (int f : shorter.to_vector()) shared = shared || longer.find(f) >= 0;
    if (!shared) continue;
    // Paired crosswise: a bare s takes its ids from face and a bare o from otherFace, so both
    // pairs end up under the ids of the first.
    if (TWSMCompleteLayerPair(face, s) < 0 || TWSMCompleteLayerPair(o, otherFace) < 0) return TW_E_FAIL;
    status = TW_OK;
  }
  return status;
}

// Widens A and K2 to all pieces of their layers before looking for common edges, since the bend
// may run along a piece other than the seed. P's picked partner must be A, otherwise the call
// fails, and the thickness from that pick is used for both groups.
int TWSMFindCommonEdgesOfLayerGroups(int faceP, int faceK, int faceA, int faceK2, TAG_LIST *out) {
  if (!out) return TW_E_FAIL;
  int other = 0;
  double t = 0;
  if (!PickOther(faceP, &other, &t) || other != faceA) return TW_E_FAIL;
  // Excluding all four faces keeps the seeds from being tested again and the P side out of the
  // groups.
  const std::vector<int> four{faceP, faceA, faceK, faceK2};
  TAG_LIST groups[2];
  const int seeds[2] = {faceA, faceK2}, partners[2] = {faceP, faceK};
  for (int g = 0; g < 2; ++g) {
    groups[g].add(seeds[g]);
    std::vector<int> planes;
    if (!PlanesFacingLike(seeds[g], four, &planes)) return TW_E_FAIL;
    for (int f : planes) {
      int o = 0;
      double tF = 0;
      // A plane facing the same way joins when it lies opposite the same partner at the same
      // thickness; a parallel face elsewhere on the body has another partner and stays out.
      if (PickOther(f, &o, &tF) && o == partners[g] && std::fabs(tF - t) < kSameThickness)
        groups[g].add(f);
    }
  }
  const int status = TWSMFindCommonEdgesBetweenTagLists(groups[0], groups[1], out);
  return status < 0 ? TW_E_FAIL : status;
}

int TWSMPairBendFaceLists(TAG_LIST *layer1, TAG_LIST *layer2, double nf, double radius, double thickness) {
  if (!layer1 || !layer2) return 0;
  const std::vector<int> first = layer1->to_vector(), second = layer2->to_vector();
  if (first.size() == second.size()) return TWSMPlaceSMBendAttrsWithRadiusOnBothLayers(layer1, layer2, nf, radius, thickness);
  // Single pairs go through the same placing routine, so the convexity is read afresh for each.
  const auto pair = [&](int a, int b) {
    TAG_LIST one, two;
    one.add(a);
    two.add(b);
    return TWSMPlaceSMBendAttrsWithRadiusOnBothLayers(&one, &two, nf, radius, thickness) != 0;
  };
  // Lists of 3 and 1 give the pairs (0,0), (1,0) and (2,0). The repeated edge has its attribute
  // from the first pair, and its ids pass to the later edges, so all three share one id.
  const std::size_t common = std::min(first.size(), second.size());
  for (std::size_t i = 0; i < common; ++i)
    if (!pair(first[i], second[i])) return 0;
  // With one list empty common is 0, so nothing has been placed when this returns.
  if (first.empty() || second.empty()) return 0;
  for (std::size_t i = common; i < first.size(); ++i)
    if (!pair(first[i], second[0])) return 0;
  for (std::size_t i = common; i < second.size(); ++i)
    if (!pair(first[0], second[i])) return 0;
  return 1;
}
