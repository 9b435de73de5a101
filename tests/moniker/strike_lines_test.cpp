// Strike-line points moved where a piece of the part went: every carrier of a record takes the new
// place of each point that moved, and nothing else changes.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <limits>
#include <vector>

#include "kernel_fixtures.h"
#include "moniker/strike_lines.h"
#include "taglist/tag_list.h"

namespace strike_lines_test {

namespace {

KrStrikeLineInfo Line(int kind, const std::array<double, 3> &a, const std::array<double, 3> &b) {
  KrStrikeLineInfo info;
  info.featureType = 140, info.featureId = 9, info.kind = kind;
  for (int k = 0; k < 3; ++k) info.point1[k] = a[static_cast<size_t>(k)], info.point2[k] = b[static_cast<size_t>(k)];
  return info;
}

std::array<double, 3> First(const KrStrikeLineInfo &l) { return {l.point1[0], l.point1[1], l.point1[2]}; }
std::array<double, 3> Second(const KrStrikeLineInfo &l) { return {l.point2[0], l.point2[1], l.point2[2]}; }

TEST(StrikeLines, MovedPointsReachEveryCarrierAndNothingElse) {
  const QZ_tag_t body = kfix::MakePlateWithHole();
  const QZ_tag_t top = kbt::FaceAt(body, 2, 2), bottom = kbt::FaceAt(body, 2, 0);
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_FACE_ask_edges, top);
  ASSERT_FALSE(edges.empty());
  const std::array<double, 3> p{1, 2, 0}, q{3, 4, 0}, r{5, 6, 0}, pMoved{1, 2, 7}, qMoved{-3, 4, 0};
  const double unset = std::numeric_limits<double>::max();
  TAG_LIST topAndEdge, onBottom;
  topAndEdge.add(top);
  topAndEdge.add(edges[0]);
  onBottom.add(bottom);
  ASSERT_EQ(KrSetStrikeLineAttributesOnFaces(topAndEdge, Line(3, p, q)), 0);
  ASSERT_EQ(KrSetStrikeLineAttributesOnFaces(onBottom, Line(1, q, r)), 0);
  ASSERT_EQ(KrSetStrikeLineAttributesOnFaces(onBottom, Line(2, {unset, unset, unset}, r)), 0);

  // Nothing to move: every record as it was.
  ASSERT_EQ(KrMoveStrikeLinePointsOfBody(body, {}), 0);
  KrStrikeLineGroups groups;
  ASSERT_EQ(KrGetStrikeLineAttributesFromBodyInGroups(body, &groups), 0);
  ASSERT_EQ(groups.size(), 3u);

  ASSERT_EQ(KrMoveStrikeLinePointsOfBody(body, {{p, pMoved}, {q, qMoved}}), 0);
  ASSERT_EQ(KrGetStrikeLineAttributesFromBodyInGroups(body, &groups), 0);
  // Still three records, the first on both its carriers; each point that moved in its new place.
  ASSERT_EQ(groups.size(), 3u);
  for (const auto &[info, group] : groups) {
    SCOPED_TRACE(info.kind);
    switch (info.kind) {
      case 3:
        EXPECT_EQ(group.entities, (std::set<int>{top, edges[0]}));
        EXPECT_EQ(First(info), pMoved);
        EXPECT_EQ(Second(info), qMoved);
        break;
      case 1:
        EXPECT_EQ(First(info), qMoved);
        EXPECT_EQ(Second(info), r);
        break;
      case 2:
        EXPECT_EQ(First(info), (std::array<double, 3>{unset, unset, unset}));
        EXPECT_EQ(Second(info), r);
        break;
      default:
        ADD_FAILURE() << "a record of another kind";
    }
    EXPECT_EQ(info.featureType, 140);
    EXPECT_EQ(info.featureId, 9);
  }
  QZ_ENTITY_delete(1, &body);
}

}  // namespace

}  // namespace strike_lines_test
