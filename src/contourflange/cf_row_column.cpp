/*
 * Lays a grid over the new layer faces by writing a row id and a column id on them, then links the
 * cells along each column. The faces touching the old ones start the rows; from there all rows
 * step outward together, one face per pass, and each face's partner on the other layer gets the
 * matching cell. The ids are sheet-metal ids of the starting faces, kept separately per layer.
 * Linking has to come last, because it finds rows and columns through the ids written before and
 * copies the neighbours' row ids.
 */
#include "contourflange/cf_row_column.h"

#include <algorithm>
#include <vector>

#include "base/common.h"
#include "base/query_topology.h"
#include "moniker/cf_attribute.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/other_layer_faces.h"

namespace {

// Places the attribute with the row and column ids.
int PlaceCell(int face, int kind, const TWSMID &row, const TWSMID &column) {
  // The attribute must be placed first: the two setters write through the tag it returns.
  int attribute = 0;
  if (TWSMPlaceCFAttribute(face, &attribute, kind) != 0 ||
      TWSMCFAttrSetRowId(&attribute, row.word0, row.word1) != 0 ||
      TWSMCFAttrSetColId(&attribute, column.word0, column.word1) != 0)
    return TW_E_FAIL;
  return TW_OK;
}

// The prev and next row ids along the columns of the first face's row.
int LinkColumns(int firstFace, int *lastSort) {
  TAG_LIST row;
  if (TWSMContourFlangeGetRowFaces(firstFace, &row) != 0) return TW_E_FAIL;
  for (int f : row.to_vector()) {
    TAG_LIST column;
    if (!f || TWSMContourFlangeGetColumnFaces(f, &column) != 0) return TW_E_FAIL;
    int open = 1;
    *lastSort = TWSMContourFlangeSortColumnFaces(&column, &open);
    // A column that cannot be sorted is left unlinked and the loop goes on. The status is
    // overwritten by the next column, so only the last one's reaches the caller.
    if (*lastSort < 0) continue;
    const std::vector<int> faces = column.to_vector();
    const int n = static_cast<int>(faces.size());
    for (int j = 0; j < n; ++j) {
      int attribute = 0, neighbour = 0;
      if (!TWSMHasCFAttribute(faces[j], &attribute, nullptr)) continue;
      // A closed column wraps round. With three faces, the first has the third as its previous one
      // when closed and none when open.
      const int prev = j > 0 ? faces[j - 1] : (open ? 0 : faces[n - 1]);
      const int next = j + 1 < n ? faces[j + 1] : (open ? 0 : faces[0]);
      TWSMID id{};
      if (prev && TWSMHasCFAttribute(prev, &neighbour, nullptr))
        if (TWSMCFAttrGetRowId(&neighbour, &id) != 0 || TWSMCFAttrSetPrevRowId(&attribute, id.word0, id.word1) != 0)
          return TW_E_FAIL;
      if (next && TWSMHasCFAttribute(next, &neighbour, nullptr))
        if (TWSMCFAttrGetRowId(&neighbour, &id) != 0 || TWSMCFAttrSetNextRowId(&attribute, id.word0, id.word1) != 0)
          return TW_E_FAIL;
    }
  }
  return TW_OK;
}

}  // namespace

int TWSMContourFlangeRowColumnAttribtue(const TAG_LIST *oldList, const TAG_LIST *newList, int kind) {
  if (!oldList || !newList) return TW_E_INVALIDARG;
  const TAG_LIST &oldFaces = *oldList;
  std::vector<int> firsts;
  // The order in which faces are found here fixes the row numbers, and a face touching two old
  // ones still starts a single row.
  for (int o : oldFaces.to_vector())
    for (int f : newList->to_vector())
      if (o && f && TWSMIsFaceOfEntity(o, f) && std::find(firsts.begin(), firsts.end(), f) == firsts.end())
        firsts.push_back(f);
  if (firsts.empty()) return TW_OK;
  const size_t rows = firsts.size();
  // The first-row faces' ids per layer: each row's id on that layer.
  std::vector<TWSMID> rowIds[2] = {std::vector<TWSMID>(rows), std::vector<TWSMID>(rows)};
  std::vector<int> current(rows);
  // Old faces and faces already placed are barred, so a step from the current face can only lead
  // outward.
  TAG_LIST used = oldFaces;
  for (size_t i = 0; i < rows; ++i) {
    int twin = firsts[i];
    if (const int st = TWSMFindCorrespondingFaceOnOtherLayer(firsts[i], &twin); st < 0) return st;
    const int cell[2] = {firsts[i], twin};
    for (int k = 0; k < 2; ++k) {
      if (const int st = TWSMGetSMID(cell[k], &rowIds[k][i]); st < 0) return st;
      // A row is named by its own first face and the column by row 0's face, each on the same
      // layer. Row 0 is read in the first pass, so its id is ready for the later rows.
      if (PlaceCell(cell[k], kind, rowIds[k][i], rowIds[k][0]) != TW_OK) return TW_E_FAIL;
    }
    current[i] = firsts[i];
    used.add(firsts[i]);
  }
  for (;;) {
    std::vector<int> generation(rows, 0);
    for (size_t i = 0; i < rows; ++i) {
      TAG_LIST around;
      if (!query_topology(current[i], TWFaceClass, &around)) return TW_E_FAIL;
      for (int f : around.to_vector())
        if (f && used.find(f) < 0 && TWSMHasSMLayerFaceAttribute(f, nullptr)) {
          generation[i] = f;
          break;
        }
    }
    // A column is written only when every row has a face for it. Rows of 3, 3 and 2 faces
    // therefore get two columns.
    if (std::find(generation.begin(), generation.end(), 0) != generation.end()) break;
    std::vector<int> twins(rows);
    TWSMID columns[2]{};
    // Partners are looked up for the whole column before anything is written, so a failed lookup
    // leaves no half-filled column.
    for (size_t i = 0; i < rows; ++i) {
      twins[i] = generation[i];
      if (const int st = TWSMFindCorrespondingFaceOnOtherLayer(generation[i], &twins[i]); st < 0) return st;
    }
    for (size_t i = 0; i < rows; ++i) {
      const int cell[2] = {generation[i], twins[i]};
      for (int k = 0; k < 2; ++k) {
        if (i == 0)
          if (const int st = TWSMGetSMID(cell[k], &columns[k]); st < 0) return st;
        if (PlaceCell(cell[k], kind, rowIds[k][i], columns[k]) != TW_OK) return TW_E_FAIL;
      }
      used.add(generation[i]);
      current[i] = generation[i];
    }
  }
  int twin = firsts[0];
  if (const int st = TWSMFindCorrespondingFaceOnOtherLayer(firsts[0], &twin); st < 0) return st;
  int lastSort = 0;
  // The rows of the two layers carry different ids, so each layer is linked on its own.
  for (int face : {firsts[0], twin})
    if (LinkColumns(face, &lastSort) != TW_OK) return TW_E_FAIL;
  return lastSort < 0 ? lastSort : TW_OK;
}
