/*
 * Answers entry reads and status changes; a stored {0, 0} looks like a bad index, so GetCount
 * tells them apart.
 */
#include "base/part_outcome.h"

PartOutcomeEntry PartOutcome::GetEntry(std::int32_t index) const {
  if (index < 0 || index >= GetCount()) return {0, 0};
  return entries_[static_cast<std::size_t>(index)];
}

PartOutcome KrMSetOutcome(std::int32_t status) { return PartOutcome(status); }

PartOutcome &KrMSetOutcome(PartOutcome *outcome, std::int32_t status) {
  outcome->SetStatus(status);
  return *outcome;
}
