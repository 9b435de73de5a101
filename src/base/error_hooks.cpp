/*
 * Empty bodies that ignore their arguments, so calls have no effect; the assert report answers a
 * constant 1.
 */
#include "base/error_hooks.h"

void TWTraceError(std::int32_t, std::int32_t, std::int32_t, const char *, const char *, int, const char *) {}

void TWTraceFailedResult(std::int32_t, std::int32_t, std::int32_t, const char *, const char *, int,
                         const char *) {}

int TWAssertReport(const char *, const char *, int) { return 1; }

void TWAssertBreak() {}
