// The faces two steps from a face of a box: all six, less those marked as thickness faces.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include "flatpattern/recognition_layers.h"
#include "kernel_fixtures.h"

namespace second_neighbour_faces_test {

namespace {

TEST(SecondNeighbourFaces, TheBoxFromItsTopLessTheMarkedFaces) {
  struct Row {
    const char *name;
    int marked;  // how many of the top's side neighbours are marked first
    int expected;
  };
  for (const Row &r : {Row{"nothing marked: the sides, then the top and bottom again", 0, 6},
                       Row{"one side marked", 1, 5}, Row{"two sides marked", 2, 4}}) {
    SCOPED_TRACE(r.name);
    QZ_tag_t box = kfix::MakeBox(10, 20, 30);
    const QZ_tag_t top = kbt::FaceAt(box, 2, 30);
    ASSERT_NE(top, 0);
    int marked = 0;
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, box))
      if (f != top && f != kbt::FaceAt(box, 2, 0) && marked < r.marked) {
        ASSERT_EQ(TWSMMarkThicknessFace(f), 1);
        ++marked;
      }
    TAG_LIST out;
    ASSERT_NE(TWSMGetUnmarkedSecondNeighbourFaces(top, &out), 0);
    EXPECT_EQ(out.valid_count(), r.expected);
    for (int f : out.to_vector()) EXPECT_FALSE(TWSMIsThicknessFaceMarked(f));
    QZ_ENTITY_delete(1, &box);
  }
  EXPECT_EQ(TWSMGetUnmarkedSecondNeighbourFaces(0, nullptr), 0);
}

}  // namespace

}  // namespace second_neighbour_faces_test
