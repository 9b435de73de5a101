/*
 * Changes the angle of bends in a sheet body by unfolding or folding just the difference. A bend
 * angle here is pi minus the arc the bend spans, so a larger angle means a shorter arc. To open a
 * bend, TWSMChangeBendAngle cuts it at the new angle, gives the far pieces ids of their own,
 * unbends them and joins them by id to the flange beyond; to close one, it cuts a strip from that
 * flange and folds it. Faces are looked up again by id after a cut, and the two layers are kept in
 * step.
 */
#include "unfold/change_bend_angle.h"

#include <qz/qz.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "sheetmetal/planar_sheets.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/bend_angle.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal/sm_id_array.h"
#include "unfold/mold_edge_parameters.h"
#include "unfold/rebend_driver.h"
#include "unfold/strip_bend.h"
#include "unfold/transform_walk.h"
#include "unfold/unbend_driver.h"

namespace {

using tw::kPi;

// The cutting sheet reaches this many thicknesses past the bend along its axis.
constexpr double kCutSheetReach = 1000.0;

int BodyOf(int face) {
  QZ_tag_t body = 0;
  return QZ_FACE_ask_body(face, &body) == 0 ? body : 0;
}

// The FAB attributes of the entity, in kernel order.
std::vector<int> FabAttributes(int entity, bool *ok) {
  // An empty result with *ok true means the entity has no such attribute; callers must test *ok to
  // tell this from a failed query.
  int n = 0;
  TWKernelArray<QZ_tag_t> attributes;
  *ok = QZ_ENTITY_ask_attribs(entity, TWGetSMFABAttributeDef(), &n, attributes.out()) == 0;
  std::vector<int> out;
  for (int i = 0; *ok && i < n; ++i) out.push_back(attributes[i]);
  return out;
}

// Runs `step` on the face-and-bend attributes of each face carrying the id; 0, or the first
// failure (0x80004005).
template <class Step>
int ForEachFaceAttributes(int body, TWSMID id, Step step) {
  // Faces and attributes are copied into lists before `step` runs, so a step may delete the
  // attributes it is given. The first failure ends the walk and leaves earlier faces changed.
  TAG_LIST faces;
  if (!TWSMConvertIDtoFace(body, id, &faces)) return TW_E_FAIL;
  for (int face : faces.to_vector()) {
    bool ok = false;
    const std::vector<int> attributes = FabAttributes(face, &ok);
    if (!ok || step(attributes) != TW_OK) return TW_E_FAIL;
  }
  return TW_OK;
}

// Where the line through p along d meets the sheet face's plane.
bool OnSheet(const TWPoint3 &p, const TWVector3 &d, int sheetFace, TWPoint3 *hit) {
  double out[3];
  TWSMLineFaceArgs line{{p.x, p.y, p.z}, {d.x, d.y, d.z}, sheetFace, out};
  if (TWSMIntersectLineWithFaceSurface(line) != 0) return false;
  *hit = TWPointFrom(out);
  return true;
}

// The faces whose box centre lies on the far side of the sheet (along `across`).
int FacesPastSheet(const TAG_LIST &faces, int sheetFace, const TWVector3 &across, TAG_LIST *out) {
  // The line through each centre along the sheet's normal is met with the sheet, and the direction
  // from that point back to the centre is compared with `across`. Only the sign counts, not the
  // distance.
  for (int e : faces.to_vector()) {
    double c[3];
    TWPoint3 cs;
    if (!TWSMGetFaceUVBoxCentrePoint(e, c) || !OnSheet(TWPointFrom(c), across, sheetFace, &cs)) return TW_E_FAIL;
    if (TWDot(TWUnitVector(TWPointFrom(c) - cs), across) > 0) out->add(e);
  }
  return 0;
}

// `own` is the id on the layer of the face at hand, `other` its partner's on the opposite layer;
// the two are updated as a pair.
struct BendIds {
  TWSMID own{}, other{};
};

// The flange the unbent pieces now run into: their bend's far side. 0 or 0x80004005.
int FlangeBeyondPieces(int body, TWSMID pieces, TWSMID *flange) {
  // The first piece that still has a bend attribute decides. Face2 is the flange because
  // TWSMChangeBendAngle has set Face1 to the near part of the bend.
  TAG_LIST faces;
  if (!TWSMConvertIDtoFace(body, pieces, &faces)) return TW_E_FAIL;
  for (int face : faces.to_vector()) {
    int attribute = 0;
    if (TWGetSMBendAttributeTag(face, &attribute) && attribute)
      return TWSMFABAttrGetFace2Id(&attribute, flange) == 0 ? TW_OK : TW_E_FAIL;
  }
  return TW_E_FAIL;
}

// The unbent pieces lie in the plane of the flange beyond them and become part of it: they take
// its id pair, so that a later fold moves them with it (the transform walk links faces through
// bends only, never a face to a coplanar face). 0 or 0x80004005.
int JoinPiecesToFlange(int body, const BendIds &pieces, TWSMID flange) {
  // The flange must have a face, since its other-layer id is read from the first one.
  TAG_LIST flangeFaces;
  if (!TWSMConvertIDtoFace(body, flange, &flangeFaces) || flangeFaces.valid_count() == 0) return TW_E_FAIL;
  TWSMID other{};
  if (TWSMGetOtherLayerSMID(flangeFaces.to_vector().front(), &other) < 0) return TW_E_FAIL;
  // The pair is crossed for the second layer: pieces of the own layer get {flange, other}, those
  // of the other layer {other, flange}. Each piece must already carry a face's attribute, so bend
  // attributes have to be converted before this runs.
  for (const auto &[from, id, otherId] : {std::tuple{pieces.own, flange, other}, std::tuple{pieces.other, other, flange}}) {
    TAG_LIST faces;
    if (!TWSMConvertIDtoFace(body, from, &faces)) return TW_E_FAIL;
    for (int face : faces.to_vector()) {
      int attribute = 0;
      if (!TWSMHasSMFaceAttribute(face, &attribute) || !attribute) return TW_E_FAIL;
      if (TWSMFABAttrSetId(&attribute, &id, 0) || TWSMFABAttrSetOtherId(&attribute, &otherId, 0)) return TW_E_FAIL;
    }
  }
  return TW_OK;
}

}  // namespace

