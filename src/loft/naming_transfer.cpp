/*
 * Fills sheet faces that lack a surface, and carries names and temporary surface data from one
 * body to another by matching edges and vertices on position. TW_SHEET_fit_geometry_new1 drives
 * the rest: it runs the fill, insists on exactly one new body, copies the edge naming, moves the
 * vertex pairs and only then deletes the old sheet. Both bodies must be alive while names are
 * carried, because the matching reads positions from each. The temporary pairs name edges by tag,
 * so they are rewritten for the new body instead of being copied as they stand.
 */
#include "loft/naming_transfer.h"

#include <qz/qz.h>
#include <qz/qz_repair.h>
#include <qz/qz_sweep.h>

#include <algorithm>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/edge_chains.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_repair.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "loft/loft_profile.h"
#include "loft/naming_tables.h"
#include "math/tolerances.h"
#include "moniker/material_services.h"
#include "moniker/moniker_table.h"

namespace {

constexpr double kFillTolerance = tw::kKernelFitTolerance;
// An id of -1 read from an entity counts as having none, so nothing is recorded on the target.
constexpr int kNoSegmentId = -1;
constexpr int kFillFailed = 22090, kFillFirstReason = 22091, kFillLastReason = 22094;
constexpr int kNoBody = 9999;

// The two end positions of the edge: its vertices, or its curve's ends without them.
bool EdgeEnds(int edge, TWPoint3 *start, TWPoint3 *end) {
  // A nonzero answer is a failure here, so the curve's ends are tried only after the vertices
  // could not be had. When both tries fail, the outputs stay unset and the caller must not read
  // them.
  TWEdgeEndPointsArgs args{.edge = edge, .vertexMode = true, .start = {}, .end = {}};
  if (TWGetEdgeEndPoints(&args)) {
    args.vertexMode = false;
    if (TWGetEdgeEndPoints(&args)) return false;
  }
  *start = TWPointFrom(args.start);
  *end = TWPointFrom(args.end);
  return true;
}

bool SamePoint(const TWPoint3 &a, const TWPoint3 &b) { return TWMathPointsEqual(a, b) != 0; }

}  // namespace

int KrMHasFaceWithoutSurface(const TAG_LIST *faces) {
  // A null list gives no passes, and zero tags are skipped. A face whose surface query fails does
  // not count as lacking one.
  for (int i = 0; faces && i < faces->count(); ++i) {
    QZ_tag_t surf = 0;
    if ((*faces)[i] && QZ_FACE_ask_surf((*faces)[i], &surf) == QZ_ERROR_no_errors && !surf) return 1;
  }
  return 0;
}

int KrMAreEdgesGeometricallyEqual(int edge1, int edge2) {
  TWPoint3 a0, a1, b0, b1;
  if (!EdgeEnds(edge1, &a0, &a1) || !EdgeEnds(edge2, &b0, &b1)) return 0;
  // Only end positions are compared, so an edge from P to Q equals one from Q to P, and a line
  // equals an arc over the same two ends. Callers that need to tell such edges apart must do it
  // themselves, as the used flags in KrMCopyEdgeNamingBetweenBodies do. An edge whose ends cannot
  // be read equals nothing.
  return (SamePoint(a0, b0) && SamePoint(a1, b1)) || (SamePoint(a0, b1) && SamePoint(a1, b0));
}

int KrMCopyMonikerTableAndSegmentId(int source, int target, int namingOwner, int namingId) {
  // The tokens are carried when there are any; an entity without them is no failure here.
  (void)KrMCopyMonikerTableAttributes(source, target);
  int id = 0;
  const int read = KrMGetSegmentIdOfEntity(source, &id);
  // A source without a readable id is a success that leaves the target's id alone. Below, only a
  // negative status from the recording is a failure.
  if (read != TW_OK || id == kNoSegmentId) return TW_OK;
  return KrMMNKRSetSegmentId(namingOwner, target, id, namingId) < 0 ? TW_E_FAIL : TW_OK;
}

