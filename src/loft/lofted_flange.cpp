// The lofted flange's drivers. From open sections: the wires built and rounded, each pair of
// consecutive sections lofted through matched curves (or, for two translated copies rounded at
// radius 0 and after certain failures, all sections in one kernel loft), the sheets sewn and
// marked, thickened to the sheet thickness, and the faces given their sheet-metal roles and
// names. From closed sections: the same pair by pair, without a base part and without side faces.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/debug_switches.h"
#include "base/kernel_array.h"
#include "contourflange/profile_checks.h"
#include "diagnostics/body_check.h"
#include "diagnostics/debug_body_save.h"
#include "diagnostics/kernel_call_names.h"
#include "diagnostics/services.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_sweep.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "loft/cross_section.h"
#include "loft/loft_columns.h"
#include "loft/loft_profile.h"
#include "loft/lofted_body.h"
#include "loft/lofted_flange.h"
#include "loft/lofted_flange_base.h"
#include "loft/lofted_flange_steps.h"
#include "math/tolerances.h"
#include "loft/naming_tables.h"
#include "loft/position_queries.h"
#include "loft/track_record.h"
#include "loft/wire_compatibility.h"
#include "math/status_codes.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/curve_simplify.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/patch_face_split.h"
#include "sheetmetal/points_lines_arcs.h"

