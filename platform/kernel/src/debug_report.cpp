// The kernel's journal of QZ_ calls, written as XML while a report runs.
#include <qz/qz_debug.h>

#include "kernel_internal.h"

#include <cstdio>
#include <string>

namespace qzk {
namespace {

// State of the running report: QZ_DEBUG_report_start fills it, journal_call adds a line per call,
// and QZ_DEBUG_report_stop writes the end and closes the file. A non-null file is the only sign
// that a report is running, so there is at most one at a time.
struct Journal {
  std::FILE *file = nullptr;
  int kind = QZ_DEBUG_report_type_calls_c;
  long calls = 0;
};
Journal g_journal;

// Escapes text for a double-quoted attribute, so an apostrophe can stay as it is; null gives an
// empty string.
std::string xml_text(const char *s) {
  std::string out;
  for (; s && *s; ++s) {
    switch (*s) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += *s;
    }
  }
  return out;
}

}  // namespace

void journal_call(const char *function, QZ_error_t code) {
  if (!g_journal.file) return;
  ++g_journal.calls;
  std::fprintf(g_journal.file, "  <call name=\"%s\" result=\"%d\"/>\n", xml_text(function).c_str(), code);
  // Flushed on each call, so the lines so far have left the process even if it dies in a later
  // call.
  std::fflush(g_journal.file);
}

}  // namespace qzk

using namespace qzk;

extern "C" QZ_error_t QZ_DEBUG_report_start(const char *path, const QZ_DEBUG_report_start_o_t *options) {
  return run(__func__, [&](Session &) -> QZ_error_t {
    if (!path || !*path) return QZ_ERROR_bad_argument;
    int kind = options ? options->report_type : QZ_DEBUG_report_type_calls_c;
    if (kind != QZ_DEBUG_report_type_calls_c && kind != QZ_DEBUG_report_type_session_c) return QZ_ERROR_bad_argument;
    if (g_journal.file) return QZ_ERROR_report_running;
    std::FILE *f = std::fopen((std::string(path) + ".XML").c_str(), "w");
    if (!f) return QZ_ERROR_file_failure;
    int major = 0, minor = 0, build = 0;
    QZ_SESSION_ask_kernel_version(&major, &minor, &build);
    std::fprintf(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal kernel=\"%d.%d.%d\" kind=\"%d\">\n", major,
                 minor, build, kind);
    std::fflush(f);
    // Set only once the header is written, so no call line can land ahead of it; this also
    // restarts the count at zero.
    g_journal = Journal{f, kind, 0};
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_DEBUG_report_stop(void) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!g_journal.file) return QZ_ERROR_report_not_running;
    std::FILE *f = g_journal.file;
    // Cleared before the closing lines are written, so the report counts as stopped even when
    // fclose fails and a new one can start.
    g_journal.file = nullptr;
    if (g_journal.kind == QZ_DEBUG_report_type_session_c) {
      long bodies = 0;
      // Walks the whole tag range; tags without a live slot are skipped, so only bodies that exist
      // now are counted.
      for (QZ_tag_t t = kFirstTag; t < s.next_tag; ++t)
        if (const Slot *sl = s.find(t); sl && sl->cls == QZ_CLASS_body) ++bodies;
      std::fprintf(f, "  <session calls=\"%ld\" bodies=\"%ld\" next_tag=\"%d\"/>\n", g_journal.calls, bodies,
                   s.next_tag);
    }
    std::fprintf(f, "</journal>\n");
    bool ok = std::fclose(f) == 0;
    return ok ? QZ_ERROR_no_errors : QZ_ERROR_file_failure;
  });
}
