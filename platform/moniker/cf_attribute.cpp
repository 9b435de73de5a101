/*
 * Keeps nine integers in one attribute per face: a flag word and four two-word ids. Read checks
 * the layout, and the id setters and getters go through it with a Slot that says which id is
 * meant. The row and column queries compare one slot over all faces of a body. Sorting a column
 * does not use the ids at all; it works from the vertices that the faces share. An attribute has
 * to be placed before its ids can be set.
 */
#include "moniker/cf_attribute.h"

#include <qz/qz.h>

#include <algorithm>
#include <vector>

#include "moniker/sm_attribute_defs.h"

namespace {

constexpr int kFailed = -1;
// Field 0: the flag word, then row, column, previous row and next row, two words each.
constexpr int kWords = 9;
// Each value is the index of an id's first word, the second following it: kCol covers words 3 and
// 4, and kNext ends at word 8, the last of the nine.
enum Slot { kRow = 1, kCol = 3, kPrev = 5, kNext = 7 };

int Definition() {
  static const int kFields[] = {QZ_ATTRIB_field_integer_c};
  return TWFindOrCreateAttributeDef("Tinsmith/ContourFlangeRowColumn", QZ_ATTDEF_class_01_c, 1, kFields);
}

// Accepts the attribute only with exactly nine words, so callers may index any slot without a
// range check. The vector changes only on success.
bool Read(int attribute, std::vector<int> *words) {
  int n = 0;
  int *ints = nullptr;
  const bool ok = attribute && QZ_ATTRIB_ask_ints(attribute, 0, &n, &ints) == QZ_ERROR_no_errors && n == kWords;
  if (ok) words->assign(ints, ints + n);
  QZ_MEMORY_free(ints);
  return ok;
}

// Reads all the words, changes two and writes the whole field back, so the flag and the other
// three ids survive.
int SetId(const int *attribute, Slot slot, int word0, int word1) {
  std::vector<int> words;
  if (!attribute || !Read(*attribute, &words)) return kFailed;
  words[slot] = word0;
  words[slot + 1] = word1;
  return QZ_ATTRIB_set_ints(*attribute, 0, kWords, words.data()) == QZ_ERROR_no_errors ? 0 : kFailed;
}

int GetId(const int *attribute, Slot slot, TWSMID *id) {
  std::vector<int> words;
  if (!attribute || !id || !Read(*attribute, &words)) return kFailed;
  *id = TWSMID{words[slot], words[slot + 1]};
  return 0;
}

// Appends to the list in the body's face order. The queries that can fail come before the first
// add, so a failure leaves the list untouched.
int FacesWithSameId(int face, Slot slot, TAG_LIST *out) {
  int attribute = 0;
  TWSMID id{};
  QZ_tag_t body = 0;
  if (!out || !TWSMHasCFAttribute(face, &attribute, nullptr) || GetId(&attribute, slot, &id) != 0 ||
      QZ_FACE_ask_body(face, &body) != QZ_ERROR_no_errors)
    return kFailed;
  int n = 0;
  QZ_tag_t *faces = nullptr;
  if (QZ_BODY_ask_faces(body, &n, &faces) != QZ_ERROR_no_errors) return kFailed;
  for (int i = 0; i < n; ++i) {
    int other = 0;
    TWSMID otherId{};
    // Both words must match. Faces without the attribute are passed over and do not fail the
    // query.
    if (TWSMHasCFAttribute(faces[i], &other, nullptr) && GetId(&other, slot, &otherId) == 0 &&
        otherId.word0 == id.word0 && otherId.word1 == id.word1)
      out->add(faces[i]);
  }
  QZ_MEMORY_free(faces);
  return 0;
}

// The vertices of the face.
bool FaceVertices(int face, std::vector<int> *out) {
  int n = 0;
  QZ_tag_t *vertices = nullptr;
  if (QZ_FACE_ask_vertices(face, &n, &vertices) != QZ_ERROR_no_errors) return false;
  out->assign(vertices, vertices + n);
  QZ_MEMORY_free(vertices);
  // Meet uses set_intersection, which needs both ranges sorted.
  std::sort(out->begin(), out->end());
  return true;
}

bool Meet(const std::vector<int> &a, const std::vector<int> &b) {
  std::vector<int> common;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(common));
  return !common.empty();
}

}  // namespace

