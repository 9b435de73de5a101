/*
 * Gathers the faces of sheet-metal plates and bends into connectors and marks which of a
 * connector's two layers is dominant. ConstructPlatesFromBendFace drives the work: from one bend
 * face it finds the ids of the two neighbours, puts them in order and has connectors built for ids
 * that the caller's map does not hold yet. The builder by id calls the builder by face for each
 * face found. Pairs, owned ids and connectors stay in the caller's containers between calls, so
 * the order in which bends are handed over can change the result. The other functions strip
 * attributes from a connector or check faces and bodies.
 */
#include "bendedit/plate_connector.h"

#include <qz/qz.h>

#include <cstdio>

#include "base/common.h"
#include "base/query_topology.h"
#include "sheetmetal/sm_face_bend.h"
#include "bendedit/bend_bookkeeping.h"
#include "flange/plate_face_grouping.h"
#include "grl/grl.h"
#include "moniker/fab_accessors.h"
#include "moniker/feature_ids.h"
#include "moniker/material_services.h"
#include "moniker/monikers.h"
#include "moniker/sm_finders.h"
#include "relations/grl_frame.h"
#include "sheetmetal/other_layer_faces.h"
#include "diagnostics/services.h"

namespace {

// The high bit makes this negative as an int, so callers testing for a negative status also catch
// it.
constexpr int kBendUnfolded = static_cast<int>(0x807B0064u);

// Hands the status back unchanged, so a failing step can be logged and returned in one statement.
int Fail(const char *function, const char *callee, int status) {
  TWPrintMessage("Failed in %s => %s\n", function, callee);
  return status;
}

bool SameId(const TWSMID &a, const TWSMID &b) { return a.word0 == b.word0 && a.word1 == b.word1; }

}  // namespace

// Both lists are purged before the arguments are checked, so a refused call does not leave old
// faces in them. The connector is only added to, which lets several faces build up one connector;
// face and twin stay in it if reading the adjacent faces then fails.
int ConstructPlateConnectorFromFace(int face, TAG_LIST *layerFaces, TAG_LIST *sideFaces,
                                    TWSMPlateConnector *connector) {
  constexpr const char *kName = "ConstructPlateConnectorFromFace";
  if (layerFaces) layerFaces->purge();
  if (sideFaces) sideFaces->purge();
  if (!face || !layerFaces || !sideFaces || !connector) return Fail(kName, "INVALIDARG", TW_E_INVALIDARG);
  int twin = 0;
  if (TWSMFindCorrespondingFaceOnOtherLayer(face, &twin) != 0 || !twin)
    return Fail(kName, "TWSMFindCorrespondingFaceOnOtherLayer", TW_E_FAIL);
  // Other layer values must be refused here, because the lines below treat whatever is not 1 as
  // layer 2. A face on layer 2 goes into layerTwo and its twin into layerOne.
  int layer = 0;
  if (TWSMGetSMLayer(face, &layer) != 0 || (layer != 1 && layer != 2))
    return Fail(kName, "TWSMGetSMLayer", TW_E_FAIL);
  (layer == 1 ? connector->layerOne : connector->layerTwo).add(face);
  (layer == 1 ? connector->layerTwo : connector->layerOne).add(twin);
  if (GetAdjacentFaces(face, layerFaces, sideFaces) != 0) return Fail(kName, "GetAdjacentFaces", TW_E_FAIL);
  // The parts of this library carry no component identifiers, so no side face is claimed by
  // another component and every one joins the connector.
  connector->sideFaces.add(*sideFaces);
  return 0;
}

// One id may yield several faces, and all of them go into the same connector. The caller's two
// lists are added to, not emptied, and a failure at a later face leaves the earlier contributions
// in place.
int ConstructPlateConnectorFromSMID(int body, TWSMID id, TWSMPlateConnector *connector, TAG_LIST *layerFaces,
                                    TAG_LIST *sideFaces) {
  constexpr const char *kName = "ConstructPlateConnectorFromSMID";
  if (!body || !connector || !layerFaces || !sideFaces) return Fail(kName, "INVALIDARG", TW_E_INVALIDARG);
  TAG_LIST faces;
  if (!TWSMConvertIDtoFace(body, id, &faces)) return Fail(kName, "TWSMConvertIDtoFace", TW_E_FAIL);
  for (int face : faces.to_vector()) {
    // Fresh lists for each face, since the callee purges what it is given; passing the caller's
    // lists would lose the faces of the previous rounds.
    TAG_LIST layer, side;
    const int status = ConstructPlateConnectorFromFace(face, &layer, &side, connector);
    if (status != 0) return Fail(kName, "ConstructPlateConnectorFromFace", status);
    layerFaces->add(layer);
    sideFaces->add(side);
  }
  return 0;
}

