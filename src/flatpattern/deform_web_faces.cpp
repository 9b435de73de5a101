#include "flatpattern/deform_web_faces.h"

#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "flatpattern/pending.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/map_curves.h"

namespace {

constexpr int kHoleKind = 3;
constexpr int kSideFaceKind = 1;

// For each edge of the body's deformed webs whose map-curve kind is the kind, the repair. A
// kind that cannot be read ends the walk quietly with the status reached.
template <class Repair>
int WalkWebEdges(int body, int kind, Repair repair) {
  bool ok = false;
  const std::vector<int> faces = TWAskKernelList(QZ_BODY_ask_faces, body, &ok);
  if (!ok) return TW_E_FAIL;
  for (int face : faces) {
    if (!TWSMHasSMDeformWebAttribute(face, nullptr)) continue;
    const std::vector<int> edges = TWAskKernelList(QZ_FACE_ask_edges, face, &ok);
    if (!ok) return TW_E_FAIL;
    for (int edge : edges) {
      int attribute = 0, found = 0;
      if (!TWSMGetMapCurveAttribute(edge, &attribute)) continue;
      if (TWSMAskMapCurveAttributeKind(attribute, &found) != 0) return 0;
      if (found == kind && repair(edge) < 0) return TW_E_FAIL;
    }
  }
  return 0;
}

}  // namespace

int TWSMMaintainHoleForFlatPattern(int body, int) {
  return WalkWebEdges(body, kHoleKind, [](int edge) {
    TWSMCutRoundHoleArgs args{0, 0, edge};
    return TWSMCutRoundHoleInDeformWeb(args);
  });
}

int TWSMFlattenDeformWebSideFaces(int body) {
  return WalkWebEdges(body, kSideFaceKind, [](int edge) { return TWSMMakeDeformWebSideFacePlanar(edge); });
}
