// Hooks that every failure site calls, so that it names itself (code, file, line, function)
// to a diagnostic facility. In this library they take no action: behaviour never depends on
// them.
#pragma once

#include <cstdint>

// reserved1 and reserved2 are always 0. code: a kernel code, a library code or an HRESULT
// such as 0x80004005. message: optional narrow text or null.
void TWTraceError(std::int32_t reserved1, std::int32_t reserved2, std::int32_t code, const char *message,
                  const char *file, int line, const char *function);
// Called after a call returned a negative result, with that result as the code and no message.
void TWTraceFailedResult(std::int32_t reserved1, std::int32_t reserved2, std::int32_t code,
                         const char *message, const char *file, int line, const char *function);
// Returns 1; callers then call TWAssertBreak.
[[nodiscard]] int TWAssertReport(const char *expression, const char *file, int line);
void TWAssertBreak();
