// The frame every call into the relations and plate toolkit runs in: the interaction (the
// caller's or one made for the call), an optional mark rolled back when the call fails, a report
// of each failure to the error hooks, and the toolkit's result handed back unchanged.
#pragma once

#include <set>

#include "grl/grl.h"

// The wrappers' own results besides the toolkit's: a missing required argument, and a kernel
// enquiry that failed or a feature map that does not fit.
inline constexpr int TW_GRL_MISSING_ARGUMENT = 1;
inline constexpr int TW_GRL_ENQUIRY_FAILED = 5;

// Face, plate and connector sets read from the toolkit: ascending, without repeats.
using TWGRLTagSet = std::set<int>;

// The interaction TW_GRL_CreateInteraction last made (0 at load and after any destruction).
extern int TWGRLActiveInteraction;

[[nodiscard]] int TW_GRL_CreateInteraction(int *interaction);
[[nodiscard]] int TW_GRL_DestroyInteraction(int interaction);
int *TW_GRL_GetActiveInteraction(int *interaction);
void TW_GRL_SetActiveInteraction(int interaction);

// One report of a failed result: TWTraceError, then TWAssertReport ("grlResult_test") and
// TWAssertBreak when it asks for it. Changes no state.
void TWGRLReport(int result, const char *file, int line, const char *function);
#define TW_GRL_REPORT(result) TWGRLReport((result), __FILE__, __LINE__, __func__)
// Reports a failed result and hands it back (0 passes through silently).
int TWGRLReported(int result, const char *file, int line, const char *function);
#define TW_GRL_CHECKED(result) TWGRLReported((result), __FILE__, __LINE__, __func__)
// A missing required argument: reported, and the wrapper answers TW_GRL_MISSING_ARGUMENT.
#define TW_GRL_MISSING() (TW_GRL_REPORT(TW_GRL_MISSING_ARGUMENT), TW_GRL_MISSING_ARGUMENT)

// A wrapper's hold on its interaction and mark. Open takes the caller's interaction or makes
// one (through TW_GRL_CreateInteraction, or directly with GRL::CreateInteraction for the calls
// that keep the current-interaction cell untouched); Close rolls back to the mark on failure and
// destroys an interaction the frame made. The destructor closes a frame left open as a failure.
class TWGRLFrame {
 public:
  enum class Make { kThroughCell, kDirect };
  TWGRLFrame(const char *file, const char *function, Make make = Make::kThroughCell)
      : file_(file), function_(function), make_(make) {}
  TWGRLFrame(const TWGRLFrame &) = delete;
  TWGRLFrame &operator=(const TWGRLFrame &) = delete;
  ~TWGRLFrame() {
    if (!closed_) (void)Close(0x80004005);  // an early exit is a failure; its result is already on its way
  }

  // interaction: in, the caller's (0 for none); out, the one to use. The creation's result.
  [[nodiscard]] int Open(int *interaction, int line);
  // GRL::CreateMark on the frame's interaction; a failure is reported.
  [[nodiscard]] int TakeMark(int line);
  // Ends the frame with the wrapper's result and returns it.
  int Close(int result);
  int Interaction() const { return interaction_; }

 private:
  const char *file_;
  const char *function_;
  Make make_;
  int interaction_ = 0;
  int mark_ = 0;
  bool own_ = false;
  bool closed_ = false;
};

// Toolkit arrays from and to library containers, element by element in order.
GRL::Array<int> TWGRLArrayOf(const int *tags, int count);
GRL::Array<int> TWGRLArrayOf(const TWGRLTagSet &set);  // non-zero elements, ascending
void TWGRLAddToSet(const GRL::Array<int> &array, TWGRLTagSet *set);
