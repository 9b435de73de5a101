/*
 * Sets up the find options of an interaction and runs a search for geometric relations, either
 * from its selection or between two given groups of entities. Both searches reset the find data
 * first, collect the options of the asked kinds, set them through TWGRLSetFindOptions and end in
 * FindGeometricRelations. The selection search also turns the planes its kinds call for into
 * copies attached to the caller's bodies, with TWGRLPartitionGuard making each body's partition
 * current meanwhile. The from-to search takes its planes ready-made from the options struct.
 */
#include "relations/grl_propagation.h"

#include <qz/qz.h>

#include <vector>

#include "base/error_hooks.h"
#include "kernelaccess/scoped_kernel_state.h"

namespace {

// The answer of a partition switch when the entity has no partition.
constexpr int kNoPartition = 9999;
// Option values of the pairs a propagation sets; the from-to search asks perpendicularity with
// the search's own value.
constexpr int kOptionSearch = 1;
constexpr int kOptionPropagate = 99;
// A key of the option map, not a value: the from-to search compares the type with it to choose
// between the two values above.
constexpr int kFindPerpendicular = 3;
// Ortho locking modes: unlocked, and locked to the axes where no principal plane is given.
constexpr GRL::OrthoLockingMode kUnlocked = 1;
constexpr GRL::OrthoLockingMode kLockToAxes = 2;

// Hands the code back after tracing it, so a caller can trace and test in one expression.
int Traced(QZ_error_t e, int line, const char *function) {
  if (e) TWTraceError(0, 0, e, nullptr, __FILE__, line, function);
  return e;
}

void SetPlanes(int interaction, bool principal, const GRL::Array<int> &references, GRL::ResultType *r) {
  if (principal)
    GRL::OptionSetFindPrinciplePlanes(interaction, references, r);
  else
    GRL::OptionSetFindSymmetryPlanes(interaction, references, r);
}

void DeletePlanes(const TAG_LIST &planes) {
  // Planes are deleted one at a time, so that one failure is traced and the rest still go.
  for (int plane : planes.to_vector()) {
    const QZ_tag_t gone = plane;
    Traced(QZ_ENTITY_delete(1, &gone), __LINE__, __func__);
  }
}

}  // namespace

// An entity that is itself a partition is used as it is; for others the kernel is asked for their
// partition.
TWGRLPartitionGuard::TWGRLPartitionGuard(int entity, int *result) {
  QZ_logical_t isPartition = QZ_LOGICAL_false;
  QZ_tag_t target = 0, current = 0;
  if (QZ_PARTITION_is(entity, &isPartition) == QZ_ERROR_no_errors && isPartition)
    target = entity;
  else if (QZ_ENTITY_ask_partition(entity, &target) != QZ_ERROR_no_errors)
    target = 0;
  if (!target) {
    *result = kNoPartition;
    return;
  }
  if (int e = QZ_SESSION_ask_curr_partition(&current)) {
    *result = e;
    return;
  }
  *result = QZ_ERROR_no_errors;
  // previous_ is set only after a switch that worked. If the target was already current or the
  // switch failed, it stays 0 and the destructor changes nothing.
  if (current != target) {
    *result = QZ_PARTITION_set_current(target);
    if (*result == QZ_ERROR_no_errors) previous_ = current;
  }
}

TWGRLPartitionGuard::~TWGRLPartitionGuard() {
  if (previous_) QZ_PARTITION_set_current(previous_);  // a destructor has no one to tell
}

void SetUpLockingOrSymmetricPlanes(int interaction, bool principal, TWGRLBodyPlanes *bodies, const TAG_LIST &planes) {
  GRL::ResultType r = GRL::kResultOk;
  // The option is emptied before anything else, so each early return below leaves no planes of an
  // earlier search in it.
  SetPlanes(interaction, principal, {}, &r);
  if (r) {
    TW_GRL_REPORT(r);
    return;
  }
  if (planes.valid_count() == 0 || !bodies) return;
  GRL::Array<int> references;
  for (auto &[body, copies] : *bodies) {
    int switched = 0;
    // The guard lives for one pass of the loop, so the former partition is current again before
    // the next body is handled.
    TWGRLPartitionGuard guard(body, &switched);
    for (int plane : planes.to_vector()) {
      QZ_tag_t copy = 0;
      if (Traced(QZ_ENTITY_copy(plane, &copy), __LINE__, __func__)) return;
      if (Traced(QZ_PART_add_geoms(body, 1, &copy), __LINE__, __func__)) {
        TWDeleteScratch(copy);  // the free copy has no use
        return;
      }
      // Recorded as soon as it is attached, so the caller knows of the copy even if making its
      // reference fails. Two bodies and three planes give six copies and six references.
      copies.insert(copy);
      references.Add(GRL::CreateReference(interaction, copy, 0, &r));
      if (r) {
        TW_GRL_REPORT(r);
        return;
      }
    }
  }
  SetPlanes(interaction, principal, references, &r);
  TW_GRL_CHECKED(r);
}