// A nonzero flag makes the face's own layer dominant, zero the opposite one.
int SetDominantSideFromBend(int face, int flag, TWSMPlateConnector *connector) {
  int layer = 0;
  if (!connector || TWSMGetSMLayer(face, &layer) != 0 || (layer != 1 && layer != 2))
    return Fail("SetDominantSideFromBend", "TWSMGetSMLayer", TW_E_FAIL);
  // For a face on layer 2, flag 1 compares false with true and gives side 2; flag 0 compares false
  // with false and gives side 1.
  const int side = (layer == 1) == (flag != 0) ? 1 : 2;
  // The side fills the low two bits; the mask clears both first and keeps the other flags.
  connector->flags = (connector->flags & ~3) | side;
  return 0;
}

// Needs an active interaction and at least one face in layerOne. The first such face stands for
// the connector: the side is 1 when the plate's first layer array contains it, otherwise 2.
int SetDominantSideFromOldGRLPlate(TWSMPlateConnector *connector) {
  constexpr const char *kName = "SetDominantSideFromOldGRLPlate";
  if (!connector || connector->layerOne.valid_count() == 0)
    return Fail(kName, "Cannot get arbitrary layer 1 face", TW_E_FAIL);
  const int first = connector->layerOne.to_vector().front();
  int interaction = 0;
  if (!TW_GRL_GetActiveInteraction(&interaction) || !interaction)
    return Fail(kName, "TW_GRL_GetActiveInteraction", TW_E_FAIL);
  GRL::ResultType result = GRL::kResultOk;
  const int plate = GRL::FaceGetPlate(interaction, first, &result);
  if (result != GRL::kResultOk || !plate) return Fail(kName, "GRL::FaceGetPlate", TW_E_FAIL);
  GRL::Array<int> one, two;
  GRL::PlateGetLayerFaces(interaction, plate, one, two, &result);
  if (result != GRL::kResultOk) return Fail(kName, "GRL::PlateGetLayerFaces", TW_E_FAIL);
  connector->flags = (connector->flags & ~3) | (one.Find(first) >= 0 ? 1 : 2);
  return 0;
}

// Stops at the first face that fails; the faces handled before it stay stripped.
int DeleteAttributesOnPlateConnector(TWSMPlateConnector *connector) {
  for (TAG_LIST *set : {&connector->layerOne, &connector->layerTwo, &connector->sideFaces, &connector->extra})
    for (int face : set->to_vector())
      if (KrMRemoveMoniker(face, 1) != 0)
        return Fail("DeleteAttributesOnPlateConnector", "KrMMNKRDeleteAllMonikerAttributes", TW_E_FAIL);
  return 0;
}

int DeleteCIDOnPlateConnector(TWSMPlateConnector *connector) {
  for (TAG_LIST *set : {&connector->layerOne, &connector->layerTwo, &connector->sideFaces, &connector->extra})
    for (int face : set->to_vector()) {
      // Only a negative status counts as failure here, so a positive one lets the loop go on.
      const int status = KrMMNKRDeleteCIDAttribOnEntity(face);
      if (status < 0) return Fail("DeleteCIDOnPlateConnector", "KrMMNKRDeleteCIDAttribOnEntity", status);
    }
  return 0;
}

// The ids are read only to see that they can be read: the result is 0 whatever their values, and
// also for an empty list.
int GetFaceOwnStatus(const TAG_LIST &faces, int /*componentId*/) {
  constexpr const char *kName = "GetFaceOwnStatus";
  constexpr int kIdCapacity = 8;
  for (int face : faces.to_vector()) {
    TAG_LIST layerFaces, sideFaces;
    if (GetAdjacentFaces(face, &layerFaces, &sideFaces) != 0) return Fail(kName, "GetAdjacentFaces", TW_E_FAIL);
    for (int neighbour : layerFaces.to_vector()) {
      int ids[kIdCapacity] = {}, count = 0, *extra = nullptr;
      const int status = KrMMNKRGetFaceFeatureIds(neighbour, kIdCapacity, ids, &count, &extra);
      // Released before the status is tested, so that the early return does not leak it.
      KrMMNKRFreeFeatureIdExtra(extra);
      if (status != 0) return Fail(kName, "KrMMMNKRGetCIDsFromEntity", TW_E_FAIL);
    }
  }
  return 0;
}

// The first unfolded bend ends the search with its own code, distinct from the TW_E_FAIL of a
// failed query. A body without bends passes.
int CheckNoBendUnfolded(int body) {
  TAG_LIST bends;
  if (TWSMGetAllBendEntities(body, &bends) != 0) return TW_E_FAIL;
  for (int face : bends.to_vector()) {
    int unfolded = 0;
    if (TWSMIsBendUnfolded(face, &unfolded) < 0) return TW_E_FAIL;
    if (unfolded) return kBendUnfolded;
  }
  return 0;
}