// A failed lookup reads as an empty list, so a caller's test for no faces covers both cases.
TAG_LIST TWSMFacesWithSMID(int body, TWSMID id) {
  TAG_LIST faces;
  if (!TWSMConvertIDtoFace(body, id, &faces)) faces.purge();
  return faces;
}

// The imprint can split the target faces, so callers must collect them again afterwards, as
// TWSMCutBendAtNewAngle does by id. An empty list is a failure.
int TWSMImprintSheetFaceOnFaces(int sheetFace, const std::vector<int> &faces) {
  if (faces.empty()) return TW_E_FAIL;
  TWKernelArray<QZ_tag_t> targets;
  if (QZ_MEMORY_alloc(sizeof(QZ_tag_t) * faces.size(), reinterpret_cast<void **>(targets.out())))
    return TW_E_OUTOFMEMORY;
  for (size_t i = 0; i < faces.size(); ++i) targets[i] = faces[i];
  QZ_BODY_imprint_o_t options{3, QZ_LOGICAL_false, QZ_LOGICAL_false, nullptr, {22780, 22790, 22780, 22790}};
  CTWResultRecord<QZ_imprint_r_t, QZ_imprint_r_f> imprint;
  const QZ_tag_t tool = sheetFace;
  if (QZ_FACE_imprint_faces(static_cast<int>(faces.size()), targets.get(), 1, &tool, &options, imprint.Out()))
    return TW_E_FAIL;
  return 0;
}

