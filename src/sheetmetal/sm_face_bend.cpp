/*
 * Navigates a sheet-metal body by the attributes on its faces and edges: from a face or bend to
 * its record, its twin on the other layer, its neighbours and its bends. An attribute yields an
 * id, its own or its twin's, and the id is looked up in the body, where several pieces may carry
 * it. When several twins qualify, TWSMGetOtherLayerEdge turns to TWSMFindOtherLayerFace, which
 * probes through the thickness. A bend can also sit on an edge, so neighbour searches look at
 * edges too. Return conventions differ: some functions give 1 for success, others 0 or a
 * PartOutcome.
 */
#include "sheetmetal/sm_face_bend.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/kernel_error_report.h"
#include "sheetmetal/marked_neighbours.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/record_setter.h"
#include "sheetmetal/ref_thickness.h"

namespace {

// Whatever is not an edge is asked as a face, so callers must pass one of these two. An error is
// reported here and callers need only pass on the failure.
int BodyOfEntity(int entity, int *body) {
  int klass = 0;
  int err = QZ_ENTITY_ask_class(entity, &klass);
  if (!err) err = klass == QZ_CLASS_edge ? QZ_EDGE_ask_body(entity, body) : QZ_FACE_ask_body(entity, body);
  if (err) TW_REPORT_VY_ERROR(err);
  return err;
}

// The entity's FAB attribute, tried kind by kind: face, bend, deform face, deform bend, web.
int AnyFab(int entity) {
  int a = 0;
  if (TWSMHasSMFaceAttribute(entity, &a) || TWSMHasSMBendAttribute(entity, &a) ||
      TWSMHasSMDeformFaceAttribute(entity, &a) || TWSMHasSMDeformBendAttribute(entity, &a) ||
      TWSMHasSMDeformWebAttribute(entity, &a))
    return a;
  return 0;
}

// Resolves the (owner, attribute) pair of a record: either may be given.
bool ResolveOwner(int *owner, int *attribute, int (*findTag)(int, int *)) {
  // With only the attribute given, its owner is looked up; with only the owner, findTag supplies
  // the attribute. When both are given they are taken as they are, without a check that they
  // belong together.
  if (!*owner && *attribute && QZ_ATTRIB_ask_owner(*attribute, owner)) return false;
  if (!*owner) return false;
  if (!*attribute && !findTag(*owner, attribute)) return false;
  return *attribute != 0;
}

// True when every edge the bend face shares with the neighbouring bend bounds a closed corner:
// taken as a neighbour, that bend would give the walks a third side to the bend.
bool MeetsOnlyAcrossClosedCorner(int bend, int neighbour) {
  TAG_LIST edges;
  if (!query_topology(bend, TWEdgeClass, &edges)) return false;
  int shared = 0;
  for (int edge : edges.to_vector()) {
    if (TWSMGetOtherFaceOfEdge(edge, bend) != neighbour) continue;
    // One shared edge that is no closed corner's makes the two bends real neighbours, so the
    // answer is settled at once.
    if (!TWSMIsClosedCornerEdge(edge)) return false;
    ++shared;
  }
  // Bends that share no edge at all do not meet across a corner either.
  return shared > 0;
}

}  // namespace

int TWSMGetSMFaceRecordFromFace(int face, int attribute, TWSMFaceRecord *out) {
  if (!out || !ResolveOwner(&face, &attribute, TWGetSMFaceAttributeTag)) return 0;
  TWSMID id{}, otherId{};
  int layer = 0, props = 0, type = 0;
  TWTmat tmat, refold, parent;
  const int err = TWSMGetDataFromFaceAttr(attribute, &id, &otherId, &layer, &props, &tmat, &refold, &type);
  if (err) {
    TW_REPORT_VY_ERROR(err);
    return 0;
  }
  int parentAttribute = 0;
  if (!TWSMGetParentSubTmatAttrTag(face, &parentAttribute)) return 0;
  // An entity without a parent attribute gets the identity, so the record holds a usable transform
  // in both cases.
  TWInitIdentityTmat(&parent);
  if (parentAttribute && TWSMAttrGetParentSubTmat(parentAttribute, &parent)) {
    TW_REPORT_VY_ERROR(TW_E_FAIL);
    return 0;
  }
  *out = TWSMFaceRecord(face, &id, &otherId, props, layer, &tmat, &refold, &parent);
  return 1;
}

