/*
 * Uses kernel attributes as flags on entities: one definition marks by mere presence, the other
 * also carries an integer in field 0. The functions look the definition up first and cannot go on
 * without it. Status conventions differ: the queries and the deletion answer 1 for success, the
 * two placing functions 0.
 */
#include "sheetmetal/ref_thickness.h"

#include <qz/qz.h>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/kernel_error_report.h"

namespace {
constexpr int kPresenceTestFailed = 900;
}

int TWSMPlaceRefThkFaceAttribute(int face) {
  const int def = TWGetSMRefThkFaceAttDef();
  if (!def) return TW_ATTDEF_MISSING;
  int a = 0;
  const int err = QZ_ATTRIB_create_empty(face, def, &a);
  if (err) TW_REPORT_VY_ERROR(err);
  return err;
}

int TWSMHasRefThkFaceAttribute(int entity, int *has) {
  if (!has) return 0;
  *has = 0;
  const int def = TWGetSMRefThkFaceAttDef();
  if (!def) return 0;
  int n = 0;
  // The count alone decides, so no attribute array is requested.
  if (QZ_ENTITY_ask_attribs(entity, def, &n, nullptr)) return 0;
  *has = n > 0 ? 1 : 0;
  return 1;
}

int TWSMIsEdgeOnRefThkFace(int edge, int *out) {
  if (!out) return 0;
  *out = 0;
  TAG_LIST faces;
  if (!query_topology(edge, TWFaceClass, &faces) || faces.valid_count() != 2) return 0;
  for (int f : faces.to_vector()) {
    int has = 0;
    if (!TWSMHasRefThkFaceAttribute(f, &has)) return 0;
    if (has) {
      *out = 1;
      // The first marked face settles the answer and the other face is then not tested.
      return 1;
    }
  }
  return 1;
}

int TWSMDeleteRefThkFaceAttribute(int entity) {
  const int def = TWGetSMRefThkFaceAttDef();
  int n = 0;
  // The number deleted is not looked at, so an entity without a marker also gives 1.
  return def && QZ_ENTITY_delete_attribs(entity, def, &n) == QZ_ERROR_no_errors ? 1 : 0;
}

int TWSMGetDRSGeomAttribute(int entity, int *has, int *value) {
  if (!has || !value) return 0;
  *has = 0;
  const int def = TWGetSMDRSGeomAttributeDef();
  if (!def) return 0;
  int n = 0;
  TWKernelArray<int> attribs;
  if (QZ_ENTITY_ask_attribs(entity, def, &n, attribs.out())) return 0;
  if (n > 0) {
    *has = 1;
    *value = 0;
    int count = 0;
    TWKernelArray<int> ints;
    if (QZ_ATTRIB_ask_ints(attribs[0], 0, &count, ints.out()) == QZ_ERROR_no_errors && count == 1) *value = ints[0];
  }
  return 1;
}

int TWSMPutDRSGeomAttribute(int entity, int value) {
  int has = 0;
  int old = 0;
  if (!TWSMGetDRSGeomAttribute(entity, &has, &old)) return kPresenceTestFailed;
  // An existing marker keeps its integer: putting 5 where 3 is stored returns 0 and leaves 3.
  if (has) return 0;
  const int def = TWGetSMDRSGeomAttributeDef();
  if (!def) return TW_ATTDEF_MISSING;
  int a = 0;
  int err = QZ_ATTRIB_create_empty(entity, def, &a);
  if (!err) {
    err = QZ_ATTRIB_set_ints(a, 0, 1, &value);
    // A marker left without its integer would read back as present with value 0 and block a later
    // put, so it is removed.
    if (err) TWDeleteScratch(a);
  }
  if (err) TW_REPORT_VY_ERROR(err);
  return err;
}
