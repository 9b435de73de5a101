// Copies of the flat faces beside a rebuilt bend's far edges, taken before the relief re-cut and
// the unite can replace them, and their attributes given back to the faces that end up there.
#include <qz/qz.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "kernelaccess/attribute_copy.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "bendedit/bend_constraints.h"
#include "bendedit/bend_rebuild.h"
#include "flange/relief_rebuild.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/relief_sync_attribute.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/marker_attributes.h"

namespace {

using tw::kLinearTolerance;

// Makes a sheet body from the one face and stores it in the slot. On failure the slot keeps its
// old value; on success the new body is left to the holder of the array.
bool Copy(int face, int *slot) {
  QZ_tag_t sheet = 0;
  if (QZ_FACE_make_sheet_body(1, reinterpret_cast<const QZ_tag_t *>(&face), &sheet) || !sheet) return false;
  *slot = sheet;
  return true;
}

// The first neighbour of the face that is not a layer face, not `not`, and passes the test.
template <class Test>
int Neighbour(int face, int notFace, Test test) {
  for (int g : TWTopologyOf(face, TWFaceClass))
    if (g != notFace && !TWSMHasSMLayerFaceAttribute(g, nullptr) && test(g)) return g;
  return 0;
}


}  // namespace

// Walks round F, the face across the edge from its layer face, and copies up to two flat faces
// lying in F's plane. Slots fill in order and a third match is passed over. The array must come in
// zeroed: the relief branch tests its slot before filling it, and the restore skips zeros. An edge
// without such an F yields no copies and still succeeds.
int TWSMCacheFacesBesideBendEdge(int edge, int sheets[2]) {
  const int L = TWSMGetLayerFaceOfEdge(edge);
  const int F = L ? TWSMGetOtherFaceOfEdge(edge, L) : 0;
  if (!F) return TW_OK;
  int made = 0;
  for (int g : TWTopologyOf(F, TWFaceClass)) {
    if (TWSMHasSMLayerFaceAttribute(g, nullptr) || !TWVYIsPlanar(g) || TWSMIsThicknessFaceBetweenBends(g)) continue;
    if (TWSMArePlanarFacesCoplanar(g, F) == 1) {
      if (made < 2) {
        if (!Copy(g, &sheets[made])) return TW_E_FAIL;
        ++made;
      }
      continue;
    }
    if (!SMSMFaceHasRipReliefAttribute(g) || TWSMIsSTSMBendReliefEntity(g, 0)) continue;
    // A rip relief can part F from the flat face beyond it, so the walk crosses the notch over
    // three relief faces in a row, g, g2 and g3, to a face coplanar with F. Each step bars the
    // face it came from, so it cannot turn straight back.
    const int g2 = Neighbour(g, F, [](int n) { return SMSMFaceHasRipReliefAttribute(n) != 0; });
    if (!g2) continue;
    const int g3 = Neighbour(g2, g, [](int n) { return SMSMFaceHasRipReliefAttribute(n) != 0; });
    if (!g3) continue;
    const int g4 = Neighbour(g3, g2, [&](int n) { return TWSMArePlanarFacesCoplanar(n, F) == 1; });
    if (g4 && made < 2 && !sheets[made]) {
      if (!Copy(g4, &sheets[made])) return TW_E_FAIL;
      ++made;
    }
  }
  return TW_OK;
}

int TWSMRestoreFaceAttributesFromCache(TAG_LIST *newBendFaces, const int sheets[4]) {
  int result = TW_OK;
  for (int i = 0; i < newBendFaces->count(); ++i) {
    const int bend = (*newBendFaces)[i];
    int props = 0;
    if (!bend || TWSMGetSMProps(bend, &props) < 0 || !(props & 4)) continue;
    TAG_LIST edges;
    if (const int s = TWSMGetSMNeighbourEdgesOfFace(bend, &edges); s < 0) return s;
    std::vector<int> sides;
    for (int j = 0; j < edges.count(); ++j) {
      if (!edges[j]) continue;
      for (int flag : {0, 1}) {
        TAG_LIST beside;
        result = TWSMGetFacesBesideBendEdge(edges[j], flag, &beside);
        if (result < 0) return result;
        for (int k = 0; k < beside.count(); ++k)
          if (beside[k]) sides.push_back(beside[k]);
      }
    }
    for (int d : sides) {
      TWVector3 nd;
      if (!TWGetFaceUnitNormal(d, &nd)) continue;
      for (int slot = 0; slot < 4; ++slot) {
        if (!sheets[slot]) continue;
        QZ_tag_t s = 0;
        TWVector3 ns;
        if (QZ_BODY_ask_first_face(sheets[slot], &s) || !s || !TWGetFaceUnitNormal(s, &ns)) continue;
        // A copy matches when both faces look the same way and lie within tolerance of each other.
        // The product must be near +1, so a face turned the opposite way, at -1, is refused.
        if (std::fabs(1 - TWDot(nd, ns)) > kLinearTolerance || TWSMGetTopolDistance(s, d) >= kLinearTolerance)
          continue;
        // Only a copy with a moniker gives its attributes back, but a match without one ends the
        // search too, so a side face takes from one copy at most.
        if (KrMHasMoniker(s)) {
          result = KrMMNKRPrepareEntity(d, 1);
          if (result < 0) return result;
          if (TWCopyAttributes(s, d)) return TW_E_FAIL;
        }
        break;
      }
    }
  }
  return result;
}
