#include <qz/qz.h>

#include "closecorner/corner_topology.h"
#include "closecorner/pending.h"
#include "moniker/fab_accessors.h"

using namespace twcc;

namespace {

// Roles of the faces of a closed three-bend corner (8) and of one opened to be closed again (10):
// the unbend opens such a corner and develops the part, but the rebend cannot close it again
// yet, so a round trip would lose it.
bool IsReopenedCornerFaceRole(int role) { return role == 8 || role == 10; }

bool FaceMeetsReopenedCorner(int face) {
  for (int neighbour : Related(face, QZ_CLASS_face).to_vector()) {
    int role = 0;
    if (TWSMHasCloseCornerAttribute(neighbour, &role) && IsReopenedCornerFaceRole(role)) return true;
  }
  return false;
}

}  // namespace

int TWSMBendsMeetRebuiltCorner(const TAG_LIST &bends) {
  for (int bend : bends.to_vector()) {
    int other = 0;
    if (FaceMeetsReopenedCorner(bend) || (OtherLayer(bend, &other) == 0 && FaceMeetsReopenedCorner(other))) return 1;
  }
  return 0;
}
