/*
 * Copies between the kernel's 4 x 4 array and the flat array of 16 that the math functions use,
 * row by row, so matrix[1][2] pairs with m[6] in both directions.
 */
#include "moniker/sm_transforms.h"

namespace {
constexpr int kInvalidArg = static_cast<int>(0x80070057u);
}

int TWToCorvexTransf(const TWTmat *tmat, QZ_TRANSF_sf_t *out) {
  if (!tmat || !out) return kInvalidArg;
  double m[16];
  TWMathTmatToKernelMatrix(*tmat, m);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out->matrix[i][j] = m[4 * i + j];
  return 0;
}

int TWToMerrowTransf(const QZ_TRANSF_sf_t *in, TWTmat *out) {
  if (!in || !out) return kInvalidArg;
  double m[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[4 * i + j] = in->matrix[i][j];
  return TWMathTmatFromKernelMatrix(m, out) == 0 ? 0 : kInvalidArg;
}
