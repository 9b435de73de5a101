// Persistent names of the sheets that a from-to extent makes of its references (faces of other
// bodies, construction bodies): the sheet's own edge and vertex names are dropped, the sheet is
// tied to the feature and its target, and every named face is associated with the feature, so
// that the host can rebind a reference after a recompute.
//
// Every call below is recorded, in order, with its ordinal and its integer arguments, so that a
// test can see what a feature asked for. Results: 0 on success, a negative value on failure.
#pragma once

#include <vector>

struct KrMReferenceNamingCall {
  int ordinal;
  std::vector<int> args;
};

// 40187: removes the names of the sheet's entities of the class (5002 edges, 5001 vertices).
int KrMRemoveSheetMonikersOfClass(int sheet, int entityClass, int flag);
// 40161: ties the sheet's names to the feature on the target. oid: the feature's object id.
int KrMRelateReferenceSheet(int a, int b, int target, int sheet, int c, int namingId, const int *oid, int body, int d);
// 40190: marks the body as a reference sheet of the feature being built.
int KrMMarkReferenceSheet(int sheet);
// 40164: settles the names of the reference sheet's faces.
int KrMSettleReferenceSheetMonikers(int sheet);
// 40165: associates a named face of a reference sheet with the feature (40134).
int KrMAssociateReferenceFace(int face, int oid, int flag);
// 40078 and 40138 as the reference-sheet code calls them, recorded like the others.
int KrMRemoveReferenceMoniker(int entity, int flag);
int KrMReferenceHasMoniker(int entity);

// The calls since the last clear, oldest first.
const std::vector<KrMReferenceNamingCall> &KrMReferenceNamingCalls();
void KrMClearReferenceNamingCalls();
// Test support: the next call of the ordinal answers -1 (0 clears).
void KrMFailNextReferenceNamingCall(int ordinal);
