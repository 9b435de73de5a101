/*
 * Places a jog in a sheet body by cutting it along the bend lines, building a flat body with a
 * strip between the two sides, then refolding both bends and uniting the result. The entry point
 * checks the numbers, packs them into a request and runs one Jog object. That object goes through
 * thirteen steps in a fixed order, each reading members that earlier steps filled and returning
 * zero to go on. The body tag is shared with the caller through a pointer and is replaced twice,
 * first by the flat body and then by the folded one. Two piece lists, S1_ for the side that stays
 * and S2_ for the side that moves, carry the geometry between the cutting, flattening and folding
 * steps. The history-free mode also records which old faces became which new ones.
 */
#include "bendedit/jog_place.h"

#include <qz/qz.h>

#include <cmath>
#include <cstdio>
#include <set>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "bendedit/bend_fold.h"
#include "bendedit/bend_line_crossings.h"
#include "bendedit/bend_zone_imprint.h"
#include "bendedit/insert_bend.h"
#include "bendedit/jog_develop.h"
#include "bendedit/jog_refold.h"
#include "bendedit/jog_strip.h"
#include "bendedit/jog_wires.h"
#include "diagnostics/debug_body_save.h"
#include "flange/tool_vectors.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/sync_attributes.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/sm_face_bend.h"
#include "diagnostics/services.h"

namespace {

constexpr int kPass = -1;
constexpr int kJogBendMode = 100;

using flangetools::Snap;

// Prints the name of the callee that failed and hands the status back unchanged, so a step can
// report and return in one statement. Failures returned without it print nothing here.
int Fail(const char *callee, int status) {
  TWPrintMessage("Failed in api_place_jog => %s\n", callee);
  return status;
}

// The arguments of one call. The body member points at the caller's own tag, so writing through it
// changes the caller's body even though Jog keeps the request const.
struct JogRequest {
  int *body;
  int profile;
  TWVector3 direction;
  double thickness, bendRadius, bendAngle, offset;
  int offsetCode, directionCode, sideCode, positionCode, reliefType;
  double reliefDim1, reliefDim2;
  int endCapOption, extentCode;
  double neutralFactor;
  unsigned version;
  int extendRelief;
  TWSMSegmentFaceMultimap *segments;
  bool historyFree;
};

// One jog, step by step; the members are the working values of one call.
class Jog {
 public:
  // The angle is copied out of the const request because MakeWires passes angle_ by address to the
  // wire computation. Later steps must read angle_, not the requested angle.
  explicit Jog(const JogRequest &request) : r_(request), angle_(request.bendAngle) {}

  // Runs on success and on every early return from Run, so the held edges, the crossings and the
  // layer face cache are let go whichever step stops the work. The body is read at this moment:
  // after Develop it is the flat body, and after MoveAndUnite the united one.
  ~Jog() {
    TWSMReleaseHeldEdges(r_.body ? *r_.body : 0, &heldLines_);
    FreeBendLineCrossings(&crossings_);
    TWSMLayerFaceCacheClear();
  }

  // Prepares D_ and radius_, which the steps take as given, then calls the steps in list order and
  // stops at the first nonzero status. Nothing is rolled back here: if a step after Develop fails,
  // the caller's tag already names the flat body.
  PartOutcome Run() {
    D_ = Snap(TWUnitVector(r_.direction));
    PartOutcome reset = TWSMResetRefoldMatrices(*r_.body);
    if (!reset.Success()) return reset;
    // The wires, the fold and the bend attributes all take this clamped radius rather than the
    // requested one, so they agree when a very small radius is asked for.
    radius_ = TWSMClampToMinimumLength(r_.bendRadius);
    // The order follows the data. For example, Intervals needs the wires and working profile from
    // MakeWires, Split needs the imprinted lines, and MoveAndUnite needs refold_ from Attributes.
    // Moving an entry would let a step read a member still at its initial value.
    for (int (Jog::*step)() : {&Jog::ReadProfile, &Jog::FindFaces, &Jog::MakeWires, &Jog::Intervals,
                               &Jog::Transforms, &Jog::EndsOfBendLines, &Jog::Imprint, &Jog::Split,
                               &Jog::Develop, &Jog::Attributes, &Jog::Refold, &Jog::MoveAndUnite,
                               &Jog::Bookkeeping}) {
      const int status = (this->*step)();
      if (status != 0) return KrMSetOutcome(status);
    }
    return KrMSetOutcome(TW_OK);
  }

