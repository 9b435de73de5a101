// Whether a face lies on a cone, and the point arrays handed out and taken back.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include "cone_fixtures.h"
#include "kernel_fixtures.h"
#include "sheetmetal_fixtures.h"
#include "unfold/unfold_small_queries.h"

namespace unfold_small_queries_test {

namespace {

TEST(UnfoldSmallQueries, ConicalFaces) {
  const conefix::ConeBracket cone = conefix::MakeConeBracket();
  const smfix::LBracket l = smfix::MakeLBracket();
  QZ_tag_t box = kfix::MakeBox();
  // The tag is read while the box still exists; deleting the body next leaves a nonzero tag for a
  // face that is gone.
  const QZ_tag_t dead = kfix::Ask(QZ_BODY_ask_faces, box)[0];
  QZ_ENTITY_delete(1, &box);
  struct Row {
    const char *name;
    QZ_tag_t face;
    int expected;
  };
  // The cylinder bend is curved but not conical, so a query that only told flat from curved would
  // fail here.
  const Row rows[] = {{"outer cone bend", cone.outerBend, 1}, {"inner cone bend", cone.innerBend, 1},
                      {"cone bracket's flange", cone.outerFlat1, 0}, {"cylinder bend", l.outerBend, 0},
                      {"a dead face", dead, 0}, {"no face", 0, 0}};
  for (const Row &row : rows) EXPECT_EQ(TWSMIsConicalFace(row.face), row.expected) << row.name;
}

TEST(UnfoldSmallQueries, PointArraysComeZeroedAndGoBack) {
  void *array = nullptr;
  // Asserted, not expected, because the loop below reads through the pointer.
  ASSERT_EQ(TWSMNewPointArray(4, &array), 1);
  ASSERT_NE(array, nullptr);
  // Each point is three doubles, so a count of 4 gives 12 values, ending at points[3][2].
  const double(*points)[3] = static_cast<const double(*)[3]>(array);
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(points[i][k], 0.0);
  // Passing the pointer's address lets the call null it, which the refused requests below start
  // from.
  TWSMDeletePointArray(&array);
  EXPECT_EQ(array, nullptr);
  // Nothing asked for, nothing made.
  EXPECT_EQ(TWSMNewPointArray(0, &array), 0);
  EXPECT_EQ(TWSMNewPointArray(-3, &array), 0);
  EXPECT_EQ(array, nullptr);
}

}  // namespace

}  // namespace unfold_small_queries_test
