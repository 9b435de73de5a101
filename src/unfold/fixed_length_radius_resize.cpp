/*
 * Changes the radius of bends one at a time by flattening a bend, re-cutting its zone, rewriting
 * its attributes and folding it again. The main loop finds the reference face and mold edge on the
 * stationary side and hands them to the unbend, the reshape and the rebend. Tags may change on the
 * way, so the loop keeps the bend's ids and looks its faces up again after the unbend and after
 * the rebend. Radii, angle and transforms must be on the attributes before the rebend, which is
 * passed none of them.
 */
#include "unfold/fixed_length_radius_resize.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/bend_record.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/face_record.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/ref_thickness.h"
#include "sheetmetal/sm_distances.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal/sm_id_array.h"
#include "sheetmetal/sm_queries.h"
#include "unfold/bend_geometry.h"
#include "unfold/bend_zone_reshape.h"
#include "unfold/rebend_driver.h"
#include "unfold/transform_walk.h"
#include "unfold/unbend_driver.h"

namespace {

bool HasSMAttribute(int face) { return TWSMHasSMFaceAttribute(face, nullptr) || TWSMHasSMBendAttribute(face, nullptr); }

bool ClassOf(int entity, QZ_class_t *klass) { return QZ_ENTITY_ask_class(entity, klass) == 0; }

// The two faces of an edge; false unless there are exactly two.
bool TwoFaces(int edge, int faces[2]) {
  int n = 0;
  TWKernelArray<QZ_tag_t> found;
  if (QZ_EDGE_ask_faces(edge, &n, found.out()) || n != 2) return false;
  faces[0] = found[0];
  faces[1] = found[1];
  return true;
}

// A failed lookup clears whatever was gathered, so callers have one test for both cases: an empty
// list.
TAG_LIST FacesWithId(int body, TWSMID id) {
  TAG_LIST faces;
  if (!TWSMConvertIDtoFace(body, id, &faces)) faces.purge();
  return faces;
}

}  // namespace

// The ids of sheet faces and bends connected to the id's faces, not crossing back through the
// excluded id, appended to the array depth first.
int TWSMCollectSMIDsBeyond(int body, TWSMID id, TWSMID excluded, TWSMIDArray *ids) {
  const TAG_LIST faces = FacesWithId(body, id);
  if (faces.valid_count() == 0) return TW_E_FAIL;
  for (int face : faces.to_vector()) {
    TAG_LIST around;
    if (!query_topology(face, TWFaceClass, &around)) return TW_E_FAIL;
    for (int n : around.to_vector()) {
      // Side faces carry no sheet-metal attribute; going through them could lead round to the
      // other layer.
      if (!HasSMAttribute(n)) continue;
      TWSMID s{};
      int status = TWSMGetSMID(n, &s);
      if (status < 0) return status;
      if (TWSMIsSameSMID(&s, &excluded) || TWSMIDArrayHasElem(ids, &s)) continue;
      // The id goes into the array before the descent, so deeper calls see it as visited and a
      // ring of flanges comes to an end. For a strip F0, B1, F1, B2, F2 started at B1 with F0
      // excluded, the order is F1, B2, F2.
      ids->Add(s.word0, s.word1);
      if ((status = TWSMCollectSMIDsBeyond(body, s, id, ids)) < 0) return status;
    }
  }
  return 0;
}

