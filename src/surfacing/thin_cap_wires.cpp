/*
 * Closes the thin wall: it intersects boundary faces with caps, orients the cap sheets, cuts them
 * against the sewn walls and sews everything into one solid. The intersection wires live in an
 * array that owns both the wire bodies and their tag arrays, and a sheet and its wires are always
 * turned together. Orienting has to come before the hits are imprinted, because reversal turns one
 * edge per wire and imprinting splits edges. Cutting and sewing find their faces through the
 * thin-feature attributes, and the tracks finally tie the thin body's faces to their source names.
 */
#include "surfacing/thin_cap_wires.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/face_normals.h"
#include "moniker/monikers.h"
#include "surfacing/thin_attributes.h"

namespace {

QZ_BODY_sew_bodies_o_t SewOptions() {
  return {.o_t_version = 6,
          .set_global_tolerance = QZ_LOGICAL_false,
          .prefered_body_type = QZ_BODY_sewing_any_c,
          .duplicate_removal = QZ_BODY_sewing_remove_poss_c,
          .allow_disjoint_result = QZ_LOGICAL_true,
          .sew_check = 0,
          .sew_repair = 0,
          .number_of_iterations = 1,
          .iteration_bounds = nullptr};
}

// The bodies sewn into exactly one: 1041 otherwise (the sewn pieces are then the caller's).
int SewIntoOne(const std::vector<int> &bodies, int *body) {
  const QZ_BODY_sew_bodies_o_t options = SewOptions();
  TWKernelArray<QZ_tag_t> sewn;
  const int err = QZ_BODY_sew_bodies(static_cast<int>(bodies.size()), bodies.data(), tw::kLinearTolerance, &options,
                                     sewn.count_out(), sewn.out());
  // A refusal to sew, no body and several bodies all become the same code, so callers need to test
  // one value; other kernel errors pass through.
  if (err == QZ_ERROR_cant_sew || (err == 0 && sewn.count() != 1)) return KrMThinSewNotOne;
  if (err) return err;
  *body = sewn[0];
  return 0;
}

// Point, tangent (turned to the edge's direction) at the middle of the edge's interval.
int EdgeMiddle(int edge, TWPoint3 *point, TWVector3 *tangent) {
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = QZ_LOGICAL_true;
  int err = QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense);
  if (err) return err;
  QZ_VECTOR_t p, t;
  // The middle is taken in the curve's parameter, not in length: an interval from 0 to 4 is
  // evaluated at 2. When sense is false the tangent is negated below.
  if ((err = QZ_CURVE_eval_with_tangent(curve, 0.5 * (interval.value[0] + interval.value[1]), 0, &p, &t))) return err;
  *point = TWPointFrom(p);
  *tangent = sense ? TWVectorFrom(t) : -TWVectorFrom(t);
  return 0;
}

// A wire without edges gives success with edge 0, which KrMReverseCapWires tests before it
// reverses.
int FirstEdgeOfWire(int wire, int *edge) {
  std::vector<int> edges;
  const int err = TWAskKernelList(QZ_BODY_ask_edges, wire, &edges);
  if (err) return err;
  *edge = edges.empty() ? 0 : edges[0];
  return 0;
}

// A failed query gives 0, which matches no sheet, so callers comparing bodies just pass the entry
// over.
int BodyOf(int face) {
  QZ_tag_t body = 0;
  return QZ_FACE_ask_body(face, &body) == QZ_ERROR_no_errors ? body : 0;
}

}  // namespace

// The tool body is imprinted as well, because KrMCollectInnerCapPieces reads target_edges and
// tool_edges as pairs.
QZ_BODY_imprint_o_t KrMImprintBothOptions() {
  return {.o_t_version = 3,
          .imprint_tool = QZ_LOGICAL_true,
          .imprint_overlapping = QZ_LOGICAL_false,
          .matched_region = nullptr,
          .tokens = {22780, 22790, 22780, 22790}};
}

