#include "diagnostics/assembly_dump.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <qz/qz.h>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/wide_string.h"
#include "diagnostics/debug_body_save.h"
#include "diagnostics/kernel_call_names.h"
#include "diagnostics/report_files.h"
#include "os/os.h"
#include "taglist/tag_list.h"

namespace {

struct AssemblyContents {
  TAG_LIST parts;
  TAG_LIST instances;
  int levels = 0;
};

// A body stands alone: one part, no instances and no assembly visited. An assembly is walked
// with descent; any other root is an error of the walk.
int CollectParts(int root, AssemblyContents *contents) {
  QZ_class_t klass = 0;
  const int err = QZ_ENTITY_ask_class(root, &klass);
  if (err != 0) return err;
  if (klass == QZ_CLASS_body) {
    contents->parts.add(root);
    return 0;
  }
  return TWCollectAssemblyParts(root, &contents->parts, &contents->instances, &contents->levels, true);
}

// Writes one part's entry; false when one of its kernel enquiries failed.
bool WritePart(std::ofstream &out, int part, const std::string &name) {
  int references = 0;
  bool ok = QZ_PART_ask_ref_instances(part, &references, nullptr) == 0;
  out << "Part name: " << name << "\n";
  out << "Number of Instances of this Part: " << references << "\n";
  QZ_class_t klass = 0;
  if (QZ_ENTITY_ask_class(part, &klass) != 0) {
    out << "Part Class: UNKNOWN \n";
    return false;
  }
  if (klass == QZ_CLASS_assembly) {
    int children = 0;
    ok = QZ_ASSEMBLY_ask_instances(part, &children, nullptr) == 0 && ok;
    out << "Part Class: ASSEMBLY \n";
    out << "Number of child instances: " << children << "\n";
  } else if (klass == QZ_CLASS_body) {
    int faces = 0, edges = 0, vertices = 0, type = QZ_BODY_type_solid_c;
    ok = QZ_BODY_ask_faces(part, &faces, nullptr) == 0 && ok;
    ok = QZ_BODY_ask_edges(part, &edges, nullptr) == 0 && ok;
    ok = QZ_BODY_ask_vertices(part, &vertices, nullptr) == 0 && ok;
    ok = QZ_BODY_ask_type(part, &type) == 0 && ok;
    out << "Part Class: BODY \n";
    out << "Topology: BodyType - " << type << "; Faces - " << faces << "; Edges - " << edges << "; Vertices - "
        << vertices << "\n";
  } else {
    out << "Part Class: UNKNOWN \n";
  }
  return ok;
}

}  // namespace

int TW_ASSEMBLY_dump(int root, int version, const TWWideString *fileName) {
  const std::string name = TWMakeSafeDebugFileName(TWReportNarrowName(fileName).c_str(), kTWOsMaxTempFileNameLength);
  std::string path;
  if (name.empty() || !TWOsMakeTempFilePath(name, &path)) return TW_E_INVALIDARG;
  std::ofstream out(path, std::ios::out | std::ios::trunc);
  // A summary that cannot be written is a failed dump, whatever the kernel answers.
  if (!out) return TW_E_FAIL;
  QZ_logical_t isEntity = QZ_LOGICAL_false;
  if (QZ_ENTITY_is(root, &isEntity) != QZ_ERROR_no_errors || version == 0 || !isEntity) return TW_E_INVALIDARG;
  out << "Version: " << version << "\n";

  AssemblyContents contents;
  if (const int err = CollectParts(root, &contents)) {
    TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "TW_ASSEMBLY_dump");
    return TW_E_FAIL;
  }
  out << "Total Unique Parts: " << contents.parts.count() << "\n";
  out << "Total Instances: " << contents.instances.count() << "\n";
  out << "Levels: " << contents.levels << "\n";

  std::vector<std::pair<TWWideString, int>> named;
  for (int i = 0; i < contents.parts.count(); ++i) {
    const int part = contents.parts[i];
    TWWideString partName;
    (void)TWGetBodyDisplayName(part, &partName);  // a part without a name is listed under an empty one
    (void)TWWideString_make_lower(&partName, -1);  // -1 is the whole string, never out of range
    named.emplace_back(partName, part);
  }
  // Equal names keep the order in which the parts were found.
  std::stable_sort(named.begin(), named.end(), [](const auto &a, const auto &b) {
    return TWWideString_collate(&a.first, &b.first) < 0;
  });
  out << "\n---\n";
  bool ok = true;
  for (auto &entry : named) {
    ok = WritePart(out, entry.second, TWReportNarrowName(&entry.first)) && ok;
    out << "---\n";
  }
  out.close();
  if (out.fail()) return TW_E_FAIL;
  return ok ? TW_OK : TW_E_FAIL;
}
