#include "unfold/inner_loop_punch.h"

#include <qz/qz.h>

#include <algorithm>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/edge_comparisons.h"
#include "kernelaccess/kernel_wrappers.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/map_curves.h"
#include "sheetmetal/temp_index_attribute.h"
#include "unfold/pair_arrays.h"

namespace {

bool Reverse(int edge, int curve) {
  QZ_tag_t reversed = 0;
  QZ_tag_t e = edge;
  return QZ_CURVE_make_curve_reversed(curve, &reversed) == QZ_ERROR_no_errors &&
         QZ_TOPOL_detach_geom(1, &e) == QZ_ERROR_no_errors && QZ_EDGE_attach_curves(1, &e, &reversed) == QZ_ERROR_no_errors;
}

// The edges of the inner body's loop in fin order, each with the sense its fin runs.
bool LoopEdgesOf(int body, std::vector<int> *edges) {
  QZ_tag_t face = 0;
  std::vector<int> loops, fins;
  if (QZ_BODY_ask_first_face(body, &face) || !face || TWAskKernelList(QZ_FACE_ask_loops, face, &loops) ||
      loops.size() != 1 || TWAskKernelList(QZ_LOOP_ask_fins, loops[0], &fins) || fins.empty())
    return false;
  for (int fin : fins) {
    QZ_tag_t edge = 0;
    if (QZ_FIN_ask_edge(fin, &edge)) return false;
    edges->push_back(edge);
  }
  return true;
}

bool RingHole(int face, int source, TWTagPairArray *pairs) {
  QZ_tag_t ring = 0;
  std::vector<int> edges, fins;
  if (QZ_FACE_euler_make_ring_face(face, &ring) || TWAskKernelList(QZ_FACE_ask_edges, ring, &edges) ||
      edges.size() != 1 || !TWSMCopyEdgeCurveToNewEdge(source, edges[0], pairs) ||
      TWAskKernelList(QZ_EDGE_ask_fins, edges[0], &fins))
    return false;
  for (int fin : fins) {
    QZ_tag_t loop = 0, owner = 0;
    int type = 0;
    if (QZ_FIN_ask_loop(fin, &loop) || QZ_LOOP_ask_face(loop, &owner)) return false;
    if (owner != face) continue;
    if (QZ_LOOP_ask_type(loop, &type)) return false;
    if (type == QZ_LOOP_type_inner_c) return true;
    QZ_tag_t curve = 0;
    QZ_logical_t orientation = QZ_LOGICAL_true;
    return QZ_EDGE_ask_oriented_curve(edges[0], &curve, &orientation) == QZ_ERROR_no_errors && Reverse(edges[0], curve);
  }
  return false;
}

bool LoopHole(int face, const std::vector<int> &sources, TWTagPairArray *pairs) {
  QZ_tag_t loop = 0, fin = 0, firstEdge = 0, firstFin = 0, lastVertex = 0;
  if (QZ_FACE_euler_make_loop(face, &loop)) return false;
  for (std::size_t i = 0; i + 1 < sources.size(); ++i) {
    QZ_tag_t edge = 0, next = 0;
    if (QZ_LOOP_euler_make_edge(loop, fin, &edge, &next) || !TWSMCopyEdgeCurveToNewEdge(sources[i], edge, pairs))
      return false;
    if (i == 0) firstEdge = edge, firstFin = next;
    fin = next;
    QZ_tag_t ends[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(edge, ends)) return false;
    lastVertex = ends[1];  // each new edge runs out to its new vertex
  }
  // The closing edge runs from the last new vertex back to the loop's first vertex, which the
  // first edge's other fin reaches.
  std::vector<int> firstFins;
  if (TWAskKernelList(QZ_EDGE_ask_fins, firstEdge, &firstFins)) return false;
  QZ_tag_t back = 0;
  for (int f : firstFins)
    if (f != firstFin) back = f;
  QZ_tag_t closing = 0, split = 0;
  if (!back || QZ_LOOP_euler_make_edge_face(loop, fin, back, &closing, &split)) return false;
  // The closing edge stands for the last source, which runs from the last new vertex back to the
  // first; the curve put on it must run the edge's way.
  QZ_tag_t ends[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(closing, ends) || (ends[0] != lastVertex && QZ_EDGE_reverse(closing))) return false;
  return TWSMCopyEdgeCurveToNewEdge(sources.back(), closing, pairs) == 1;
}

// The source held by the edge's one index attribute, which then goes; 0 when it has none.
bool TakeSource(int def, int edge, int *source) {
  TWKernelArray<QZ_tag_t> attributes;
  int n = 0;
  *source = 0;
  if (QZ_ENTITY_ask_attribs(edge, def, &n, attributes.out()) || n > 1) return false;
  if (n == 0) return true;
  TWKernelArray<int> values;
  int count = 0;
  if (QZ_ATTRIB_ask_ints(attributes[0], 0, &count, values.out()) || count != 1) return false;
  *source = values[0];
  QZ_tag_t doomed = attributes[0];
  return QZ_ENTITY_delete(1, &doomed) == QZ_ERROR_no_errors;
}

// Each edge of the new sheet finds its source through the index attribute put on the edge it
// was made from; its pair then leads to it. The kernel's sheet from faces may leave attributes
// behind, so an edge without one reads it from the identical edge of the face it was made from.
bool ReadSourcesBack(int sheet, int face, TWTagPairArray *pairs) {
  const int def = TWGetTemporarySMIndexAttributeDef();
  std::vector<int> edges, faceEdges;
  if (!def || TWAskKernelList(QZ_BODY_ask_edges, sheet, &edges) ||
      TWAskKernelList(QZ_FACE_ask_edges, face, &faceEdges))
    return false;
  for (int edge : edges) {
    int source = 0;
    if (!TakeSource(def, edge, &source)) return false;
    for (std::size_t i = 0; !source && i < faceEdges.size(); ++i) {
      if (TWSMAreEdgesIdentical(edge, faceEdges[i]) != 1) continue;
      if (!TakeSource(def, faceEdges[i], &source)) return false;
      faceEdges[i] = 0;  // read once: its attribute is gone
    }
    if (!source) return false;
    const int at = TWPairArrayFindByFirst(pairs, source);
    if (at < 0) return false;
    pairs->ElementAt(at)->second = edge;
    int attribute = 0, kind = 0;
    if (TWSMGetMapCurveAttribute(source, &attribute) &&
        (TWSMAskMapCurveAttributeKind(attribute, &kind) || TWSMPutMapCurveAttribute(edge, kind)))
      return false;
  }
  return true;
}

}  // namespace