// The point is located on the face's whole surface, so it may lie outside the face's loops, but it
// should lie on the surface for the normal to mean anything. The surface normal is negated when
// the face is oriented against its surface.
int KrMGetFaceNormalAtPoint(int face, TWVector3 *direction, TWPoint3 point) {
  QZ_tag_t surf = 0;
  QZ_logical_t orientation = QZ_LOGICAL_true;
  int err = QZ_FACE_ask_oriented_surf(face, &surf, &orientation);
  if (err) return err;
  const QZ_VECTOR_t at = TWToKernel(point);
  QZ_UV_t uv{};
  if ((err = QZ_SURF_parameterise_vector(surf, &at, &uv))) return err;
  QZ_VECTOR_t p, normal;
  if ((err = QZ_SURF_eval_with_normal(surf, uv, 0, 0, QZ_LOGICAL_false, &p, &normal))) return err;
  *direction = orientation ? TWVectorFrom(normal) : -TWVectorFrom(normal);
  return 0;
}

// The sign comes from QZ_FIN_is_positive, so the two fins of an edge give opposite tangents at the
// same point. KrMCollectInnerCapPieces depends on this to tell which side of a cut a face lies on.
int KrMGetFinTangentAtPoint(int fin, TWPoint3 point, TWVector3 *direction) {
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = QZ_LOGICAL_true;
  int err = QZ_FIN_ask_geometry(fin, QZ_LOGICAL_false, &curve, &klass, ends, &interval, &sense);
  if (err) return err;
  const QZ_VECTOR_t at = TWToKernel(point);
  double t = 0.0;
  if ((err = QZ_CURVE_parameterise_vector(curve, &at, &t))) return err;
  QZ_VECTOR_t p, tangent;
  if ((err = QZ_CURVE_eval_with_tangent(curve, t, 0, &p, &tangent))) return err;
  QZ_logical_t positive = QZ_LOGICAL_true;
  if ((err = QZ_FIN_is_positive(fin, &positive))) return err;
  *direction = positive ? TWVectorFrom(tangent) : -TWVectorFrom(tangent);
  return 0;
}

// A wire is meant to run along normal a x normal b, so swapping a and b turns the answer round.
// With normals (0,0,1) and (1,0,0) the product is (0,1,0); a wire tangent of (0,-1,0) gives -1 and
// *reverse is 1.
int KrMIsIntersectionWireReversed(int a, int b, int edge, int *reverse) {
  TWPoint3 p{};
  TWVector3 t{};
  int err = EdgeMiddle(edge, &p, &t);
  if (err) return err;
  TWVector3 na{}, nb{};
  if ((err = KrMGetFaceNormalAtPoint(a, &na, p)) || (err = KrMGetFaceNormalAtPoint(b, &nb, p))) return err;
  const TWVector3 c = TWCross(na, nb);
  // Where the faces touch, the normals are parallel and their product gives no direction. The two
  // orientation flags decide instead: the wire is reversed when they differ.
  if (TWLength(c) < tw::kLinearTolerance) {
    QZ_tag_t sa = 0, sb = 0;
    QZ_logical_t oa = QZ_LOGICAL_true, ob = QZ_LOGICAL_true;
    if ((err = QZ_FACE_ask_oriented_surf(a, &sa, &oa)) || (err = QZ_FACE_ask_oriented_surf(b, &sb, &ob))) return err;
    *reverse = (oa != QZ_LOGICAL_false) != (ob != QZ_LOGICAL_false) ? 1 : 0;
    return 0;
  }
  *reverse = TWDot(t, c) > 0.0 ? 0 : 1;
  return 0;
}

