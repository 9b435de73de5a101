/*
 * Chooses which face sets of a boolean's identify result survive, reading the mark, keep and
 * delete attributes that were put on faces and edges beforehand. The marking functions here put
 * the mark on profile edges and carry it over to the edges made from them; the selectors then read
 * it back per set, per edge or through neighbouring faces, and return the chosen faces in kernel
 * memory that the caller must free. Around this sit helpers that pair imprinted topology for the
 * boolean, translate its status, classify a body against a tool, imprint curves with naming data
 * and write the boolean's input to a text report.
 */
#include "material/face_sets.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "material/kernel_lists.h"

#include <qz/qz.h>

#include <cfloat>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <string>

#include "base/common.h"
#include "base/kernel_array.h"
#include "diagnostics/debug_body_save.h"
#include "diagnostics/problem_report.h"
#include "diagnostics/report_files.h"
#include "base/query_topology.h"
#include "featurecore/working_attributes.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "moniker/material_services.h"
#include "moniker/sm_attribute_defs.h"
#include "os/os.h"

namespace {

// A view into the kernel's result that owns nothing, so it must not outlive that result.
struct Group {
  int count;
  const QZ_faceset_t *sets;
};
// The selectors choose from the kept sets of the tool; the dropped ones serve only as evidence
// about their neighbours or marks.
Group CandidateSets(const QZ_BODY_identify_facesets_r_t *r) { return {r->n_tool_kept, r->tool_kept}; }
Group OtherSets(const QZ_BODY_identify_facesets_r_t *r) { return {r->n_tool_dropped, r->tool_dropped}; }

// A missing definition or a failed query reads as "does not have it", so callers of this test
// cannot tell an error from an absent attribute.
bool SetHas(const QZ_faceset_t &set, int definition) {
  int found = 0;
  return definition && TWDoEntitiesHaveAttribute(set.faces, set.n_faces, definition, &found) == 0 && found;
}
bool SetEdgesHave(const QZ_faceset_t &set, int definition) {
  int found = 0;
  return definition && TWDoEdgesOfEntitiesHaveAttribute(set.n_faces, set.faces, definition, &found) == 0 && found;
}
bool HasAttribute(int entity, int definition) {
  QZ_tag_t attrib = 0;
  return definition && QZ_ENTITY_ask_first_attrib(entity, definition, &attrib) == 0 && attrib;
}

// Faces next to the set's faces; false when a query fails.
bool Neighbours(const QZ_faceset_t &set, TAG_LIST *out) {
  // Faces of one set can border each other, so the list may also hold members of the set itself.
  for (int i = 0; i < set.n_faces; ++i) {
    TAG_LIST around;
    if (!query_topology(set.faces[i], TWFaceClass, &around)) return false;
    out->add(around);
  }
  return true;
}

// Kernel copy of the faces; the caller owns it.
int Hand(const std::vector<int> &faces, int *count, int **out) {
  *count = 0;
  *out = nullptr;
  // Choosing nothing is a success with count 0 and a null array, so callers must look at the count
  // before they use the pointer.
  if (faces.empty()) return 0;
  void *memory = nullptr;
  const int status = QZ_MEMORY_alloc(sizeof(int) * faces.size(), &memory);
  if (status) return status;
  *out = static_cast<int *>(memory);
  for (std::size_t i = 0; i < faces.size(); ++i) (*out)[i] = faces[i];
  *count = static_cast<int>(faces.size());
  return 0;
}

bool AnyIn(const QZ_faceset_t &set, const TAG_LIST &list) {
  for (int i = 0; i < set.n_faces; ++i)
    if (list.find(set.faces[i]) >= 0) return true;
  return false;
}

// Numbers the dumps of this process so that one does not overwrite another's files.
int g_dumpCounter = 0;

}  // namespace

