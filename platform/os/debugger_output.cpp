/*
 * Sends debugger text to a hook, to stderr or to both, as set in one sink shared by the process;
 * the setters write it and the output call reads it.
 */
#include "os/os.h"

#include <cstdio>

namespace {

struct Sink {
  TWOsDebuggerOutputHook hook = nullptr;
  void *context = nullptr;
  bool to_stderr = false;
};

Sink &TheSink() {
  static Sink sink;
  return sink;
}

}  // namespace

void TWOsSetDebuggerOutputHook(TWOsDebuggerOutputHook hook, void *context) {
  TheSink().hook = hook;
  // Removing the hook drops its context too, so the getter does not return a context without a
  // hook.
  TheSink().context = hook ? context : nullptr;
}

void TWOsGetDebuggerOutputHook(TWOsDebuggerOutputHook *hook, void **context) {
  if (hook) *hook = TheSink().hook;
  if (context) *context = TheSink().context;
}

void TWOsRouteDebuggerOutputToStderr(int on) { TheSink().to_stderr = on != 0; }

void TWOsDebuggerOutput(const char *text) {
  if (!text) return;
  const Sink &sink = TheSink();
  if (sink.hook) sink.hook(text, sink.context);
  if (sink.to_stderr) {
    std::fputs(text, stderr);
    std::fflush(stderr);
  }
}