 private:
  // 3
  int ReadProfile() { return TWSMReadProfileLine(r_.profile, &profileEdge_, &startVertex_, &endVertex_, &P_); }

  // 4-5
  int FindFaces() {
    PartOutcome found;
    // The search can succeed and still leave baseFace_ at zero, which is why the next check
    // returns its own status.
    if (!FindFaceUnderProfile(&found, *r_.body, profileEdge_, startVertex_, endVertex_, D_, &baseFace_, &secondFace_)
             .Success())
      return found.GetStatus();
    if (!baseFace_) return kTWSMNoFaceUnderProfile;
    double n[3];
    if (!TWGetFaceNormalAtPoint(baseFace_, nullptr, n)) return TW_E_FAIL;
    N_ = TWVectorFrom(n);
    const int status = TWSMGetSMLayer(baseFace_, &layer_);
    // A positive status is turned into TW_E_FAIL, while a negative one is passed on as it came.
    if (status != 0) return status < 0 ? status : TW_E_FAIL;
    // Sets rises_ and innerLayer_ together. They later decide the jog translation, the moving
    // selector in Split and which face of each bend gets its name in Refold.
    GetInnerLayerOfBend(N_, layer_, D_, r_.directionCode, &rises_, &innerLayer_);
    return 0;
  }

  // 6
  int MakeWires() {
    // This request carries the caller's position code, including 9. The steps after this one use
    // positionCode_ instead, which is settled below.
    const TWSMJogWireRequest request{.profile = r_.profile,
                                     .profileDirection = P_,
                                     .radius = radius_,
                                     .offset = r_.offset,
                                     .neutralFactor = r_.neutralFactor,
                                     .thickness = r_.thickness,
                                     .normal = N_,
                                     .direction = D_,
                                     .directionCode = r_.directionCode,
                                     .positionCode = r_.positionCode,
                                     .sideCode = r_.sideCode,
                                     .offsetCode = r_.offsetCode};
    TWSMJogWires wires;
    PartOutcome made;
    if (!TWSMComputeJogWires(&made, request, &angle_, &wires).Success()) return made.GetStatus();
    wireOne_.Reset(wires.wireOne);
    wireTwo_.Reset(wires.wireTwo);
    movedProfile_.Reset(wires.movedProfile);
    // E1_ and E2_ are signed. Split trims the matching side when one is below zero, and Develop
    // adds both to the flat length to get the shift.
    E1_ = wires.remainderOne;
    E2_ = wires.remainderTwo;
    L_ = wires.flatLength;
    // Position 9 is reduced to position 5 on the moved profile. From here on the intervals, ends,
    // imprint and split use workingProfile_ and positionCode_ as a pair; mixing one of them with
    // the caller's value would describe a different line. The original profile is still used when
    // the segment map is built at the end.
    if (r_.positionCode == 9) {
      workingProfile_ = movedProfile_.Get();
      positionCode_ = 5;
    } else {
      workingProfile_ = r_.profile;
      positionCode_ = r_.positionCode;
    }
    TW_BODY_save_to_file(workingProfile_, "profile");
    TW_BODY_save_to_file(wireOne_.Get(), "wireone");
    TW_BODY_save_to_file(wireTwo_.Get(), "wiretwo");
    return 0;
  }

  // 7
  int Intervals() {
    // Finds the stretch of each bend line to work on and leaves it in one_ and two_, which both
    // the end cuts and the imprint read. It must come after MakeWires, since it takes the wires
    // and the working profile.
    PartOutcome found;
    if (!ComputeBendLineIntervals(&found, workingProfile_, P_, wireOne_.Get(), wireTwo_.Get(), baseFace_, secondFace_,
                                  D_, positionCode_, r_.sideCode, r_.extentCode, &one_, &two_)
             .Success())
      return found.GetStatus();
    return 0;
  }

