// The export folder's bend geometry that the fold engine below it calls: the refold transform of
// a flat bend and the bend angle measured on the model.
#pragma once

#include <utility>
#include <vector>

#include "math/tw_math.h"
#include "taglist/tag_list.h"

// The transform that folds what lies beyond the bend back up: a shift back by the developed
// length, then a turn by pi - angle about the bend axis. 1 with *out, 0 on failure.
[[nodiscard]] int TWSMComputeRefoldMatrixOfBend(int bend, double thickness, TWTmat *out);
// The bend angle measured on the model: a cylinder by its faces' span about the axis, a plane (a
// developed strip) by its width over the developed radius. 0 with *angle, or 0x80004005 (or the
// id service's negative code) with *angle unwritten.
[[nodiscard]] int TWSMComputeAngleFromBend(int bendFace, double *angle);

// The host's unbend/rebend face maps, one per handle it passes with an unbend or rebend: which
// face of the part became which. Records old face -> new face under the handle; 0, or 0x80070057
// for handle 0 or a zero face (the unfold does not test the answer).
[[nodiscard]] int AddEntriyToUnbendRebendFaceMap(int faceMap, int oldFace, int newFace);
// The pairs recorded under the handle, oldest first.
std::vector<std::pair<int, int>> TWSMUnbendRebendFaceMapEntries(int faceMap);
// Forgets the pairs recorded under the handle.
void TWSMClearUnbendRebendFaceMap(int faceMap);

// The faces without the face or bend attribute that are no side faces of the sheet, and (added to
// edges) the straight edges between two sheet faces. 0, or 0x80004005.
[[nodiscard]] int TWSMFindUnknownFacesAndEdges(int body, TAG_LIST *faces, TAG_LIST *edges);
