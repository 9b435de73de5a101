// Sheet-metal attribute services that features use when they hand history-free editing data to
// the host: the transform of a layer face, the bend-relief attribute of a bend face, the tests
// that tell thickness (side) faces apart, and the split of side faces at the tangent lines of
// bends so that each side face borders either a bend or a flat, never both.
#pragma once

#include "math/tw_math.h"
#include "taglist/tag_list.h"

// The transform stored with a face's sheet-metal attribute; 0, or -1 when it has none.
[[nodiscard]] int TWSMGetBaseTmat(int face, TWTmat *tmat);

// The bend-relief attribute of a bend face: relief kind, width and depth (replacing one it had).
// 1 on success, 0 for a null face or a failed write.
[[nodiscard]] int TWSMBendPostBendReliefAttribute(int face, int kind, double width, double depth);
// 1 with the values when the face carries the attribute, 0 (values untouched) otherwise.
[[nodiscard]] int TWSMBendHasBendReliefAttribute(int face, int *kind, double *width, double *depth);

// A face across the thickness: it carries neither a face nor a bend attribute.
[[nodiscard]] bool TWSMIsThicknessFace(int face);
// A thickness face whose edges are all straight.
[[nodiscard]] bool TWSMIsLinearThicknessFace(int face);
// A thickness face next to a bend face.
[[nodiscard]] bool TWSMIsBendThicknessFace(int face);

// Splits every planar thickness face of the body that borders both a bend and a flat face, along
// the radial line through each end of the bend's tangent lines that lies on it, across the
// thickness. The list is accepted and not read. 0 on success, a kernel code otherwise.
[[nodiscard]] int TWSMSyncSplitBendThicknessFaces(int body, double thickness, TAG_LIST *unused);

// Splits the one thickness face along the radial line through each end of the bend's tangent
// lines that lies on it, across the thickness; the new edges are added to the list when given.
// 0, or a kernel code.
[[nodiscard]] int TWSMSyncSplitSpecifiedThicknessFaceOnly(int bend, int face, double thickness, int flag,
                                                          TAG_LIST *newEdges);

// Splits the thickness faces between the two layers of a formed feature: each layer-1 vertex is
// joined across the face it shares with the nearest layer-2 vertex by a straight edge. Both
// pieces of each split face are added to the list. 0, or a kernel code.
[[nodiscard]] int TWSMSyncSplitDimpleThicknessFace(TAG_LIST *layer1Vertices, TAG_LIST *layer2Vertices,
                                                   TAG_LIST *newFaces);