int TWSMCopyEdgeCurveToNewEdge(int source, int newEdge, TWTagPairArray *pairs) {
  QZ_tag_t curve = 0, copy = 0, fin = 0;
  QZ_logical_t orientation = QZ_LOGICAL_true, positive = QZ_LOGICAL_true;
  if (QZ_EDGE_ask_oriented_curve(source, &curve, &orientation) || QZ_ENTITY_copy(curve, &copy) ||
      QZ_EDGE_ask_first_fin(source, &fin) || QZ_FIN_is_positive(fin, &positive))
    return 0;
  if (positive != orientation) {
    QZ_tag_t reversed = 0;
    if (QZ_CURVE_make_curve_reversed(copy, &reversed)) return 0;
    copy = reversed;
  }
  QZ_tag_t target = newEdge;
  if (QZ_EDGE_attach_curves(1, &target, &copy)) return 0;
  QZ_EDGE_type_t type{};
  if (QZ_EDGE_ask_type(source, &type)) return 0;
  if (type.topology == QZ_EDGE_open_c) {
    QZ_tag_t from[2] = {0, 0}, to[2] = {0, 0}, point = 0, pointCopy = 0;
    if (QZ_EDGE_ask_vertices(source, from) || QZ_EDGE_ask_vertices(newEdge, to) ||
        QZ_VERTEX_ask_point(from[positive ? 0 : 1], &point) || QZ_ENTITY_copy(point, &pointCopy))
      return 0;
    QZ_tag_t vertex = to[0];
    if (QZ_VERTEX_attach_points(1, &vertex, &pointCopy)) return 0;
  }
  if (const int at = TWPairArrayFindBySecond(pairs, source); at >= 0) pairs->ElementAt(at)->second = newEdge;
  int attribute = 0, kind = 0;
  if (TWSMGetMapCurveAttribute(source, &attribute) &&
      (TWSMAskMapCurveAttributeKind(attribute, &kind) || TWSMPutMapCurveAttribute(newEdge, kind)))
    return 0;
  return 1;
}

