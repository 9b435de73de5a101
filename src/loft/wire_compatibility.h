// Equal edge counts for the sections of a loft: vertices are imprinted on the wires that have too
// few, at the relative arc-length positions of a neighbour's vertices.
#pragma once

struct KrMLoftProfile;

// The poorer wires gain exactly the vertices they lack: those of the richer wire nearest the
// middle of an edge of the poorer one (ties to the lower index). 0, TW_E_INVALIDARG for no
// profiles, TW_E_FAIL.
[[nodiscard]] int KrMMakeWiresCompatible(int count, KrMLoftProfile *profiles);
// Every vertex of each wire not within 1e-4 (local fraction) of a neighbour's vertex goes to the
// next wire, then, while the counts differ, back to the previous. closed: the last profile is the
// first section again. 0, TW_E_INVALIDARG, TW_E_OUTOFMEMORY, TW_E_FAIL.
[[nodiscard]] int KrMMakeWiresCompatibleBothWays(int count, KrMLoftProfile *profiles, bool closed);