int KrMIntersectBoundaryFacesWithCaps(TAG_LIST *boundaryFaces, TAG_LIST *capFaces,
                                      TWGrowableArray<KrMCapIntersectionWires> *out) {
  // The old entries own kernel bodies and memory, so they are released before the array is filled
  // again.
  KrMReleaseCapIntersectionWires(out);
  const QZ_intersect_o_t options{.o_t_version = 1, .tolerance = 0.0};
  for (int boundary : boundaryFaces->to_vector()) {
    QZ_tag_t surf = 0;
    int err = QZ_FACE_ask_surf(boundary, &surf);
    if (err) return err;
    QZ_tag_t copy = 0;
    if ((err = QZ_ENTITY_copy(surf, &copy))) return err;
    for (int cap : capFaces->to_vector()) {
      TWKernelArray<QZ_tag_t> curves;
      TWKernelArray<QZ_INTERVAL_t> intervals;
      TWKernelArray<int> types;
      int n = 0;
      // The cap is intersected with the boundary face's whole surface, not with the face itself,
      // so a wire can run on beyond the boundary face. One surface copy serves all caps of this
      // boundary.
      if ((err = QZ_FACE_intersect_surf(cap, copy, &options, &n, curves.out(), intervals.out(), types.out()))) break;
      // Pairs that do not meet get no entry, so each stored entry has at least one wire.
      if (n == 0) continue;
      void *memory = nullptr;
      // The tag array is kernel memory because the entry takes it over and
      // KrMReleaseCapIntersectionWires frees it through the kernel.
      if ((err = QZ_MEMORY_alloc(sizeof(int) * static_cast<size_t>(n), &memory))) break;
      TWKernelArray<int> wires(static_cast<int *>(memory));
      for (int i = 0; i < n && !err; ++i) {
        const size_t k = static_cast<size_t>(i);
        QZ_tag_t wire = 0, curveCopy = 0;
        if ((err = QZ_ENTITY_copy(curves[k], &curveCopy))) break;
        if ((err = QZ_CURVE_make_wire_body(1, &curveCopy, &intervals[k], &wire))) break;
        wires[k] = wire;
        int edge = 0, reverse = 0;
        if ((err = FirstEdgeOfWire(wire, &edge)) || (err = KrMIsIntersectionWireReversed(boundary, cap, edge, &reverse)))
          break;
        if (reverse) err = QZ_EDGE_reverse(edge);
      }
      (void)QZ_ENTITY_delete(n, curves.get());  // the intersection curves were copied into the wires
      // Leaves only the cap loop, so the surface copy is still deleted before the error is
      // returned. Entries added so far stay in the output.
      if (err) break;
      out->Add({.boundaryFace = boundary, .capFace = cap, .wireCount = n, .wires = wires.release()});
    }
    QZ_tag_t dead[] = {copy};
    (void)QZ_ENTITY_delete(1, dead);  // the scratch surface copy
    if (err) return err;
  }
  return 0;
}

// The wire bodies go before the array that holds their tags. Emptying the list at the end makes a
// second call harmless.
void KrMReleaseCapIntersectionWires(TWGrowableArray<KrMCapIntersectionWires> *wires) {
  for (int i = 0; i < wires->GetSize(); ++i) {
    KrMCapIntersectionWires w = wires->GetAt(i);
    if (w.wires) {
      (void)QZ_ENTITY_delete(w.wireCount, w.wires);  // scratch wires: nothing reads them again
      (void)TWFreeKernelArray(w.wires);
    }
  }
  (void)wires->SetSize(0);  // emptying never fails
}

// Entries are matched through the body the cap face belongs to now. Call this before
// KrMImprintHitsOnCapWires: once a wire is split, turning its first edge leaves the others as they
// were.
int KrMReverseCapWires(TWGrowableArray<KrMCapIntersectionWires> *wires, int body) {
  for (int i = 0; i < wires->GetSize(); ++i) {
    const KrMCapIntersectionWires w = wires->GetAt(i);
    if (BodyOf(w.capFace) != body) continue;
    for (int k = 0; k < w.wireCount; ++k) {
      int edge = 0;
      int err = FirstEdgeOfWire(w.wires[k], &edge);
      if (err) return err;
      // Each wire holds one edge: reversing it turns the whole wire.
      if (edge && (err = QZ_EDGE_reverse(edge))) return err;
    }
  }
  return 0;
}