int TWSMPunchInnerLoopsIntoSheet(int *outerSheet, const TAG_LIST &innerLoops, TWTagPairArray *pairs) {
  if (!outerSheet || !*outerSheet || !pairs) return 0;
  if (innerLoops.valid_count() == 0) return 1;
  TW_BODY_save_to_file(*outerSheet, "origbendface");
  QZ_tag_t face = 0, made = 0;
  // The Euler steps change the face they work on; a copy keeps the caller's sheet as it was.
  CTWScratchBody copy;  // nobody holds it beyond this call
  if (QZ_ENTITY_copy(*outerSheet, copy.Out())) return 0;
  const QZ_tag_t work = copy.Get();
  const auto fail = [&] {
    TWDeleteScratch(made);  // the half-read result nobody holds
    return 0;
  };
  if (QZ_BODY_ask_first_face(work, &face) || !face) return fail();
  std::vector<int> copyEdges, outerEdges;
  if (TWAskKernelList(QZ_BODY_ask_edges, work, &copyEdges) || TWAskKernelList(QZ_BODY_ask_edges, *outerSheet, &outerEdges) ||
      copyEdges.size() != outerEdges.size())
    return fail();
  for (int body : innerLoops.to_vector()) {
    std::vector<int> sources;
    if (!LoopEdgesOf(body, &sources)) return fail();
    if (!(sources.size() == 1 ? RingHole(face, sources[0], pairs) : LoopHole(face, sources, pairs))) return fail();
  }
  // The copy's outer edges stand for the sheet's edges in the order both bodies list them.
  for (std::size_t i = 0; i < copyEdges.size(); ++i)
    if (const int at = TWPairArrayFindBySecond(pairs, outerEdges[i]); at >= 0) pairs->ElementAt(at)->second = copyEdges[i];
  for (int i = 0; i < pairs->GetSize(); ++i) {
    const TWIntPair p = *pairs->ElementAt(i);
    QZ_tag_t owner = 0;
    if (!p.second || QZ_EDGE_ask_body(p.second, &owner) || owner != work) continue;
    if (TWSMPutTemporarySMIndexAttribute(p.second, p.first)) return fail();
  }
  const QZ_FACE_make_sheet_bodies_o_t options{2};
  int n = 0;
  TWKernelArray<QZ_tag_t> bodies;
  QZ_tag_t faces[1] = {face};
  if (QZ_FACE_make_sheet_bodies(1, faces, &options, &n, bodies.out())) return fail();
  if (n >= 1) made = bodies[0];
  std::vector<int> sheetEdges;
  if (n != 1 || !ReadSourcesBack(made, face, pairs) || TWAskKernelList(QZ_BODY_ask_edges, made, &sheetEdges))
    return fail();
  // The hole edges took their curves on a face that already had its surface, so their curves on
  // that surface were never fitted to them; the mend fits them.
  int mended = 0;
  if (QZ_BODY_mend(made, &mended) || mended != QZ_BODY_mend_ok_c) return fail();
  // A pair must not lead to an edge the mend merged away.
  for (int i = 0; i < pairs->GetSize(); ++i) {
    const TWIntPair p = *pairs->ElementAt(i);
    QZ_tag_t owner = 0;
    if (p.second && std::find(sheetEdges.begin(), sheetEdges.end(), p.second) != sheetEdges.end() &&
        (QZ_EDGE_ask_body(p.second, &owner) || owner != made))
      return fail();
  }
  copy.Reset();
  TWDeleteScratch(*outerSheet);  // the punched sheet stands for it
  *outerSheet = made;
  TW_BODY_save_to_file(made, "unface");
  return 1;
}