// Decides set by set and hands over all faces of a chosen set. Finite, from-to and through-all
// extents go by the mark on faces; a through extent goes by keep on the set or its neighbours when
// neighbourFlag is set, and otherwise by marked edges. Another extent code selects nothing.
int KrMSelectFaceSetsToKeep(const QZ_BODY_identify_facesets_r_t *result, int extent, bool neighbourFlag, int *count,
                            int **faces) {
  *count = 0;
  *faces = nullptr;
  const int mark = TW_get_mark_attribute_definition(), keep = TW_get_keep_attribute_definition(),
            del = TW_get_delete_attribute_definition();
  const Group g = CandidateSets(result);
  std::vector<int> kept;
  for (int s = 0; s < g.count; ++s) {
    const QZ_faceset_t &set = g.sets[s];
    // Delete outranks the other attributes: such a set is dropped even if it also carries mark or
    // keep.
    if (SetHas(set, del)) continue;
    bool take = false;
    if (extent == KrMExtentFinite || extent == KrMExtentFromTo || extent == KrMExtentThroughAll) {
      take = SetHas(set, mark);
    } else if (extent == KrMExtentThrough && neighbourFlag) {
      take = SetHas(set, keep);
      if (!take) {
        // The set has no keep of its own, so a neighbour that carries it can still save the set. A
        // failed neighbour query ends the selection, because an incomplete list could drop a set
        // wrongly.
        TAG_LIST around;
        if (!Neighbours(set, &around)) return TW_E_FAIL;
        int found = 0;
        const std::vector<int> v = around.to_vector();
        take =
            !v.empty() && TWDoEntitiesHaveAttribute(v.data(), static_cast<int>(v.size()), keep, &found) == 0 && found;
      }
    } else if (extent == KrMExtentThrough) {
      take = SetEdgesHave(set, mark);
    }
    if (take) kept.insert(kept.end(), set.faces, set.faces + set.n_faces);
  }
  return Hand(kept, count, faces);
}

// Decides face by face, unlike KrMSelectFaceSetsToKeep. A face is taken when its set carries keep
// or when it borders a face that qualifies, so one set can be taken in part.
int KrMSelectImprintFacesToKeep(const QZ_BODY_identify_facesets_r_t *result, bool useToolSets, int *count, int **faces,
                                int *status) {
  *count = 0;
  *faces = nullptr;
  if (status) *status = 0;
  const int keep = TW_get_keep_attribute_definition(), del = TW_get_delete_attribute_definition();
  const Group candidates = CandidateSets(result), others = OtherSets(result);
  TAG_LIST keepList, toolList;
  bool anyKeepSet = false;
  for (int s = 0; s < candidates.count; ++s) {
    if (!SetHas(candidates.sets[s], keep)) continue;
    anyKeepSet = true;
    keepList.add(candidates.sets[s].faces, candidates.sets[s].n_faces);
  }
  // With useToolSets the dropped sets go to a list of their own, which is consulted for neighbours
  // only; otherwise they join keepList and count just like the kept ones.
  for (int s = 0; s < others.count; ++s)
    if (SetHas(others.sets[s], keep))
      (useToolSets ? toolList : keepList).add(others.sets[s].faces, others.sets[s].n_faces);
  std::vector<int> taken;
  for (int s = 0; s < candidates.count; ++s) {
    const QZ_faceset_t &set = candidates.sets[s];
    // Faces of a deleted set are not taken themselves, yet they may already be in keepList and
    // still win over a neighbour.
    if (SetHas(set, del)) continue;
    for (int i = 0; i < set.n_faces; ++i) {
      const int face = set.faces[i];
      bool take = keepList.find(face) >= 0;
      if (!take) {
        TAG_LIST around;
        if (!query_topology(face, TWFaceClass, &around)) return TW_E_FAIL;
        for (int a : around.to_vector()) {
          // With useToolSets the neighbour must lie in a dropped set and carry keep itself, as a
          // set can have keep without each of its faces having it. Otherwise membership in
          // keepList is enough.
          if (useToolSets ? (toolList.find(a) >= 0 && HasAttribute(a, keep)) : keepList.find(a) >= 0) {
            take = true;
            break;
          }
        }
      }
      if (take) taken.push_back(face);
    }
  }
  // An empty choice is soft only if no candidate set had keep. The function still returns 0, so
  // the outcome is seen through *status alone.
  if (!anyKeepSet && taken.empty() && status) *status = KrMThroughSoft;
  return Hand(taken, count, faces);
}

