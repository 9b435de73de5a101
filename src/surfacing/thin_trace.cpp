#include "surfacing/thin_trace.h"

#include <qz/qz.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "diagnostics/body_check.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/sm_attribute_defs.h"
#include "surfacing/thin_attributes.h"
#include "surfacing/thin_body_from_faces.h"
#include "surfacing/thin_wall.h"

namespace {

struct EdgePiece {
  QZ_tag_t curve;
  QZ_INTERVAL_t interval;
  TWPoint3 start, end;  // in the edge's direction
};

int ReadPiece(int edge, EdgePiece *piece) {
  QZ_VECTOR_t ends[2];
  QZ_class_t klass = 0;
  QZ_logical_t sense = QZ_LOGICAL_true;
  const int err = QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &piece->curve, &klass, ends, &piece->interval, &sense);
  if (err) return err;
  piece->start = TWPointFrom(sense ? ends[0] : ends[1]);
  piece->end = TWPointFrom(sense ? ends[1] : ends[0]);
  return 0;
}

bool Same(const TWPoint3 &a, const TWPoint3 &b) { return TWDistance(a, b) < tw::kPointTolerance; }

void DeleteWires(TAG_LIST *wires) {
  for (int w : wires->to_vector()) {
    QZ_tag_t dead[] = {w};
    (void)QZ_ENTITY_delete(1, dead);  // scratch wires of one boundary face
  }
  *wires = TAG_LIST();
}

// A one-edge wire of the curve over the interval; *edge its edge.
int WireOf(QZ_tag_t curve, const QZ_INTERVAL_t &interval, int *wire, int *edge) {
  QZ_tag_t copy = 0;
  int err = QZ_ENTITY_copy(curve, &copy);
  if (err) return err;
  if ((err = QZ_CURVE_make_wire_body(1, &copy, &interval, wire))) return err;
  std::vector<int> edges;
  if ((err = TWAskKernelList(QZ_BODY_ask_edges, *wire, &edges))) return err;
  *edge = edges.empty() ? 0 : edges[0];
  return 0;
}

// Takes from the first pool that has one an edge starting at the point.
int TakeEdgeAt(const TWPoint3 &at, std::vector<int> *pools[3], int *edge, EdgePiece *piece) {
  *edge = 0;
  for (int p = 0; p < 3; ++p)
    for (auto it = pools[p]->begin(); it != pools[p]->end(); ++it) {
      EdgePiece candidate{};
      if (ReadPiece(*it, &candidate) != 0 || !Same(candidate.start, at)) continue;
      *edge = *it;
      *piece = candidate;
      pools[p]->erase(it);
      return 0;
    }
  return 0;
}

}  // namespace

int KrMGetFinOfEdgeOnFace(int edge, int face) {
  int fin = 0;
  return TWFindFinOfEdgeOnFace(edge, face, &fin) == 0 ? fin : 0;
}

int KrMCollectWireEdges(TAG_LIST *edges, TAG_LIST *wires) {
  for (int wire : wires->to_vector()) {
    std::vector<int> wireEdges;
    if (TWAskKernelList(QZ_BODY_ask_edges, wire, &wireEdges) != 0) return KrMThinfeatValueMissing;
    for (int e : wireEdges) edges->add(e);
  }
  return 0;
}

