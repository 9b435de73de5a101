/*
 * Tags kernel entities with integers held in attributes, tests entities for a value and strips the
 * tags from a whole part. Both tests share one scan and differ only in the definition they pass;
 * putting and removing work on the index definition alone. Without a definition, putting does
 * nothing and succeeds, the tests answer false and the removal fails.
 */
#include "sheetmetal/temp_index_attribute.h"

#include <qz/qz.h>

#include "base/common.h"
#include "base/kernel_array.h"
#include "featurecore/working_attributes.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/kernel_error_report.h"

int TWSMPutTemporarySMIndexAttribute(int entity, int value) {
  const int def = TWGetTemporarySMIndexAttributeDef();
  if (!def) return TW_OK;
  int attribute = 0;
  int err = QZ_ATTRIB_create_empty(entity, def, &attribute);
  if (err) {
    TW_REPORT_VY_ERROR(err);
    return err;
  }
  // Creation gives an attribute without a value; field 0 then receives the one integer that
  // HasIntAttributeValue reads back.
  err = QZ_ATTRIB_set_ints(attribute, 0, 1, &value);
  if (err) TW_REPORT_VY_ERROR(err);
  return err;
}

namespace {

// True when one of the entity's attributes of the one-integer definition holds the value; an
// attribute without an integer ends the scan.
int HasIntAttributeValue(int def, int entity, int value) {
  if (!def) return 0;
  int n = 0;
  TWKernelArray<int> attributes;
  if (QZ_ENTITY_ask_attribs(entity, def, &n, attributes.out()) != 0 || n == 0) return 0;
  int found = 0;
  for (int i = 0; i < n; ++i) {
    int count = 0;
    TWKernelArray<int> ints;
    const int err = QZ_ATTRIB_ask_ints(attributes[i], 0, &count, ints.out());
    if (err) TW_REPORT_VY_ERROR(err);
    const bool stop = err || count == 0;  // an empty attribute ends the scan
    // stop is tested first, so ints[0] is not read after a failed query or an empty result.
    found = !stop && ints[0] == value;
    if (stop || found) break;
  }
  return found;
}

}  // namespace

int TWSMHasTemporarySMIndexAttributeValue(int entity, int value) {
  return HasIntAttributeValue(TWGetTemporarySMIndexAttributeDef(), entity, value);
}

int TWSMHasTemporarySMAttributeValue(int entity, int value) {
  return HasIntAttributeValue(TWGetTemporarySMAttributeDef(), entity, value);
}

int TWSMRemoveAllTemporarySMIndexAttributes(int part) {
  const int def = TWGetTemporarySMIndexAttributeDef();
  if (!def) return TW_E_FAIL;
  int n = 0;
  TWKernelArray<int> attributes;
  if (QZ_PART_ask_all_attribs(part, def, &n, attributes.out()) != 0) return TW_E_FAIL;
  for (int i = 0; i < n; ++i) {
    int owner = 0;
    // Gone with an earlier attribute of the same owner.
    if (QZ_ATTRIB_ask_owner(attributes[i], &owner) != 0 || !owner) continue;
    // Works by owner, so one call covers the attributes of this definition that the owner still
    // has later in the list.
    TWDropEntityAttribs(owner, def);
  }
  return TW_OK;
}