// Works like the face record, with the ids of the faces on the bend's two sides and the bend's nf,
// radius and angle added. The output is written last, so a failure leaves the caller's record
// unchanged.
int TWSMGetSMBendRecordFromBend(int bend, int attribute, TWSMBendRecord *out) {
  if (!out || !ResolveOwner(&bend, &attribute, TWGetSMBendAttributeTag)) return 0;
  TWSMID id{}, otherId{}, face1{}, face2{};
  int layer = 0, props = 0, type = 0;
  double nf = 0, radius = 0, angle = 0;
  TWTmat tmat, refold, parent;
  const int err = TWSMGetDataFromBendAttr(attribute, &id, &otherId, &face1, &face2, &layer, &props, &tmat, &refold,
                                          &type, &nf, &radius, &angle);
  if (err) {
    TW_REPORT_VY_ERROR(err);
    return 0;
  }
  int parentAttribute = 0;
  if (!TWSMGetParentSubTmatAttrTag(bend, &parentAttribute)) return 0;
  TWInitIdentityTmat(&parent);
  if (parentAttribute && TWSMAttrGetParentSubTmat(parentAttribute, &parent)) {
    TW_REPORT_VY_ERROR(TW_E_FAIL);
    return 0;
  }
  *out = TWSMBendRecord(bend, &id, &otherId, &face1, &face2, props, layer, nf, radius, angle, &tmat, &refold, &parent);
  return 1;
}

PartOutcome TWSMGetOtherLayerFaces(int entity, TAG_LIST *faces) {
  if (!entity || !faces) return KrMSetOutcome(TW_E_INVALIDARG);
  // Emptied before the lookup, so after a failure from here on the list does not hold faces of an
  // earlier call. Callers can therefore reuse one list for several calls.
  faces->purge();
  int body = 0;
  if (BodyOfEntity(entity, &body)) return KrMSetOutcome(TW_E_FAIL);
  int a = AnyFab(entity);
  if (!a) return KrMSetOutcome(TW_E_FAIL);
  TWSMID otherId{};
  const int err = TWSMFABAttrGetOtherId(&a, &otherId);
  if (err) {
    TW_REPORT_VY_ERROR(err);
    return KrMSetOutcome(TW_E_FAIL);
  }
  // The conversion answers nothing for a null OtherId: a face without a twin has none.
  if (!TWSMConvertIDtoFace(body, otherId, faces)) return KrMSetOutcome(TW_E_FAIL);
  return KrMSetOutcome(TW_OK);
}

int TWSMGetOtherLayerEdge(const int *edge, int *otherEdge) {
  if (!edge || !otherEdge) return TW_E_INVALIDARG;
  *otherEdge = 0;
  int sheetFace = TWSMFindSheetMetalFace(*edge);
  if (!sheetFace && !TWSMFindSheetMetalBend(*edge, &sheetFace, nullptr)) return TW_E_FAIL;
  // The face across the edge, away from the sheet face, is the link to the other layer: the edge
  // it shares with the twin is the one looked for.
  const int across = TWSMGetOtherFaceOfEdge(*edge, sheetFace);
  if (!across) return TW_E_FAIL;
  TAG_LIST others;
  if (!TWSMGetOtherLayerFaces(sheetFace, &others).Success() || others.valid_count() == 0) return TW_E_FAIL;
  int matches = 0;
  for (int f : others.to_vector()) {
    TAG_LIST common;
    if (!TWSMGetCommonEdgesOfFaces(f, across, &common)) return TW_E_FAIL;
    if (common.valid_count() > 0) {
      if (!*otherEdge) *otherEdge = common.to_vector().front();
      ++matches;
    }
  }
  // When two or more twin pieces touch the face across, the first match is no more than list
  // order. It is dropped, and the piece chosen by TWSMFindOtherLayerFace decides.
  if (others.valid_count() >= 2 && matches >= 2) {
    *otherEdge = 0;
    int body = 0;
    int chosen = 0;
    // That choice works for planar layer faces only. For a bend it returns a code, *otherEdge
    // stays 0 and the call fails rather than guess.
    if (!BodyOfEntity(sheetFace, &body) && TWSMFindOtherLayerFace(sheetFace, body, &chosen) == 0) {
      TAG_LIST common;
      if (TWSMGetCommonEdgesOfFaces(chosen, across, &common) && common.valid_count() > 0)
        *otherEdge = common.to_vector().front();
    }
  }
  return *otherEdge ? TW_OK : TW_E_FAIL;
}

