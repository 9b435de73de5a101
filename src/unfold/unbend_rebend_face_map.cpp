/*
 * Keeps one process-wide table from host handle to its face pairs in the order recorded; adding
 * appends, reading hands out a copy, and restoring replaces the whole list.
 */
#include "unfold/unbend_rebend_face_map.h"

#include <map>
#include <utility>
#include <vector>

#include "base/common.h"

namespace {

std::map<int, std::vector<std::pair<int, int>>> &FaceMaps() {
  static std::map<int, std::vector<std::pair<int, int>>> maps;
  return maps;
}

}  // namespace

int AddEntriyToUnbendRebendFaceMap(int faceMap, int oldFace, int newFace) {
  if (!faceMap || !oldFace || !newFace) return TW_E_INVALIDARG;
  FaceMaps()[faceMap].emplace_back(oldFace, newFace);
  return TW_OK;
}

std::vector<std::pair<int, int>> TWSMUnbendRebendFaceMapEntries(int faceMap) {
  // Uses find because operator[] would create an empty entry for a handle that was merely asked
  // about.
  const auto it = FaceMaps().find(faceMap);
  return it == FaceMaps().end() ? std::vector<std::pair<int, int>>{} : it->second;
}

void TWSMClearUnbendRebendFaceMap(int faceMap) { FaceMaps().erase(faceMap); }

void TWSMRestoreUnbendRebendFaceMap(int faceMap, std::vector<std::pair<int, int>> entries) {
  if (entries.empty()) {
    TWSMClearUnbendRebendFaceMap(faceMap);
  } else if (faceMap) {
    FaceMaps()[faceMap] = std::move(entries);
  }
}
