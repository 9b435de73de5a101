/*
 * Changes the angle of one bend in a formed sheet-metal part. The direct edit opens closed
 * corners, settles which face stays still, measures the first remaining bend, computes its new
 * radius and matrices, and lets one unfold pass reshape the body. A body with more than two shells
 * is split first and united again after the pass. Since these steps can replace the body and its
 * faces, the bend is found again by its sheet-metal ID before the result is written to it. The
 * body tag and the bend list are shared with the caller and change along the way.
 */
#include "unfold/bend_angle_edit.h"

#include <qz/qz.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_coincidence.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/bend_edit_marks.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/bend_angle.h"
#include "sheetmetal/flange_bind_data.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/sheet_thickness.h"
#include "sheetmetal/ref_thickness.h"
#include "sheetmetal/sm_face_bend.h"
#include "closecorner/pending.h"
#include "unfold/bend_angle_transforms.h"
#include "unfold/corner_open_close.h"
#include "unfold/transform_walk.h"
#include "unfold/unbend_driver.h"
#include "unfold/unbend_propagation.h"
#include "unfold/unfold_pass.h"
#include "diagnostics/services.h"

namespace {

using tw::kPi;

// Bind-data role of the faces a rebuilt corner gets after an angle edit.
constexpr int kRebuiltCornerBindRole = 108;

// Faces with neither attribute are the bare ones: the stationary face then needs a marker, and the
// sliver search takes them as side faces.
bool HasSMAttribute(int face) { return TWSMHasSMFaceAttribute(face, nullptr) || TWSMHasSMBendAttribute(face, nullptr); }

std::vector<int> Neighbours(int face) {
  TAG_LIST faces;
  // A failed query looks the same as a face without neighbours, so the sliver search passes over
  // such a bend without an error.
  if (!query_topology(face, TWFaceClass, &faces)) return {};
  return faces.to_vector();
}

// Unites the rest of a separated body back with the edited shell.
int Reunite(int rest, int *body, const int *featureType) {
  const unsigned version = 1;
  QZ_BODY_boolean_o_t options;
  if (QZ_BODY_boolean_o_m(&options)) return TW_E_FAIL;
  options.function = QZ_boolean_unite_c;
  options.merge_imprinted = QZ_LOGICAL_false;
  // The shells were apart before the split and may not touch, so a united body of disjoint pieces
  // has to be allowed.
  options.allow_disjoint = QZ_LOGICAL_true;
  options.default_tol = tw::kPointTolerance;
  int n = 0;
  int *bodies = nullptr;
  // The edited shell is the tool and the rest is the target, so *body must be taken from the
  // result afterwards.
  const int tools[1] = {*body};
  const int status = TW_QZ_BODY_boolean_by_version(rest, 1, tools, &options,
                                                   TWGetBooleanVersionForFeature(featureType, &version, 0), &n, &bodies);
  // Takes ownership of the kernel's array, which is then freed on the failure exit as well;
  // bodies[0] is read while it still lives.
  TWKernelArray<int> owned(bodies);
  if (status != 0 || n != 1) return TW_E_FAIL;
  *body = bodies[0];
  return 0;
}

}  // namespace

bool TWSMFindStationaryFaceForBendEdit(int edge, const TAG_LIST &bends, int *stationary, int *face) {
  int found = TWSMFindSheetMetalFace(edge);
  if (!found) {
    int n = 0;
    TWKernelArray<QZ_tag_t> faces;
    // The edge must lie between exactly two faces, one of them a listed bend. With neither listed,
    // nothing tells which side should stay still.
    if (QZ_EDGE_ask_faces(edge, &n, faces.out()) || n != 2) return false;
    if (bends.find(faces[0]) >= 0) found = faces[1];
    else if (bends.find(faces[1]) >= 0) found = faces[0];
    else return false;
    int layer = 0;
    // Only a face known to lie on another layer is exchanged for its twin; one whose layer cannot
    // be read is kept.
    if (TWSMGetSMLayer(found, &layer) == 0 && layer != 1) {
      int twin = 0;
      // A face whose twin cannot be found stays the stationary face.
      if (TWSMFindCorrespondingFaceOnOtherLayer(found, &twin) >= 0 && twin) found = twin;
    }
  }
  *stationary = found;
  *face = found;
  return true;
}