  // 8-10: the reference transform, the jog translations and the fold.
  int Transforms() {
    QZ_tag_t edge = 0;
    if (QZ_BODY_ask_first_edge(wireOne_.Get(), &edge) != QZ_ERROR_no_errors || !edge) return TW_E_FAIL;
    // The reference transform has to exist before the translation and the fold, as both are
    // computed from it.
    int status = TWSMBendReferenceTransform(baseFace_, layer_, &reference_);
    if (status != 0) return status;
    int model = 0, inFrame = 0;
    // Gives the same jog displacement twice: in model space, used to build refold_, and in the
    // reference frame, used when the moving side's face record is updated.
    status = TWSMComputeJogTranslation(r_.directionCode, r_.offsetCode, r_.offset, r_.thickness, rises_, reference_,
                                       D_, &model, &inFrame);
    if (status != 0) return status;
    translation_.Reset(model);
    frameTranslation_.Reset(inFrame);
    const TWSMFoldRequest request{.wireOneEdge = edge,
                                  .normal = N_,
                                  .direction = D_,
                                  .reference = reference_,
                                  .directionCode = r_.directionCode,
                                  .positionCode = positionCode_,
                                  .sideCode = r_.sideCode,
                                  .radius = radius_,
                                  .bendAngle = angle_,
                                  .thickness = r_.thickness,
                                  .neutralFactor = r_.neutralFactor};
    int transform = 0;
    // The matrix form of the fold is dropped here. TWSMMoveJogMovingSide reads the matrix back
    // from the transform tag kept in fold_.
    TWTmat unused;
    status = ComputeBendFoldTransform(request, &transform, &unused);
    if (status != 0) return status;
    fold_.Reset(transform);
    return 0;
  }

  // 11
  int EndsOfBendLines() {
    const TWSMBendLineEnds ends{.body = *r_.body,
                                .profile = workingProfile_,
                                .wireOne = wireOne_.Get(),
                                .one = one_,
                                .wireTwo = wireTwo_.Get(),
                                .two = two_,
                                .thickness = r_.thickness,
                                .pass = kPass,
                                .featureType = kTWSMJogFeature,
                                .version = r_.version,
                                .historyFree = r_.historyFree};
    const TWSMReliefRequest relief{.reliefType = r_.reliefType,
                                   .width = r_.reliefDim1,
                                   .depth = r_.reliefDim2,
                                   .direction = D_,
                                   .sideCode = r_.sideCode,
                                   .extendRelief = r_.extendRelief};
    // Relief faces are collected only in history-free mode, where Bookkeeping hands them to the
    // face map. The crossings stay in a member so that the destructor can free them even if a
    // later step fails.
    const int status = TWSMCutEndsAndReliefs(ends, baseFace_, r_.endCapOption, relief, &crossings_,
                                             r_.historyFree ? &reliefFaces_ : nullptr, &indexed_);
    // One status stands for a failure in the relief faces and is reported by name as TW_E_FAIL.
    // Other values, zero included, go through untouched.
    return status == kTWSMReliefFacesFailed ? Fail("ProcessBendReliefAndCornerReliefFaces", TW_E_FAIL) : status;
  }

  // 12
  int Imprint() {
    // Without history-free mode both pointers are null, so no old-to-new map or index set is
    // handed to the imprints.
    OldEntityToNewEntitiesMap *map = r_.historyFree ? &oldToNew_ : nullptr;
    TWSMFaceSet *indexed = r_.historyFree ? &indexed_ : nullptr;
    PartOutcome imprinted;
    if (!ImprintBendLines(&imprinted, *r_.body, P_, wireOne_.Get(), one_, wireTwo_.Get(), two_, baseFace_, D_,
                          positionCode_, r_.sideCode, map, indexed)
             .Success())
      return imprinted.GetStatus();
    // The same lines go onto the other layer of the sheet, with the thickness as an added input.
    // Both imprints receive the same map and set, so the records of the two layers end up
    // together.
    const int status = ImprintBendLinesOnOtherLayer(*r_.body, P_, wireOne_.Get(), one_, wireTwo_.Get(), two_, baseFace_,
                                                    D_, positionCode_, r_.sideCode, r_.thickness, map, indexed);
    if (status != 0) return status;
    TW_BODY_save_to_file(*r_.body, "impbody");
    // The lines are held only after both layers are imprinted. The destructor releases them.
    return TWSMHoldJogBendLines(*r_.body, &heldLines_);
  }