PartOutcome TWSMGetFacesWithSameSMID(int entity, int body, TAG_LIST *faces) {
  if (!entity || !body || !faces) return KrMSetOutcome(TW_E_INVALIDARG);
  TWSMID id{};
  if (TWSMGetSMID(entity, &id) < 0) return KrMSetOutcome(TW_E_FAIL);
  // The list is emptied only once the id has been read, so a failure before this point leaves it
  // as it was.
  faces->purge();
  return KrMSetOutcome(TWSMConvertIDtoFace(body, id, faces) ? TW_OK : TW_E_FAIL);
}

int TWSMGetSMFaceOrBendOfEdge(int edge, int *face) {
  *face = 0;
  TAG_LIST faces;
  // Fails for an edge that does not have exactly two faces. When neither face is a layer face or
  // bend the result is 1 with *face at 0, so callers must test both.
  if (!query_topology(edge, TWFaceClass, &faces) || faces.valid_count() != 2) return 0;
  for (int f : faces.to_vector())
    if (TWSMHasSMBendAttribute(f, nullptr) || TWSMHasSMFaceAttribute(f, nullptr)) {
      *face = f;
      break;
    }
  return 1;
}

int TWSMFindRefThkNeighbourOfFaces(TAG_LIST *faces, int *face, int *refThkFace) {
  return faces ? TWSMFindRefThkFaceNextToFaces(*faces, face, refThkFace) : 0;
}

PartOutcome TWSMGetBendFace1(int bend, int *face) {
  if (!bend || !face) return KrMSetOutcome(TW_E_INVALIDARG);
  int body = 0;
  int a = 0;
  if (BodyOfEntity(bend, &body) || !TWGetSMBendAttributeTag(bend, &a)) return KrMSetOutcome(TW_E_FAIL);
  int props = 0;
  TWSMID face1{};
  if (TWSMFABAttrGetProps(&a, &props) || TWSMFABAttrGetFace1Id(&a, &face1)) return KrMSetOutcome(TW_E_FAIL);
  // A bend that names its Face1 is resolved by that id, and the first piece carrying it is
  // returned. A null id means the bend starts at a reference-thickness face, which is searched for
  // among its neighbours.
  if (!TWSMIsSMIDNull(face1)) {
    TAG_LIST found;
    if (!TWSMConvertIDtoFace(body, face1, &found) || found.valid_count() == 0) return KrMSetOutcome(TW_E_FAIL);
    *face = found.to_vector().front();
    return KrMSetOutcome(TW_OK);
  }
  TAG_LIST self;
  self.add(bend);
  int from = 0;
  int neighbour = 0;
  if (!TWSMFindRefThkNeighbourOfFaces(&self, &from, &neighbour)) return KrMSetOutcome(TW_E_FAIL);
  *face = neighbour;
  return KrMSetOutcome(TW_OK);
}

