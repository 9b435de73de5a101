/*
 * Logs each naming request under its ordinal, then forwards it to the moniker service or, for the
 * relate, mark and settle calls, just reports the outcome. The log and the armed failure are
 * file-level state, so a test clears the log, may arm a failure, runs the feature and then reads
 * the calls. A call made to fail is still logged, but its work is skipped.
 */
#include "moniker/reference_sheet_names.h"

#include <qz/qz.h>

#include "moniker/monikers.h"

namespace {

std::vector<KrMReferenceNamingCall> gCalls;
// One ordinal can be armed at a time; arming another replaces it.
int gFailOrdinal = 0;

// Records the call; true when it is to fail.
bool Record(int ordinal, std::vector<int> args) {
  gCalls.push_back({ordinal, std::move(args)});
  if (gFailOrdinal != ordinal) return false;
  // Disarms on a hit: with 40187 armed, the next 40187 call fails and the one after runs normally,
  // while calls of other ordinals leave it armed.
  gFailOrdinal = 0;
  return true;
}

}  // namespace

int KrMRemoveSheetMonikersOfClass(int sheet, int entityClass, int flag) {
  if (Record(40187, {sheet, entityClass, flag})) return -1;
  int n = 0;
  QZ_tag_t *tags = nullptr;
  // Stays in force for a class other than edge or vertex, which therefore returns -1.
  QZ_error_t err = QZ_ERROR_bad_argument;
  if (entityClass == QZ_CLASS_edge) err = QZ_BODY_ask_edges(sheet, &n, &tags);
  else if (entityClass == QZ_CLASS_vertex) err = QZ_BODY_ask_vertices(sheet, &n, &tags);
  if (err != QZ_ERROR_no_errors) return -1;
  int result = 0;
  // Stops at the first removal that fails; names removed before it stay removed.
  for (int i = 0; i < n && result == 0; ++i) result = KrMRemoveMoniker(tags[i], flag);
  QZ_MEMORY_free(tags);
  return result;
}

int KrMRelateReferenceSheet(int a, int b, int target, int sheet, int c, int namingId, const int *oid, int body,
                            int d) {
  // A null oid is logged as 0.
  return Record(40161, {a, b, target, sheet, c, namingId, oid ? *oid : 0, body, d}) ? -1 : 0;
}

int KrMMarkReferenceSheet(int sheet) { return Record(40190, {sheet}) ? -1 : 0; }

int KrMSettleReferenceSheetMonikers(int sheet) { return Record(40164, {sheet}) ? -1 : 0; }

int KrMAssociateReferenceFace(int face, int oid, int flag) {
  if (Record(40165, {face, oid, flag})) return -1;
  return KrMAssociateFaceWithFeature(face, oid);
}

int KrMRemoveReferenceMoniker(int entity, int flag) {
  if (Record(40078, {entity, flag})) return -1;
  return KrMRemoveMoniker(entity, flag);
}

int KrMReferenceHasMoniker(int entity) {
  // A forced failure answers 0, because -1 would read as having a name.
  if (Record(40138, {entity})) return 0;
  return KrMHasMoniker(entity);
}

// The reference is to the live log, so later calls and a clear show through it.
const std::vector<KrMReferenceNamingCall> &KrMReferenceNamingCalls() { return gCalls; }
void KrMClearReferenceNamingCalls() { gCalls.clear(); }
void KrMFailNextReferenceNamingCall(int ordinal) { gFailOrdinal = ordinal; }