namespace {

// Kernel option tokens of the lofted flange's loft, thicken-3 and sew.
constexpr int kLoftOptionsVersion = 15;
constexpr int kLoftDerivativeNatural = 21531;
constexpr int kLoftClampNone = 21540;
constexpr int kLoftTopologyColumns = 21831;
constexpr int kLoftUpdateNewest = 22523;
constexpr int kLoftVersionToken = 22770;
constexpr int kLoftToken = 23020;
constexpr double kLoftTolerance = tw::kKernelFitTolerance;
constexpr int kThickenOptionsVersion = 9;
constexpr int kThickenRepairOffset = 22040;
constexpr int kThickenOffsetApproximate = 22151;
constexpr int kThickenAllowDisjoint = 22640;
constexpr int kThickenUpdate = 24330;
constexpr int kThickenSelfIntersection = 22310;
constexpr int kThickenTrackingStyle = 24120;
constexpr double kThickenTolerance = tw::kPointTolerance;
// The loft reports its outcome in the status of its result record, apart from the call's return
// code, so SingleLoft compares that status with this value after a call that returned no error.
constexpr int kLoftSuccess = 21550;
// The column loft's answer when the pair cannot be lofted through matched curves.
constexpr int kLoftBodyNeedsKernelLoft = 999;

// The options start zeroed, so the vertex matches are empty until SingleLoft fills them in. Only
// that single kernel loft reads this record; the pairwise route goes through KrMCreateLoftBody and
// does not take it.
QZ_BODY_make_lofted_body_o_t FlangeLoftOptions() {
  QZ_BODY_make_lofted_body_o_t o{};
  o.o_t_version = kLoftOptionsVersion;
  o.periodic = QZ_PARAM_periodic_no_c;
  o.start_derivative = kLoftDerivativeNatural;
  o.start_clamp = kLoftClampNone;
  o.end_derivative = kLoftDerivativeNatural;
  o.end_clamp = kLoftClampNone;
  o.simplify = QZ_sweep_simplify_yes_c;
  o.topology_form = kLoftTopologyColumns;
  o.tolerance = kLoftTolerance;
  o.minimise_tolerance = 1;
  o.update = kLoftUpdateNewest;
  o.version_token = kLoftVersionToken;
  o.token = kLoftToken;
  return o;
}

// These options serve the thicken-3 call only; the plain thicken takes its settings as arguments.
// The face-face check starts switched on, and Thicken switches it off for its retry.
QZ_BODY_thicken_o_t FlangeThickenOptions() {
  QZ_BODY_thicken_o_t o{};
  o.o_t_version = kThickenOptionsVersion;
  o.check_fa_fa = QZ_check_fa_fa_yes_c;
  o.repair = kThickenRepairOffset;
  o.offset_method = kThickenOffsetApproximate;
  o.allow_disjoint = kThickenAllowDisjoint;
  o.update = kThickenUpdate;
  o.self_int = kThickenSelfIntersection;
  o.tracking_style = kThickenTrackingStyle;
  return o;
}

// The caller passes its own __LINE__, because the macro expanded in here would give the same line
// for every failure.
void PrintStepFailure(const char *step, int line) {
  TWPrintMessage("failed in %s %s: %d\n", step, "loft/lofted_flange.cpp", line);
}

// Whether every face of the edge passes the kernel's face check.
bool FacesOfEdgeSound(int edge) {
  // A kernel query that fails counts as not sound, so a caller keeps an exact curve only on a
  // positive answer. An edge without faces passes, since there is nothing to reject it.
  std::vector<int> faces;
  if (TWAskKernelList(QZ_EDGE_ask_faces, edge, &faces) != QZ_ERROR_no_errors) return false;
  for (int f : faces) {
    QZ_FACE_check_o_t options{};
    options.o_t_version = 2;
    TWKernelArray<QZ_check_fault_t> faults;
    if (QZ_FACE_check(f, &options, faults.count_out(), faults.out()) != QZ_ERROR_no_errors || faults.count() != 0)
      return false;
  }
  return true;
}

// The exact line or circle of a fitted edge. On a free-form face the edge's curve in the face's
// parameters is not made again to fit the exact curve, and a face can come out with its loop open
// there: such an edge is repaired, and when that does not make its faces sound it takes its fitted
// curve back. 1 when the edge holds an exact curve its faces accept, 0 when it keeps its fitted one,
// -1 when the fitted curve could not be put back (the edge may be left without a curve).
int SimplifyEdgeCurveKeepingFacesSound(int edge) {
  // The fitted curve is copied before anything is changed, because simplifying replaces the edge's
  // curve and the copy is then the one way back. If no copy can be made, the edge is left
  // untouched and 0 is returned.
  QZ_tag_t fitted = 0, kept = 0;
  if (QZ_EDGE_ask_curve(edge, &fitted) != QZ_ERROR_no_errors || !fitted || QZ_ENTITY_copy(fitted, &kept) || !kept)
    return 0;
  // Holds the copy through the early returns below, where the edge does not need it.
  CTWScratchEntity held(kept);
  if (!KrMSimplifyEdgeCurve(edge)) return 0;
  if (FacesOfEdgeSound(edge)) return 1;
  const QZ_tag_t edges[1] = {static_cast<QZ_tag_t>(edge)};
  QZ_EDGE_repair_o_t options{};
  options.o_t_version = 3;
  options.max_tolerance = tw::kPointTolerance;
  int status = 0;
  // The repair's own status is not enough: the faces are checked a second time, since the point is
  // whether they accept the new curve and not whether the repair ran.
  if (QZ_EDGE_repair(1, edges, &options, &status) == QZ_ERROR_no_errors && status == QZ_EDGE_repair_ok_c &&
      FacesOfEdgeSound(edge))
    return 1;
  // The exact curve has to come off before the copy can go on. A failure between the two steps
  // leaves the edge bare, which is why this case gets -1 and both callers' flange is given up,
  // instead of the harmless 0.
  const QZ_tag_t back[1] = {kept};
  if (QZ_TOPOL_detach_geom(1, edges) || QZ_EDGE_attach_curves(1, edges, back)) {
    TWPrintMessage("SimplifyEdgeCurveKeepingFacesSound : Failed to restore the edge's fitted curve\n");
    return -1;
  }
  // The edge now uses the copy as its curve, so the holder must let go of it; otherwise its
  // clean-up would act on geometry that is part of the body.
  held.Release();
  return 0;
}

// The face pairs of a thicken-3: each derive record from a face, with its face products.
void PairsFromTracking(const QZ_TOPOL_track_r_t &tracking, std::vector<int> *sources, std::vector<int> *offsets) {
  // Both lists grow in step, so equal indexes form a pair. A source with several product faces is
  // repeated: face 40 with products 51 and 52 gives sources 40, 40 and offsets 51, 52.
  for (int i = 0; i < tracking.n_track_records; ++i) {
    const QZ_TOPOL_track_record_t &r = tracking.track_records[i];
    if (r.track != QZ_TOPOL_track_derive_c || r.n_original_topols < 1) continue;
    // The class array may be null; the original is then taken without a class test, and the
    // product test below still keeps non-face products out.
    if (r.original_classes && r.original_classes[0] != QZ_CLASS_face) continue;
    for (int k = 0; k < r.n_product_topols; ++k) {
      QZ_class_t klass = 0;
      if (QZ_ENTITY_ask_class(r.product_topols[k], &klass) != QZ_ERROR_no_errors || klass != QZ_CLASS_face) continue;
      sources->push_back(r.original_topols[0]);
      offsets->push_back(r.product_topols[k]);
    }
  }
}

// The profile's edges of the wire replaced by the copy's edges at the same place (ends and
// middle); its points stay. False when an edge has no twin in the copy.
bool MoveProfileOntoCopy(KrMLoftProfile *profile, int wire, int copy) {
  // Works on the profile in place, one entity at a time. On a false return the entities already
  // handled point at the copy and the rest at the wire, so the profile must not be used further;
  // SingleLoft gives up in that case.
  std::vector<int> copies;
  if (TWAskKernelList(QZ_BODY_ask_edges, copy, &copies)) return false;
  // The middle is compared as well as the ends because two edges can share both ends, as an arc
  // and its chord do. The ends are kept in the edge's own order, so a twin must also run the same
  // way.
  auto place = [](int edge, TWPoint3 out[3]) {
    double a[3], b[3], m[3];
    if (TWGetEdgeEndPositions(edge, a, b) || TWGetEdgeMidPoint(edge, m)) return false;
    out[0] = TWPointFrom(a);
    out[1] = TWPointFrom(b);
    out[2] = TWPointFrom(m);
    return true;
  };
  for (int i = 0; i < profile->count; ++i) {
    const int e = profile->entities[i];
    QZ_tag_t body = 0;
    QZ_class_t klass = 0;
    // Entities that are not edges, and edges of some other body, stay as they are. The profile may
    // hold points between its edges, and those have no twin to look for.
    if (QZ_ENTITY_ask_class(e, &klass) || klass != QZ_CLASS_edge) continue;
    if (QZ_EDGE_ask_body(e, &body) || body != wire) continue;
    TWPoint3 at[3];
    if (!place(e, at)) return false;
    int twin = 0;
    for (int c : copies) {
      TWPoint3 ct[3];
      if (!place(c, ct)) return false;
      if (TWSMArePointsCoincident(at[0], ct[0]) && TWSMArePointsCoincident(at[1], ct[1]) &&
          TWSMArePointsCoincident(at[2], ct[2])) {
        twin = c;
        break;
      }
    }
    if (!twin) return false;
    profile->entities[i] = twin;
  }
  return true;
}

// The face pairs whose faces both outlived the deletion of redundant topology: where two sewn
// pair sheets met in one plane or surface their faces merged, and the merged face stands in the
// pair of the face that kept its tag.
void KeepLivePairs(std::vector<int> *sources, std::vector<int> *offsets) {
  // A query that fails counts as a dead tag, so a doubtful pair is dropped and not passed on to
  // the attribute and naming steps.
  auto alive = [](int tag) {
    QZ_logical_t is = 0;
    return QZ_ENTITY_is(tag, &is) == QZ_ERROR_no_errors && is;
  };
  // The survivors keep their order and stay paired by index. With sources 10, 11, 12 and offsets
  // 20, 21, 22, the loss of face 21 leaves 10, 12 and 20, 22: face 11 goes too, though it is still
  // alive.
  std::vector<int> s, o;
  for (size_t i = 0; i < sources->size(); ++i)
    if (alive((*sources)[i]) && alive((*offsets)[i])) {
      s.push_back((*sources)[i]);
      o.push_back((*offsets)[i]);
    }
  *sources = std::move(s);
  *offsets = std::move(o);
}

// The pair's sheet lofted through matched curves, with its tracking record: 0; the column loft's
// 999 when the caller falls back to the kernel loft on it; else TW_E_FAIL with the failed step's
// status as the host's error.
int LoftPairSheet(KrMLoftProfile *profiles, bool prepare, bool kernelLoftFallback, KrMLoftResult *loft, int *errorCode,
                  int *sheet, KrMLoftSweepTrackRecord **track) {
  // The loft result is filled here and read by the next step, so the caller clears it only
  // afterwards. On success the caller also owns the tracking record and frees it once the faces
  // are named.
  int status = KrMCreateLoftBody(2, profiles, false, loft, prepare);
  // This return leaves the host's error code alone, since falling back is no failure. Without the
  // fallback, as for closed sections, 999 runs on to the error branch below and is reported as the
  // host's error with TW_E_FAIL.
  if (status == kLoftBodyNeedsKernelLoft && kernelLoftFallback) return status;
  const char *failed = "Error in KrMCreateLoftBody :KrMCreateLoftedFlange\n";
  if (!status) {
    const KrMLoftOriginTable table{2, profiles};
    TAG_LIST startCaps, endCaps;
    status = KrMGetLoftedBodyFromLoftResult(loft, &table, nullptr, &startCaps, &endCaps, track, sheet);
    failed = "Error in KrMCreateLoftSweptSurfaceBody :KrMCreateLoftedFlange\n";
  }
  if (status) {
    if (errorCode) *errorCode = status;
    TWPrintMessage("%s", failed);
    return TW_E_FAIL;
  }
  TW_BODY_save_to_file(*sheet, "loftsheet");
  return TW_OK;
}

// One run of the open-section driver.
class OpenFlange {
 public:
  // Keeps a reference to the request, not a copy: the steps change its sections, material side and
  // developable flag, so the request must outlive this object.
  explicit OpenFlange(KrMLoftedFlangeRequest &r) : r_(r), loftOptions_(FlangeLoftOptions()) {}
  // The steps return as soon as something fails and do not tidy up, so the profiles, the loft
  // result and the match sets are released here for whatever point the run reached.
  ~OpenFlange() {
    KrMReleaseLoftProfile(&profiles_[0]);
    KrMReleaseLoftProfile(&profiles_[1]);
    KrMClearLoftResult(&loft_);
    KrMFreeLoftVertexMatchSets(&matches_);
  }
  int Run();

 private:
  int Prepare();
  // TW_OK with *toSingle set means that no sheet was made and the single loft has to take over, so
  // the flag must be read before sheet_ is used. Thicken follows the same rule.
  int Pairwise(bool *toSingle);
  int SingleLoft();
  int Thicken(bool *toSingle);
  int Finish();
  bool PairPositions(int i, TWPoint3 *start0, TWPoint3 *other0, TWPoint3 *start1, TWPoint3 *other1);
  bool RemakePair(int i, TWPoint3 *start0, TWPoint3 *other0, TWPoint3 *start1, TWPoint3 *other1);
  void SetError(int code) {
    if (r_.errorCode) *r_.errorCode = code;
  }