int KrMGenerateTraceableOffsetEdge(int face, KrMThinEdgeRecord *record, int *wire) {
  *wire = 0;
  if (record->hits.GetSize() < 1) {
    KrMSetThinFeatureError(KrMThinErrorNoCapHit);
    std::printf("KrMGenerateTraceableOffsetEdge::No Intersections.\n");
    return KrMThinfeatValueMissing;
  }
  double interval[2];
  int err = KrMGetTraceInterval(record, interval);
  if (err) return err;
  int edge = 0;
  if ((err = WireOf(record->curve, QZ_INTERVAL_t{{interval[0], interval[1]}}, wire, &edge))) return err;
  EdgePiece side{}, made{};
  if ((err = ReadPiece(record->edge, &side)) || (err = ReadPiece(edge, &made))) return err;
  const int fin = KrMGetFinOfEdgeOnFace(record->edge, face);
  QZ_logical_t positive = QZ_LOGICAL_true;
  if (fin && (err = QZ_FIN_is_positive(fin, &positive))) return err;
  const bool runs = positive ? (Same(made.start, side.start) || Same(made.end, side.end))
                             : (Same(made.end, side.start) || Same(made.start, side.end));
  if (!runs && (err = QZ_EDGE_reverse(edge))) return err;
  return 0;
}

int KrMMakeWiresFromEdgeChains(int face, TAG_LIST *edges, TAG_LIST *wires) {
  std::vector<int> remaining = edges->to_vector();
  while (!remaining.empty()) {
    const int first = remaining.front();
    remaining.erase(remaining.begin());
    const int fin = KrMGetFinOfEdgeOnFace(first, face);
    if (!fin) continue;
    QZ_tag_t loop = 0;
    int err = QZ_FIN_ask_loop(fin, &loop);
    if (err) return err;
    std::vector<int> fins;
    if ((err = TWAskKernelList(QZ_LOOP_ask_fins, loop, &fins))) return err;
    const auto at = std::find(fins.begin(), fins.end(), fin);
    if (at == fins.end()) continue;
    const size_t n = fins.size(), start = static_cast<size_t>(at - fins.begin());
    auto listed = [&](size_t i, int *edge) {
      QZ_tag_t e = 0;
      if (QZ_FIN_ask_edge(fins[i % n], &e) != 0) return false;
      *edge = e;
      return std::find(remaining.begin(), remaining.end(), e) != remaining.end();
    };
    // The run backwards from the fin, then forwards.
    size_t back = 0, fwd = 0;
    int e = 0;
    while (back + 1 < n && listed(start + n - back - 1, &e)) {
      remaining.erase(std::find(remaining.begin(), remaining.end(), e));
      ++back;
    }
    while (back + fwd + 1 < n && listed(start + fwd + 1, &e)) {
      remaining.erase(std::find(remaining.begin(), remaining.end(), e));
      ++fwd;
    }
    if (back + fwd + 1 >= n) continue;
    // Each fin of the run becomes an edge running like the fin.
    for (size_t k = 0; k <= back + fwd; ++k) {
      const int f = fins[(start + n - back + k) % n];
      QZ_tag_t curve = 0;
      QZ_class_t klass = 0;
      QZ_VECTOR_t ends[2];
      QZ_INTERVAL_t interval{};
      QZ_logical_t sense = QZ_LOGICAL_true;
      if ((err = QZ_FIN_ask_geometry(f, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense))) return err;
      int wire = 0, edge = 0;
      if ((err = WireOf(curve, interval, &wire, &edge))) return err;
      wires->add(wire);
      if (!sense && (err = QZ_EDGE_reverse(edge))) return err;
    }
  }
  return 0;
}

int KrMTraceWire(std::vector<int> *open, std::vector<int> *cap, std::vector<int> *other, int *wire, bool *closed) {
  *wire = 0;
  *closed = false;
  std::vector<int> *pools[3] = {open, cap, other};
  int first = 0;
  for (std::vector<int> *pool : pools)
    if (!pool->empty()) {
      first = pool->front();
      pool->erase(pool->begin());
      break;
    }
  if (!first) return 0;
  EdgePiece piece{};
  int err = ReadPiece(first, &piece);
  if (err) return err;
  std::vector<QZ_tag_t> curves = {piece.curve};
  std::vector<QZ_INTERVAL_t> intervals = {piece.interval};
  const TWPoint3 origin = piece.start;
  TWPoint3 freeEnd = piece.end;
  while (!Same(freeEnd, origin)) {
    int next = 0;
    if ((err = TakeEdgeAt(freeEnd, pools, &next, &piece))) return err;
    if (!next) break;
    curves.push_back(piece.curve);
    intervals.push_back(piece.interval);
    freeEnd = piece.end;
  }
  *closed = Same(freeEnd, origin);
  std::vector<QZ_tag_t> copies;
  for (QZ_tag_t c : curves) {
    QZ_tag_t copy = 0;
    if ((err = QZ_ENTITY_copy(c, &copy))) return err;
    copies.push_back(copy);
  }
  return QZ_CURVE_make_wire_body(static_cast<int>(copies.size()), copies.data(), intervals.data(), wire);
}