  TWSMJogSplitRequest SplitRequest() const {
    // Reads the body tag when called, so Split builds the request after the imprint and uses that
    // one request for the cut and for both trims.
    return TWSMJogSplitRequest{.body = *r_.body,
                               .direction = D_,
                               .sideCode = r_.sideCode,
                               .profile = workingProfile_,
                               .profileDirection = P_,
                               .layer = layer_,
                               .normal = N_,
                               .thickness = r_.thickness,
                               .featureType = kTWSMJogFeature,
                               .version = r_.version,
                               .historyFree = r_.historyFree};
  }

  // 13-16
  int Split() {
    const TWSMJogSplitRequest request = SplitRequest();
    TAG_LIST pieces;
    // The two cutters match the two branches in Develop. Only the Ex form fills counter_, which
    // the puzzle and the unite by index need when version is above zero.
    int status = r_.version > 0 ? SplitBodyAtJogWireEx(request, 0, &counter_, &pieces)
                                : SplitBodyAtJogWire(request, &pieces);
    // With extent code 10 any failure of the cut is reported as kTWSMJogSplitFailed; with other
    // codes the cutter's own status is returned.
    if (status != 0) return r_.extentCode == 10 ? kTWSMJogSplitFailed : status;
    // Sorts the pieces by marker: a piece with at least one face marked as moved side goes to S2_,
    // and one with none goes to S1_. If three pieces come back and one carries the marker, S1_
    // gets two and S2_ one.
    for (int piece : pieces.to_vector()) {
      TAG_LIST far;
      status = KrMSMFindAttributeWithThisId(piece, kTWSMMovedSideMarker, &far);
      if (status != 0) return status < 0 ? status : TW_E_FAIL;
      (far.valid_count() ? S2_ : S1_).add(piece);
    }
    // A negative remainder means the side must lose material before the strip is fitted. With E1_
    // = -0.5 and E2_ = 0, only S1_ is trimmed; zero does not trigger a trim.
    if (E1_ < 0) {
      status = TWSMTrimJogSideForShortBend(&S1_, request, r_.version > 0, 1, E1_);
      if (status != 0) return status;
    }
    if (E2_ < 0) {
      status = TWSMTrimJogSideForShortBend(&S2_, request, r_.version > 0, 0, E2_);
      if (status != 0) return status;
    }
    // The selector is 1 when the jog rises and the inner layer is 1, or when it does not rise and
    // the inner layer is 2. For example, rises_ = 1 with innerLayer_ = 2 gives 0.
    movingSelector_ = (rises_ && innerLayer_ == 1) || (!rises_ && innerLayer_ == 2) ? 1 : 0;
    return 0;
  }