  KrMLoftedFlangeRequest &r_;
  QZ_BODY_make_lofted_body_o_t loftOptions_;
  QZ_BODY_thicken_o_t thickenOptions_ = FlangeThickenOptions();
  KrMLoftProfile profiles_[2];
  KrMLoftResult loft_;
  // Owns the arrays that loftOptions_ points to once SingleLoft has run, so they have to last
  // until the kernel loft has returned; they are freed with this object.
  KrMLoftVertexMatchSets matches_;
  // Layer 1 and the identity matrix stand for a flange without a base part. With a base, Prepare
  // overwrites both from the connect edge, and Finish may still swap the layer.
  int firstLayer_ = 1;
  TWTmat layerTmat_ = TWMathIdentityTmat();
  TWVector3 direction_, thicknessDirection_;
  TWPoint3 reference_, refP_, refQ_;
  // singleLoft_ picks the route and can turn true in Prepare, after Pairwise or in Thicken;
  // nothing turns it off again. recreated_ likewise stays set once a pair has been remade.
  bool singleLoft_ = false, singleEdge_ = false, recreated_ = false, equalArcs_ = false;
  // First the sewn or lofted sheet, then the solid, as the thicken works on the same body tag.
  // Finish tells the two apart by asking for the body type.
  CTWScratchBody sheet_;
  std::vector<int> sources_, offsets_;
  // One of the two is the full thickness and the other 0, so the whole sheet metal lies on one
  // side of the lofted sheet.
  double front_ = 0, back_ = 0;
};

// The order matters: the wires come first, then the match with the base, which may settle the
// material side, then the thickness direction read from that side, then the rounding that needs
// the direction. Translated copies are looked for last, on the sections as rounded.
int OpenFlange::Prepare() {
  KrMLoftedFlangeSection *s = r_.sections;
  if (int status = KrMCreateCSWires(r_.count, s, kKrMLoftedFlangeFeatureType, r_.errorCode)) return status;
  if (!r_.standAlone) {
    int edge = 0;
    if (!TWSMValidateLoftedProfilesAndGetThkEdge(r_.baseBody, r_.count, s, &edge, &r_.materialSide, r_.errorCode)) {
      PrintStepFailure("TWSMValidateLoftedProfilesAndGetThkEdge", __LINE__);
      return TW_E_FAIL;
    }
    if (!edge) {
      SetError(kKrMLoftedFlangeNoConnectEdge);
      TWPrintMessage("Unable to find the connect edge \n");
      return TW_E_FAIL;
    }
    if (r_.connectEdge) *r_.connectEdge = edge;
    if (!GetBaseMatAndLayerInfoFromBase(&firstLayer_, edge, &layerTmat_)) {
      PrintStepFailure("GetBaseMatAndLayerInfoFromBase", __LINE__);
      return TW_E_FAIL;
    }
  }
  if (!KrMGetAbsoluteThicknessDirection(s[0], r_.materialSide, &direction_, &reference_, &thicknessDirection_)) {
    PrintStepFailure("KrMGetAbsoluteThicknessDirection", __LINE__);
    return TW_E_FAIL;
  }
  PartOutcome outcome;
  TWSMFilletCrossSections(&outcome, r_.count, s, direction_, r_.bendRadius, r_.thickness, &r_.materialSide, false);
  if (!outcome.Success()) {
    // Only an arc that is too tight gets an error code of its own here. Other rounding failures
    // reach the host through the returned status, which Run turns into TW_E_FAIL unless it is
    // negative.
    if (outcome.GetStatus() == TWSM_CF_ARC_TOO_TIGHT) SetError(kKrMLoftedFlangeArcTooTight);
    TWPrintMessage("Failed in TWSMFilletCrossSections : KrMCreateLoftedFlange\n");
    return outcome.GetStatus();
  }
  singleLoft_ = KrMAreCrossSectionsTranslatedCopies(r_.count, s, direction_, &singleEdge_);
  return TW_OK;
}

// Gives for both sections the reference point and the far end of the wire, ordered so that the two
// starts lie on the same side of the flange. It reads the wires as they are now, so it has to be
// called again when they are remade.
bool OpenFlange::PairPositions(int i, TWPoint3 *start0, TWPoint3 *other0, TWPoint3 *start1, TWPoint3 *other1) {
  KrMLoftedFlangeSection *s = r_.sections;
  *start0 = s[i].referencePoint;
  *start1 = s[i + 1].referencePoint;
  if (!GetOtherEndPos(s[i].wire, *start0, other0) || !GetOtherEndPos(s[i + 1].wire, *start1, other1)) {
    PrintStepFailure("GetOtherEndPos", __LINE__);
    return false;
  }
  // A section that runs the other way has its ends swapped. With reference point A and far end B,
  // sameOrientation false gives start B and other A, so the edge tagged later joins matching ends
  // and does not cross the flange.
  if (!s[i].sameOrientation) std::swap(*start0, *other0);
  if (!s[i + 1].sameOrientation) std::swap(*start1, *other1);
  return true;
}

// A pair that is not developable as it stands: its wires made again, rounded and made compatible.
bool OpenFlange::RemakePair(int i, TWPoint3 *start0, TWPoint3 *other0, TWPoint3 *start1, TWPoint3 *other1) {
  // Passes the address of section i and lets the call work on the pair; both profiles are filled
  // again to suit the new wires, so what the caller copied into them before is out of date.
  if (!CleanupCSWiresAndCreateAfresh(&r_.sections[i], r_.bendRadius, r_.thickness, &r_.materialSide, direction_,
                                     r_.errorCode, &profiles_[0], &profiles_[1])) {
    PrintStepFailure("CleanupCSWiresAndCreateAfresh", __LINE__);
    return false;
  }
  if (KrMMakeWiresCompatibleBothWays(2, profiles_, false) < 0) {
    SetError(kKrMLoftedFlangeIncompatibleWires);
    PrintStepFailure("KrMMakeWiresCompatibleBothWays", __LINE__);
    return false;
  }
  // Becomes the prepare argument of the column loft for this pair and also for the pairs after it,
  // as it is not reset in the loop.
  recreated_ = true;
  return PairPositions(i, start0, other0, start1, other1);
}

int OpenFlange::Pairwise(bool *toSingle) {
  KrMLoftedFlangeSection *s = r_.sections;
  std::vector<int> sheets;
  // Holds the sheets made so far, so that a failure or a switch to the single loft halfway does
  // not leave them in the session.
  CTWScratchList sheetOwner(&sheets);
  // The index of the last pair, not of the last section: four sections give pairs 0, 1 and 2, so
  // last is 2. With two sections pair 0 is both first and last and gets both sets of end marks.
  const int last = r_.count - 2;
  for (int i = 0; i <= last; ++i) {
    if (!CopyLoftdataToTwProfileCvs(s[i], &profiles_[0]) || !CopyLoftdataToTwProfileCvs(s[i + 1], &profiles_[1])) {
      PrintStepFailure("CopyLoftdataToTwProfileCvs", __LINE__);
      return TW_E_FAIL;
    }
    TWPoint3 start0, other0, start1, other1;
    if (!PairPositions(i, &start0, &other0, &start1, &other1)) return TW_E_FAIL;
    if (!TagThisVertexSo(s[i].wire, s[i].referencePoint, kKrMLoftSectionStartVertex) ||
        !TagThisVertexSo(s[i + 1].wire, s[i + 1].referencePoint, kKrMLoftSectionStartVertex)) {
      PrintStepFailure("TagThisVertexSo", __LINE__);
      return TW_E_FAIL;
    }
    // Congruent profiles already correspond edge by edge, so they skip the preprocessing and count
    // as developable, as pairDevelopable starts at 1.
    bool congruent = false;
    if (!KrMAreProfilesCongruent(profiles_[0], profiles_[1], &congruent, &equalArcs_)) return TW_E_FAIL;
    int pairDevelopable = 1;
    if (!congruent && !TWSMPreProcessCSForDRS(&profiles_[0], &profiles_[1], s[i], s[i + 1], 0, 0, &pairDevelopable)) {
      PrintStepFailure("TWSMPreProcessCSForDRS", __LINE__);
      return TW_E_FAIL;
    }
    if (!pairDevelopable && !RemakePair(i, &start0, &other0, &start1, &other1)) return TW_E_FAIL;
    // One pair that is not developable makes the whole flange so, and later pairs cannot turn it
    // back: 1, then 0, then 1 ends as 0. The caller has to start the flag at 1 for it to mean
    // anything.
    if (r_.developable) *r_.developable = *r_.developable && pairDevelopable;
    // Read after a possible remake, because that may replace the first section's wire and with it
    // the edge that holds the reference point.
    if (i == 0 && !KrMGetTheEndPointsOfTheEdgeContainingRefPt(s[0].wire, s[0].referencePoint, &refP_, &refQ_)) {
      PrintStepFailure("KrMGetTheEndPointsOfTheEdgeContainingRefPt", __LINE__);
      return TW_E_FAIL;
    }
    KrMLoftSweepTrackRecord *track = nullptr;
    int sheet = 0;
    int status = LoftPairSheet(profiles_, recreated_, true, &loft_, r_.errorCode, &sheet, &track);
    // The sheets of earlier pairs are given up as well: the single loft takes all sections at once
    // and starts again from the wires.
    if (status == kLoftBodyNeedsKernelLoft) {
      *toSingle = true;
      return TW_OK;
    }
    if (status) return status;
    sheets.push_back(sheet);
    // The record ties the sheet's faces to the section edges and is used up here, so it is freed
    // right after, before the status is looked at. Only a negative status is a failure.
    status = KrMMonikerTableAttributeSecondarySolid(r_.monikerOwner, sheet, track, 0, 0, nullptr, 0, nullptr,
                                                    r_.baseBody);
    KrMFreeLoftSweepTrackRecord(&track);
    if (status < 0) {
      SetError(kKrMLoftedFlangeNamingFailed);
      TWPrintMessage("Error in KrMMonikerTableAttributeSecondarySolid\n");
      return TW_E_FAIL;
    }
    if (!TagStartAndEndEdge(sheet, start0, other0, start1, other1)) {
      PrintStepFailure("TagStartAndEndEdge", __LINE__);
      return TW_E_FAIL;
    }
    // The first section is the reference for the thickness side, so its end vertices and its
    // reference edge are marked on the first sheet, while that sheet still stands alone and can be
    // searched by position.
    if (i == 0) {
      if (!TagTheseVerticesSo(sheet, start0, kKrMLoftFirstStartVertex, other0, kKrMLoftFirstOtherVertex)) {
        PrintStepFailure("TagTheseVerticesSo", __LINE__);
        return TW_E_FAIL;
      }
      if (!KrMMarkThicknessDirReferenceEdge(sheet, refP_, refQ_, r_.developable ? *r_.developable : 1, reference_)) {
        // When the sections are translated copies of a single edge, a missing reference edge sends
        // the flange to the single loft; for other sections it is an error.
        if (singleEdge_) {
          *toSingle = true;
          return TW_OK;
        }
        PrintStepFailure("KrMMarkThicknessDirReferenceEdge", __LINE__);
        return TW_E_FAIL;
      }
    }
    if (i == last && !TagTheseVerticesSo(sheet, start1, kKrMLoftLastStartVertex, other1, kKrMLoftLastOtherVertex)) {
      PrintStepFailure("TagTheseVerticesSo", __LINE__);
      return TW_E_FAIL;
    }
    // Runs after the naming from the tracking record, which gives names to the faces that come
    // from section edges; what is left unnamed counts as a created fillet.
    if (!TWSMNameTheCreatedFillets(sheet, r_.namingOwner, r_.featureId, r_.baseBody)) {
      PrintStepFailure("TWSMNameTheCreatedFillets", __LINE__);
      return TW_E_FAIL;
    }
    // The same result and profiles serve the next pair, so they are emptied here; the destructor
    // covers the returns above.
    KrMClearLoftResult(&loft_);
    KrMReleaseLoftProfile(&profiles_[0]);
    KrMReleaseLoftProfile(&profiles_[1]);
  }
  int sheet = sheets[0];
  // A lone sheet is used as it is. Several must come out as one body; when they do not, the sheets
  // are still in the list and are cleaned up with it.
  if (sheets.size() > 1 && KrMSewLoftBodies(sheets, QZ_BODY_sewing_any_c, &sheet)) return TW_E_FAIL;
  // The list is emptied before sheet_ takes the body. With one sheet both would otherwise hold the
  // same tag, and with several the list would still name bodies that went into the sewing.
  sheets.clear();
  sheet_.Reset(sheet);
  return TW_OK;
}

// Lofts both sections in one kernel call, either as the first choice or after the pairwise route
// gave up. It repeats the pair's preparation from the sections because Pairwise may have stopped
// at any stage, then puts the same marks and names on the sheet that Pairwise would.
int OpenFlange::SingleLoft() {
  KrMLoftedFlangeSection *s = r_.sections;
  // The single loft has profile records for the first two sections only; more sections cannot
  // be matched here.
  if (r_.count != 2) return TW_E_FAIL;
  if (!CopyLoftdataToTwProfileCvs(s[0], &profiles_[0]) || !CopyLoftdataToTwProfileCvs(s[1], &profiles_[1])) {
    PrintStepFailure("CopyLoftdataToTwProfileCvs", __LINE__);
    return TW_E_FAIL;
  }
  TWPoint3 start0, other0, start1, other1;
  if (!PairPositions(0, &start0, &other0, &start1, &other1)) return TW_E_FAIL;
  int pairDevelopable = 1;
  if (!TWSMPreProcessCSForDRS(&profiles_[0], &profiles_[1], s[0], s[1], 0, 0, &pairDevelopable)) {
    PrintStepFailure("TWSMPreProcessCSForDRS", __LINE__);
    return TW_E_FAIL;
  }
  if (!pairDevelopable && !RemakePair(0, &start0, &other0, &start1, &other1)) return TW_E_FAIL;
  if (r_.developable) *r_.developable = *r_.developable && pairDevelopable;
  if (!KrMGetTheEndPointsOfTheEdgeContainingRefPt(s[0].wire, s[0].referencePoint, &refP_, &refQ_)) {
    PrintStepFailure("KrMGetTheEndPointsOfTheEdgeContainingRefPt", __LINE__);
    return TW_E_FAIL;
  }
  KrMLoftCrossSections set;
  if (!set.SetSize(r_.count)) return TW_E_FAIL;
  for (int k = 0; k < 2; ++k) {
    int edge = 0;
    // The section's body is reached through the first edge among the profile's entities, as the
    // profile can also hold entities that are not edges. A profile without an edge gives no body
    // to loft.
    for (int e = 0; e < profiles_[k].count && !edge; ++e) {
      QZ_class_t klass = 0;
      if (QZ_ENTITY_ask_class(profiles_[k].entities[e], &klass) == QZ_ERROR_no_errors && klass == QZ_CLASS_edge)
        edge = profiles_[k].entities[e];
    }
    if (!edge) {
      PrintStepFailure("KrMGetTheEndPointsOfTheEdgeContainingRefPt", __LINE__);
      return TW_E_FAIL;
    }
    QZ_tag_t body = 0;
    if (QZ_EDGE_ask_body(edge, &body) != QZ_ERROR_no_errors) return TW_E_FAIL;
    // The set lofts copies: it deletes the bodies it holds, and the section's wire is the host's.
    KrMLoftCrossSection *cs = set.GetSection(k);
    // The profile has to move to the copy together with the section, because the vertex mapping
    // below works with the profiles and the set side by side and both must speak of the same body.
    if (cs->SetCrossSectionFromBody(body, true, KrMLoftAnyVersion, KrMLoftAnyVersion) < 0 ||
        !MoveProfileOntoCopy(&profiles_[k], body, cs->GetBody()))
      return TW_E_FAIL;
  }
  // One vertex map with one list per section: lists[0][0] holds the start vertex of the first
  // section and lists[0][1] that of the second.
  std::vector<std::vector<TAG_LIST>> lists(1, std::vector<TAG_LIST>(2));
  const TWPoint3 starts[2] = {start0, start1};
  for (int k = 0; k < 2; ++k) {
    int vertex = 0;
    if (KrMGetVertexOnBody(set.GetSection(k)->GetBody(), starts[k], &vertex) || !vertex) return TW_E_FAIL;
    // The old start vertices may belong to the host's wire, while the loft runs on the copy, so
    // they are cleared and replaced by the vertex found at the same position on the copy.
    s[k].startVertices.purge();
    s[k].startVertices.add(vertex);
    lists[0][k].add(vertex);
  }
  // The steps build on one another and run strictly left to right: the start map, the end map, the
  // orientation from the starts, the maps between, and last the matches made from all of them. The
  // first failure stops the chain.
  if (set.SetVertexMapsFromVertices(1, lists) < 0 || set.AddEndVertexMaps() < 0 || !set.OrientFromStartVertices() ||
      set.MapVerticesForLoftedFlange(2, profiles_) < 0 || !set.MakeLoftVertexMatches(&matches_))
    return TW_E_FAIL;
  loftOptions_.n_matches = matches_.count;
  loftOptions_.matches = matches_.sets;
  // The copies are what gets lofted, so the start mark has to be on them; a mark on the host's
  // wires would not take part in this loft.
  for (int k = 0; k < 2; ++k)
    if (!TagThisVertexSo(set.GetSection(k)->GetBody(), starts[k], kKrMLoftSectionStartVertex)) {
      PrintStepFailure("TagThisVertexSo", __LINE__);
      return TW_E_FAIL;
    }
  CTWResultRecord<QZ_BODY_lofted_r_t, QZ_BODY_lofted_r_f> result;
  TWSetCurrentFeatureName(TWWideString("_Loft"));
  const int err = TW_QZ_BODY_make_lofted_body(2, set.GetBodies(), set.GetStartVertices(), &loftOptions_, result.Out());
  TWClearCurrentFeatureName();
  if (err) return TW_E_FAIL;
  TW_BODY_save_to_file(result.Get().body, "lflangesheet");
  if (result.Get().status != kLoftSuccess) {
    PrintStepFailure("QZ_BODY_make_lofted_body", __LINE__);
    return TW_E_FAIL;
  }
  // The record's body is set to 0 as sheet_ takes it, so the body has one holder. The rest of the
  // record stays in place, since the tracking record is built from it next.
  sheet_.Reset(std::exchange(result.Get().body, 0));
  KrMLoftSweepTrackRecord *track = nullptr;
  if (KrMMakeLoftSweepTrackRecordFromFlangeSections(&result.Get(), r_.count, s, &track) < 0) return TW_E_FAIL;
  const int named = KrMMonikerTableAttributeSecondarySolid(r_.monikerOwner, sheet_.Get(), track, 0, 0, nullptr, 0,
                                                           nullptr, r_.baseBody);
  KrMFreeLoftSweepTrackRecord(&track);
  if (named < 0) {
    SetError(kKrMLoftedFlangeNamingFailed);
    TWPrintMessage("Error in KrMMonikerTableAttributeSecondarySolid\n");
    return TW_E_FAIL;
  }
  TW_BODY_save_to_file(sheet_.Get(), "vy_bef_del_redun");
  TW_BODY_save_to_file(sheet_.Get(), "vy_aft_del_redun");
  // From here on a failed step is reported to the host as a naming failure. Pairwise sets that
  // code only for the moniker step, so the same failed step can show differently on the two
  // routes.
  auto namingFailed = [&](const char *step, int line) {
    SetError(kKrMLoftedFlangeNamingFailed);
    PrintStepFailure(step, line);
    return TW_E_FAIL;
  };
  if (!TagStartAndEndEdge(sheet_.Get(), start0, other0, start1, other1))
    return namingFailed("TagStartAndEndEdge", __LINE__);
  if (!TagTheseVerticesSo(sheet_.Get(), start0, kKrMLoftFirstStartVertex, other0, kKrMLoftFirstOtherVertex))
    return namingFailed("TagTheseVerticesSo", __LINE__);
  // Thicken finds the thickness side through this mark, so it has to be set before the sheet is
  // thickened.
  if (!KrMMarkThicknessDirReferenceEdge(sheet_.Get(), refP_, refQ_, r_.developable ? *r_.developable : 1, reference_))
    return namingFailed("KrMMarkThicknessDirReferenceEdge", __LINE__);
  if (!TagTheseVerticesSo(sheet_.Get(), start1, kKrMLoftLastStartVertex, other1, kKrMLoftLastOtherVertex))
    return namingFailed("TagTheseVerticesSo", __LINE__);
  if (!TWSMNameTheCreatedFillets(sheet_.Get(), r_.namingOwner, r_.featureId, r_.baseBody))
    return namingFailed("TWSMNameTheCreatedFillets", __LINE__);
  return TW_OK;
}

// Pair sheets go through the plain thicken first and through thicken-3 with the face-face check
// off after an offset failure or a clash; if that fails too, the sheet is dropped for the single
// loft. A sheet from the single loft has thicken-3 as its one chance.
int OpenFlange::Thicken(bool *toSingle) {
  if (!KrMGetThicknessValuesForThicken(sheet_.Get(), reference_, thicknessDirection_, r_.thickness, &front_, &back_))
    return TW_E_FAIL;
  // A second attempt works on another sheet, so pairs from the first must not remain.
  sources_.clear();
  offsets_.clear();
  auto thicken3 = [&]() -> bool {
    CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
    QZ_local_r_t local{};
    TWSetCurrentFeatureName(TWWideString("_Thicken3"));
    const int err = TW_QZ_BODY_thicken_3(sheet_.Get(), front_, back_, kThickenTolerance, &thickenOptions_,
                                         tracking.Out(), &local);
    TWClearCurrentFeatureName();
    // A call without an error can still report a local fault, so both have to be good before the
    // pairs are read.
    const bool ok = err == 0 && local.status == QZ_local_status_ok_c;
    (void)QZ_local_r_f(&local);  // the status is read; the faulty topology is of no use here
    if (ok) PairsFromTracking(tracking.Get(), &sources_, &offsets_);
    return ok;
  };
  if (singleLoft_) {
    if (!thicken3()) {
      SetError(kKrMLoftedFlangeThickenFailed);
      return TW_E_FAIL;
    }
    return TW_OK;
  }
  TWKernelArray<QZ_tag_t> sheetFaces, backFaces;
  int n = 0;
  TWSetCurrentFeatureName(TWWideString("_Thicken"));
  // The two arrays run in parallel: entry i of backFaces is the offset of entry i of sheetFaces,
  // and n is the length of both.
  const int err = TW_QZ_BODY_thicken(sheet_.Get(), front_, back_, kThickenTolerance, 0, &n, sheetFaces.out(),
                                     backFaces.out());
  TWClearCurrentFeatureName();
  if (err == 0) {
    sources_.assign(sheetFaces.get(), sheetFaces.get() + n);
    offsets_.assign(backFaces.get(), backFaces.get() + n);
    return TW_OK;
  }
  // Only these two errors point to a shape the other call might still manage; any other error ends
  // the flange here.
  if (err != QZ_ERROR_offset_failed && err != QZ_ERROR_face_face_clash) return TW_E_FAIL;
  // The options are a member, so the check stays off for the thicken-3 of a following single loft
  // as well.
  thickenOptions_.check_fa_fa = QZ_check_fa_fa_no_c;
  if (thicken3()) return TW_OK;
  // Run makes the single loft only when sheet_ is empty, so without this reset the second attempt
  // would thicken the failed sheet again.
  sheet_.Reset();
  singleLoft_ = true;
  *toSingle = true;
  return TW_OK;
}

int OpenFlange::Finish() {
  const int body = sheet_.Get();
  TW_BODY_save_to_file(body, "thkbody");
  int type = 0;
  // A thicken can succeed and still leave something other than a solid, and the attribute and
  // naming steps below expect one.
  if (QZ_BODY_ask_type(body, &type) != QZ_ERROR_no_errors || type != QZ_BODY_type_solid_c) return TW_E_FAIL;
  // When the material was added at the front, the original sheet face is the other layer, so the
  // number flips. With thickness 2, front 2 and back 0, layer 1 becomes 2; with front 0 and back 2
  // it stays 1.
  if (back_ < front_) firstLayer_ = firstLayer_ == 1 ? 2 : 1;
  TW_BODY_save_to_file(body, "bef_del_redun");
  if (!singleLoft_ && QZ_TOPOL_delete_redundant(body) != QZ_ERROR_no_errors) return TW_E_FAIL;
  TW_BODY_save_to_file(body, "aft_del_redun");
  // The deletion above can merge faces and kill their tags, so the pairs are filtered before
  // anything writes to them.
  KeepLivePairs(&sources_, &offsets_);
  const int n = static_cast<int>(sources_.size());
  if (!TWSMPlaceSMAttributesOnFacePairs(0, n, sources_.data(), offsets_.data(), firstLayer_, r_.neutralFactor,
                                        r_.thickness, &layerTmat_))
    return TW_E_FAIL;
  if (!KrMNameThicknessFacePairs(n, sources_.data(), offsets_.data(), r_.namingOwner, r_.featureId, r_.baseBody))
    return TW_E_FAIL;
  TAG_LIST firstCaps, lastCaps;
  if (!KrMNameLoftedFlangeCapAndSideFaces(body, n, sources_.data(), offsets_.data(), r_.namingOwner, r_.featureId,
                                          r_.baseBody, &firstCaps, &lastCaps, false, nullptr, nullptr))
    return TW_E_FAIL;
  // Comes after the layer attributes and the names have been placed on the faces, as the last step
  // that can fail before the body is handed out.
  if (!KrMRecordLoftedFlangeFaceSides(body)) return TW_E_FAIL;
  // The caller owns the body from here. Without a result pointer it stays with sheet_ and goes
  // when the run ends.
  if (r_.result) *r_.result = sheet_.Release();
  // Left to the end because the reference edge was marked with the flag as it stood during the
  // loft; raising it earlier would change what that step is told.
  if (r_.developable && !*r_.developable && equalArcs_) *r_.developable = 1;
  return TW_OK;
}

int OpenFlange::Run() {
  // Prepare can return positive codes from the steps it calls, while the host's failures are
  // negative, so a positive code such as 5 becomes TW_E_FAIL and a negative one passes unchanged.
  if (int status = Prepare()) return status < 0 ? status : TW_E_FAIL;
  bool toSingle = false;
  if (!singleLoft_) {
    if (int status = Pairwise(&toSingle)) return status;
    if (toSingle) singleLoft_ = true;
  }
  // Two passes are enough. Pair sheets that cannot be thickened set toSingle in the first pass,
  // and the second lofts and thickens anew. A single loft does not set the flag, so it leaves
  // after one pass, whether it was chosen first or came from Pairwise.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (singleLoft_ && !sheet_) {
      // The column loft may have left a partial result when it asked for the fallback.
      KrMClearLoftResult(&loft_);
      if (int status = SingleLoft()) return status;
    }
    toSingle = false;
    if (int status = Thicken(&toSingle)) return status;
    if (!toSingle) break;
  }
  if (!sheet_) return TW_E_FAIL;
  return Finish();
}

}  // namespace

