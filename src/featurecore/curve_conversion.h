// Curves of the flat pattern's 2-D system handed to the kernel: the 2-D system is the plane
// z = 0 of model space (x and y as they are), so a placing transform puts them where they belong.
#pragma once

#include <qz/qz.h>

#include "geomlib/geomlib_curves.h"

// A new kernel curve that carries the 2-D curve, with the interval over which it does: 0, the
// kernel's code, or 0x80070057 for an empty holder or a letter without curve data of its kind.
[[nodiscard]] int TWConvert2DCurveToKernel(const TWG2DCurveHolder &curve, QZ_tag_t *kernelCurve,
                                           QZ_INTERVAL_t *interval);
