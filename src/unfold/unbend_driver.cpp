#include "unfold/unbend_driver.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <deque>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "unfold/bend_cut.h"
#include "unfold/corner_open_close.h"
#include "closecorner/pending.h"
#include "base/common.h"
#include "base/kernel_array.h"
#include "moniker/sm_attribute_defs.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "unfold/deformed_bends.h"
#include "sheetmetal/layer_edge_geometry.h"
#include "moniker/face_on_bend.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/ref_thickness.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/sheet_thickness.h"
#include "sheetmetal/sm_face_bend.h"
#include "unfold/unbend_propagation.h"
#include "unfold/unbend_rebend_face_map.h"
#include "sheetmetal/sm_queries.h"
#include "sheetmetal/other_layer_faces.h"
#include "unfold/faces_on_bends.h"
#include "unfold/mitred_joints.h"
#include "unfold/unfold_pass.h"

namespace {

int ClassOf(int entity) {
  QZ_class_t klass = 0;
  return QZ_ENTITY_ask_class(entity, &klass) == QZ_ERROR_no_errors ? klass : 0;
}

// How far from square to a bend's surface a wall cut across it may stand, as the cosine of the
// angle between their normals.
constexpr double kSquareCutCosine = 1e-6;

bool IsPlanar(int face) {
  QZ_tag_t surface = 0;
  return QZ_FACE_ask_surf(face, &surface) == QZ_ERROR_no_errors && ClassOf(surface) == QZ_CLASS_plane;
}

// Whether the face meets a layer face of the other layer than the bend's: a wall through the
// sheet, not one of a pocket in the bend (whose leaning walls the refold gives back).
bool CrossesTheSheet(int face, int bendLayer) {
  for (int edge : TWAskKernelList(QZ_FACE_ask_edges, face)) {
    int across = 0, layer = 0;
    if (TWSMFindOtherFaceAcrossEdge(face, edge, &across) == 1 && across && TWSMIsSMFaceOrBend(across) &&
        TWSMGetSMLayer(across, &layer) == 0 && layer != bendLayer)
      return true;
  }
  return false;
}

// A curved wall cut through the sheet across a bend that does not stand square to the bend's
// surface, as a plain cut made straight down through the folded part leaves: the development lays
// such a wall flat as a square one, and the round trip gave back a part 6 larger for a hole r 2.5
// through a bend's start. A plane leaning across the bend is the edge treatments' to carry into
// the flat or refuse. 1 when found, 0 when none, negative when the kernel could not say.
int CutSlantsAcrossBend(const TAG_LIST &bends) {
  for (int B : bends.to_vector()) {
    int bendLayer = 0;
    if (ClassOf(B) != QZ_CLASS_face || TWSMGetSMLayer(B, &bendLayer) != 0) continue;
    for (int edge : TWAskKernelList(QZ_FACE_ask_edges, B)) {
      int side = 0;
      if (TWSMFindOtherFaceAcrossEdge(B, edge, &side) != 1 || !side || TWSMIsSMFaceOrBend(side) ||
          IsPlanar(side) || !CrossesTheSheet(side, bendLayer))
        continue;
      double at[3], bendNormal[3], sideNormal[3];
      if (TWGetEdgeMidPoint(edge, at) != 0 || TWGetFaceNormalAtPoint(B, at, bendNormal) != 1 ||
          TWGetFaceNormalAtPoint(side, at, sideNormal) != 1)
        return TW_E_FAIL;
      if (std::fabs(TWDot(TWVectorFrom(bendNormal), TWVectorFrom(sideNormal))) > kSquareCutCosine) return 1;
    }
  }
  return 0;
}

PartOutcome Propagate(int body, int entity, double thickness, int bend, TAG_LIST *bends, int version) {
  // The propagation takes each bend it unfolds off its list: it works on a copy.
  TAG_LIST copy;
  if (bends) copy = *bends;
  else copy.add(bend);
  return TWSMPropagateBendTransform(nullptr, body, TWSMPropagationArgs{entity, thickness, &copy, version});
}

// Whether the bends and the flats beside them close a ring (as many joins as pieces: a chain of
// pieces would have one join fewer). No flat pattern lays a closed ring out: each piece would be
// placed twice, once from either way round. False also when the neighbours cannot be read.
bool BendsCloseARing(int body, const TAG_LIST &bends) {
  std::set<std::pair<int, int>> pieces;
  std::size_t joins = 0;
  for (int bend : bends.to_vector()) {
    TWSMID id{};
    if (TWSMGetSMID(bend, &id) != 0) return false;
    pieces.insert({id.word0, id.word1});
    TWSMIDArray faceIds, bendIds;
    if (TWSMGetNeighbourFaceAndBendIDs(body, id, &faceIds, &bendIds) < 0) return false;
    std::set<std::pair<int, int>> beside;
    for (int i = 0; i < faceIds.size; ++i) beside.insert({faceIds.data[i].word0, faceIds.data[i].word1});
    joins += beside.size();
    pieces.insert(beside.begin(), beside.end());
  }
  return joins >= pieces.size();
}

// The stationary face again after a pass consumed it: the first face carrying the id.
int FindFaceWithId(int body, const TWSMID &id, int *face) {
  TAG_LIST faces;
  if (!TWSMConvertIDtoFace(body, id, &faces) || faces.valid_count() == 0) return TW_E_FAIL;
  faces.reset();
  *face = faces.next();
  return TW_OK;
}

int BodyOfFace(int face) {
  QZ_tag_t body = 0;
  return QZ_FACE_ask_body(face, &body) == QZ_ERROR_no_errors ? body : 0;
}

// The layer-1 id of the flat a sheet-metal face lies on; false when it has none.
bool FlatIdOf(int face, TWSMID *id) {
  int layer = 0;
  if (!TWSMIsSMFaceOrBend(face) || TWSMGetSMLayer(face, &layer) != 0) return false;
  return (layer == 1 ? TWSMGetSMID(face, id) : TWSMGetOtherLayerSMID(face, id)) == 0;
}

// Whether two faces lie on the same flat of the part.
bool OnOneFlat(int a, int b) {
  TWSMID x{}, y{};
  return FlatIdOf(a, &x) && FlatIdOf(b, &y) && TWSMIsSameSMID(&x, &y);
}

// Whether the part carries close-corner records: such corners are rebuilt by each pass on the
// part as the earlier passes left it.
bool HasCloseCornerRecords(int body) {
  int n = 0;
  TWKernelArray<QZ_tag_t> records;
  return QZ_PART_ask_all_attribs(body, TWGetSMCloseCornerAttributeDef(), &n, records.out()) != QZ_ERROR_no_errors ||
         n > 0;
}

// Whether the part has a closed corner that each pass opens and builds again: an edge with a
// corner's record, or a face of one other than the pieces the conversion built (those stay with
// their faces through any fold). False also when the part's topology cannot be listed.
bool HasCornerThePassesRebuild(int body) {
  return TWSMHasCornerRecord(
             body, [](int) { return true; },
             [](int role) { return role < TWSMCornerRoleConvertedPatch || role > TWSMCornerRoleConvertedOffset; }) ==
         true;
}

bool IsDead(int entity) {
  int identifier = 0;
  return QZ_ENTITY_ask_identifier(entity, &identifier) == QZ_ERROR_not_an_entity;
}

// After the passes: the deformed bends brought up to date, reopened corners rebuilt, every face
// left without a name named, the steps' markers taken off. 0 or a negative status.
int FinishUnbend(int *body, const TWSMIDArray &deformedGroups, double thickness, int namingFeatureId,
                 int featureType, unsigned V, int cornersReopened) {
  int status = TW_OK;
  if (deformedGroups.size > 0) {
    TAG_LIST deformedFaces;
    for (int i = 0; i < deformedGroups.size; ++i)
      if (!TWSMConvertGroupIDToFace(*body, deformedGroups.data[i], &deformedFaces)) return TW_E_FAIL;
    if (deformedFaces.valid_count() > 0) {
      status = TWSMUpdateDeformedBends(body, 1, thickness, &deformedFaces, namingFeatureId, 0, featureType, V);
      if (status < 0) return status;
    }
  }
  if (cornersReopened) {
    TAG_LIST rebuilt;
    status = TWSMRebuildCloseCornersForBendAngleEdit(*body, featureType, V, &rebuilt);
    if (status < 0) return status;
    for (int entity : rebuilt.to_vector()) {
      status = TWSMNameAsUnnamed(entity, namingFeatureId, *body, 0);
      if (status < 0) return status;
    }
  }
  if (V >= 1) {
    status = TWSMNameUnnamedFaces(*body, namingFeatureId, 0);
    if (status < 0) return status;
  }
  // Temporary markers of the steps are scratch: their removal cannot fail the unbend.
  (void)KrMSMRemoveAllAttributes(*body);
  return TW_OK;
}

// A listed bend still to unfold and the flanges beside it, by their ids.
struct BendAndFlanges {
  TWSMID bend;
  std::vector<TWSMID> flanges;
};

std::vector<BendAndFlanges> ReadBendsAndFlanges(int body, const TAG_LIST *bends) {
  std::vector<BendAndFlanges> out;
  if (!bends) return out;
  for (int bend : bends->to_vector()) {
    BendAndFlanges b{};
    TWSMIDArray faceIds, bendIds;
    int unfolded = 0;
    // A bend its props call unfolded is skipped by the unbend, whatever its shape.
    if (TWSMIsBendUnfolded(bend, &unfolded) < 0 || unfolded) continue;
    if (TWSMGetSMID(bend, &b.bend) != 0 || TWSMGetNeighbourFaceAndBendIDs(body, b.bend, &faceIds, &bendIds) < 0)
      continue;
    for (int i = 0; i < faceIds.size; ++i) b.flanges.push_back(faceIds.data[i]);
    out.push_back(b);
  }
  return out;
}

// Whether the bend lies flat and so do the flanges beside it, in planes parallel to its own. A part
// joined round a bend (walls tied past their rip) had the bend laid flat while a flange beyond it
// went off with another wall, standing.
bool LiesFlatWithItsFlanges(int body, const BendAndFlanges &b) {
  TAG_LIST faces;
  if (!TWSMConvertIDtoFace(body, b.bend, &faces) || faces.valid_count() == 0) return true;  // the id check's case
  TWVector3 n{};
  for (int f : faces.to_vector())
    if (!f || !TWVYIsPlanar(f) || !TWGetFaceUnitNormal(f, &n)) return false;
  for (const TWSMID &id : b.flanges) {
    TAG_LIST flange;
    if (!TWSMConvertIDtoFace(body, id, &flange)) continue;
    for (int f : flange.to_vector()) {
      TWVector3 m{};
      if (!f || !TWVYIsPlanar(f) || !TWGetFaceUnitNormal(f, &m)) continue;
      if (std::fabs(std::fabs(TWDot(n, m)) - 1.0) > tw::kAngleTolerance) return false;
    }
  }
  return true;
}

}  // namespace