// Collects the faces of sets with marked edges, then chooses the sets that belong to or border
// them. A chosen set is represented by its first face, not by all its faces. For a through extent
// the choice is narrowed further by KrMSelectNearestFaceSets.
int KrMSelectFaceSetsByMarkedEdges(const QZ_BODY_identify_facesets_r_t *result, int extent, bool checkKeep, int *count,
                                   int **faces, bool singleFace) {
  *count = 0;
  *faces = nullptr;
  const int mark = TW_get_mark_attribute_definition(), keep = TW_get_keep_attribute_definition();
  const Group candidates = CandidateSets(result);
  TAG_LIST marked;
  for (int s = 0; s < candidates.count; ++s)
    if (SetEdgesHave(candidates.sets[s], mark)) marked.add(candidates.sets[s].faces, candidates.sets[s].n_faces);
  // The dropped sets are asked only when no kept set has a marked edge; then the kept sets can be
  // chosen as their neighbours.
  if (marked.valid_count() == 0) {
    const Group others = OtherSets(result);
    for (int s = 0; s < others.count; ++s)
      if (SetEdgesHave(others.sets[s], mark)) marked.add(others.sets[s].faces, others.sets[s].n_faces);
  }
  // The two vectors run in parallel: selected holds an index into the candidate sets, direct tells
  // whether that set qualified by itself or just through a neighbour or a face mark.
  std::vector<int> selected;
  std::vector<char> direct;
  for (int s = 0; s < candidates.count; ++s) {
    const QZ_faceset_t &set = candidates.sets[s];
    bool take = false, isDirect = false;
    if (checkKeep && SetHas(set, keep)) {
      take = isDirect = true;
    } else if (AnyIn(set, marked)) {
      take = isDirect = true;
    } else if (singleFace && set.n_faces == 1) {
      TAG_LIST around;
      if (!query_topology(set.faces[0], TWFaceClass, &around)) return TW_E_FAIL;
      // A lone face counts as direct when it has exactly one neighbouring face and that one
      // carries keep.
      take = isDirect = around.valid_count() == 1 && HasAttribute(around[0], keep);
    }
    if (!take) {
      TAG_LIST around;
      if (!Neighbours(set, &around)) return TW_E_FAIL;
      for (int a : around.to_vector())
        if (marked.find(a) >= 0) take = true;
    }
    // A last chance for the extents that go by face marks; a set taken here stays indirect.
    if (!take && (extent == KrMExtentFinite || extent == KrMExtentFromTo || extent == KrMExtentThroughAll))
      take = SetHas(set, mark);
    if (take) {
      selected.push_back(s);
      direct.push_back(isDirect);
    }
  }
  if (extent == KrMExtentThrough) return KrMSelectNearestFaceSets(marked, selected, direct, result, count, faces);
  std::vector<int> firsts;
  for (int s : selected)
    if (candidates.sets[s].n_faces > 0) firsts.push_back(candidates.sets[s].faces[0]);
  return Hand(firsts, count, faces);
}