// Returns 1 with the two offsets or 0 on failure, the reverse of the status codes used elsewhere
// here. The face normal at the reference point decides which side of the sheet receives the
// thickness.
int KrMGetThicknessValuesForThicken(int sheet, const TWPoint3 &reference, const TWVector3 &thicknessDirection,
                                    double thickness, double *front, double *back) {
  TAG_LIST edges;
  if (KrMSMFindEdgesWithAttributeValue(sheet, kKrMLoftThicknessReferenceEdge, &edges) < 0 || edges.count() == 0)
    return 0;
  std::vector<int> faces;
  // The marked edge must lie on the border of the sheet. With two faces there would be two normals
  // and no way to tell which one decides.
  if (TWAskKernelList(QZ_EDGE_ask_faces, edges[0], &faces) != QZ_ERROR_no_errors || faces.size() != 1) return 0;
  const double at[3] = {reference.x, reference.y, reference.z};
  double normal[3];
  if (!TWGetFaceNormalAtPoint(faces[0], at, normal)) return 0;
  // With normal (0,0,1), thickness direction (0,0,-1) and thickness 2 the product is -1, so front
  // is 0 and back is 2. A product of exactly 0 counts as the front.
  const bool against = TWDot(TWVectorFrom(normal), thicknessDirection) < 0;
  *front = against ? 0.0 : thickness;
  *back = against ? thickness : 0.0;
  return 1;
}