// ---- bend list ----------------------------------------------------------------------------------

int TWSMKeepUniqueLayerOneBends(TAG_LIST *bends) {
  int status = 0;
  TWSMIDArray kept;
  TAG_LIST unique;
  for (int bend : bends->to_vector()) {
    int layer = 0;
    status = TWSMGetSMLayer(bend, &layer);
    if (status != 0) continue;
    // A bend named by its layer-2 face stands for its layer-1 twin: dropping it would leave
    // a listed bend folded while the unbend reports success.
    if (layer != 1) {
      TAG_LIST twins;
      const PartOutcome found = TWSMGetOtherLayerFaces(bend, &twins);
      status = found.GetStatus();
      if (!found.Success() || twins.valid_count() == 0) continue;
      bend = twins.to_vector().front();
    }
    TWSMID id{};
    status = TWSMGetSMID(bend, &id);
    if (status != 0 || TWSMIDArrayHasElem(&kept, &id)) continue;
    kept.Add(id);
    unique.add(bend);
  }
  *bends = unique;
  return status;
}

int TWSMTakeDeformedBendGroups(TAG_LIST *bends, TWSMIDArray *groups) {
  for (int entry : bends->to_vector()) {
    int attribute = 0;
    if (!TWSMHasSMDeformBendAttribute(entry, &attribute)) continue;
    bends->remove(entry);
    TWSMID group{};
    if (TWSMFABAttrGetGroupId(&attribute, &group) != 0) return TW_E_FAIL;
    if (!TWSMIDArrayHasElem(groups, &group)) groups->Add(group);
  }
  return TW_OK;
}

