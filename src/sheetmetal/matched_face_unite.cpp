/*
 * Unites two bodies with the kernel's boolean after finding out where their faces meet. One route
 * searches for a single touching pair and hands it to a body boolean as a matched region, with a
 * plain unite when there is none; the other collects the touching pairs and gives them to a face
 * boolean. Both search among the faces without the layer attribute. The first search widens its
 * tolerance step by step, and the tolerance that succeeds also sets that of the region.
 */
#include "sheetmetal/matched_face_unite.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/query_topology.h"
#include "kernelaccess/box_overlap.h"
#include "kernelaccess/face_coincidence.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/geometric_predicates.h"

namespace {

// The search multiplies its tolerance by 10 after each failed round, so it tries 1, 10 and 100
// times kCoincidenceTolerance.
constexpr int kTolerancesTried = 3;
// A pair the caller names is tested once, at the second of the tolerances tried for a search.
constexpr double kGivenPairTolerance = 10 * tw::kCoincidenceTolerance;

bool IsFace(int entity) {
  QZ_class_t klass = 0;
  return entity && QZ_ENTITY_ask_class(entity, &klass) == QZ_ERROR_no_errors && klass == QZ_CLASS_face;
}

// ok tells a failed listing from a body without such faces, since the vector is empty in both
// cases. The matched unite passes no ok, so for it a failed listing simply finds no pair.
std::vector<int> NonLayerFaces(int body, bool *ok = nullptr) {
  TAG_LIST faces;
  std::vector<int> out;
  const bool listed = query_topology(body, TWFaceClass, &faces) != 0;
  if (ok) *ok = listed;
  if (!listed) return out;
  for (int f : faces.to_vector())
    if (!TWSMHasSMLayerFaceAttribute(f, nullptr)) out.push_back(f);
  return out;
}

}  // namespace

// The kernel's own test comes first; a pair it does not call the same is then judged by its
// normals and distances. *sameSense is written only when 1 is returned.
int TWSMAreFacesCoincidentOrOpposed(int faceA, int faceB, double tolerance, int *sameSense) {
  QZ_FACE_is_coincident_o_t options{};
  options.o_t_version = 2;
  int result = 0;
  if (TWFaceCoincidence(faceA, faceB, tolerance, &options, &result) == QZ_ERROR_no_errors &&
      result == QZ_FACE_coi_same_c) {
    if (sameSense) *sameSense = 1;
    return 1;
  }
  double ca[3], cb[3], na[3], nb[3];
  if (!TWSMGetFaceUVBoxCentrePoint(faceA, ca) || !TWSMGetFaceUVBoxCentrePoint(faceB, cb) ||
      !TWGetFaceNormalAtPoint(faceA, ca, na) || !TWGetFaceNormalAtPoint(faceB, cb, nb))
    return 0;
  // The dot product is -1 for exactly opposite normals, so the sum is 0 there. A tolerance of 1e-7
  // leaves 1e-9, or normals about 4.5e-5 radians from opposite.
  if (std::fabs(na[0] * nb[0] + na[1] * nb[1] + na[2] * nb[2] + 1) > tolerance / 100 ||
      TWSMGetTopolDistance(faceA, faceB) > tolerance)
    return 0;
  const auto near = [&](const double p[3], int face) {
    return TWSMGetDistanceFromPointToTopol(TWPoint3{p[0], p[1], p[2]}, face) <= tolerance;
  };
  // One centre is enough, because a small face on a large one may lie far from the large face's
  // centre while its own centre is on it. Without this test, faces that touch merely along an edge
  // would pass.
  if (near(ca, faceB) || near(cb, faceA)) {
    if (sameSense) *sameSense = 0;
    return 1;
  }
  return 0;
}