// The return value says whether the check could be carried out, and *ok whether the body is
// usable. *ok must be read only after TW_OK, since a failed body check returns before it is set.
int KrMCheckLoftedFlangeBody(int body, int *ok) {
  // Fault states of the body check after which the thickened flange cannot be used.
  constexpr int kUnusableFaults[] = {13802, 13816};
  QZ_BODY_check_o_t options{};
  TWKernelArray<QZ_check_fault_t> faults;
  if (QZ_BODY_check(body, TWInitCheckOptions(&options), faults.count_out(), faults.out()) != QZ_ERROR_no_errors)
    return TW_E_FAIL;
  *ok = 1;
  // Faults in other states are let through, so a body with some faults can still be accepted.
  for (const QZ_check_fault_t &f : faults)
    if (std::find(std::begin(kUnusableFaults), std::end(kUnusableFaults), f.state) != std::end(kUnusableFaults))
      *ok = 0;
  // A bend on a free-form surface must meet its layer faces along straight edges, or it cannot be
  // unrolled.
  std::vector<int> faces;
  if (TWAskKernelList(QZ_BODY_ask_faces, body, &faces) != QZ_ERROR_no_errors) return TW_E_FAIL;
  for (int face : faces) {
    if (!*ok) break;
    if (!TWSMHasSMBendAttribute(face, nullptr)) continue;
    QZ_tag_t surf = 0;
    QZ_class_t cls = 0;
    if (QZ_FACE_ask_surf(face, &surf) != QZ_ERROR_no_errors || QZ_ENTITY_ask_class(surf, &cls) != QZ_ERROR_no_errors)
      return TW_E_FAIL;
    // Bends on a plane, cylinder or cone need no look at their edges; the test below is for the
    // remaining surface types.
    if (cls == QZ_CLASS_plane || cls == QZ_CLASS_cyl || cls == QZ_CLASS_cone) continue;
    std::vector<int> edges;
    if (TWAskKernelList(QZ_FACE_ask_edges, face, &edges) != QZ_ERROR_no_errors) return TW_E_FAIL;
    for (int e : edges) {
      std::vector<int> across;
      if (TWAskKernelList(QZ_EDGE_ask_faces, e, &across) != QZ_ERROR_no_errors) return TW_E_FAIL;
      // Only edges shared with another face that carries the sheet-metal face attribute matter.
      // The bend's own face is left out, as it can appear in the list too.
      const bool toLayer = std::any_of(across.begin(), across.end(),
                                       [&](int f) { return f != face && TWSMHasSMFaceAttribute(f, nullptr); });
      if (toLayer && !TWSMIsEdgeEffectivelyLinear(e)) {
        *ok = 0;
        break;
      }
    }
  }
  return TW_OK;
}

