/*
 * Unites kernel bodies into one and imprints a face's edge curves into a new minimum body.
 * TWSMUniteBodyLists first tries one plain union of everything; if pieces stay apart,
 * UnitePairwise joins touching bodies two at a time, passing the touching attributed faces as
 * matched regions. The face-pair functions use the same matched-region mechanism for two bodies
 * whose pairs are given or found by coincidence. All the unions share UniteOptions, and success
 * requires a single result body, since the kernel may finish without error and still leave
 * several.
 */
#include "sheetmetal/body_unions.h"

#include <qz/qz.h>
#include <qz/qz_boolean.h>

#include <cstdio>

#include "base/common.h"
#include "base/kernel_array.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/sm_distances.h"
#include "diagnostics/services.h"

namespace {

// An upper limit on the matched pairs handed to one union. Once it is reached both face loops
// stop, and further touching pairs are simply not passed.
constexpr int kMaxMatchedRegions = 64;

QZ_BODY_boolean_o_t UniteOptions(int merge) {
  QZ_BODY_boolean_o_t o = TWDefaultBooleanOptions();
  o.function = QZ_boolean_unite_c;
  o.merge_imprinted = merge ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  o.fence = QZ_boolean_fence_none_c;
  // Pieces the union leaves apart must show as separate bodies: a single body holding disjoint
  // lumps would pass for a successful union.
  o.allow_disjoint = QZ_LOGICAL_true;
  o.check_fa = QZ_boolean_check_fa_yes_c;
  o.default_tol = tw::kOperationTolerance;
  o.max_tol = 0.0;
  return o;
}

// The bound is left open and only the tolerance is set, so a range is also found for topology far
// apart; the distance test in Touching makes the decision.
QZ_range_o_t TouchRangeOptions() {
  QZ_range_o_t o = TWSMMinimumRangeOptions(QZ_range_bound_none_c, 0.0);
  o.tolerance = tw::kOperationTolerance;
  o.have_tolerance = QZ_LOGICAL_true;
  return o;
}

// 0 with *touching; the kernel's code when the range cannot be asked.
int Touching(int a, int b, bool *touching) {
  const QZ_range_o_t options = TouchRangeOptions();
  QZ_range_r_t range{};
  // Takes any topology, so the same helper serves for whole bodies and for single faces. On an
  // error *touching is left as it was.
  const int err = QZ_TOPOL_range(a, b, &options, &range);
  if (err) return err;
  *touching = range.result == QZ_range_result_found_c && range.distance <= tw::kOperationTolerance;
  return 0;
}

// Unites F and G with the matched regions; the one result body, or 0.
int UnitePair(int f, int g, const std::vector<QZ_boolean_match_region_t> &regions, int merge, int booleanVersion) {
  QZ_boolean_matched_region_t matched{};
  TWInitBooleanMatchOptions(&matched);
  // The kernel structure only points at the vector's storage and at the local matched record, so
  // both must stay alive and unchanged until the boolean returns.
  matched.n_match_regions = static_cast<int>(regions.size());
  matched.match_regions = regions.empty() ? nullptr : regions.data();
  QZ_BODY_boolean_o_t options = UniteOptions(merge);
  options.matched_region = &matched;
  TWKernelArray<int> result;
  if (TW_QZ_BODY_boolean_by_version(f, 1, &g, &options, booleanVersion, result.count_out(), result.out()) != 0)
    return 0;
  // Several bodies count as failure here: the pair was chosen because it touches, and the caller
  // needs one body to carry on with.
  return result.count() == 1 ? result[0] : 0;
}

QZ_boolean_match_region_t Match(int a, int b) {
  QZ_boolean_match_region_t m{};
  m.o_t_version = 1;
  // The first region belongs to the target body and the second to the tool. Callers must pass the
  // faces in that order.
  m.regions[0] = a;
  m.regions[1] = b;
  m.match_type = QZ_boolean_match_overlap_c;
  m.tolerance = tw::kOperationTolerance;
  return m;
}

// Joins the result bodies two at a time, each with a body that touches it. 0, or 0x80004005.
int UnitePairwise(TAG_LIST &results, int merge, int booleanVersion, int *target) {
  // Each pass takes two bodies out and puts one in, so three pieces need two passes and the loop
  // is sure to end.
  while (results.valid_count() >= 2) {
    results.reset();
    const int f = results.next();
    int g = 0;
    // Partners are sought only for the first body. If it touches none of the others the whole join
    // fails, as it could never become part of a single body.
    for (int candidate = results.next(); candidate && !g; candidate = results.next()) {
      bool touching = false;
      if (Touching(f, candidate, &touching)) return TW_E_FAIL;
      if (touching) g = candidate;
    }
    if (!g) return TW_E_FAIL;

    TAG_LIST facesF, facesG;
    if (TWSMGetFABAttributedFaces(&facesF, f) || TWSMGetFABAttributedFaces(&facesG, g)) return TW_E_FAIL;
    std::vector<QZ_boolean_match_region_t> regions;
    facesF.reset();
    // Every attributed face of F is measured against those of G, up to the limit. With no touching
    // pair the list stays empty and the union runs without matched regions.
    for (int j = facesF.next(); j && regions.size() < kMaxMatchedRegions; j = facesF.next()) {
      facesG.reset();
      for (int k = facesG.next(); k && regions.size() < kMaxMatchedRegions; k = facesG.next()) {
        bool touching = false;
        if (Touching(j, k, &touching)) return TW_E_FAIL;
        if (touching) regions.push_back(Match(j, k));
      }
    }
    const int united = UnitePair(f, g, regions, merge, booleanVersion);
    if (!united) return TW_E_FAIL;
    // Both tags are removed before the result is added, because the result may carry the tag of f;
    // removing afterwards would drop it again.
    results.remove(f);
    results.remove(g);
    results.add(united);
  }
  results.reset();
  *target = results.next();
  return TW_OK;
}

}  // namespace