// ---- stationary entity --------------------------------------------------------------------------

int TWSMFindStationaryFaceForEdge(int edge, TAG_LIST *bends, int *stationaryEntity, int *face) {
  *face = TWSMFindSheetMetalFace(edge);
  TAG_LIST faces;
  if (!query_topology(edge, TWFaceClass, &faces)) return 0;
  if (faces.count() != 2) return 1;
  const int a = faces[0], b = faces[1];
  const bool aBend = TWSMHasSMBendAttribute(a, nullptr), bBend = TWSMHasSMBendAttribute(b, nullptr);
  int candidate = *face;
  // The sheet face of the two that is no bend, whichever order the edge lists them in: an edge of
  // a layer and a side face (no sheet face) holds the layer.
  if (!aBend || !bBend) {
    candidate = 0;
    for (const auto &[f, bend] : {std::pair{a, aBend}, std::pair{b, bBend}})
      if (!bend && TWSMIsSMFaceOrBend(f)) {
        candidate = f;
        break;
      }
  }
  if (candidate && !TWSMIsSMFaceOrBend(candidate)) candidate = 0;
  if (!(aBend && bBend) && candidate) {
    *stationaryEntity = candidate;
    *face = candidate;
    return 1;
  }
  if (aBend && bBend) {
    if (bends->find(a) >= 0) *face = a;
    else if (bends->find(b) >= 0) *face = b;
    else *face = candidate;
    return 1;
  }
  if (!aBend && !bBend) return 0;
  // One bend beside a face that is no sheet-metal face: the face is held as the reference.
  const int plain = aBend ? b : a;
  if (TWSMPlaceRefThkFaceAttribute(plain) != 0) return 0;
  *face = plain;
  return 1;
}

