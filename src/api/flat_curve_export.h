// The flat pattern's curve records handed to the host as kernel curves and plain arrays.
#pragma once

#include <cstdint>

#include "flatpattern/flat_pattern_records.h"
#include "geomlib/geomlib_curves.h"
#include "math/tw_math.h"

// Copies the 2-D curve of a record: 1 when copied, or when there is nothing to copy (*to is then
// empty); 0 for a letter the 2-D library does not know or a failed copy.
[[nodiscard]] int TWCopyCurve2D(const TWSMTypedCurve *from, TWSMTypedCurve *to);
// The kernel transform of the record: 0 or the kernel's code.
[[nodiscard]] int TWTmatToKernelTransform(TWTmat tmat, int *transform);
// Makes the transform and, per record in order, a kernel curve with its interval, kind and
// code, until a record without a curve or with one the 2-D library does not take. *count counts
// the curves made; on failure those curves and the arrays are released (arrays null) and no
// transform is left. 0, 900, or the kernel's code of a failed curve.
[[nodiscard]] int32_t TWExportFlatPatternCurves(const TWSMFlatPatternCurveVector &records, const TWTmat &placing,
                                                int32_t **curves, double **intervals, int32_t **kinds,
                                                int32_t **codes, int32_t *count, int32_t *transform);

// A 3-D curve as a list holds it: how many it stands for, and a mode that 2 sets to its middle.
struct TWCurveEntry {
  TWG3DCurveHolder curve;
  int32_t count = 0;
  uint8_t mode = 0;
};
// The point and unit tangent at the curve's start, or at its middle when the flag or the entry's
// mode asks for it: 0 (an entry that counts nothing is left unread), or 0x80004005.
[[nodiscard]] int TWEvaluateCurveAtStartOrMiddle(const TWCurveEntry &entry, double point[3], double tangent[3],
                                                 bool middle);