namespace {

// Consecutive sections in parallel planes no further apart than the smallest size loft a flange
// too short to hold: 1e-5 apart, one was built and could not be laid flat.
bool SectionsTooClose(const KrMLoftedFlangeRequest &r) {
  // Compares neighbours only, so sections 0 and 2 may lie close together when section 1 is far
  // from both.
  for (int i = 0; i + 1 < r.count; ++i) {
    const KrMLoftedFlangeSection &a = r.sections[i], &b = r.sections[i + 1];
    // The absolute value makes opposite directions parallel too. Planes at an angle are skipped,
    // as they have no single distance; the comparison with 1 relies on unit directions.
    if (1.0 - std::fabs(TWDot(a.direction, b.direction)) > tw::kDotTolerance) continue;
    // Only the distance along the normal counts. With direction (0,0,1) and origins (0,0,0) and
    // (7,0,3) it is 3, and the shift of 7 within the plane plays no part; two sections in one
    // plane give 0 and are refused.
    if (std::fabs(TWDot(b.planeOrigin - a.planeOrigin, a.direction)) <= tw::kSmallestSize) return true;
  }
  return false;
}

}  // namespace

int KrMCreateLoftedFlange(KrMLoftedFlangeRequest &request) {
  // These refusals leave the host's error code as it was; the returned status is all the caller
  // gets.
  if (request.count < 2 || !request.sections || SectionsTooClose(request)) return TW_E_INVALIDARG;
  int status = TW_E_FAIL;
  {
    // The inner block ends the flange's life, and with it the release of its profiles and loft
    // data, before the error code is settled below.
    OpenFlange flange(request);
    status = flange.Run();
  }
  // A flange handed out clears whatever the steps wrote on the way.
  if (status == TW_OK && request.result && *request.result && request.errorCode) *request.errorCode = 0;
  return status;
}

