/*
 * Samples profile edges through the kernel, giving up at the first edge that fails and returning
 * its error. KrMGetProfileOuterCurves chooses the edges, from an outer loop or the whole body, and
 * KrMGetEdgeMidPointsAndCurves turns them into curves and intervals in edge order. The two
 * collectors append to the caller's array without clearing it.
 */
#include <qz/qz.h>

#include "base/kernel_array.h"
#include "kernelaccess/face_normals.h"
#include "material/open_profile_sweep.h"
#include "material/protrusion_driver.h"

int KrMGetEdgeMidPointsAndCurves(int count, const int *edges, std::vector<TWPoint3> *points, std::vector<int> *curves,
                                 std::vector<QZ_INTERVAL_t> *intervals) {
  points->clear();
  if (curves) curves->clear();
  if (intervals) intervals->clear();
  for (int i = 0; i < count; ++i) {
    QZ_tag_t curve = 0;
    QZ_INTERVAL_t interval{};
    QZ_VECTOR_t mid{};
    if (const int err = QZ_EDGE_ask_curve(edges[i], &curve)) return err;
    if (const int err = QZ_EDGE_find_interval(edges[i], &interval)) return err;
    // The middle is that of the parameter, not of the length: an interval from 1 to 5 is evaluated
    // at 3.
    if (const int err = QZ_CURVE_eval(curve, 0.5 * (interval.value[0] + interval.value[1]), 0, &mid)) return err;
    points->push_back(TWPointFrom(mid));
    if (curves) curves->push_back(curve);
    if (intervals) intervals->push_back(interval);
  }
  return 0;
}

// Corners are not merged: four edges closing a rectangle add eight points, each corner twice.
int KrMCollectEdgeEndPoints(int count, const int *edges, TWGrowableArray<TWPoint3> *points) {
  for (int i = 0; i < count; ++i) {
    double start[3], end[3];
    if (const int err = TWGetEdgeEndPositions(edges[i], start, end)) return err;
    points->Add(TWPointFrom(start));
    points->Add(TWPointFrom(end));
  }
  return 0;
}

int KrMCollectEdgeIds(int count, const int *edges, TWGrowableArray<int> *ids) {
  for (int i = 0; i < count; ++i) {
    int id = 0;
    if (const int err = QZ_ENTITY_ask_identifier(edges[i], &id)) return err;
    ids->Add(id);
  }
  return 0;
}

void KrMGetProfileOuterCurves(int profile, KrMProfileCurves *curves, int *status) {
  *curves = {};
  *status = 0;
  TWKernelArray<int> loops;
  if (const int err = QZ_BODY_ask_loops(profile, loops.count_out(), loops.out())) {
    *status = err;
    return;
  }
  TWKernelArray<int> edges;
  // A profile with one loop, or none marked outer, is taken whole.
  for (int i = 0; loops.count() > 1 && i < loops.count() && !edges.count(); ++i) {
    int type = 0;
    // A loop whose type cannot be read is passed over, not reported as an error.
    if (QZ_LOOP_ask_type(loops[i], &type) == 0 &&
        (type == QZ_LOOP_type_outer_c || type == QZ_LOOP_type_likely_outer_c)) {
      if (const int err = QZ_LOOP_ask_edges(loops[i], edges.count_out(), edges.out())) {
        *status = err;
        return;
      }
    }
  }
  if (!edges.count()) {
    if (const int err = QZ_BODY_ask_edges(profile, edges.count_out(), edges.out())) {
      *status = err;
      return;
    }
  }
  if (!edges.count()) {
    *status = KrMNoProfileEdge;
    return;
  }
  // The midpoints are dropped here, but the sampler clears that vector without a null test, so one
  // must be passed. An error can leave earlier edges' entries behind, hence the reset below.
  std::vector<TWPoint3> mids;
  if (const int err = KrMGetEdgeMidPointsAndCurves(edges.count(), edges.get(), &mids, &curves->curves,
                                                   &curves->intervals)) {
    *curves = {};
    *status = err;
  }
}