int TWSMCutBendAtNewAngle(int bend, int reference, double thickness, double angle, TAG_LIST *beyond,
                          TAG_LIST *beyondOther) {
  beyond->purge();
  beyondOther->purge();
  const int body = BodyOf(bend);
  if (!body) return TW_E_FAIL;
  BendIds ids;
  // Both ids are needed before the cut, because they are the means of finding the pieces of either
  // layer after it.
  int status = TWSMGetSMID(bend, &ids.own);
  if (status < 0 || (status = TWSMGetOtherLayerSMID(bend, &ids.other)) < 0) return status;
  TAG_LIST P1 = TWSMFacesWithSMID(body, ids.own), P2 = TWSMFacesWithSMID(body, ids.other);
  if (P1.valid_count() == 0 || P2.valid_count() == 0) return TW_E_FAIL;
  // Below this requested angle the whole bend is taken: there is nothing left to cut at.
  if (angle < tw::kPointTolerance) {
    beyond->add(P1);
    beyondOther->add(P2);
    return 0;
  }
  QZ_tag_t surf = 0;
  QZ_class_t klass = 0;
  QZ_CYL_sf_t cyl;
  QZ_UVBOX_t surfBox{}, faceBox{};
  // The angle and radius used below are those of a cylinder, so a bend on another kind of surface
  // is a failure.
  if (QZ_FACE_ask_surf(bend, &surf) || !surf || QZ_ENTITY_ask_class(surf, &klass) || klass != QZ_CLASS_cyl ||
      QZ_CYL_ask(surf, &cyl) || QZ_SURF_ask_uvbox(surf, &surfBox))
    return TW_E_FAIL;
  if (QZ_FACE_find_uvbox(bend, &faceBox)) return status;
  double p1 = 0, p2 = 0;
  int atFirst = 1;
  if (!TWSMGetBendMoldEdgeParameters(bend, reference, &p1, &p2, &atFirst)) return TW_E_FAIL;
  // The arc to keep is pi minus the angle, measured from the mold edge on the stationary side. For
  // an angle of 2.0944 the cut lies 1.0472 past p1, or before p2. The sum can pass a full turn: p1
  // = 5.5 and an angle of 1.5708 give 7.0708, which is brought back to 0.7876.
  double O = atFirst ? p1 + (kPi - angle) : p2 - (kPi - angle);
  if (O > 2 * kPi) O -= 2 * kPi;

  // The cut runs along the axis at angle O: u is the angle when the surface goes round in u.
  const bool uRound = std::fabs(2 * kPi - std::fabs(surfBox.param[2] - surfBox.param[0])) < tw::kLinearTolerance;
  // lo and hi are the face's limits along the axis, in whichever parameter is not the angle.
  const double lo = uRound ? faceBox.param[1] : faceBox.param[0], hi = uRound ? faceBox.param[3] : faceBox.param[2];
  QZ_VECTOR_t a0, b0;
  if (QZ_SURF_eval(surf, uRound ? QZ_UV_t{{O, lo}} : QZ_UV_t{{lo, O}}, 0, 0, QZ_LOGICAL_false, &a0) ||
      QZ_SURF_eval(surf, uRound ? QZ_UV_t{{O, hi}} : QZ_UV_t{{hi, O}}, 0, 0, QZ_LOGICAL_false, &b0))
    return TW_E_FAIL;
  // The two surface points at the cut angle are dropped onto the axis, and h is the radial
  // direction there. The sheet spans from the axis outwards, which makes the cut radial and keeps
  // it away from the opposite side of the cylinder.
  const TWPoint3 C = TWPointFrom(cyl.basis_set.location);
  const TWVector3 g = TWUnitVector(TWVectorFrom(cyl.basis_set.axis));
  double fa[3], fb[3];
  TWProjectPointOntoLine(TWPointFrom(a0), C, g, fa);  // the feet only; the distances are not needed
  TWProjectPointOntoLine(TWPointFrom(b0), C, g, fb);
  TWPoint3 FA = TWPointFrom(fa), FB = TWPointFrom(fb);
  const TWVector3 h = TWUnitVector(TWPointFrom(a0) - FA);
  // The inner flag tells which side of the sheet this cylinder is. With thickness 2, an inner face
  // of radius 3 and an outer one of radius 5 both give an outer limit of 5 plus the tolerance.
  int props = 0;
  if ((status = TWSMGetSMProps(bend, &props)) < 0) return status;
  // Just past the outer face, so that the sheet cuts both layers through.
  const double Ro = cyl.radius + tw::kPointTolerance + ((props & TWSMFABPropInner) ? thickness : 0);
  TWPoint3 A = FA + Ro * h, B = FB + Ro * h;
  const TWVector3 reach = kCutSheetReach * thickness * g;
  A += reach, FA += reach;
  B = B - reach, FB = FB - reach;
  const TWPoint3 corners[4] = {A, B, FB, FA};
  CTWScratchBody sheet;
  if (TWCreatePlanarSheetFromPoints(4, corners, sheet.Out()) != 0) return TW_E_FAIL;
  QZ_tag_t S = 0;
  double ns[3];
  if (QZ_BODY_ask_first_face(sheet.Get(), &S) || !S || !TWGetFaceNormalAtPoint(S, nullptr, ns)) return TW_E_FAIL;
  TWVector3 across = TWVectorFrom(ns);

  // Point the normal from the stationary side across the cut.
  double q[3];
  // The middle of the edge shared with the reference face serves as a point on the stationary
  // side; if there is no such edge, the centre of the reference face does.
  int edge = 0;
  if (TWSMFindCommonEdgeOfFaces(bend, reference, &edge) >= 0 && edge) {
    if (TWSMGetEdgeMidPoint(edge, q) != 0) return TW_E_FAIL;
  } else if (!TWSMGetFaceUVBoxCentrePoint(reference, q)) {
    return TW_E_FAIL;
  }
  // qs is where the line from q meets the sheet. If going from q to qs runs against `across`, the
  // normal points back at the stationary side and is reversed; FacesPastSheet relies on this to
  // pick the far pieces.
  TWPoint3 qs;
  if (!OnSheet(TWPointFrom(q), across, S, &qs)) return TW_E_FAIL;
  if (TWDot(TWUnitVector(qs - TWPointFrom(q)), across) < 0) across = -across;

  // Both layers go into one imprint so that they are cut at the same angle. The old face lists are
  // stale afterwards and are collected again by id before the pieces are sorted.
  std::vector<int> targets = P1.to_vector();
  for (int f : P2.to_vector()) targets.push_back(f);
  if ((status = TWSMImprintSheetFaceOnFaces(S, targets)) < 0) return status;
  P1 = TWSMFacesWithSMID(body, ids.own);
  P2 = TWSMFacesWithSMID(body, ids.other);
  if (FacesPastSheet(P1, S, across, beyond) < 0 || FacesPastSheet(P2, S, across, beyondOther) < 0) return TW_E_FAIL;
  return 0;
}