// ---- closed sections ------------------------------------------------------------------------------

int KrMGetThicknessValuesForThickenNew(int sheet, const KrMLoftedFlangeSection *sections, int materialSide,
                                       double thickness, double *front, double *back) {
  // For closed sections the mark is looked up on the first section's wire and not on the sheet, so
  // that wire must still exist when this runs. The side is then worked out from the curve and the
  // section's normal.
  TAG_LIST marked;
  if (KrMSMFindEdgesWithAttributeValue(sections[0].wire, kKrMLoftThicknessReferenceEdge, &marked) < 0 ||
      marked.count() == 0)
    return 0;
  const int edge = marked[0];
  QZ_tag_t ends[2] = {0, 0};
  // An edge without a vertex, such as a full ring, has no point to start from and fails here.
  if (QZ_EDGE_ask_vertices(edge, ends) != QZ_ERROR_no_errors || !ends[0]) return 0;
  double x[3];
  if (TWGetVertexPoint(ends[0], x)) return 0;
  const TWPoint3 reference = TWPointFrom(x);
  QZ_tag_t curve = 0;
  if (QZ_EDGE_ask_curve(edge, &curve) != QZ_ERROR_no_errors || !curve) return 0;
  TWVector3 tangent;
  if (KrMCurveTangent(curve, reference, &tangent)) return 0;
  // Across the curve, in the section's plane. With tangent (1,0,0) and direction (0,0,1) the cross
  // product is (0,-1,0); material side 2 keeps it, and any other value turns it to (0,1,0).
  TWVector3 k = TWUnitVector(TWCross(tangent, sections[0].direction));
  if (materialSide != 2) k = -k;
  int face = 0, vertex = 0;
  // A recreated section skips the vertex search and goes straight to the search for a face at the
  // point. For other sections a failing search is an error, while a search that finds no vertex
  // also goes on to the face search.
  if (!sections[0].recreate && KrMFindVertexAtPoint(sheet, reference, &vertex)) return 0;
  if (vertex) {
    std::vector<int> faces;
    if (TWAskKernelList(QZ_VERTEX_ask_faces, vertex, &faces) != QZ_ERROR_no_errors || faces.empty()) return 0;
    face = faces[0];
  } else if (!KrMFindFaceAtPoint(reference, sheet, &face)) {
    // A sheet closed round a circle need not have a vertex where the section starts.
    return 0;
  }
  double normal[3];
  if (!TWGetFaceNormalAtPoint(face, x, normal)) return 0;
  const bool against = TWDot(TWVectorFrom(normal), k) < 0;
  *front = against ? 0.0 : thickness;
  *back = against ? thickness : 0.0;
  return 1;
}