int TW_GRL_apply_propagation(int interaction, TWGRLBodyPlanes *bodies, const std::set<int> &kinds) {
  GRL::ResultType r = GRL::kResultOk;
  const int selected = GRL::GetSelectionCount(interaction, &r);
  if (r) return TW_GRL_CHECKED(r);
  // Without a selection the call ends before the reset, so options and found relations stay as
  // they were.
  if (selected == 0) return 0;
  TAG_LIST principal, symmetry;
  // The steps sit in a lambda so that each early return still passes through the deletion of the
  // planes below.
  auto run = [&]() -> int {
    // The reset has to come first, or it would undo the options set further down.
    GRL::OptionResetAllFindRelationsData(interaction, &r);
    if (r) return TW_GRL_CHECKED(r);
    GRL::ClearFoundRelations(interaction, true, &r);
    if (r) return TW_GRL_CHECKED(r);
    GRL::OptionSetFindSymmetryMatchExact(interaction, false, &r);
    if (r) return TW_GRL_CHECKED(r);
    TWGRLFindOptionMap options;
    for (int kind : kinds) TW_GRL_get_find_relation_geometry_types(interaction, kind, &principal, &symmetry, &options);
    // These calls return nothing: if planes cannot be set up, that is reported and the search runs
    // without them.
    SetUpLockingOrSymmetricPlanes(interaction, true, bodies, principal);
    SetUpLockingOrSymmetricPlanes(interaction, false, bodies, symmetry);
    if (int e = TWGRLSetFindOptions(interaction, options, [](int) { return kOptionPropagate; })) return e;
    GRL::FindGeometricRelations(interaction, {}, {}, &r);
    return TW_GRL_CHECKED(r);
  };
  const int result = run();
  // The copies attached to the bodies stay; the list's own copies go.
  DeletePlanes(principal);
  DeletePlanes(symmetry);
  return result;
}

int TW_GRL_apply_propagation_fromto(int interaction, const std::set<int> &kinds, GRL::Array<GRL::Array<int>> from,
                                    GRL::Array<GRL::Array<int>> to, const TWGRLPropagationOptions *options) {
  GRL::ResultType r = GRL::kResultOk;
  GRL::OptionResetAllFindRelationsData(interaction, &r);
  if (r) return TW_GRL_CHECKED(r);
  // Found relations are cleared only on request, unlike in the selection search, which does it
  // each time.
  if (options && options->clearFoundRelations) {
    GRL::ClearFoundRelations(interaction, true, &r);
    if (r) return TW_GRL_CHECKED(r);
  }
  // Symmetry planes, ortho locking and co-axis references get a neutral start, which is what the
  // search uses when options is null.
  GRL::OptionSetFindSymmetryPlanes(interaction, {}, &r);
  if (r) return TW_GRL_CHECKED(r);
  GRL::OptionSetFindOrthoLockingMode(interaction, kUnlocked, &r);
  if (r) return TW_GRL_CHECKED(r);
  GRL::OptionSetFindCoPlaxisReferences(interaction, {}, &r);
  if (r) return TW_GRL_CHECKED(r);
  TWGRLFindOptionMap pairs;
  for (int kind : kinds) TW_GRL_get_find_relation_geometry_types_fromto(interaction, kind, &pairs);
  // Type 3 gets the value 1, any other type in the map gets 99.
  if (int e = TWGRLSetFindOptions(interaction, pairs,
                                  [](int type) { return type == kFindPerpendicular ? kOptionSearch : kOptionPropagate; }))
    return e;
  if (options) {
    GRL::OptionSetFindSymmetryPlanes(interaction, options->symmetryPlanes, &r);
    if (r) return TW_GRL_CHECKED(r);
    GRL::OptionSetFindCoPlaxisReferences(interaction, options->coAxisReferences, &r);
    if (r) return TW_GRL_CHECKED(r);
    GRL::OptionSetFindSymmetryMatchExact(interaction, options->exactSymmetryMatch, &r);
    if (r) return TW_GRL_CHECKED(r);
    GRL::OptionSetFindSimilarGeometryMatchAxes(interaction, options->similarGeometryMatchAxes, &r);
    if (r) return TW_GRL_CHECKED(r);
    // Given principal planes take precedence; the lock to the axes is used only when that list is
    // empty.
    if (options->lockToPrincipalPlanes) {
      // Its result is not acted on: the search runs locked or not.
      GRL::ResultType locking = GRL::kResultOk;
      if (options->principalPlanes.GetSize() > 0)
        GRL::OptionSetFindPrinciplePlanes(interaction, options->principalPlanes, &locking);
      else
        GRL::OptionSetFindOrthoLockingMode(interaction, kLockToAxes, &locking);
    }
  }
  // r holds only the search's own outcome here, as the locking step above keeps its result in a
  // separate variable.
  GRL::FindGeometricRelations(interaction, from, to, &r);
  return TW_GRL_CHECKED(r);
}
