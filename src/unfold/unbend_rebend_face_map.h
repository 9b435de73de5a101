// The host's unbend/rebend face maps, one per handle it passes with an unbend or rebend: which
// face of the part became which. The bend sweeps fill them; the host reads them after the call.
#pragma once

#include <utility>
#include <vector>

// Records old face -> new face under the handle; 0, or 0x80070057 for handle 0 or a zero face
// (the unfold does not test the answer).
[[nodiscard]] int AddEntriyToUnbendRebendFaceMap(int faceMap, int oldFace, int newFace);
// The pairs recorded under the handle, oldest first.
std::vector<std::pair<int, int>> TWSMUnbendRebendFaceMapEntries(int faceMap);
// Forgets the pairs recorded under the handle.
void TWSMClearUnbendRebendFaceMap(int faceMap);
// The handle holds these pairs again, read earlier from it, and nothing recorded since: a step
// gone back on leaves no entry naming faces its roll-back took away. Handle 0 holds none.
void TWSMRestoreUnbendRebendFaceMap(int faceMap, std::vector<std::pair<int, int>> entries);
