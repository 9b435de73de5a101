/*
 * Makes a lofted body through the kernel's loft or, for some feature types or on request, through
 * its sweep, and reports both in the form of a loft result. TWCreateLoftedBody prepares the
 * options, runs one of the two operations and then translates a failing status into a feature
 * error code and entities to show. The sweep borrows arrays that live only during the call, so its
 * options are cleared again after it. Two further functions finish lofts built as separate sheets:
 * they simplify and sew the sheets into one body and produce its track record.
 */
#include "loft/lofted_body.h"

#include <qz/qz_boolean.h>
#include <qz/qz_ext.h>
#include <qz/qz_local.h>

#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/wide_string.h"
#include "diagnostics/debug_body_save.h"
#include "diagnostics/kernel_call_names.h"
#include "featurecore/whole_body_operations.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_sweep.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "loft/curve_through_points.h"
#include "math/tolerances.h"
#include "sheetmetal/curve_simplify.h"

namespace {

// Reported through errorCode when a sweep of the straight kind gets a guide wire that is not a
// single edge.
constexpr int kBadSweepPath = 109;
// This kind and the guided one below are compared with the alignment in the sweep options and
// decide whether the path is passed on.
constexpr int kSweepStraightKind = 21562;
constexpr int kSweepGuidedKind = 21563;
constexpr int kGuideToken = 23260;
constexpr int kEndConditionToken = 23301;

// These feature types always take the sweep, whatever useSweep says, and they alone reach the
// version-dependent sweep branches.
bool IsSweepType(int type) { return type == 21 || type == 22 || type == 43; }

struct StatusCode {
  int status;
  int code;
  bool matches;  // the matched vertices show where the loft failed
};
// Loft and sweep statuses share this table, so one lookup serves both. Status 21555, for example,
// gives code 57 and shows the matched vertices. A status that is not listed leaves errorCode as
// the caller set it.
constexpr StatusCode kStatusCodes[] = {
    {21551, 116, false}, {21581, 116, false}, {21552, 191, false}, {21553, 117, false}, {21554, 118, false},
    {21586, 118, false}, {21555, 57, true},   {21587, 57, true},   {21556, 176, true},  {21588, 176, true},
    {21557, 174, false}, {21589, 174, false}, {21558, 177, false}, {21559, 180, true},  {21595, 180, true},
    {22000, 181, false}, {22002, 119, false}, {22004, 194, false}, {21582, 106, false}, {21583, 107, false},
    {21584, 120, false}, {21585, 121, false}, {21590, 108, false}, {21591, 124, false}, {21592, 105, false},
    {21593, 122, false}, {21594, 123, false}, {22001, 186, false}, {22003, 182, false},
};

// Does nothing for body 0, so callers may pass the body of a failed result without testing it.
void AddFacesAndEdges(int body, TAG_LIST *faults) {
  if (!body || !faults) return;
  TAG_LIST faces, edges;
  if (query_topology(body, TWFaceClass, &faces)) faults->add(faces);
  if (query_topology(body, TWEdgeClass, &edges)) faults->add(edges);
}

// Each matched pair, and a wire along a curve through the two vertices and their midpoint.
void AddMatchedPairs(const QZ_BODY_make_lofted_body_o_t &options, TAG_LIST *faults) {
  for (int s = 0; s < options.n_matches; ++s) {
    const QZ_vertex_matches_t &set = options.matches[s];
    for (int k = 0; k < set.n_pairs; ++k) {
      const QZ_vertex_pair_t &pair = set.pairs[k];
      // The vertices are added before anything that can fail, so a pair is still shown when its
      // connecting wire cannot be made.
      faults->add(pair.vertex);
      faults->add(pair.matched_vertex);
      double a[3], b[3];
      if (TWGetVertexPointChecked(pair.vertex, a) || TWGetVertexPointChecked(pair.matched_vertex, b)) continue;
      const TWPoint3 p[3] = {TWPointFrom(a), TWMidpoint(TWPointFrom(a), TWPointFrom(b)), TWPointFrom(b)};
      int curve = 0;
      // This function answers 1 for success, unlike the kernel calls around it, which answer 0.
      if (KrMMakeCurveThroughPoints(3, p, nullptr, &curve) != 1 || !curve) continue;
      QZ_INTERVAL_t interval{};
      QZ_tag_t wire = 0;
      const QZ_tag_t along[1] = {static_cast<QZ_tag_t>(curve)};
      if (QZ_CURVE_ask_interval(curve, &interval) == 0 && QZ_CURVE_make_wire_body(1, along, &interval, &wire) == 0 &&
          wire)
        faults->add(wire);
    }
  }
}

// The one section's edges turned to run away from its start vertex.
int OrientSingleSection(int start) {
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<QZ_logical_t> against;
  if (int err = QZ_VERTEX_ask_oriented_edges(start, edges.count_out(), edges.out(), against.out())) return err;
  if (edges.count() == 0) return KrMLoftBadInput;
  int from = 0;
  // At the end of an open section only one edge meets the start, and it is reversed if it runs the
  // wrong way.
  if (edges.count() == 1) {
    from = edges[0];
    if (against[0])
      if (int err = QZ_EDGE_reverse(from)) return err;
  } else {
    // Where several edges meet, nothing is reversed: the first of the first two whose flag is
    // clear leads. If both flags are set there is no edge to follow.
    for (int k = 0; k < 2 && !from; ++k)
      if (!against[k]) from = edges[k];
    if (!from) return KrMLoftBadInput;
  }
  // The rest of the section takes its direction from this one edge. The section itself is changed,
  // not a copy.
  return QZ_EDGE_propagate_orientation(from);
}

}  // namespace