int TWSMSetBendAxisFromStationaryEdge(int bend, int edge, int otherLayer) {
  int kind = 0, attribute = 0;
  TWPoint3 p1{}, p2{};
  if (!TWSMGetBendSurfaceKind(bend, &kind) || !TWGetSMBendAttributeTag(bend, &attribute)) return 0;
  const int points = TWSMGetEdgeVertexPoints(edge, &p1, &p2);
  if (!points) return 0;
  double d[3] = {p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
  TWNormaliseVector(d, d);
  int set = 0;
  if (kind == 2) {
    TWSMDRSData data{};
    const double ps[4][3] = {{p1.x, p1.y, p1.z}, {p2.x, p2.y, p2.z}, {p1.x, p1.y, p1.z}, {p2.x, p2.y, p2.z}};
    for (int p = 0; p < 4; ++p)
      for (int i = 0; i < 3; ++i) data.points[p][i] = ps[p][i];
    for (int v = 0; v < 2; ++v)
      for (int i = 0; i < 3; ++i) data.vectors[v][i] = d[i];
    set = TWSMFABAttrSetDRSData(&attribute, &data, 1);
  } else {
    TWSMConeData data{{p1.x, p1.y, p1.z}, {d[0], d[1], d[2]}, {d[0], d[1], d[2]}, 0.0, 0.0};
    set = TWSMFABAttrSetConeData(&attribute, &data, 1);
  }
  if (set != 0) return 0;
  if (!otherLayer) return points;
  int otherBend = 0, otherEdge = 0;
  if (TWSMFindCorrespondingFaceOnOtherLayer(bend, &otherBend) != 0 || !otherBend) return 0;
  if (TWSMFindCorrespondingEdgeOnOtherLayer(edge, &otherEdge) < 0 || !otherEdge) return 0;
  return TWSMSetBendAxisFromStationaryEdge(otherBend, otherEdge, 0);
}

// ---- chaining -----------------------------------------------------------------------------------

int TWSMWalkBendChain(int body, TWSMID id, TWSMIDSet *remaining, TWSMIDSet *visited) {
  if (remaining->empty()) return TW_OK;
  TAG_LIST faces;
  if (!TWSMConvertIDtoFace(body, id, &faces) || faces.valid_count() == 0) return TW_E_FAIL;
  faces.reset();
  const int first = faces.next();
  int attribute = 0, props = 0;
  const bool bend = TWSMHasSMBendAttribute(first, &attribute);
  // An unbent bend lies flat: it joins its neighbours as a flat face does.
  const bool unbent = bend && attribute && TWSMFABAttrGetProps(&attribute, &props) == 0 && (props & TWSMFABPropUnfolded);
  const bool flat = (!bend || unbent) && !TWSMHasSMDeformBendAttribute(first, nullptr);
  // A bend that is not listed blocks the walk; flat faces connect everything they touch.
  if (remaining->erase(id) == 0 && !flat) return TW_OK;
  visited->insert(id);
  TWSMIDArray faceIds, bendIds;
  const int status = TWSMGetNeighbourFaceAndBendIDs(body, id, &faceIds, &bendIds);
  if (status < 0) return status;
  for (TWSMIDArray *ids : {&faceIds, &bendIds}) {
    for (int i = 0; i < ids->size; ++i) {
      if (visited->count(ids->data[i])) continue;
      const int walked = TWSMWalkBendChain(body, ids->data[i], remaining, visited);
      if (walked < 0) return walked;
    }
  }
  return TW_OK;
}

int TWSMCheckUnfoldBendChaining(int referenceFace, TAG_LIST *bends, TAG_LIST *) {
  if (!bends) return TW_E_INVALIDARG;
  int face = referenceFace, has = 0;
  if (!TWSMHasRefThkFaceAttribute(face, &has)) return TW_E_FAIL;
  if (has) {
    int found = 0, edge = 0;
    if (!TWSMFindSheetMetalFaceOfRefThkFace(face, &found, &edge) || !found) return TW_E_FAIL;
    face = found;
  }
  TWSMIDSet remaining;
  for (int bend : bends->to_vector()) {
    int layer = 0;
    TWSMID id{};
    if (TWSMGetSMLayer(bend, &layer) != 0 || layer != 1 || TWSMGetSMID(bend, &id) != 0) continue;
    remaining.insert(id);
  }
  int body = 0, layer = 0;
  if (QZ_FACE_ask_body(face, &body) != QZ_ERROR_no_errors) return TW_E_FAIL;
  const int layerStatus = TWSMGetSMLayer(face, &layer);
  if (layerStatus != 0) return layerStatus;
  TWSMID start{};
  if ((layer == 1 ? TWSMGetSMID(face, &start) : TWSMGetOtherLayerSMID(face, &start)) != 0) return TW_E_FAIL;
  TWSMIDSet visited;
  if (TWSMWalkBendChain(body, start, &remaining, &visited) < 0) return TW_E_FAIL;
  return remaining.empty() ? TW_OK : TWSM_E_BENDS_NOT_CHAINED;
}

// ---- driver -------------------------------------------------------------------------------------

PartOutcome TWSMUnbendDriver(int *body, int stationaryEntity, double thickness, TAG_LIST *bends,
                             int namingFeatureId, int featureType, int namingFlag, int checkChaining,
                             int *resultSlot, unsigned computeVersion, int unionFlag, int faceMapFlag, int faceMap) {
  if (!body || !bends || (*body && !TWSMThicknessFitsSheet(*body, thickness))) return KrMSetOutcome(TW_E_INVALIDARG);
  const CTWRefoldMatrixReset reset(body);  // the propagation's matrices do not survive the driver
  if (!namingFlag) namingFeatureId = -1;
  const unsigned V = computeVersion;

  int nonElementary = 0;
  int status = TWSMBendListHasNonElementarySurface(*bends, &nonElementary);
  if (status < 0) return KrMSetOutcome(status);
  status = CutSlantsAcrossBend(*bends);
  if (status != 0) return KrMSetOutcome(status < 0 ? status : TW_E_FAIL);

  int S = stationaryEntity;
  if (ClassOf(stationaryEntity) == QZ_CLASS_edge) {
    if (!TWSMFindStationaryFaceForEdge(stationaryEntity, bends, &stationaryEntity, &S)) return KrMSetOutcome(TW_E_FAIL);
  } else if (!TWSMIsSMFaceOrBend(S) && TWSMPlaceRefThkFaceAttribute(S) != 0) {
    // Nothing could be held still: nothing has been unbent, and the caller must hear so.
    return KrMSetOutcome(TW_E_FAIL);
  }
  // An edge beside a flange has become that flange; an edge between bends stays an edge.
  const bool stationaryIsEdge = ClassOf(stationaryEntity) == QZ_CLASS_edge;
  const int stationaryEdge = stationaryIsEdge ? stationaryEntity : 0;

  for (int entry : bends->to_vector())
    if (ClassOf(entry) == QZ_CLASS_edge) return KrMSetOutcome(TWSM_E_BEND_LIST_HAS_EDGE);

  // The plugs of a chain's mitred joints come out first: the two bends' ends would overlap
  // when developed (mitred_joints.h). Closed corners have their own plugs.
  if (!HasCloseCornerRecords(*body)) {
    std::vector<TWSMMitreJoint> joints;
    status = TWSMFindMitredJoints(*body, bends, &joints);
    if (status < 0) return KrMSetOutcome(status);
    status = TWSMTakeOutMitrePlugs(*body, joints);
    if (status < 0) return KrMSetOutcome(status);
  }

  int cornersReopened = 0;
  status = TWSMOpenCloseCornersOfBends(bends, 1, &cornersReopened);
  if (status < 0) return KrMSetOutcome(status);
  status = TWSMHandleFacesOnBend(namingFlag, namingFeatureId, *body, &S, bends);
  if (status < 0) return KrMSetOutcome(status);
  status = TWSMKeepUniqueLayerOneBends(bends);
  if (status < 0) return KrMSetOutcome(status);
  TWSMIDArray deformedGroups;
  status = TWSMTakeDeformedBendGroups(bends, &deformedGroups);
  if (status < 0) return KrMSetOutcome(status);
  if (checkChaining) {
    status = TWSMCheckUnfoldBendChaining(S, bends, nullptr);
    if (status < 0) return KrMSetOutcome(status);
  }

  TWSMID lastId{};
  // Steps a to e of one bend: whether it still needs unfolding, its neighbour on the stationary
  // side, and its fold transform. 1 to go on with the bend, 0 to skip it, negative to stop.
  bool first = true, faceOfEdge = true;
  auto prepareBend = [&](int B, int *N, bool propagate = true) -> int {
    if (TWSMGetSMID(B, &lastId) != 0) return 0;
    int unfolded = 0;
    const int asked = TWSMIsBendUnfolded(B, &unfolded);
    if (asked < 0) return asked;
    if (unfolded) return 0;
    if (!first && stationaryIsEdge) faceOfEdge = TWSMIsFaceOfEdge(stationaryEdge, B) != 0;
    *N = S;
    const int found = TWSMFindNeighbourRefFaceForBend(B, S, N);
    if (found < 0) return found;
    if (!propagate) return 1;
    if (!TWSMResetRefoldMatrices(*body).Success()) return TW_E_FAIL;
    PartOutcome propagated;
    if (stationaryIsEdge && *N == S && faceOfEdge) {
      propagated = Propagate(*body, stationaryEdge, thickness, B, nullptr, static_cast<int>(V));
      // The axis data only refines a later refold; the unbend does not depend on it.
      (void)TWSMSetBendAxisFromStationaryEdge(B, stationaryEdge, 1);
    } else {
      propagated = Propagate(*body, *N, thickness, B, nullptr, static_cast<int>(V));
    }
    if (!propagated.Success()) return propagated.GetStatus();
    return 1;
  };
  auto refindStationary = [&]() -> int {
    if (!IsDead(S)) return TW_OK;
    return FindFaceWithId(*body, lastId, &S);
  };

  if (V == 0) {
    TAG_LIST toUnfold;
    for (int B : bends->to_vector()) {
      int unfolded = 0;
      status = TWSMIsBendUnfolded(B, &unfolded);
      if (status < 0) return KrMSetOutcome(status);
      if (!unfolded) toUnfold.add(B);
    }
    if (toUnfold.valid_count() > 0) {
      if (!TWSMResetRefoldMatrices(*body).Success()) return KrMSetOutcome(TW_E_FAIL);
      const PartOutcome propagated = Propagate(*body, stationaryEntity, thickness, 0, &toUnfold, 0);
      if (!propagated.Success()) return propagated;
      const PartOutcome pass = TWSMUnfoldPass({.body = body,
                                               .stationaryFace = S,
                                               .thickness = thickness,
                                               .bends = &toUnfold,
                                               .namingFeatureId = namingFeatureId,
                                               .featureType = featureType,
                                               .namingFlag = namingFlag,
                                               .resultSlot = resultSlot,
                                               .faceMapFlag = faceMapFlag,
                                               .faceMap = faceMap});
      if (!pass.Success()) return pass;
    }
  } else if (V < kTWSMNewerUnfoldVersion || !nonElementary) {
    // Each pass cuts its bend out of the part; the flat pieces of a bend beside the stationary flat
    // wait for one union of the run, as long as the next bend still lies on the stationary piece:
    // nothing later moves that flat, so the pieces laid against it stay where they belong. Pieces
    // beyond another bend would have to move with it, and closed or reopened corners are rebuilt
    // on the part as each pass leaves it: those passes join at once.
    TWSMDeferredPieces deferred;
    const bool mayDefer = !stationaryIsEdge && !cornersReopened && !HasCloseCornerRecords(*body);
    const auto joinDeferred = [&]() {
      return TWSMUniteDeferredPieces(body, &deferred, namingFeatureId, 0, unionFlag);
    };
    const std::vector<int> list = bends->to_vector();
    for (std::size_t i = 0; i < list.size(); ++i) {
      const int B = list[i];
      // A bend or a stationary face on a laid-aside piece needs the whole part.
      if (!deferred.Empty() && (BodyOfFace(B) != *body || BodyOfFace(S) != *body)) {
        status = joinDeferred();
        if (status < 0) return KrMSetOutcome(status);
      }
      int N = 0;
      const int prepared = prepareBend(B, &N);
      if (prepared < 0) return KrMSetOutcome(prepared);
      if (prepared == 0) continue;
      TAG_LIST single;
      single.add(B);
      deferred.hold = mayDefer && i + 1 < list.size() && OnOneFlat(N, S);
      const PartOutcome pass = TWSMUnfoldPass({.body = body,
                                               .stationaryFace = N,
                                               .thickness = thickness,
                                               .bends = &single,
                                               .namingFeatureId = namingFeatureId,
                                               .featureType = featureType,
                                               .namingFlag = namingFlag,
                                               .resultSlot = resultSlot,
                                               .computeVersion = V,
                                               .unionFlag = unionFlag,
                                               .faceMapFlag = faceMapFlag,
                                               .faceMap = faceMap,
                                               .deferred = &deferred});
      if (!pass.Success()) return pass;
      // The stationary face is found again on the whole part.
      if (IsDead(S) && !deferred.Empty()) {
        status = joinDeferred();
        if (status < 0) return KrMSetOutcome(status);
      }
      if (refindStationary() != 0) return KrMSetOutcome(TW_E_FAIL);
      first = false;
    }
    status = joinDeferred();
    if (status < 0) return KrMSetOutcome(status);
  } else {
    TAG_LIST passList;
    // The pieces of one pass move together, so their transforms come from one propagation from
    // the stationary face across all the pass's bends: prepared one by one, each bend's would
    // start again from its own neighbour, which itself moves with the bends before it.
    const bool onePropagation = !stationaryIsEdge;
    for (int B : bends->to_vector()) {
      int N = 0;
      const int prepared = prepareBend(B, &N, !onePropagation);
      if (prepared < 0) return KrMSetOutcome(prepared);
      if (prepared == 0) continue;
      passList.add(B);
      first = false;
    }
    if (onePropagation && passList.valid_count() > 0) {
      if (BendsCloseARing(*body, passList)) return KrMSetOutcome(TW_E_FAIL);
      if (!TWSMResetRefoldMatrices(*body).Success()) return KrMSetOutcome(TW_E_FAIL);
      const PartOutcome propagated = Propagate(*body, S, thickness, 0, &passList, static_cast<int>(V));
      if (!propagated.Success()) return propagated;
    }
    if (passList.valid_count() > 0) {
      const PartOutcome pass = TWSMUnfoldPass({.body = body,
                                               .stationaryFace = S,
                                               .thickness = thickness,
                                               .bends = &passList,
                                               .namingFeatureId = namingFeatureId,
                                               .featureType = featureType,
                                               .namingFlag = namingFlag,
                                               .allInOne = 1,
                                               .resultSlot = resultSlot,
                                               .computeVersion = V,
                                               .unionFlag = unionFlag,
                                               .faceMapFlag = faceMapFlag,
                                               .faceMap = faceMap});
      if (!pass.Success()) return pass;
      if (refindStationary() != 0) return KrMSetOutcome(TW_E_FAIL);
    }
  }

  status = FinishUnbend(body, deformedGroups, thickness, namingFeatureId, featureType, V, cornersReopened);
  return KrMSetOutcome(status < 0 ? status : TW_OK);
}

std::set<std::pair<int, int>> TWSMCollectPartSMIds(int body) {
  std::set<std::pair<int, int>> ids;
  TAG_LIST faces;
  if (!query_topology(body, TWFaceClass, &faces)) return ids;
  for (int f : faces.to_vector()) {
    TWSMID id{0, 0};
    if (f && !KrFaceHasFaceOnBendAttribute(f) && TWSMGetSMID(f, &id) == 0) ids.insert({id.word0, id.word1});
  }
  return ids;
}

bool TWSMKeepsEveryPartSMId(int body, const std::set<std::pair<int, int>> &before) {
  const std::set<std::pair<int, int>> after = TWSMCollectPartSMIds(body);
  return std::includes(after.begin(), after.end(), before.begin(), before.end());
}

PartOutcome TWSMUnbend(int *body, int stationaryEntity, double thickness, TAG_LIST *bends, int namingFeatureId,
                       int namingFlag, int *resultSlot, unsigned computeVersion, int faceMapFlag, int faceMap) {
  const std::set<std::pair<int, int>> before = body ? TWSMCollectPartSMIds(*body) : std::set<std::pair<int, int>>{};
  const std::vector<BendAndFlanges> unbent = body ? ReadBendsAndFlanges(*body, bends) : std::vector<BendAndFlanges>{};
  auto unbend = [&](TAG_LIST *list) {
    PartOutcome outcome = TWSMUnbendDriver(body, stationaryEntity, thickness, list, namingFeatureId,
                                           kTWSMUnbendFeatureType, namingFlag, 1, resultSlot, computeVersion, 0,
                                           faceMapFlag, faceMap);
    if (!outcome.Success()) return outcome;
    // Every face of the part comes through an unbend, a bend's faces as flat faces under their ids:
    // a part that lost a face's id lost material, however valid the body left behind.
    if (!TWSMKeepsEveryPartSMId(*body, before)) return KrMSetOutcome(TW_E_FAIL);
    for (const BendAndFlanges &b : unbent)
      if (!LiesFlatWithItsFlanges(*body, b)) return KrMSetOutcome(TW_E_FAIL);
    return outcome;
  };
  // The bends go one pass each, in an order of the part's, not the host's list: first outward from
  // the held flat (a rim laid flat on its standing wall runs into the next wall's rim), where that
  // fails inward (a loop's inner bend laid flat first swings the curled rest into the flat it
  // starts from), and last as listed. Closed corners are rebuilt by each pass on the part as the
  // passes before it left it: their bends go as listed.
  if (!body || !*body || !bends || HasCornerThePassesRebuild(*body)) return unbend(bends);
  return TWSMFoldInTheFirstOrderThatStands(body, TWSMBendOrdersFromHeldFlat(*body, stationaryEntity, *bends),
                                           faceMapFlag, faceMap, [&](const TAG_LIST &order) {
                                             *bends = order;
                                             return unbend(bends);
                                           });
}

bool TWSMOrdersFromHeldFlat(int body, int held, const TAG_LIST &bends, TAG_LIST *outward, TAG_LIST *inward) {
  const std::vector<int> listed = bends.to_vector();
  TWSMID start{};
  if (ClassOf(held) != QZ_CLASS_face || !FlatIdOf(held, &start)) return false;
  std::vector<TWSMID> ids(listed.size());
  TWSMIDSet unreached;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (ClassOf(listed[i]) != QZ_CLASS_face || !FlatIdOf(listed[i], &ids[i])) return false;
    unreached.insert(ids[i]);
  }
  // Breadth first across flats and bends alike: a bend's depth is the steps between it and the
  // held flat.
  std::map<TWSMID, int, TWSMIDLess> depth{{start, 0}};
  std::deque<TWSMID> queue{start};
  while (!queue.empty() && !unreached.empty()) {
    const TWSMID id = queue.front();
    queue.pop_front();
    unreached.erase(id);
    TWSMIDArray faceIds, bendIds;
    if (TWSMGetNeighbourFaceAndBendIDs(body, id, &faceIds, &bendIds) < 0) return false;
    const int next = depth[id] + 1;
    for (const TWSMIDArray *beside : {&faceIds, &bendIds})
      for (int i = 0; i < beside->size; ++i)
        if (depth.emplace(beside->data[i], next).second) queue.push_back(beside->data[i]);
  }
  if (!unreached.empty()) return false;
  std::vector<std::size_t> order(listed.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return depth[ids[a]] < depth[ids[b]]; });
  for (std::size_t i : order) outward->add(listed[i]);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return depth[ids[a]] > depth[ids[b]]; });
  for (std::size_t i : order) inward->add(listed[i]);
  return true;
}

