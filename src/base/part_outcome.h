// PartOutcome: what an internal modelling operation hands back by value: a status (0 is
// success) and a list of 8-byte entries that the operation may fill for its caller.
#pragma once

#include <cstdint>
#include <vector>

struct PartOutcomeEntry {
  std::int32_t first;
  std::int32_t second;
};

class PartOutcome {
 public:
  PartOutcome() = default;
  explicit PartOutcome(std::int32_t status) : status_(status) {}

  bool Success() const { return status_ == 0; }
  void SetStatus(std::int32_t status) { status_ = status; }
  std::int32_t GetStatus() const { return status_; }
  std::int32_t GetCount() const { return static_cast<std::int32_t>(entries_.size()); }

  void AddEntry(std::int32_t first, std::int32_t second) { entries_.push_back({first, second}); }
  // A zero entry for an index outside the list.
  PartOutcomeEntry GetEntry(std::int32_t index) const;

 private:
  std::int32_t status_ = 0;
  std::vector<PartOutcomeEntry> entries_;
};

// An outcome that carries the status and no entries.
PartOutcome KrMSetOutcome(std::int32_t status);
// Sets the status of an existing outcome (its entries stay) and returns it.
PartOutcome &KrMSetOutcome(PartOutcome *outcome, std::int32_t status);