int KrMBuildTraceSheet(KrMTraceSheetRequest r) {
  *r.sheet = 0;
  TAG_LIST openEdges, capEdges, otherEdges;
  int err = KrMCollectWireEdges(&openEdges, r.openWires);
  if (err || (err = KrMCollectWireEdges(&capEdges, r.capWires)) || (err = KrMCollectWireEdges(&otherEdges, r.otherWires)))
    return err;
  (void)TW_TAG_LIST_save_to_file(r.capWires, "CapFaceIntWires");  // debug output only
  (void)TW_TAG_LIST_save_to_file(r.openWires, "OpenOffsetWires");
  (void)TW_TAG_LIST_save_to_file(r.otherWires, "OtherOffsetWires");
  std::vector<int> open = openEdges.to_vector(), cap = capEdges.to_vector(), other = otherEdges.to_vector();
  // Closed wires in the order they were traced; the face's loops with a free edge are open.
  std::vector<int> kept;
  for (;;) {
    int wire = 0;
    bool closed = false;
    if ((err = KrMTraceWire(&open, &cap, &other, &wire, &closed))) return err;
    if (!wire) break;
    if (closed) {
      kept.push_back(wire);
    } else {
      QZ_tag_t dead[] = {wire};
      (void)QZ_ENTITY_delete(1, dead);  // a chain that did not close
    }
  }
  if (kept.empty()) {
    KrMSetThinFeatureError(KrMThinErrorTrace);
    return KrMThinNoTrace;
  }
  // The face's closed loops stay; each open loop's place is taken by a traced wire.
  std::vector<int> loops;
  if ((err = TWAskKernelList(QZ_FACE_ask_loops, r.face, &loops))) return err;
  std::vector<QZ_tag_t> bounds;
  std::vector<QZ_INTERVAL_t> intervals;
  size_t openLoops = 0;
  for (int loop : loops) {
    std::vector<int> fins;
    if ((err = TWAskKernelList(QZ_LOOP_ask_fins, loop, &fins))) return err;
    std::vector<std::pair<QZ_tag_t, QZ_INTERVAL_t>> pieces;
    bool isOpen = false;
    for (int fin : fins) {
      QZ_tag_t edge = 0, next = 0;
      if ((err = QZ_FIN_ask_edge(fin, &edge)) || (err = QZ_FIN_ask_next_of_edge(fin, &next))) return err;
      if (!next || next == fin) isOpen = true;
      EdgePiece p{};
      if ((err = ReadPiece(edge, &p))) return err;
      pieces.emplace_back(p.curve, p.interval);
    }
    if (isOpen) {
      ++openLoops;
      continue;
    }
    for (const auto &[c, i] : pieces) {
      bounds.push_back(c);
      intervals.push_back(i);
    }
  }
  for (size_t k = 0; k < kept.size() && k < std::max<size_t>(openLoops, 1); ++k) {
    TW_BODY_save_to_file(kept[k], "tracedwire");
    std::vector<int> edges;
    if ((err = TWAskKernelList(QZ_BODY_ask_edges, kept[k], &edges))) return err;
    for (int e : edges) {
      EdgePiece p{};
      if ((err = ReadPiece(e, &p))) return err;
      bounds.push_back(p.curve);
      intervals.push_back(p.interval);
    }
  }
  QZ_tag_t surf = 0;
  QZ_logical_t orientation = QZ_LOGICAL_true;
  if ((err = QZ_FACE_ask_oriented_surf(r.face, &surf, &orientation))) return err;
  int status = 0;
  QZ_tag_t sheet = 0;
  err = QZ_SURF_make_sheet_trimmed(surf, static_cast<int>(bounds.size()), bounds.data(), intervals.data(),
                                   tw::kPointTolerance, &sheet, &status);
  for (int w : kept) {
    QZ_tag_t dead[] = {w};
    (void)QZ_ENTITY_delete(1, dead);  // the traced wires now bound the sheet
  }
  if (err) return err;
  if (status != QZ_SURF_trim_ok_c || !sheet) {
    KrMSetThinFeatureError(KrMThinErrorTrace);
    return KrMThinNoTrace;
  }
  CTWScratchBody owner(sheet);
  if (!orientation && (err = QZ_BODY_reverse_orientation(sheet))) return err;
  std::vector<int> faces;
  if ((err = TWAskKernelList(QZ_BODY_ask_faces, sheet, &faces))) return err;
  for (int f : faces)
    if ((err = KrMCopyThinfeatAttributes(f, r.face))) return err;
  int faults = 0;
  TWKernelArray<QZ_check_fault_t> faultList;
  err = TWCheckBody(sheet, nullptr, &faults, faultList.out(), 1);
  if (err == TW_BODY_CHECK_FAULTS || faults > 0) {
    KrMSetThinFeatureError(TW_E_FAIL);
    return KrMThinBodyRejected;
  }
  if (err) return err;
  TW_BODY_save_to_file(sheet, "tracesheet");
  *r.sheet = owner.Release();
  return 0;
}

