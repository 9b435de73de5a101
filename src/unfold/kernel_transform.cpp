#include "unfold/kernel_transform.h"

#include <qz/qz.h>

#include "base/common.h"
#include "moniker/sm_transforms.h"

int TWKernelTransform::Make(const TWTmat &t) {
  Reset();
  QZ_TRANSF_sf_t sf{};
  if (const int err = TWToCorvexTransf(&t, &sf)) return err;
  return QZ_TRANSF_create(&sf, tag_.Out());
}

int TWReadKernelTransform(int transform, TWTmat *out) {
  QZ_TRANSF_sf_t sf{};
  if (const int err = QZ_TRANSF_ask(transform, &sf)) return err;
  return TWToMerrowTransf(&sf, out);
}

int TWTransformBodyByTmat(int body, const TWTmat &t) {
  TWKernelTransform transform;
  if (const int err = transform.Make(t)) return err;
  return QZ_BODY_transform(body, transform.tag(), tw::kLinearTolerance);
}
