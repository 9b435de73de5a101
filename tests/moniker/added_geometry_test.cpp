/*
 * Checks the record of added geometry that a face carries: parallel lists of source, input, stored
 * and layer values with one interval per item. The first tests write it through the KrM calls or
 * the ZB export and read it back, mostly through Read, which turns the returned arrays into
 * vectors to compare; Pmark gives the rollback test a state to return to. The remaining tests put
 * sheet-metal queries to bent parts: the refold matrix of a face, the edges two face lists share,
 * and the counterparts on the other layer. Each test builds its own body, so their order does not
 * matter.
 */
#include "moniker/added_geometry.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cstdlib>
#include <vector>

#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "math/status_codes.h"
#include "moniker/fab_accessors.h"
#include "moniker/related_layer.h"
#include "sheetmetal_fixtures.h"
#include "taglist/tag_list.h"
#include "tinsmith/zb_api.h"

namespace added_geometry_test {

namespace {

// A face's record, copied out of the malloc arrays (which are freed).
struct Record {
  std::vector<int> source, input, stored, layer;
  // Two values per item, its start and end, in the order of the items.
  std::vector<double> intervals;
};
Record Read(QZ_tag_t face) {
  int *source = nullptr, *input = nullptr, *stored = nullptr, *layer = nullptr, count = -1;
  double *intervals = nullptr;
  EXPECT_EQ(KrMGetAddedGeometry(face, &source, &input, &stored, &intervals, &layer, &count), 0);
  // An item takes one int in each of four arrays but two doubles in the fifth, so two items give
  // four interval values. The copies must be made before the loop below frees the arrays.
  Record r{{source, source + count}, {input, input + count}, {stored, stored + count}, {layer, layer + count},
           {intervals, intervals + 2 * count}};
  // The caller owns all five arrays. Since free accepts null, an array left null needs no special
  // case.
  for (void *p : {static_cast<void *>(source), static_cast<void *>(input), static_cast<void *>(stored),
                  static_cast<void *>(layer), static_cast<void *>(intervals)})
    std::free(p);
  return r;
}

// Marks the present state of the partition that holds the body, for QZ_PMARK_goto to return to.
// The checks are EXPECT because a gtest ASSERT cannot stand in a function that returns a value.
QZ_tag_t Pmark(QZ_tag_t body) {
  QZ_tag_t partition = 0, mark = 0;
  EXPECT_EQ(QZ_ENTITY_ask_partition(body, &partition), 0);
  EXPECT_EQ(QZ_PARTITION_make_pmark(partition, &mark), 0);
  return mark;
}

TEST(AddedGeometry, ItemsAreStoredReadUpdatedAndDeletedPerFace) {
  const smfix::Plate plate = smfix::MakePlate();
  const double piece[2] = {0.25, 0.75}, moved[2] = {1.5, 2.5};
  ASSERT_EQ(KrMSetAddedGeometry(plate.top, 101, 201, 301, piece, 1), 0);
  // An item set without an interval reads back as 0, 0, so the intervals stay in step with the
  // other lists.
  ASSERT_EQ(KrMSetAddedGeometry(plate.top, 102, 202, 302, nullptr, 2), 0);
  Record r = Read(plate.top);
  EXPECT_EQ(r.source, (std::vector<int>{101, 102}));
  EXPECT_EQ(r.input, (std::vector<int>{201, 202}));
  EXPECT_EQ(r.stored, (std::vector<int>{301, 302}));
  EXPECT_EQ(r.layer, (std::vector<int>{1, 2}));
  EXPECT_EQ(r.intervals, (std::vector<double>{0.25, 0.75, 0, 0}));
  EXPECT_TRUE(Read(plate.bottom).stored.empty());

  // The item is found by its stored value: 301 becomes 311 in its old place and takes the moved
  // interval, while item 302 keeps both of its own.
  const int olds[1] = {301}, news[1] = {311};
  ASSERT_EQ(KrMUpdateAddedGeometry(plate.top, 1, olds, news, moved), 0);
  r = Read(plate.top);
  EXPECT_EQ(r.stored, (std::vector<int>{311, 302}));
  EXPECT_EQ(r.intervals, (std::vector<double>{1.5, 2.5, 0, 0}));
  // An old geometry the face does not hold is refused.
  EXPECT_EQ(KrMUpdateAddedGeometry(plate.top, 1, olds, news, nullptr), TW_E_FAIL);

  ASSERT_EQ(KrMDeleteAddedGeometry(plate.top), 0);
  EXPECT_TRUE(Read(plate.top).stored.empty());
}

TEST(AddedGeometry, ARollbackTakesTheItemsBack) {
  const smfix::Plate plate = smfix::MakePlate();
  ASSERT_EQ(KrMSetAddedGeometry(plate.top, 1, 2, 3, nullptr, 1), 0);
  // The mark has to fall between the two sets: item 3 precedes it and survives the rollback, item
  // 6 follows it and goes.
  const QZ_tag_t mark = Pmark(plate.body);
  ASSERT_EQ(KrMSetAddedGeometry(plate.top, 4, 5, 6, nullptr, 1), 0);
  ASSERT_EQ(Read(plate.top).stored.size(), 2u);
  ASSERT_EQ(QZ_PMARK_goto(mark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Read(plate.top).stored, (std::vector<int>{3}));
}

TEST(AddedGeometry, TheExportsReachTheRecord) {
  const smfix::Plate plate = smfix::MakePlate();
  const double piece[2] = {0, 1};
  const QZ_LINE_sf_t sf{{{{0, 0, 0}}, {{1, 0, 0}}}};
  QZ_tag_t source = 0, copy = 0;
  ASSERT_EQ(QZ_LINE_create(&sf, &source), 0);
  // A second line from the same data gets its own tag, so the checks below can tell source from
  // stored.
  ASSERT_EQ(QZ_LINE_create(&sf, &copy), 0);
  ASSERT_EQ(ZB_api_SetAddedGeometry(plate.top, source, plate.top, copy, piece, 2), 0);
  int32_t *sources = nullptr, *input = nullptr, *stored = nullptr, *layer = nullptr, count = 0;
  double *intervals = nullptr;
  ASSERT_EQ(ZB_api_GetAddedGeometry(plate.top, &sources, &input, &stored, &intervals, &layer, &count), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(sources[0], static_cast<int32_t>(source));
  EXPECT_EQ(stored[0], static_cast<int32_t>(copy));
  EXPECT_EQ(layer[0], 2);
  for (void *p : {static_cast<void *>(sources), static_cast<void *>(input), static_cast<void *>(stored),
                  static_cast<void *>(layer), static_cast<void *>(intervals)})
    std::free(p);
  EXPECT_EQ(ZB_api_SetAddedGeometry(0, source, plate.top, copy, piece, 2), 900);
}

TEST(SheetMetalAttributes, FoldMatIsTheRefoldMatrix) {
  const foldfix::UChannel u = foldfix::MakeUChannel();
  const TWTmat motion = foldfix::SomeMotion(0.7, 3.0);
  foldfix::SetRefoldMatOf(u.outerFlatA, motion);
  // Starting from the identity keeps the comparison from reading an uninitialised matrix.
  TWTmat read = TWMathIdentityTmat();
  ASSERT_EQ(TWSMGetSMFoldMat(u.outerFlatA, &read), 0);
  EXPECT_TRUE(foldfix::TmatsNear(read, motion));
  EXPECT_EQ(TWSMGetSMFoldMat(u.endA, &read), -1);
}

TEST(SheetMetalAttributes, CommonEdgesBetweenTwoFaceLists) {
  const smfix::LBracket l = smfix::MakeLBracket();
  TAG_LIST flats, bends, edges;
  flats.add(l.outerFlat1);
  flats.add(l.outerFlat2);
  bends.add(l.outerBend);
  // The inner bend shares no edge with the outer flats, so it adds nothing to the two edges
  // expected, which come in the order of the flats.
  bends.add(l.innerBend);
  ASSERT_EQ(TWSMFindCommonEdgesBetweenTagLists(flats, bends, &edges), 0);
  EXPECT_EQ(edges.to_vector(), (std::vector<int>{smfix::CommonEdge(l.outerFlat1, l.outerBend),
                                                 smfix::CommonEdge(l.outerFlat2, l.outerBend)}));
  EXPECT_EQ(TWSMFindCommonEdgesBetweenTagLists(flats, bends, nullptr), TW_E_INVALIDARG);
}

}  // namespace

namespace {

TEST(SheetMetalAttributes, RelatedLayerEntitiesAndEdges) {
  const smfix::LBracket l = smfix::MakeLBracket();
  TAG_LIST related;
  ASSERT_EQ(TWSMGetRelatedLayerEntities(l.outerBend, &related), 0);
  EXPECT_EQ(related.to_vector(), (std::vector<int>{l.outerBend}));
  TAG_LIST same, other;
  ASSERT_EQ(TWSMGetAllRelatedLayerEdges(smfix::CommonEdge(l.outerFlat1, l.outerBend), &same, &other), 0);
  EXPECT_EQ(same.to_vector(), (std::vector<int>{smfix::CommonEdge(l.outerFlat1, l.outerBend)}));
  // The edge asked about comes back in the first list, and its counterpart between the inner flat
  // and inner bend in the second.
  EXPECT_EQ(other.to_vector(), (std::vector<int>{smfix::CommonEdge(l.innerFlat1, l.innerBend)}));
  // An end face belongs to neither layer, so it and its edge are refused with a negative status.
  EXPECT_LT(TWSMGetRelatedLayerEntities(l.end1, &related), 0);
  EXPECT_LT(TWSMGetAllRelatedLayerEdges(smfix::CommonEdge(l.end1, l.outerFlat1), &same, &other), 0);
}

}  // namespace

}  // namespace added_geometry_test