// Returns the direct sets if there are any. Otherwise it measures how far the shared edges of each
// candidate lie from a reference plane and returns the nearest sets, including ties. The direct
// vector must be as long as candidates, since both are read with the same index.
int KrMSelectNearestFaceSets(const TAG_LIST &marked, const std::vector<int> &candidates,
                             const std::vector<char> &direct, const QZ_BODY_identify_facesets_r_t *result, int *count,
                             int **faces) {
  *count = 0;
  *faces = nullptr;
  if (candidates.empty()) return 0;
  const Group g = CandidateSets(result);
  std::vector<int> out;
  for (std::size_t i = 0; i < candidates.size(); ++i)
    if (direct[i] && g.sets[candidates[i]].n_faces > 0) out.push_back(g.sets[candidates[i]].faces[0]);
  if (!out.empty()) return Hand(out, count, faces);

  // The reference plane: that of the first marked face carrying keep.
  const int keep = TW_get_keep_attribute_definition();
  bool havePlane = false;
  QZ_PLANE_sf_t plane{};
  for (int face : marked.to_vector()) {
    if (!HasAttribute(face, keep)) continue;
    QZ_tag_t surf = 0;
    QZ_class_t cls = 0;
    if (QZ_FACE_ask_surf(face, &surf) || QZ_ENTITY_ask_class(surf, &cls)) return KrMMeasureFailed;
    // Only a plane can serve as reference; a marked keep face on another surface fails the
    // measurement instead of being passed over.
    if (cls != QZ_CLASS_plane || QZ_PLANE_ask(surf, &plane)) return KrMMeasureFailed;
    havePlane = true;
    break;
  }
  const std::vector<int> between(result->tool_coincident, result->tool_coincident + result->n_tool_coincident);
  // A set without a shared edge stays at DBL_MAX and loses to a measured one. If no reference
  // plane was found, all distances stay equal and every candidate with faces is returned.
  std::vector<double> distances(candidates.size(), DBL_MAX);
  double minimum = DBL_MAX;
  for (std::size_t i = 0; i < candidates.size() && havePlane; ++i) {
    const QZ_faceset_t &set = g.sets[candidates[i]];
    for (int f = 0; f < set.n_faces; ++f) {
      TAG_LIST edges;
      if (!query_topology(set.faces[f], TWEdgeClass, &edges)) return KrMMeasureFailed;
      for (int edge : edges.to_vector()) {
        // Only edges that the kernel lists as coincident count; the other edges of the face say
        // nothing about where the set meets the target.
        if (std::find(between.begin(), between.end(), edge) == between.end()) continue;
        QZ_tag_t vertices[2] = {0, 0};
        if (QZ_EDGE_ask_vertices(edge, vertices)) return KrMMeasureFailed;
        double nearest = DBL_MAX;
        for (QZ_tag_t v : vertices) {
          QZ_tag_t point = 0;
          QZ_POINT_sf_t p{};
          // An edge without two vertices, such as a closed ring, cannot be measured this way and
          // fails the call.
          if (!v || QZ_VERTEX_ask_point(v, &point) || QZ_POINT_ask(point, &p)) return KrMMeasureFailed;
          double d = 0;
          // Projects the vector from the plane's origin to the vertex on the plane's axis.
          // Vertices at heights 4 and -1.5 give 1.5 for the edge, because the smaller absolute
          // value is kept.
          for (int k = 0; k < 3; ++k)
            d += (p.position.coord[k] - plane.basis_set.location.coord[k]) * plane.basis_set.axis.coord[k];
          nearest = std::min(nearest, std::fabs(d));
        }
        distances[i] = std::min(distances[i], nearest);
      }
    }
    // Snapping to the present minimum keeps tiny differences from lowering it step by step, which
    // could push an earlier, practically equal set out of the tie.
    if (std::fabs(distances[i] - minimum) <= tw::kLinearTolerance) distances[i] = minimum;
    minimum = std::min(minimum, distances[i]);
  }
  for (std::size_t i = 0; i < candidates.size(); ++i)
    if (std::fabs(distances[i] - minimum) <= tw::kLinearTolerance && g.sets[candidates[i]].n_faces > 0)
      out.push_back(g.sets[candidates[i]].faces[0]);
  return Hand(out, count, faces);
}

// A set is settled when it carries keep or delete; one set with neither clears *all. With no
// candidate sets the answer is 1.
int KrMAreAllFaceSetsMarked(const QZ_BODY_identify_facesets_r_t *result, int *all) {
  const int keep = TW_get_keep_attribute_definition(), del = TW_get_delete_attribute_definition();
  const Group g = CandidateSets(result);
  *all = 1;
  for (int s = 0; s < g.count; ++s) {
    if (!SetHas(g.sets[s], keep) && !SetHas(g.sets[s], del)) {
      *all = 0;
      break;
    }
  }
  return 0;
}

// Carries the mark from old edges to their results, where results[k] came from sources[k]. An edge
// that was split marks each piece: with edges {7}, sources {7, 7, 9} and results {21, 22, 30},
// edges 21 and 22 are marked. A zero result is skipped.
int KrMMarkTrackedEdges(int n, const int *edges, int m, const int *results, const int *sources) {
  const int mark = TW_get_mark_attribute_definition();
  if (!mark) return KrMDefinitionMissing;
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < m; ++k) {
      if (sources[k] != edges[i] || !results[k]) continue;
      const int status = KrMPutAttributeOnEntities(1, &results[k], mark);
      if (status) return status;
    }
  }
  return 0;
}

// Stops at the first failure; entities handled before it keep their new attribute.
int KrMPutAttributeOnEntities(int count, const int *entities, int definition) {
  for (int i = 0; i < count; ++i) {
    QZ_tag_t attrib = 0;
    const int status = QZ_ATTRIB_create_empty(entities[i], definition, &attrib);
    if (status) {
      if (attrib) TWDeleteScratch(attrib);  // the half-made attribute goes
      return status;
    }
  }
  return 0;
}

