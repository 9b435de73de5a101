#include "diagnostics/services.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void TWPrintMessage(const char *format, ...) {
  if (!format) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (written < 0) return;
  // A longer message is cut at the buffer; its end is then the newline added below.
  const std::size_t length = std::strlen(text);
  if (length == 0) return;
  std::fputs(text, stderr);
  if (text[length - 1] != '\n') std::fputc('\n', stderr);
}