// Compares the two faces where they met on the base body: the tracks lead to the source faces, and
// the side is read at the middle of their first common edge. With a's normal (0,0,1), tangent
// (0,1,0) and b's normal (1,0,0), the product is (-1,0,0), its dot with b is -1 and *side is 0.
// Success with *found 0 means no common edge or fin, and *side then says nothing.
int KrMCompareSourceFaceSides(int a, int *side, int b, int *found) {
  *side = 0;
  *found = 0;
  int sa = 0, sb = 0;
  int err = KrMGetThinfeatTrack(a, &sa);
  if (err) return err;
  if ((err = KrMGetThinfeatTrack(b, &sb))) return err;
  TAG_LIST la, lb, common;
  la.add(sa);
  lb.add(sb);
  if ((err = KrMCollectCommonEdges(&la, &lb, &common))) return err;
  if (common.valid_count() == 0) return 0;
  int fin = 0;
  if (TWFindFinOfEdgeOnFace(common[0], sa, &fin) != 0) return 0;
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = QZ_LOGICAL_true;
  if ((err = QZ_FIN_ask_geometry(fin, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense))) return err;
  QZ_VECTOR_t p, t;
  if ((err = QZ_CURVE_eval_with_tangent(curve, 0.5 * (interval.value[0] + interval.value[1]), 0, &p, &t))) return err;
  const TWVector3 tangent = sense ? TWVectorFrom(t) : -TWVectorFrom(t);
  TWVector3 na{}, nb{};
  if ((err = KrMGetFaceNormalAtPoint(sa, &na, TWPointFrom(p))) || (err = KrMGetFaceNormalAtPoint(sb, &nb, TWPointFrom(p))))
    return err;
  *side = TWDot(TWCross(na, tangent), nb) > 0.0 ? 1 : 0;
  *found = 1;
  return 0;
}

// Three tests are tried in turn and the first to answer decides: an edge hit on the sheet, the
// sides of the source faces, then the direction to a wall. The value -1 means undecided, and a
// sheet still undecided at the end is left as it is.
int KrMOrientCapSheets(int, int n, KrMThinEdgeRecord *records, TAG_LIST *, TAG_LIST *,
                       TWGrowableArray<KrMCapIntersectionWires> *wires, TAG_LIST *capSheets) {
  for (int sheet : capSheets->to_vector()) {
    int reverse = -1;
    for (int i = 0; i < n && reverse < 0; ++i) {
      const KrMThinEdgeRecord &r = records[i];
      if (r.hits.GetSize() < 1 || BodyOf(r.hits.GetAt(0).face) != sheet) continue;
      const KrMThinEdgeHit hit = r.hits.GetAt(0);
      QZ_VECTOR_t p, t;
      int err = QZ_CURVE_eval_with_tangent(r.curve, hit.t, 0, &p, &t);
      if (err) return err;
      TWVector3 tangent = r.sameSense ? TWVectorFrom(t) : -TWVectorFrom(t);
      int ends[2] = {0, 0};
      if ((err = QZ_EDGE_ask_vertices(r.edge, ends))) return err;
      // After this the tangent runs from the boundary vertex towards the edge's other end. The cap
      // normal has to point against it, so a positive dot product below asks for a reversal.
      if (r.boundaryVertex == ends[1]) tangent = -tangent;
      TWVector3 normal{};
      if ((err = KrMGetFaceNormalAtPoint(hit.face, &normal, TWPointFrom(hit.point)))) return err;
      reverse = TWDot(normal, tangent) > 0.0 ? 1 : 0;
    }
    for (int i = 0; i < wires->GetSize() && reverse < 0; ++i) {
      const KrMCapIntersectionWires w = wires->GetAt(i);
      if (BodyOf(w.capFace) != sheet || w.wireCount < 1) continue;
      int side = 0, found = 0;
      const int err = KrMCompareSourceFaceSides(w.boundaryFace, &side, w.capFace, &found);
      if (err) return err;
      if (found) reverse = side;
    }
    if (reverse < 0) {
      // No hit and no common source edge: the sheet faces away from the nearest wall point.
      for (int i = 0; i < wires->GetSize() && reverse < 0; ++i) {
        const KrMCapIntersectionWires w = wires->GetAt(i);
        if (BodyOf(w.capFace) != sheet || w.wireCount < 1) continue;
        int edge = 0;
        int err = FirstEdgeOfWire(w.wires[0], &edge);
        if (err) return err;
        TWPoint3 p{};
        TWVector3 t{};
        if ((err = EdgeMiddle(edge, &p, &t))) return err;
        double mid[3], wallNormal[3];
        if (TWGetFaceMidPointAndNormal(w.boundaryFace, mid, wallNormal) != 1) return TW_E_FAIL;
        TWVector3 capNormal{};
        if ((err = KrMGetFaceNormalAtPoint(w.capFace, &capNormal, p))) return err;
        const TWVector3 toWall = TWPointFrom(mid) - p;
        // A wall midpoint that falls on the wire gives no direction, so the next entry is tried.
        if (TWLength(toWall) < tw::kLinearTolerance) continue;
        // With a cap normal of (0,0,1) and the wall point straight above, the dot product is 1 and
        // the sheet is turned away.
        reverse = TWDot(capNormal, TWUnitVector(toWall)) > 0.0 ? 1 : 0;
      }
    }
    if (reverse == 1) {
      int err = QZ_BODY_reverse_orientation(sheet);
      if (err) return err;
      // Wire directions were derived from the cap normal, and that has just flipped; without this
      // the wires would run the wrong way for the turned sheet.
      if ((err = KrMReverseCapWires(wires, sheet))) return err;
    }
  }
  return 0;
}