int KrMBuildTracedSheets(TAG_LIST *boundaryFaces, TAG_LIST *, TAG_LIST *, int n, KrMThinEdgeRecord *records,
                         TWGrowableArray<KrMCapIntersectionWires> *capWires, TAG_LIST *sheets) {
  TAG_LIST openWires, otherWires;
  int err = 0;
  for (int face : boundaryFaces->to_vector()) {
    std::vector<int> edges;
    if ((err = TWAskKernelList(QZ_FACE_ask_edges, face, &edges))) break;
    std::vector<int> between;
    for (int e : edges)
      if (KrMIsEdgeBetweenOffsetFaces(e)) between.push_back(e);
    std::vector<KrMThinEdgeRecord *> own;
    for (int i = 0; i < n; ++i) {
      auto at = std::find(between.begin(), between.end(), records[i].edge);
      if (at == between.end()) continue;
      own.push_back(&records[i]);
      between.erase(at);
    }
    TAG_LIST caps;
    for (int i = 0; i < capWires->GetSize(); ++i) {
      const KrMCapIntersectionWires w = capWires->GetAt(i);
      if (w.boundaryFace == face) caps.add(w.wires, w.wireCount);
    }
    DeleteWires(&openWires);
    DeleteWires(&otherWires);
    for (KrMThinEdgeRecord *r : own) {
      int wire = 0;
      if (KrMGenerateTraceableOffsetEdge(face, r, &wire) == 0) openWires.add(wire);
    }
    TAG_LIST others;
    others.add(between.data(), static_cast<int>(between.size()));
    if ((err = KrMMakeWiresFromEdgeChains(face, &others, &otherWires))) break;
    if (caps.valid_count() == 0) continue;
    int sheet = 0;
    if ((err = KrMBuildTraceSheet({.face = face, .capWires = &caps, .openWires = &openWires, .otherWires = &otherWires,
                                   .sheet = &sheet})))
      break;
    sheets->add(sheet);
  }
  DeleteWires(&openWires);
  DeleteWires(&otherWires);
  return err;
}
