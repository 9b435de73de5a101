/*
 * Inserts a bend along a profile line into a sheet body. The entry point at the end refuses
 * unusable arguments, then builds one object for the call, whose run method takes the steps in a
 * fixed order: profile and faces, the two bend-line wires, the fold, end cuts and reliefs,
 * imprinting, attributes, rebuilding, moving and uniting. Steps pass results on through members,
 * so a step may read only what earlier ones filled, and the first nonzero status ends the run.
 * History-free calls also keep a map from old to new faces. The free functions below the class
 * hold the geometry, such as the offsets of the wires.
 */
#include "bendedit/insert_bend.h"

#include <qz/qz.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "bendedit/bend_fold.h"
#include "bendedit/bend_line_crossings.h"
#include "bendedit/bend_zone_imprint.h"
#include "diagnostics/debug_body_save.h"
#include "flange/flange_builder.h"
#include "flange/tool_vectors.h"
#include "featurecore/whole_body_operations.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/sync_attributes.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/record_setter.h"
#include "sheetmetal/sm_face_bend.h"
#include "diagnostics/services.h"

namespace {

// Radians, both bounds exclusive; between them TWSMInsertedBendRadius enlarges the radius of a
// sharp bend.
constexpr double kSmallAngleLow = 0.001;
constexpr double kSmallAngleHigh = 0.17453292519943295;  // ten degrees
constexpr int kPass = -1;
constexpr int kUpdateBaseSide = 1;

using flangetools::Snap;

// Traces the callee's name and hands the status back unchanged, so a step can log and return in
// one expression.
int Fail(const char *callee, int status) {
  TWPrintMessage("Failed in api_place_bend => %s\n", callee);
  return status;
}

// One inserted bend, step by step; the members are the working values of one call.
class InsertedBend {
 public:
  InsertedBend(int *body, int profile, double thickness, double bendRadius, double bendAngle, const TWVector3 &direction,
               int directionCode, int sideCode, int positionCode, int reliefType, double reliefDim1,
               double reliefDim2, int endCapOption, int bendMode, int extentCode, double neutralFactor,
               int extendRelief, unsigned version, TWSMSegmentFaceMultimap *segments, int historyFree)
      : body_(body),
        profile_(profile),
        thickness_(thickness),
        bendRadius_(bendRadius),
        bendAngle_(bendAngle),
        direction_(direction),
        directionCode_(directionCode),
        sideCode_(sideCode),
        positionCode_(positionCode),
        reliefType_(reliefType),
        reliefDim1_(reliefDim1),
        reliefDim2_(reliefDim2),
        endCapOption_(endCapOption),
        bendMode_(bendMode),
        extentCode_(extentCode),
        neutralFactor_(neutralFactor),
        extendRelief_(extendRelief),
        version_(version),
        segments_(segments),
        historyFree_(historyFree != 0) {}

  // Runs after Run has made its outcome, also when a step stopped early, so the steps can return
  // at any point without freeing the crossings. It reads *body_ afresh, because MoveAndUnite hands
  // out the pointer and the tag behind it may differ by then.
  ~InsertedBend() {
    // The clean-up of every path; the refold matrices are identity again whatever happened.
    (void)TWSMResetRefoldMatrices(*body_);
    FreeBendLineCrossings(&crossings_);
    TWSMLayerFaceCacheClear();
  }

  PartOutcome Run() {
    TW_BODY_save_to_file(*body_, "basebody");
    TW_BODY_save_to_file(profile_, "profile");
    PartOutcome reset = TWSMResetRefoldMatrices(*body_);
    if (!reset.Success()) return reset;
    // Fixed once, before the steps: the wires, the fold and the bend attributes must use the same
    // radius, so later code reads radius_ and not bendRadius_.
    radius_ = TWSMInsertedBendRadius(bendRadius_, bendAngle_);
    // The order is a chain of dependencies. The wires need the profile direction and the face
    // normal, the intervals and the fold need the wires, the end cuts and the imprint need the
    // intervals, the attributes need the fold, and the union needs the pieces and bend bodies from
    // Rebuild. A new step belongs after the last one whose members it reads.
    for (int (InsertedBend::*step)() : {&InsertedBend::ReadProfile, &InsertedBend::FindFaces,
                                        &InsertedBend::MakeWires, &InsertedBend::Intervals,
                                        &InsertedBend::FoldTransform, &InsertedBend::EndsOfBendLines,
                                        &InsertedBend::Imprint, &InsertedBend::Attributes, &InsertedBend::Rebuild,
                                        &InsertedBend::MoveAndUnite, &InsertedBend::Bookkeeping}) {
      const int status = (this->*step)();
      if (status != 0) return KrMSetOutcome(status);
    }
    return KrMSetOutcome(TW_OK);
  }