int KrMImprintHitsOnCapWires(int n, KrMThinEdgeRecord *records, TWGrowableArray<KrMCapIntersectionWires> *wires) {
  for (int i = 0; i < wires->GetSize(); ++i) {
    const KrMCapIntersectionWires w = wires->GetAt(i);
    for (int r = 0; r < n; ++r) {
      int fin = 0;
      // Only records whose edge lies on this entry's boundary face can have hits that belong on
      // its wires.
      if (TWFindFinOfEdgeOnFace(records[r].edge, w.boundaryFace, &fin) != 0) continue;
      for (int h = 0; h < records[r].hits.GetSize(); ++h) {
        const QZ_POINT_sf_t sf{TWToKernel(records[r].hits.GetAt(h).point)};
        QZ_tag_t point = 0;
        int err = QZ_POINT_create(&sf, &point);
        if (err) return err;
        bool taken = false;
        for (int k = 0; k < w.wireCount && !taken; ++k) {
          std::vector<int> edges;
          // Asked afresh for every hit, since an earlier hit may have split the wire into more
          // edges.
          if ((err = TWAskKernelList(QZ_BODY_ask_edges, w.wires[k], &edges))) return err;
          for (int edge : edges) {
            QZ_tag_t vertex = 0, newEdge = 0;
            // Success without a new edge means the point split nothing, so the search goes on
            // through the remaining edges and wires.
            if (QZ_EDGE_imprint_point(edge, point, &vertex, &newEdge) == QZ_ERROR_no_errors && newEdge) {
              taken = true;
              break;
            }
          }
        }
        if (!taken) {
          QZ_tag_t dead[] = {point};
          (void)QZ_ENTITY_delete(1, dead);  // a point no wire took
        }
      }
    }
  }
  return 0;
}

// Walls on the list act as a border: the walk in KrMSewThinBody passes neither into them nor
// through them.
int KrMIsUnlistedOffsetFaceCallback(int face, TAG_LIST *list) {
  return KrMHasThinfeatOffsetMark(face) && list->find(face) < 0 ? 1 : 0;
}

// The visited list is both the result and the stop for the recursion: a face is added before its
// neighbours are walked, so cycles end. The start face is neither tested nor added, so callers put
// it in the list first. The recursion can go as deep as the number of connected faces.
int KrMCollectConnectedFaces(int face, KrMFaceTest test, TAG_LIST *context, TAG_LIST *visited) {
  TAG_LIST adjacent;
  if (!query_topology(face, TWFaceClass, &adjacent)) return KrMThinfeatValueMissing;
  for (int f : adjacent.to_vector()) {
    if (visited->find(f) >= 0 || !test(f, context)) continue;
    visited->add(f);
    const int err = KrMCollectConnectedFaces(f, test, context, visited);
    if (err) return err;
  }
  return 0;
}