// The two lists get crossed ids: `faces` {first, second} and `otherFaces` {second, first}. The
// body is taken from the first face, and with no face there the ids come from the general source.
// Faces with neither a bend's nor a face's attribute are passed over.
int TWSMGiveFacesNewSMIDPair(const TAG_LIST &faces, const TAG_LIST &otherFaces) {
  const std::vector<int> all = faces.to_vector();
  const int body = all.empty() ? 0 : BodyOf(all[0]);
  TWSMID first{}, second{};
  if (!(body ? TWGetNewSMIDForBody(body, &first) : TWGetNewSMID(&first)) ||
      !(body ? TWGetNewSMIDForBody(body, &second) : TWGetNewSMID(&second)))
    return TW_E_FAIL;
  const int def = TWGetSMFABAttributeDef();
  auto renumber = [&](const TAG_LIST &list, const TWSMID &id, const TWSMID &other) {
    for (int face : list.to_vector()) {
      int attribute = 0;
      if (!TWSMHasSMBendAttribute(face, &attribute) && !TWSMHasSMFaceAttribute(face, &attribute)) continue;
      // The integers and doubles must be read before the old attribute is deleted; the fresh one
      // starts empty and takes them over, after which only the ids differ.
      int nInts = 0, nDoubles = 0;
      TWKernelArray<int> ints;
      TWKernelArray<double> doubles;
      if (QZ_ATTRIB_ask_ints(attribute, 0, &nInts, ints.out()) ||
          QZ_ATTRIB_ask_doubles(attribute, 1, &nDoubles, doubles.out()))
        return TW_E_FAIL;
      // A face left with its old attribute would keep the old id beside the new one.
      if (!TWSMDeleteSMFABAttribute(face)) return TW_E_FAIL;
      QZ_tag_t fresh = 0;
      if (QZ_ATTRIB_create_empty(face, def, &fresh) || QZ_ATTRIB_set_ints(fresh, 0, nInts, ints.get()) ||
          QZ_ATTRIB_set_doubles(fresh, 1, nDoubles, doubles.get()))
        return TW_E_FAIL;
      int tag = fresh;
      if (TWSMFABAttrSetId(&tag, &id, 0) || TWSMFABAttrSetOtherId(&tag, &other, 0)) return TW_E_FAIL;
    }
    return 0;
  };
  if (renumber(faces, first, second) != 0) return TW_E_FAIL;
  return renumber(otherFaces, second, first);
}