int KrMMarkProfileEdges(int profile, std::vector<int> *edges) {
  const int mark = TW_get_mark_attribute_definition();
  if (!mark) return KrMTooManyMarkedEdges;
  int status = 0;
  const std::vector<int> all = KrMAskTags(QZ_BODY_ask_edges, profile, &status);
  if (!status) status = KrMPutAttributeOnEntities(static_cast<int>(all.size()), all.data(), mark);
  // The list is filled even when marking failed, so the status decides whether it can be used.
  if (edges) *edges = all;
  return status;
}

// Fills an array owned by the caller. With room for 2 and 3 marked edges it stores 2, leaves
// *count at 2 and returns KrMTooManyMarkedEdges, so nothing is written past the capacity.
int KrMCollectMarkedEdges(int body, int capacity, int *edges, int *count) {
  *count = 0;
  const int mark = TW_get_mark_attribute_definition();
  if (!mark) return KrMDefinitionMissing;
  int n = 0;
  TWKernelArray<QZ_tag_t> all;
  const int status = QZ_BODY_ask_edges(body, &n, all.out());
  if (status) return status;
  int result = 0;
  for (int i = 0; i < n && !result; ++i) {
    if (!HasAttribute(all[i], mark)) continue;
    if (*count >= capacity)
      result = KrMTooManyMarkedEdges;
    else
      edges[(*count)++] = all[i];
  }
  return result;
}

// Old and new tags are paired by position, up to the shorter list. A new tag of zero is passed
// over.
int TWSMTransferMoldEdgeAttributes(const KrMTrackRecord &record) {
  for (int i = 0; i < record.oldCount && i < record.newCount; ++i) {
    int tagged = 0;
    int status = TWSMIsTaggedMoldEdge(record.oldTags[i], &tagged);
    if (status) return status;
    if (tagged && record.newTags[i]) {
      status = TWSMPutMoldEdgeAttribute(record.newTags[i]);
      if (status) return status;
    }
  }
  return 0;
}

int KrMDeleteRedundantUntaggedEdges(const KrMTrackRecord &record) {
  for (const auto &[tags, n] :
       {std::pair{record.oldTags, record.oldCount}, std::pair{record.newTags, record.newCount}}) {
    for (int i = 0; i < n; ++i) {
      QZ_logical_t alive = QZ_LOGICAL_false;
      // Removing one redundant edge can remove others, and a tag may stand in both lists, so each
      // tag is tested again just before use.
      if (!tags[i] || QZ_ENTITY_is(tags[i], &alive) || !alive) continue;
      int tagged = 0;
      // When the tag query fails the edge is left alone, the same as a tagged one.
      if (TWSMIsTaggedMoldEdge(tags[i], &tagged) || tagged) continue;
      const int status = QZ_TOPOL_delete_redundant(tags[i]);
      if (status) return status;
    }
  }
  return 0;
}

// Tells the boolean which target and tool entities already coincide after the imprint. The arrays
// are matched by index, target first in each record, and surplus entries of the longer array are
// ignored.
std::vector<QZ_boolean_match_region_t> KrMBuildMatchedTopologyRecords(const QZ_imprint_r_t &imprint) {
  std::vector<QZ_boolean_match_region_t> records;
  auto add = [&](int target, int tool) {
    QZ_boolean_match_region_t r{};
    r.o_t_version = 1;
    r.regions[0] = target;
    r.regions[1] = tool;
    r.match_type = QZ_boolean_match_imprinted_c;
    r.tolerance = tw::kLinearTolerance;
    records.push_back(r);
  };
  for (int i = 0; i < imprint.n_target_edges && i < imprint.n_tool_edges; ++i)
    add(imprint.target_edges[i], imprint.tool_edges[i]);
  for (int i = 0; i < imprint.n_target_vertices && i < imprint.n_tool_vertices; ++i)
    add(imprint.target_vertices[i], imprint.tool_vertices[i]);
  return records;
}

// Codes other than intersect and subtract get the unite status.
int KrMBooleanStatusForOperation(int function) {
  if (function == QZ_boolean_intersect_c) return KrMIntersectNoResult;
  if (function == QZ_boolean_subtract_c) return KrMSubtractNoResult;
  return KrMUniteNoResult;
}

// Only KrMUniteNoResult is translated, so a subtract that reports it yields KrMSubtractNoResult;
// other codes pass unchanged.
int KrMMapBooleanStatus(int status, int function) {
  return status == KrMUniteNoResult ? KrMBooleanStatusForOperation(function) : status;
}

