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

struct TAG_LIST;
// Deletes the holder's moniker-table and mark attributes; 0, or 0x80004005 when a definition is
// missing.
[[nodiscard]] int KrMRemoveMonikerTableAndMarkAttributes(int entity);
// Names the faces of the body facing the face's normal, and across each edge the face that is not
// the body's face marked 10021, with the holder's table value (kind 1, code 601); then clears the
// holder. 0, the first failed registration, or 0x80004005.
[[nodiscard]] int KrMBindCloseCornerFacingFaces(int body, int owner, int ownerId, TAG_LIST *edges, int bodyForRecord,
                                                int face, int holder);
// Names the facing faces (kind 1, code 601) and, among the faces facing neither way nor in the
// pairs, the first with a vertex marked 10220 (kind 2, code 602) and the first with one marked
// 10231 (kind 2, code 603), taking the markers off; then clears the holder. 0x80004005 when
// neither marked face is found.
[[nodiscard]] int KrMBindCloseCornerSideFaces(int body, int owner, int ownerId, int bodyForRecord, int face, int holder,
                                              int pairCount, int *firsts, int *seconds);
// Marks the vertex of the pair that lies at the edge's corner vertex (the end whose arc reaches a
// vertex of two mold edges) 10220 and the other 10231; neither at the corner: no mark. 0, a
// failed status, or 0x80004005.
[[nodiscard]] int TWSMMarkCornerVertexPair(int edge, int vertices[2]);
// Adds, for each face, its first edge shared with the body's face marked 10021. 0 or 0x80004005.
[[nodiscard]] int TWSMFindEdgesCommonWithMarkedFace(int body, TAG_LIST *faces, TAG_LIST *edges);
// A minimum body on a point at the origin; 1, or 0 (with a message) when it cannot be made.
[[nodiscard]] int TWSMMakeOriginPointBody(int *body);
// The point body with the face's first loop imprinted edge by edge. 0 or 0x80004005 (no body).
[[nodiscard]] int TWSMImprintFaceLoopOnPointBody(int face, int *body);
