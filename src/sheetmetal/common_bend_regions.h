// Common bend regions of a recognised sheet: bends on one axis with one radius and angle, or
// flat faces of one plane, split apart by cut-outs or notches, are one region; every face of a
// region takes the sheet-metal id of the region's first face and its other-layer face the id of
// the first one's other-layer face, so that later operations treat them as one bend or face.
#pragma once

#include "taglist/tag_list.h"

// Over the layer-1 faces of the body. Nonzero on success (also when nothing carries attributes),
// 0 on failure.
[[nodiscard]] int TWSMGlobalRecognizeCommonBendRegions(int body);
// Both faces on cylinders of one radius (1e-8) with parallel axes (1e-9) and bend angles within
// 1e-5; 0 otherwise or on a failed query.
[[nodiscard]] int TWSMAreCoaxialBendFacesAlike(int faceA, int faceB);
// Add to the group the candidates of the bend's (or flat face's) region: alike it, with at least
// two mold edges nearly collinear with its two mold lines. 0 on a failed query, else nonzero.
[[nodiscard]] int TWSMCollectBendRegionOfBend(int bend, TAG_LIST *candidates, TAG_LIST *group);
[[nodiscard]] int TWSMCollectBendRegionOfFace(int face, TAG_LIST *candidates, TAG_LIST *group);
// True when the loops of sheet-metal faces through the two faces share more than one face.
[[nodiscard]] int TWSMShareFaceLoops(int faceA, int faceB);
// A way through attributed faces from `current` back to `start`, appended to the path (which
// starts as {start}); the path keeps its content when there is none. 0 only on a failed query.
[[nodiscard]] int TWSMFindSheetMetalFaceLoop(int start, int current, TAG_LIST *path);
// Gives the faces of a region and the faces of its two sides (across its two mold lines) common
// ids, when each side is one region. Nonzero on success, 0 on failure.
[[nodiscard]] int TWSMRecognizeBendRegionSides(TAG_LIST *regionFaces);
// Every face takes the first face's id and its other-layer face the first other-layer face's id,
// OtherIds crossed. 1, or 0.
[[nodiscard]] int TWSMUnifyLayerIdsOfFaces(TAG_LIST *faces);
// Flood fill over neighbouring faces (only sheet-metal faces and bends of the face's layer when
// sameLayerOnly), each new face added to both lists. 1, or 0 on a failed query.
[[nodiscard]] int TWSMCollectConnectedFaces(int face, TAG_LIST *visited, int sameLayerOnly, TAG_LIST *found);
// 1 when the target is reached by flood fills from both sides of the face (across its two mold
// lines), the other faces than sheet-metal ones at the face and its twin blocked; else 0.
[[nodiscard]] int TWSMIsFaceReachableFromBothSides(int face, int target, int sameLayerOnly);
// 1 for a face with a bend, face or deform-face attribute or the thickness mark, else 0.
[[nodiscard]] int TWSMIsSheetMetalOrThicknessFace(int face);
