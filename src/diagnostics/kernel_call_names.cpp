#include "diagnostics/kernel_call_names.h"

#include <cstdio>
#include <cstring>

#include "base/common.h"
#include "base/debug_switches.h"
#include "base/module_values.h"
#include "diagnostics/kernel_journal.h"
#include "os/os.h"

void TWSetCurrentApiName(const TWWideString &name) {
  TWWideString_assign_string(&TWCurrentApiName, &name);
  TWWideString_replace_char(&TWCurrentApiName, u'\\', u'_');
  TWWideString_replace_char(&TWCurrentApiName, u'/', u'_');
}

void TWClearCurrentApiName() { TWWideString_clear(&TWCurrentApiName); }

TWWideString *TWGetCurrentApiName(TWWideString *out) {
  TWWideString_assign_string(out, &TWCurrentApiName);
  return out;
}

void TWSetCurrentFeatureName(const TWWideString &name) { TWWideString_assign_string(&TWCurrentFeatureName, &name); }

void TWClearCurrentFeatureName() { TWWideString_clear(&TWCurrentFeatureName); }

TWWideString *TWGetCurrentFeatureName(TWWideString *out) {
  TWWideString_assign_string(out, &TWCurrentFeatureName);
  return out;
}

TWWideString *TWGetDebugReportName(TWWideString *out) {
  TWWideString_assign_string(out, &TWCurrentApiName);
  const int apiLength = TWWideString_length(&TWCurrentApiName);
  const int featureLength = TWWideString_length(&TWCurrentFeatureName);
  if (apiLength > 0 && featureLength > 0 && TWCurrentFeatureName.text[0] != u'_') TWWideString_append_narrow(out, "_");
  TWWideString_append_string(out, &TWCurrentFeatureName);
  return out;
}

std::string TWMakeSafeDebugFileName(const char *name, std::size_t maxBytes) {
  std::string s = name ? name : "";
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) s[i] = '_';
  }
  // Dots next to dots (and a lone "."), so that no name can mean the folder or its parent.
  const std::string before = s;  // runs are judged on the text before any dot is replaced
  for (std::size_t i = 0; i < s.size(); ++i) {
    const bool dotRun = before[i] == '.' && ((i + 1 < before.size() && before[i + 1] == '.') ||
                                             (i > 0 && before[i - 1] == '.'));
    if (dotRun) s[i] = '_';
  }
  if (s == ".") s = "_";
  if (s.size() > maxBytes) {
    std::size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    s.resize(cut);
  }
  return s;
}

bool TWBuildTempPath(const char *name, char *buffer, std::size_t size) {
  const char *folder = TWOsGetTempFolder();
  if (!folder || !buffer || size == 0) return false;
  const std::size_t folderLength = std::strlen(folder);
  const std::size_t nameLength = name ? std::strlen(name) : 0;
  if (folderLength + nameLength + 1 > size) return false;
  std::memcpy(buffer, folder, folderLength);
  if (nameLength) std::memcpy(buffer + folderLength, name, nameLength);
  buffer[folderLength + nameLength] = '\0';
  return true;
}

namespace {

constexpr std::size_t kPathLimit = 260;
constexpr std::size_t kNumberSuffix = 5;  // "_%04d"
constexpr const char *kJournalExtension = ".XML";

bool JournalFileExists(const char *path) {
  std::string file(path, strnlen(path, 256));
  file += kJournalExtension;
  return TWOsFileExists(file.c_str()) != 0;
}

}  // namespace

TWQZDebugReport::TWQZDebugReport(const char *name, bool startNow, bool keepFile, bool unique)
    : started(false), keep(keepFile), uniqueName(unique) {
  path[0] = '\0';
  MakePath(name);
  if (startNow) StartQuietly();
}

TWQZDebugReport::~TWQZDebugReport() { StopQuietly(); }

void TWQZDebugReport::MakePath(const char *name) {
  // Every wrapped call names its journal; the folder is made only when one starts.
  const char *folder = TWOsGetTempFolderName();
  if (!folder) return;
  const std::size_t folderLength = std::strlen(folder);
  // Room for the numbered suffix and the extension within both the path limit and one file name.
  const std::size_t reserve = kNumberSuffix + std::strlen(kJournalExtension);
  if (folderLength + reserve >= kPathLimit) return;
  std::size_t room = kPathLimit - folderLength - reserve - 1;
  if (room > kTWOsMaxTempFileNameLength - reserve) room = kTWOsMaxTempFileNameLength - reserve;
  const std::string safe = TWMakeSafeDebugFileName(name ? name : "Unknown", room);
  std::snprintf(path, sizeof path, "%s%s", folder, safe.c_str());
  if (!uniqueName) return;
  for (int counter = 0; JournalFileExists(path) && counter < 10000; ++counter)
    std::snprintf(path, sizeof path, "%s%s_%04d", folder, safe.c_str(), counter);
}

int TWQZDebugReport::Start() {
  if (TWGetDebugSwitchValue(kTWSwitchJournalAlways)) keep = true;
  const int kind = TWGetDebugSwitchValue(kTWSwitchJournalSessionData) ? kTWJournalKindWithSession : kTWJournalKindPlain;
  if ((!TWGetDebugSwitchValue(kTWSwitchJournalOnFailure) && !keep) || started) return 0;
  // Without a path inside the temporary folder there is nowhere safe to journal to.
  if (path[0] == '\0' || !TWOsGetTempFolder()) return TW_E_FAIL;
  const int err = TWKernelJournalStart(path, kind);
  if (err == 0) started = true;
  return err;
}

int TWQZDebugReport::Stop() {
  if (!started) return 0;
  const int err = TWKernelJournalStop();
  if (err == 0) started = false;
  return err;
}

// A journal is a record of the call, never a condition of it: neither its opening nor its
// closing changes what the call answers.
void TWQZDebugReport::StartQuietly() { (void)Start(); }
void TWQZDebugReport::StopQuietly() { (void)Stop(); }

int TWQZDebugReport::StopAndDelete() {
  if (!started) return 0;
  StopQuietly();  // the file is deleted whatever the close answers
  std::string file(path, strnlen(path, 256));
  file += kJournalExtension;
  if (TWOsFileExists(file.c_str()) && !TWOsDeleteFile(file.c_str())) return TW_JOURNAL_NOT_DELETED;
  return 0;
}
