/*
 * Builds a wire body from a chain of edges by imprinting one curve after another onto a body that
 * begins as a single point. The chain's first free end gives that point, the second edge settles
 * which way the first one runs, and from then on each edge is fitted to the wire's current ends. A
 * map from copy to source lets the list be rewritten in the wire's own edge order. Until the last
 * step the wire is held as a scratch body, so an early return leaves the caller without one.
 */
#include "surfacing/edge_chain_wire.h"

#include <qz/qz.h>

#include <cstdio>
#include <map>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "loft/naming_transfer.h"
#include "loft/path_ends.h"
#include "math/tolerances.h"
#include "taglist/tag_list.h"

namespace {

constexpr int kFailed = 3;

bool At(int vertex, TWPoint3 *p) {
  double xyz[3];
  if (!vertex || TWGetVertexPointChecked(vertex, xyz)) return false;
  *p = TWPointFrom(xyz);
  return true;
}
// Ends are matched by position, since edges of different bodies share no vertices.
bool Meet(const TWPoint3 &a, const TWPoint3 &b) { return TWDistance(a, b) <= tw::kMeasuredPointTolerance; }

}  // namespace

int KrMWireEndsBySense(int wire, int *firstEnd, int *secondEnd) {
  int open = 0;
  const int err = KrMOpenWire(wire, &open, firstEnd, secondEnd);
  if (err) return err;
  if (open && (!*firstEnd || !*secondEnd)) return kFailed;
  return TW_OK;
}

int KrMImprintEdge(int next, int wire, int edge, int *newEdge) {
  *newEdge = 0;
  QZ_tag_t ends[2] = {0, 0};
  int err = QZ_EDGE_ask_vertices(edge, ends);
  if (err) return err;
  TWPoint3 start, end;
  if (!At(ends[0], &start) || !At(ends[1], &end)) return kFailed;
  int type = 0;
  if ((err = QZ_BODY_ask_type(wire, &type))) return err;
  bool reverse = false;
  if (type == QZ_BODY_type_minimum_c) {
    if (next) {
      QZ_tag_t n[2] = {0, 0};
      TWPoint3 a, b;
      if ((err = QZ_EDGE_ask_vertices(next, n))) return err;
      if (!At(n[0], &a) || !At(n[1], &b)) return kFailed;
      // An edge from (0,0,0) to (1,0,0) whose start touches the next edge has to be run backwards,
      // so that the wire ends where the next edge begins.
      if (Meet(start, a) || Meet(start, b)) reverse = true;
      else if (!Meet(end, a) && !Meet(end, b)) return kFailed;
    }
  } else {
    int first = 0, second = 0;
    if ((err = KrMWireEndsBySense(wire, &first, &second))) return err;
    TWPoint3 f, s;
    if (!At(first, &f) || !At(second, &s)) return kFailed;
    // Start on the wire's second end, or end on its first, keeps one direction along the wire; the
    // other two meetings need the edge turned.
    const bool runsOn = Meet(start, s) || Meet(end, f);
    if (!runsOn && !Meet(end, s) && !Meet(start, f)) return kFailed;
    reverse = !runsOn;
  }
  // The curve, turned to run the way the chain runs, between the edge's vertices.
  QZ_tag_t curve = 0;
  QZ_class_t cls = 0;
  QZ_VECTOR_t geometryEnds[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = 1;
  if ((err = QZ_EDGE_ask_geometry(edge, 1, &curve, &cls, geometryEnds, &interval, &sense))) return err;
  if (!curve) return kFailed;
  CTWScratchEntity reversedCopy;
  // An edge that runs against its curve and must also be reversed already has the right curve: the
  // two turns cancel, and only one of them alone calls for the reversed copy.
  const bool flip = (sense == 0) != reverse;
  if (flip) {
    if ((err = QZ_CURVE_make_curve_reversed(curve, reversedCopy.Out()))) return err;
    curve = reversedCopy.Get();
  }
  const TWPoint3 from = reverse ? end : start, to = reverse ? start : end;
  double t0 = 0.0, t1 = 0.0;
  const QZ_VECTOR_t p0 = TWToKernel(from), p1 = TWToKernel(to);
  if ((err = QZ_CURVE_parameterise_vector(curve, &p0, &t0))) return err;
  // Both ends of a closed edge are one vertex, so projecting the second point could only give t0
  // again and an empty range.
  if (ends[0] == ends[1]) {
    t1 = t0 + (interval.value[1] - interval.value[0]);  // a closed edge runs once round
  } else if ((err = QZ_CURVE_parameterise_vector(curve, &p1, &t1))) {
    return err;
  }
  int made = 0, faces = 0;
  TWKernelArray<QZ_tag_t> newEdges, newFaces;
  if ((err = QZ_BODY_imprint_curve(wire, curve, t0, t1, &made, newEdges.out(), &faces, newFaces.out()))) return err;
  int first = 0, second = 0;
  // The ends are asked for only as a check that the wire is still sound; their values are not
  // used.
  if ((err = KrMWireEndsBySense(wire, &first, &second))) {
    std::printf("QZ_BODY_imprint_curve created bogus wire: KrMImprintEdge\n");
    return err;
  }
  if (made != 1) return kFailed;
  *newEdge = newEdges[0];
  return TW_OK;
}

int KrMImprintEdgeChain(TAG_LIST *edges, int feature, int featureId, int *wire) {
  *wire = 0;
  const std::vector<int> chain = edges ? edges->to_vector() : std::vector<int>{};
  if (chain.empty()) return TW_E_FAIL;
  // The wire starts as the chain's free start: the first edge's end away from the second.
  QZ_tag_t ends[2] = {0, 0};
  TWPoint3 start;
  if (QZ_EDGE_ask_vertices(chain[0], ends) || !At(ends[0], &start)) return TW_E_FAIL;
  if (chain.size() > 1) {
    QZ_tag_t n[2] = {0, 0};
    TWPoint3 a, b;
    if (QZ_EDGE_ask_vertices(chain[1], n) || !At(n[0], &a) || !At(n[1], &b)) return TW_E_FAIL;
    if (Meet(start, a) || Meet(start, b)) {
      if (!At(ends[1], &start)) return TW_E_FAIL;
    }
  }
  const QZ_POINT_sf_t sf{TWToKernel(start)};
  QZ_tag_t point = 0;
  CTWScratchBody body;
  if (QZ_POINT_create(&sf, &point) || QZ_POINT_make_minimum_body(point, body.Out())) return TW_E_FAIL;
  std::map<int, int> sourceOf;
  int named = TW_OK;
  for (size_t i = 0; i < chain.size(); ++i) {
    // Only the first edge meets a bare point; later ones are turned by the wire's ends.
    const int next = i == 0 && chain.size() > 1 ? chain[1] : 0;
    int copy = 0;
    if (KrMImprintEdge(next, body.Get(), chain[i], &copy)) return TW_E_FAIL;
    sourceOf[copy] = chain[i];
    named = KrMCopyMonikerTableAndSegmentId(chain[i], copy, feature, featureId);
  }
  TWKernelArray<QZ_tag_t> made;
  if (QZ_BODY_ask_edges(body.Get(), made.count_out(), made.out())) return TW_E_FAIL;
  TAG_LIST ordered;
  for (QZ_tag_t e : made) {
    auto it = sourceOf.find(e);
    if (it == sourceOf.end()) return TW_E_FAIL;
    ordered.add_no_check(it->second);
  }
  *edges = ordered;
  *wire = body.Release();
  return named;
}
