#include "closecorner/corner_open_close.h"

#include "base/common.h"
#include "base/query_topology.h"
#include "moniker/fab_accessors.h"

namespace {

// The close-corner role of a face that closes a corner.
constexpr int kClosedCornerRole = 8;

}  // namespace

int TWSMOpenCloseCornersOfBends(TAG_LIST *bends, int, int *) {
  for (int bend : bends->to_vector()) {
    TAG_LIST neighbours;
    if (!query_topology(bend, TWFaceClass, &neighbours)) return TW_E_FAIL;
    for (int face : neighbours.to_vector()) {
      int role = 0;
      // Reopening a corner is not possible yet: unfolding through it would leave it closed.
      if (TWSMHasCloseCornerAttribute(face, &role) && role == kClosedCornerRole) return TW_E_FAIL;
    }
  }
  return TW_OK;
}
