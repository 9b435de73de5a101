// The profile-edge collectors of the open-profile extrusion and the outer curves of a profile.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "material/open_profile_sweep.h"
#include "material/protrusion_driver.h"

namespace profile_edge_samples_test {

namespace {

TEST(ProfileEdgeSamples, MidPointsCurvesAndEndPointsOfABox) {
  const QZ_tag_t box = kfix::MakeBox(10, 20, 30);
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, box);
  ASSERT_EQ(edges.size(), 12u);
  std::vector<TWPoint3> mids;
  std::vector<int> curves;
  std::vector<QZ_INTERVAL_t> intervals;
  ASSERT_EQ(KrMGetEdgeMidPointsAndCurves(12, edges.data(), &mids, &curves, &intervals), 0);
  ASSERT_EQ(mids.size(), 12u);
  ASSERT_EQ(curves.size(), 12u);
  ASSERT_EQ(intervals.size(), 12u);
  TWGrowableArray<TWPoint3> ends;
  ends.Add({-1, -1, -1});  // what the array held before stays first
  ASSERT_EQ(KrMCollectEdgeEndPoints(12, edges.data(), &ends), 0);
  ASSERT_EQ(ends.size, 25);
  EXPECT_EQ(ends.data[0].x, -1);
  double lengths = 0;
  for (int i = 0; i < 12; ++i) {
    double s[3], e[3];
    ASSERT_EQ(TWGetEdgeEndPositions(edges[i], s, e), 0);
    // A straight edge's mid-parameter point is halfway between its ends.
    EXPECT_NEAR(TWDistance(mids[i], TWMidpoint(TWPointFrom(s), TWPointFrom(e))), 0.0, 1e-9) << i;
    EXPECT_NEAR(TWDistance(ends.data[1 + 2 * i], TWPointFrom(s)), 0.0, 1e-12) << i;
    EXPECT_NEAR(TWDistance(ends.data[2 + 2 * i], TWPointFrom(e)), 0.0, 1e-12) << i;
    QZ_tag_t own = 0;
    ASSERT_EQ(QZ_EDGE_ask_curve(edges[i], &own), 0);
    EXPECT_EQ(curves[i], own) << i;
    lengths += intervals[i].value[1] - intervals[i].value[0];
  }
  EXPECT_NEAR(lengths, 4 * (10 + 20 + 30), 1e-9);
  // The mid points alone agree with the older collector.
  std::vector<TWPoint3> alone;
  ASSERT_EQ(KrMGetEdgeMidPointsAndCurves(12, edges.data(), &alone, nullptr, nullptr), 0);
  std::vector<TWPoint3> older;
  ASSERT_EQ(KrMGetEdgeMidPoints(12, edges.data(), &older), 0);
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(TWDistance(alone[i], older[i]), 0.0, 1e-9) << i;
  // A dead edge ends both with the kernel's code.
  const int dead[] = {edges[0], 999999};
  EXPECT_NE(KrMGetEdgeMidPointsAndCurves(2, dead, &alone, &curves, &intervals), 0);
  EXPECT_NE(KrMCollectEdgeEndPoints(2, dead, &ends), 0);
}

// The identifiers of a box's edges, one each, find the same edges in the part, also after its top
// face is split (the split edges keep theirs); a dead edge ends the walk with the kernel's code.
TEST(ProfileEdgeSamples, EdgeIdsFindTheEdgesAgain) {
  const QZ_tag_t box = kfix::MakeBox(10, 20, 30);
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, box);
  TWGrowableArray<int> ids;
  ids.Add(-1);
  ASSERT_EQ(KrMCollectEdgeIds(static_cast<int>(edges.size()), edges.data(), &ids), 0);
  ASSERT_EQ(ids.size, 13);
  EXPECT_EQ(ids.data[0], -1);
  std::vector<int> distinct(ids.data + 1, ids.data + 13);
  std::sort(distinct.begin(), distinct.end());
  EXPECT_EQ(std::adjacent_find(distinct.begin(), distinct.end()), distinct.end());
  kbt::Imprint(kbt::FaceAt(box, 2, 30), kbt::Line(0, -10, 30, 0, 1, 0), 0, 20);
  ASSERT_EQ(kfix::Ask(QZ_BODY_ask_faces, box).size(), 7u);
  for (int i = 0; i < 12; ++i) {
    QZ_tag_t found = 0;
    ASSERT_EQ(QZ_PART_find_entity_by_ident(box, QZ_CLASS_edge, ids.data[1 + i], &found), 0);
    EXPECT_EQ(found, edges[static_cast<std::size_t>(i)]) << i;
  }
  const int dead[] = {edges[0], 999999, edges[1]};
  TWGrowableArray<int> some;
  EXPECT_NE(KrMCollectEdgeIds(3, dead, &some), 0);
  EXPECT_EQ(some.size, 1);
}

// The face of the plate's top as a sheet of its own: outer rectangle w by d and a circle of radius r.
QZ_tag_t TopSheetOfPlateWithHole(double w, double d, double r) {
  const QZ_tag_t plate = kfix::MakePlateWithHole(w, d, 2, r);
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, plate)) {
    double p[3], n[3];
    if (TWGetFaceMidPointAndNormal(f, p, n) == 0 && n[2] > 0.5 && kfix::Ask(QZ_FACE_ask_loops, f).size() == 2) {
      QZ_tag_t sheet = 0;
      EXPECT_EQ(QZ_FACE_make_sheet_body(1, &f, &sheet), 0);
      return sheet;
    }
  }
  ADD_FAILURE() << "no top face with a hole";
  return 0;
}

TEST(ProfileEdgeSamples, OuterCurvesOfProfiles) {
  QZ_VECTOR_t origin{{0, 0, 0}};
  QZ_tag_t point = 0, minimum = 0;
  ASSERT_EQ(QZ_POINT_create(reinterpret_cast<const QZ_POINT_sf_t *>(&origin), &point), 0);
  ASSERT_EQ(QZ_POINT_make_minimum_body(point, &minimum), 0);
  struct Case {
    const char *what;
    QZ_tag_t profile;
    int status;
    size_t curves;
    double length;  // sum of the intervals: the lines run at unit speed
  };
  const Case cases[] = {
      {"rectangle with a round hole: the outer loop only", TopSheetOfPlateWithHole(100, 60, 10), 0, 4, 320},
      {"rectangle of one loop", kfix::MakeSheetRectangle(10, 4), 0, 4, 28},
      {"profile without an edge", minimum, KrMNoProfileEdge, 0, 0},
  };
  for (const Case &c : cases) {
    KrMProfileCurves curves{{1, 2}, {}};
    int status = -1;
    KrMGetProfileOuterCurves(c.profile, &curves, &status);
    EXPECT_EQ(status, c.status) << c.what;
    ASSERT_EQ(curves.curves.size(), c.curves) << c.what;
    ASSERT_EQ(curves.intervals.size(), c.curves) << c.what;
    double length = 0;
    for (const QZ_INTERVAL_t &i : curves.intervals) length += i.value[1] - i.value[0];
    EXPECT_NEAR(length, c.length, 1e-9) << c.what;
  }
}

}  // namespace

}  // namespace profile_edge_samples_test
