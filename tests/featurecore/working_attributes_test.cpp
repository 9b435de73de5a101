// Working attributes, design-model face-track attributes and temporary plane attributes.
#include "featurecore/working_attributes.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <vector>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "moniker/monikers.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/working_attribute_defs.h"

namespace working_attributes_test {

namespace {

// Attributes are put on the faces and edges of a box, and the tests check how they are counted,
// searched, deleted, sorted into lists or turned into names. The fixture builds a new box for each
// test, so no attribute reaches the next one. Markers are made directly through the kernel here,
// and the functions under test then have to find them by their definition. Several calls report
// through an output argument as well as a status, so both are checked.
int Mark(int owner, int def) {
  int a = 0;
  EXPECT_EQ(QZ_ATTRIB_create_empty(owner, def, &a), 0);
  return a;
}

class WorkingAttributes : public ::testing::Test {
 protected:
  void SetUp() override {
    box_ = kfix::MakeBox(10, 20, 30);
    faces_ = kfix::Ask(QZ_BODY_ask_faces, box_);
    edges_ = kfix::Ask(QZ_BODY_ask_edges, box_);
    // The tests index faces up to faces_[4]. A fatal failure in SetUp keeps the test body from
    // running on a shorter list.
    ASSERT_EQ(faces_.size(), 6u);
  }
  void TearDown() override { QZ_ENTITY_delete(1, &box_); }
  QZ_tag_t box_ = 0;
  std::vector<int> faces_, edges_;
};

TEST_F(WorkingAttributes, CountAndDeleteAllOverTheSevenDefinitions) {
  // Starts at -1 so that the zero expected on a bare box must come from the call.
  int count = -1;
  EXPECT_EQ(TWCountWorkingAttributeOwners(box_, &count), 0);
  EXPECT_EQ(count, 0);
  // Deleting when there is nothing to delete is a success.
  EXPECT_EQ(TWDeleteAllMarkAttributesFromPart(box_), 0);

  Mark(faces_[0], TW_get_delete_attribute_definition());
  Mark(faces_[1], TW_get_mark_attribute_definition());
  // The same face is marked twice on purpose. The count of 4 below is of attributes, although only
  // three entities carry them.
  Mark(faces_[1], TW_get_mark_attribute_definition());
  Mark(edges_[0], TW_get_end_attribute_definition());
  const int other = Mark(faces_[2], TWGetSMRefThkFaceAttDef());  // not a working attribute
  EXPECT_EQ(TWCountWorkingAttributeOwners(box_, &count), 0);
  EXPECT_EQ(count, 4);

  EXPECT_EQ(TWDeleteAllMarkAttributesFromPart(box_), 0);
  EXPECT_EQ(TWCountWorkingAttributeOwners(box_, &count), 0);
  EXPECT_EQ(count, 0);
  QZ_logical_t alive = 0;
  QZ_ENTITY_is(other, &alive);
  // The attribute of another definition must outlive the clean-up.
  EXPECT_TRUE(alive);
}

TEST_F(WorkingAttributes, EntitiesTheirFacesAndTheirEdges) {
  const int keep = TW_get_keep_attribute_definition();
  // An edge of the first face: the face carries the attribute, the edge does not.
  std::vector<int> faceEdges = kfix::Ask(QZ_FACE_ask_edges, faces_[0]);
  const int edge = faceEdges.at(0);
  Mark(faces_[0], keep);

  int found = -1;
  EXPECT_EQ(TWDoEntitiesHaveAttribute(&edge, 1, keep, &found), 0);
  EXPECT_EQ(found, 0);
  // The search goes from the edge up to the faces beside it, and one of those is marked.
  EXPECT_EQ(TWDoEntitiesOrTheirFacesHaveAttribute(&edge, 1, keep, &found), 0);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(TWDoEntitiesHaveAttribute(&faces_[0], 1, keep, &found), 0);
  EXPECT_EQ(found, 1);

  const int left = TW_get_left_attribute_definition();
  // Here the number of entities comes before the array, the other way round from the calls above.
  EXPECT_EQ(TWDoEdgesOfEntitiesHaveAttribute(1, &faces_[0], left, &found), 0);
  EXPECT_EQ(found, 0);
  // The last edge is marked, so the search has to go beyond the first edge to find it.
  Mark(faceEdges.back(), left);
  EXPECT_EQ(TWDoEdgesOfEntitiesHaveAttribute(1, &faces_[0], left, &found), 0);
  EXPECT_EQ(found, 1);
  // The search does not go downwards: a mark on an edge is not found from its face.
  EXPECT_EQ(TWDoEntitiesOrTheirFacesHaveAttribute(&faces_[0], 1, left, &found), 0);
  EXPECT_EQ(found, 0);

  // A stale tag is a kernel error.
  const int stale = 0;
  EXPECT_NE(TWDoEntitiesHaveAttribute(&stale, 1, keep, &found), 0);
  // A null array is accepted when the count is 0, and the answer is then "not found".
  EXPECT_EQ(TWDoEntitiesHaveAttribute(nullptr, 0, keep, &found), 0);
  EXPECT_EQ(found, 0);
}

TEST_F(WorkingAttributes, ListsOfEntitiesAndOfTheirFaces) {
  const int keep = TW_get_keep_attribute_definition();
  Mark(faces_[0], keep);
  const std::vector<int> onFace = kfix::Ask(QZ_FACE_ask_edges, faces_[0]);
  const std::vector<int> opposite = kfix::Ask(QZ_FACE_ask_edges, faces_[1]);
  int bare = 0;  // an edge that neither carries the attribute nor bounds the marked face
  for (int e : opposite)
    if (std::find(onFace.begin(), onFace.end(), e) == onFace.end()) bare = e;
  ASSERT_NE(bare, 0);
  // A second edge of faces_[1], different from the bare one, so that the two can stand in one
  // list.
  const int markedEdge = opposite[0] == bare ? opposite[1] : opposite[0];
  Mark(markedEdge, keep);
  // If the two faces adjoin, the marked edge could bound faces_[0] as well. Choosing another edge
  // here keeps the case free of an attribute of its own.
  const int edgeOfMarkedFace = onFace[0] == markedEdge ? onFace[1] : onFace[0];

  // Each row gives the expected answer of both searches for one list. The edge of the marked face
  // tells them apart: 0 for the plain search, 1 when faces are included. A zero in "removed" means
  // that nothing is taken out.
  const struct {
    const char *what;
    std::vector<int> tags;
    int removed;  // a tag taken out again, leaving a hole
    int plain, orFaces;
  } cases[] = {
      {"empty list", {}, 0, 0, 0},
      {"bare edge", {bare}, 0, 0, 0},
      {"edge of the marked face", {edgeOfMarkedFace}, 0, 0, 1},
      {"marked face", {faces_[0]}, 0, 1, 1},
      {"marked edge after a bare one", {bare, markedEdge}, 0, 1, 1},
      {"hole where the marked edge was", {bare, markedEdge}, markedEdge, 0, 0},
      {"hole before the marked edge", {bare, faces_[2], markedEdge}, faces_[2], 1, 1},
  };
  for (const auto &c : cases) {
    TAG_LIST list;
    for (int t : c.tags) list.add(t);
    // Taking a tag out leaves an empty place in the list. The search must pass over it without an
    // error and still reach the entries behind it.
    if (c.removed) list.remove(c.removed);
    int found = -1;
    EXPECT_EQ(TWDoListEntitiesHaveAttribute({&list, keep, &found}), 0) << c.what;
    EXPECT_EQ(found, c.plain) << c.what;
    // Reset so that the second search cannot pass on the answer of the first.
    found = -1;
    EXPECT_EQ(TWDoListEntitiesOrTheirFacesHaveAttribute({&list, keep, &found}), 0) << c.what;
    EXPECT_EQ(found, c.orFaces) << c.what;
  }
  int found = -1;
  // A missing list counts as empty, but a missing place for the answer is refused.
  EXPECT_EQ(TWDoListEntitiesHaveAttribute({nullptr, keep, &found}), 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(TWDoListEntitiesHaveAttribute({nullptr, keep, nullptr}), TW_E_INVALIDARG);
}

TEST_F(WorkingAttributes, DeleteAttributesOfDefinitionGoesOnAfterAnErrorAndReturnsIt) {
  const int right = TW_get_right_attribute_definition();
  Mark(faces_[0], right);
  Mark(faces_[1], right);
  // The zero tag stands between two good ones, so the second face is reached only if the work goes
  // on after the error.
  const int entities[3] = {faces_[0], 0, faces_[1]};
  EXPECT_NE(TWDeleteAttributesOfDefinition(3, entities, right), 0);
  EXPECT_EQ(kbt::AttribCount(faces_[0], right), 0);
  EXPECT_EQ(kbt::AttribCount(faces_[1], right), 0);
  // Neither face carries the attribute any more, and that is not an error.
  EXPECT_EQ(TWDeleteAttributesOfDefinition(2, faces_.data(), right), 0);
}

TEST_F(WorkingAttributes, FaceTrackAttributesAreSortedByKindAndEdgesPassedOver) {
  // All three outputs may be null.
  EXPECT_EQ(TWGetFacesByDMFaceTrackAttribute(box_, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(TWCreateDMFaceAttributeEx(faces_[0], 1, 0), 0);
  ASSERT_EQ(TWCreateDMFaceAttributeEx(faces_[1], 2, 0), 0);
  ASSERT_EQ(TWCreateDMFaceAttributeEx(faces_[2], 3, 7), 0);
  ASSERT_EQ(TWCreateDMFaceAttributeEx(faces_[3], 3, 7), 0);  // same key: the first face stays
  ASSERT_EQ(TWCreateDMFaceAttributeEx(faces_[4], 3, 9), 0);
  ASSERT_EQ(TWCreateDMFaceAttributeEx(edges_[0], 1, 0), 0);  // not a face

  // Kind 1 goes to the ends, kind 2 to the starts, and kind 3 into the map with its value as key.
  // faces_[2] and faces_[3] share the key 7, and the map keeps faces_[2].
  std::map<int, int> map;
  TWGrowableArray<int> ends, starts;
  ASSERT_EQ(TWGetFacesByDMFaceTrackAttribute(box_, &map, &ends, &starts), 0);
  // One entry only: the edge also carries kind 1 but must not be listed.
  ASSERT_EQ(ends.GetSize(), 1);
  EXPECT_EQ(ends.GetAt(0), faces_[0]);
  ASSERT_EQ(starts.GetSize(), 1);
  EXPECT_EQ(starts.GetAt(0), faces_[1]);
  EXPECT_EQ(map, (std::map<int, int>{{7, faces_[2]}, {9, faces_[4]}}));
}

TEST_F(WorkingAttributes, TemporaryPlaneAttributesBecomeConstantFaceNames) {
  // The answer is 1 when no temporary attribute exists to be converted.
  EXPECT_EQ(hCreateMonikerAttributesFromTemporaryAttributes(box_, 1, 5), 1);

  TAG_LIST first, second;
  first.add(faces_[0]);
  second.add(faces_[3]);
  EXPECT_EQ(TWPutTempPlaneAttributes(false, &first, &second), TW_E_INVALIDARG);
  EXPECT_EQ(TWPutTempPlaneAttributes(true, nullptr, &second), TW_E_INVALIDARG);
  TAG_LIST stale;
  stale.add(123);
  // The tag 123 is expected to name no live entity, and that is reported as TW_E_FAIL, not as a
  // bad argument.
  EXPECT_EQ(TWPutTempPlaneAttributes(true, &stale, nullptr), TW_E_FAIL);
  ASSERT_EQ(TWPutTempPlaneAttributes(true, &first, &second), 0);
  EXPECT_EQ(kbt::AttribCount(faces_[0], KrMGetTempPlaneAttDef()), 1);

  EXPECT_EQ(hCreateMonikerAttributesFromTemporaryAttributes(box_, 1, 5), 0);
  // Conversion removes the temporary attribute and leaves a name with value 0 and, as extra, the 5
  // passed in. Faces from both lists get the same name.
  for (int f : {faces_[0], faces_[3]}) {
    EXPECT_EQ(kbt::AttribCount(f, KrMGetTempPlaneAttDef()), 0);
    KrMMonikerName name{};
    ASSERT_EQ(KrMGetMoniker(f, &name), 0);
    EXPECT_EQ(name.kind, KrMMonikerConstantFace);
    EXPECT_EQ(name.value, 0);
    EXPECT_EQ(name.extra, 5);
  }
  EXPECT_FALSE(KrMHasMoniker(faces_[1]));
  // The first conversion used up the temporary attributes, so a repeat has nothing left to do and
  // answers 1 again.
  EXPECT_EQ(hCreateMonikerAttributesFromTemporaryAttributes(box_, 1, 5), 1);
}

TEST_F(WorkingAttributes, EdgeNamesOnlyWhereNoneExistsAndOnlyWithAContext) {
  const std::vector<int> faceEdges = kfix::Ask(QZ_FACE_ask_edges, faces_[0]);
  ASSERT_EQ(faceEdges.size(), 4u);
  // With context 0 the call succeeds but names nothing.
  EXPECT_EQ(TWCreateEdgeMonikersOfFace(faces_[0], 0, 4), 0);
  for (int e : faceEdges) EXPECT_FALSE(KrMHasMoniker(e));

  // One edge is named beforehand, to show that an existing name is kept and only the other three
  // edges receive new ones.
  ASSERT_EQ(KrMSetTopCapAttribute(1, faceEdges[0], 2, box_), 0);
  EXPECT_EQ(TWCreateEdgeMonikersOfFace(faces_[0], 1, 4), 0);
  KrMMonikerName name{};
  ASSERT_EQ(KrMGetMoniker(faceEdges[0], &name), 0);
  EXPECT_EQ(name.kind, KrMMonikerTopCap);
  // Starts at 1 because edge 0 kept its cap name. The extra of the new names is the 4 passed in.
  for (size_t i = 1; i < faceEdges.size(); ++i) {
    ASSERT_EQ(KrMGetMoniker(faceEdges[i], &name), 0);
    EXPECT_EQ(name.kind, 3);
    EXPECT_EQ(name.extra, 4);
  }
}

}  // namespace

}  // namespace working_attributes_test