 private:
  // 3: an open wire whose first edge is a line.
  int ReadProfile() {
    return TWSMReadProfileLine(profile_, &profileEdge_, &startVertex_, &endVertex_, &profileDirection_);
  }

  // 4-5: the faces under the line, their normal and layer, and the inner layer.
  int FindFaces() {
    PartOutcome found;
    if (!FindFaceUnderProfile(&found, *body_, profileEdge_, startVertex_, endVertex_, direction_, &baseFace_,
                              &secondFace_)
             .Success())
      return found.GetStatus();
    // The search can succeed without finding a face; that case gets its own status so that the
    // caller can tell it from a failed query.
    if (!baseFace_) return kTWSMNoFaceUnderProfile;
    double n[3];
    if (!TWGetFaceNormalAtPoint(baseFace_, nullptr, n)) return TW_E_FAIL;
    normal_ = TWVectorFrom(n);
    const int status = TWSMGetSMLayer(baseFace_, &layer_);
    // A negative status passes through as it is; a positive one would not read as a failure code,
    // so it becomes TW_E_FAIL.
    if (status != 0) return status < 0 ? status : TW_E_FAIL;
    // Needs layer_ from the query above: the inner layer is either the base face's own layer or
    // the opposite one.
    GetInnerLayerOfBend(normal_, layer_, direction_, directionCode_, &rises_, &innerLayer_);
    return 0;
  }

  // 7: the two bend-line wires.
  int MakeWires() {
    PartOutcome made;
    return MakeBendLineWires(&made, profile_, profileDirection_, radius_, bendAngle_, neutralFactor_, thickness_, normal_,
                             directionCode_, positionCode_, sideCode_, direction_, &wireOne_, &wireTwo_)
        .GetStatus();
  }

  // 8
  int Intervals() {
    PartOutcome found;
    if (!ComputeBendLineIntervals(&found, profile_, profileDirection_, wireOne_.Get(), wireTwo_.Get(), baseFace_,
                                  secondFace_, direction_, positionCode_, sideCode_, extentCode_, &one_, &two_)
             .Success())
      return found.GetStatus();
    return 0;
  }

  // 9-10: the reference transform and the fold.
  int FoldTransform() {
    // The fold is positioned from an edge of the moved wire one, not from the profile, so it
    // already includes the offset that the position code asks for.
    QZ_tag_t edge = 0;
    if (QZ_BODY_ask_first_edge(wireOne_.Get(), &edge) != QZ_ERROR_no_errors || !edge) return TW_E_FAIL;
    // Read before the request is filled, since the fold is computed relative to this matrix;
    // MoveAndUnite receives the same reference_ again.
    const int found = TWSMBendReferenceTransform(baseFace_, layer_, &reference_);
    if (found != 0) return found;
    const TWSMFoldRequest request{.wireOneEdge = edge,
                                  .normal = normal_,
                                  .direction = direction_,
                                  .reference = reference_,
                                  .directionCode = directionCode_,
                                  .positionCode = positionCode_,
                                  .sideCode = sideCode_,
                                  .radius = radius_,
                                  .bendAngle = bendAngle_,
                                  .thickness = thickness_,
                                  .neutralFactor = neutralFactor_};
    int transform = 0;
    const int status = ComputeBendFoldTransform(request, &transform, &fold_);
    if (status != 0) return status;
    // The member holds the transform's tag for the rest of the call, while the later steps work
    // with the matrix fold_.
    foldTransform_.Reset(transform);
    TWSMUpdateTmat(&fold_);
    return 0;
  }

