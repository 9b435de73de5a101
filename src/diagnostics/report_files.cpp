/*
 * Builds the paths of report files, writes their headers and result lines, and asks the kernel for
 * the small facts that reports print. Failure travels as an empty value: a base path that cannot
 * be built is an empty string, TWReportPath turns that into an empty path, and TWOpenReportFile
 * and TWTransmitReportBodies then do nothing. Kernel queries that fail give 0 in the same spirit.
 * TWGetProblemReportBasePath reads the global TWCurrentApiName, so a report and its later result
 * line meet in one file only while that name is unchanged between the two calls.
 */
#include "diagnostics/report_files.h"

#include <cstdarg>
#include <cstring>

#include "base/debug_switches.h"
#include "base/module_values.h"
#include "base/wide_string.h"
#include "diagnostics/kernel_call_names.h"
#include "os/os.h"

bool TWProblemReportsEnabled() { return TWGetDebugSwitchValue(SWITCH_GENERATE_ATP) != 0; }

std::string TWReportKernelVersionText() {
  int major = 0, minor = 0, build = 0;
  // All three are reset on an error, so a partly filled answer cannot show up and the text is
  // "0.0.0". The buffer of 48 holds the longest case: three ints of 11 characters, two dots and
  // the terminator make 36.
  if (QZ_SESSION_ask_kernel_version(&major, &minor, &build) != QZ_ERROR_no_errors) major = minor = build = 0;
  char text[48];
  std::snprintf(text, sizeof text, "%d.%d.%d", major, minor, build);
  return text;
}

void TWGetReportFolderBasePath(const char *name, char *buffer, std::size_t size) {
  if (!buffer || size == 0) return;
  // Clearing first means that the early returns below leave an empty string, which the path
  // builders read as "no path".
  std::memset(buffer, 0, size);
  const char *folder = TWOsGetTempFolder();
  if (!folder) return;
  const std::size_t folderLength = std::strlen(folder);
  // Keeps room for at least one name character. With a buffer of 260 and a folder of 20 characters
  // the name may take 260 - 20 - 40 - 1 = 199; a folder of 219 or more leaves nothing and is
  // refused.
  if (folderLength + kTWReportSuffixRoom + 1 >= size) return;
  std::size_t room = size - folderLength - kTWReportSuffixRoom - 1;
  // The second limit is that of one file name, which the suffix shares with the name.
  if (room > kTWOsMaxTempFileNameLength - kTWReportSuffixRoom) room = kTWOsMaxTempFileNameLength - kTWReportSuffixRoom;
  const std::string safe = TWMakeSafeDebugFileName(name ? name : "", room);
  // The parts are joined without a separator, so the folder text has to end with one already.
  std::snprintf(buffer, size, "%s%s", folder, safe.c_str());
}

std::string TWReportNarrowName(const TWWideString *name) {
  if (!name) return std::string();
  // The narrowing call takes a non-const pointer, so it works on a copy. Its text goes into the
  // returned string before that copy is destroyed.
  TWWideString copy(*name);
  const char *text = TWWideString_narrow_c_str(&copy);
  return text ? std::string(text) : std::string();
}

std::string TWReportPath(const char *base, const char *suffixFormat, ...) {
  if (!base || !base[0]) return std::string();
  char suffix[kTWReportPathSize];
  va_list args;
  va_start(args, suffixFormat);
  const int n = std::vsnprintf(suffix, sizeof suffix, suffixFormat, args);
  va_end(args);
  // vsnprintf returns the length it needed, so a result of at least the buffer size means the
  // suffix was cut. A cut path would name another file, hence the empty result.
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof suffix) return std::string();
  std::string path = std::string(base) + suffix;
  return path.size() < kTWReportPathSize ? path : std::string();
}

