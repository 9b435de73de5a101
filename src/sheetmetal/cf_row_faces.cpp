/*
 * Gathers the side faces that belong to one row of CF-attributed faces, and copies a CF attribute
 * between faces. The row id is read from a neighbouring layer-1 face; the search then steps across
 * bends with the same id and calls itself on the next side face. The caller's list is both the
 * result and the record of visited faces, so it must be kept across the recursion.
 */
#include "sheetmetal/cf_row_faces.h"

#include <vector>

#include "base/common.h"
#include "base/query_topology.h"
#include "moniker/cf_attribute.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/face_edge_relations.h"

namespace {

bool SameId(const TWSMID &a, const TWSMID &b) { return a.word0 == b.word0 && a.word1 == b.word1; }

}  // namespace

int TWSMCollectCFRowFaces(int sideFace, TAG_LIST *faces) {
  if (!faces || TWSMHasSMLayerFaceAttribute(sideFace, nullptr)) return TW_E_INVALIDARG;
  TAG_LIST around;
  if (!query_topology(sideFace, TWFaceClass, &around)) return TW_E_FAIL;
  // The first layer-1 sheet-metal neighbour supplies the row. Without one, or if it has no CF
  // attribute, the side face cannot be placed in a row.
  int reference = 0;
  for (int f : around.to_vector()) {
    int layer = 0;
    if (!f || !TWSMHasSMFaceAttribute(f, nullptr)) continue;
    if (const int st = TWSMGetSMLayer(f, &layer); st < 0) return st;
    if (layer == 1) {
      reference = f;
      break;
    }
  }
  int attribute = 0;
  if (!reference || !TWSMHasCFAttribute(reference, &attribute, nullptr)) return TW_E_INVALIDARG;
  TWSMID row{};
  if (TWSMCFAttrGetRowId(&attribute, &row) != 0) return TW_E_FAIL;
  // Added before any stepping, so that the recursive calls see this face as visited and do not
  // come back to it.
  faces->add(sideFace);
  // The side faces beside bends of the same row, on either side of this one.
  std::vector<int> kept;
  for (int f : around.to_vector()) {
    // At most two are kept, one for each direction along the row. They are only stepping stones
    // and are not added to the result.
    if (!f || TWSMHasSMLayerFaceAttribute(f, nullptr) || faces->find(f) >= 0 || kept.size() == 2) continue;
    TAG_LIST next;
    if (!query_topology(f, TWFaceClass, &next)) return TW_E_FAIL;
    for (int b : next.to_vector()) {
      int bendAttribute = 0;
      TWSMID bendRow{};
      if (b && TWSMHasSMBendAttribute(b, nullptr) && TWSMHasCFAttribute(b, &bendAttribute, nullptr) &&
          TWSMCFAttrGetRowId(&bendAttribute, &bendRow) == 0 && SameId(bendRow, row)) {
        kept.push_back(f);
        break;
      }
    }
  }
  for (int k : kept) {
    TAG_LIST next;
    if (!query_topology(k, TWFaceClass, &next)) return TW_E_FAIL;
    int side = 0;
    for (int f : next.to_vector())
      if (f && !TWSMHasSMBendAttribute(f, nullptr) && faces->find(f) < 0) {
        side = f;
        break;
      }
    if (!side) continue;
    TAG_LIST beside;
    if (!query_topology(side, TWFaceClass, &beside)) return TW_E_FAIL;
    for (int f : beside.to_vector()) {
      int layer = 0, a = 0;
      TWSMID r{};
      // The first layer-1 face beside the candidate decides: on another row the search stops in
      // this direction, even if a later neighbour would match.
      if (!f || !TWSMHasSMFaceAttribute(f, nullptr) || TWSMGetSMLayer(f, &layer) < 0 || layer != 1) continue;
      if (TWSMHasCFAttribute(f, &a, nullptr) && TWSMCFAttrGetRowId(&a, &r) == 0 && SameId(r, row))
        if (const int st = TWSMCollectCFRowFaces(side, faces); st < 0) return st;
      break;
    }
  }
  return TW_OK;
}

int TWSMCopyCFAttribute(int oldFace, int newFace) {
  int from = 0, flag = 0, to = 0;
  if (!TWSMHasCFAttribute(oldFace, &from, &flag)) return 1;
  TWSMID ids[4]{};
  // The chain stops at the first failure. All four ids are read before the new attribute is
  // placed, so an unreadable source leaves the new face untouched.
  if (TWSMCFAttrGetRowId(&from, &ids[0]) != 0 || TWSMCFAttrGetColId(&from, &ids[1]) != 0 ||
      TWSMCFAttrGetPrevRowId(&from, &ids[2]) != 0 || TWSMCFAttrGetNextRowId(&from, &ids[3]) != 0 ||
      TWSMPlaceCFAttribute(newFace, &to, flag) != 0 || TWSMCFAttrSetRowId(&to, ids[0].word0, ids[0].word1) != 0 ||
      TWSMCFAttrSetColId(&to, ids[1].word0, ids[1].word1) != 0 ||
      TWSMCFAttrSetPrevRowId(&to, ids[2].word0, ids[2].word1) != 0 ||
      TWSMCFAttrSetNextRowId(&to, ids[3].word0, ids[3].word1) != 0)
    return TW_E_FAIL;
  return TW_OK;
}
