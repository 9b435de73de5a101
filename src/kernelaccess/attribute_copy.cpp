#include "kernelaccess/attribute_copy.h"

#include <qz/qz.h>

#include "base/common.h"
#include "base/kernel_array.h"

int TWCopyAttributes(int from, int to) {
  TWKernelArray<QZ_tag_t> attributes;
  if (QZ_ENTITY_ask_attribs(from, 0, attributes.count_out(), attributes.out())) return TW_E_FAIL;
  for (QZ_tag_t attribute : attributes) {
    QZ_tag_t def = 0, held = 0;
    QZ_ATTDEF_sf_t sf{};
    if (QZ_ATTRIB_ask_attdef(attribute, &def) || QZ_ATTDEF_ask(def, &sf)) return TW_E_FAIL;
    // The definition's arrays are the kernel's copies, ours to release whatever the outcome.
    const TWKernelArray<QZ_class_t> ownerTypes(const_cast<QZ_class_t *>(sf.owner_types));
    const TWKernelArray<int> fieldTypes(const_cast<int *>(sf.field_types));
    // A face that kept its own attribute of a definition keeps it alone.
    if (QZ_ENTITY_ask_first_attrib(to, def, &held) == QZ_ERROR_no_errors && held) continue;
    QZ_tag_t copy = 0;
    if (QZ_ATTRIB_create_empty(to, def, &copy)) return TW_E_FAIL;
    for (int field = 0; field < sf.n_fields; ++field) {
      int n = 0, err = 0;
      switch (fieldTypes[field]) {
        case QZ_ATTRIB_field_integer_c: {
          TWKernelArray<int> v;
          err = QZ_ATTRIB_ask_ints(attribute, field, &n, v.out());
          if (!err && n) err = QZ_ATTRIB_set_ints(copy, field, n, v.get());
          break;
        }
        case QZ_ATTRIB_field_double_c: {
          TWKernelArray<double> v;
          err = QZ_ATTRIB_ask_doubles(attribute, field, &n, v.out());
          if (!err && n) err = QZ_ATTRIB_set_doubles(copy, field, n, v.get());
          break;
        }
        case QZ_ATTRIB_field_string_c: {
          TWKernelArray<char> text;
          err = QZ_ATTRIB_ask_string(attribute, field, text.out());
          if (!err && text) err = QZ_ATTRIB_set_string(copy, field, text.get());
          break;
        }
        case QZ_ATTRIB_field_vector_c: {
          TWKernelArray<QZ_VECTOR_t> v;
          err = QZ_ATTRIB_ask_vectors(attribute, field, &n, v.out());
          if (!err && n) err = QZ_ATTRIB_set_vectors(copy, field, n, v.get());
          break;
        }
        case QZ_ATTRIB_field_axis_c: {
          TWKernelArray<QZ_AXIS1_sf_t> v;
          err = QZ_ATTRIB_ask_axes(attribute, field, &n, v.out());
          if (!err && n) err = QZ_ATTRIB_set_axes(copy, field, n, v.get());
          break;
        }
        default:
          break;
      }
      if (err) return TW_E_FAIL;
    }
  }
  return TW_OK;
}