PartOutcome TWSMGetBendAdjacentFaceLists(int bend, TAG_LIST *face1Side, TAG_LIST *face2Side) {
  if (!bend || !face1Side || !face2Side) return KrMSetOutcome(TW_E_INVALIDARG);
  face1Side->purge();
  face2Side->purge();
  int body = 0;
  // An entity that gives no body is answered with success and two empty lists, so callers must not
  // take success to mean that there are faces.
  if (BodyOfEntity(bend, &body) || !body) return KrMSetOutcome(TW_OK);
  int layer = 0;
  if (TWSMGetSMLayer(bend, &layer) != 0) return KrMSetOutcome(TW_E_FAIL);
  if (layer == 1) {
    int a = 0;
    TWSMID face1{}, face2{};
    if (!TWSMGetFABAttributeTag(bend, &a) || TWSMFABAttrGetFace1Id(&a, &face1) || TWSMFABAttrGetFace2Id(&a, &face2))
      return KrMSetOutcome(TW_E_FAIL);
    // As in TWSMGetBendFace1, a null Face1 id leads to the neighbouring reference-thickness face;
    // here all pieces carrying a set id are added, not just the first.
    if (TWSMIsSMIDNull(face1)) {
      TAG_LIST self;
      self.add(bend);
      int from = 0, neighbour = 0;
      if (!TWSMFindRefThkNeighbourOfFaces(&self, &from, &neighbour)) return KrMSetOutcome(TW_E_FAIL);
      face1Side->add(neighbour);
    } else if (!TWSMConvertIDtoFace(body, face1, face1Side)) {
      return KrMSetOutcome(TW_E_FAIL);
    }
    return KrMSetOutcome(TWSMConvertIDtoFace(body, face2, face2Side) ? TW_OK : TW_E_FAIL);
  }
  // Another layer: the layer-1 twin's sides, mapped back through their OtherIds.
  TAG_LIST twins;
  if (!TWSMGetOtherLayerFaces(bend, &twins).Success() || twins.valid_count() == 0) return KrMSetOutcome(TW_E_FAIL);
  const int twin = twins.to_vector().front();
  int twinLayer = 0;
  // The twin must be on layer 1. This also limits the recursion below to one level, because a
  // layer-1 bend is answered from its own ids.
  if (TWSMGetSMLayer(twin, &twinLayer) != 0 || twinLayer != 1) return KrMSetOutcome(TW_E_FAIL);
  TAG_LIST twin1, twin2;
  // A bend that ends free (a curl) has nothing on its Face2 side.
  if (!TWSMGetBendAdjacentFaceLists(twin, &twin1, &twin2).Success() || twin1.valid_count() == 0)
    return KrMSetOutcome(TW_E_FAIL);
  const int first1 = twin1.to_vector().front();
  int isRefThk = 0;
  // A reference-thickness face is added itself, as it is the same face for both layers; any other
  // face is exchanged for its twins.
  if (!TWSMHasRefThkFaceAttribute(first1, &isRefThk)) return KrMSetOutcome(TW_E_FAIL);
  TAG_LIST mapped;
  if (isRefThk) face1Side->add(first1);
  else if (TWSMGetOtherLayerFaces(first1, &mapped).Success()) face1Side->add(mapped);
  else return KrMSetOutcome(TW_E_FAIL);
  if (twin2.valid_count() == 0) return KrMSetOutcome(TW_OK);
  // The list still holds the Face1 twins at this point; TWSMGetOtherLayerFaces empties it before
  // filling it again.
  if (!TWSMGetOtherLayerFaces(twin2.to_vector().front(), &mapped).Success()) return KrMSetOutcome(TW_E_FAIL);
  face2Side->add(mapped);
  return KrMSetOutcome(TW_OK);
}

bool TWSMIsClosedCornerEdge(int edge) {
  int role = 0;
  // The roles form two separate ranges, both with their ends included; a corner role between or
  // outside them does not count.
  return TWSMHasCloseCornerAttribute(edge, &role) &&
         ((role >= TWSMCornerRoleFirstSideEdge && role <= TWSMCornerRoleCornerEdge) ||
          (role >= TWSMCornerRoleSlotEdge && role <= TWSMCornerRoleClosingEdge));
}

