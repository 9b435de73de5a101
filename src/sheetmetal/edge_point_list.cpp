/*
 * Samples an edge into an ordered point array on the heap. TWSMDiscretiseEdge picks a branch by
 * the shape of the edge, has TWSMCreateEdgePointList allocate the list, and hands it over only
 * once points, start and end are filled in; until then a failure frees it. The caller then owns
 * the list and releases it with TWSMDeleteEdgePointList.
 */
#include "sheetmetal/edge_point_list.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "base/common.h"
#include "base/kernel_array.h"
#include "kernelaccess/face_normals.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/axis_snapping.h"

namespace {

constexpr double kLengthFraction = 1000.0;

void Copy(double out[3], const double in[3]) { std::copy(in, in + 3, out); }

}  // namespace

int TWSMCreateEdgePointList(int count, TWSMEdgePointList **out) {
  if (!out) return TW_E_INVALIDARG;
  *out = nullptr;
  if (count <= 0) return TW_E_FAIL;
  // The braces zero the struct, so points is null until its array exists and the delete function
  // can take a half-built list.
  auto *list = new (std::nothrow) TWSMEdgePointList{};
  if (!list) return TW_E_OUTOFMEMORY;
  list->count = count;
  *out = list;
  if (static_cast<unsigned long long>(count) > std::numeric_limits<size_t>::max() / sizeof(double[3]))
    return TW_E_OUTOFMEMORY;
  list->points = new (std::nothrow) double[static_cast<size_t>(count)][3]();
  return list->points ? TW_OK : TW_E_OUTOFMEMORY;
}

void TWSMDeleteEdgePointList(TWSMEdgePointList **list) {
  if (!list || !*list) return;
  delete[] (*list)->points;
  delete *list;
  *list = nullptr;
}

int TWSMDiscretiseEdge(int edge, int count, TWSMEdgePointList **out) {
  if (!out) return TW_E_INVALIDARG;
  *out = nullptr;
  double s[3], e[3];
  int curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval;
  QZ_logical_t sense = QZ_LOGICAL_true;
  // TW_EDGE_ask_end_points reports success as non-zero, the kernel calls as zero, hence the mixed
  // tests.
  if (!TW_EDGE_ask_end_points(edge, s, e) ||
      QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense) || !curve)
    return TW_E_FAIL;
  double length = 0;
  const bool known = QZ_CURVE_find_length(curve, &interval, &length) == 0;
  TWSMEdgePointList *list = nullptr;
  const auto fail = [&](int status) {
    TWSMDeleteEdgePointList(&list);
    return status;
  };

  if (TWVYIsLinearEdge(edge) || !known) {
    if (const int status = TWSMCreateEdgePointList(count, &list)) return fail(status == TW_E_OUTOFMEMORY ? status : TW_E_FAIL);
    const TWVector3 chord = TWMathMakeVector(e[0] - s[0], e[1] - s[1], e[2] - s[2]);
    // Creation has already refused a count of 0 or less, so the divisor is positive. A chord of 10
    // with count 5 gives a spacing of 2 and points at 0, 2, 4, 6 and 10.
    const double spacing = TWMathLength(chord) / count;
    if (spacing < tw::kLinearTolerance) return fail(TW_E_FAIL);
    TWDirection3 u;
    TWSMGetSnappedUnitVector(&u, &chord);
    Copy(list->points[0], s);
    const double step[3] = {spacing * u.x, spacing * u.y, spacing * u.z};
    for (int i = 1; i < count - 1; ++i)
      for (int k = 0; k < 3; ++k) list->points[i][k] = s[k] + i * step[k];
    Copy(list->points[count - 1], e);
  } else {
    // A length of 50 gives a tolerance of 0.05; the lower limit keeps a very short edge from
    // asking for less than kLinearTolerance.
    QZ_CURVE_output_vectors_o_t options{0, std::max(length / kLengthFraction, tw::kLinearTolerance), 0, 0};
    int n = 0;
    TWKernelArray<QZ_VECTOR_t> points;
    if (QZ_CURVE_output_vectors(curve, &interval, &options, &n, points.out(), nullptr)) return fail(TW_E_FAIL);
    if (const int status = TWSMCreateEdgePointList(n, &list)) return fail(status == TW_E_OUTOFMEMORY ? status : TW_E_FAIL);
    for (int i = 0; i < n; ++i) Copy(list->points[i], points[i].coord);
  }
  Copy(list->start, s);
  Copy(list->end, e);
  *out = list;
  return TW_OK;
}
