/*
 * Turns flat pattern records into kernel curves with parallel arrays for their intervals, kinds
 * and codes, and evaluates a 3-D curve at its start or middle. Each record's 2-D curve is copied,
 * the copy converted to a kernel curve and then released, so the records keep their own curves.
 * The kernel transform is made first, so a placement it refuses ends the export before anything is
 * allocated. The evaluation shares no state with the export.
 */
#include "api/flat_curve_export.h"

#include <qz/qz.h>

#include <cmath>
#include <cstdlib>

#include "api/export_frame.h"
#include "featurecore/curve_conversion.h"
#include "moniker/sm_transforms.h"
#include "kernelaccess/scoped_kernel_state.h"

int TWCopyCurve2D(const TWSMTypedCurve *from, TWSMTypedCurve *to) {
  if (!to) return 0;
  *to = TWSMTypedCurve{0, nullptr};
  if (!from || !from->curve) return 1;
  TWG2DCurveHolder copy{};
  if (TWGCopy2DCurve(TWG2DCurveHolder{from->curve, from->type}, &copy) != TWG_OK) return 0;
  *to = TWSMTypedCurve{copy.type, copy.curve};
  return 1;
}

int TWTmatToKernelTransform(TWTmat tmat, int *transform) {
  QZ_TRANSF_sf_t sf{};
  if (int err = TWToCorvexTransf(&tmat, &sf)) return err;
  return QZ_TRANSF_create(&sf, transform);
}

int32_t TWExportFlatPatternCurves(const TWSMFlatPatternCurveVector &records, const TWTmat &placing, int32_t **curves,
                                  double **intervals, int32_t **kinds, int32_t **codes, int32_t *count,
                                  int32_t *transform) {
  if (!curves || !intervals || !kinds || !codes || !count || !transform) return TW_EXPORT_FAILED;
  // The count is ours to keep: a caller's stale value would be taken for curves made here.
  *count = 0;
  *transform = 0;
  if (TWTmatToKernelTransform(placing, transform) != 0) {
    *transform = 0;
    return TW_EXPORT_FAILED;
  }
  // At least one element is asked for even with no records: a zero-size calloc may return null,
  // which the check below would take for a failed allocation.
  const size_t n = records.size();
  *curves = static_cast<int32_t *>(std::calloc(n ? n : 1, sizeof(int32_t)));
  *intervals = static_cast<double *>(std::calloc(n ? 2 * n : 1, sizeof(double)));
  *kinds = static_cast<int32_t *>(std::calloc(n ? n : 1, sizeof(int32_t)));
  *codes = static_cast<int32_t *>(std::calloc(n ? n : 1, sizeof(int32_t)));
  int32_t status = (*curves && *intervals && *kinds && *codes) ? 0 : TW_EXPORT_FAILED;
  bool ranToEnd = true;
  for (size_t i = 0; status == 0 && i < n; ++i) {
    const TWSMFlatPatternCurve &r = records[i];
    TWSMTypedCurve copy{};
    // Stopping here leaves status at 0 and keeps what was made: with five records and the third
    // without a curve, *count is 2. ranToEnd keeps the count check after the loop from failing it.
    if (!r.curve || !r.curve->curve || !TWCopyCurve2D(r.curve, &copy)) {
      ranToEnd = false;
      break;
    }
    TWG2DCurveHolder holder{copy.curve, copy.type};
    QZ_tag_t curve = 0;
    QZ_INTERVAL_t interval{};
    const int err = TWConvert2DCurveToKernel(holder, &curve, &interval);
    // Released before the result is tested, so a failed conversion frees its copy too.
    TWGRelease2DCurve(&holder);
    if (err != 0) {
      status = err < 0 ? TW_EXPORT_FAILED : err;
      break;
    }
    (*curves)[i] = curve;
    (*intervals)[2 * i] = interval.value[0];
    (*intervals)[2 * i + 1] = interval.value[1];
    (*kinds)[i] = r.kind;
    (*codes)[i] = r.code;
    ++*count;
  }
  if (status == 0 && ranToEnd && static_cast<size_t>(*count) != n) status = TW_EXPORT_FAILED;
  if (status != 0) {
    // Nothing made here outlives a failure: the curves, the transform and the arrays go.
    if (*count > 0 && *curves) TWDeleteScratch(*count, *curves);  // ours, nothing else holds them
    if (*transform) TWDeleteScratch(*transform);  // made above for this call only
    *transform = 0;
    for (void **array : {reinterpret_cast<void **>(curves), reinterpret_cast<void **>(intervals),
                         reinterpret_cast<void **>(kinds), reinterpret_cast<void **>(codes)}) {
      std::free(*array);
      *array = nullptr;
    }
  }
  return status;
}

int TWEvaluateCurveAtStartOrMiddle(const TWCurveEntry &entry, double point[3], double tangent[3], bool middle) {
  if (entry.count == 0) return 0;
  middle = middle || entry.mode == 2;
  constexpr double kTurn = 2 * M_PI;
  double t0 = 0, t1 = 0, t = 0;
  if (TWG3DCurveRange(entry.curve, &t0, &t1) == TWG_OK) {
    switch (entry.curve.kind) {
      case TWG_CURVE_CLOSED_CONIC:
        // Half a turn from the start, wherever the conic's range begins.
        t = middle ? t0 + M_PI : t0;
        break;
      case TWG_CURVE_CONIC_ARC:
        // An arc stored across the zero angle ends below its start.
        t = !middle ? t0 : t0 < t1 ? (t0 + t1) / 2 : (t0 + t1 + kTurn) / 2;
        // The wrapped middle can pass the full turn: t0 = 6 and t1 = 1.5 give about 6.89, brought
        // back to 0.61.
        if (t >= kTurn) t -= kTurn;
        break;
      default:
        t = middle ? (t0 + t1) / 2 : t0;
    }
  }
  return TWG3DCurveEval(entry.curve, t, point, tangent) == TWG_OK ? 0 : TW_E_FAIL;
}
