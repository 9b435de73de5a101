/*
 * Builds one-edge wires from lines and arcs, and joins such pieces into the closed footprint
 * outline of a louver. The outline starts as the wire of the slit; each further side is made as a
 * scratch wire, whose curve AddSide imprints on the outline before deleting the wire. A separate
 * test measures whether a wire touches the edges of a body.
 */
#include "formed/louver_curves.h"

#include <qz/qz.h>

#include "base/common.h"
#include "base/kernel_array.h"
#include "featurecore/curve_imprint.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/sm_distances.h"

namespace {

TWDirection3 Snapped(const TWVector3 &v) {
  TWDirection3 out{};
  TWSMGetSnappedUnitVector(&out, &v);
  return out;
}

// A one-edge wire of the curve between the two points; the curve is the caller's.
int WireOf(int curve, const TWPoint3 &p, const TWPoint3 &q, int *body) {
  // The end points are turned into a parameter interval on the curve, so both must lie on it, and
  // their order sets which stretch is taken.
  const QZ_VECTOR_t a = TWToKernel(p), b = TWToKernel(q);
  QZ_INTERVAL_t interval{};
  if (int err = QZ_CURVE_find_vector_interval(curve, &a, &b, &interval)) return err;
  const QZ_CURVE_make_wire_body_o_t options{1, 0.0, QZ_LOGICAL_false};
  int n = 0;
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<int> index;
  const QZ_tag_t curves[1] = {curve};
  if (int err = QZ_CURVE_make_wire_body_2(1, curves, &interval, &options, body, &n, edges.out(), index.out())) return err;
  return n == 1 ? 0 : kKrMWireNotOneEdge;
}

// Adds the piece of the scratch wire's curve between its ends to the outline; the scratch wire
// is deleted either way.
bool AddSide(int outline, int scratch, const TWPoint3 &from, const TWPoint3 &to, bool closes) {
  // The curve is read from the scratch wire's edge, so the wire must outlive the imprint. The
  // chain stops at the first failure, and the count test protects edges[0].
  TWKernelArray<int> edges;
  QZ_tag_t curve = 0;
  QZ_INTERVAL_t interval{};
  const QZ_VECTOR_t a = TWToKernel(from), b = TWToKernel(to);
  const bool ok = QZ_BODY_ask_edges(scratch, edges.count_out(), edges.out()) == 0 && edges.count() > 0 &&
                  QZ_EDGE_ask_curve(edges[0], &curve) == 0 && curve &&
                  QZ_CURVE_find_vector_interval(curve, &a, &b, &interval) == 0 &&
                  TWImprintCurveOnBody(outline, curve, interval.value[0], interval.value[1], closes, nullptr);
  (void)QZ_ENTITY_delete(1, &scratch);  // a scratch wire left behind does no harm
  return ok;
}

}  // namespace

int KrMMakeLineWireBody(TWPoint3 p, TWPoint3 q, int *body) {
  if (!body) return TW_E_INVALIDARG;
  const TWDirection3 u = Snapped(q - p);
  const QZ_LINE_sf_t sf{{TWToKernel(p), TWToKernel(u)}};
  QZ_tag_t line = 0;
  if (int err = QZ_LINE_create(&sf, &line)) return err;
  return WireOf(line, p, q, body);
}

int KrMMakeArcWireBody(TWPoint3 centre, TWPoint3 p, TWPoint3 q, TWVector3 axis, int *body) {
  if (!body) return TW_E_INVALIDARG;
  const TWDirection3 ref = Snapped(p - centre), a = Snapped(axis);
  // The radius comes from P alone, so Q must lie at the same distance from the centre. The
  // reference direction points at P, where the arc begins.
  const QZ_CIRCLE_sf_t sf{{TWToKernel(centre), TWToKernel(a), TWToKernel(ref)}, TWDistance(p, centre)};
  QZ_tag_t circle = 0;
  if (int err = QZ_CIRCLE_create(&sf, &circle)) return err;
  return WireOf(circle, p, q, body);
}

KrMFootprintCorners KrMFootprintCornersOf(TWPoint3 s, TWPoint3 e, TWVector3 l, TWVector3 d, double depth, int louverType) {
  KrMFootprintCorners c{};
  c.f[0] = c.f[4] = s;
  c.f[1] = e;
  if (louverType == kKrMFormedLouver) {
    // For S' = (0,0), E' = (10,0), L = (1,0), D = (0,1) and depth 3, F2 is (7,3) and F3 is (3,3);
    // lanced they are (10,3) and (0,3). L and D must be unit vectors, and a formed slit must be
    // longer than twice the depth to leave a far side.
    c.f[2] = e + depth * d - depth * l;
    c.f[3] = s + depth * d + depth * l;
  } else {
    c.f[2] = e + depth * d;
    c.f[3] = c.f[2] - TWDistance(e, s) * l;
  }
  return c;
}

// The depth, L and D must be those the corners were made from, because the arc centres are worked
// out again from them.
int KrMMakeLouverFootprintOutline(const KrMFootprintCorners &c, int louverType, double depth, TWVector3 l, TWVector3 d,
                                  int *outline) {
  if (!outline) return TW_E_INVALIDARG;
  *outline = 0;
  int body = 0;
  if (int err = KrMMakeLineWireBody(c.f[0], c.f[1], &body)) return err;
  // Each arc turns from the slit's direction towards the depth (L x D), whatever side the depth
  // lies on.
  const TWVector3 axis = TWCross(l, d);
  int status = 0;
  for (int side = 1; side < 4 && status == 0; ++side) {
    const TWPoint3 &from = c.f[side], &to = c.f[side + 1];
    int scratch = 0;
    // With those numbers the first arc has its centre at (7,0) and runs from (10,0) to (7,3), a
    // quarter turn of radius 3 about L x D. The opposite axis would take the other three quarters.
    if (louverType == kKrMFormedLouver && side == 1) status = KrMMakeArcWireBody(c.f[1] - depth * l, from, to, axis, &scratch);
    else if (louverType == kKrMFormedLouver && side == 3) status = KrMMakeArcWireBody(c.f[4] + depth * l, from, to, axis, &scratch);
    else status = KrMMakeLineWireBody(from, to, &scratch);
    if (status == 0 && !AddSide(body, scratch, from, to, side == 3)) status = TW_E_FAIL;
  }
  if (status) {
    (void)QZ_ENTITY_delete(1, &body);  // the half-made outline is scratch
    return status;
  }
  *outline = body;
  return 0;
}

// Kernel errors, a wire without exactly one edge and a body without edges also give false, so
// false does not prove there is a gap.
bool KrMLouverWireTouchesBodyEdge(int body, int wire) {
  TWKernelArray<int> wireEdges, bodyEdges;
  if (QZ_BODY_ask_edges(wire, wireEdges.count_out(), wireEdges.out()) || wireEdges.count() != 1) return false;
  if (QZ_BODY_ask_edges(body, bodyEdges.count_out(), bodyEdges.out()) || bodyEdges.count() == 0) return false;
  const QZ_range_o_t options = TWSMMinimumRangeOptions(QZ_range_bound_none_c, 0.0);
  QZ_range_r_t range{};
  if (QZ_TOPOL_range_array(bodyEdges.count(), bodyEdges.get(), wireEdges[0], &options, &range)) return false;
  return range.result == QZ_range_result_found_c && range.distance <= tw::kLinearTolerance;
}