// Collects the ids of what borders on the pieces carrying the given id. Bends are collected for
// every kind of carrier, layer faces only when the carrier is an edge or a bend. The ids are added
// to what the two arrays already hold.
int TWSMGetNeighbourFaceAndBendIDs(int body, TWSMID id, TWSMIDArray *faceIds, TWSMIDArray *bendIds) {
  TAG_LIST carriers;
  if (!faceIds || !bendIds || !TWSMConvertIDtoFace(body, id, &carriers) || carriers.valid_count() == 0)
    return TW_E_FAIL;
  bool edgeMode = false;
  bool bendMode = false;
  TAG_LIST faces, bends;
  // The carriers, their edges and neighbours all lie on the body: one read of its bends serves
  // them all (a flat with many holes has hundreds of edges).
  // Only neighbours that are bends or layer faces count, so a face's neighbours are found among
  // those alone.
  const TWSMFABKindSet bendSet(body, TWSMFABBend), faceSet(body, TWSMFABFace);
  const std::optional<TWSMMarkedNeighbours> marked = TWSMMarkedNeighbours::Among({&bendSet, &faceSet});
  for (int e : carriers.to_vector()) {
    int klass = 0;
    if (QZ_ENTITY_ask_class(e, &klass)) return TW_E_FAIL;
    const bool carrierIsBend = bendSet.Has(e);
    if (klass == QZ_CLASS_edge) edgeMode = true;
    else if (klass != QZ_CLASS_face) return TW_E_FAIL;
    else if (carrierIsBend) bendMode = true;
    TAG_LIST neighbours;
    // The marked lookup serves face carriers only. For an edge carrier, or when no marks could be
    // made, the general query is used; the tests below drop neighbours of other kinds.
    if (!(klass == QZ_CLASS_face && marked ? marked->Of(e, &neighbours) : query_topology(e, TWFaceClass, &neighbours)))
      return TW_E_FAIL;
    if (!edgeMode) {
      TAG_LIST edges;
      if (!query_topology(e, TWEdgeClass, &edges)) return TW_E_FAIL;
      for (int edge : edges.to_vector())
        if (bendSet.Has(edge)) {
          bends.add(edge);  // a sharp bend: its inner side is this edge
          // The face across a sharp bend is reached through that bend, so it is taken off the list
          // and not treated as a direct neighbour.
          neighbours.remove(TWSMGetOtherFaceOfEdge(edge, e));
        }
    }
    for (int n : neighbours.to_vector()) {
      if (bendSet.Has(n)) {
        // A neighbouring bend is left out only when the carrier is itself a bend and the two meet
        // just across a closed corner.
        if (edgeMode || !carrierIsBend || !MeetsOnlyAcrossClosedCorner(e, n)) bends.add(n);
      } else if ((edgeMode || bendMode) && faceSet.Has(n)) {
        faces.add(n);
      }
    }
  }
  int status = 0;
  for (auto [list, ids] : {std::pair{&faces, faceIds}, std::pair{&bends, bendIds}})
    for (int e : list->to_vector()) {
      TWSMID got{};
      status = TWSMGetSMID(e, &got);
      // Several pieces of one face or bend carry the same id, so an id already in the array is not
      // added again; null ids are left out.
      if (status == 0 && !TWSMIsSMIDNull(got) && !TWSMIDArrayHasElem(ids, &got)) ids->Add(got);
    }
  return status;
}

// With an attribute given, all pieces carrying its id are searched; with 0, only the face itself.
// The bends found are added to the list, which is not emptied first.
PartOutcome TWSMGetAdjacentBends(int face, int attribute, int body, TAG_LIST *bends) {
  if (!face || !bends) return KrMSetOutcome(TW_E_INVALIDARG);
  TAG_LIST visit;
  int layer = 0;
  int a = attribute;
  if (a) {
    TWSMID id{};
    if (TWSMFABAttrGetId(&a, &id) || !TWSMConvertIDtoFace(body, id, &visit) || visit.valid_count() == 0)
      return KrMSetOutcome(TW_E_FAIL);
  } else {
    if (!TWSMGetFABAttributeTag(face, &a)) return KrMSetOutcome(TW_E_FAIL);
    visit.add(face);
  }
  if (TWSMFABAttrGetLayer(&a, &layer)) return KrMSetOutcome(TW_E_FAIL);
  // Holds the ids of the bends already reported, across all visited pieces, so a bend split into
  // several faces is returned once, by the first piece met.
  TWSMIDArray seen;
  for (int f : visit.to_vector()) {
    TAG_LIST edges;
    if (!query_topology(f, TWEdgeClass, &edges)) return KrMSetOutcome(TW_E_FAIL);
    for (int e : edges.to_vector()) {
      // Bends are looked for across straight edges only, so holes and other curved outlines are
      // skipped early.
      if (!TWVYIsLinearEdge(e)) continue;
      int candidate = 0;
      // A sharp bend is carried by the edge itself, so the edge is the candidate and no face
      // across it is needed.
      if (TWSMHasSMBendAttribute(e, nullptr)) {
        candidate = e;
      } else {
        TAG_LIST edgeFaces;
        if (!query_topology(e, TWFaceClass, &edgeFaces) || edgeFaces.valid_count() != 2) continue;
        const int other = TWSMGetOtherFaceOfEdge(e, f);
        if (!other) return KrMSetOutcome(TW_E_FAIL);
        if (!TWSMHasSMBendAttribute(other, nullptr)) continue;
        int otherLayer = 0;
        if (TWSMGetSMLayer(other, &otherLayer) != 0) return KrMSetOutcome(TW_E_FAIL);
        // Bends of the other layer are passed over, so that the result stays on the layer of the
        // starting attribute.
        if (otherLayer != layer) continue;
        candidate = other;
      }
      TWSMID id{};
      if (TWSMGetSMID(candidate, &id) != 0) return KrMSetOutcome(TW_E_FAIL);
      if (TWSMIDArrayHasElem(&seen, &id)) continue;
      seen.Add(id);
      bends->add(candidate);
    }
  }
  return KrMSetOutcome(TW_OK);
}

