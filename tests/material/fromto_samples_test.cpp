// Face-set selection by edge samples: lines from the samples along w against the boundary curves
// of the from and the to face sets (ahead and behind, a hit within 1e-8 counted as 0), sets that
// carry a delete or keep attribute passed over, and the profile test of a one-face profile copy
// that counts only samples falling on its marked edges.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <vector>

#include "kernel_fixtures.h"
#include "material/fromto_samples.h"
#include "moniker/sm_attribute_defs.h"

namespace fromto_samples_test {

namespace {

using namespace kfix;
using kbt::FaceAt;

const double kUp[3] = {0, 0, 1};

// A record of one straight boundary edge along x at height z (x from -10 to 10, y = 0).
struct Boundary {
  explicit Boundary(double z) {
    const QZ_tag_t edge = kbt::LineEdge(-10, 0, z, 10, 0, z);
    EXPECT_EQ(QZ_EDGE_ask_body(edge, &wire), 0);
    {
      QZ_tag_t curve = 0;
      QZ_INTERVAL_t interval{};
      EXPECT_EQ(QZ_EDGE_ask_curve(edge, &curve), 0);
      EXPECT_EQ(QZ_EDGE_find_interval(edge, &interval), 0);
      record.edges.add(edge);
      record.curves.push_back(curve);
      record.intervals.push_back(interval);
    }
  }
  ~Boundary() { QZ_ENTITY_delete(1, &wire); }
  QZ_tag_t wire = 0;
  KrMBoundaryCurves record;
};

bool Crosses(const double (*samples)[3], int count, const Boundary *from, const Boundary &to) {
  bool cross = false;
  EXPECT_EQ(KrMSamplesCrossBoundaries(count, samples, from ? &from->record : nullptr, to.record, kUp, &cross), 0);
  return cross;
}

TEST(FromToSamples, ToBoundaryAheadAndFromBoundaryBehindKeepTheSet) {
  const double sample[1][3] = {{0, 0, 0}};
  Boundary ahead(20), further(30), behind(-10);
  EXPECT_TRUE(Crosses(sample, 1, nullptr, ahead));  // plane to face: the to boundary ahead
  EXPECT_FALSE(Crosses(sample, 1, nullptr, behind));
  EXPECT_TRUE(Crosses(sample, 1, &behind, ahead));
  EXPECT_FALSE(Crosses(sample, 1, &further, ahead));  // both ahead
  // A from boundary the line never meets passes the sample over.
  const double aside[1][3] = {{50, 0, 0}};
  EXPECT_FALSE(Crosses(aside, 1, &behind, ahead));
}

TEST(FromToSamples, AHitWithinTheToleranceCountsAsZero) {
  const double sample[1][3] = {{0, 0, 0}};
  Boundary touching(5e-9), behind(-10);
  QZ_tag_t line = 0;
  QZ_INTERVAL_t interval{};
  const QZ_LINE_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}}};
  ASSERT_EQ(QZ_LINE_create(&sf, &line), 0);
  interval.value[0] = -100;
  interval.value[1] = 100;
  bool hit = false;
  double range[2];
  ASSERT_EQ(KrMIntersectLineWithCurves(line, interval, touching.record, &hit, range), 0);
  EXPECT_TRUE(hit);
  EXPECT_EQ(range[0], 0.0);
  EXPECT_EQ(range[1], 0.0);
  QZ_ENTITY_delete(1, &line);
  EXPECT_FALSE(Crosses(sample, 1, nullptr, touching));   // 0 is not ahead
  EXPECT_FALSE(Crosses(sample, 1, &behind, touching));  // nor does 0 make the product negative
}

