/*
 * Reads points, curves and intervals off a list of edges, in list order, and stops at the first
 * edge whose enquiry fails, handing its code back.
 */
#include "material/edge_point_collectors.h"

#include "base/common.h"
#include "kernelaccess/face_normals.h"
#include "material/open_profile_sweep.h"

int KrMGetEdgeMidPointsAndCurves(int count, const int *edges, std::vector<TWPoint3> *points, std::vector<int> *curves,
                                 std::vector<QZ_INTERVAL_t> *intervals) {
  if (count < 0 || (count > 0 && !edges) || !points) return TW_E_INVALIDARG;
  if (const int status = KrMGetEdgeMidPoints(count, edges, points)) return status;
  if (curves) curves->clear();
  if (intervals) intervals->clear();
  for (int i = 0; i < count && (curves || intervals); ++i) {
    QZ_tag_t curve = 0;
    QZ_INTERVAL_t interval{};
    // Both enquiries come before either push, so a failure at index 3 leaves three entries in each
    // list asked for.
    if (const int err = QZ_EDGE_ask_curve(edges[i], &curve)) return err;
    if (const int err = QZ_EDGE_find_interval(edges[i], &interval)) return err;
    if (curves) curves->push_back(curve);
    if (intervals) intervals->push_back(interval);
  }
  return TW_OK;
}

// Earlier points are kept: with n already there, edge i fills n + 2i and n + 2i + 1. A corner
// shared by two edges is entered twice.
int KrMCollectEdgeEndPoints(int count, const int *edges, TWPointArray *points) {
  if (count < 0 || (count > 0 && !edges) || !points) return TW_E_INVALIDARG;
  for (int i = 0; i < count; ++i) {
    double start[3], end[3];
    if (const int status = TWGetEdgeEndPositions(edges[i], start, end)) return status;
    points->Add(TWPoint3{start[0], start[1], start[2]});
    points->Add(TWPoint3{end[0], end[1], end[2]});
  }
  return TW_OK;
}
