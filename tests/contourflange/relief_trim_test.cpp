// Trimming a flange end onto an inside-corner relief: the refusals that come before the flange is
// touched leave it and the part as they were.
#include "contourflange/relief_trim.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include "base/common.h"
#include "contour_test_parts.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"

namespace relief_trim_test {

namespace {

TEST(ReliefTrim, RefusesBeforeTouchingTheFlange) {
  const QZ_tag_t tab = cftest::Tab();
  int flange = static_cast<int>(cftest::Tab());
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, static_cast<QZ_tag_t>(flange));
  const std::vector<QZ_tag_t> partFaces = kfix::Ask(QZ_BODY_ask_faces, tab);
  const std::vector<QZ_tag_t> vertices = kfix::Ask(QZ_BODY_ask_vertices, tab);
  ASSERT_FALSE(faces.empty() || partFaces.empty() || vertices.empty());
  int face = static_cast<int>(faces.front());
  const snap::Part flangeBefore = snap::Take(static_cast<QZ_tag_t>(flange)), partBefore = snap::Take(tab);
  EXPECT_EQ(TWSMTrimFlangeEndToRelief(nullptr, static_cast<int>(tab), &face, static_cast<int>(partFaces.front()),
                                      static_cast<int>(vertices.front()), 2, 0, 25, 8),
            TW_E_INVALIDARG);
  EXPECT_EQ(TWSMTrimFlangeEndToRelief(&flange, static_cast<int>(tab), nullptr, static_cast<int>(partFaces.front()),
                                      static_cast<int>(vertices.front()), 2, 0, 25, 8),
            TW_E_INVALIDARG);
  // A corner of the plain tab has no relief face beside it.
  EXPECT_EQ(TWSMTrimFlangeEndToRelief(&flange, static_cast<int>(tab), &face, static_cast<int>(partFaces.front()),
                                      static_cast<int>(vertices.front()), 2, 0, 25, 8),
            TW_E_FAIL);
  EXPECT_EQ(face, static_cast<int>(faces.front()));
  EXPECT_EQ(snap::Diff(flangeBefore, snap::Take(static_cast<QZ_tag_t>(flange))), "");
  EXPECT_EQ(snap::Diff(partBefore, snap::Take(tab)), "");
}

}  // namespace

}  // namespace relief_trim_test