  // 11-14: crossings, end caps, reliefs and, history-free, the relief faces.
  int EndsOfBendLines() {
    const TWSMBendLineEnds ends{.body = *body_,
                                .profile = profile_,
                                .wireOne = wireOne_.Get(),
                                .one = one_,
                                .wireTwo = wireTwo_.Get(),
                                .two = two_,
                                .thickness = thickness_,
                                .pass = kPass,
                                .featureType = kTWSMInsertedBendFeature,
                                .version = version_,
                                .historyFree = historyFree_};
    const TWSMReliefRequest relief{.reliefType = reliefType_,
                                   .width = reliefDim1_,
                                   .depth = reliefDim2_,
                                   .direction = direction_,
                                   .sideCode = sideCode_,
                                   .extendRelief = extendRelief_};
    // A null set of relief faces switches off the relief-face pass, so without history-free mode
    // indexed_ stays empty here.
    const int status = TWSMCutEndsAndReliefs(ends, baseFace_, endCapOption_, relief, &crossings_,
                                             historyFree_ ? &reliefFaces_ : nullptr, &indexed_);
    // kTWSMReliefFacesFailed is a signal between the two functions: it is traced here and turned
    // into TW_E_FAIL, so it does not leave this step. Other statuses go on unchanged.
    return status == kTWSMReliefFacesFailed ? Fail("ProcessBendReliefAndCornerReliefFaces", TW_E_FAIL) : status;
  }

  // 15
  int Imprint() {
    // Null for both tells the imprint calls that no old-to-new record is wanted. With history-free
    // set, both calls add to the same map and set, so the two layers end up in one record.
    OldEntityToNewEntitiesMap *map = historyFree_ ? &oldToNew_ : nullptr;
    TWSMFaceSet *indexed = historyFree_ ? &indexed_ : nullptr;
    PartOutcome imprinted;
    if (!ImprintBendLines(&imprinted, *body_, profileDirection_, wireOne_.Get(), one_, wireTwo_.Get(), two_,
                          baseFace_, direction_, positionCode_, sideCode_, map, indexed)
             .Success())
      return imprinted.GetStatus();
    // The other layer is imprinted with the same wires and intervals, plus the thickness that
    // separates it from the base face. Both layers must carry the lines before Attributes looks
    // for the new bend faces.
    const int status =
        ImprintBendLinesOnOtherLayer(*body_, profileDirection_, wireOne_.Get(), one_, wireTwo_.Get(), two_, baseFace_,
                                     direction_, positionCode_, sideCode_, thickness_, map, indexed);
    if (status != 0) return status;
    TW_BODY_save_to_file(*body_, "impbody");
    return 0;
  }

  // 16-17
  int Attributes() {
    // Besides marking the faces, this fills the bend lists and the two id arrays. Rebuild starts
    // from layerOneBends_, and MoveAndUnite gets stripIds_ and baseIds_, so this has to come
    // before both.
    int status = TWSMPlaceBendAttributesOnNewBendFaces(*body_, radius_, bendAngle_, neutralFactor_, thickness_,
                                                       innerLayer_, bendMode_, fold_, &layerOneBends_,
                                                       &layerTwoBends_, kUpdateBaseSide, &stripIds_, &baseIds_);
    if (status != 0) return status;
    if (!historyFree_) return 0;
    // Collects the marked faces on either side of the bend for the map update in Bookkeeping.
    // Other calls return above, so for them beyondFirst_ reaches the segment map empty.
    for (auto [value, list] :
         {std::pair{kTWSMBeyondFirstLineMarker, &beyondFirst_}, std::pair{kTWSMMovedSideMarker, &movedSide_}}) {
      status = KrMSMFindAttributeWithThisId(*body_, value, list);
      if (status != 0) return Fail("KrMSMFindAttributeWithThisId", status < 0 ? status : TW_E_FAIL);
    }
    return 0;
  }

  // 18-19
  int Rebuild() {
    const TWSMRebuildRequest request{.profileEdge = profileEdge_,
                                     .thickness = thickness_,
                                     .risesAlongNormal = rises_,
                                     .bendMode = bendMode_,
                                     .pass = kPass,
                                     .featureType = kTWSMInsertedBendFeature,
                                     .version = version_,
                                     .body = *body_,
                                     .historyFree = historyFree_,
                                     .map = historyFree_ ? &oldToNew_ : nullptr};
    PartOutcome rebuilt;
    // Starts from the bend faces of layer one and fills the four lists the remaining steps live
    // on: bendBodies_ and pieces_ for the union, firstFaces_ and secondFaces_ for the maps and
    // segments.
    if (!RebuildInsertedBends(&rebuilt, request, &layerOneBends_, &bendBodies_, &firstFaces_, &secondFaces_, &pieces_)
             .Success())
      return rebuilt.GetStatus();
    if (historyFree_) {
      TAG_LIST noMerge;
      // Has to happen while the bend bodies are still separate, before MoveAndUnite joins them to
      // the part.
      const int status = SetNonMergeAttributeOnBendEdges(&bendBodies_, &firstFaces_, &secondFaces_, &noMerge);
      if (status != 0) return Fail("SetNonMergeAttributeOnBendEdges", status);
    }
    return 0;
  }