bool TWSMResolveBendEditStationaryFace(int *stationary, const TAG_LIST &bends, int *face) {
  QZ_class_t klass = 0;
  if (QZ_ENTITY_ask_class(*stationary, &klass)) return false;
  // The edge goes in by value, so *stationary can be overwritten with the face that was found.
  if (klass == QZ_CLASS_edge) return TWSMFindStationaryFaceForBendEdit(*stationary, bends, stationary, face);
  *face = *stationary;
  // A face that already carries a sheet-metal or bend attribute is used as it is; the marker is
  // only for bare faces.
  if (HasSMAttribute(*face)) return true;
  return TWSMPlaceRefThkFaceAttribute(*face) == 0;
}

int TWSMSeparateShellOfFace(int *body, int *rest, int *a, int *b) {
  int nShells = 0;
  TWKernelArray<QZ_tag_t> shells;
  if (QZ_BODY_ask_shells(*body, &nShells, shells.out()) || nShells < 2) return TW_E_FAIL;
  for (int i = 0; i < nShells; ++i) {
    int nFaces = 0;
    TWKernelArray<QZ_tag_t> faces;
    TWKernelArray<QZ_logical_t> senses;
    if (QZ_SHELL_ask_oriented_faces(shells[i], &nFaces, faces.out(), senses.out())) return TW_E_FAIL;
    bool holds = false;
    for (int k = 0; k < nFaces && !holds; ++k) holds = faces[k] == *a;
    if (!holds) continue;
    int n = 0;
    TWKernelArray<QZ_tag_t> made;
    // The shell's faces are built into a new solid while the old ones still exist in *body.
    // Anything but one resulting solid is refused.
    if (QZ_FACE_make_solid_bodies(nFaces, faces.get(), QZ_FACE_heal_yes_c, QZ_LOGICAL_false, &n, made.out(), nullptr) ||
        n != 1)
      return TW_E_FAIL;
    const int shell = made[0];
    int nNew = 0;
    TWKernelArray<QZ_tag_t> newFaces;
    if (QZ_BODY_ask_faces(shell, &nNew, newFaces.out())) return TW_E_FAIL;
    QZ_FACE_is_coincident_o_t options{2, {0, 0}};
    // The new solid has its own face tags, so *a and *b are matched by geometry. This has to
    // happen before the deletion below, which removes the faces they still name.
    for (int *face : {a, b}) {
      for (int k = 0; k < nNew; ++k) {
        int result = 0;
        if (TWFaceCoincidence(newFaces[k], *face, tw::kPointTolerance, &options, &result) == 0 &&
            result == QZ_FACE_coi_same_c) {
          *face = newFaces[k];
          break;
        }
      }
    }
    int nLeft = 0;
    TWKernelArray<QZ_tag_t> left;
    // Takes the copied shell out of the old body; what is left must be one body, which becomes
    // *rest.
    if (QZ_FACE_delete(nFaces, faces.get(), QZ_FACE_heal_yes_c, QZ_LOGICAL_true, QZ_LOGICAL_false, &nLeft, left.out()) ||
        nLeft != 1)
      return TW_E_FAIL;
    *rest = left[0];
    *body = shell;
    return 0;
  }
  // *rest is untouched here, so a caller that set it to 0 can tell that there is nothing to
  // reunite.
  return 0;
}

int TWSMRemoveSliverFacesBesideBend(int, const TAG_LIST &bends) {
  std::vector<QZ_tag_t> slivers;
  for (int bend : bends.to_vector()) {
    for (int side : Neighbours(bend)) {
      // Flanges and bends carry attributes, so only bare planar faces along the sheet's thickness
      // can be candidates.
      if (HasSMAttribute(side) || !TWVYIsPlanar(side)) continue;
      TAG_LIST around;
      TWVector3 ns;
      if (!query_topology(side, TWFaceClass, &around) || !TWGetFaceUnitNormal(side, &ns)) return TW_E_FAIL;
      int coplanar = 0;
      for (int c : around.to_vector()) {
        TWVector3 nc;
        if (HasSMAttribute(c) || !TWVYIsPlanar(c) || !TWGetFaceUnitNormal(c, &nc)) continue;
        // Compares directions only: equal normals give a product of 1 and a difference of 0, while
        // opposite normals give -1 and a difference of 2 and do not count.
        if (std::fabs(1 - TWDot(ns, nc)) < tw::kParallelTolerance) ++coplanar;
      }
      // One side face can adjoin several listed bends, but it must go into the deletion only once.
      bool seen = false;
      for (QZ_tag_t s : slivers) seen = seen || s == side;
      // Exactly two matching neighbours mean the face is a strip between two side faces; with one
      // or three it stays.
      if (coplanar == 2 && !seen) slivers.push_back(side);
    }
  }
  if (slivers.empty()) return 0;
  int n = 0;
  TWKernelArray<QZ_tag_t> bodies;
  // The faces are collected first and deleted in one call, so the search never runs on a body that
  // is already changed.
  if (QZ_FACE_delete(static_cast<int>(slivers.size()), slivers.data(), QZ_FACE_heal_loops_c, QZ_LOGICAL_false,
                     QZ_LOGICAL_true, &n, bodies.out()))
    TWPrintMessage("QZ_FACE_delete failed!");
  return 0;
}

