// Persistent-name data of the faces a closed corner makes: the "KrMCloseCornerBpFun" record, a
// stored format the host rebinds its references from after a recompute. Little-endian 32-bit
// words: 1, table value, kind, code, n, then n (first id, second id) pairs of the source entity.
#pragma once

inline constexpr const char *kKrMCloseCornerBindFunction = "KrMCloseCornerBpFun";

// Registers the record of the source's name pairs on the face; the registration's status, or the
// negative status of the name-pair query unchanged.
[[nodiscard]] int KrMRegisterCloseCornerBindData(int owner, int source, int ownerId, int body, int tableValue, int kind,
                                                 int code, int face);
// Names *face (kind 1, code 601) with the holder's moniker-table value, leaving the holder's
// attributes for more faces; 0x80004005 when the holder has no table value.
[[nodiscard]] int KrMNameFaceFromMonikerTable(int *face, int owner, int ownerId, int body, int source, int holder);
// Names *face (kind 1, code 601) with the holder's moniker-table value and then removes the
// holder's moniker-table and mark attributes; 0x80004005 when the holder has no table value.
[[nodiscard]] int KrMBindFaceFromMonikerTable(int *face, int owner, int ownerId, int body, int source, int holder);
