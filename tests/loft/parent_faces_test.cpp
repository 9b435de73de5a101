// Parent-face attributes, called as the host calls them (through the exported header): a face's
// own tag read back, two tagged faces merged by the kernel naming both parents, the answers for a
// face without parents, and the clean-up of a part with and without them.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <vector>

#include "kernel_fixtures.h"
#include "loft/parent_faces.h"
#include "moniker/track_attribute.h"
#include "taglist/tag_list.h"
#include "tinsmith/zb_api.h"

namespace parent_faces_test {

namespace {

using kbt::Block;
using kbt::FaceAt;

int ParentAttribCount(QZ_tag_t body) {
  return static_cast<int>(kbt::PartWideAttribs(body, KrMGetParentFaceTrackAttdef()).size());
}

TEST(ParentFaces, OwnTagReadsBackAndCleanUpRemovesIt) {
  const QZ_tag_t block = Block(10, 10, 10, 0, 0, 0);
  const QZ_tag_t top = FaceAt(block, 2, 10);
  ASSERT_NE(top, 0);
  EXPECT_EQ(KrMCleanUpTempParentFaceAttribs(block), 0);  // nothing to remove
  ASSERT_EQ(KrMAttachParentFaceTagAsTempAttrib(top, top), 0);
  int parent = 0;
  EXPECT_EQ(KrMGetParentFaceTagFromTempAttrib(top, parent), 0);
  EXPECT_EQ(parent, top);
  EXPECT_EQ(ParentAttribCount(block), 1);
  EXPECT_EQ(KrMCleanUpTempParentFaceAttribs(block), 0);
  EXPECT_EQ(ParentAttribCount(block), 0);
  EXPECT_EQ(KrMGetParentFaceTagFromTempAttrib(top, parent), KrMNoParentFace);
  QZ_ENTITY_delete(1, &block);
}

TEST(ParentFaces, FaceWithoutParentAndDeadEntity) {
  const QZ_tag_t block = Block(10, 10, 10, 0, 0, 0);
  const QZ_tag_t top = FaceAt(block, 2, 10);
  int parent = -7;
  TAG_LIST parents;
  EXPECT_EQ(KrMGetParentFaceTagFromTempAttrib(top, parent), 3);
  EXPECT_EQ(parent, -7);
  EXPECT_EQ(KrMGetParentFaceTagFromTempAttrib(top, parents), 0);
  EXPECT_EQ(parents.count(), 0);
  // A dead tag is the kernel's refusal, and leaves nothing behind.
  const QZ_tag_t dead = 999999;
  EXPECT_NE(KrMAttachParentFaceTagAsTempAttrib(dead, top), 0);
  EXPECT_NE(KrMGetParentFaceTagFromTempAttrib(dead, parent), 0);
  EXPECT_NE(KrMGetParentFaceTagFromTempAttrib(dead, parents), 0);
  EXPECT_EQ(parents.count(), 0);
  EXPECT_EQ(ParentAttribCount(block), 0);
  QZ_ENTITY_delete(1, &block);
}

// The top of a block split in two by an imprinted line, each half tagged with its own tag, then
// merged back by the kernel's redundant-topology deletion: the merged face names both halves.
TEST(ParentFaces, MergedFaceNamesEveryParent) {
  const QZ_tag_t block = Block(10, 10, 10, 0, 0, 0);
  const QZ_tag_t top = FaceAt(block, 2, 10);
  kbt::Imprint(top, kbt::Line(0, -5, 10, 0, 1, 0), 0, 10);
  const std::vector<QZ_tag_t> halves = kbt::FacesAt(block, 2, 10);
  ASSERT_EQ(halves.size(), 2u);
  ASSERT_EQ(KrMAttachOwnTagAsParentFaceToAllFaces(block), 0);
  EXPECT_EQ(ParentAttribCount(block), 7);
  ASSERT_EQ(QZ_TOPOL_delete_redundant(block), 0);
  const std::vector<QZ_tag_t> merged = kbt::FacesAt(block, 2, 10);
  ASSERT_EQ(merged.size(), 1u);
  TAG_LIST parents;
  ASSERT_EQ(KrMGetParentFaceTagFromTempAttrib(merged[0], parents), 0);
  std::vector<int> got = parents.to_vector();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(kbt::Contains(halves, got[0]) && kbt::Contains(halves, got[1]) && got[0] != got[1]);
  int first = 0;
  ASSERT_EQ(KrMGetParentFaceTagFromTempAttrib(merged[0], first), 0);
  EXPECT_EQ(first, got[0]);
  // Deleting one entity's attributes leaves the others'.
  EXPECT_EQ(KrMDeleteParentFaceAttribsOfEntity(merged[0]), 0);
  EXPECT_EQ(KrMGetParentFaceTagFromTempAttrib(merged[0], first), 3);
  EXPECT_EQ(ParentAttribCount(block), 5);
  EXPECT_EQ(KrMCleanUpTempParentFaceAttribs(block), 0);
  EXPECT_EQ(ParentAttribCount(block), 0);
  QZ_ENTITY_delete(1, &block);
}

// An attribute of the definition holding two integers is not a parent.
TEST(ParentFaces, MalformedAttributeIsNoParent) {
  const QZ_tag_t block = Block(10, 10, 10, 0, 0, 0);
  const QZ_tag_t top = FaceAt(block, 2, 10);
  ASSERT_EQ(KrMAttachParentFaceTagAsTempAttrib(top, 41), 0);
  QZ_tag_t attrib = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(top, KrMGetParentFaceTrackAttdef(), &attrib), 0);
  const int two[2] = {1, 2};
  ASSERT_EQ(QZ_ATTRIB_set_ints(attrib, 0, 2, two), 0);
  ASSERT_EQ(KrMAttachParentFaceTagAsTempAttrib(top, 43), 0);
  TAG_LIST parents;
  EXPECT_EQ(KrMGetParentFaceTagFromTempAttrib(top, parents), 3);
  EXPECT_EQ(parents.to_vector(), std::vector<int>{41});  // added before the bad one: kept
  QZ_ENTITY_delete(1, &block);
}

}  // namespace

}  // namespace parent_faces_test