PartOutcome TWSMUniteBodyLists(TAG_LIST *bodiesA, TAG_LIST *bodiesB, int merge, int featureType,
                               unsigned computeVersion, int *target) {
  PartOutcome outcome;
  bodiesA->reset();
  bodiesB->reset();
  // The number of tools, which is all bodies but the target. At zero or below there is at most one
  // body, which is returned as it is, or 0 for none.
  const int n = bodiesA->valid_count() + bodiesB->valid_count() - 1;
  if (n <= 0) {
    *target = bodiesB->valid_count() ? bodiesB->next() : (bodiesA->valid_count() ? bodiesA->next() : 0);
    return outcome;
  }
  int t = 0;
  // A preferred target is honoured only if it is in one of the lists. It is then removed from the
  // caller's list, so that the kernel is not given one body as both target and tool.
  if (*target && bodiesA->find(*target) >= 0) {
    t = *target;
    bodiesA->remove(t);
  } else if (*target && bodiesB->find(*target) >= 0) {
    t = *target;
    bodiesB->remove(t);
  } else {
    // Taken from the iteration, so that it is not used as a tool as well.
    t = bodiesA->valid_count() ? bodiesA->next() : bodiesB->next();
  }
  // For A = {a1, a2} and B = {b1} with no preference, a1 becomes the target and the tools are a2
  // and b1.
  std::vector<int> tools;
  for (TAG_LIST *list : {bodiesA, bodiesB})
    for (int b = list->next(); b && static_cast<int>(tools.size()) < n; b = list->next())
      if (b != t) tools.push_back(b);

  const int booleanVersion = TWGetBooleanVersionForFeature(&featureType, &computeVersion, 0);
  // The first attempt has no matched regions, which spares the face-by-face distance checks when a
  // plain union is enough.
  const QZ_BODY_boolean_o_t options = UniteOptions(merge);
  TWKernelArray<int> result;
  if (TW_QZ_BODY_boolean_by_version(t, static_cast<int>(tools.size()), tools.data(), &options, booleanVersion,
                                    result.count_out(), result.out()) != 0)
    return KrMSetOutcome(TW_E_FAIL);
  if (result.count() == 1) {
    *target = result[0];
    return outcome;
  }
  if (result.count() == 0) return outcome;
  // The pieces are now the result bodies of the first union, no longer the inputs, so the pairwise
  // join starts from these.
  TAG_LIST remaining;
  remaining.add(result.get(), result.count());
  int united = 0;
  // On failure *target keeps its incoming value; it is overwritten only once a single body exists.
  if (UnitePairwise(remaining, merge, booleanVersion, &united) != TW_OK) return KrMSetOutcome(TW_E_FAIL);
  *target = united;
  return outcome;
}

int TWSMGetFABAttributedFaces(TAG_LIST *faces, int body) {
  // Emptied before the query, so an error leaves an empty list rather than the faces of an earlier
  // body.
  faces->purge();
  TWKernelArray<int> all;
  const int err = QZ_BODY_ask_faces(body, all.count_out(), all.out());
  if (err) return err;
  for (int i = 0; i < all.count(); ++i) {
    int attribute = 0;
    // The kernel lists a face of a body once, so the duplicate check can be skipped.
    if (TWSMGetFABAttributeTag(all[i], &attribute)) faces->add_no_check(all[i]);
  }
  return 0;
}

int TWSMUniteBodiesAlongFacePairs(int bodyA, int bodyB, const std::vector<std::pair<int, int>> &pairs) {
  std::vector<QZ_boolean_match_region_t> regions;
  // The pair order has to match the boolean below, where A is the target and B the tool.
  for (const auto &[a, b] : pairs) regions.push_back(Match(a, b));
  QZ_boolean_matched_region_t matched{};
  TWInitBooleanMatchOptions(&matched);
  matched.n_match_regions = static_cast<int>(regions.size());
  matched.match_regions = regions.data();
  QZ_BODY_boolean_o_t options = UniteOptions(0);
  options.matched_region = &matched;
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
  const int code = TW_QZ_BODY_boolean_2(bodyA, 1, &bodyB, &options, tracking.Out(), results.Out());
  // The code is tested first, so the result record is read only after a call that succeeded. A
  // zero code alone is not enough: the boolean can report failure in its result or leave two
  // bodies.
  const bool ok = code == 0 && results->result != QZ_boolean_result_failed_c && results->n_bodies == 1;
  return ok ? TW_OK : TW_E_FAIL;
}

