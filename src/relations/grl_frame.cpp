/*
 * Brackets toolkit calls with an interaction and an optional mark, and reports what fails. A
 * wrapper opens its TWGRLFrame first, may then take a mark, and ends with Close, which rolls back
 * and destroys as needed. The create, destroy and set functions share the TWGRLActiveInteraction
 * cell, which a frame made with kDirect leaves alone.
 */
#include "relations/grl_frame.h"

#include "base/error_hooks.h"

int TWGRLActiveInteraction = 0;

void TWGRLReport(int result, const char *file, int line, const char *function) {
  TWTraceError(0, 0, result, nullptr, file, line, function);
  if (TWAssertReport("grlResult_test", file, line)) TWAssertBreak();
}

int TWGRLReported(int result, const char *file, int line, const char *function) {
  if (result) TWGRLReport(result, file, line, function);
  return result;
}

int TW_GRL_CreateInteraction(int *interaction) {
  GRL::ResultType result = GRL::kResultOk;
  const int handle = GRL::CreateInteraction(&result);
  // The handle is passed out even when creation failed, so that a frame can still destroy it. The
  // active cell changes only on success.
  if (interaction) *interaction = handle;
  if (result) {
    TW_GRL_REPORT(result);
    return result;
  }
  TWGRLActiveInteraction = handle;
  return 0;
}

int TW_GRL_DestroyInteraction(int interaction) {
  GRL::ResultType result = GRL::kResultOk;
  GRL::DestroyInteraction(interaction, &result);
  if (result) {
    TW_GRL_REPORT(result);
    return result;
  }
  TWGRLActiveInteraction = 0;
  return 0;
}

int *TW_GRL_GetActiveInteraction(int *interaction) {
  if (interaction) *interaction = TWGRLActiveInteraction;
  return interaction;
}

void TW_GRL_SetActiveInteraction(int interaction) { TWGRLActiveInteraction = interaction; }

int TWGRLFrame::Open(int *interaction, int line) {
  interaction_ = *interaction;
  // A caller's interaction is used as it is and own_ stays false, so Close will not destroy it.
  if (interaction_) return 0;
  int result = 0;
  if (make_ == Make::kThroughCell) {
    result = TW_GRL_CreateInteraction(&interaction_);
    // A failed creation that still handed out an interaction is destroyed at Close.
    own_ = interaction_ != 0;
  } else {
    interaction_ = GRL::CreateInteraction(&result);
    if (result) TWGRLReport(result, file_, line, function_);
    // Only an interaction whose creation succeeded is destroyed.
    own_ = result == 0 && interaction_ != 0;
  }
  *interaction = interaction_;
  return result;
}

int TWGRLFrame::TakeMark(int line) {
  GRL::ResultType result = GRL::kResultOk;
  mark_ = GRL::CreateMark(interaction_, &result);
  if (result) {
    // With the mark at 0, Close does not try to roll back.
    mark_ = 0;
    TWGRLReport(result, file_, line, function_);
  }
  return result;
}

int TWGRLFrame::Close(int result) {
  // A second Close only hands its argument back, so nothing is rolled back or destroyed twice.
  if (closed_) return result;
  closed_ = true;
  if (mark_ && result) {
    // The rollback's own results are not looked at: the wrapper answers the failure that led here.
    GRL::ResultType ignored = GRL::kResultOk;
    GRL::RollToMark(interaction_, mark_, &ignored);
    GRL::DeleteMark(interaction_, mark_, &ignored);
  }
  if (own_) {
    if (make_ == Make::kThroughCell) {
      (void)TW_GRL_DestroyInteraction(interaction_);  // reports its own failure
    } else {
      GRL::ResultType ignored = GRL::kResultOk;
      GRL::DestroyInteraction(interaction_, &ignored);
    }
  }
  return result;
}

GRL::Array<int> TWGRLArrayOf(const int *tags, int count) {
  GRL::Array<int> a;
  a.Add(tags, count);
  return a;
}

GRL::Array<int> TWGRLArrayOf(const TWGRLTagSet &set) {
  GRL::Array<int> a;
  for (int t : set)
    if (t) a.Add(t);
  return a;
}

void TWGRLAddToSet(const GRL::Array<int> &array, TWGRLTagSet *set) {
  // The set is added to, not emptied first, and repeats in the array collapse.
  for (int i = 0; i < array.GetSize(); ++i) set->insert(array[i]);
}
