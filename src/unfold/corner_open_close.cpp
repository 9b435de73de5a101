#include "unfold/corner_open_close.h"

#include "unfold/bend_plug_markers.h"

#include "base/common.h"
#include "base/query_topology.h"
#include "moniker/fab_accessors.h"

namespace {

// The close-corner roles of a corner that is closed (to be opened) and opened (to be closed).
constexpr int kClosedCornerRole = 8;
constexpr int kOpenedCornerRole = 10;

// 0 when no face next to a listed bend carries the role; 0x80004005 otherwise: opening and
// closing corners are not possible yet, and unfolding or refolding through one would leave it
// wrong.
int FailAtCornerOfRole(TAG_LIST *bends, int wantedRole) {
  for (int bend : bends->to_vector()) {
    TAG_LIST neighbours;
    if (!query_topology(bend, TWFaceClass, &neighbours)) return TW_E_FAIL;
    for (int face : neighbours.to_vector()) {
      int role = 0;
      if (TWSMHasCloseCornerAttribute(face, &role) && role == wantedRole) return TW_E_FAIL;
    }
  }
  return TW_OK;
}

}  // namespace

int TWSMOpenCloseCornersOfBends(TAG_LIST *bends, int, int *) { return FailAtCornerOfRole(bends, kClosedCornerRole); }

int TWSMRecloseCornersOfBends(TAG_LIST *bends, int, unsigned, int *) {
  return FailAtCornerOfRole(bends, kOpenedCornerRole);
}

int TWSMPrepareBendPlugsForRefold(int body, int, int, int) {
  TAG_LIST faces;
  if (!query_topology(body, TWFaceClass, &faces)) return TW_E_FAIL;
  // Rebuilding a plug through the refold is not possible yet: a marked plug stops the rebend.
  for (int face : faces.to_vector())
    if (TWSMFaceHasBendPlugMarks(face)) return TW_E_FAIL;
  return TW_OK;
}

int TWSMRefoldBendPlugs(int face, int, int, TWTagPairArray *, int, int, unsigned, int, int) {
  TAG_LIST edges;
  if (!query_topology(face, TWEdgeClass, &edges)) return TW_E_FAIL;
  for (int edge : edges.to_vector())
    if (TWSMIsBendPlugMapCurve(edge)) return TW_E_FAIL;
  return TW_OK;
}
