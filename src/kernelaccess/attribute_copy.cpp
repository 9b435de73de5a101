/*
 * Carries attribute data from one kernel entity to another. The entity-level copy walks the
 * source's attributes, creates an empty attribute of the same definition on the target where none
 * is held, and passes each pair to the field-level copy. That one reads the definition to learn
 * the type of each field and picks the matching ask and set calls. Arrays the kernel hands out sit
 * in owners that release them on every return path. The first failure stops the work, and what was
 * already written stays on the target.
 */
#include "kernelaccess/attribute_copy.h"

#include <qz/qz.h>

#include "base/common.h"
#include "base/kernel_array.h"

namespace {

// One array field read from the one attribute and written to the other, when it holds any.
template <class T>
QZ_error_t CopyArrayField(int from, int to, int field, QZ_error_t (*ask)(QZ_tag_t, int, int *, T **),
                          QZ_error_t (*set)(QZ_tag_t, int, int, const T *)) {
  int n = 0;
  TWKernelArray<T> values;
  QZ_error_t err = ask(from, field, &n, values.out());
  if (!err && n) err = set(to, field, n, values.get());
  return err;
}

QZ_error_t CopyStringField(int from, int to, int field) {
  TWKernelArray<char> text;
  QZ_error_t err = QZ_ATTRIB_ask_string(from, field, text.out());
  // With no text returned nothing is written; a string that is present but empty is still set.
  if (!err && text) err = QZ_ATTRIB_set_string(to, field, text.get());
  return err;
}

}  // namespace

int TWCopyAttributeFields(int from, int to) {
  QZ_tag_t def = 0;
  QZ_ATTDEF_sf_t sf{};
  if (QZ_ATTRIB_ask_attdef(from, &def) || QZ_ATTDEF_ask(def, &sf)) return TW_E_FAIL;
  // The definition's arrays are the kernel's copies, ours to release whatever the outcome.
  const TWKernelArray<QZ_class_t> ownerTypes(const_cast<QZ_class_t *>(sf.owner_types));
  const TWKernelArray<int> fieldTypes(const_cast<int *>(sf.field_types));
  for (int field = 0; field < sf.n_fields; ++field) {
    QZ_error_t err = QZ_ERROR_no_errors;
    switch (fieldTypes[field]) {
      case QZ_ATTRIB_field_integer_c:
        err = CopyArrayField<int>(from, to, field, QZ_ATTRIB_ask_ints, QZ_ATTRIB_set_ints);
        break;
      case QZ_ATTRIB_field_double_c:
        err = CopyArrayField<double>(from, to, field, QZ_ATTRIB_ask_doubles, QZ_ATTRIB_set_doubles);
        break;
      case QZ_ATTRIB_field_string_c:
        err = CopyStringField(from, to, field);
        break;
      case QZ_ATTRIB_field_vector_c:
        err = CopyArrayField<QZ_VECTOR_t>(from, to, field, QZ_ATTRIB_ask_vectors, QZ_ATTRIB_set_vectors);
        break;
      case QZ_ATTRIB_field_axis_c:
        err = CopyArrayField<QZ_AXIS1_sf_t>(from, to, field, QZ_ATTRIB_ask_axes, QZ_ATTRIB_set_axes);
        break;
      // A field of a type not listed above is passed over and does not fail the copy.
      default:
        break;
    }
    if (err) return TW_E_FAIL;
  }
  return TW_OK;
}

int TWCopyAttributes(int from, int to) {
  TWKernelArray<QZ_tag_t> attributes;
  if (QZ_ENTITY_ask_attribs(from, 0, attributes.count_out(), attributes.out())) return TW_E_FAIL;
  for (QZ_tag_t attribute : attributes) {
    QZ_tag_t def = 0, held = 0, copy = 0;
    if (QZ_ATTRIB_ask_attdef(attribute, &def)) return TW_E_FAIL;
    // A face that kept its own attribute of a definition keeps it alone.
    if (QZ_ENTITY_ask_first_attrib(to, def, &held) == QZ_ERROR_no_errors && held) continue;
    // The check above also sees copies made earlier in this loop, so the target gains at most one
    // attribute per definition.
    if (QZ_ATTRIB_create_empty(to, def, &copy) || TWCopyAttributeFields(attribute, copy)) return TW_E_FAIL;
  }
  return TW_OK;
}