// Picks, at each cut edge, the cap face lying behind the body face, that is on the side opposite
// its normal. The faces on the other side lose their attributes in the first loop, so the grouping
// in the second cannot spread into them, while cap faces without a cut edge are still reached
// through their neighbours.
int KrMCollectInnerCapPieces(const QZ_imprint_r_t &result, TAG_LIST *pieces) {
  TAG_LIST kept;
  for (int i = 0; i < result.n_target_edges; ++i) {
    const int target = result.target_edges[i], tool = result.tool_edges[i];
    std::vector<int> targetFins, toolFins;
    int err = TWAskKernelList(QZ_EDGE_ask_fins, target, &targetFins);
    if (err) return err;
    if ((err = TWAskKernelList(QZ_EDGE_ask_fins, tool, &toolFins))) return err;
    if (targetFins.empty() || toolFins.empty()) continue;
    int capFace = 0, bodyFace = 0;
    if ((err = QZ_FIN_ask_face(targetFins[0], &capFace)) || (err = QZ_FIN_ask_face(toolFins[0], &bodyFace))) return err;
    double mid[3];
    if ((err = TWGetEdgeMidPoint(target, mid))) return err;
    const TWPoint3 p = TWPointFrom(mid);
    TWVector3 nCap{}, nBody{}, t{}, toolT{};
    if ((err = KrMGetFaceNormalAtPoint(capFace, &nCap, p)) || (err = KrMGetFaceNormalAtPoint(bodyFace, &nBody, p)) ||
        (err = KrMGetFinTangentAtPoint(targetFins[0], p, &t)))
      return err;
    const TWVector3 d = TWCross(nCap, nBody);
    bool across = false;
    // Cap and body are tangent here, so their normals give no direction and the two fins are
    // compared: fins running the same way mean the face across the edge is kept.
    if (TWLength(d) < tw::kLinearTolerance) {
      if ((err = KrMGetFinTangentAtPoint(toolFins[0], p, &toolT))) return err;
      across = TWDot(t, toolT) > 0.0;
    } else {
      // With cap normal (0,0,1) and body normal (1,0,0), d is (0,1,0). A fin tangent of (0,1,0)
      // gives 1 and keeps the fin's own face; (0,-1,0) gives -1 and keeps the one across.
      across = TWDot(t, d) < 0.0;
    }
    int other = 0;
    // A cut on the sheet's border has a single fin; other stays 0 and that side is neither kept
    // nor dropped.
    if (targetFins.size() > 1 && (err = QZ_FIN_ask_face(targetFins[1], &other))) return err;
    const int keep = across ? other : capFace, drop = across ? capFace : other;
    if (keep) kept.add(keep);
    // An edge with the same face on both sides does not separate anything, and that face must keep
    // its marks.
    if (drop && drop != keep) (void)KrMDeleteThinfeatAttributesOfEntity(drop);
  }
  TAG_LIST done;
  for (int face : kept.to_vector()) {
    if (done.find(face) >= 0) continue;
    TAG_LIST group;
    group.add(face);
    int err = KrMCollectConnectedFaces(face, KrMIsCapFaceCallback, nullptr, &group);
    if (err) return err;
    done.add(group);
    int sheet = 0;
    if ((err = KrMMakeThinSheet(group.to_vector(), &sheet))) return err;
    pieces->add(sheet);
  }
  return 0;
}

// Both sides change: the caps are cut by the body, and the body gets the matching edges, one cap
// after another. A cap that gains no edge adds no piece.
int KrMSplitCapSheetsByImprint(TAG_LIST *caps, int body, TAG_LIST *pieces) {
  const QZ_BODY_imprint_o_t options = KrMImprintBothOptions();
  for (int cap : caps->to_vector()) {
    QZ_imprint_r_t result{};
    int err = QZ_BODY_imprint_body(cap, body, &options, &result);
    if (err) return err;
    TW_BODY_save_to_file(cap, "imprinted");
    if (result.n_target_edges > 0) err = KrMCollectInnerCapPieces(result, pieces);
    (void)QZ_imprint_r_f(&result);  // releasing the record's arrays
    if (err) return err;
  }
  return 0;
}