  // 20
  int MoveAndUnite() {
    // The pointer itself is passed here, where other requests take *body_, so the callee can put
    // another body tag in the caller's variable. Code after this step must read *body_ again and
    // not keep an earlier value.
    const TWSMMoveRequest request{.body = body_,
                                  .fold = fold_,
                                  .reference = reference_,
                                  .bendMode = bendMode_,
                                  .pass = kPass,
                                  .featureType = kTWSMInsertedBendFeature,
                                  .version = version_,
                                  .historyFree = historyFree_,
                                  .stripIds = &stripIds_,
                                  .baseIds = &baseIds_};
    return MoveBaseSideAndUnite(request, &pieces_, &bendBodies_);
  }

  // 21-23
  int Bookkeeping() {
    if (historyFree_) {
      TAG_LIST unread;
      // This and the redundant-entity deletion below change the united body, so they come before
      // the map updates, which then see the faces as they finally stand.
      if (TWSMSyncSplitBendThicknessFaces(*body_, thickness_, &unread) != 0)
        return Fail("TWSMSyncSplitBendThicknessFaces", TW_E_FAIL);
      const int status = DeleteRedundantForBendJog(*body_);
      if (status != 0) return Fail("DeleteRedundantForBendJog", status);
    }
    TW_BODY_save_to_file(*body_, "PlaceBend");
    if (historyFree_) {
      // The map is updated in two passes: first from the faces indexed during relief cutting and
      // imprinting, then from the bend faces and the faces marked on either side. The second pass
      // is skipped when the first fails.
      int status = UpdateOldFaceToNewFacesMap(*body_, indexed_, &oldToNew_);
      if (status == 0) {
        // The bend faces and the outer faces are joined in local lists, because the segment map
        // below needs firstFaces_, secondFaces_ and beyondFirst_ as separate arguments.
        TAG_LIST bends = firstFaces_, others = beyondFirst_;
        bends.add(secondFaces_);
        others.add(movedSide_);
        status = UpdateOldFaceToNewFacesMap(&bends, &others, &oldToNew_, reliefFaces_);
      }
      if (status != 0) return Fail("UpdateOldFaceToNewFacesMap", status);
    }
    // Done in both modes; this is where the caller's segments map is filled, so a run that stops
    // earlier has not passed through it.
    const int status = ConstructSegmentMultimapForProfileConsumption(profile_, directionCode_, &firstFaces_,
                                                                     &secondFaces_, &beyondFirst_, segments_);
    if (status != 0) return Fail("ConstructSegmentMultimapForProfileConsumption", status);
    // Stores the relief type and sizes as requested on the bend faces of both lists. It comes
    // last, when no later step changes the faces any more.
    if (historyFree_)
      for (TAG_LIST *faces : {&firstFaces_, &secondFaces_})
        for (int face : faces->to_vector())
          if (!TWSMBendPostBendReliefAttribute(face, reliefType_, reliefDim1_, reliefDim2_)) return TW_E_FAIL;
    return 0;
  }

  // The caller's variable, not a copy of the tag: it must outlive this object, since the
  // destructor reads it too.
  int *body_;
  const int profile_;
  const double thickness_, bendRadius_, bendAngle_;
  const TWVector3 direction_;
  const int directionCode_, sideCode_, positionCode_, reliefType_;
  const double reliefDim1_, reliefDim2_;
  const int endCapOption_, bendMode_, extentCode_;
  const double neutralFactor_;
  const int extendRelief_;
  const unsigned version_;
  TWSMSegmentFaceMultimap *segments_;
  const bool historyFree_;