int KrMCopyThickenTrackAttributes(int source, int target) {
  const int def = KrMGetThickenTrackAttdef();
  if (!def) return TW_OK;
  TWKernelArray<QZ_tag_t> attribs;
  int err = QZ_ENTITY_ask_attribs(source, def, attribs.count_out(), attribs.out());
  for (QZ_tag_t attrib : attribs) {
    // The list query's error is tested inside the loop, so any failure, there or in a pass,
    // reaches the one trace at the end.
    if (err) break;
    TWKernelArray<int> values;
    QZ_tag_t copy = 0;
    if ((err = QZ_ATTRIB_ask_ints(attrib, 0, values.count_out(), values.out())) ||
        (err = QZ_ATTRIB_create_empty(target, def, &copy)))
      break;
    // An attribute without integers still gets its empty copy on the target; only the writing of
    // values is skipped.
    if (values.count() > 0) err = QZ_ATTRIB_set_ints(copy, 0, values.count(), values.get());
  }
  if (err) TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "KrMCopyThickenTrackAttributes");
  return err;
}

int KrMCopyEdgeNamingBetweenBodies(int oldBody, int newBody, int namingOwner, int namingId) {
  TAG_LIST oldEdges, newEdges;
  if (!query_topology(oldBody, TWEdgeClass, &oldEdges) || !query_topology(newBody, TWEdgeClass, &newEdges))
    return KrMLoftBadInput;
  // Each new edge is given away once. Two old half circles between P and Q both match new edges n1
  // and n2: the first takes n1, and the second finds n1 used and takes n2. Without the flags both
  // would write to n1 and n2 would stay unnamed.
  std::vector<bool> used(newEdges.count(), false);
  for (int i = 0; i < oldEdges.count(); ++i) {
    for (int j = 0; j < newEdges.count(); ++j) {
      // An old edge that matches nothing runs through this loop without an error, so its naming is
      // simply not carried.
      if (used[j] || !KrMAreEdgesGeometricallyEqual(oldEdges[i], newEdges[j])) continue;
      used[j] = true;
      if (KrMCopyMonikerTableAndSegmentId(oldEdges[i], newEdges[j], namingOwner, namingId)) return KrMLoftBadInput;
      break;
    }
  }
  return TW_OK;
}

int KrMPutTempSurfDataAttribute(int entity, int edge, int value) {
  const int def = TWGetTempSurfDataAttdef();
  if (!def) return TW_E_FAIL;
  QZ_tag_t attrib = 0;
  if (QZ_ATTRIB_create_empty(entity, def, &attrib)) return TW_E_FAIL;
  // The order is fixed: KrMGetTempSurfDataAttributes reads the edge at index 0 and the value at
  // index 1.
  const int values[2] = {edge, value};
  if (QZ_ATTRIB_set_ints(attrib, 0, 2, values) == QZ_ERROR_no_errors) return TW_OK;
  (void)QZ_ENTITY_delete(1, &attrib);  // a half-made pair would read as edge 0
  return TW_E_FAIL;
}

