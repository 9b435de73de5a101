/*
 * Writes the id words of faces to a text file, and separately turns a gusset's faces into sheet
 * bodies repeated at given transforms. The two jobs share no state. The dump does nothing until
 * its switch is set and gives up silently when the file cannot be opened, while the sheet copies
 * report a failure through the trace hook, since neither returns a status.
 */
#include "formed/gusset_diagnostics.h"

#include <qz/qz.h>

#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/wide_string.h"
#include "diagnostics/kernel_call_names.h"
#include "formed/gusset_faces.h"
#include "kernelaccess/kernel_wrappers.h"
#include "moniker/fab_accessors.h"

namespace {

constexpr const char *kDumpFile = "gusset_smidInfo.txt";
constexpr std::size_t kPathCapacity = 260;
constexpr const char *kRule = "-------------------------------------------------------";

}  // namespace

// Returns a reference to the one static flag, so a caller turns the dump on by assigning to the
// call's result.
bool &KrMGussetDumpSwitch() {
  static bool on = false;
  return on;
}

void DumpOutSMIDInfo(const char *title, const TAG_LIST *faces, int body) {
  if (!KrMGussetDumpSwitch()) return;
  char path[kPathCapacity];
  if (!TWBuildTempPath(kDumpFile, path, sizeof path)) return;
  std::FILE *file = std::fopen(path, "a+");
  if (!file) return;
  std::fprintf(file, "\n%s\n%s\n%s\n", kRule, title ? title : "", kRule);
  // A nonzero body wins over the list; with neither, the block has its title but no rows.
  const std::vector<int> list = body ? TWTopologyOf(body, TWFaceClass) : faces ? faces->to_vector() : std::vector<int>();
  for (int f : list) {
    TWSMID id{}, other{};
    if (TWSMGetSMID(f, &id) < 0 || TWSMGetOtherLayerSMID(f, &other) < 0) continue;
    std::fprintf(file, "%d      %d      %d      %d      %d\n", f, id.word0, id.word1, other.word0, other.word1);
  }
  std::fprintf(file, "%s\n", kRule);
  std::fclose(file);
}

void KrMCreateErrorEntitiesForErrorDisplayForGusset(int, int body, int featureId, int transformCount,
                                                    const int *transforms) {
  auto report = [](int status) {
    TWTraceError(0, 0, status, nullptr, "gusset_diagnostics", 0, "KrMCreateErrorEntitiesForErrorDisplayForGusset");
  };
  TAG_LIST faces;
  if (int status = KrMGetGussetFeatureFaces(body, featureId, &faces, nullptr, false); status < 0) return report(status);
  const std::vector<int> tags = faces.to_vector();
  const QZ_FACE_make_sheet_bodies_o_t options{2};
  int n = 0;
  TWKernelArray<QZ_tag_t> sheets;
  if (int err = TW_QZ_FACE_make_sheet_bodies(TWWideString(u"_forErrorEntities"), static_cast<int>(tags.size()),
                                             tags.data(), &options, &n, sheets.out(), false))
    return report(err);
  // The sheets themselves lie on the gusset: only their moved copies are shown.
  const std::vector<QZ_tag_t> made(sheets.get(), sheets.get() + n);
  // Declared after the vector it refers to, so it is destroyed first, and it deletes the source
  // sheets on the early returns below too.
  struct Drop {
    const std::vector<QZ_tag_t> &bodies;
    ~Drop() {
      if (!bodies.empty()) (void)QZ_ENTITY_delete(static_cast<int>(bodies.size()), bodies.data());
    }
  } drop{made};
  for (QZ_tag_t sheet : made)
    for (int k = 0; k < transformCount; ++k) {
      // Each transform gets a fresh copy of the unmoved sheet, so transforms do not accumulate: 2
      // sheets and 3 transforms leave 6 bodies.
      QZ_tag_t copy = 0;
      if (int err = QZ_ENTITY_copy(sheet, &copy)) return report(err);
      if (int err = TW_QZ_BODY_transform(copy, transforms[k], tw::kPointTolerance)) return report(err);
    }
}