  // 17-20: the flat body.
  int Develop() {
    // Builds the flat body from the two sides and the strip between them. At version 0 the split
    // faces are extended and the strip is built first, before the shift. Above 0 the puzzle unite
    // handles the strips, after the shift. Both ways end in one body that replaces the caller's.
    int status = 0;
    if (r_.version == 0) {
      TAG_LIST sections;
      status = TWSMExtendJogSplitFaces(E1_, E2_, kPass, kTWSMJogFeature, 0, *r_.body, 0, &S1_, &S2_, &sections);
      if (status != 0) return status;
      const TWSMJogStripRequest strip{.profileDirection = P_,
                                      .direction = D_,
                                      .sideCode = r_.sideCode,
                                      .normal = N_,
                                      .risesAlongNormal = rises_,
                                      .innerLayer = innerLayer_,
                                      .reference = reference_,
                                      .flatLength = L_,
                                      .pass = kPass,
                                      .body = *r_.body,
                                      .namingWord = 0};
      status = TWSMBuildJogFlatStrip(&sections, strip, &strips_, &stripIds_);
      if (status != 0) return status;
    }
    // A flat length below the tolerance counts as none. History-free mode stops with its own
    // status, while the other mode goes on with exactly zero and tells the attribute step through
    // noFlat_.
    if (L_ < kTWSMJogLengthTolerance) {
      if (r_.historyFree) return kTWSMJogNoFlat;
      L_ = 0;
      noFlat_ = 1;
    }
    // Must follow the test above so that a dropped flat length counts as zero. With L_ = 10, E1_ =
    // -1 and E2_ = -2 the moving side is shifted by 7. Attributes uses the same W_ to build the
    // way back.
    W_ = L_ + E1_ + E2_;
    status = TWSMShiftJogPieces(W_, P_, r_.sideCode, D_, &S2_);
    if (status != 0) return status;
    int flat = 0;
    if (r_.version > 0) {
      const TWSMJogPuzzleRequest puzzle{.count = counter_,
                                        .flatLength = L_,
                                        .remainderOne = E1_,
                                        .remainderTwo = E2_,
                                        .thickness = r_.thickness,
                                        .movingSelector = movingSelector_,
                                        .reference = reference_,
                                        .pass = kPass,
                                        .featureType = kTWSMJogFeature,
                                        .version = r_.version,
                                        .body = *r_.body,
                                        .namingWord = 0};
      status = TWSMJogPuzzleUnite(&S1_, &S2_, puzzle, &stripIds_, &strips_);
      if (status != 0) return status;
      // The two empty lists only fill argument places; no refolded bend exists yet at this stage.
      TAG_LIST none1, none2;
      status = TWSMUniteJogPiecesByIndex(*r_.body, &S1_, &S2_, &none1, &none2, &strips_, counter_, &flat);
    } else {
      TAG_LIST none1, none2;
      // The order of the five lists matters: moving side, first bend, staying side, second bend,
      // strips. Here both bend places are empty; MoveAndUnite fills them and leaves the last one
      // empty.
      TAG_LIST *const lists[5] = {&S2_, &none1, &S1_, &none2, &strips_};
      status = TWSMUniteJogPieces(*r_.body, false, kTWSMJogFeature, r_.version, lists, &flat);
    }
    if (status != 0) return status;
    // The pieces now live in the flat body.
    S1_.purge();
    S2_.purge();
    strips_.purge();
    *r_.body = flat;
    TW_BODY_save_to_file(flat, "flatbody");
    return 0;
  }

  // 21-23
  int Attributes() {
    // Puts the bend data on the flat body and prepares the motion that takes the moving side to
    // its final place. It reads the W_ settled in Develop and the flat body that step stored.
    const TWSMJogBendNumbers numbers{.radius = radius_,
                                     .bendAngle = angle_,
                                     .neutralFactor = r_.neutralFactor,
                                     .thickness = r_.thickness,
                                     .reference = reference_,
                                     .innerLayer = innerLayer_,
                                     .bendMode = kJogBendMode};
    // The three id arrays are gathered only in history-free mode. Of these, farIds_ is read again
    // when ids are split across the pieces in MoveAndUnite.
    int status = TWSMPlaceJogBendAttributes(*r_.body, numbers, noFlat_, &stripIds_, &bendFaces_,
                                            r_.historyFree ? &firstIds_ : nullptr,
                                            r_.historyFree ? &secondIds_ : nullptr,
                                            r_.historyFree ? &farIds_ : nullptr);
    if (status != 0) return status;
    // C is the in-plane direction across the profile. With P_ = (1, 0, 0) and D_ = (0, 0, 1) it is
    // (0, -1, 0), so W_ = 7 gives a return shift of (0, -7, 0) for side code 2 and (0, 7, 0)
    // otherwise.
    const TWVector3 C = Snap(TWCross(TWUnitVector(P_), TWUnitVector(D_)));
    const QZ_VECTOR_t back = TWToKernel(W_ * (r_.sideCode == 2 ? C : -C));
    // Joins the jog translation and the return shift into one transform, so the moving side closes
    // the flat gap and takes up the jog height in a single motion. Both parts are pure
    // translations, so their order does not change the result.
    if (QZ_TRANSF_create_translation(&back, returnShift_.Out()) != QZ_ERROR_no_errors ||
        QZ_TRANSF_transform(translation_.Get(), returnShift_.Get(), refold_.Out()) != QZ_ERROR_no_errors)
      return TW_E_FAIL;
    if (!r_.historyFree) return 0;
    // Gathers the marked faces while the flat body is still whole. Bookkeeping matches these lists
    // against the new bend faces.
    for (auto [value, list] : {std::pair{kTWSMBeyondFirstLineMarker, &beyondFirst_},
                               std::pair{kTWSMMovedSideMarker, &farFaces_},
                               std::pair{kTWSMJogStripMarker, &stripFaces_}}) {
      status = KrMSMFindAttributeWithThisId(*r_.body, value, list);
      if (status != 0) return Fail("KrMSMFindAttributeWithThisId", status < 0 ? status : TW_E_FAIL);
    }
    return 0;
  }