std::vector<TAG_LIST> TWSMBendOrdersFromHeldFlat(int body, int held, const TAG_LIST &bends, bool inwardFirst) {
  TAG_LIST outward, inward;
  if (!TWSMOrdersFromHeldFlat(body, held, bends, &outward, &inward)) return {bends};
  if (inwardFirst) std::swap(outward, inward);
  std::vector<TAG_LIST> orders{outward};
  for (const TAG_LIST &order : {inward, bends})
    if (std::none_of(orders.begin(), orders.end(),
                     [&](const TAG_LIST &tried) { return tried.to_vector() == order.to_vector(); }))
      orders.push_back(order);
  return orders;
}

PartOutcome TWSMFoldInTheFirstOrderThatStands(int *body, const std::vector<TAG_LIST> &orders, int faceMapFlag,
                                              int faceMap, const std::function<PartOutcome(const TAG_LIST &)> &fold) {
  if (!body || !*body || orders.empty()) return KrMSetOutcome(TW_E_INVALIDARG);
  CTWPartitionMark mark;
  if (orders.size() > 1) mark = CTWPartitionMark::OnEntity(*body);
  // The host's face map is the library's, beyond the mark: an order gone back on must leave none
  // of its entries, which name faces the mark took away.
  const bool mapped = faceMapFlag && faceMap;
  const std::vector<std::pair<int, int>> hostsEntries =
      mapped ? TWSMUnbendRebendFaceMapEntries(faceMap) : std::vector<std::pair<int, int>>{};
  const int given = *body;
  PartOutcome outcome;
  for (std::size_t i = 0; i < orders.size(); ++i) {
    if (i > 0) {
      if (!mark.Valid() || mark.GoBack() != QZ_ERROR_no_errors) break;
      *body = given;  // a pass may have left the part under another piece's tag
      if (mapped) TWSMRestoreUnbendRebendFaceMap(faceMap, hostsEntries);
    }
    outcome = fold(orders[i]);
    if (outcome.Success()) break;
  }
  if (outcome.Success() && mark.Commit() != QZ_ERROR_no_errors) return KrMSetOutcome(TW_E_FAIL);
  return outcome;
}

