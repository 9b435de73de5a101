// Small kernel conveniences shared by the add-and-remove-material files.
#pragma once

#include <qz/qz.h>

#include <vector>

// The tags an enquiry lists (kernel memory released); empty with *status set on failure.
inline std::vector<int> KrMAskTags(QZ_error_t (*enquiry)(QZ_tag_t, int *, QZ_tag_t **), int entity, int *status) {
  int n = 0;
  QZ_tag_t *tags = nullptr;
  *status = enquiry(entity, &n, &tags);
  std::vector<int> out(tags, tags + (*status ? 0 : n));
  QZ_MEMORY_free(tags);
  return out;
}

// The kernel's default body-boolean options with the function and the library's 1e-5 gap.
inline QZ_BODY_boolean_o_t KrMBooleanOptions(int function) {
  QZ_BODY_boolean_o_t options{};
  QZ_BODY_boolean_o_m(&options);
  options.function = function;
  options.default_tol = 1e-5;
  return options;
}