// Three candidate sets of one face each (the face y = 0 of x from -5 to 5, z from 0 to 10): one
// with a delete attribute, one with a keep attribute, one clean. The to boundary lies ahead of
// all their samples; only the clean set is selected.
TEST(FromToSamples, SetsMarkedDeleteOrKeepAreNeverSelected) {
  Boundary ahead(20);
  std::vector<QZ_tag_t> sheets, faces;
  for (int i = 0; i < 3; ++i) {
    const QZ_AXIS2_sf_t at{{{0, 0, 5}}, {{0, 1, 0}}, {{1, 0, 0}}};
    QZ_tag_t sheet = 0;
    ASSERT_EQ(QZ_BODY_create_sheet_rectangle(10, 10, &at, &sheet), 0);
    sheets.push_back(sheet);
    faces.push_back(Ask(QZ_BODY_ask_faces, sheet)[0]);
  }
  QZ_tag_t a = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(faces[0], TW_get_delete_attribute_definition(), &a), 0);
  ASSERT_EQ(QZ_ATTRIB_create_empty(faces[1], TW_get_keep_attribute_definition(), &a), 0);
  QZ_faceset_t sets[3] = {{&faces[0], 1}, {&faces[1], 1}, {&faces[2], 1}};
  QZ_BODY_identify_facesets_r_t result{};
  result.n_tool_kept = 3;
  result.tool_kept = sets;
  const KrMSampleFrame frame{{0, 0, 0}, {0, 0, 1}};
  std::vector<int> selected;
  ASSERT_EQ(KrMSelectFaceSetsBySamples(result, 0, 0, frame, nullptr, ahead.record, kUp, &selected), 0);
  EXPECT_EQ(selected, (std::vector<int>{static_cast<int>(faces[2])}));
  for (QZ_tag_t s : sheets) QZ_ENTITY_delete(1, &s);
}

// The profile copy: a 10 x 10 square on z = 0 with the keep attribute on its face. With one face
// only samples that fall on a marked edge (here y = 5) count; with two faces any sample on it.
TEST(FromToSamples, OneFaceProfileCopyCountsOnlyItsMarkedEdges) {
  const QZ_AXIS2_sf_t at{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t copy = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(10, 10, &at, &copy), 0);
  QZ_tag_t a = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(Ask(QZ_BODY_ask_faces, copy)[0], TW_get_keep_attribute_definition(), &a), 0);
  QZ_tag_t marked = 0;
  for (QZ_tag_t edge : Ask(QZ_BODY_ask_edges, copy))
    if (ktest::Box(edge).coord[1] > 4.9) marked = edge;
  ASSERT_NE(marked, 0);
  ASSERT_EQ(QZ_ATTRIB_create_empty(marked, TW_get_mark_attribute_definition(), &a), 0);
  const KrMSampleFrame frame{{0, 0, 0}, {0, 0, 1}};
  const struct {
    double point[3];
    bool hit;
  } cases[] = {{{0, 5, 40}, true}, {{0, -5, 40}, false}, {{0, 0, -7}, false}, {{20, 0, 3}, false}};
  for (const auto &k : cases) {
    SCOPED_TRACE(testing::Message() << k.point[0] << " " << k.point[1]);
    const double samples[1][3] = {{k.point[0], k.point[1], k.point[2]}};
    bool hit = false;
    ASSERT_EQ(KrMSampleProjectsIntoProfile(1, samples, copy, frame, &hit), 0);
    EXPECT_EQ(hit, k.hit);
  }
  // A second face (a square beside the first): anything on the kept face counts.
  const QZ_AXIS2_sf_t beside{{{10, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t other = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(10, 10, &beside, &other), 0);
  QZ_BODY_boolean_o_t unite{};
  ASSERT_EQ(QZ_BODY_boolean_o_m(&unite), 0);
  QZ_boolean_r_t r{};
  ASSERT_EQ(QZ_BODY_boolean_2(copy, 1, &other, &unite, nullptr, &r), 0);
  QZ_boolean_r_f(&r);
  ASSERT_EQ(Ask(QZ_BODY_ask_faces, copy).size(), 2u);
  const double inside[1][3] = {{0, 0, -7}};
  bool hit = false;
  ASSERT_EQ(KrMSampleProjectsIntoProfile(1, inside, copy, frame, &hit), 0);
  EXPECT_TRUE(hit);
  QZ_ENTITY_delete(1, &copy);
}

}  // namespace

}  // namespace fromto_samples_test