PartOutcome TWSMGetAdjacentBendsOfSMFace(int face, TAG_LIST *bends) {
  if (!face) return KrMSetOutcome(TW_E_INVALIDARG);
  int body = 0;
  int a = 0;
  if (BodyOfEntity(face, &body) || !body || !TWGetSMFaceAttributeTag(face, &a)) return KrMSetOutcome(TW_E_FAIL);
  // Passing the attribute widens the search from this one piece to all pieces of the same sheet
  // face.
  return TWSMGetAdjacentBends(face, a, body, bends);
}

// Here the id decides which pieces are searched and on which layer; the face serves to find the
// body and need not carry the id.
PartOutcome TWSMGetAdjacentBendsOfFace(const TWSMID *id, int face, TAG_LIST *bends) {
  if (!face || !id) return KrMSetOutcome(TW_E_INVALIDARG);
  int body = 0;
  if (BodyOfEntity(face, &body) || !body) return KrMSetOutcome(TW_E_FAIL);
  TAG_LIST attributes;
  if (!TWSMGetFABAttributeWithId(*id, body, &attributes) || attributes.valid_count() == 0)
    return KrMSetOutcome(TW_E_FAIL);
  return TWSMGetAdjacentBends(face, attributes.to_vector().front(), body, bends);
}

PartOutcome TWSMResetRefoldMatrices(int body) {
  if (!body) return KrMSetOutcome(TW_OK);
  TAG_LIST faceAttributes, bendAttributes;
  // Both layers: a refold transform left on layer 2 would move its faces on the next refold.
  if (!TWSMFindFaceAndBendAttribLists(body, 0, &faceAttributes, &bendAttributes)) return KrMSetOutcome(TW_E_FAIL);
  TWTmat identity;
  TWInitIdentityTmat(&identity);
  // Stops at the first attribute that cannot be set; those before it, bends first, have then
  // already been reset.
  for (TAG_LIST *list : {&bendAttributes, &faceAttributes})
    for (int a : list->to_vector())
      if (TWSMFABAttrSetRefoldMat(&a, &identity, 1)) return KrMSetOutcome(TW_E_FAIL);
  return KrMSetOutcome(TW_OK);
}

// *face is left untouched when the list is empty, a normal cannot be had or no face is close
// enough to square to the direction. Callers must therefore set it to 0 beforehand and test it
// afterwards.
void TWSMPickFaceMostParallelToDirection(TAG_LIST *faces, const double point[3], const double direction[3],
                                         int *face) {
  const std::vector<int> list = faces->to_vector();
  if (list.empty()) return;
  // Without a usable direction nothing can be compared, and dividing by its length would be
  // meaningless, so the first face is taken.
  const bool nullDirection = TWVectorLength(direction) <= tw::kLinearTolerance;
  if (nullDirection) {
    *face = list.front();
    return;
  }
  double d[3];
  TWNormaliseVector(d, direction);
  std::vector<std::pair<double, int>> values;
  for (int i = 0; i < static_cast<int>(list.size()); ++i) {
    double n[3];
    if (!TWGetFaceNormalAtPoint(list[i], nullptr, n)) return;
    TWNormaliseVector(n, n);
    // The absolute cosine between normal and direction: 1 for a face square to the direction
    // whichever way it points, 0 for one that runs along it. The index is kept to find the face
    // again after sorting.
    values.emplace_back(std::fabs(n[0] * d[0] + n[1] * d[1] + n[2] * d[2]), i);
  }
  std::stable_sort(values.begin(), values.end());
  const double best = values.back().first;
  // The sort puts the best value last. If even that one is not close to 1, no face qualifies.
  if (std::fabs(1.0 - best) >= tw::kParallelTolerance) return;
  std::vector<int> candidates;
  // With values 0.0, 1.0 and 1.0 the last two become candidates, and the distance from the point
  // decides between them.
  for (const auto &[value, index] : values)
    if (std::fabs(value - best) <= tw::kLinearTolerance) candidates.push_back(list[index]);
  if (candidates.size() == 1) {
    *face = candidates.front();
    return;
  }
  double nearest = 4294967295.0;
  for (int c : candidates) {
    int n = 0;
    TWKernelArray<int> vertices;
    double p[3];
    // A face without vertices, or one whose first vertex cannot be read, cannot be measured and
    // drops out of the comparison.
    if (QZ_FACE_ask_vertices(c, &n, vertices.out()) || n == 0 || TWGetVertexPoint(vertices[0], p)) continue;
    double foot[3];
    // The distance counts along the direction only, so one vertex is enough for a face square to
    // it and a sideways offset from the point plays no part. On equal distances the earlier
    // candidate stays.
    const double distance = TWSMDistancePointToPlane(TWPoint3{p[0], p[1], p[2]},
                                                     TWPoint3{point[0], point[1], point[2]},
                                                     TWVector3{d[0], d[1], d[2]}, foot);
    if (distance < nearest) {
      nearest = distance;
      *face = c;
    }
  }
}