// A bend attribute standing alone is changed in place and so keeps its ids; beside other
// attributes it is deleted, and the others then describe the face.
int TWSMTurnBendPiecesIntoFaces(int body, TWSMID id) {
  return ForEachFaceAttributes(body, id, [](const std::vector<int> &attributes) {
    for (int a : attributes) {
      int type = 0;
      if (TWSMFABAttrGetAttribType(&a, &type)) return TW_E_FAIL;
      if (type != TWSMFABBend) continue;
      if (attributes.size() == 1) {
        if (TWSMFABAttrSetAttribType(&a, TWSMFABFace, 0)) return TW_E_FAIL;
      } else if (QZ_ENTITY_delete(1, &a)) {
        return TW_E_FAIL;
      }
    }
    return TW_OK;
  });
}

// On a face with two or more attributes, those that hold this id go and the rest stay. A face with
// a single attribute keeps it.
int TWSMDeleteExtraFABAttributesWithID(int body, TWSMID id) {
  return ForEachFaceAttributes(body, id, [&](const std::vector<int> &attributes) {
    if (attributes.size() < 2) return TW_OK;
    for (int a : attributes) {
      TWSMID own{};
      if (TWSMFABAttrGetId(&a, &own)) return TW_E_FAIL;
      if (TWSMIsSameSMID(&own, &id) && QZ_ENTITY_delete(1, &a)) return TW_E_FAIL;
    }
    return TW_OK;
  });
}

// Returns 1 for success and 0 for failure, unlike the status codes used elsewhere here. A failure
// can leave part of the attributes already reset.
int TWSMResetAllTmats(int body) {
  const TWTmat identity = TWMathIdentityTmat();
  for (int layer : {1, 2}) {
    TAG_LIST faceAttributes, bendAttributes;
    if (!TWSMFindFaceAndBendAttribLists(body, layer, &faceAttributes, &bendAttributes)) return 0;
    for (const TAG_LIST *list : {&faceAttributes, &bendAttributes})
      for (int a : list->to_vector())
        if (TWSMFABAttrSetTmat(&a, &identity, 1)) return 0;
  }
  return 1;
}

// The stored angle is derived from the geometry: an arc from 0.2 to 1.2472 spans 1.0472 and gives
// 2.0944. No reference face is passed, because the span does not depend on which edge is the
// stationary one. Faces without a bend attribute are skipped.
int TWSMRemeasureBendAnglesOfID(int body, TWSMID id) {
  TAG_LIST faces;
  if (!TWSMConvertIDtoFace(body, id, &faces)) return TW_E_FAIL;
  for (int face : faces.to_vector()) {
    int attribute = 0;
    if (!TWGetSMBendAttributeTag(face, &attribute)) continue;
    double p1 = 0, p2 = 0;
    int atFirst = 0;
    if (!TWSMGetBendMoldEdgeParameters(face, 0, &p1, &p2, &atFirst) ||
        TWSMFABAttrSetBendAngle(&attribute, kPi - std::fabs(p2 - p1), 1))
      return TW_E_FAIL;
  }
  return 0;
}

