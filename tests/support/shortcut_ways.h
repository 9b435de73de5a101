// A part as a feature left it, read so that the feature built with the library's shortcuts on and
// off can be compared: status, volume, faces, edges and vertices, which of the faces the part had
// first kept their tags, and every face's and edge's attributes by place.
#pragma once

#include <qz/qz.h>

#include "kernelaccess/library_shortcuts.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ways {

struct Built {
  int32_t status = -1;
  double volume = 0;
  size_t faces = 0, edges = 0, vertices = 0;
  std::vector<bool> kept;
  std::map<std::vector<long>, std::vector<std::string>> byPlace;
};

// Reads the body a feature answered status on (before: its faces first) and checks it is sound.
// namesOnce: each place's attribute lines kept once, for a general way whose union gives the edges
// it joins a second, identical copy of their names.
Built Read(QZ_tag_t body, const std::vector<QZ_tag_t> &before, int32_t status, bool namesOnce = false);
// Read, then the body deleted.
Built ReadAndDelete(QZ_tag_t body, const std::vector<QZ_tag_t> &before, int32_t status, bool namesOnce = false);

// The general way's part is the fast way's.
void ExpectSame(const Built &general, const Built &fast);
// The fast way's part with each place it has and the general way's has not keyed as the general
// way's place one unit (1e-6) away in no coordinate or more, where no other is: walls the two ways
// build within 1e-7 of each other can put a face's box either side of a rounding. The attributes
// at each place are still compared exactly.
Built PlacesMatched(const Built &general, Built fast);

// Turns the library's shortcuts back on when it goes, whatever a test left them at.
struct ShortcutsBackOn {
  ~ShortcutsBackOn() { TWSetLibraryShortcuts(true); }
};

// A part make() built and ran a feature on (before: the part's faces first), read and deleted,
// with how often the shortcut answered meanwhile.
struct Run {
  long taken = 0;
  Built built;
};
using MakeFn = std::function<int32_t(QZ_tag_t *, std::vector<QZ_tag_t> *)>;
Run BuildAndRead(const MakeFn &make, TWLibraryShortcut which);

}  // namespace ways
