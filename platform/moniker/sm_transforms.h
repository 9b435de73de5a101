// Conversion between the transform record and the kernel's 4 x 4 transform form.
#pragma once

#include <qz/qz_geom.h>

#include "math/tw_math.h"

// 0, or 0x80070057 for a null argument.
int TWToCorvexTransf(const TWTmat *tmat, QZ_TRANSF_sf_t *out);
// 0, or 0x80070057 for a null argument or a matrix that is not an affine transform.
int TWToMerrowTransf(const QZ_TRANSF_sf_t *in, TWTmat *out);
