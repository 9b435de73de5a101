/* The kernel's journal: an XML record of the QZ_ calls made while it runs. */
#ifndef QZ_QZ_DEBUG_H
#define QZ_QZ_DEBUG_H
#include "qz_base.h"
#ifdef __cplusplus
extern "C" {
#endif

enum {
  QZ_ERROR_report_running = 1092,     /* a journal is already being written */
  QZ_ERROR_report_not_running = 1093  /* no journal to stop */
};
/* Report kinds: the calls only, or the calls followed by a summary of the session. */
enum { QZ_DEBUG_report_type_calls_c = 23140, QZ_DEBUG_report_type_session_c = 23141 };
typedef struct QZ_DEBUG_report_start_o_s {
  int o_t_version;                 /* 3 */
  QZ_logical_t report_results;     /* write each call's result code (always written here) */
  QZ_logical_t report_arguments;   /* accepted, not used */
  QZ_logical_t flush_each_call;    /* accepted: every call is flushed to the file */
  int report_type;                 /* QZ_DEBUG_report_type_*_c */
} QZ_DEBUG_report_start_o_t;

/* Starts the journal at path + ".XML" (the file is replaced). Every QZ_ call made until
 * QZ_DEBUG_report_stop is written as <call name=".." result=".."/>. An empty path or a file
 * that cannot be opened gives QZ_ERROR_bad_argument or QZ_ERROR_file_failure. NULL options are
 * version 3 with the calls-only kind. */
QZ_error_t QZ_DEBUG_report_start(const char *path, const QZ_DEBUG_report_start_o_t *options);
/* Closes the journal (with the session summary for QZ_DEBUG_report_type_session_c). */
QZ_error_t QZ_DEBUG_report_stop(void);

#ifdef __cplusplus
}
#endif
#endif