// Sews the traced bodies with copies of the walls outside boundaryFaces, cuts the caps against
// that result, sews the inner pieces on and makes sure a solid comes out. The given sheet is only
// read. *thinBody is written on success alone.
int KrMSewThinBody(int sheet, TAG_LIST *boundaryFaces, TAG_LIST *traced, TAG_LIST *caps, int *thinBody) {
  std::vector<int> bodies = traced->to_vector();
  std::vector<int> faces;
  if (TWAskKernelList(QZ_BODY_ask_faces, sheet, &faces) != 0) return KrMThinfeatValueMissing;
  TAG_LIST grouped;
  for (int face : faces) {
    // Connected walls go into one sheet, so each wall is copied once and fewer bodies have to be
    // sewn.
    if (!KrMHasThinfeatOffsetMark(face) || boundaryFaces->find(face) >= 0 || grouped.find(face) >= 0) continue;
    TAG_LIST group;
    group.add(face);
    if (KrMCollectConnectedFaces(face, KrMIsUnlistedOffsetFaceCallback, boundaryFaces, &group) != 0)
      return KrMThinfeatValueMissing;
    grouped.add(group);
    int piece = 0;
    const int err = KrMMakeThinSheet(group.to_vector(), &piece);
    if (err) return err;
    bodies.push_back(piece);
  }
  if (bodies.empty()) return KrMThinSewNotOne;
  int body = bodies[0];
  int err = 0;
  // A single body is used as it is, so a lone traced body is itself imprinted and may be replaced
  // below.
  if (bodies.size() > 1 && (err = SewIntoOne(bodies, &body))) return err;
  TW_BODY_save_to_file(body, "sewnbody");
  TAG_LIST pieces;
  // The walls are sewn first so that each cap is cut by the whole wall body and not by separate
  // patches.
  if ((err = KrMSplitCapSheetsByImprint(caps, body, &pieces))) return err;
  if (pieces.valid_count() > 0) {
    std::vector<int> all = {body};
    for (int p : pieces.to_vector()) all.push_back(p);
    if ((err = SewIntoOne(all, &body))) return err;
    // Clears edges and vertices the imprint left that no longer separate different geometry.
    if ((err = QZ_TOPOL_delete_redundant(body))) return err;
  }
  int type = 0;
  if ((err = QZ_BODY_ask_type(body, &type))) return err;
  // Sewing can end in a body that is not solid; its faces are then turned into a solid, and a
  // result of several bodies or none is an error.
  if (type != QZ_BODY_type_solid_c) {
    std::vector<int> bodyFaces;
    if ((err = TWAskKernelList(QZ_BODY_ask_faces, body, &bodyFaces))) return err;
    TWKernelArray<QZ_tag_t> solids;
    if ((err = QZ_FACE_make_solid_bodies(static_cast<int>(bodyFaces.size()), bodyFaces.data(), QZ_FACE_heal_parent_c,
                                         QZ_LOGICAL_false, solids.count_out(), solids.out(), nullptr)))
      return err;
    if (solids.count() != 1) {
      (void)QZ_ENTITY_delete(solids.count(), solids.get());  // every made body goes when not one
      return KrMThinNotOneBody;
    }
    QZ_tag_t old[] = {body};
    (void)QZ_ENTITY_delete(1, old);  // replaced by the solid made of its faces
    body = solids[0];
  }
  TW_BODY_save_to_file(body, "thinbody");
  *thinBody = body;
  return 0;
}

// Relates each thin-body face to every source face it is tracked to, so a face with several tracks
// is related to all of them. In faceMap a source found on two faces keeps the later one: source 7
// on faces 20 and then 21 ends as 21. Without a map the names are still related.
int KrMNameThinBodyFaces(int namingOwner, int namingContext, int baseBody, int thinBody, std::map<int, int> *faceMap) {
  std::vector<int> faces;
  int err = TWAskKernelList(QZ_BODY_ask_faces, thinBody, &faces);
  if (err) return err;
  for (int face : faces) {
    if ((err = KrMMNKRPrepareEntity(face, 1))) return err;
    TAG_LIST tracks;
    if ((err = KrMCollectThinfeatTracks(face, &tracks))) return err;
    for (int source : tracks.to_vector()) {
      if (faceMap) (*faceMap)[source] = face;
      if ((err = KrMRelateFaceMonikers(namingOwner, face, source, namingContext, 0, baseBody))) return err;
    }
  }
  std::vector<int> edges;
  if ((err = TWAskKernelList(QZ_BODY_ask_edges, thinBody, &edges))) return err;
  for (int edge : edges)
    if (KrMHasMoniker(edge)) (void)KrMMNKRPrepareEntity(edge, 1);  // a name an edge keeps only stays inherited
  return 0;
}

// The list is there to fit KrMFaceTest and goes unused, so callers pass null for it.
int KrMIsCapFaceCallback(int face, TAG_LIST *) { return KrMHasThinfeatCapFace(face); }