int KrMGetTempSurfDataAttributes(int vertex, int *count, int *edges, int *values) {
  // The capacity has to be read before the count is zeroed, since one variable serves for both.
  // Zeroing it at once makes every failure report no pairs.
  const int capacity = count ? *count : 0;
  if (count) *count = 0;
  const int def = TWGetTempSurfDataAttdef();
  if (!def || !count) return TW_E_FAIL;
  TWKernelArray<QZ_tag_t> attribs;
  TWKernelArray<QZ_tag_t> atVertex;
  if (QZ_ENTITY_ask_attribs(vertex, def, attribs.count_out(), attribs.out()) ||
      QZ_VERTEX_ask_oriented_edges(vertex, atVertex.count_out(), atVertex.out(), nullptr))
    return TW_E_FAIL;
  const std::vector<QZ_tag_t> own = atVertex.take();
  int counted = 0;
  for (QZ_tag_t attrib : attribs) {
    int pair[2] = {0, 0};
    if (QZ_ATTRIB_ask_nth_int(attrib, 0, 0, &pair[0]) || QZ_ATTRIB_ask_nth_int(attrib, 0, 1, &pair[1])) continue;
    // A pair belongs to the vertex only while its edge still meets the vertex; others are passed
    // over.
    if (std::find(own.begin(), own.end(), pair[0]) == own.end()) continue;
    // Counts matching pairs beyond the capacity too, because the deletion below depends on it.
    // With capacity 0 and two matching pairs, counted is 2 and *count is 0, so the pairs are kept.
    ++counted;
    if (*count < capacity) {
      edges[*count] = pair[0];
      values[*count] = pair[1];
      ++*count;
    }
  }
  if (counted == 0 && attribs.count() > 0) (void)QZ_ENTITY_delete(attribs.count(), attribs.get());  // stale pairs
  return TW_OK;
}

int TransferTempVertexAttrs(int oldBody, int newBody, const double *tolerance) {
  // A null tolerance selects the linear default.
  const double within = tolerance ? *tolerance : tw::kLinearTolerance;
  TAG_LIST oldVertices, newVertices;
  if (!query_topology(oldBody, TWVertexClass, &oldVertices) || !query_topology(newBody, TWVertexClass, &newVertices))
    return KrMLoftBadInput;
  if (oldVertices.count() == 0) return TW_OK;
  if (newVertices.count() == 0) return KrMLoftBadInput;
  const int def = TWGetTempSurfDataAttdef();
  for (int i = 0; i < oldVertices.count(); ++i) {
    double at[3];
    int err = TWGetVertexPointChecked(oldVertices[i], at);
    if (err) return err;
    int twin = 0;
    // The first new vertex within the tolerance wins, not the nearest one, so the tolerance has to
    // stay below the spacing of the new vertices.
    for (int j = 0; j < newVertices.count() && !twin; ++j) {
      double p[3];
      if ((err = TWGetVertexPointChecked(newVertices[j], p))) return err;
      if (TWDistance(TWPointFrom(at), TWPointFrom(p)) <= within) twin = newVertices[j];
    }
    // Every old vertex needs a twin, even one that carries no pairs.
    if (!twin) return KrMLoftBadInput;
    constexpr int kMostPairs = 10;
    int n = kMostPairs, pairEdges[kMostPairs], pairValues[kMostPairs];
    // The pairs have to be in the local arrays before the deletion below takes them off the old
    // vertex.
    if (KrMGetTempSurfDataAttributes(oldVertices[i], &n, pairEdges, pairValues)) return KrMLoftBadInput;
    // The pairs move: the old vertex keeps none once they are on its twin.
    int removed = 0;
    if (def) (void)QZ_ENTITY_delete_attribs(oldVertices[i], def, &removed);
    TWKernelArray<QZ_tag_t> twinEdges;
    if ((err = QZ_VERTEX_ask_oriented_edges(twin, twinEdges.count_out(), twinEdges.out(), nullptr))) return err;
    // An old edge's tag means nothing on the new body, so each pair is rewritten for the twin's
    // edge with the same ends: {57, 4} becomes {203, 4} when edge 203 matches edge 57. The old
    // edge must still exist, since its ends are read here. A pair without a matching edge is
    // dropped.
    for (int k = 0; k < n; ++k) {
      for (QZ_tag_t e : twinEdges) {
        if (!KrMAreEdgesGeometricallyEqual(pairEdges[k], e)) continue;
        if (KrMPutTempSurfDataAttribute(twin, e, pairValues[k])) return KrMLoftBadInput;
        break;
      }
    }
  }
  return TW_OK;
}