// Every id from the bend on gets Tmat := Tref . RM . inverse(Tfar) . Tmat.
int TWSMRetransformFarSide(int reference, int body, TWSMID bendId, const TWTmat *far, const TWTmat *refold,
                           const TWTmat *referenceTmat) {
  if (!far || !refold || !referenceTmat) return TW_E_INVALIDARG;
  TWSMID excluded{};
  if (HasSMAttribute(reference) && TWSMGetSMID(reference, &excluded) < 0) return TW_E_FAIL;
  TWSMIDArray ids;
  // The walk appends what it finds next to an id, so the bend's own id is put in first; its
  // transform must change with the rest.
  ids.Add(bendId.word0, bendId.word1);
  int status = TWSMCollectSMIDsBeyond(body, bendId, excluded, &ids);
  if (status < 0) return status;
  TWTmat inverseFar;
  if (TWMathTmatInverse(*far, &inverseFar)) return TW_E_FAIL;
  // The inverse cancels the old placement: an attribute whose Tmat equals far ends up with exactly
  // Tref . RM, and the others keep their position relative to it. The product is the same for the
  // whole far side, so it is formed once.
  const TWTmat lead = TWMathTmatProduct(TWMathTmatProduct(*referenceTmat, *refold), inverseFar);
  for (int i = 0; i < ids.size; ++i) {
    TAG_LIST attributes;
    if (!TWSMGetFABAttributeWithId(*ids.ElementAt(i), body, &attributes) || attributes.valid_count() == 0)
      return TW_E_FAIL;
    int attribute = attributes.to_vector()[0], type = 0;
    TWTmat tmat;
    if (TWSMFABAttrGetAttribType(&attribute, &type) || TWSMFABAttrGetTmat(&attribute, &tmat)) return TW_E_FAIL;
    TWTmat moved = TWMathTmatProduct(lead, tmat);
    if (type == TWSMFABBend) {
      TWSMBendRecord record;
      if (!TWSMGetSMBendRecordFromBend(0, attribute, &record) || !record.SetTmat(&moved)) return TW_E_FAIL;
    } else {
      TWSMFaceRecord record;
      if (!TWSMGetSMFaceRecordFromFace(0, attribute, &record) || !record.SetTmat(&moved)) return TW_E_FAIL;
    }
  }
  return 0;
}

// After an unbend or rebend: the reference face and mold edge found again for the bend's id.
int TWSMRefreshBendReferenceFaceAndEdge(int body, int *stationary, int bare, TWSMID bendId, int *edge, int *reference) {
  const TAG_LIST faces = FacesWithId(body, bendId);
  if (faces.valid_count() == 0) return TW_E_FAIL;
  if (!bare) {
    // bend is a local copy: the search may swap it for the bend face at the stationary edge, and
    // the caller does not see that.
    int bend = faces.to_vector()[0];
    return TWSMFindBendReferenceFaceAndEdge(reference, *stationary, &bend, edge);
  }
  *edge = *reference = 0;
  // In the bare case the reference is taken from the bend's neighbours. A face with nothing on its
  // Face1 side is passed over, and the first that has something there settles the reference, the
  // edge and the new stationary entity.
  for (int face : faces.to_vector()) {
    TAG_LIST face1Side, face2Side;
    if (!TWSMGetBendAdjacentFaceLists(face, &face1Side, &face2Side).Success() || face1Side.valid_count() == 0) continue;
    *reference = face1Side.to_vector()[0];
    const int status = TWSMFindCommonEdgeOfFaces(*reference, face, edge);
    if (status < 0) return status;
    *stationary = *edge;
    return 0;
  }
  return TW_E_FAIL;
}


int TWSMGetLayerOneStationaryEntity(int entity, int *out) {
  QZ_class_t klass = 0;
  if (!entity || !ClassOf(entity, &klass)) return TW_E_FAIL;
  int layer = 0, status = 0;
  if (klass == QZ_CLASS_face) {
    *out = entity;
    if (TWSMGetSMLayer(entity, &layer) == 0 && layer != 1) {
      int twin = 0;
      if ((status = TWSMFindCorrespondingFaceOnOtherLayer(entity, &twin)) < 0) return status;
      if (twin) *out = twin;
    }
    return 0;
  }
  int faces[2];
  if (!TwoFaces(entity, faces)) return TW_E_FAIL;
  int twins[2] = {0, 0}, counted = 0, side = 0;
  // One sheet face on layer 1 settles it, as the edge is then on that layer already. Otherwise the
  // twins are collected and a non-sheet face is kept as side.
  for (int f : faces) {
    if (!TWSMIsSheetMetalFace(f)) {
      side = f;
      continue;
    }
    if ((status = TWSMGetSMLayer(f, &layer)) < 0) return status;
    if (layer == 1) {
      *out = entity;
      return 0;
    }
    int twin = 0;
    if ((status = TWSMFindCorrespondingFaceOnOtherLayer(f, &twin)) < 0) return status;
    twins[counted++] = twin;
  }
  if (counted == 0) {
    *out = entity;
    return 0;
  }
  // With one sheet face the answer is the edge where its twin meets the same side face, across the
  // thickness; with two, it is the edge where both twins meet.
  return TWSMFindCommonEdgeOfFaces(twins[0], counted == 1 ? side : twins[1], out);
}