void KrMFreeLoftVertexMatchSets(KrMLoftVertexMatchSets *sets) {
  if (!sets) return;
  // The pair arrays go first, because the pointers to them are stored in the outer array.
  for (int i = 0; sets->sets && i < sets->count; ++i) TWReleaseKernelArrays(sets->sets[i].pairs);
  TWReleaseKernelArrays(sets->sets);
  sets->count = 0;
}

// Higher versions get newer behaviour in steps, and the two tokens switch at different versions:
// version 6 gives 22520 and 22770, version 15 gives 22521 and 22771, and version 17 gives 22523
// and 22771.
void KrMLoftVersionTokens(unsigned version, int *update, int *versionToken) {
  *update = version < 7 ? 22520 : (version < 17 ? 22521 : 22523);
  *versionToken = version < 13 ? 22770 : 22771;
}

// Answers 0, a kernel error or the failing loft or sweep status itself. The caller's loft options
// are copied and stay unchanged, while sweepOptions and pathVertices are modified in place. The
// error code is written only for a status found in the table or a guide wire unfit for a straight
// sweep.
int TWCreateLoftedBody(unsigned version, int *errorCode, int n, const QZ_tag_t *sections, const QZ_tag_t *startVertices,
                       const QZ_BODY_make_lofted_body_o_t *loftOptions, QZ_BODY_lofted_r_t *results,
                       const char *useSweep, int featureType, const QZ_tag_t *const *sectionVertices,
                       TAG_LIST *pathVertices, QZ_BODY_make_swept_body_2_o_t *sweepOptions, TAG_LIST *faults) {
  if (!loftOptions || !results || n < 1 || !sections) return KrMLoftBadInput;
  const bool sweepType = IsSweepType(featureType);
  // Only the first byte of useSweep counts, and it must be the value 1, not the character.
  const bool sweep = sweepType || (useSweep && *useSweep == 1);
  QZ_BODY_make_lofted_body_o_t options = *loftOptions;
  KrMLoftVersionTokens(version, &options.update, &options.version_token);

  // With one section there is no second one to give a direction, so the edges are oriented from
  // the first section vertex, which therefore has to be supplied.
  if (n == 1) {
    if (!sectionVertices || !sectionVertices[0]) {
      TWTraceError(0, 0, KrMLoftBadInput, nullptr, __FILE__, __LINE__, "TWCreateLoftedBody");
      return KrMLoftBadInput;
    }
    if (int err = OrientSingleSection(sectionVertices[0][0])) {
      TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "TWCreateLoftedBody");
      return err;
    }
  }

  int status = 0;
  if (!sweep) {
    TWSetCurrentFeatureName(TWWideString("_loft"));
    const int err = TW_QZ_BODY_make_lofted_body(n, sections, startVertices, &options, results);
    TWClearCurrentFeatureName();
    // Faults are collected for a kernel error as well as for a bad status, and before the return
    // below, since the caller has no other way to see what failed.
    if ((err || results->status != QZ_loft_status_ok_c) && faults) {
      if (results->fault) faults->add(results->fault);
      AddFacesAndEdges(results->body, faults);
    }
    if (err) {
      TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "TWCreateLoftedBody");
      return err;
    }
    status = results->status;
  } else {
    // The sweep needs a path, which is the first guide wire, and the vertices at which the
    // sections meet it.
    if (!sweepOptions || !sectionVertices || !sectionVertices[0] || options.n_guide_wires < 1) {
      TWTraceError(0, 0, KrMLoftBadInput, nullptr, __FILE__, __LINE__, "TWCreateLoftedBody");
      return KrMLoftBadInput;
    }
    const QZ_tag_t path = options.guide_wires[0];
    // The first row of section vertices belongs to the path and holds one vertex per section.
    std::vector<QZ_tag_t> profileVertices(sectionVertices[0], sectionVertices[0] + n);
    // The vertex at the first section is not to count as a bend, so it leaves the list before the
    // bends are collected.
    if (pathVertices) pathVertices->remove(profileVertices[0]);
    // Matches already in the sweep options stay unless the loft options bring their own. The array
    // is borrowed, not copied.
    if (options.n_matches > 0) {
      sweepOptions->n_matches = options.n_matches;
      sweepOptions->matches = options.matches;
    }
    sweepOptions->simplify = QZ_sweep_simplify_no_c;
    sweepOptions->flag_1 = 0;
    // The path's bends: the vertices of the list with more than one edge, its open ends left out.
    std::vector<QZ_tag_t> bends;
    if (pathVertices && pathVertices->valid_count() > 0) {
      int open = 0, a = 0, b = 0;
      if (TWisOpenWire(path, &open, &a, &b) == 0 && open) {
        pathVertices->remove(a);
        pathVertices->remove(b);
      }
      // Removed entries may leave empty places, which is why the loop runs over the full count and
      // skips null tags.
      for (int i = 0; i < pathVertices->count(); ++i) {
        const int v = (*pathVertices)[i];
        TWKernelArray<QZ_tag_t> at;
        TWKernelArray<QZ_logical_t> orients;
        if (v && QZ_VERTEX_ask_oriented_edges(v, at.count_out(), at.out(), orients.out()) == 0 && at.count() > 1)
          bends.push_back(v);
      }
      if (!bends.empty()) {
        // The options receive a pointer into the vector, which is declared outside this block so
        // that it lives until the kernel call is done.
        sweepOptions->n_path_vertices = static_cast<int>(bends.size());
        sweepOptions->path_vertices = bends.data();
      }
    }
    const int m = options.n_guide_wires;
    // From version 35 on, a sweep type with three guide wires passes all of them as guides.
    const bool allGuides = sweepType && version >= 35 && m == 3;
    std::vector<QZ_tag_t> guides;
    std::vector<KrMSweepGuideRecord> guideRecords;
    if (m > 1) {
      // Two wires are both guides, the path included. With three, version 34 passes wires 1 and 2
      // only, while a sweep type at version 35 passes 0, 1 and 2. A single wire is just the path.
      const int first = (m == 2 || allGuides) ? 0 : 1;
      for (int j = first; j < m; ++j) {
        guides.push_back(options.guide_wires[j]);
        // Each guide has its own row of n section vertices, so sectionVertices must hold a row for
        // every guide wire passed. The record only points to the row.
        guideRecords.push_back(KrMSweepGuideRecord{.vertices = sectionVertices[j],
                                                   .count = n,
                                                   .token = kGuideToken,
                                                   .reserved = {0, 0, 0, 0}});
      }
      sweepOptions->n_guides = static_cast<int>(guides.size());
      sweepOptions->guides = guides.data();
      sweepOptions->guide_records = guideRecords.data();
    }
    const KrMSweepProfileCondition conditions[2] = {{kEndConditionToken, 1.0}, {kEndConditionToken, 1.0}};
    // The conditions apply to the first and the last section: with four sections, profiles 0 and
    // 3.
    const int conditionProfiles[2] = {0, n - 1};
    // Only periodic sweeps of more than one section get end conditions, and only for the sweep
    // types from version 26 on.
    if (sweepType && version >= 26 && n > 1 && options.periodic == QZ_PARAM_periodic_yes_c) {
      sweepOptions->n_conditions = 2;
      sweepOptions->conditions = conditions;
      sweepOptions->condition_profiles = conditionProfiles;
    }
    // The section edges are noted here for the tracking pass after the sweep, which leaves all
    // other originals alone.
    TAG_LIST sectionEdges;
    for (int i = 0; i < n; ++i) {
      TAG_LIST edges;
      if (query_topology(sections[i], TWEdgeClass, &edges)) sectionEdges.add(edges);
    }
    const int kind = sweepOptions->alignment;
    if (kind == kSweepStraightKind) {
      for (int j = 0; j < m; ++j) {
        TAG_LIST edges;
        if (!query_topology(options.guide_wires[j], TWEdgeClass, &edges) || edges.valid_count() != 1) {
          if (errorCode) *errorCode = kBadSweepPath;
          return KrMLoftBadInput;
        }
      }
    }
    // Without a path the guides alone lead the sweep, and the profile vertices are dropped with it
    // because they lie on the path.
    const bool noPath = kind == kSweepStraightKind || (kind == kSweepGuidedKind && sweepType && version >= 35);
    QZ_BODY_swept_r_t swept{};
    TWSetCurrentFeatureName(TWWideString("_sweep2"));
    const int err = TW_QZ_BODY_make_swept_body_2(n, sections, noPath ? 0 : path,
                                                 noPath ? nullptr : profileVertices.data(), sweepOptions, &swept);
    TWClearCurrentFeatureName();
    // The options point at this call's arrays no longer.
    sweepOptions->path_vertices = nullptr;
    sweepOptions->n_path_vertices = 0;
    sweepOptions->guides = nullptr;
    sweepOptions->guide_records = nullptr;
    sweepOptions->n_guides = 0;
    sweepOptions->conditions = nullptr;
    sweepOptions->condition_profiles = nullptr;
    sweepOptions->n_conditions = 0;
    if (err) {
      (void)QZ_BODY_swept_r_f(&swept);
      TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "TWCreateLoftedBody");
      return err;
    }
    if (swept.status == QZ_sweep_status_ok_c) {
      results->status = QZ_loft_status_ok_c;
      results->body = swept.body;
      results->tracking = swept.tracking;
      // The body and the tracking now belong to results. Emptying them here keeps the release of
      // swept at the end from freeing what the caller has just received.
      swept.tracking = QZ_TOPOL_track_r_t{};
      swept.body = 0;
      // A section edge that lies away from its product made nothing of it.
      QZ_range_o_t range{};
      for (int r = 0; r < results->tracking.n_track_records; ++r) {
        QZ_TOPOL_track_record_t &rec = results->tracking.track_records[r];
        for (int p = 0; p < rec.n_product_topols; ++p)
          for (int o = 0; o < rec.n_original_topols; ++o) {
            const QZ_tag_t source = rec.original_topols[o];
            // An original already set to 0 for an earlier product of the same record is skipped,
            // so one distant product is enough to drop it for the whole record.
            if (!source || sectionEdges.find(source) < 0) continue;
            QZ_range_r_t got{};
            if (int rangeErr = QZ_TOPOL_range(source, rec.product_topols[p], &range, &got)) {
              (void)QZ_BODY_swept_r_f(&swept);
              return rangeErr;
            }
            // The entry becomes 0 but the number of originals stays the same, so readers of the
            // tracking must expect null tags.
            if (got.distance > tw::kMeasuredPointTolerance) rec.original_topols[o] = 0;
          }
      }
    } else {
      // The sweep's status is stored in the loft result unchanged, and the status table below
      // knows both kinds.
      results->status = swept.status;
      if (faults) {
        for (int i = 0; i < swept.n_faults; ++i) faults->add(swept.faults[i]);
        AddFacesAndEdges(swept.body, faults);
      }
    }
    (void)QZ_BODY_swept_r_f(&swept);
    status = results->status;
  }

  if (status != QZ_loft_status_ok_c) {
    for (const StatusCode &s : kStatusCodes)
      if (s.status == status) {
        if (errorCode) *errorCode = s.code;
        if (s.matches && faults) AddMatchedPairs(options, faults);
      }
    TWTraceError(0, 0, status, nullptr, __FILE__, __LINE__, "TWCreateLoftedBody");
    return status;
  }
  TW_BODY_save_to_file(results->body, "loftnaked");
  return TW_OK;
}