// Bends are edited one after the other on the same body. A failure returns at once, and the bends
// finished before it stay changed.
PartOutcome TWSMChangeBendAngle(PartOutcome *outcome, const TWSMBendAngleEditArgs &args) {
  if (!args.body || !args.bends) return TWSMFinishOutcome(outcome, TW_E_INVALIDARG);
  const double T = args.thickness, b = args.angle;
  if (!TWSMResetRefoldMatrices(*args.body).Success()) return TWSMFinishOutcome(outcome, TW_E_FAIL);
  int stationary = args.stationaryEntity, S = 0;
  // A stationary entity the edit cannot hold still is a failure, not an edit that did nothing.
  if (!TWSMResolveBendEditStationaryFace(&stationary, *args.bends, &S)) return TWSMFinishOutcome(outcome, TW_E_FAIL);
  int status = TWSMKeepUniqueLayerOneBends(args.bends);
  if (status < 0) return TWSMFinishOutcome(outcome, status);

  for (int a : args.bends->to_vector()) {
    // The reference face is worked out for each bend, as the stationary face need not be next to
    // it.
    int F = S;
    if ((status = TWSMFindNeighbourRefFaceForBend(a, S, &F)) < 0) return TWSMFinishOutcome(outcome, status);
    double A = 0;
    // The choice between opening and closing and the strip width rest on the present angle.
    if (TWSMFindBendAngle(a, &A) != 0) return TWSMFinishOutcome(outcome, TW_E_FAIL);
    if (std::fabs(A - b) < tw::kLinearTolerance) continue;
    // These ids are read before the cut and outlive it: they find the near part of the bend, serve
    // as Face1 of the far pieces and select the faces to measure at the end.
    BendIds ids;
    if ((status = TWSMGetSMID(a, &ids.own)) < 0 || (status = TWSMGetOtherLayerSMID(a, &ids.other)) < 0)
      return TWSMFinishOutcome(outcome, status);
    TAG_LIST L1, L2;
    BendIds pieces;
    // Opening shortens the arc. From 1.5708 to 2.0944 the bend keeps an arc of 1.0472, and the
    // pieces past the cut, spanning 0.5236, are flattened.
    if (b > A) {
      if ((status = TWSMCutBendAtNewAngle(a, F, T, b, &L1, &L2)) < 0) return TWSMFinishOutcome(outcome, status);
      // An empty list must stop here, since the first element of each is read below.
      if (L1.valid_count() == 0 || L2.valid_count() == 0) return TWSMFinishOutcome(outcome, TW_E_FAIL);
      if ((status = TWSMGiveFacesNewSMIDPair(L1, L2)) < 0) return TWSMFinishOutcome(outcome, status);
      if ((status = TWSMGetSMID(L1.to_vector()[0], &pieces.own)) < 0 ||
          (status = TWSMGetSMID(L2.to_vector()[0], &pieces.other)) < 0)
        return TWSMFinishOutcome(outcome, status);
      for (const auto &[list, face1] : {std::pair{&L1, ids.own}, std::pair{&L2, ids.other}})
        for (int piece : list->to_vector()) {
          int at = 0;
          if (TWGetSMBendAttributeTag(piece, &at)) (void)TWSMFABAttrSetFace1Id(&at, &face1, 1);
        }
      // The far pieces fold about the cut: the near piece is their Face1 side and the cut their
      // stationary edge.
      int cut = 0;
      // After the renumbering the bend's own id finds only the near part, so an edge shared with a
      // piece of L1 is the cut. The first one found is kept, and the unbend needs it as its fixed
      // edge.
      for (int near : TWSMFacesWithSMID(*args.body, ids.own).to_vector())
        for (int piece : L1.to_vector())
          if (!cut && TWSMFindCommonEdgeOfFaces(near, piece, &cut) < 0) return TWSMFinishOutcome(outcome, TW_E_FAIL);
      if (!cut) return TWSMFinishOutcome(outcome, TW_E_FAIL);
      for (const auto &[list, face1] : {std::pair{&L1, ids.own}, std::pair{&L2, ids.other}})
        for (int piece : list->to_vector()) {
          int at = 0;
          if (!TWGetSMBendAttributeTag(piece, &at) || TWSMFABAttrSetFace1Id(&at, &face1, 1))
            return TWSMFinishOutcome(outcome, TW_E_FAIL);
        }
      const PartOutcome unbent =
          TWSMUnbendDriver(args.body, cut, T, &L1, args.namingFeatureId, args.featureType, args.namingFlag, 0,
                           args.resultSlot, 1, 1, 0, 0);
      if (!unbent.Success()) return TWSMFinishOutcome(outcome, unbent.GetStatus());
      TWSMID flange = TWSMNullSMID();
      // The order matters. The flange id is read from the pieces' bend attributes, which the
      // conversion then changes or removes; joining comes last because it looks for a face's
      // attribute and replaces the ids by which the pieces are found.
      if ((status = FlangeBeyondPieces(*args.body, pieces.own, &flange)) < 0 ||
          (status = TWSMTurnBendPiecesIntoFaces(*args.body, pieces.own)) < 0 ||
          (status = TWSMTurnBendPiecesIntoFaces(*args.body, pieces.other)) < 0 ||
          (status = JoinPiecesToFlange(*args.body, pieces, flange)) < 0)
        return TWSMFinishOutcome(outcome, status);
      (void)TWSMResetAllTmats(*args.body);  // the next edit reads fold transforms afresh
    } else {
      // Closing lengthens the arc, and the extra material comes from the flange beyond the bend.
      // Without such a flange the edit is refused, with a warning when the caller supplied a place
      // for it.
      TAG_LIST flanges;
      if ((status = TWSMFindFarSideFacesOfBend(a, F, &flanges)) < 0) return TWSMFinishOutcome(outcome, status);
      if (flanges.valid_count() == 0) {
        if (args.warning) *args.warning = kTWSMWarningNoFlangeBeyondBend;
        return TWSMFinishOutcome(outcome, TW_E_INVALIDARG);
      }
      // The strip is sized by the angle still missing: from 2.0944 to 1.5708 it is 0.5236.
      if ((status = TWSMCutStripBendFromFlange(flanges, a, T, A - b, &L1, &L2)) < 0)
        return TWSMFinishOutcome(outcome, status);
      if (L1.valid_count() == 0 || L2.valid_count() == 0) return TWSMFinishOutcome(outcome, TW_E_FAIL);
      if ((status = TWSMGetSMID(L1.to_vector()[0], &pieces.own)) < 0 ||
          (status = TWSMGetSMID(L2.to_vector()[0], &pieces.other)) < 0)
        return TWSMFinishOutcome(outcome, status);
      PartOutcome rebent;
      // L1 alone is passed as the list to fold; the result comes back through `rebent`, which must
      // be tested before the attributes are tidied.
      TWSMRebend({.outcome = &rebent,
                  .bends = &L1,
                  .stationaryEntity = 0,
                  .thickness = T,
                  .namingFeatureId = args.namingFeatureId,
                  .featureType = args.featureType,
                  .computeVersion = 2,
                  .namingOwner = 0,
                  .plugContext = 0,
                  .body = args.body,
                  .faceMapFlag = 0,
                  .faceMap = 0});
      if (!rebent.Success()) return TWSMFinishOutcome(outcome, rebent.GetStatus());
      if ((status = TWSMDeleteExtraFABAttributesWithID(*args.body, pieces.own)) < 0 ||
          (status = TWSMDeleteExtraFABAttributesWithID(*args.body, pieces.other)) < 0)
        return TWSMFinishOutcome(outcome, status);
    }
    // Either branch leaves the bend with a new arc, so the stored angles are measured afresh on
    // both layers instead of being set to the requested value.
    if ((status = TWSMRemeasureBendAnglesOfID(*args.body, ids.own)) < 0 ||
        (status = TWSMRemeasureBendAnglesOfID(*args.body, ids.other)) < 0)
      return TWSMFinishOutcome(outcome, status);
  }
  return TWSMFinishOutcome(outcome, 0);
}