  double radius_ = 0;
  QZ_tag_t profileEdge_ = 0;
  int startVertex_ = 0, endVertex_ = 0;
  TWVector3 profileDirection_{}, normal_{};
  int baseFace_ = 0, secondFace_ = 0, layer_ = 0, rises_ = 0, innerLayer_ = 0;
  CTWScratchBody wireOne_, wireTwo_;
  CTWScratchEntity foldTransform_;
  TWSMBendLineInterval one_, two_;
  // Identity until FoldTransform replaces them, so both are valid matrices from the start.
  TWTmat reference_ = TWMathIdentityTmat(), fold_ = TWMathIdentityTmat();
  TWSMBendLineCrossings crossings_;
  TAG_LIST layerOneBends_, layerTwoBends_, bendBodies_, firstFaces_, secondFaces_, pieces_;
  TAG_LIST beyondFirst_, movedSide_;
  TWSMOrigIdMapArray stripIds_, baseIds_;
  // indexed_ is shared by the relief and imprint steps and read in Bookkeeping; it gathers entries
  // only in history-free calls.
  std::set<int> indexed_, reliefFaces_;
  OldEntityToNewEntitiesMap oldToNew_;
};

}  // namespace

// Requires an open wire whose first edge is a straight line, and derives the unit direction from
// that edge alone. The vertices are written by the open-wire test, so they may be set even when
// the line test fails; edge and direction are written only on success.
int TWSMReadProfileLine(int profile, int *edge, int *startVertex, int *endVertex, TWVector3 *profileDirection) {
  int open = 0;
  if (TWisOpenWire(profile, &open, startVertex, endVertex) != 0 || !open) return TW_E_FAIL;
  QZ_tag_t first = 0, curve = 0;
  QZ_class_t kind = 0;
  QZ_VECTOR_t ends[2];
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (QZ_BODY_ask_first_edge(profile, &first) != QZ_ERROR_no_errors || !first ||
      QZ_EDGE_ask_geometry(first, QZ_LOGICAL_false, &curve, &kind, ends, nullptr, &sense) != QZ_ERROR_no_errors ||
      !curve || kind != QZ_CLASS_line)
    return TW_E_FAIL;
  // The span runs from the first end to the second and is reversed when the sense is false. Ends
  // (0,0,0) and (10,0,0) give (1,0,0) with a true sense and (-1,0,0) with a false one. The sides
  // of the bend hang on this sign through the cross product in MakeBendLineWires.
  const TWVector3 span = TWPointFrom(ends[1]) - TWPointFrom(ends[0]);
  *edge = first;
  *profileDirection = TWUnitVector(sense ? span : -span);
  return 0;
}

// Reads the matrix from the attribute of a layer-one face, so that a bend started from either
// layer gets its reference from the same layer. A missing twin, attribute or matrix gives
// TW_E_FAIL.
int TWSMBendReferenceTransform(int baseFace, int layer, TWTmat *reference) {
  int face = baseFace;
  if (layer != 1) {
    TAG_LIST twins;
    if (!TWSMGetOtherLayerFaces(baseFace, &twins).Success() || twins.valid_count() == 0) return TW_E_FAIL;
    // The first twin stands for the whole other layer when there are several.
    face = twins.to_vector().front();
  }
  int attribute = 0;
  if (!TWGetSMFaceAttributeTag(face, &attribute) || !attribute || TWSMFABAttrGetTmat(&attribute, reference) != 0)
    return TW_E_FAIL;
  TWSMUpdateTmat(reference);
  return 0;
}

// Crossings come first because both the end caps and the reliefs are cut from them. The caller
// owns the crossings whatever the status and must free them, as InsertedBend does in its
// destructor. Work stops at the first failure, leaving the cuts already made.
int TWSMCutEndsAndReliefs(const TWSMBendLineEnds &ends, int baseFace, int endCapOption, const TWSMReliefRequest &relief,
                          TWSMBendLineCrossings *crossings, std::set<int> *reliefFaces, std::set<int> *indexed) {
  int status = CollectBendLineCrossings(ends.body, ends.wireOne, ends.wireTwo, ends.one, ends.two, baseFace, crossings);
  if (status != 0) return status;
  status = CutBendLineEndCaps(ends, endCapOption, *crossings);
  if (status != 0) return status;
  TWSMReliefPoints points;
  status = CreateBendReliefs(ends, relief, *crossings, &points);
  if (status != 0) return status;
  if (reliefFaces && ProcessBendReliefAndCornerReliefFaces(ends.body, reliefFaces, indexed) != 0)
    return kTWSMReliefFacesFailed;
  return 0;
}

