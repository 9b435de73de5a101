#include "sheetmetal/close_corner_attribute.h"

#include <qz/qz.h>

#include "base/common.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/kernel_error_report.h"

namespace {

constexpr int kDoubleCount = 10;

// nDoubles of the values, zeros up to ten; none at all when nDoubles is 0.
int Put(int entity, int role, const double *values, int nDoubles) {
  const int def = TWGetSMCloseCornerAttributeDef();
  if (!def) return TW_ATTDEF_MISSING;
  int a = 0;
  int err = QZ_ATTRIB_create_empty(entity, def, &a);
  const int ints[3] = {role, 0, 0};
  if (!err) err = QZ_ATTRIB_set_ints(a, 0, 3, ints);
  if (!err && nDoubles > 0) {
    double d[kDoubleCount] = {};
    for (int i = 0; i < nDoubles; ++i) d[i] = values[i];
    err = QZ_ATTRIB_set_doubles(a, 1, kDoubleCount, d);
  }
  if (err) {
    TW_REPORT_VY_ERROR(err);
    if (a) TWDeleteScratch(a);
  }
  return err;
}

}  // namespace

int TWSMPutCloseCornerAttribute(int entity, int role) { return Put(entity, role, nullptr, 0); }

int TWSMPutCloseCornerAttributeWith4Doubles(int entity, int role, double d0, double d1, double d2, double d3) {
  const double d[4] = {d0, d1, d2, d3};
  return Put(entity, role, d, 4);
}

int TWSMPutCloseCornerAttributeWithVectors(int entity, int role, double d0, double d1, double d2, double d3,
                                           double d4, double d5) {
  const double d[6] = {d0, d1, d2, d3, d4, d5};
  return Put(entity, role, d, 6);
}

int TWSMPutCloseCornerAttributeExtended(int entity, int role, const double values[9]) {
  return Put(entity, role, values, 9);
}

int TWSMSetCloseCornerRoleAndValue(int entity, int role, int value) {
  const int def = TWGetSMCloseCornerAttributeDef();
  if (!def) return TW_ATTDEF_MISSING;
  int a = 0;
  int err = QZ_ENTITY_ask_first_attrib(entity, def, &a);
  bool made = false;
  if (!err && !a) {
    err = QZ_ATTRIB_create_empty(entity, def, &a);
    made = err == 0;
  }
  const int ints[3] = {role, value, 0};
  if (!err) err = QZ_ATTRIB_set_ints(a, 0, 3, ints);
  if (err) {
    TW_REPORT_VY_ERROR(err);
    if (made) TWDeleteScratch(a);
  }
  return err;
}
