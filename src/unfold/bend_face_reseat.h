// Re-seating a bend: its faces, their twins and the side faces beside them take the surfaces of a
// matching template bend, and the faces on the side of the bend that is not held fixed move by
// that side's fold matrix, all in one kernel face change.
#pragma once

#include "math/tw_math.h"
#include "moniker/sm_id.h"
#include "taglist/tag_list.h"

// Re-seats the faces with the sheet-metal id on the template faces (matched in order) and moves
// the side without the fixed entity; the changed and moved faces get their names refreshed for
// the naming owner. Non-zero on success, 0 on failure.
[[nodiscard]] int TWSMReseatBendFaces(int body, TWSMID id, int fixed, double thickness, const TAG_LIST &templateFaces,
                                      int namingOwner);
// Pairs the layer-1 bend face and its twin, and the side faces beside them, with the template
// bend next to the template face and its twin, and moves the template body onto the bend by a
// collinear edge pair. Every edge of the template bend names its partner on the bend by one
// index attribute (the partner's tag, or the kernel identifier of an edge of the twin). The
// outputs are kernel memory (QZ_MEMORY_free): the faces to change, and for each the template's
// surface and sense. 0 or 0x80004005.
[[nodiscard]] int TWSMPairFaceSurfacesAcrossBend(int bendFace, int templateFace, int *count, int **faces,
                                                 int **surfaces, char **senses);
// Moves face B's body so that the frame at edge b on B lands on the frame at edge a on A.
// 1 when moved, 0 when a frame cannot be built, 0x80004005 when B's body cannot be read or moved.
[[nodiscard]] int TWSMAlignBodyByEdgeFrames(int faceA, int faceB, int edgeA, int edgeB);
// The faces on the side of the bend (Face1 first, then Face2) that the fixed entity is not on,
// with that side's fold matrix; 0 or 0x80004005.
[[nodiscard]] int TWSMGetFixedSideRegionFoldMatrix(int bendFace, int fixed, TAG_LIST *region, TWTmat *fold);
// 1 when the entity is one of the faces or an edge of one of them.
[[nodiscard]] int TWSMIsEntityInFaces(int entity, const TAG_LIST &faces);
// Adds every face reachable from the face across neighbours outside the stop list (depth first);
// the status of the neighbour query (1 when it ran).
[[nodiscard]] int TWSMGrowFaceRegion(int face, const TAG_LIST &stop, TAG_LIST *region);
// One kernel face change: face k takes surface k with its sense, every moved face the transform.
// The option values are passed on to the kernel's options (the first, when a count, with that many
// tolerances); this kernel reads none of them. 0 or 0x80004005.
[[nodiscard]] int TWSMChangeFacesBySurfacesAndTransform(int n, const int *faces, const int *surfaces,
                                                        const char *senses, int m, const int *moved, int transform,
                                                        int option1, int option2, int option3);