int TWSMFindBendReferenceFaceAndEdge(int *reference, int stationary, int *bend, int *edge) {
  *reference = *edge = 0;
  if (!stationary) return TW_E_FAIL;
  TWSMID Ia{};
  int status = TWSMGetSMID(*bend, &Ia);
  if (status < 0) return status;
  int s1 = 0;
  if ((status = TWSMGetLayerOneStationaryEntity(stationary, &s1)) < 0) return status;
  QZ_class_t klass = 0;
  if (!ClassOf(s1, &klass)) return TW_E_FAIL;
  int R = s1;
  if (klass == QZ_CLASS_edge) {
    int faces[2];
    if (!TwoFaces(s1, faces)) return TW_E_FAIL;
    bool sheet[2];
    for (int i = 0; i < 2; ++i) {
      sheet[i] = TWSMIsSheetMetalFace(faces[i]) || TWSMHasSMBendAttribute(faces[i], nullptr);
      TWSMID id{};
      // The stationary edge lies on this bend: the face touching it becomes the bend face and the
      // face across the edge the reference, with no further search.
      if (sheet[i] && TWSMGetSMID(faces[i], &id) >= 0 && TWSMIsSameSMID(&id, &Ia)) {
        *bend = faces[i];
        *edge = s1;
        *reference = faces[1 - i];
        return 0;
      }
    }
    R = sheet[0] ? faces[0] : faces[1];
  }
  int F = R;
  if ((status = TWSMFindNeighbourRefFaceForBend(*bend, R, &F)) < 0) return status;
  *reference = F;
  return TWSMFindCommonEdgeOfFaces(F, *bend, edge);
}

int TWSMSetResizedBendRadii(TWSMResizedRadii radii, const TAG_LIST &otherFaces, const TAG_LIST &bendFaces) {
  const bool outer = (radii.props & TWSMFABPropOuter) != 0;
  // With inner 2 and thickness 1 the two values are 2 and 3. Without the outer property the bend
  // faces get 2 and the other layer 3; with it they are swapped.
  const double big = radii.inner + radii.thickness;
  for (const auto &[list, value] : {std::pair{&bendFaces, outer ? big : radii.inner},
                                    std::pair{&otherFaces, outer ? radii.inner : big}}) {
    for (int face : list->to_vector()) {
      int attribute = 0;
      if (!TWGetSMBendAttributeTag(face, &attribute)) return 0;
      (void)TWSMFABAttrSetRadius(&attribute, value, 1);  // a bend attribute always holds a radius
    }
  }
  return 1;
}

int TWSMMergeCoplanarSideFaces(const TAG_LIST &faces) {
  auto plainPlane = [](int f) { return !HasSMAttribute(f) && TWVYIsPlanar(f); };
  for (int face : faces.to_vector()) {
    TAG_LIST around;
    if (!query_topology(face, TWFaceClass, &around)) return TW_E_FAIL;
    for (int c : around.to_vector()) {
      QZ_logical_t alive = QZ_LOGICAL_false;
      // The list was read before any merge, so c may have been absorbed as the neighbour of an
      // earlier face; it has to be alive before it is asked for anything.
      if (QZ_ENTITY_is(c, &alive) || !alive || !plainPlane(c)) continue;
      double nc[3];
      TAG_LIST next;
      if (!TWGetFaceNormalAtPoint(c, nullptr, nc) || !query_topology(c, TWFaceClass, &next)) return TW_E_FAIL;
      for (int e : next.to_vector()) {
        double ne[3];
        if (!plainPlane(e)) continue;
        if (!TWGetFaceNormalAtPoint(e, nullptr, ne)) return TW_E_FAIL;
        // The normals must point the same way: equal ones give a dot product of 1 and a difference
        // of 0, opposite ones -1 and a difference of 2.
        if (std::fabs(1 - (nc[0] * ne[0] + nc[1] * ne[1] + nc[2] * ne[2])) >= tw::kParallelTolerance) continue;
        int n = 0;
        TWKernelArray<QZ_tag_t> common;
        if (QZ_FACE_find_edges_common(c, e, &n, common.out())) return TW_E_FAIL;
        if (n != 1) continue;
        int nFins = 0;
        TWKernelArray<QZ_tag_t> fins;
        QZ_tag_t first = 0;
        QZ_logical_t positive = QZ_LOGICAL_false;
        if (QZ_EDGE_ask_fins(common[0], &nFins, fins.out()) || nFins < 1 || QZ_FIN_ask_face(fins[0], &first) ||
            QZ_FIN_is_positive(fins[0], &positive))
          return TW_E_FAIL;
        // e goes: its fin's sense says which side the kernel takes away.
        const QZ_logical_t removeFirst = first == e ? positive : (positive ? QZ_LOGICAL_false : QZ_LOGICAL_true);
        // If the first fin lies on e and is positive, the flag is true. If it lies on c and is
        // positive, the fin of e is the negative one and the flag is false.
        if (QZ_EDGE_euler_delete_with_face(common[0], removeFirst)) return TW_E_FAIL;
        break;  // c's neighbours changed
      }
    }
  }
  return 0;
}