// Tests one point of each solid region against the tool. Two regions outside give 1, two inside
// give 0, and one outside followed by one inside gives 2. A failed query or a body without solid
// regions gives 3, and *several is then false.
int KrMClassifyBodyRegionsAgainstTool(int tool, int body, bool *several) {
  if (several) *several = false;
  int n = 0;
  TWKernelArray<QZ_tag_t> regions;
  if (QZ_BODY_ask_regions(body, &n, regions.out())) return 3;
  std::vector<int> answers;
  bool failed = false;
  for (int i = 0; i < n && !failed; ++i) {
    QZ_logical_t solid = QZ_LOGICAL_false;
    if (QZ_REGION_is_solid(regions[i], &solid)) failed = true;
    // Void regions have no material to classify and are skipped.
    if (failed || !solid) continue;
    int nShells = 0, nFaces = 0;
    TWKernelArray<QZ_tag_t> shells, faces;
    TWKernelArray<QZ_logical_t> orients;
    failed = QZ_REGION_ask_shells(regions[i], &nShells, shells.out()) || nShells < 1 ||
             QZ_SHELL_ask_oriented_faces(shells[0], &nFaces, faces.out(), orients.out()) || nFaces < 1;
    QZ_tag_t surf = 0;
    QZ_UVBOX_t box{};
    QZ_VECTOR_t p[1]{};
    if (!failed) {
      failed = QZ_FACE_ask_surf(faces[0], &surf) || QZ_FACE_find_uvbox(faces[0], &box);
      QZ_UV_t uv{};
      // The middle of the parameter box may fall in a hole or outside the trimmed face, so the
      // point is only a start; the range query below replaces it by the nearest point on the face.
      uv.param[0] = 0.5 * (box.param[0] + box.param[2]);
      uv.param[1] = 0.5 * (box.param[1] + box.param[3]);
      failed = failed || QZ_SURF_eval(surf, uv, 0, 0, QZ_LOGICAL_false, p);
    }
    QZ_range_o_t options{};
    options.o_t_version = 2;
    options.opt_level = QZ_range_opt_minimum_c;
    options.result_kind = QZ_range_report_entities_c;
    QZ_range_r_t range{};
    int containment = 0;
    QZ_tag_t where = 0;
    if (!failed) failed = QZ_TOPOL_range_vector(faces[0], p, &options, &range);
    if (!failed) failed = QZ_BODY_contains_vector(tool, &range.end[0].vector, &containment, &where);
    if (!failed) answers.push_back(containment);
  }
  if (failed || answers.empty()) return 3;
  bool allOutside = false, mixed = false;
  int e = answers[0];
  for (std::size_t i = 1; i < answers.size(); ++i) {
    if (e == QZ_containment_out_c && answers[i] == QZ_containment_out_c) {
      allOutside = true;
    } else if (e == QZ_containment_out_c || (e == QZ_containment_in_c && answers[i] != QZ_containment_in_c)) {
      mixed = true;
      break;
    } else {
      allOutside = false;
      e = answers[i];
    }
  }
  const bool one = answers.size() == 1;
  if (several) *several = answers.size() > 1;
  const int last = answers.back();
  if ((last == QZ_containment_out_c && one) || (allOutside && !mixed)) return 1;
  if (last == QZ_containment_in_c && one) return 0;
  return mixed ? 2 : 0;
}

// Truncates an existing file, so it must run before the body of the report is appended. A file
// that cannot be opened is silently skipped.
void KrMWriteReportHeader(const char *path, const char *featureText) {
  FILE *file = std::fopen(path, "w");
  if (!file) return;
  std::fprintf(file, "TARNWICK REFERENCE NUMBER : TR\n\n");
  std::fprintf(file, "CORVEX DLL VERSION : %s\n\n", TWReportKernelVersionText().c_str());
  std::fprintf(file, "CORVEX BODY FILE NAME : \n\n");
  std::fprintf(file, "FEATURE : %s\n\n", featureText);
  std::fclose(file);
}

std::string KrMFaceSetDumpPath(int index) {
  std::string path;
  TWOsMakeTempFilePath("BodyFsets" + std::to_string(index) + ".txt", &path);
  return path;
}