  // 24-25
  int Refold() {
    // Folds the two bends one after the other and stores the results by bend index. The face
    // choice is inverted for the second bend because it turns the other way: with rises_ = 1 the
    // first bend gets 1 and the second 0.
    for (int bend : {0, 1}) {
      const TWSMJogRefoldRequest request{.thickness = r_.thickness,
                                         .faceChoice = bend == 0 ? rises_ : !rises_,
                                         .bendIndex = bend,
                                         .pass = kPass,
                                         .featureType = kTWSMJogFeature,
                                         .version = r_.version,
                                         .body = *r_.body,
                                         .historyFree = r_.historyFree};
      TAG_LIST *faces = bend == 0 ? &bendFaces_.firstOne : &bendFaces_.secondOne;
      PartOutcome refolded;
      if (!TWSMRefoldJogBend(&refolded, faces, request, &refolded_[bend], &newFirst_[bend], &newSecond_[bend])
               .Success())
        return refolded.GetStatus();
    }
    // Runs after both refolds to deal with bend faces still left in a body. S2_, purged in
    // Develop, now starts afresh with the pieces this call cuts off.
    return TWSMUnbendRemainingJogBendFaces(&bendFaces_.firstOne, &bendFaces_.secondOne, r_.thickness,
                                           kTWSMJogFeature, r_.version, &S2_);
  }

  // 26-31
  int MoveAndUnite() {
    // Brings the moving side and the second bend into place, sorts the pieces again and unites
    // them with the bends. The first bend's pieces are not moved, as they already adjoin the side
    // that stays.
    const TWSMJogMove move{.refold = refold_.Get(),
                           .fold = fold_.Get(),
                           .referenceTranslation = frameTranslation_.Get(),
                           .reference = reference_,
                           .pass = kPass,
                           .body = *r_.body};
    int status = TWSMMoveJogMovingSide(&refolded_[1], &S2_, move);
    if (status != 0) return status;
    // The jog's effective direction, reversed for code 8. Faces looking against it are named, so
    // code 8 passes D_ and other codes pass -D_. This has to follow the move, since the test uses
    // the faces' final normals.
    const TWVector3 D2 = r_.directionCode == 8 ? -D_ : D_;
    if (r_.version == 0) {
      status = TWSMNameJogFacesAlongDirection(&refolded_[1], -D2, kPass, *r_.body);
      if (status != 0) return status;
    }
    for (int piece : S2_.to_vector()) {
      TAG_LIST far, strip;
      if (KrMSMFindAttributeWithThisId(piece, kTWSMMovedSideMarker, &far) != 0 ||
          KrMSMFindAttributeWithThisId(piece, kTWSMJogStripMarker, &strip) != 0)
        return TW_E_FAIL;
      // A piece with neither marker was left in place by the move above, so it belongs with the
      // staying side. Pieces marked as strip stay in S2_ and are united from there.
      if (far.valid_count() == 0 && strip.valid_count() == 0) {
        S2_.remove(piece);
        S1_.add(piece);
      }
    }
    // Needs the final division into S2_ and S1_, hence its place after the sorting loop.
    status = SplitIdsAcrossPieces(&S2_, &S1_, r_.historyFree, r_.historyFree ? &farIds_ : nullptr);
    if (status != 0) return status;
    if (r_.historyFree)
      for (int bend : {0, 1}) {
        // The attribute is set on the bend pieces while they are still separate, ahead of the
        // unite that joins them to the sheet.
        TAG_LIST noMerge;
        status = SetNonMergeAttributeOnBendEdges(&refolded_[bend], &newFirst_[bend], &newSecond_[bend], &noMerge);
        if (status != 0) return Fail("SetNonMergeAttributeOnBendEdges", status);
      }
    TAG_LIST none;
    TAG_LIST *const lists[5] = {&S2_, &refolded_[0], &S1_, &refolded_[1], &none};
    int result = 0;
    status = TWSMUniteJogPieces(*r_.body, true, kTWSMJogFeature, r_.version, lists, &result);
    if (status != 0) return status;
    *r_.body = result;
    return 0;
  }

