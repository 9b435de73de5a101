// Exports that hand geometry to the host as plain arrays (flat-pattern curves, graphic bend
// lines), the wire made from a line record, and the frees of what the library hands out.
#include <qz/qz.h>

#include <cmath>
#include <cstdlib>

#include "api/export_checks.h"
#include "api/export_frame.h"
#include "api/flat_curve_export.h"
#include "api/graphic_bend_export.h"
#include "base/common.h"
#include "base/kernel_array.h"
#include "flatpattern/flat_pattern_curves.h"
#include "kernelaccess/entity_class.h"
#include "flatpattern/pending.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/sm_queries.h"
#include "tinsmith/zb_api.h"

namespace {

void Release(void **memory) {
  if (memory && *memory) {
    std::free(*memory);
    *memory = nullptr;
  }
}

// The layer face the flat's planes are read from: the sheet face of the reference edge, but of
// an edge between a bend and a plane sheet face the plane one. A part asked for its curves
// without make-flat stays folded, and its bend faces have no plane; 0 with none found.
int ReferenceFace(int edge) {
  int face = 0;
  if (!TWSMGetSheetFaceOfEdge(edge, &face) || !face || !TWSMHasSMBendAttribute(face, nullptr)) return face;
  for (int other : TWAskKernelList(QZ_EDGE_ask_faces, edge))
    if (other != face && TWSMHasSMFaceAttribute(other, nullptr) && TWVYIsPlanar(other)) return other;
  return face;
}

}  // namespace

extern "C" {

int32_t ZB_api_get_flat_pattern_curves(int32_t body, int32_t referenceEdge, int32_t referenceVertex, int32_t option,
                                       int32_t *detailCode, int32_t **curves, double **intervals, int32_t **kinds,
                                       int32_t **codes, int32_t *count, int32_t *transform) {
  // The reference vertex places the flat's origin, so it must be one of this body's; option is
  // the make-flat switch, 1 or 0.
  if (!TWIsBodyTag(body) || (referenceEdge && !TWIsTopolOfBody(referenceEdge, QZ_CLASS_edge, body)) ||
      !TWIsTopolOfBody(referenceVertex, QZ_CLASS_vertex, body) || !TWIsOneOf(option, {0, 1}))
    return TW_EXPORT_FAILED;
  return TWRunExport(TWExportCatch::All, {curves, intervals, kinds, codes, count, transform}, [&]() -> int32_t {
    *count = 0;
    const int face = referenceEdge ? ReferenceFace(referenceEdge) : 0;  // none found: no flat face
    TWSMFlatPatternCurveVector records;
    TWTmat placing{};
    // detailCode is optional: without the host's, the flat pattern writes to a local.
    int32_t localDetail = 0;
    int32_t status = TWExportFailIfNegative(TWSMGetFlatPatternCurves(body, face, &records,
                                                                     detailCode ? detailCode : &localDetail, TWWideString(),
                                                                     referenceEdge, referenceVertex, option, &placing));
    if (status == 0)
      status = TWExportFlatPatternCurves(records, placing, curves, intervals, kinds, codes, count, transform);
    TWSMReleaseFlatPatternCurves(&records);
    return status;
  });
}

int32_t ZB_api_free_flat_pattern_curves_memory(void **curves, void **intervals, void **kinds, void **codes) {
  return TWRunExport(TWExportCatch::None, [&]() -> int32_t {
    for (void **array : {curves, intervals, kinds, codes}) Release(array);
    return 0;
  });
}

int32_t ZB_api_getGraphicBendDataFromFace(const int32_t *face, int32_t useOtherLayer, int32_t *fromOtherLayer,
                                          int32_t *count, int32_t **pointCounts, double **points) {
  return TWRunExport(TWExportCatch::All, {face, count, pointCounts, points}, [&]() -> int32_t {
    *count = 0;  // every answer sets it, a face without lines and a refusal too
    if (!TWIsEntityOfClass(*face, QZ_CLASS_face)) return TW_EXPORT_FAILED;
    return TWGetGraphicBendPolylinesOfFace(*face, useOtherLayer, fromOtherLayer, count, pointCounts, points);
  });
}

int32_t ZB_api_freeBendCurvesData(void **pointCounts, void **points) {
  return TWRunExport(TWExportCatch::None, [&]() -> int32_t {
    Release(pointCounts);
    Release(points);
    return 0;
  });
}

int32_t ZB_api_FreeTWMemory(void **memory) {
  return TWRunExport(TWExportCatch::None, [&]() -> int32_t {
    Release(memory);
    return 0;
  });
}

int32_t ZB_CreateWireBodyFromGLine(const ZB_GLineRecord *line, int32_t *wireBody) {
  if (!wireBody) return TW_EXPORT_FAILED;
  *wireBody = 0;
  if (!line) return TW_EXPORT_FAILED;
  const double *g = line->geometry;
  // A point or parameter at infinity would make a wire nobody can measure.
  for (double v : {g[0], g[1], g[2], g[3], g[4], g[5], line->startParam, line->endParam})
    if (!std::isfinite(v)) return TW_EXPORT_FAILED;
  const double length = std::hypot(g[3], g[4], g[5]);
  if (!std::isfinite(length) || length <= tw::kLinearTolerance) return TW_EXPORT_FAILED;
  // No frame here, but the same rollback: a curve made before a failure must not outlive it.
  CTWExportRollback rollback;
  if (!rollback.Valid()) return TW_EXPORT_FAILED;
  // The record's parameters run along its direction as given; the kernel's line is unit speed.
  QZ_LINE_sf_t sf{};
  sf.basis_set.location = QZ_VECTOR_t{{g[0], g[1], g[2]}};
  sf.basis_set.axis = QZ_VECTOR_t{{g[3] / length, g[4] / length, g[5] / length}};
  QZ_tag_t curve = 0;
  QZ_error_t error = QZ_LINE_create(&sf, &curve);
  if (error != QZ_ERROR_no_errors) return error;
  const QZ_INTERVAL_t bounds{{line->startParam * length, line->endParam * length}};
  QZ_tag_t body = 0;
  error = QZ_CURVE_make_wire_body(1, &curve, &bounds, &body);
  if (error != QZ_ERROR_no_errors) return error;
  if (!body) return TW_EXPORT_FAILED;
  rollback.Keep();
  *wireBody = body;
  return 0;
}

}  // extern "C"