PartOutcome TWSMDirectAngleEdit(PartOutcome *outcome, const TWSMBendAngleEditArgs &args) {
  if (!args.body || !args.bends || (*args.body && !TWSMThicknessFitsSheet(*args.body, args.thickness)))
    return TWSMFinishOutcome(outcome, TW_E_INVALIDARG);
  const unsigned version = 1;  // whatever the caller passed: older results are not reproduced
  const double T = args.thickness, b = args.angle;
  // Every exit from here on leaves the refold matrices reset.
  const CTWRefoldMatrixReset reset(args.body);
  if (!TWSMResetRefoldMatrices(*args.body).Success()) return TWSMFinishOutcome(outcome, TW_E_FAIL);

  // Remembers whether corners were opened, so that they are rebuilt once the bend has its new
  // shape.
  int reopened = 0;
  const int cornerStatus = TWSMOpenCloseCornersOfBends(args.bends, 1, &reopened);
  if (cornerStatus < 0) return TWSMFinishOutcome(outcome, cornerStatus);
  int stationary = args.stationaryEntity, S = 0;
  // A stationary entity the edit cannot hold still is a failure, not an edit that did nothing.
  if (!TWSMResolveBendEditStationaryFace(&stationary, *args.bends, &S)) return TWSMFinishOutcome(outcome, TW_E_FAIL);
  // Comes after the stationary face is settled, because the edge lookup needs the full list: a
  // bend on the other layer would no longer be found in the reduced one.
  int status = TWSMKeepUniqueLayerOneBends(args.bends);
  if (status < 0) return TWSMFinishOutcome(outcome, status);
  if (args.bends->valid_count() == 0) return TWSMFinishOutcome(outcome, 0);

  int u = args.bends->to_vector()[0];
  double A = 0;
  // An angle that cannot be measured leaves nothing to keep the arc length of.
  if (TWSMFindBendAngle(u, &A) != 0) return TWSMFinishOutcome(outcome, TW_E_FAIL);
  if (std::fabs(A - b) < tw::kLinearTolerance) return TWSMFinishOutcome(outcome, 0);
  TWSMID id{};
  // Read before the body is changed; the ID leads back to the bend when its face tag no longer
  // does.
  if ((status = TWSMGetSMID(u, &id)) < 0) return TWSMFinishOutcome(outcome, status);
  // The stationary face need not touch the bend, so F becomes the reference face next to it and S
  // is only the starting value.
  int F = S;
  if ((status = TWSMFindNeighbourRefFaceForBend(u, S, &F)) < 0) return TWSMFinishOutcome(outcome, status);
  {
    // A copy, so the propagation works on its own list and args.bends stays as it is.
    TAG_LIST walk;
    walk.add(*args.bends);
    PartOutcome propagated;
    if (!TWSMPropagateBendTransform(&propagated, *args.body, {F, T, &walk, static_cast<int>(version)}).Success())
      return TWSMFinishOutcome(outcome, propagated.GetStatus() ? propagated.GetStatus() : TW_E_FAIL);
  }
  TWSMBendAngleEditTransforms fold{};
  if (!TWSMComputeBendAngleEditTransforms(u, F, T, b, &fold)) return TWSMFinishOutcome(outcome, TW_E_FAIL);
  int other = 0;
  if ((status = TWSMFindCorrespondingFaceOnOtherLayer(u, &other)) < 0) return TWSMFinishOutcome(outcome, status);
  // Both layers of the bend must carry the same new angle and radius. A twin of 0 can come with a
  // non-negative status, so it is tested separately.
  if (!other || !TWSMBendSetEdited(u, b, fold.newRadius) || !TWSMBendSetEdited(other, b, fold.newRadius))
    return TWSMFinishOutcome(outcome, TW_E_FAIL);
  int unfolded = 0;
  if ((status = TWSMIsBendUnfolded(u, &unfolded)) < 0) return TWSMFinishOutcome(outcome, status);
  // From here the list holds only the edited bend: of three listed bends, the second and third are
  // not developed by the pass.
  args.bends->purge();
  args.bends->add(u);
  if (!TWSMResetRefoldMatrix(*args.body, args.bends, fold.requested)) return TWSMFinishOutcome(outcome, TW_E_FAIL);
  const int namingFeatureId = args.namingFlag ? args.namingFeatureId : -1;

  int nShells = 0, rest = 0;
  {
    TWKernelArray<QZ_tag_t> shells;
    if (QZ_BODY_ask_shells(*args.body, &nShells, shells.out())) return TWSMFinishOutcome(outcome, TW_E_FAIL);
  }
  // Bodies with one or two shells go to the pass whole. From three on, the shell with the bend is
  // worked on as its own solid.
  if (nShells > 2) {
    if ((status = TWSMSeparateShellOfFace(args.body, &rest, &u, &F)) < 0) return TWSMFinishOutcome(outcome, status);
    // The split gave u a new tag, so the list is filled again; the old entry would name a deleted
    // face.
    args.bends->purge();
    args.bends->add(u);
  }
  // A clash does not fail the edit. It sets the warning and later keeps the sliver removal from
  // running.
  int clash = 0;
  const PartOutcome pass = TWSMUnfoldPass({.body = args.body,
                                           .stationaryFace = F,
                                           .thickness = T,
                                           .bends = args.bends,
                                           .namingFeatureId = namingFeatureId,
                                           .featureType = args.featureType,
                                           .namingFlag = args.namingFlag,
                                           .resultSlot = args.resultSlot,
                                           .computeVersion = version,
                                           .clashOut = &clash});
  if (!pass.Success()) return TWSMFinishOutcome(outcome, pass.GetStatus());
  // Done before the corners are rebuilt and the bend is looked up, so both work on the complete
  // body.
  if (rest && Reunite(rest, args.body, &args.featureType) != 0) return TWSMFinishOutcome(outcome, TW_E_FAIL);
  if (clash && args.warning) *args.warning = kTWSMWarningEditClash;
  if (reopened) {
    TAG_LIST rebuilt;
    status = TWSMRebuildCloseCornersForBendAngleEdit(*args.body, args.featureType, version, &rebuilt);
    if (status < 0) return TWSMFinishOutcome(outcome, status);
    for (int entity : rebuilt.to_vector()) {
      status = KrMRegisterFlangeBindData(entity, namingFeatureId, *args.body, 1, 1, kRebuiltCornerBindRole, 0, 0, 0);
      if (status < 0) return TWSMFinishOutcome(outcome, status);
    }
  }
  // Inverse of the requested matrix times the current one gives the difference between the two; if
  // they were equal, the product would be the identity.
  TWTmat inverse;
  if (TWMathTmatInverse(fold.requested, &inverse)) return TWSMFinishOutcome(outcome, TW_E_FAIL);
  TAG_LIST edited;
  // u may name a face that the pass or the reunion replaced, so the saved ID is resolved on the
  // present body.
  if (!TWSMConvertIDtoFace(*args.body, id, &edited) || edited.valid_count() == 0)
    return TWSMFinishOutcome(outcome, TW_E_FAIL);
  status = TWSMApplyBendAngleEdit(edited.to_vector()[0], b, fold.newRadius, T, TWMathTmatProduct(inverse, fold.current));
  if (status < 0) return TWSMFinishOutcome(outcome, status);
  // At an angle of pi the bend is flat, and no side faces are removed then; the same holds after a
  // clash.
  if (std::fabs(b - kPi) > tw::kLinearTolerance && !clash) {
    if ((status = TWSMRemoveSliverFacesBesideBend(*args.body, edited)) < 0) return TWSMFinishOutcome(outcome, status);
  }
  (void)KrMSMRemoveAllAttributes(*args.body);  // markers left behind do not change the edited shape
  return TWSMFinishOutcome(outcome, 0);
}
