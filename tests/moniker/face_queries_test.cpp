#include <gtest/gtest.h>
#include <qz/qz.h>

#include <utility>
#include <vector>

#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "taglist/tag_list.h"

namespace face_queries_test {

namespace {

// The kernel's common edges of two faces.
std::vector<int> KernelCommon(int a, int b, int *err) {
  int n = 0;
  QZ_tag_t *edges = nullptr;
  *err = QZ_FACE_find_edges_common(a, b, &n, &edges);
  std::vector<int> out(edges, edges + (*err ? 0 : n));
  QZ_MEMORY_free(edges);
  return out;
}

TEST(CommonEdges, BetweenListsCollectEachSharedEdgeOnce) {
  const QZ_tag_t body = kfix::MakePlateWithHole();
  const QZ_tag_t top = kbt::FaceAt(body, 2, 2), bottom = kbt::FaceAt(body, 2, 0);
  std::vector<int> sides;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body))
    if (f != top && f != bottom) sides.push_back(f);
  ASSERT_EQ(sides.size(), 5u);  // four walls and the hole
  TAG_LIST layers, walls, edges;
  layers.add(top);
  layers.add(bottom);
  layers.add(top);  // a face twice in a list adds its edges once
  for (int s : sides) walls.add(s);
  ASSERT_EQ(TWSMFindCommonEdgesBetweenTagLists(layers, walls, &edges), 0);
  // Pair by pair, in the lists' order, each pair's edges in the first face's order.
  std::vector<int> expected;
  for (QZ_tag_t f : {top, bottom})
    for (int s : sides) {
      int err = 0;
      for (int e : KernelCommon(f, s, &err)) expected.push_back(e);
    }
  ASSERT_EQ(expected.size(), 10u);
  EXPECT_EQ(edges.to_vector(), expected);
}

// The kind asked for is found on whichever of the entity's marks carries it, the first such in
// the order they were made; an entity without marks has none.
TEST(FabMarkKinds, FoundOnTheFirstMarkOfTheKind) {
  struct Case {
    std::vector<int> kinds;  // of the marks, in the order they are made
    int face, bend, layer;   // index of the mark each question finds, -1 for none
  };
  const std::vector<Case> cases = {
      {{}, -1, -1, -1},
      {{TWSMFABFace}, 0, -1, 0},
      {{TWSMFABBend}, -1, 0, 0},
      {{TWSMFABFace, TWSMFABBend}, 0, 1, 0},
      {{TWSMFABBend, TWSMFABFace}, 1, 0, 0},
      {{TWSMFABDeformFace, TWSMFABBend, TWSMFABFace}, 2, 1, 1},
      {{TWSMFABDeformFace}, -1, -1, -1},
  };
  const QZ_tag_t body = kfix::MakePlateWithHoleGrid(1);  // seven faces
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, body);
  ASSERT_GE(faces.size(), cases.size());
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const Case &k = cases[c];
    const int face = faces[c];
    std::vector<int> marks;
    for (int kind : k.kinds) {
      int a = 0;
      ASSERT_EQ(QZ_ATTRIB_create_empty(face, TWGetSMFABAttributeDef(), &a), 0);
      const int ints[8] = {1, 0, 0, 0, 1, 0, 0, kind};
      ASSERT_EQ(QZ_ATTRIB_set_ints(a, 0, 8, ints), 0);
      marks.push_back(a);
    }
    const auto expect = [&](int (*ask)(int, int *), int index, const char *what) {
      int found = -1;
      EXPECT_EQ(ask(face, &found), index >= 0 ? 1 : 0) << what << " case " << c;
      EXPECT_EQ(found, index >= 0 ? marks[index] : 0) << what << " case " << c;
      EXPECT_EQ(ask(face, nullptr), index >= 0 ? 1 : 0) << what << " case " << c;
    };
    expect(TWSMHasSMFaceAttribute, k.face, "face");
    expect(TWSMHasSMBendAttribute, k.bend, "bend");
    expect(TWSMHasSMLayerFaceAttribute, k.layer, "layer");
  }
}

}  // namespace

}  // namespace face_queries_test