// Clamps the radius to the minimum length and, for a sharp bend at a small angle, divides by the
// angle. A radius of 0 at 0.1 rad gives ten times the minimum; at 0.2 rad it gives the minimum
// itself. The exclusive lower bound keeps the factor below 1000.
double TWSMInsertedBendRadius(double bendRadius, double bendAngle) {
  const double clamped = TWSMClampToMinimumLength(bendRadius);
  // A sharp bend of a few degrees keeps its developed length: the minimum radius grows as the
  // angle shrinks.
  // A radius below the linear tolerance asks for a sharp bend.
  if (bendRadius < tw::kLinearTolerance && bendAngle > kSmallAngleLow && bendAngle < kSmallAngleHigh)
    return clamped / bendAngle;
  return clamped;
}

// Makes the two wires by copying the profile twice and shifting the copies sideways in the sheet,
// so the profile itself stays where it is. The wires lie one arc length apart, the flat width of
// the bend.
PartOutcome MakeBendLineWires(PartOutcome *outcome, int profile, const TWVector3 &profileDirection, double radius,
                              double bendAngle, double neutralFactor, double thickness, const TWVector3 &faceNormal,
                              int directionCode, int positionCode, int sideCode, const TWVector3 &direction,
                              CTWScratchBody *wireOne, CTWScratchBody *wireTwo) {
  const TWVector3 n = TWUnitVector(direction);
  // For a profile along +x and a direction of +z the cross product is -y, so side code 2 selects
  // -y and other codes +y. Reversing the profile swaps the two sides.
  const TWVector3 perpendicular = Snap(TWCross(profileDirection, n));
  const TWVector3 side = sideCode == 2 ? perpendicular : -perpendicular;
  int rises = 0, innerLayer = 0;
  // Layer 0 is passed because only the rise flag is needed here; the inner layer then comes back
  // as 0 and is not used.
  GetInnerLayerOfBend(faceNormal, 0, direction, directionCode, &rises, &innerLayer);
  double setback = 0, arcLength = 0;
  // The allowance takes the angle left between the two legs, not the turn: a bend of 30 degrees is
  // passed as 150, while 90 stays 90.
  if (!TWSMComputeBendAllowanceAndSetback(
          {.radius = radius, .thickness = thickness, .neutralFactor = neutralFactor, .angle = tw::kPi - bendAngle},
          &setback, &arcLength))
    return KrMSetOutcome(outcome, TW_E_FAIL);
  double d1 = 0, d2 = 0;
  TWVector3 v1, v2;
  int status = ComputeBendLineOffsets(setback, arcLength, thickness, bendAngle, positionCode, rises, perpendicular, side,
                                      &d1, &v1, &d2, &v2);
  if (status != 0) return KrMSetOutcome(outcome, status);
  for (auto [wire, distance, vector] : {std::tuple{wireOne, d1, v1}, std::tuple{wireTwo, d2, v2}}) {
    if (QZ_ENTITY_copy(profile, wire->Out()) != QZ_ERROR_no_errors) return KrMSetOutcome(outcome, TW_E_FAIL);
    status = TranslateBody(wire->Get(), distance, vector);
    if (status != 0) return KrMSetOutcome(outcome, status);
  }
  TW_BODY_save_to_file(wireOne->Get(), "wireone");
  TW_BODY_save_to_file(wireTwo->Get(), "wiretwo");
  return KrMSetOutcome(outcome, 0);
}

// Compares the face normal with the bending direction, which code 8 reverses. Parallel means the
// face's own layer is the inner one, opposite means the other layer, and a skew direction or an
// unknown layer gives 0. With normal and direction both +z, code 8 and layer 1, the dot product is
// -1, so the rise flag is 0 and the inner layer is 2.
void GetInnerLayerOfBend(const TWVector3 &normal, int layer, const TWVector3 &direction, int directionCode,
                         int *risesAlongNormal, int *innerLayer) {
  const TWVector3 b = TWUnitVector(directionCode == 8 ? -direction : direction);
  const double d = TWDot(TWUnitVector(normal), b);
  *risesAlongNormal = std::fabs(1.0 - d) < tw::kParallelTolerance ? 1 : 0;
  *innerLayer = 0;
  if (std::fabs(d - 1.0) < tw::kParallelTolerance) *innerLayer = layer == 1 ? 1 : layer == 2 ? 2 : 0;
  else if (std::fabs(1.0 + d) < tw::kParallelTolerance) *innerLayer = layer == 1 ? 2 : layer == 2 ? 1 : 0;
}