// Writes a report of the boolean's input and saves both bodies under names with the same number,
// so the three can be matched. The number is used up even if the report cannot be opened.
void KrMDumpFaceSetsInput(int target, int tool, const QZ_imprint_r_t &imprint, int function, int fence,
                          bool checkManifold) {
  const int n = g_dumpCounter++;
  const std::string path = KrMFaceSetDumpPath(n);
  if (path.empty()) return;
  KrMWriteReportHeader(path.c_str(), "AMRM Features");
  FILE *file = std::fopen(path.c_str(), "a");
  if (!file) return;
  const std::string base = "BodyFsets" + std::to_string(n) + "_";
  TW_BODY_save_to_file(target, (base + "Target").c_str());
  TW_BODY_save_to_file(tool, (base + "Tool").c_str());
  auto ids = [&](const char *label, const int *tags, int count) {
    std::fprintf(file, "%s", label);
    for (int i = 0; i < count; ++i) std::fprintf(file, "%d ", tags[i]);
    std::fprintf(file, "\n");
  };
  std::fprintf(file, "Function Called : QZ_BODY_identify_facesets\n\n");
  std::fprintf(file, "Function Input  : \n");
  std::fprintf(file, "\t Target body File name :  %s.(brep)\n", (base + "Target").c_str());
  std::fprintf(file, "\t Tool body File name :  %s.(brep)\n", (base + "Tool").c_str());
  std::fprintf(file, "\t No of Common edges :  %d\n", imprint.n_target_edges);
  ids("\t Target Edge ids :  ", imprint.target_edges, imprint.n_target_edges);
  ids("\t Tool Edge ids :  ", imprint.tool_edges, imprint.n_tool_edges);
  std::fprintf(file, "\t No of Common vertices :  %d\n", imprint.n_target_vertices);
  ids("\t Target Vertex ids :  ", imprint.target_vertices, imprint.n_target_vertices);
  ids("\t Tool Vertex ids :  ", imprint.tool_vertices, imprint.n_tool_vertices);
  std::fprintf(file, "\t Options :\n");
  std::fprintf(file, "\t Options.function : %d\n", function);
  std::fprintf(file, "\t Options.fence : %d\n", fence);
  std::fprintf(file, "\t Options.check_manifold : %d\n\n", checkManifold ? 1 : 0);
  std::fprintf(file, "The common edges and vertices are the result from QZ_BODY_imprint_body function.\n\n");
  std::fclose(file);
}

namespace {

// The imprint both variants share: the new edges, the curve cell cleared when the kernel took it.
int ImprintCurve(int body, int *curve, double start, double end, std::vector<int> *edges) {
  int n = 0, nf = 0;
  TWKernelArray<QZ_tag_t> made, faces;
  // On failure the curve cell keeps its tag, so the curve is still the caller's to delete.
  const int status = TW_QZ_BODY_imprint_curve(body, *curve, start, end, &n, made.out(), &nf, faces.out());
  if (status) return status;
  *curve = 0;
  edges->assign(made.get(), made.get() + n);
  return 0;
}

}  // namespace

int KrMImprintCurveWithSegmentIds(int namingId, int body, int *curve, double start, double end, int id1, int id2,
                                  std::vector<int> *newEdges) {
  std::vector<int> edges;
  int status = ImprintCurve(body, curve, start, end, &edges);
  // Stops at the first edge that cannot be named.
  for (size_t i = 0; i < edges.size() && status == 0; ++i) status = KrMMNKRSetSegmentId(namingId, edges[i], id1, id2);
  // The imprint has already changed the body, so its edges are appended even when naming failed;
  // after a failed imprint there are none to add.
  if (newEdges) newEdges->insert(newEdges->end(), edges.begin(), edges.end());
  return status;
}

int KrMImprintCurveWithMonikers(int body, int *curve, double start, double end, int entity,
                                std::vector<int> *newEdges) {
  std::vector<int> edges;
  int status = ImprintCurve(body, curve, start, end, &edges);
  // A negative result is the failure sign here and becomes TW_E_FAIL; other values count as
  // success.
  for (size_t i = 0; i < edges.size() && status == 0; ++i)
    if (KrMMNKRRelateEntityToEdge(entity, edges[i], 0) < 0) status = TW_E_FAIL;
  if (newEdges) newEdges->insert(newEdges->end(), edges.begin(), edges.end());
  return status;
}