// ---- bends a tool reaches -----------------------------------------------------------------------

namespace {

// The faces of the body the tool touches or crosses: clashing faces, and the faces of clashing
// edges, each with the clashing entity.
int ClashingFaces(int tool, int body, std::vector<std::pair<int, int>> *faces) {
  TAG_LIST bodyFaces;
  if (!query_topology(body, TWFaceClass, &bodyFaces) || bodyFaces.valid_count() == 0) return TW_E_FAIL;
  const std::vector<int> list = bodyFaces.to_vector();
  const std::vector<QZ_tag_t> tags(list.begin(), list.end());
  const QZ_tag_t toolTag = tool;
  QZ_TOPOL_clash_o_t options{2, QZ_LOGICAL_true, QZ_LOGICAL_false, {0, 0, 0, 0}};
  int n = 0;
  TWKernelArray<QZ_clash_t> clashes;
  if (QZ_TOPOL_clash(static_cast<int>(tags.size()), tags.data(), 1, &toolTag, &options, &n, clashes.out()))
    return TW_E_FAIL;
  for (int i = 0; i < n; ++i) {
    const int entity = clashes[i].topol_1;
    if (ClassOf(entity) == QZ_CLASS_face) {
      faces->emplace_back(entity, entity);
    } else if (ClassOf(entity) == QZ_CLASS_edge) {
      TAG_LIST edgeFaces;
      if (!query_topology(entity, TWFaceClass, &edgeFaces)) return TW_E_FAIL;
      for (int f : edgeFaces.to_vector()) faces->emplace_back(f, entity);
    }
  }
  return TW_OK;
}

// The bend's layer-1 face: the bend itself, or its twin.
int LayerOneBend(int bend, int *layerOne) {
  int layer = 0;
  if (TWSMGetSMLayer(bend, &layer) != 0) return TW_E_FAIL;
  if (layer == 1) {
    *layerOne = bend;
    return TW_OK;
  }
  const int status = TWSMFindCorrespondingFaceOnOtherLayer(bend, layerOne);
  return status < 0 ? status : (*layerOne ? TW_OK : TW_E_FAIL);
}

}  // namespace

