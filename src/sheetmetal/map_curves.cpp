/*
 * Stores a kind number on a kernel entity as the second integer of an attribute whose first
 * integer is a version, and reads it back. Writing creates the attribute empty and then fills it;
 * reading finds the entity's first attribute, checks the version and only then hands out the kind.
 */
#include "sheetmetal/map_curves.h"

#include <qz/qz.h>

#include "base/common.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/kernel_error_report.h"

namespace {

// Compared on each read of a kind, so a changed number makes attributes already stored with 100
// answer kTWSMMapCurveWrongVersion.
constexpr int kMapCurveVersion = 100;

}  // namespace

bool TWSMGetMapCurveAttribute(int entity, int *attribute) {
  const int def = TWGetSMMapCurveAttributeDef();
  if (!def) return false;
  QZ_tag_t first = 0;
  if (QZ_ENTITY_ask_first_attrib(entity, def, &first) != QZ_ERROR_no_errors || !first) return false;
  if (attribute) *attribute = first;
  return true;
}

int TWSMPutMapCurveAttribute(int entity, int kind) {
  const int def = TWGetSMMapCurveAttributeDef();
  if (!def) return TW_ATTDEF_MISSING;
  QZ_tag_t attribute = 0;
  int err = QZ_ATTRIB_create_empty(entity, def, &attribute);
  if (err) {
    TW_REPORT_VY_ERROR(err);
    return err;
  }
  const int values[2] = {kMapCurveVersion, kind};
  err = QZ_ATTRIB_set_ints(attribute, 0, 2, values);
  if (err) {
    TW_REPORT_VY_ERROR(err);
    // An attribute without its kind would read as a wrong version: take it away again.
    TWDeleteScratch(attribute);
  }
  return err;
}

int TWSMAskMapCurveAttributeKind(int attribute, int *kind) {
  int version = 0;
  int err = QZ_ATTRIB_ask_nth_int(attribute, 0, 0, &version);
  if (err) return err;
  if (version != kMapCurveVersion) return kTWSMMapCurveWrongVersion;
  return QZ_ATTRIB_ask_nth_int(attribute, 0, 1, kind);
}

// A failed kernel query also ends as kTWSMNoMapCurve, because the lookup answers only true or
// false; 99 therefore does not prove that the entity is bare.
int TWSMGetMapCurveKind(int entity, int *kind) {
  int attribute = 0;
  if (!TWSMGetMapCurveAttribute(entity, &attribute)) return kTWSMNoMapCurve;
  return TWSMAskMapCurveAttributeKind(attribute, kind);
}

// Types (1, 2) store {100, 1} and (3, 0) stores {100, 3}, while (1, 0) stores nothing and still
// returns TW_OK, so success does not mean that an attribute exists.
int TWSMPutMapCurveAttributeForCurveType(int entity, int curveType, int subType) {
  if (curveType == 1 && subType == 2) return TWSMPutMapCurveAttribute(entity, 1);
  if (curveType == 3) return TWSMPutMapCurveAttribute(entity, 3);
  return TW_OK;
}
