#include "sheetmetal/planar_curve_offset.h"

#include <qz/qz.h>

#include "base/kernel_array.h"
#include "kernelaccess/scoped_kernel_state.h"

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
    if (!err) *out = copy;
  }
  for (int i = 0; i < bodies.count(); ++i) TWDeleteScratch(bodies[i]);  // temporaries only
  TWDeleteScratch(wire);
  return err;
}
