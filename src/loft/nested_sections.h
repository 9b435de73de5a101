// Sections with holes: closed planar profiles of one plane, one enclosing the others, made one
// planar sheet with holes; and the small services beside it: a sheet of listed faces, the inner
// region of a closed sheet made solid, and the scope of the current kernel call name.
#pragma once

#include "base/wide_string.h"
#include "taglist/tag_list.h"

// Sets the current kernel call name for its life and puts the earlier one back.
class TWApiNameScope {
 public:
  explicit TWApiNameScope(const char *name);
  ~TWApiNameScope();
  TWApiNameScope(const TWApiNameScope &) = delete;
  TWApiNameScope &operator=(const TWApiNameScope &) = delete;

 private:
  TWWideString saved_;
};

inline constexpr int KrMNotTwoRegions = 103;

// One planar sheet with holes when the n section bodies are nested closed planar profiles of one
// plane (*sheet, a new body); *sheet 0 and 0 when they are not. A kernel code when making or
// cleaning the sheet fails.
[[nodiscard]] int KrMHandleNestedSections(int n, const int *sections, int *sheet);
// One sheet body of the faces (none for an empty list), the new faces' names removed when asked;
// 0, TW_E_OUTOFMEMORY or the naming's status.
[[nodiscard]] int KrMCreateBodyFromFaceList(const TAG_LIST *faces, bool markFaces, int *body);
// Makes the second of exactly two regions solid; 103 otherwise, or the kernel's code.
[[nodiscard]] int KrMMakeInnerRegionSolid(int body);