int TW_SHEET_fit_geometry_new1(int *sheet, int namingOwner, int namingId, const double *vertexTolerance) {
  if (!sheet) return KrMLoftBadInput;
  TAG_LIST faces;
  if (!query_topology(*sheet, TWFaceClass, &faces)) return KrMLoftBadInput;
  if (faces.count() == 0 || !KrMHasFaceWithoutSurface(&faces)) return TW_OK;
  TWKernelArray<QZ_tag_t> edges;
  int err = QZ_BODY_ask_edges(*sheet, edges.count_out(), edges.out());
  if (err) return err;
  // The options point into the edges array, which therefore has to outlive the call. The same
  // edges serve as the hole's boundary and as its support.
  QZ_BODY_fill_hole_o_t options{.o_t_version = 4,
                                .fill_style = QZ_fill_hole_style_auto_c,
                                .max_faces = 0,
                                .check_fa_fa = QZ_check_fa_fa_yes_c,
                                .match_tangents = 0,
                                .support_edges = edges.get(),
                                .n_support_edges = edges.count(),
                                .vertex_handling = 22370,
                                .fill_method = QZ_fill_hole_method_5_c,
                                .boundary_method = QZ_fill_hole_boundary_0_c};
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  int status = 0;
  TWKernelArray<QZ_tag_t> faults;
  err = TW_QZ_BODY_fill_hole(*sheet, edges.count(), edges.get(), kFillTolerance, &options, tracking.Out(), &status,
                             faults.count_out(), faults.out());
  if (err) return err;
  // The call itself can succeed while the fill does not, so the status is judged apart from the
  // error code.
  if (status != QZ_fill_hole_ok_c) {
    TWTraceError(0, 0, status, nullptr, __FILE__, __LINE__, "TW_SHEET_fit_geometry_new1");
    return status >= kFillFirstReason && status <= kFillLastReason ? status : kFillFailed;
  }
  // The new sheet's tag is found through the tracking: each derived face is asked for its body,
  // and each body is noted once. Three derived faces of one sheet give one entry.
  std::vector<QZ_tag_t> bodies;
  for (int r = 0; r < tracking->n_track_records; ++r) {
    const QZ_TOPOL_track_record_t &record = tracking->track_records[r];
    if (record.track != QZ_TOPOL_track_derive_c) continue;
    for (int p = 0; p < record.n_product_topols; ++p) {
      QZ_class_t cls = 0;
      if (QZ_ENTITY_ask_class(record.product_topols[p], &cls) || cls != QZ_CLASS_face) continue;
      QZ_tag_t body = 0;
      if (QZ_FACE_ask_body(record.product_topols[p], &body) || !body) {
        TWTraceError(0, 0, kNoBody, nullptr, __FILE__, __LINE__, "TW_SHEET_fit_geometry_new1");
        return kNoBody;
      }
      if (std::find(bodies.begin(), bodies.end(), body) == bodies.end()) bodies.push_back(body);
    }
  }
  // With no body there is nothing to put in place, and with several there is no telling which one
  // replaces the sheet, so all of them are deleted.
  if (bodies.size() != 1) {
    for (QZ_tag_t b : bodies) TWDeleteScratch(b);
    return KrMLoftBadInput;
  }
  // The holder keeps the new sheet until Release, and *sheet is not changed before that, so a
  // failed transfer leaves the caller with the old tag.
  CTWScratchBody filled(bodies[0]);
  if ((err = KrMCopyEdgeNamingBetweenBodies(*sheet, filled.Get(), namingOwner, namingId)) ||
      (err = TransferTempVertexAttrs(*sheet, filled.Get(), vertexTolerance)))
    return err;
  // The old sheet may go only now, since both transfers above read its edges and vertices.
  TWDeleteScratch(*sheet);
  *sheet = filled.Release();
  TW_BODY_save_to_file(*sheet, "filledhole");
  return TW_OK;
}