int KrMSewLoftBodies(const std::vector<int> &bodies, int preferredType, int *body) {
  // The single bound belongs to the single iteration requested below; a higher number of
  // iterations needs as many bounds.
  const double bounds[1] = {tw::kOperationTolerance};
  const QZ_BODY_sew_bodies_o_t options{.o_t_version = 6,
                                       .set_global_tolerance = 0,
                                       .prefered_body_type = preferredType,
                                       .duplicate_removal = QZ_BODY_sewing_remove_poss_c,
                                       .allow_disjoint_result = 1,
                                       .sew_check = 24190,
                                       .sew_repair = 24240,
                                       .number_of_iterations = 1,
                                       .iteration_bounds = bounds};
  std::vector<QZ_tag_t> in(bodies.begin(), bodies.end());
  TWKernelArray<QZ_tag_t> sewn;
  if (int err = QZ_BODY_sew_bodies(static_cast<int>(in.size()), in.data(), tw::kOperationTolerance, &options,
                                   sewn.count_out(), sewn.out()))
    return err;
  // The kernel may succeed and still return several bodies or none. Only exactly one counts as
  // sewn, and otherwise the output stays untouched.
  if (sewn.count() != 1) return KrMLoftSewFailed;
  *body = sewn[0];
  return TW_OK;
}