// Accepts planar layer faces and planar deform faces, but no bends. The attribute is optional and
// is written only on success.
int TWSMIsValidPlanarSMFace(int face, int *attribute) {
  int a = 0;
  if (!face || !TWVYIsPlanar(face)) return 0;
  if (!TWGetSMFaceAttributeTag(face, &a) && !TWSMHasSMDeformFaceAttribute(face, &a)) return 0;
  if (attribute) *attribute = a;
  return 1;
}

namespace {

// The owners of the attributes, in attribute order.
std::vector<int> OwnersOf(const TAG_LIST &attributes) {
  std::vector<int> owners;
  for (int a : attributes.to_vector()) {
    QZ_tag_t owner = 0;
    // Attributes whose owner cannot be read are skipped, so the result may be shorter than the
    // list.
    if (QZ_ATTRIB_ask_owner(a, &owner) == 0 && owner) owners.push_back(owner);
  }
  return owners;
}

// A point just inside the face beside its first edge, and the face normal there: the edge's
// middle moved 1e-4 (ten point tolerances) into the face.
int InnerProbe(int face, double probe[3], double normal[3]) {
  QZ_tag_t loop = 0, fin = 0, edge = 0;
  if (int err = QZ_FACE_ask_first_loop(face, &loop)) return err;
  // A face without a loop, or a loop without a fin, has no edge to start from and is reported as a
  // failed choice.
  if (int err = loop ? QZ_LOOP_ask_first_fin(loop, &fin) : kTWSMOtherLayerChoiceFailed) return err;
  if (int err = fin ? QZ_FIN_ask_edge(fin, &edge) : kTWSMOtherLayerChoiceFailed) return err;
  double mid[3], tangent[3];
  if (TWSMGetEdgeMidPoint(edge, mid) != 0) return kTWSMOtherLayerChoiceFailed;
  if (int err = TWGetEdgeTangentNearPosition(edge, mid, tangent)) return err;
  if (!TWGetFaceNormalAtPoint(face, mid, normal)) return kTWSMOtherLayerChoiceFailed;
  QZ_logical_t positive = QZ_LOGICAL_true;
  if (int err = QZ_FIN_is_positive(fin, &positive)) return err;
  // The tangent follows the edge, which may run against the fin, so it is turned to follow the
  // loop. The face then lies to the left of it, seen against the normal.
  const TWVector3 t = positive ? TWVectorFrom(tangent) : -TWVectorFrom(tangent);
  // With normal (0,0,1) and t (1,0,0) the product is (0,1,0), the left side and so into the face.
  // A tangent with the wrong sign would put the probe outside the face.
  const TWVector3 inward = TWUnitVector(TWCross(TWVectorFrom(normal), t));
  const TWPoint3 p = TWPointFrom(mid) + inward * (10.0 * tw::kPointTolerance);
  probe[0] = p.x, probe[1] = p.y, probe[2] = p.z;
  return 0;
}

// The first candidate that the line through the probe against the normal meets; 0 in *hit when
// none does.
int FirstCandidateThroughProbe(const std::vector<int> &candidates, const double probe[3], const double normal[3],
                               int *hit) {
  *hit = 0;
  const QZ_LINE_sf_t sf{{{{probe[0], probe[1], probe[2]}}, {{-normal[0], -normal[1], -normal[2]}}}};
  QZ_tag_t line = 0;
  if (int err = QZ_LINE_create(&sf, &line)) return err;
  // The span reaches to both sides of the probe, so a candidate is found whether the other layer
  // lies along the normal or against it.
  const QZ_INTERVAL_t span{{-500.0, 500.0}};
  int status = 0;
  for (int c : candidates) {
    int n = 0;
    TWKernelArray<QZ_VECTOR_t> points;
    TWKernelArray<QZ_UV_t> uvs;
    TWKernelArray<double> params;
    TWKernelArray<int> types;
    status = QZ_FACE_intersect_curve(c, line, &span, nullptr, &n, points.out(), uvs.out(), params.out(), types.out());
    // Leaves the loop instead of returning, so that the line is deleted on the failing path as
    // well.
    if (status) break;
    if (n > 0) {
      *hit = c;
      break;
    }
  }
  // The probe line is scratch geometry; a failed delete leaves only a stray curve.
  (void)QZ_ENTITY_delete(1, &line);
  return status;
}

}  // namespace