// The pointer leads into the caller's string and is valid only while that string lives unchanged.
// "/tmp/a.brep" gives "a.brep"; a path without a slash is returned whole.
const char *TWReportFileNamePart(const std::string &path) {
  const std::size_t slash = path.find_last_of('/');
  return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

void TWTransmitReportBodies(int count, const int *bodies, const std::string &path, bool nonManifold) {
  if (path.empty() || count <= 0 || !bodies) return;
  QZ_PART_transmit_o_t options;
  TWInitReportTransmitOptions(&options);
  if (nonManifold) options.transmit_nmnl_geom = QZ_LOGICAL_true;
  (void)QZ_PART_transmit(count, bodies, path.c_str(), &options);  // debug output never changes the result
}

FILE *TWOpenReportFile(const std::string &path, const char *mode) {
  return path.empty() ? nullptr : std::fopen(path.c_str(), mode);
}

std::string TWEscapeLispString(const char *text) {
  std::string out;
  for (const char *p = text ? text : ""; *p; ++p) {
    // Without the unsigned cast, bytes above 0x7f would be negative where char is signed, fall
    // under 0x20 and turn into blanks.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\') out += '\\';
    out += (c < 0x20 || c == 0x7f) ? ' ' : static_cast<char>(c);
  }
  return out;
}

void TWWriteInlineReportHeader(FILE *file) {
  if (!file) return;
  std::fprintf(file, "TARNWICK REFERENCE NUMBER : TR\n\n");
  std::fprintf(file, "CORVEX DLL VERSION : %s\n\n", TWReportKernelVersionText().c_str());
}

// "a+" creates the report when it does not exist yet, while "w" makes the companion hold the
// latest failure only.
void TWAppendProblemResult(const std::string &reportPath, const std::string &line, const char *failedLine) {
  if (FILE *f = TWOpenReportFile(reportPath, "a+")) {
    std::fputs(line.c_str(), f);
    std::fclose(f);
  }
  // The empty path must be stopped here: with the suffix added it would no longer be empty, and a
  // file called "_FAILED" would appear in the working directory.
  if (!failedLine || reportPath.empty()) return;
  if (FILE *f = TWOpenReportFile(reportPath + "_FAILED", "w")) {
    std::fputs(failedLine, f);
    std::fclose(f);
  }
}

void TWGetProblemReportBasePath(const TWWideString *reportName, char *buffer, std::size_t size) {
  // Both names share what is left of the buffer and of one file name.
  const std::string names = TWReportNarrowName(&TWCurrentApiName) + TWReportNarrowName(reportName);
  TWGetReportFolderBasePath(names.c_str(), buffer, size);
}

void TWWriteProblemReportHeader(FILE *file) {
  if (!file) return;
  std::fprintf(file, "TARNWICK REFERENCE NUMBER : TR\n\n");
  std::fprintf(file, "CORVEX DLL VERSION : %s\n\n", TWReportKernelVersionText().c_str());
  std::fprintf(file, "\n");
}

// Hands back the pointer it was given, which must not be null.
QZ_PART_transmit_o_t *TWInitReportTransmitOptions(QZ_PART_transmit_o_t *options) {
  options->o_t_version = 3;
  options->format = QZ_transmit_format_text_c;
  options->transmit_user_fields = QZ_LOGICAL_true;
  options->transmit_version = 0;
  options->transmit_nmnl_geom = QZ_LOGICAL_false;
  options->transmit_deltas = 0;
  return options;
}

void TWAskEntityClassIdAndBody(int entity, int *klass, int *identifier, int *body) {
  const QZ_class_t k = TWReportEntityClass(entity);
  if (klass) *klass = k;
  if (identifier) *identifier = TWReportEntityIdentifier(entity);
  // Other classes get 0 without a query, because TWReportOwningBody asks whatever is not an edge
  // as if it were a face.
  if (body) *body = k == QZ_CLASS_face || k == QZ_CLASS_edge ? TWReportOwningBody(entity) : 0;
}

const char *TWSelectorTypeName(int selectorType) {
  switch (selectorType) {
    case QZ_boolean_select_specific_c: return "QZ_boolean_select_specific_c";
    case QZ_boolean_select_adjacent_c: return "QZ_boolean_select_adjacent_c";
    case QZ_boolean_select_propagate_c: return "QZ_boolean_select_propagate_c";
    default: return nullptr;
  }
}

const char *TWExtendFaceListName(int extendFaceList) {
  switch (extendFaceList) {
    case QZ_imprint_face_list_no_c: return "QZ_imprint_face_list_no_c";
    case QZ_imprint_face_list_target_c: return "QZ_imprint_face_list_target_c";
    case QZ_imprint_face_list_tool_c: return "QZ_imprint_face_list_tool_c";
    default: return nullptr;
  }
}

// The caller provides the room: the longest name has 29 characters, so `out` needs 30 bytes. Set
// it beforehand, since an unnamed value leaves its content as it was.
void TWGetExtendFaceListName(int extendFaceList, char *out) {
  if (const char *name = TWExtendFaceListName(extendFaceList)) {
    if (out) std::strcpy(out, name);
  }
}

int TWReportEntityIdentifier(int entity) {
  int id = 0;
  return QZ_ENTITY_ask_identifier(entity, &id) == QZ_ERROR_no_errors ? id : 0;
}

int TWReportOwningBody(int faceOrEdge) {
  QZ_class_t klass = 0;
  QZ_tag_t body = 0;
  if (QZ_ENTITY_ask_class(faceOrEdge, &klass) != QZ_ERROR_no_errors) return 0;
  const QZ_error_t code = klass == QZ_CLASS_edge ? QZ_EDGE_ask_body(faceOrEdge, &body) : QZ_FACE_ask_body(faceOrEdge, &body);
  return code == QZ_ERROR_no_errors ? body : 0;
}

QZ_class_t TWReportEntityClass(int entity) {
  QZ_class_t klass = 0;
  return QZ_ENTITY_ask_class(entity, &klass) == QZ_ERROR_no_errors ? klass : 0;
}

// The format must take exactly one int, and the suffix is itself used as a format by TWReportPath.
// The name has to be the one the report was written under, as the path is built afresh here.
void TWAppendReportResult(const TWWideString *reportName, const char *suffix, const char *format, int result) {
  if (!TWProblemReportsEnabled()) return;
  char base[kTWReportPathSize];
  TWGetProblemReportBasePath(reportName, base, sizeof base);
  char line[128];
  std::snprintf(line, sizeof line, format, result);
  TWAppendProblemResult(TWReportPath(base, suffix), line, result != 0 ? line : nullptr);
}

const char *TWReportLogicalName(QZ_logical_t value) { return value ? "QZ_LOGICAL_true" : "QZ_LOGICAL_false"; }

std::string TWReportQuoted(const std::string &path) { return TWEscapeLispString(path.c_str()); }

void TWReportDeleteTemporary(int entity) {
  // The copy was the report's own: one the kernel will not delete stays in the session, outside
  // the model the report is about.
  if (entity) (void)QZ_ENTITY_delete(1, &entity);
}

// The current API name plays no part, so a report and its result find the same base whichever API
// call is running.
void TWReportFolderBase(const TWWideString *reportName, char *base) {
  TWGetReportFolderBasePath(TWReportNarrowName(reportName).c_str(), base, kTWReportPathSize);
}
