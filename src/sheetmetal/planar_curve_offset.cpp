#include "sheetmetal/planar_curve_offset.h"

#include <qz/qz.h>

#include <cmath>

#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tolerances.h"
#include "math/tw_math.h"

namespace {

// A circle offset in its own plane is the concentric circle. The kernel answers with an offset
// curve over the circle, which is only as exact as its evaluation and which a wire cannot take
// past the end of its interval, as a circle's periods allow: it is replaced by the circle whose
// radius is the original's grown or shrunk by the distance, as the offset went, and which runs
// the way the offset does, with the same parameters. 0, or the kernel's code.
int MakeConcentric(int curve, const double normal[3], double distance, QZ_tag_t *offset) {
  QZ_CIRCLE_sf_t c{};
  QZ_class_t klass = 0;
  if (QZ_ENTITY_ask_class(curve, &klass) || klass != QZ_CLASS_circle || QZ_CIRCLE_ask(curve, &c)) return 0;
  const TWVector3 axis{c.basis_set.axis.coord[0], c.basis_set.axis.coord[1], c.basis_set.axis.coord[2]};
  const TWVector3 n{normal[0], normal[1], normal[2]};
  if (1 - std::fabs(TWDot(TWUnitVector(axis), TWUnitVector(n))) > tw::kLinearTolerance) return 0;
  QZ_INTERVAL_t interval{};
  QZ_VECTOR_t at{}, along{};
  if (int err = QZ_CURVE_ask_interval(*offset, &interval)) return err;
  if (int err = QZ_CURVE_eval_with_tangent(*offset, interval.value[0], 0, &at, &along)) return err;
  const TWPoint3 centre{c.basis_set.location.coord[0], c.basis_set.location.coord[1], c.basis_set.location.coord[2]};
  const TWPoint3 start{at.coord[0], at.coord[1], at.coord[2]};
  const double reached = TWDistance(centre, start), grown = c.radius + distance, shrunk = c.radius - distance;
  c.radius = std::fabs(reached - grown) <= std::fabs(reached - shrunk) ? grown : shrunk;
  if (c.radius < tw::kLinearTolerance) return 0;
  // The offset keeps the circle's parameters, so the circle keeps its frame; an offset that runs
  // against it (not seen) stays as the kernel made it.
  const TWVector3 radial = TWUnitVector(start - centre), tangent{along.coord[0], along.coord[1], along.coord[2]};
  if (TWDot(TWCross(axis, radial), tangent) < 0) return 0;
  QZ_tag_t circle = 0;
  if (int err = QZ_CIRCLE_create(&c, &circle)) return err;
  TWDeleteScratch(*offset);  // the circle stands in its place
  *offset = circle;
  return 0;
}

}  // namespace

int TWSMOffsetPlanarCurve(int curve, const double normal[3], int sense, double distance, int *out) {
  *out = 0;
  QZ_INTERVAL_t interval{};
  QZ_tag_t copy = 0, wire = 0;
  if (int err = QZ_CURVE_ask_interval(curve, &interval)) return err;
  if (int err = QZ_ENTITY_copy(curve, &copy)) return err;
  int err = QZ_CURVE_make_wire_body(1, &copy, &interval, &wire);
  TWDeleteScratch(copy);  // the wire holds its own curve; a free copy left over is harmless
  if (err) return err;
  TWKernelArray<QZ_tag_t> edges, bodies;
  QZ_tag_t edgeCurve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t edgeInterval{};
  QZ_logical_t edgeSense = QZ_LOGICAL_true;
  err = QZ_BODY_ask_edges(wire, edges.count_out(), edges.out());
  if (!err && edges.count() != 1) err = QZ_ERROR_bad_argument;
  if (!err) err = QZ_EDGE_ask_geometry(edges[0], QZ_LOGICAL_true, &edgeCurve, &klass, ends, &edgeInterval, &edgeSense);
  if (!err) {
    const QZ_VECTOR_t n{{normal[0], normal[1], normal[2]}};
    const double offset = (sense != 0) == (edgeSense != QZ_LOGICAL_false) ? distance : -distance;
    // The kernel offsets to the left of the edge; a positive offset here goes to its right.
    err = QZ_BODY_offset_planar_wire(wire, -offset, &n, edges[0], bodies.count_out(), bodies.out());
  }
  if (!err && bodies.count() < 1) err = TWSM_OFFSET_NO_CURVE;
  if (!err) {
    TWKernelArray<QZ_tag_t> offsetEdges;
    QZ_tag_t offsetCurve = 0;
    err = QZ_BODY_ask_edges(bodies[0], offsetEdges.count_out(), offsetEdges.out());
    if (!err && offsetEdges.count() < 1) err = TWSM_OFFSET_NO_CURVE;
    if (!err) err = QZ_EDGE_ask_curve(offsetEdges[0], &offsetCurve);
    if (!err) err = QZ_ENTITY_copy(offsetCurve, &copy);
    if (!err) err = MakeConcentric(curve, normal, distance, &copy);
    if (!err) *out = copy;
    else if (copy) TWDeleteScratch(copy);  // a failed offset leaves nothing behind
  }
  for (int i = 0; i < bodies.count(); ++i) TWDeleteScratch(bodies[i]);  // temporaries only
  TWDeleteScratch(wire);
  return err;
}