  // 31-34
  int Bookkeeping() {
    // The thickness faces are synchronised and redundant topology is deleted before any map is
    // updated, so the maps are built against the body the caller will receive.
    if (r_.historyFree) {
      TAG_LIST unread;
      if (TWSMSyncSplitBendThicknessFaces(*r_.body, r_.thickness, &unread) != 0)
        return Fail("TWSMSyncSplitBendThicknessFaces", TW_E_FAIL);
      const int status = DeleteRedundantForBendJog(*r_.body);
      if (status != 0) return Fail("DeleteRedundantForBendJog", status);
    }
    TW_BODY_save_to_file(*r_.body, "jogtab");
    if (r_.historyFree) {
      int status = UpdateOldFaceToNewFacesMap(*r_.body, indexed_, &oldToNew_);
      // The names cross over here: newFirst_ and newSecond_ are split by face marker and indexed
      // by bend, whereas firstNew and secondNew each collect both faces of one bend.
      TAG_LIST firstNew = newFirst_[0], secondNew = newFirst_[1], allNew;
      firstNew.add(newSecond_[0]);
      secondNew.add(newSecond_[1]);
      allNew.add(firstNew);
      allNew.add(secondNew);
      // The old strip faces are matched against all candidates: the new faces of both bends and
      // the marked faces of both flat sides.
      TAG_LIST everything = allNew;
      everything.add(beyondFirst_);
      everything.add(farFaces_);
      // Each update runs only if the one before succeeded, so the first failing status survives to
      // the single check below. The first bend is paired with the faces beyond the first line and
      // the second bend with those of the moved side.
      if (status == 0) status = UpdateOldFaceToNewFacesMap(&firstNew, &beyondFirst_, &oldToNew_, reliefFaces_);
      if (status == 0) status = UpdateOldFaceToNewFacesMap(&secondNew, &farFaces_, &oldToNew_, reliefFaces_);
      if (status == 0) status = UpdateOldFaceToNewFacesMap(&stripFaces_, &everything, &oldToNew_, reliefFaces_);
      if (status != 0) return Fail("UpdateOldFaceToNewFacesMap", status);
    }
    // Runs in both modes, with the caller's original profile and the faces of the first bend only.
    // Outside history-free mode beyondFirst_ was not gathered and is passed empty.
    const int status = ConstructSegmentMultimapForProfileConsumption(r_.profile, r_.directionCode, &newFirst_[0],
                                                                     &newSecond_[0], &beyondFirst_, r_.segments);
    if (status != 0) return Fail("ConstructSegmentMultimapForProfileConsumption", status);
    // Records the requested relief type and sizes on both faces of each refolded bend, so a later
    // reader can find them on the faces.
    if (r_.historyFree)
      for (int bend : {0, 1})
        for (TAG_LIST *faces : {&newFirst_[bend], &newSecond_[bend]})
          for (int face : faces->to_vector())
            if (!TWSMBendPostBendReliefAttribute(face, r_.reliefType, r_.reliefDim1, r_.reliefDim2)) return TW_E_FAIL;
    return 0;
  }

