/*
 * Exercises the export that reads the bend lines stored on a face and returns them as polylines
 * clipped to it. PutGraphicBend writes the attribute directly through the kernel, the export reads
 * it back, and Polylines receives the arrays and releases them when it leaves scope. The first
 * test also compares the body before and after, since reading must not alter it. The other two
 * cover tags that are refused and a face without lines, where no arrays may come back.
 */
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "model_snapshot.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal_fixtures.h"
#include "tinsmith/zb_api.h"

namespace graphic_bend_export_test {

namespace {

// Graphic bend lines on the face: n lines from starts[i] to ends[i].
void PutGraphicBend(QZ_tag_t face, const std::vector<QZ_VECTOR_t> &starts, const std::vector<QZ_VECTOR_t> &ends) {
  int def = 0;
  ASSERT_EQ(KrMGetGraphicBendAttributeDef(&def), 0);
  QZ_tag_t a = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(face, def, &a), 0);
  const int ints[7] = {1, 1, 0, int(starts.size()), 1, 0, 0};
  ASSERT_EQ(QZ_ATTRIB_set_ints(a, 0, 7, ints), 0);
  // Field 2 holds all starts and then all ends, so line i pairs vector i with vector i + n. Two
  // lines are stored as s0, s1, e0, e1, which matches the count of 2 in ints[3].
  std::vector<QZ_VECTOR_t> points = starts;
  points.insert(points.end(), ends.begin(), ends.end());
  ASSERT_EQ(QZ_ATTRIB_set_vectors(a, 2, int(points.size()), points.data()), 0);
}

// Owns the two arrays the export hands out. They start null, so the destructor also checks that
// freeing nothing answers 0, and it still runs when an ASSERT leaves the test early. Do not copy
// one, or the arrays are freed twice.
struct Polylines {
  int32_t count = 0, fromOther = 0;
  int32_t *pointCounts = nullptr;
  double *points = nullptr;
  ~Polylines() { EXPECT_EQ(ZB_api_freeBendCurvesData((void **)&pointCounts, (void **)&points), 0); }
};

TEST(GraphicBendExport, LinesAcrossAFaceGiveTheirClippedPolylinesAndTheModelStays) {
  struct Case {
    const char *what;
    bool hole;
    double xs[2];
    int lines;
    int polylines;
  };
  for (const Case &c : {Case{"two lines across the face", false, {-10, 10}, 2, 2},
                        Case{"one line over a hole", true, {0, 0}, 1, 2}}) {
    smfix::Plate plate = smfix::MakePlate(50, 30, 1);
    if (c.hole) {
      QZ_tag_t pin = 0;
      // The pin has radius 5 and runs from z = -1 to z = 2, past the face at z = 1, so the cut
      // opens the face itself.
      QZ_AXIS2_sf_t at{{{0, 0, -1}}, {{0, 0, 1}}, {{1, 0, 0}}};
      ASSERT_EQ(QZ_BODY_create_solid_cyl(5, 3, &at, &pin), 0);
      ASSERT_EQ(QZ_TEST_boolean(plate.body, 1, &pin, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
    }
    std::vector<QZ_VECTOR_t> starts, ends;
    for (int i = 0; i < c.lines; ++i) {
      starts.push_back(QZ_VECTOR_t{{c.xs[i], -20, 1}});
      ends.push_back(QZ_VECTOR_t{{c.xs[i], 20, 1}});
    }
    PutGraphicBend(plate.top, starts, ends);
    // Taken after the cut and the attribute, so that both belong to the baseline.
    const snap::Part before = snap::Take(plate.body);
    const QZ_tag_t since = snap::HighestTag();
    Polylines out;
    const int32_t face = plate.top;
    ASSERT_EQ(ZB_api_getGraphicBendDataFromFace(&face, 0, &out.fromOther, &out.count, &out.pointCounts, &out.points), 0)
        << c.what;
    ASSERT_EQ(out.count, c.polylines) << c.what;
    double length = 0;
    // Points lie packed as x, y, z, so polyline i takes 3 * pointCounts[i] doubles. With two
    // points each, p[0] and p[3] are the x values, equal because the lines run along y, and p[4] -
    // p[1] is the length.
    const double *p = out.points;
    for (int i = 0; i < out.count; ++i) {
      EXPECT_EQ(out.pointCounts[i], 2) << c.what;
      EXPECT_NEAR(p[0], p[3], 1e-9);
      length += std::fabs(p[4] - p[1]);
      p += 3 * out.pointCounts[i];
    }
    // Clipped to the face: 30 across, less the hole's 10.
    EXPECT_NEAR(length, c.hole ? 20 : 60, 1e-6) << c.what;
    EXPECT_EQ(out.fromOther, 0);
    EXPECT_EQ(snap::Diff(before, snap::Take(plate.body)), "") << c.what;
    EXPECT_TRUE(snap::AliveSince(since).empty()) << c.what;
  }
}

// The face argument names a live face: an edge or the body of the plate, the partition, a
// deleted face or INT_MIN answer 900 with no arrays handed out.
TEST(GraphicBendExport, TheFaceArgumentIsALiveFace) {
  smfix::Plate plate = smfix::MakePlate(50, 30, 1);
  QZ_tag_t partition = 0, edge = 0;
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  ASSERT_EQ(QZ_BODY_ask_first_edge(plate.body, &edge), 0);
  smfix::Plate other = smfix::MakePlate(10, 10, 1);
  const QZ_tag_t deadFace = other.top;
  ASSERT_EQ(QZ_ENTITY_delete(1, &other.body), 0);
  for (const int32_t tag : {static_cast<int32_t>(edge), static_cast<int32_t>(plate.body),
                            static_cast<int32_t>(partition), static_cast<int32_t>(deadFace), INT_MIN}) {
    for (const int32_t otherLayer : {0, 1}) {
      SCOPED_TRACE(std::to_string(tag) + (otherLayer ? " or its other layer" : ""));
      Polylines out;
      // Preset so that the 0 expected below can only come from the export.
      out.count = 7;
      EXPECT_EQ(ZB_api_getGraphicBendDataFromFace(&tag, otherLayer, &out.fromOther, &out.count, &out.pointCounts,
                                                  &out.points),
                900);
      EXPECT_EQ(out.count, 0);
      EXPECT_TRUE(!out.pointCounts && !out.points);
    }
  }
}

TEST(GraphicBendExport, AFaceWithoutLinesGivesNoPolylines) {
  smfix::Plate plate = smfix::MakePlate(50, 30, 1);
  Polylines out;
  out.count = 7;  // whatever the host's variable held before
  const int32_t face = plate.top;
  ASSERT_EQ(ZB_api_getGraphicBendDataFromFace(&face, 0, &out.fromOther, &out.count, &out.pointCounts, &out.points), 0);
  EXPECT_EQ(out.count, 0);
  EXPECT_EQ(out.pointCounts, nullptr);
  EXPECT_EQ(out.points, nullptr);
}

}  // namespace

}  // namespace graphic_bend_export_test
