// The flanged tray with the newer features on it, each made through the exports as a host makes
// it: its four corners closed, a hem folded out along the top of the -x flange and a chained
// contour flange run out from the top of the +x flange. Free of test-framework calls, so the
// export fuzz program builds it too.
#pragma once

#include <qz/qz.h>

#include <cstdint>
#include <vector>

namespace featuretray {

struct FeatureTray {
  QZ_tag_t body = 0, bottom = 0;
  std::vector<QZ_tag_t> bends;  // the outer bend faces of the four side flanges
  // Where the build stopped: 0 when every step succeeded, else the step's number (1 the tray, 2
  // the corners, 3 the hem, 4 the contour flange) times 1000 plus the export's status.
  int status = 0;
};

FeatureTray MakeFeatureTray();

// The corner edges between the bends, one per pair that meets, as a host finds them
// (ZB_api_FindCornerEdge): four on the flanged tray.
std::vector<int32_t> CornerEdgesBetween(const std::vector<QZ_tag_t> &bends);

}  // namespace featuretray