// Follows the pairwise route of the open sections, but there is no base part to take a layer or
// matrix from, no fallback to a kernel loft, and a single try at thickening. The sheets close on
// themselves, so no start and end edges are tagged.
int KrMCreateLoftedFlangeFromClosedSections(KrMLoftedFlangeRequest &r) {
  if (r.count < 2 || !r.sections) return TW_E_INVALIDARG;
  KrMLoftedFlangeSection *s = r.sections;
  auto setError = [&](int code) {
    if (r.errorCode) *r.errorCode = code;
  };
  if (!CreateWiresAndAlignDirectionsOfCS(r.count, s, true)) {
    TWPrintMessage("Failed in CreateWiresAndAlignDirectionsOfCS : KrMCreateLoftedFlange\n");
    return TW_E_FAIL;
  }
  const TWVector3 direction = s[0].direction;
  PartOutcome outcome;
  TWSMFilletCrossSections(&outcome, r.count, s, direction, r.bendRadius, r.thickness, &r.materialSide, true);
  if (!outcome.Success()) {
    TWPrintMessage("Failed in TWSMFilletCrossSections : KrMCreateLoftedFlange\n");
    return outcome.GetStatus();
  }
  KrMLoftProfile profiles[2];
  KrMLoftResult loft;
  // Declared after the profiles and the loft result, so it is destroyed before them and they are
  // still valid when it releases their contents on any return.
  struct Release {
    KrMLoftProfile *p;
    KrMLoftResult *l;
    ~Release() {
      KrMReleaseLoftProfile(&p[0]);
      KrMReleaseLoftProfile(&p[1]);
      KrMClearLoftResult(l);
    }
  } release{profiles, &loft};
  std::vector<QZ_tag_t> sheets;
  CTWScratchList sheetOwner(&sheets);
  bool recreated = false;
  for (int i = 0; i + 1 < r.count; ++i) {
    if (!CopyLoftdataToTwProfileCvs(s[i], &profiles[0]) || !CopyLoftdataToTwProfileCvs(s[i + 1], &profiles[1])) {
      TWPrintMessage("MarkTheEndVerticesOfCS");
      return TW_E_FAIL;
    }
    // A profile with one entity, such as a full circle, is flagged for the preprocessing; each
    // side has its own flag, so a circle against a rounded square gives 1 and 0.
    const int single0 = profiles[0].count == 1 ? 1 : 0, single1 = profiles[1].count == 1 ? 1 : 0;
    int developable = 1;
    // When both sections are already marked for recreation the preprocessing is skipped, and the
    // pair goes straight to the rebuilding below.
    if (s[i].recreate && s[i + 1].recreate) {
      developable = 0;
    } else if (!TWSMPreProcessCSForDRS(&profiles[0], &profiles[1], s[i], s[i + 1], single0, single1, &developable)) {
      TWPrintMessage("TWSMPreProcessCSForDRS");
      return TW_E_FAIL;
    }
    if (!developable) {
      if (!CleanupClosedCSWiresAndCreateAfresh(&s[i], r.bendRadius, r.thickness, &r.materialSide, direction,
                                               &profiles[0], &profiles[1])) {
        TWPrintMessage("CleanupCSWiresAndCreateAfresh");
        return TW_E_FAIL;
      }
      if (KrMMakeWiresCompatibleBothWays(2, profiles, true) < 0) {
        setError(kKrMLoftedFlangeIncompatibleWires);
        TWPrintMessage("Error in KrMMakeWiresCompatible :KrMCreateLoftedSurface\n");
        return TW_E_FAIL;
      }
      recreated = true;
    }
    if (r.developable) *r.developable = *r.developable && developable;
    KrMLoftSweepTrackRecord *track = nullptr;
    int sheet = 0;
    // With the fallback off, a pair the column loft cannot handle ends the flange; the sheets made
    // so far are cleaned up by sheetOwner.
    if (int status = LoftPairSheet(profiles, recreated, false, &loft, r.errorCode, &sheet, &track)) return status;
    sheets.push_back(sheet);
    // The faces are named from the section edges whatever the owner: unnamed, every face of the
    // sheet would count as a created fillet, and a closed band's faces do not have two neighbours.
    if (KrMMonikerTableAttributeSecondarySolid(r.monikerOwner, sheet, track, 0, 0, nullptr, 0, nullptr, r.baseBody) <
        0) {
      KrMFreeLoftSweepTrackRecord(&track);
      setError(kKrMLoftedFlangeNamingFailed);
      TWPrintMessage("Error in KrMMonikerTableAttributeSecondarySolid\n");
      return TW_E_FAIL;
    }
    KrMFreeLoftSweepTrackRecord(&track);
    if (!TWSMNameTheCreatedFillets(sheet, r.namingOwner, r.featureId, r.baseBody)) {
      TWPrintMessage("TWSMNameTheCreatedFillets");
      return TW_E_FAIL;
    }
    KrMClearLoftResult(&loft);
    KrMReleaseLoftProfile(&profiles[0]);
    KrMReleaseLoftProfile(&profiles[1]);
  }
  int sheet = sheets[0];
  if (sheets.size() > 1 && KrMSewLoftBodies(std::vector<int>(sheets.begin(), sheets.end()), QZ_BODY_sewing_any_c,
                                            &sheet))
    return TW_E_FAIL;
  sheets.clear();
  CTWScratchBody body(sheet);
  double front = 0, back = 0;
  // Has to come before the thicken, while the body is still a sheet and a point on it belongs to
  // one side only.
  if (!KrMGetThicknessValuesForThickenNew(body.Get(), s, r.materialSide, r.thickness, &front, &back)) {
    TWPrintMessage("KrMGetThicknessValuesForThickenNew");
    return TW_E_FAIL;
  }
  TWKernelArray<QZ_tag_t> sheetFaces, backFaces;
  int n = 0;
  TWSetCurrentFeatureName(TWWideString("_Thicken"));
  const int err =
      TW_QZ_BODY_thicken(body.Get(), front, back, kThickenTolerance, 0, &n, sheetFaces.out(), backFaces.out());
  TWClearCurrentFeatureName();
  if (err) return TW_E_FAIL;
  TW_BODY_save_to_file(body.Get(), "thkbody");
  int type = 0;
  if (QZ_BODY_ask_type(body.Get(), &type) != QZ_ERROR_no_errors || type != QZ_BODY_type_solid_c) return TW_E_FAIL;
  // The same rule as for open sections, starting from layer 1 as there is no base: thickness added
  // at the front gives 2, at the back 1.
  const int firstLayer = back < front ? 2 : 1;
  if (QZ_TOPOL_delete_redundant(body.Get()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  // The thickened layers meet the flats along B-curves that are straight rulings and corner arcs:
  // the unfold reads a bend's sides from straight edges, so they take their exact curves where
  // their faces stay sound (an edge left as it was is no failure).
  std::vector<int> edges;
  // The edges are listed after the redundant ones are gone, so no dead tag reaches the
  // simplification.
  if (TWAskKernelList(QZ_BODY_ask_edges, body.Get(), &edges) != QZ_ERROR_no_errors) return TW_E_FAIL;
  for (int e : edges)
    if (SimplifyEdgeCurveKeepingFacesSound(e) < 0) return TW_E_FAIL;
  TWTmat identity = TWMathIdentityTmat();
  std::vector<int> sources(sheetFaces.get(), sheetFaces.get() + n), offsets(backFaces.get(), backFaces.get() + n);
  TAG_LIST firstCaps, lastCaps;
  // The steps run left to right, layer attributes first, then the names of the layer faces, then
  // the caps, which are named with the first and last sections at hand, and last the face sides. A
  // failure at any of them drops the body, which has not been handed out yet.
  if (!TWSMPlaceSMAttributesOnFacePairs(0, n, sources.data(), offsets.data(), firstLayer, r.neutralFactor,
                                        r.thickness, &identity) ||
      !KrMNameThicknessFacePairs(n, sources.data(), offsets.data(), r.namingOwner, r.featureId, r.baseBody) ||
      !KrMNameLoftedFlangeCapAndSideFaces(body.Get(), n, sources.data(), offsets.data(), r.namingOwner, r.featureId,
                                          r.baseBody, &firstCaps, &lastCaps, true, &s[0], &s[r.count - 1]) ||
      !KrMRecordLoftedFlangeFaceSides(body.Get()))
    return TW_E_FAIL;
  if (r.result) *r.result = body.Release();
  // A flange handed out clears whatever the steps wrote on the way.
  setError(0);
  return TW_OK;
}
