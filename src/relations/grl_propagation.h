// Propagation: a search for relations of some kinds from the selection (or from some entities to
// others) set up so that a later change can follow them, with base planes attached to the bodies
// as principal (locking) or symmetry planes.
#pragma once

#include <map>
#include <set>

#include "relations/grl_finding.h"

// Options of a search from some entities to others.
struct TWGRLPropagationOptions {
  GRL::Array<int> symmetryPlanes;
  GRL::Array<int> principalPlanes;
  GRL::Array<int> coAxisReferences;
  bool exactSymmetryMatch = false;
  bool lockToPrincipalPlanes = false;
  bool similarGeometryMatchAxes = false;
  bool clearFoundRelations = false;
};

// While it lives, the partition of an entity (or the entity, being a partition) is the current
// one. result gets the kernel's answer to the switch (9999 when no partition was found).
class TWGRLPartitionGuard {
 public:
  TWGRLPartitionGuard(int entity, int *result);
  ~TWGRLPartitionGuard();
  TWGRLPartitionGuard(const TWGRLPartitionGuard &) = delete;
  TWGRLPartitionGuard &operator=(const TWGRLPartitionGuard &) = delete;

 private:
  int previous_ = 0;
};

// Body -> the plane copies attached to it for a propagation (the caller's afterwards).
using TWGRLBodyPlanes = std::map<int, TWGRLTagSet>;

// The principal (principal true) or symmetry planes of the search: a copy of every plane of the
// list attached to every body of the map and recorded in its set. Failures are reported and
// leave the option empty.
void SetUpLockingOrSymmetricPlanes(int interaction, bool principal, TWGRLBodyPlanes *bodies, const TAG_LIST &planes);
// A search of the kinds from the interaction's selection (nothing at all without one).
[[nodiscard]] int TW_GRL_apply_propagation(int interaction, TWGRLBodyPlanes *bodies, const std::set<int> &kinds);
// A search of the kinds from the entities of from to those of to, with options (optional).
[[nodiscard]] int TW_GRL_apply_propagation_fromto(int interaction, const std::set<int> &kinds,
                                                  GRL::Array<GRL::Array<int>> from, GRL::Array<GRL::Array<int>> to,
                                                  const TWGRLPropagationOptions *options);
