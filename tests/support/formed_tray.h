// The flanged tray with a formed feature of each kind on it, each made through the exports as a
// host makes it: a dimple in the tab, a lanced louver in the +y flange, a U bead right across the
// -y flange and a gusset at the middle of the +x bend. Free of test-framework calls, so the export
// fuzz program builds it too.
#pragma once

#include <qz/qz.h>

namespace formedtray {

// The tray's sizes: tab 2 hx by 2 hy by t (top face at z = t), flanges `height` high at inner
// radius r, the side flanges' outer faces hx + r + t and hy + r + t from the middle.
struct Sizes {
  double hx = 100, hy = 75, t = 2, r = 2, height = 40;
};

struct FormedTray {
  QZ_tag_t body = 0;
  // Where the build stopped: 0 when every step succeeded, else the step's number (1 the tray, 2
  // the dimple, 3 the louver, 4 the bead, 5 the gusset) times 1000 plus the export's status.
  int status = 0;
};

FormedTray MakeFormedTray(const Sizes &sizes = {});

}  // namespace formedtray
