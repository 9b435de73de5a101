// Patch blocks at the new bends of the conversion: where a ripped corner's block face (role 14)
// sits beside an outer bend, a block fills the bend's region of the corner.
#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "formed/converted_bends.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/close_corner_roles.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/patch_block.h"

namespace {

bool IsSheetFace(int f) { return TWSMHasSMFaceAttribute(f, nullptr) != 0; }
bool IsBend(int f) { return TWSMHasSMBendAttribute(f, nullptr) != 0; }
bool Touch(int a, int b) { return a && b && TWSMIsFaceOfEntity(a, b) != 0; }
bool Neighbours(int face, std::vector<int> *out) {
  TAG_LIST list;
  if (!query_topology(face, TWFaceClass, &list)) return false;
  *out = list.to_vector();
  return true;
}

// Beside bend B and its role-14 neighbour R: the corner face C (role 14, no attribute, not next
// to R, no role 13) for which a flange L next to C and R meets R along an edge ending on C.
bool FindCornerFace(int B, int R, int *C, int *L) {
  std::vector<int> nearB;
  if (!Neighbours(B, &nearB)) return false;
  for (int c : nearB) {
    if (IsSheetFace(c) || IsBend(c) || !TWSMHasCloseCornerRole14(c) || Touch(c, R) || TWSMHasCloseCornerRole13(c))
      continue;
    std::vector<int> nearC;
    if (!Neighbours(c, &nearC)) return false;
    for (int l : nearC) {
      if (!IsSheetFace(l) || !Touch(l, R)) continue;
      int edge = 0;
      QZ_tag_t ends[2] = {0, 0};
      if (TWSMFindCommonEdgeOfFaces(l, R, &edge) || QZ_EDGE_ask_vertices(edge, ends)) continue;
      if (TWSMEntityHasFace(ends[0], c) || TWSMEntityHasFace(ends[1], c)) {
        *C = c;
        *L = l;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

int KrMBuildConvertedPatchBlocks(int owner, int featureId, int featureType, unsigned computeVersion, int body,
                                 double thickness) {
  bool ok = true;
  const std::vector<int> faces = TWAskKernelList(QZ_BODY_ask_faces, body, &ok);
  if (!ok) return TW_E_FAIL;
  for (int B : faces) {
    if (!IsBend(B)) continue;
    int props = 0;
    if (TWSMGetSMProps(B, &props) < 0) return TW_E_FAIL;
    if (props & TWSMFABPropInner) continue;
    QZ_logical_t alive = QZ_LOGICAL_false;
    if (QZ_ENTITY_is(B, &alive) || !alive) continue;
    std::vector<int> nearB;
    if (!Neighbours(B, &nearB)) return TW_E_FAIL;
    for (int R : nearB) {
      if (IsBend(R) || IsSheetFace(R) || !TWSMHasCloseCornerRole14(R)) continue;
      int C = 0, L = 0;
      if (!FindCornerFace(B, R, &C, &L)) continue;
      // A block that cannot be made, or would cut into another bend, is left out.
      (void)TWSMCreatePatchBlock(owner, featureId, featureType, computeVersion, body, B, L, R, C, thickness);
    }
  }
  return TW_OK;
}