PartOutcome TWSMResizeBendRadiusFixedUnfoldedLength(PartOutcome *outcome, const TWSMFixedLengthResizeArgs &args) {
  if (!args.body || !args.bends) return TWSMFinishOutcome(outcome, TW_E_INVALIDARG);
  if (args.noFarFace) *args.noFarFace = 0;
  int status = TWSMKeepUniqueLayerOneBends(args.bends);
  if (status < 0) return TWSMFinishOutcome(outcome, status);
  const double x = args.radius;
  // Kept outside the loop because a refresh may replace it, and the next bend then starts from the
  // replacement.
  int stationary = args.stationaryEntity;
  for (int a : args.bends->to_vector()) {
    if (!TWSMHasSMBendAttribute(a, nullptr)) continue;
    int F = 0, E = 0;
    if ((status = TWSMFindBendReferenceFaceAndEdge(&F, stationary, &a, &E)) < 0)
      return TWSMFinishOutcome(outcome, status);
    // Remembered for the later refreshes: F may get another tag by then, and they need to know
    // whether to search by sheet-metal data or by the bend's neighbours.
    const bool bare = !HasSMAttribute(F);
    if (bare && TWSMPlaceRefThkFaceAttribute(F) != 0) return TWSMFinishOutcome(outcome, TW_E_FAIL);
    int o = 0;
    if ((status = TWSMFindCorrespondingFaceOnOtherLayer(a, &o)) < 0) return TWSMFinishOutcome(outcome, status);
    if (!o) return TWSMFinishOutcome(outcome, TW_E_FAIL);
    const double T = TWGetMinimumDistance(a, o);
    double R = 0, K = 0, A = 0;
    int props = 0, kind = 0;
    if (!TWSMGetBendParams(a, &R, &K, &A, &props, &kind)) return TWSMFinishOutcome(outcome, TW_E_FAIL);
    // R is the radius stored for this face, so the target must be of the same side. For a
    // requested 2 and a thickness of 1, an outer face aims at 3 and an inner one at 2.
    const double Rt = (props & TWSMFABPropOuter) ? x + T : x;
    if (std::fabs(R - Rt) < tw::kLinearTolerance) continue;
    // Both ids are read while the tags still hold; after the unbend, Ia is the way back to the
    // bend's faces.
    TWSMID Ia{}, Io{};
    if ((status = TWSMGetSMID(a, &Ia)) < 0 || (status = TWSMGetOtherLayerSMID(a, &Io)) < 0)
      return TWSMFinishOutcome(outcome, status);

    TAG_LIST single;
    single.add(a);
    int slot = 0;
    const PartOutcome unbent = TWSMUnbendDriver(args.body, E, T, &single, args.namingFeatureId, args.featureType,
                                                args.namingFlag, 0, &slot, 1, 0, 0, 0);
    if (!unbent.Success()) return TWSMFinishOutcome(outcome, unbent.GetStatus());
    TAG_LIST D = FacesWithId(*args.body, Ia);
    if (D.valid_count() == 0) return TWSMFinishOutcome(outcome, TW_E_FAIL);
    TAG_LIST B, nextBends;
    int continues = 0;
    if (TWSMCollectFarSideOfBend(F, D.to_vector()[0], &B, &nextBends, &continues) < 0)
      return TWSMFinishOutcome(outcome, TW_E_FAIL);
    TWTmat far;
    // far is read in the unbent state and before any transform is rewritten here, because its
    // inverse later takes the old placement out. With nothing beyond the bend, the bend's own
    // transform is used.
    if (TWSMGetSMTmat(B.valid_count() ? B.to_vector()[0] : D.to_vector()[0], &far) < 0)
      return TWSMFinishOutcome(outcome, TW_E_FAIL);
    if (TWSMRefreshBendReferenceFaceAndEdge(*args.body, &stationary, bare, Ia, &E, &F) < 0)
      return TWSMFinishOutcome(outcome, TW_E_FAIL);
    double developedAngle = 0;
    if ((status = TWSMComputeAngleFromBend(D.to_vector()[0], &developedAngle)) < 0)
      return TWSMFinishOutcome(outcome, status);
    double setback = 0, W = 0;
    // The flat width W follows from the inner radius x even when the bend face is the outer one,
    // while the reshape below gets R and Rt, the values of that face.
    if (!TWSMComputeBendAllowanceAndSetback({.radius = x, .thickness = T, .neutralFactor = K, .angle = developedAngle}, &setback, &W))
      return TWSMFinishOutcome(outcome, TW_E_FAIL);
    TAG_LIST C, B2;
    status = TWSMReshapeBendZoneForArcLength({.bendFaces = &D,
                                              .body = *args.body,
                                              .moldEdge = E,
                                              .reference = F,
                                              .bendId = Ia,
                                              .otherId = Io,
                                              .radius = R,
                                              .targetRadius = Rt,
                                              .width = W,
                                              .otherFaces = &C,
                                              .beyond = &B,
                                              .beyondOther = &B2,
                                              .noFarFace = args.noFarFace});
    if (status < 0) return TWSMFinishOutcome(outcome, status);
    if (!TWSMSetResizedBendRadii({x, T, props}, C, D)) return TWSMFinishOutcome(outcome, TW_E_FAIL);
    int attribute = 0;
    if (!TWGetSMBendAttributeTag(D.to_vector()[0], &attribute) ||
        TWSMFABAttrSetBendAngle(&attribute, developedAngle, 1))
      return TWSMFinishOutcome(outcome, TW_E_FAIL);
    // A reference without sheet-metal attributes has no transform to read, so the far side is
    // placed relative to the identity.
    TWTmat referenceTmat = TWMathIdentityTmat(), refold;
    if (HasSMAttribute(F) && TWSMGetSMTmat(F, &referenceTmat) < 0) return TWSMFinishOutcome(outcome, TW_E_FAIL);
    // The exports' refold transform folds the developed flange up; the far side's Tmat takes it
    // the other way, into the flat.
    TWTmat foldUp;
    if (!TWSMComputeRefoldMatrixOfBend(D.to_vector()[0], T, &foldUp) || TWMathTmatInverse(foldUp, &refold)) return TWSMFinishOutcome(outcome, TW_E_FAIL);
    if (TWSMRetransformFarSide(F, *args.body, Ia, &far, &refold, &referenceTmat) < 0)
      return TWSMFinishOutcome(outcome, TW_E_FAIL);
    PartOutcome rebent;
    TWSMRebend({.outcome = &rebent,
                .bends = &D,
                .stationaryEntity = E,
                .thickness = T,
                .namingFeatureId = args.namingFeatureId,
                .featureType = args.featureType,
                .computeVersion = 2,
                .namingOwner = args.namingOwner,
                .plugContext = 0,
                .body = args.body,
                .faceMapFlag = 0,
                .faceMap = 0});
    if (!rebent.Success()) return TWSMFinishOutcome(outcome, rebent.GetStatus());
    // E and F end with this pass; what lasts is stationary, which in the bare case moves to the
    // new mold edge for the next bend.
    if (TWSMRefreshBendReferenceFaceAndEdge(*args.body, &stationary, bare, Ia, &E, &F) < 0)
      return TWSMFinishOutcome(outcome, TW_E_FAIL);
    const TAG_LIST bendFaces = FacesWithId(*args.body, Ia);
    if (bendFaces.valid_count() == 0) return TWSMFinishOutcome(outcome, TW_E_FAIL);
    // Comes last, on faces looked up after the rebend, because the merge deletes edges and faces
    // and so makes tags stale.
    if ((status = TWSMMergeCoplanarSideFaces(bendFaces)) < 0) return TWSMFinishOutcome(outcome, status);
  }
  return TWSMFinishOutcome(outcome, 0);
}