int TWSMDetermineAffectedBends(int tool, int *body, int startFace, TWSMIDArray *ids, int mode) {
  if (!tool || !body || !*body || !startFace || !ids) return TW_E_INVALIDARG;
  // A face on layer 2 starts from its twin; a face without a layer from itself.
  int start = startFace, layer = 0;
  if (TWSMGetSMLayer(startFace, &layer) == 0 && layer != 1) {
    if (const int status = LayerOneBend(startFace, &start); status < 0) return status;
  }
  TAG_LIST handled;
  handled.add(start);
  double thickness = 0;
  if (mode == kTWSMUnbendAffectedBends && TWSMGetPartThickness(*body, &thickness) != 0) return TW_E_FAIL;
  for (bool found = true; found;) {
    found = false;
    std::vector<std::pair<int, int>> clashing;
    if (const int status = ClashingFaces(tool, *body, &clashing); status < 0) return status;
    for (const auto &[face, entity] : clashing) {
      if (!TWSMHasSMBendAttribute(face, nullptr) || handled.find(face) >= 0) continue;
      int unfolded = 0;
      if (TWSMIsBendUnfolded(face, &unfolded) != 0) return TW_E_FAIL;
      if (unfolded) continue;
      int bend = 0;
      if (const int status = LayerOneBend(face, &bend); status < 0) return status;
      if (handled.find(bend) >= 0) continue;
      TAG_LIST n1, n2, e1, e2;
      (void)TWSMGroupCollinearEdgesOfFace(nullptr, bend, &n1, &n2, &e1, &e2);  // always succeeds
      int from = 0;
      for (const TAG_LIST *group : {&n1, &n2})
        for (int n : group->to_vector())
          if (!from && handled.find(n) >= 0) from = n;
      if (!from) continue;
      TWSMID id{};
      if (TWSMGetSMID(bend, &id) != 0) return TW_E_FAIL;
      ids->Add(id);
      handled.add(bend);
      handled.add(face);
      handled.add(n1);
      handled.add(n2);
      handled.add(entity);
      found = true;
      if (mode == kTWSMUnbendAffectedBends) {
        TAG_LIST one;
        one.add(bend);
        const PartOutcome done = TWSMUnbendDriver(body, from, thickness, &one, -1, kTWSMUnbendFeatureType, 0, 0,
                                                  nullptr, 1, 0, 1, 0);
        if (!done.Success()) return done.GetStatus();
        break;  // the unbend changed the part: clash again
      }
    }
  }
  return TW_OK;
}

int TWSMGetOuterLayerBendIds(int body, const TWSMIDArray &ids, TWSMIDArray *outer) {
  if (!outer) return 0;
  for (int i = 0; i < ids.size; ++i) {
    TAG_LIST attributes;
    if (!TWSMGetBendAttributeWithId(ids.data[i], body, &attributes) || attributes.valid_count() == 0) return 0;
    int attribute = attributes.to_vector().front(), props = 0;
    if (TWSMFABAttrGetProps(&attribute, &props) != 0) return 0;
    TWSMID mapped = ids.data[i];
    if (!(props & TWSMFABPropOuter) && TWSMFABAttrGetOtherId(&attribute, &mapped) != 0) return 0;
    outer->Add(mapped);
  }
  return 1;
}