// The codes matter even when *other is set: with several candidates it already holds the first
// one, or the corresponding face, when the probe fails and a code is returned.
int TWSMFindOtherLayerFace(int face, int body, int *other) {
  if (!other) return TW_E_INVALIDARG;
  int a = 0;
  if (TWSMIsValidPlanarSMFace(face, &a) != 1) return kTWSMNotAPlanarSheetFace;
  TWSMID otherId{};
  if (int err = TWSMFABAttrGetOtherId(&a, &otherId)) return err;
  TAG_LIST attributes;
  if (!TWSMGetFABAttributeWithId(otherId, body, &attributes)) return kTWSMNotAPlanarSheetFace;
  const std::vector<int> candidates = OwnersOf(attributes);
  if (candidates.empty()) return kTWSMNotAPlanarSheetFace;
  *other = candidates.front();
  // A single candidate needs no choice, and the probe with its scratch line is spared.
  if (candidates.size() == 1) return 0;
  // Several pieces carry the id: the face's own twin when it can be told, and better the piece
  // straight across the thickness from a point just inside the face.
  int twin = 0;
  // A failure here is not an error; the first candidate simply remains the provisional answer.
  if (TWSMFindCorrespondingFaceOnOtherLayer(face, &twin) == 0 && twin) *other = twin;
  double probe[3], normal[3];
  if (int err = InnerProbe(face, probe, normal)) return err;
  int hit = 0;
  if (int err = FirstCandidateThroughProbe(candidates, probe, normal, &hit)) return err;
  // A piece hit by the probe outranks the corresponding face, which in turn outranks the first
  // candidate. When the line misses them all, the earlier choice stands.
  if (hit) *other = hit;
  return 0;
}

namespace {

// Adds the body's faces that pass the test; 0, or 0x80004005 when they cannot be listed.
template <class Keep>
int AddFacesOfBody(int body, TAG_LIST *out, Keep keep) {
  // The list is added to and not emptied, so a caller can gather the faces of several bodies in
  // it.
  TAG_LIST faces;
  if (!out || !query_topology(body, TWFaceClass, &faces)) return TW_E_FAIL;
  for (int f : faces.to_vector())
    if (f && keep(f)) out->add(f);
  return TW_OK;
}

}  // namespace

int TWSMGetAllFaceEntities(int body, TAG_LIST *faces) {
  // Only faces are visited, so a sharp bend carried by an edge is not in the result, nor are faces
  // with just a deform attribute.
  return AddFacesOfBody(body, faces, [](int f) {
    int attribute = 0;
    return TWSMHasSMFaceAttribute(f, &attribute) || TWSMHasSMBendAttribute(f, &attribute);
  });
}

int TWSMGetAllBendEntities(int body, TAG_LIST *bends) {
  // The same walk limited to bends; here too, bends that sit on an edge are not listed.
  return AddFacesOfBody(body, bends, [](int f) {
    int attribute = 0;
    return TWSMHasSMBendAttribute(f, &attribute) != 0;
  });
}
