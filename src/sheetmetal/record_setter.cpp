/*
 * Keeps a transform's flag bytes in step with its matrix, moves the parent sub-transform between a
 * record and its owner's attribute, and finds the faces that share an id. Writing goes flags
 * first, then attribute, then member; reading starts from the identity, so an owner without the
 * attribute still gives a usable transform.
 */
#include "sheetmetal/record_setter.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/vector_values.h"
#include "moniker/fab_accessors.h"
#include "taglist/tag_list.h"

TWTmat *TWSMUpdateTmat(TWTmat *t) {
  const auto &m = t->matrix.m;
  bool identity = true;
  bool orthogonal = true;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      if (std::fabs(m[i][j] - (i == j ? 1.0 : 0.0)) > tw::kPointTolerance) identity = false;
      // Dot product of rows i and j, so a scale counts as shear too: a uniform factor of 2 gives 4
      // on the diagonal and sets the flag.
      const double dot = m[i][0] * m[j][0] + m[i][1] * m[j][1] + m[i][2] * m[j][2];
      if (std::fabs(dot - (i == j ? 1.0 : 0.0)) > tw::kPointTolerance) orthogonal = false;
    }
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  t->rotate = identity ? 0 : 1;
  // The mirror diag(1, 1, -1) has determinant -1 and orthonormal rows, which gives rotate 1,
  // reflect 1, shear 0.
  t->reflect = det < 0.0 ? 1 : 0;
  t->shear = orthogonal ? 0 : 1;
  return t;
}

TWTmat TWSMTmatOrIdentity(const TWTmat *t) {
  TWTmat out;
  if (t) out = *t;
  else TWInitIdentityTmat(&out);
  return out;
}

int TWSMRecordSetParentSubTmat(int owner, TWTmat *m, TWTmat *member) {
  TWSMUpdateTmat(m);
  int attribute = 0;
  if (!TWSMGetParentSubTmatAttrTag(owner, &attribute) || !attribute) return 0;
  if (TWSMAttrSetParentSubTmat(attribute, m, 0) != 0) return 0;
  *member = *m;
  return attribute;
}

TWTmat *TWSMRecordGetParentSubTmat(int owner, TWTmat *out) {
  TWInitIdentityTmat(out);
  int attribute = 0;
  if (TWSMGetParentSubTmatAttrTag(owner, &attribute) && attribute) TWSMAttrGetParentSubTmat(attribute, out);
  return out;
}

bool TWSMRecordFacesWithId(int owner, const TWSMID &id, TAG_LIST *faces) {
  if (!faces) return false;
  faces->purge();
  int klass = 0;
  if (!owner || QZ_ENTITY_ask_class(owner, &klass) != QZ_ERROR_no_errors) return false;
  int body = 0;
  // The body is still asked for, so an edge that belongs to no body answers false.
  if (klass == QZ_CLASS_edge) return QZ_EDGE_ask_body(owner, &body) == QZ_ERROR_no_errors && body != 0;
  if (QZ_FACE_ask_body(owner, &body) != QZ_ERROR_no_errors || !body) return false;
  return TWSMConvertIDtoFace(body, id, faces) != 0;
}
