#include "unfold/kernel_transform.h"

#include <qz/qz.h>

#include "base/common.h"
#include "kernelaccess/library_shortcuts.h"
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

bool TWTmatIsExactIdentity(const TWTmat &t) {
  const TWTmat identity = TWMathIdentityTmat();
  for (int i = 0; i < 3; ++i) {
    if (t.translation[i] != identity.translation[i]) return false;
    for (int j = 0; j < 3; ++j)
      if (t.matrix.m[i][j] != identity.matrix.m[i][j]) return false;
  }
  return t.scale == identity.scale;
}

int TWTransformBodyByTmat(int body, const TWTmat &t) {
  // A piece developed beside a flat that stays put is moved by its fold, the identity: the
  // kernel would rebuild the body and bind every tag again for nothing.
  if (TWLibraryShortcutsOn() && TWTmatIsExactIdentity(t)) {
    QZ_class_t klass = 0;
    if (const int err = QZ_ENTITY_ask_class(body, &klass)) return err;
    if (klass != QZ_CLASS_body) return QZ_ERROR_wrong_class;
    TWNoteLibraryShortcutTaken(TWLibraryShortcut::IdentityMoveSkipped);
    return QZ_ERROR_no_errors;
  }
  TWKernelTransform transform;
  if (const int err = transform.Make(t)) return err;
  return QZ_BODY_transform(body, transform.tag(), tw::kLinearTolerance);
}
