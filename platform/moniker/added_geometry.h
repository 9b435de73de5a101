// Geometry the host adds to the faces of a folded part (curves, points, transforms), which the
// unfold and refold carry with their faces. One attribute per item on its carrier face, so a
// partition mark rolls the record back with the face.
#pragma once

// Appends an item to the face's record: the source entity, the input face, the stored geometry,
// its piece interval (null for points and transforms) and the layer. 0, 0x80070057 for a face
// that is 0, or the kernel's code.
int KrMSetAddedGeometry(int carrierFace, int sourceEntity, int inputFace, int storedGeometry, const double *interval,
                        int layer);
// Every item of the face in five malloc arrays (intervals as pairs of doubles, 0 0 for items
// without one) that the caller releases with free(); all null and *count 0 for a face without
// items. 0, 0x80070057 for a null output, or the kernel's code (the outputs then null, 0).
int KrMGetAddedGeometry(int face, int **sourceEntities, int **inputFaces, int **storedGeometries, double **intervals,
                        int **layers, int *count);
// For each i below count, the face's item storing oldGeometries[i] stores newGeometries[i]
// from now on, with the interval pair i when intervals is given. 0, 0x80004005 when an old
// geometry is not among the face's items (the items before it are already replaced), or the
// kernel's code.
int KrMUpdateAddedGeometry(int face, int count, const int *oldGeometries, const int *newGeometries,
                           const double *intervals);
// Removes the face's record; 0 or the kernel's code.
int KrMDeleteAddedGeometry(int face);
// Files every item of the old face on the new face as well; 0, or the first failing code.
int TWSMCopyAddedGeometryAttributes(int oldFace, int newFace);