int TWSMPlaceCFAttribute(int face, int *attribute, int flag) {
  const int def = Definition();
  if (!def || !face) return kFailed;
  int existing = 0;
  std::vector<int> words(kWords, 0);
  if (TWSMHasCFAttribute(face, &existing, nullptr)) {
    // The stored words are read first so that setting the flag on a marked face does not wipe its
    // ids. A new attribute starts from nine zeros.
    if (!Read(existing, &words)) return kFailed;
  } else {
    QZ_tag_t made = 0;
    if (QZ_ATTRIB_create_empty(face, def, &made) != QZ_ERROR_no_errors) return kFailed;
    existing = made;
  }
  words[0] = flag;
  if (QZ_ATTRIB_set_ints(existing, 0, kWords, words.data()) != QZ_ERROR_no_errors) return kFailed;
  if (attribute) *attribute = existing;
  return 0;
}

int TWSMHasCFAttribute(int face, int *attribute, int *flag) {
  const int def = Definition();
  int n = 0;
  QZ_tag_t *attributes = nullptr;
  if (!def || !face || QZ_ENTITY_ask_attribs(face, def, &n, &attributes) != QZ_ERROR_no_errors) return 0;
  const int first = n > 0 ? attributes[0] : 0;
  QZ_MEMORY_free(attributes);
  std::vector<int> words;
  // Only the first attribute is looked at, and one that cannot be read as nine words counts as
  // none. The outputs are then left alone.
  if (!first || !Read(first, &words)) return 0;
  if (attribute) *attribute = first;
  if (flag) *flag = words[0];
  return 1;
}

int TWSMCFAttrSetRowId(const int *a, int w0, int w1) { return SetId(a, kRow, w0, w1); }
int TWSMCFAttrSetColId(const int *a, int w0, int w1) { return SetId(a, kCol, w0, w1); }
int TWSMCFAttrSetPrevRowId(const int *a, int w0, int w1) { return SetId(a, kPrev, w0, w1); }
int TWSMCFAttrSetNextRowId(const int *a, int w0, int w1) { return SetId(a, kNext, w0, w1); }
int TWSMCFAttrGetRowId(const int *a, TWSMID *id) { return GetId(a, kRow, id); }
int TWSMCFAttrGetColId(const int *a, TWSMID *id) { return GetId(a, kCol, id); }
int TWSMCFAttrGetPrevRowId(const int *a, TWSMID *id) { return GetId(a, kPrev, id); }
int TWSMCFAttrGetNextRowId(const int *a, TWSMID *id) { return GetId(a, kNext, id); }

int TWSMContourFlangeGetRowFaces(int face, TAG_LIST *out) { return FacesWithSameId(face, kRow, out); }
int TWSMContourFlangeGetColumnFaces(int face, TAG_LIST *out) { return FacesWithSameId(face, kCol, out); }

// Treats the faces as nodes of a graph, joined where they share a vertex, and walks it from one
// end. Faces B, A, C with B touching both others give neighbour lists {1,2}, {0}, {0}; the walk
// starts at index 1 and yields A, B, C with *open 1.
int TWSMContourFlangeSortColumnFaces(TAG_LIST *faces, int *open) {
  if (!faces || !open) return kFailed;
  const std::vector<int> list = faces->to_vector();
  std::vector<int> items;
  for (int f : list)
    if (f) items.push_back(f);
  const size_t n = items.size();
  // Fewer than two non-zero tags leave nothing to order, so *faces and *open keep what the caller
  // put there.
  if (n < 2) return 0;
  std::vector<std::vector<int>> vertices(n);
  for (size_t i = 0; i < n; ++i)
    if (!FaceVertices(items[i], &vertices[i])) return kFailed;
  std::vector<std::vector<size_t>> next(n);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      if (Meet(vertices[i], vertices[j])) next[i].push_back(j), next[j].push_back(i);
  size_t start = 0;
  bool ring = true;
  for (size_t i = 0; i < n; ++i) {
    // More than two neighbours is a branch and none is a loose face; neither fits a chain or a
    // ring.
    if (next[i].size() > 2 || next[i].empty()) return kFailed;
    // The first face with a single neighbour becomes the start. If there is none, start stays 0
    // and the list is taken as a ring.
    if (next[i].size() == 1 && ring) start = i, ring = false;
  }
  std::vector<size_t> order = {start};
  std::vector<bool> seen(n, false);
  seen[start] = true;
  while (order.size() < n) {
    size_t step = n;
    for (size_t j : next[order.back()])
      if (!seen[j]) {
        step = j;
        break;
      }
    // The walk ran out of unseen neighbours before it placed all faces, so the list falls into
    // separate pieces, such as a chain beside a ring.
    if (step == n) return kFailed;
    seen[step] = true;
    order.push_back(step);
  }
  // The caller's list is replaced only now, so a failure above leaves it in its old order.
  TAG_LIST sorted;
  for (size_t i : order) sorted.add(items[i]);
  *faces = sorted;
  *open = ring ? 0 : 1;
  return 0;
}
