/*
 * Works out the rigid transform that flattens one bend, and walks a sheet-metal body from a held
 * face or edge outward, unfolding the listed bends on the way. The walk moves its start to layer
 * 1, gathers the bends around it, unfolds each one still listed, takes it off the list and repeats
 * from the bend's far side. The bend list is shared by all levels of the recursion, and its
 * shrinking is what marks a bend as done and ends the walk. The transform is chosen by the bend's
 * class: edge or cylinder, cone, or another surface.
 */
#include "unfold/unbend_propagation.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/edge_face_predicates.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "moniker/sm_transforms.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/bend_region_geometry.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/sm_face_bend.h"
#include "unfold/bend_fold.h"
#include "unfold/cone_development.h"
#include "unfold/developed_bend_transform.h"
#include "unfold/kernel_transform.h"
#include "unfold/transform_walk.h"

namespace {

// A measured angle this close to 0 is noise of a bend folded flat: the stored angle decides.
constexpr double kFlatAngleNoise = 5e-5;  // an angle in radians: what a flat bend measures as noise


void MovePoint(const TWTmat &U, double p[3]) {
  const TWPoint3 q = TWMathTransformPoint(U, TWPointFrom(p));
  p[0] = q.x, p[1] = q.y, p[2] = q.z;
}
void MoveVector(const TWTmat &U, double v[3]) {
  const TWVector3 q = TWMathTransformVector(U, TWVector3{v[0], v[1], v[2]});
  v[0] = q.x, v[1] = q.y, v[2] = q.z;
}

// The spans belong to this computation on every path.
struct Spans {
  TWSMLinearEdgeSpan *s1 = nullptr, *s2 = nullptr, *s3 = nullptr;
  ~Spans() {
    TWSMDeleteLinearEdgeSpan(&s1);
    TWSMDeleteLinearEdgeSpan(&s2);
    TWSMDeleteLinearEdgeSpan(&s3);
  }
};

// The shift that brings the stationary-side bend line onto the moving side's line, as the
// kernel makes it; 0 or 0x80004005.
int FoldedBackShift(const TWSMLinearEdgeSpan &s1, const TWSMLinearEdgeSpan &s2, TWTmat *shift) {
  // The shift runs from the start of s1 to its foot on the line of s2, so it has no part along the
  // bend. With s2 on the x axis and s1 starting at (3, 0, 2), the foot is (3, 0, 0) and the shift
  // (0, 0, -2).
  double run[3] = {s2.end[0] - s2.start[0], s2.end[1] - s2.start[1], s2.end[2] - s2.start[2]};
  TWNormaliseVector(run, run);
  double foot[3];
  TWProjectPointOntoLine(TWPointFrom(s1.start), TWPointFrom(s2.start), TWVector3{run[0], run[1], run[2]}, foot);
  const QZ_VECTOR_t by{{foot[0] - s1.start[0], foot[1] - s1.start[1], foot[2] - s1.start[2]}};
  CTWScratchBody transf;  // read back into the record only
  if (QZ_TRANSF_create_translation(&by, transf.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  return TWReadKernelTransform(transf.Get(), shift) == 0 ? TW_OK : TW_E_FAIL;
}

// Puts the list's cursor back, so a caller in the middle of its own pass over the list is not
// disturbed.
int FirstOf(TAG_LIST *list) {
  const int position = list->position();
  list->reset();
  const int first = list->next();
  list->set_position(position);
  return first;
}

// A failed query gives 0, which the callers treat as a class that matches none of their cases.
int ClassOf(int entity) {
  int klass = 0;
  return QZ_ENTITY_ask_class(entity, &klass) == QZ_ERROR_no_errors ? klass : 0;
}

bool BendIdOf(int bend, TWSMID *id) {
  int attribute = 0;
  return TWSMHasSMBendAttribute(bend, &attribute) && attribute && TWSMFABAttrGetId(&attribute, id) == 0;
}

}  // namespace

// The first bend of the list supplies the attribute, the props and the radius for the whole
// computation. *angle is set as soon as it is known, so it may be written even when a later step
// fails; *out is written only on success.
PartOutcome TWSMComputeCylindricalUnbendTransform(const TWTmat *U, PartOutcome *outcome, TAG_LIST *stationary,
                                                  TAG_LIST *moving, TAG_LIST *bends, double thickness, double nf,
                                                  double *angle, TWTmat *out) {
  if (!bends || bends->valid_count() == 0) return TWSMFinishOutcome(outcome, TW_E_INVALIDARG);
  if (!U || !stationary || !moving || !angle || !out) return TWSMFinishOutcome(outcome, TW_E_INVALIDARG);
  const int bend = FirstOf(bends);
  int attribute = 0, props = 0;
  if (!TWSMHasSMBendAttribute(bend, &attribute) || !attribute || TWSMFABAttrGetProps(&attribute, &props) != 0)
    return TWSMFinishOutcome(outcome, TW_E_FAIL);

  Spans spans;
  double D1[3], D2[3], N1[3], N2[3], axisPoint[3], axis[3], measured = 0.0;
  // props goes in by address, so the flag tests further down use whatever this call leaves in it.
  if (TWSMComputeBendRegionGeometry(stationary, moving, bends, &props, &spans.s1, &spans.s2, &spans.s3, D1, D2, N1,
                                    N2, axisPoint, axis, &measured) < 0)
    return TWSMFinishOutcome(outcome, TW_E_FAIL);
  double stored = 0.0;
  // An exact 0 is kept, and so is the measured value when the stored angle cannot be read.
  // Otherwise a reading such as 1e-5 gives way to pi minus the stored angle: a stored pi/3 becomes
  // 2*pi/3.
  if (std::fabs(measured) < kFlatAngleNoise && measured != 0.0 && TWSMFABAttrGetBendAngle(&attribute, &stored) == 0)
    measured = tw::kPi - stored;
  *angle = measured;

  double radius = 0.0;
  // This flag is tested before the class of the bend, so such a bend gets radius 0 without a
  // radius query, which could fail.
  if (props & TWSMFABPropInnerIsEdge) {
    radius = 0.0;
  } else if (ClassOf(bend) == QZ_CLASS_edge) {
    double bendNf = 0.0, bendAngle = 0.0;
    int bendProps = 0, kind = 0;
    if (!TWSMGetBendParams(bend, &radius, &bendNf, &bendAngle, &bendProps, &kind)) return TWSMFinishOutcome(outcome, TW_E_FAIL);
  } else if (TWSMGetCylinderFaceRadius(bend, &radius) < 0) {
    return TWSMFinishOutcome(outcome, TW_E_FAIL);
  }

  // The geometry is read from the model as it lies; U carries it into the frame of the fold
  // transforms.
  for (TWSMLinearEdgeSpan *s : {spans.s1, spans.s2, spans.s3}) {
    // The ends are moved in place, so the folded-back shift below is also measured in the frame of
    // the fold transforms.
    MovePoint(*U, s->start);
    MovePoint(*U, s->end);
  }
  // N1, N2 and axisPoint stay in the model's frame; code added below that needs them must move
  // them first.
  MoveVector(*U, D1);
  MoveVector(*U, D2);
  MoveVector(*U, axis);

  const TWDirection3 d1{D1[0], D1[1], D1[2]}, d2{D2[0], D2[1], D2[2]}, a{axis[0], axis[1], axis[2]};
  const TWPoint3 p = TWPointFrom(spans.s3->start);
  TWTmat develop;
  if (!TWSMCreateBendDevelopTransform(&d1, &d2, &p, &a, thickness, *angle, radius, props, nf, &develop))
    return TWSMFinishOutcome(outcome, TW_E_FAIL);
  if (props & TWSM_PROPS_FOLDED_BACK) {
    TWTmat shift;
    if (FoldedBackShift(*spans.s1, *spans.s2, &shift) != TW_OK) return TWSMFinishOutcome(outcome, TW_E_FAIL);
    develop = TWMathTmatProduct(develop, shift);
  }
  *out = develop;
  return TWSMFinishOutcome(outcome, TW_OK);
}

// Whatever status the chosen computation fails with, the caller sees TW_E_FAIL; only an empty or
// missing bend list gives TW_E_INVALIDARG.
PartOutcome TWSMComputeUnbendTransform(PartOutcome *outcome, TAG_LIST *stationary, TAG_LIST *moving, TAG_LIST *bends,
                                       const TWTmat *U, double thickness, double nf, int version, double *angle,
                                       TWTmat *out) {
  if (!bends || bends->valid_count() == 0) return TWSMFinishOutcome(outcome, TW_E_INVALIDARG);
  const int bend = FirstOf(bends);
  int klass = ClassOf(bend);
  // An edge has no surface to ask for, so it keeps its own class; for a face, klass becomes the
  // class of the underlying surface, and 0 there is a failure.
  if (klass != QZ_CLASS_edge) {
    int surface = 0;
    if (QZ_FACE_ask_surf(bend, &surface) != QZ_ERROR_no_errors || !surface || !(klass = ClassOf(surface)))
      return TWSMFinishOutcome(outcome, TW_E_FAIL);
  }
  PartOutcome computed;
  if (klass == QZ_CLASS_edge || klass == QZ_CLASS_cyl) {
    computed = TWSMComputeCylindricalUnbendTransform(U, nullptr, stationary, moving, bends, thickness, nf, angle, out);
  } else if (klass == QZ_CLASS_cone) {
    computed = TWSMComputeConicalBendUnfoldTransform(nullptr, stationary, moving, bends, U, thickness, nf, angle, out);
  } else {
    // This branch leaves *angle untouched, so a caller must not count on it for surfaces other
    // than cylinders and cones.
    computed = KrMSetOutcome(TWSMGetBendDRSFrameSequence(bend, static_cast<unsigned>(version), out) ? TW_OK : TW_E_FAIL);
  }
  return TWSMFinishOutcome(outcome, computed.Success() ? TW_OK : TW_E_FAIL);
}

// Replaces a face or edge off layer 1 by its counterpart. args->entity changes only on success,
// and an entity of any other class passes through unchanged with true.
bool TWSMNormaliseStationaryEntity(TWSMPropagationArgs *args) {
  const int entity = args->entity;
  const int klass = ClassOf(entity);
  int layer = 0;
  if (klass == QZ_CLASS_face) {
    if (TWSMGetSMLayer(entity, &layer) < 0) return false;
    if (layer == 1) return true;
    TAG_LIST twins;
    if (!TWSMGetOtherLayerFaces(entity, &twins).Success() || twins.valid_count() == 0) return false;
    args->entity = FirstOf(&twins);
    return true;
  }
  if (klass == QZ_CLASS_edge) {
    int bend = 0;
    if (!TWSMFindSheetMetalBend(entity, &bend, nullptr) || !bend) return false;
    // An edge is judged by the layer of the bend found at it.
    if (TWSMGetSMLayer(bend, &layer) < 0) return false;
    if (layer == 1) return true;
    int counterpart = 0;
    if (TWSMIsThicknessEdge(entity)) {
      if (TWSMGetOtherLayerEdge(&entity, &counterpart) != TW_OK) return false;
    } else if (!TWSMFindOppositeLinearEdgeByPicking(entity, &counterpart)) {
      return false;
    }
    if (!counterpart) return false;
    args->entity = counterpart;
  }
  return true;
}

// An edge between a flat and a bend gives one id and *twoBends 0; one between two bends gives two
// ids and 1. An edge without exactly two faces fails before ids is cleared.
bool TWSMGetBendIdsAtEdge(int edge, int *twoBends, TWSMIDArray *ids) {
  TAG_LIST faces;
  if (!query_topology(edge, TWFaceClass, &faces) || faces.valid_count() != 2) return false;
  ids->RemoveAll();
  for (int face : faces.to_vector()) {
    if (!TWSMHasSMBendAttribute(face, nullptr)) continue;
    TWSMID id{};
    if (!BendIdOf(face, &id)) return false;
    ids->Add(id);
  }
  *twoBends = ids->size == 2 ? 1 : 0;
  return true;
}

// Compares ids, not tags, so a bend counts as listed when any listed face carries the same id.
bool TWSMIsBendInList(int bend, TAG_LIST *bends) {
  TWSMID id{};
  if (!bends || !BendIdOf(bend, &id)) return false;
  const int position = bends->position();
  bool found = false;
  bends->reset();
  for (int member = bends->next(); member && !found; member = bends->next()) {
    if (!TWSMHasSMBendAttribute(member, nullptr)) continue;
    TWSMID memberId{};
    // A listed bend whose id cannot be read ends the search, and the answer is then false even if
    // a match follows.
    if (!BendIdOf(member, &memberId)) break;
    found = TWSMIsSameSMID(&id, &memberId);
  }
  bends->set_position(position);
  return found;
}

// Removes every carrier of the id found in the body, not just the tag given, because
// TWSMIsBendInList would still find the bend through one left behind.
int TWSMRemoveBendFromList(int bend, TAG_LIST *bends, int body) {
  TWSMID id{};
  if (!bends || !BendIdOf(bend, &id)) return 0;
  TAG_LIST carriers;
  if (!TWSMConvertIDtoFace(body, id, &carriers)) return 0;
  for (int e : carriers.to_vector()) bends->remove(e);
  return 1;
}

// Returns 1 with *attribute 0 when the id has attributes but none of the face kind; the
// propagation takes that as a far side that is a bend. 0 means a failed query.
int TWSMGetFaceAttributeWithId(TWSMID id, int body, int *attribute) {
  *attribute = 0;
  TAG_LIST attributes;
  if (!TWSMGetFABAttributeWithId(id, body, &attributes)) return 0;
  for (int a : attributes.to_vector()) {
    int kind = 0;
    if (TWSMFABAttrGetAttribType(&a, &kind) != 0) return 0;
    if (kind == TWSMFABFace) {
      *attribute = a;
      break;
    }
  }
  return 1;
}

// args is a copy, so each level can change its entity freely, while args.bends points at the one
// shared list. TW_OK is also returned where the walk cannot start from the entity, so success does
// not prove that the list was emptied.
PartOutcome TWSMPropagateBendTransform(PartOutcome *outcome, int body, TWSMPropagationArgs args) {
  if (!body || !args.entity || !args.bends) return TWSMFinishOutcome(outcome, TW_OK);
  if (!TWSMNormaliseStationaryEntity(&args)) return TWSMFinishOutcome(outcome, TW_OK);

  const bool fromEdge = ClassOf(args.entity) == QZ_CLASS_edge;
  // The id of the side a bend is entered from. It stays null for a held edge that has only one
  // bend.
  TWSMID callerId = TWSMNullSMID();
  TWSMIDArray bendIds;
  bool edgeBetweenBends = false;
  if (fromEdge) {
    int twoBends = 0;
    if (!TWSMGetBendIdsAtEdge(args.entity, &twoBends, &bendIds)) return TWSMFinishOutcome(outcome, TW_OK);
    edgeBetweenBends = twoBends != 0;
  } else {
    const int status = TWSMGetSMID(args.entity, &callerId);
    if (status < 0) return TWSMFinishOutcome(outcome, status);
    TWSMIDArray faceIds;
    if (TWSMGetNeighbourFaceAndBendIDs(body, callerId, &faceIds, &bendIds) < 0) return TWSMFinishOutcome(outcome, TW_OK);
  }

  TAG_LIST around;
  for (int i = 0; i < bendIds.size; ++i) {
    TAG_LIST carriers;
    if (!TWSMConvertIDtoFace(body, bendIds.data[i], &carriers) || carriers.valid_count() == 0)
      return TWSMFinishOutcome(outcome, TW_E_FAIL);
    around.add(FirstOf(&carriers));
  }
  TAG_LIST kept;
  // kept is a separate list, so removals from args.bends during the loop below do not disturb the
  // iteration.
  for (int bend : around.to_vector())
    if (TWSMIsBendInList(bend, args.bends)) kept.add(bend);

  for (int bend : kept.to_vector()) {
    // A deeper branch of this walk may have reached the bend by another path already.
    if (!TWSMIsBendInList(bend, args.bends)) continue;
    TWSMBendRecord record;
    if (!TWSMGetSMBendRecordFromBend(bend, 0, &record)) return TWSMFinishOutcome(outcome, TW_E_FAIL);
    if (edgeBetweenBends) {
      const TWSMID own = record.GetId();
      // Of two bends sharing the held edge, each is entered from the other: with ids A and B, A is
      // unfolded with caller B, and B with caller A.
      if (TWSMIsSameSMID(&own, &bendIds.data[0])) callerId = bendIds.data[1];
      else if (TWSMIsSameSMID(&own, &bendIds.data[1])) callerId = bendIds.data[0];
      else return TWSMFinishOutcome(outcome, TW_E_FAIL);
    }
    record.SetVersion(args.version);
    if (!record.Unfold(nullptr, callerId, args.thickness).Success()) return TWSMFinishOutcome(outcome, TW_E_FAIL);

    // Each bend names its own far side; a bend whose sides do not name the caller has none here.
    TWSMID farSide = TWSMNullSMID();
    const TWSMID face1 = record.GetFace1Id(), face2 = record.GetFace2Id();
    // With sides 7 and 9, caller 7 leads on to 9. A caller that is neither leaves the far side
    // null: the bend is still unfolded and taken off the list, but the walk stops there.
    if (TWSMIsSameSMID(&callerId, &face1)) farSide = face2;
    else if (TWSMIsSameSMID(&callerId, &face2)) farSide = face1;

    // Must come before the recursion. The far side has this bend among its own neighbours and
    // would unfold it again, going back and forth, if it were still listed.
    if (!TWSMRemoveBendFromList(bend, args.bends, body)) return TWSMFinishOutcome(outcome, TW_E_FAIL);
    if (TWSMIsSMIDNull(farSide)) continue;

    int faceAttribute = 0;
    if (!TWSMGetFaceAttributeWithId(farSide, body, &faceAttribute)) return TWSMFinishOutcome(outcome, TW_E_FAIL);
    TWSMPropagationArgs next = args;
    if (faceAttribute) {
      if (QZ_ATTRIB_ask_owner(faceAttribute, &next.entity) != QZ_ERROR_no_errors || !next.entity)
        return TWSMFinishOutcome(outcome, TW_E_FAIL);
    } else {
      // The far side is a bend: going on from this bend reaches it among its neighbours.
      TAG_LIST bendAttributes;
      // Confirms that the id really belongs to a bend; an id with neither a face nor a bend
      // attribute is a failure.
      if (!TWSMGetBendAttributeWithId(farSide, body, &bendAttributes) || bendAttributes.valid_count() == 0)
        return TWSMFinishOutcome(outcome, TW_E_FAIL);
      // When the bend is a face, the next level takes this bend's own id as the caller and matches
      // the sides of the following bend against it.
      next.entity = bend;
    }
    // Goes to the end of this branch before the next bend in kept is tried. A failure stops the
    // whole walk, and the bends done so far stay off the list.
    if (!TWSMPropagateBendTransform(nullptr, body, next).Success()) return TWSMFinishOutcome(outcome, TW_E_FAIL);
  }
  return TWSMFinishOutcome(outcome, TW_OK);
}