int TWSMUniteBodiesAtCoincidentNonSMFaces(int bodyA, int bodyB) {
  TWKernelArray<int> facesA, facesB;
  if (QZ_BODY_ask_faces(bodyA, facesA.count_out(), facesA.out()) ||
      QZ_BODY_ask_faces(bodyB, facesB.count_out(), facesB.out()))
    return TW_E_FAIL;
  // A face counts as sheet metal with either attribute; such faces are left out on both sides
  // before the costlier coincidence test.
  auto isSheetMetal = [](int face) {
    return TWSMHasSMFaceAttribute(face, nullptr) || TWSMHasSMBendAttribute(face, nullptr);
  };
  std::vector<std::pair<int, int>> pairs;
  for (int i = 0; i < facesA.count(); ++i) {
    if (isSheetMetal(facesA[i])) continue;
    for (int j = 0; j < facesB.count(); ++j) {
      if (isSheetMetal(facesB[j])) continue;
      // There is no stop at the first match, so one face of A can be paired with several faces of
      // B.
      if (TWSMAreFacesCoincident(facesA[i], facesB[j], tw::kLinearTolerance)) pairs.emplace_back(facesA[i], facesB[j]);
    }
  }
  // Ends here with its own code, so the caller can tell that there is nothing to glue from a union
  // that failed.
  if (pairs.empty()) return TW_E_INVALIDARG;
  return TWSMUniteBodiesAlongFacePairs(bodyA, bodyB, pairs);
}

int TWSMImprintFaceEdgesOnBody(int face, int *body) {
  TWKernelArray<int> edges;
  int err = QZ_FACE_ask_edges(face, edges.count_out(), edges.out());
  if (err) {
    TWPrintMessage("Error: failed QZ_FACE_ask_edge in %s: %d\n", __FILE__, __LINE__);
    return TW_E_FAIL;
  }
  // The minimum body starts at the first edge's start, so that the imprinted curves join it.
  QZ_VECTOR_t origin{{0, 0, 0}};
  QZ_VECTOR_t ends[2];
  // If the face has no edges, or the first cannot be read, the body starts at the coordinate
  // origin.
  if (edges.count() > 0) {
    int curve = 0, klass = 0;
    QZ_INTERVAL_t interval{};
    QZ_logical_t sense = 0;
    if (QZ_EDGE_ask_geometry(edges[0], QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense) == 0) origin = ends[0];
  }
  int point = 0;
  if ((err = QZ_POINT_create(reinterpret_cast<const QZ_POINT_sf_t *>(&origin), &point)) ||
      (err = QZ_POINT_make_minimum_body(point, body))) {
    TWPrintMessage("Error: failed CRMINO in %s: %d\n", __FILE__, __LINE__);
    return TW_E_FAIL;
  }
  TWKernelArray<int> regions;
  if (QZ_BODY_ask_regions(*body, regions.count_out(), regions.out())) {
    TWPrintMessage("Could not get region from body");
    return TW_E_FAIL;
  }
  // The imprint expects a body with a single region, so anything else is refused before curves are
  // added.
  if (regions.count() > 1) {
    TWPrintMessage("More than one region in body");
    return TW_E_FAIL;
  }
  // Curves imprinted into a minimum body form wire topology, which needs general topology enabled.
  // The setting is switched on only for the loop below.
  CTWGeneralTopology general(QZ_LOGICAL_true);
  if (!general.ok()) {
    TWPrintMessage("Error: failed to switch general topology on in %s: %d\n", __FILE__, __LINE__);
    return TW_E_FAIL;
  }
  int status = TW_OK;
  // A failure ends the loop through status instead of returning, so the setting is still restored.
  // The interval limits each imprint to the edge's own part of its curve.
  for (int i = 0; i < edges.count() && status == TW_OK; ++i) {
    int curve = 0, klass = 0;
    QZ_INTERVAL_t interval{};
    QZ_logical_t sense = 0;
    if (QZ_EDGE_ask_geometry(edges[i], QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense) ||
        QZ_BODY_imprint_curve(*body, curve, interval.value[0], interval.value[1], nullptr, nullptr, nullptr, nullptr))
      status = TW_E_FAIL;
  }
  // Restored explicitly because a failed restore must turn the result into an error.
  if (general.Restore()) status = TW_E_FAIL;
  if (status != TW_OK) return status;
  TW_BODY_save_to_file(*body, "WireBody");
  return TW_OK;
}