int TWSMUniteWithMatchedFaces(int target, int tool, int targetFace, int toolFace, int style) {
  if (!IsFace(targetFace)) targetFace = 0;
  if (!IsFace(toolFace)) toolFace = 0;
  int a = 0, b = 0, same = 0;
  double t = tw::kCoincidenceTolerance;  // the search starts at exact coincidence
  if (targetFace && toolFace) {
    t = kGivenPairTolerance;
    if (TWSMAreFacesCoincidentOrOpposed(targetFace, toolFace, t, &same)) a = targetFace, b = toolFace;
  } else {
    const std::vector<int> targets = targetFace ? std::vector<int>{targetFace} : NonLayerFaces(target);
    const std::vector<int> tools = NonLayerFaces(tool);
    // Tolerance is the outer loop, so a tight pair late in the lists beats a loose one early in
    // them. The breaks skip the multiplication and leave t at the value that matched, which the
    // region needs below.
    for (int round = 0; round < kTolerancesTried; ++round) {
      for (int f : targets) {
        for (int g : tools)
          if (TWSMAreFacesCoincidentOrOpposed(f, g, t, &same)) {
            a = f, b = g;
            break;
          }
        if (a) break;
      }
      if (a) break;
      t *= 10;
    }
  }
  // Both records live outside the branch because options keeps pointers to them until the boolean
  // has run.
  QZ_boolean_match_region_t region{};
  QZ_boolean_matched_region_t matched{};
  QZ_BODY_boolean_o_t options = TWDefaultBooleanOptions();
  options.function = QZ_boolean_unite_c;
  options.merge_imprinted = QZ_LOGICAL_false;
  options.fence = QZ_boolean_fence_none_c;
  options.check_fa = QZ_boolean_check_fa_yes_c;
  options.default_tol = tw::kPointTolerance;
  options.max_tol = tw::kPointTolerance;
  if (a) {
    region.o_t_version = 1;
    region.regions[0] = a;
    region.regions[1] = b;
    region.match_type = same ? QZ_boolean_match_exact_c : QZ_boolean_match_overlap_c;
    // Ten times the tolerance that found the pair: one found at 1e-7 gives a region tolerance of
    // 1e-6.
    region.tolerance = 10 * t;
    TWInitBooleanMatchOptions(&matched);
    matched.n_match_regions = 1;
    matched.match_regions = &region;
    matched.match_style = style ? QZ_boolean_match_style_basic_c : QZ_boolean_match_style_relax_c;
    options.matched_region = &matched;
  }
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  const QZ_tag_t tools[1] = {tool};
  const int status = QZ_BODY_boolean_2(target, 1, tools, &options, tracking.Out(), results.Out());
  const int result = results->result;
  if (status != QZ_ERROR_no_errors) return status;
  return result == QZ_boolean_result_success_c ? 0 : result;
}

// Pairs are appended at equal indices of the two lists, which are not cleared first; a face that
// meets several others is listed once for each. After false the lists may hold part of the pairs.
bool TWSMFindCoincidentFacePairs(int bodyA, int bodyB, std::vector<int> *targets, std::vector<int> *tools) {
  bool okA = false, okB = false;
  const std::vector<int> facesA = NonLayerFaces(bodyA, &okA);
  const std::vector<int> facesB = NonLayerFaces(bodyB, &okB);
  if (!okA || !okB || !targets || !tools) return false;
  // Both tests pair only faces within the coincidence tolerance of each other: the part grows
  // with every feature, and only its faces near the other body need the kernel's tests.
  std::vector<QZ_BOX_t> boxesB(facesB.size());
  for (size_t i = 0; i < facesB.size(); ++i)
    if (QZ_TOPOL_find_box(facesB[i], &boxesB[i]) != QZ_ERROR_no_errors) return false;
  const auto apart = [](const QZ_BOX_t &a, const QZ_BOX_t &b) { return !TWBoxesMeet(a, b, kCoincidentPairTolerance); };
  QZ_FACE_is_coincident_o_t coincidence{};
  coincidence.o_t_version = 2;
  for (int f : facesA) {
    QZ_BOX_t boxA{};
    if (QZ_TOPOL_find_box(f, &boxA) != QZ_ERROR_no_errors) return false;
    for (size_t i = 0; i < facesB.size(); ++i) {
      const int g = facesB[i];
      if (apart(boxA, boxesB[i])) continue;
      int result = 0;
      if (TWFaceCoincidence(f, g, kCoincidentPairTolerance, &coincidence, &result) != QZ_ERROR_no_errors)
        return false;
      const bool coincident = result == QZ_FACE_coi_same_c || result == QZ_FACE_coi_opposed_c;
      if (!coincident && !TWSMAreFacesOpposedAndTouching(f, g)) continue;
      targets->push_back(f);
      tools->push_back(g);
    }
  }
  return true;
}

int TWSMUniteBodiesAtCoincidentFaces(int bodyA, int bodyB) {
  std::vector<int> targets, tools;
  if (!TWSMFindCoincidentFacePairs(bodyA, bodyB, &targets, &tools)) return TW_E_FAIL;
  if (targets.empty()) return TW_E_INVALIDARG;
  QZ_FACE_boolean_o_t options{};
  options.o_t_version = 16;
  options.function = QZ_boolean_unite_c;
  options.fence = QZ_boolean_fence_none_c;
  options.check_fa = QZ_boolean_check_fa_yes_c;
  options.default_tol = tw::kPointTolerance;
  options.max_tol = tw::kPointTolerance;
  options.imprint_complete_targ = options.imprint_complete_tool = 22780;
  options.blend_repair_targ = options.blend_repair_tool = 22832;
  options.nm_edge_repair = 22922;
  options.empty_result = 23160;
  options.sheet_mode = 23470;
  options.repair_mode = 23540;
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  if (TW_QZ_FACE_boolean_2(static_cast<int>(targets.size()), targets.data(), static_cast<int>(tools.size()), tools.data(),
                           &options, tracking.Out(), results.Out()) != QZ_ERROR_no_errors)
    return TW_E_FAIL;
  // A failed result is told apart from an error of the call by its status; other results pass if
  // exactly one body is left.
  if (results->result == QZ_boolean_result_failed_c) return TW_E_INVALIDARG;
  return results->n_bodies == 1 ? 0 : TW_E_FAIL;
}