// Finds one offset d for wire one along side and gives wire two A - d the opposite way, so the
// wires stay A apart for every position code. With A = 3 and position 3, each wire moves 1.5 from
// the profile.
int ComputeBendLineOffsets(double setback, double arcLength, double thickness, double bendAngle, int positionCode,
                           int risesAlongNormal, const TWVector3 &perpendicular, const TWVector3 &side,
                           double *distanceOne, TWVector3 *vectorOne, double *distanceTwo, TWVector3 *vectorTwo) {
  // Positions 4 and 5 divide by the sine of the angle, which is zero here.
  if (bendAngle == 0.0) return TW_E_INVALIDARG;
  const double s = TWDot(TWUnitVector(side), TWUnitVector(perpendicular));
  const double A = arcLength;
  double d = 0;
  // Positions 1 and 2 put the strip on a fixed side of the profile, whichever side was chosen: 1
  // towards -perpendicular, 2 towards +perpendicular. The sign of s only decides which wire stays
  // on the profile. Position 5 is position 4 less thickness / sin(angle), in both rise cases: with
  // thickness 2 at 90 degrees, setback and setback - 2.
  switch (positionCode) {
    case 1: d = s > 0 ? 0 : A; break;
    case 2: d = s > 0 ? A : 0; break;
    case 3: d = A / 2; break;
    case 4:
      d = risesAlongNormal ? setback + thickness * std::cos(bendAngle) / std::sin(bendAngle) : setback;
      break;
    case 5:
      d = risesAlongNormal ? setback - thickness * (1 - std::cos(bendAngle)) / std::sin(bendAngle)
                           : setback - thickness / std::sin(bendAngle);
      break;
    default: d = 0; break;
  }
  *vectorOne = side;
  *distanceOne = d;
  *distanceTwo = A - d;
  *vectorTwo = -side;
  // Turns a negative distance into a positive one along the reversed vector, which leaves the
  // wire's place unchanged. With A = 3 and d = 5, wire two gets -2 along -side, rewritten as 2
  // along side; the wires are still 5 - 2 = 3 apart.
  for (auto [distance, vector] : {std::pair{distanceOne, vectorOne}, std::pair{distanceTwo, vectorTwo}})
    if (*distance < 0) {
      *distance = -*distance;
      *vector = -*vector;
    }
  return 0;
}

// Moves the body in place. The length of vector does not matter, since it is normalised and
// distance alone sets how far the body goes.
int TranslateBody(int body, double distance, const TWVector3 &vector) {
  const QZ_VECTOR_t by = TWToKernel(distance * TWUnitVector(vector));
  CTWScratchEntity shift;
  if (QZ_TRANSF_create_translation(&by, shift.Out()) != QZ_ERROR_no_errors ||
      QZ_BODY_transform(body, shift.Get(), tw::kLinearTolerance) != QZ_ERROR_no_errors)
    return TW_E_FAIL;
  return 0;
}

PartOutcome api_place_bend(int *body, int profile, double thickness, double bendRadius, double bendAngle,
                           const double direction[3], int directionCode, int sideCode, int positionCode, int reliefType,
                           double reliefDim1, double reliefDim2, int endCapOption, int bendMode, int extentCode,
                           double neutralFactor, int extendRelief, unsigned computeVersion,
                           TWSMSegmentFaceMultimap *segments, int historyFree, TWSMSyncData *) {
  // Refused arguments return before the InsertedBend exists, so neither the steps nor its clean-up
  // touch the body.
  if (!body || !*body || !direction) return KrMSetOutcome(TW_E_INVALIDARG);
  // A bend turns the sheet by more than nothing and less than a full turn; a sheet has a thickness.
  if (!(bendAngle > 0 && bendAngle < 2 * M_PI) || !(thickness > 0) || !std::isfinite(thickness) ||
      !TWSMTakePartThickness(*body, &thickness))
    return KrMSetOutcome(TW_E_INVALIDARG);
  // Built after the thickness check on purpose: that check receives the thickness by address, and
  // the object must take the value it leaves behind. The ranges above are written as negated
  // conditions so that a NaN angle or thickness is refused as well.
  InsertedBend bend(body, profile, thickness, bendRadius, bendAngle, TWVectorFrom(direction), directionCode, sideCode,
                    positionCode, reliefType, reliefDim1, reliefDim2, endCapOption, bendMode, extentCode,
                    neutralFactor, extendRelief, computeVersion, segments, historyFree);
  return bend.Run();
}