// Returns 0 when the bend is recorded, 1 when the order of its sides cannot be decided and no
// fallback is allowed, or a failure status. The earlier, owned and connectors pointers are used
// without a null test, while known may be null.
int ConstructPlatesFromBendFace(int bendFace, const TWSMBendPlates &p) {
  constexpr const char *kName = "ConstructPlatesFromBendFace";
  int bend = 0;
  TWSMID bendId{};
  if (!TWSMHasSMBendAttribute(bendFace, &bend)) return Fail(kName, "TWSMHasSMBendAttribute", TW_E_FAIL);
  if (TWSMFABAttrGetId(&bend, &bendId) != 0) return Fail(kName, "TWSMFABAttrGetId", TW_E_FAIL);
  TWSMID ids[2] = {{}, {}};
  bool have[2] = {false, false}, known = false;
  const TWSMConnectorPair *entry = nullptr;
  // A pair in earlier wins over one in known, and only the latter sets the flag that later leaves
  // the dominant side alone.
  if (auto it = p.earlier->find(bendId); it != p.earlier->end()) entry = &it->second;
  else if (p.known)
    if (auto k = p.known->find(bendId); k != p.known->end()) {
      entry = &k->second;
      known = true;
    }
  // A stored pair (A, B) marked exchanged is read as (B, A). With both ids settled, the faces
  // below are matched by id instead of by list.
  if (entry) {
    ids[0] = entry->exchanged ? entry->second : entry->first;
    ids[1] = entry->exchanged ? entry->first : entry->second;
    have[0] = have[1] = true;
  }
  TAG_LIST layer, side;
  if (GetAdjacentFaces(bendFace, &layer, &side) != 0) return Fail(kName, "GetAdjacentFaces", TW_E_FAIL);
  bool owns[2] = {false, false};
  for (int face : layer.to_vector()) {
    int attribute = 0;
    TWSMID id{};
    if (!TWSMHasSMFaceAttribute(face, &attribute) || TWSMFABAttrGetId(&attribute, &id) != 0)
      return Fail(kName, "invalid connector adjacent face", TW_E_FAIL);
    int which = -1;
    // The first face found on a side fixes that side's id. Further faces must then carry the same
    // id, so a side made of two differently numbered plates is refused.
    if ((!have[0] && p.firstSide->find(face) >= 0) || (have[0] && SameId(id, ids[0]))) which = 0;
    else if ((!have[1] && p.secondSide->find(face) >= 0) || (have[1] && SameId(id, ids[1]))) which = 1;
    if (which < 0) return Fail(kName, "invalid connector adjacent face", TW_E_FAIL);
    ids[which] = id;
    have[which] = true;
    if (p.owned->count(id)) owns[which] = true;
  }
  if (!have[0] || !have[1]) return Fail(kName, "invalid connector adjacent face", TW_E_FAIL);
  if (!entry) {
    // Exactly one owned side decides the order and goes first: with only B owned, (A, B) becomes
    // (B, A). If both or neither are owned, the order stands under fallback; otherwise 1 is
    // returned before any of the caller's containers is changed.
    if (owns[0] == owns[1]) {
      if (!p.fallback) return 1;
    } else if (owns[1]) {
      std::swap(ids[0], ids[1]);
    }
  }
  QZ_tag_t body = 0;
  if (QZ_FACE_ask_body(bendFace, &body) != QZ_ERROR_no_errors) return Fail(kName, "TWSMHasSMBendAttribute", TW_E_FAIL);
  // Connectors are keyed by id and reused, so a plate shared by several bends is gathered once.
  if (!p.connectors->count(bendId)) {
    TAG_LIST l, s;
    const int status = ConstructPlateConnectorFromSMID(body, bendId,
                                                       &(*p.connectors)[bendId], &l, &s);
    if (status != 0) return Fail(kName, "ConstructPlateConnectorFromSMID", status);
  }
  for (const TWSMID &id : ids) {
    if (p.connectors->count(id)) continue;
    TAG_LIST l, s;
    const int status =
        ConstructPlateConnectorFromSMID(body, id, &(*p.connectors)[id], &l, &s);
    if (status != 0) return Fail(kName, "ConstructPlateConnectorFromSMID", status);
  }
  TWSMPlateConnector &second = (*p.connectors)[ids[1]];
  // A side that is already set is kept; otherwise the second plate takes the layer of the bend
  // face itself.
  if (!known && TWSMDominantSide(second) == 0) {
    const int status = SetDominantSideFromBend(bendFace, 1, &second);
    if (status != 0) return Fail(kName, "SetDominantSideFromBend", status);
  }
  if (p.reliefs)
    for (int face : p.firstSide->to_vector()) {
      const int status = TWSMFlangeRecognizeBendAndCornerReliefs(face, bendFace, p.reliefParams);
      if (status != 0) return Fail(kName, "TWSMFlangeRecognizeBendAndCornerReliefs", status);
    }
  (*p.earlier)[bendId] = TWSMConnectorPair{ids[0], ids[1], 0};
  // A later bend with a neighbour carrying this id counts that side as owned.
  p.owned->insert(bendId);
  return 0;
}
