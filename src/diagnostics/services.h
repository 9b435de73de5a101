// The services of diagnostics that every folder may call, base too: the one outlet of the messages
// the library prints when a step fails. They go to standard error, never to standard output, which
// belongs to the host; a message keeps its words and is ended with a newline when it has none.
#pragma once

#if defined(__GNUC__)
#define TW_MESSAGE_FORMAT __attribute__((format(printf, 1, 2)))
#else
#define TW_MESSAGE_FORMAT
#endif

void TWPrintMessage(const char *format, ...) TW_MESSAGE_FORMAT;