  const JogRequest r_;
  double angle_;
  double radius_ = 0;
  TWVector3 D_{}, P_{}, N_{};
  int profileEdge_ = 0, startVertex_ = 0, endVertex_ = 0;
  int baseFace_ = 0, secondFace_ = 0, layer_ = 0, rises_ = 0, innerLayer_ = 0;
  // The profile and position code that the middle steps use; they differ from the request only for
  // position 9.
  int workingProfile_ = 0, positionCode_ = 0;
  CTWScratchBody wireOne_, wireTwo_, movedProfile_;
  CTWScratchEntity translation_, frameTranslation_, fold_, returnShift_, refold_;
  TWSMBendLineInterval one_, two_;
  TWTmat reference_ = TWMathIdentityTmat();
  double E1_ = 0, E2_ = 0, L_ = 0, W_ = 0;
  int counter_ = 0, movingSelector_ = 0, noFlat_ = 0;
  TWSMBendLineCrossings crossings_;
  // S1_ and S2_ serve twice: for the cut pieces up to Develop, which purges them, and then for the
  // pieces cut from the flat body in Refold.
  TAG_LIST S1_, S2_, strips_, heldLines_;
  TWSMOrigIdMapArray stripIds_, firstIds_, secondIds_, farIds_;
  TWSMJogBendFaces bendFaces_;
  // Indexed by bend: 0 is the bend at the first line, 1 the one at the second.
  TAG_LIST refolded_[2], newFirst_[2], newSecond_[2];
  TAG_LIST beyondFirst_, farFaces_, stripFaces_;
  std::set<int> indexed_, reliefFaces_;
  OldEntityToNewEntitiesMap oldToNew_;
};

}  // namespace

// Rejects unusable arguments before the body is touched. The angle test is written as a negated
// range, so a NaN fails both comparisons and is refused; the thickness also needs a finite check
// because infinity is greater than zero. The unnamed parameters are ignored.
PartOutcome api_place_jog(int *body, int profile, const double direction[3], double thickness, double bendRadius,
                          double bendAngle, double offset, int offsetCode, int directionCode, int sideCode,
                          int positionCode, int reliefType, double reliefDim1, double reliefDim2, int endCapOption,
                          int extentCode, int, double neutralFactor, int, unsigned computeVersion, int extendRelief,
                          TWSMSegmentFaceMultimap *segments, int historyFree, TWSMSyncData *, int fixup, int, int) {
  if (!body || !*body || !direction) return KrMSetOutcome(TW_E_INVALIDARG);
  // Each bend turns the sheet by more than nothing and less than a half turn (at a half turn the
  // riser would lie back along the sheet and climb nothing); a sheet has a thickness.
  if (!(bendAngle > 0 && bendAngle < M_PI) || !(thickness > 0) || !std::isfinite(thickness) ||
      !std::isfinite(offset) || !std::isfinite(bendRadius) || !std::isfinite(neutralFactor))
    return KrMSetOutcome(TW_E_INVALIDARG);
  // The host's fix-up data is not kept by this library: asking for it fails rather than leaving
  // the record unfilled under a success.
  if (fixup) return KrMSetOutcome(TW_E_FAIL);
  const JogRequest request{.body = body,
                           .profile = profile,
                           .direction = TWVectorFrom(direction),
                           .thickness = thickness,
                           .bendRadius = bendRadius,
                           .bendAngle = bendAngle,
                           .offset = offset,
                           .offsetCode = offsetCode,
                           .directionCode = directionCode,
                           .sideCode = sideCode,
                           .positionCode = positionCode,
                           .reliefType = reliefType,
                           .reliefDim1 = reliefDim1,
                           .reliefDim2 = reliefDim2,
                           .endCapOption = endCapOption,
                           .extentCode = extentCode,
                           .neutralFactor = neutralFactor,
                           .version = computeVersion,
                           .extendRelief = extendRelief,
                           .segments = segments,
                           .historyFree = historyFree != 0};
  // A local object, so its destructor does the clean-up as this function returns, after Run has
  // produced the outcome.
  Jog jog(request);
  return jog.Run();
}
