/*
 * Keeps parent links as integer attributes under one definition, with one integer in each. An
 * entity may carry several: the single reader looks at the first, while the list reader gathers
 * them all. Readers and deleters check that the definition exists before they use it, and the
 * deleters ignore kernel failures.
 */
#include "loft/parent_faces.h"

#include <qz/qz.h>

#include "base/kernel_array.h"
#include "moniker/track_attribute.h"
#include "taglist/tag_list.h"

namespace {

// The one integer of a parent-face attribute; false when it holds anything else.
bool ReadParent(QZ_tag_t attrib, int *parent) {
  TWKernelArray<int> values;
  // Exactly one integer is what KrMAttachParentFaceTagAsTempAttrib writes, so any other count is
  // not taken for a parent.
  if (QZ_ATTRIB_ask_ints(attrib, 0, values.count_out(), values.out()) || values.count() != 1) return false;
  *parent = values[0];
  return true;
}

}  // namespace

int KrMAttachParentFaceTagAsTempAttrib(int face, int parentTag) {
  QZ_tag_t attrib = 0;
  const int err = QZ_ATTRIB_create_empty(face, KrMGetParentFaceTrackAttdef(), &attrib);
  if (err) return err;
  return QZ_ATTRIB_set_ints(attrib, 0, 1, &parentTag);
}

int KrMGetParentFaceTagFromTempAttrib(int entity, int &parentTag) {
  // Without the definition the kernel would answer the first attribute of any kind.
  const QZ_tag_t attdef = KrMGetParentFaceTrackAttdef();
  if (!attdef) return KrMNoParentFace;
  QZ_tag_t attrib = 0;
  const int err = QZ_ENTITY_ask_first_attrib(entity, attdef, &attrib);
  if (err) return err;
  int parent = 0;
  if (!attrib || !ReadParent(attrib, &parent)) return KrMNoParentFace;
  // The caller's variable is written only here, so every other return leaves it as it was.
  parentTag = parent;
  return 0;
}

int KrMGetParentFaceTagFromTempAttrib(int entity, TAG_LIST &parentTags) {
  const QZ_tag_t attdef = KrMGetParentFaceTrackAttdef();
  if (!attdef) return 0;
  TWKernelArray<QZ_tag_t> attribs;
  const int err = QZ_ENTITY_ask_attribs(entity, attdef, attribs.count_out(), attribs.out());
  if (err) return err;
  for (QZ_tag_t attrib : attribs) {
    int parent = 0;
    if (!ReadParent(attrib, &parent)) return KrMNoParentFace;
    parentTags.add(parent);
  }
  return 0;
}

int KrMCleanUpTempParentFaceAttribs(int part) {
  // Asked with no definition, the kernel would hand back every attribute of the part.
  const QZ_tag_t attdef = KrMGetParentFaceTrackAttdef();
  if (!attdef) return 0;
  TWKernelArray<QZ_tag_t> attribs;
  // A failed query and an empty answer end alike, because the cleanup reports no errors.
  if (QZ_PART_ask_all_attribs(part, attdef, attribs.count_out(), attribs.out()) || attribs.count() == 0) return 0;
  (void)QZ_ENTITY_delete(attribs.count(), attribs.get());
  return 0;
}

int KrMAttachOwnTagAsParentFaceToAllFaces(int body) {
  TWKernelArray<QZ_tag_t> faces;
  const int err = QZ_BODY_ask_faces(body, faces.count_out(), faces.out());
  if (err) return err;
  int last = 0;
  // Face 120 records 120, so a later face carrying that value can be traced back to it. A body
  // without faces gives 0.
  for (QZ_tag_t face : faces) last = KrMAttachParentFaceTagAsTempAttrib(face, face);
  return last;
}

int KrMDeleteParentFaceAttribsOfEntity(int entity) {
  const QZ_tag_t attdef = KrMGetParentFaceTrackAttdef();
  int deleted = 0;
  // The guard keeps a missing definition from reaching the kernel as a filter; the number deleted
  // is not used.
  if (attdef) (void)QZ_ENTITY_delete_attribs(entity, attdef, &deleted);
  return 0;
}
