// Names of the kernel call and of the feature step under way, which name the kernel's XML
// journals and the problem reports, and the journal record that a kernel-call wrapper runs.
#pragma once

#include <cstddef>
#include <string>

#include <qz/qz.h>

#include "base/wide_string.h"

// Report kinds of the kernel journal: plain, or with session data (switch 32).
inline constexpr int kTWJournalKindPlain = QZ_DEBUG_report_type_calls_c;
inline constexpr int kTWJournalKindWithSession = QZ_DEBUG_report_type_session_c;
// Debug switches of the wrappers.
inline constexpr int kTWSwitchJournalOnFailure = 19;
inline constexpr int kTWSwitchCheckAfterCall = 20;
inline constexpr int kTWSwitchJournalAlways = 28;
inline constexpr int kTWSwitchJournalSessionData = 32;

// Copies the text, turning every '\' and '/' into '_'.
void TWSetCurrentApiName(const TWWideString &name);
void TWClearCurrentApiName();
TWWideString *TWGetCurrentApiName(TWWideString *out);
void TWSetCurrentFeatureName(const TWWideString &name);
void TWClearCurrentFeatureName();
TWWideString *TWGetCurrentFeatureName(TWWideString *out);
// The API name, "_" when both names are set and the feature name does not begin with '_', then
// the feature name.
TWWideString *TWGetDebugReportName(TWWideString *out);

// A caller-influenced name made fit to be one file name inside the temporary folder: path
// separators, control characters and "." runs that could climb out become '_', and the result is
// clipped to maxBytes on a character boundary. An empty result stays empty.
std::string TWMakeSafeDebugFileName(const char *name, std::size_t maxBytes);

// Joins a library-built name onto the private temporary folder; false when no folder can be had
// or the joined name would not fit in `size` bytes (nothing is written then).
[[nodiscard]] bool TWBuildTempPath(const char *name, char *buffer, std::size_t size);

// One kernel journal, owned by the wrapper that runs it.
struct TWQZDebugReport {
  bool started = false;
  bool keep = false;        // keep the file in every case (switch 28)
  bool uniqueName = true;   // MakePath avoids existing journal files
  char path[261] = {};      // journal path without the ".XML" the kernel adds

  TWQZDebugReport() = default;
  TWQZDebugReport(const char *name, bool startNow, bool keepFile, bool unique);
  ~TWQZDebugReport();
  TWQZDebugReport(const TWQZDebugReport &) = delete;
  TWQZDebugReport &operator=(const TWQZDebugReport &) = delete;

  // Builds the path inside the temporary folder from the name ("Unknown" when null); with
  // uniqueName, numbered _0000, _0001... until no ".XML" file of that name exists.
  void MakePath(const char *name);
  // Opens the journal when switch 19 or 28 asks for it; 0 or the kernel's code.
  [[nodiscard]] int Start();
  // Start for a call that goes on whether or not its journal opens.
  void StartQuietly();
  // Closes an open journal: the kernel's code, 0 when none was open.
  [[nodiscard]] int Stop();
  void StopQuietly();
  // Closes an open journal and deletes its file: 0, or 973 when the file stayed.
  [[nodiscard]] int StopAndDelete();
};