int KrMGetLoftedBodyFromLoftResult(KrMLoftResult *result, const KrMLoftOriginTable *table1,
                                   const KrMLoftOriginTable *table2, TAG_LIST *startCaps, TAG_LIST *endCaps,
                                   KrMLoftSweepTrackRecord **track, int *body) {
  *body = 0;
  if (!result) return KrMLoftBadInput;
  // The track record is made first, from the faces in the result, and when that fails nothing has
  // been changed in the sheets yet.
  if (int err = KrMMakeLoftSweepTrackRecord(table1, table2, result->faces, track, startCaps, endCaps)) return err;
  // Every later failure goes through here, so the caller never keeps a track record without a
  // body. An error of 0, as from a missing sheet, becomes KrMLoftSewFailed.
  auto fail = [&](int err) {
    KrMFreeLoftSweepTrackRecord(track);
    return err ? err : KrMLoftSewFailed;
  };
  int made = 0;
  if (!result->sheets.empty()) {
    // Edges are simplified on each sheet before the sewing, so that the sewing works on the
    // simplified edges.
    for (int sheet : result->sheets)
      if (int err = KrMSimplifyBodyEdges(sheet)) return fail(err);
    made = result->sheets[0];
    // A lone sheet is already the body and is not sewn.
    if (result->sheets.size() > 1)
      if (int err = KrMSewLoftBodies(result->sheets, QZ_BODY_sewing_any_c, &made)) return fail(err);
    // The sheets have gone into the body, so the result must not name them any longer.
    result->sheets.clear();
  } else {
    // The sheet moves out of the result in the same way, leaving 0 behind. It may have been 0 from
    // the start, which the test below turns into a failure.
    made = result->singleSheet;
    result->singleSheet = 0;
  }
  if (!made) return fail(KrMLoftSewFailed);
  TWKernelArray<QZ_tag_t> simplified;
  // The geometry is simplified in place, on the finished body. The returned list is not used and
  // is freed with its wrapper.
  if (int err = QZ_BODY_simplify_geom(made, 1, simplified.count_out(), simplified.out())) return fail(err);
  *body = made;
  return TW_OK;
}
