// The tracking record a sweep builds from the kernel's tracking: malformed entries refused with the
// record freed, the kind an entry takes from its first face or edge, caps sorted by the face they
// lie on, faces merged by the kernel followed to their survivor; the linear law of a twist; the
// face and edge tests the caps are sorted by.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <utility>
#include <vector>

#include "geomlib/geomlib_curves.h"
#include "kernel_fixtures.h"
#include "loft/parent_faces.h"
#include "loft/track_record.h"
#include "math/status_codes.h"
#include "math/tolerances.h"
#include "surfacing/sweep_tracking.h"
#include "taglist/tag_list.h"

namespace sweep_tracking_test {

namespace {

using kbt::Block;
using kbt::FaceAt;

// One kernel tracking entry, held with its arrays.
struct Entry {
  std::vector<QZ_tag_t> sources;
  std::vector<int> classes;
  std::vector<QZ_tag_t> products;
};
struct Tracking {
  explicit Tracking(std::vector<Entry> e) : entries(std::move(e)) {}
  std::vector<Entry> entries;
  std::vector<QZ_TOPOL_track_record_t> records;
  QZ_TOPOL_track_r_t View() {
    records.clear();
    for (Entry &e : entries)
      records.push_back({QZ_TOPOL_track_derive_c, int(e.sources.size()), e.sources.data(), e.classes.data(),
                         int(e.products.size()), e.products.data()});
    return {int(records.size()), records.data()};
  }
};

TEST(SweepTracking, MalformedEntriesFreeTheRecord) {
  const QZ_tag_t block = Block(10, 10, 10, 0, 0, 0);
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, block);
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, block);
  const std::vector<QZ_tag_t> vertices = kfix::Ask(QZ_BODY_ask_vertices, block);
  const Entry good{{edges[0]}, {QZ_CLASS_edge}, {faces[0]}};
  struct Case {
    const char *what;
    Entry bad;
  };
  for (const Case &c : {Case{"no sources", {{}, {}, {faces[1]}}},
                        Case{"only vertices", {{vertices[0], vertices[1]}, {QZ_CLASS_vertex, QZ_CLASS_vertex}, {faces[1]}}},
                        Case{"only null sources", {{0, 0}, {QZ_CLASS_edge, QZ_CLASS_edge}, {faces[1]}}},
                        Case{"an edge entry with a face source", {{edges[1], faces[2]}, {QZ_CLASS_edge, QZ_CLASS_face}, {faces[1]}}}}) {
    SCOPED_TRACE(c.what);
    Tracking t({good, c.bad});
    KrMLoftSweepTrackRecord *record = nullptr;
    EXPECT_EQ(TW_SWEEP_build_dependency_list(t.View(), &record, true), TW_E_FAIL);
    EXPECT_EQ(record, nullptr);
  }
  QZ_ENTITY_delete(1, &block);
}

TEST(SweepTracking, EntryKindsAndCaps) {
  // A 10 box and a sheet lying on its top: the box's top is "the cap on the section", its bottom
  // is not.
  const QZ_tag_t block = Block(10, 10, 10, 0, 0, 0);
  const QZ_tag_t sheet = kbt::SheetZ(10, 10, 0, 0, 10);
  const QZ_tag_t section = kfix::Ask(QZ_BODY_ask_faces, sheet)[0];
  const QZ_tag_t top = FaceAt(block, 2, 10), bottom = FaceAt(block, 2, 0);
  const std::vector<QZ_tag_t> sides = kbt::FacesAt(block, 0, 5);
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, sheet);
  const std::vector<QZ_tag_t> vertices = kfix::Ask(QZ_BODY_ask_vertices, sheet);
  ASSERT_EQ(sides.size(), 1u);
  Tracking t({Entry{{vertices[0], edges[0]}, {QZ_CLASS_vertex, QZ_CLASS_edge}, {sides[0]}},
              Entry{{edges[1], 0, edges[2]}, {QZ_CLASS_edge, QZ_CLASS_edge, QZ_CLASS_edge}, {sides[0], bottom}},
              Entry{{section}, {QZ_CLASS_face}, {top, bottom}}});
  KrMLoftSweepTrackRecord *record = nullptr;
  // A vertex first and an edge second: an entry of edge kind naming its edge.
  ASSERT_EQ(TW_SWEEP_build_dependency_list(t.View(), &record, true), TW_OK);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->count, 3);  // the face entry added none
  EXPECT_EQ(record->newFaces[0], sides[0]);
  ASSERT_EQ(record->originCounts[0], 1);
  EXPECT_EQ(record->origins[0][0], edges[0]);
  EXPECT_EQ(record->newFaces[2], bottom);
  ASSERT_EQ(record->originCounts[2], 2);
  EXPECT_EQ(record->origins[2][0], edges[1]);
  EXPECT_EQ(record->origins[2][1], edges[2]);
  EXPECT_EQ(record->endCaps.to_vector(), std::vector<int>{top});
  EXPECT_EQ(record->startCaps.to_vector(), std::vector<int>{bottom});
  KrMFreeLoftSweepTrackRecord(&record);
  // Without cap sorting a face entry names the section face's edges.
  ASSERT_EQ(TW_SWEEP_build_dependency_list(t.View(), &record, false), TW_OK);
  ASSERT_EQ(record->count, 5);
  EXPECT_EQ(record->originCounts[3], 4);
  EXPECT_EQ(record->startCaps.valid_count() + record->endCaps.valid_count(), 0);
  KrMFreeLoftSweepTrackRecord(&record);
  const QZ_tag_t made[2] = {block, sheet};
  QZ_ENTITY_delete(2, made);
}

TEST(SweepTracking, MergedFacesNameTheSurvivor) {
  const QZ_tag_t block = Block(10, 10, 10, 0, 0, 0);
  kbt::Imprint(FaceAt(block, 2, 10), kbt::Line(0, -5, 10, 0, 1, 0), 0, 10);
  const std::vector<QZ_tag_t> halves = kbt::FacesAt(block, 2, 10);
  ASSERT_EQ(halves.size(), 2u);
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, block);
  KrMLoftSweepTrackRecord *record = KrMNewLoftSweepTrackRecord(2);
  ASSERT_NE(record, nullptr);
  for (int i = 0; i < 2; ++i) {
    record->newFaces[i] = halves[i];
    record->originCounts[i] = 1;
    record->origins[i] = new int[1]{edges[i]};
    ++record->count;
  }
  record->startCaps.add(halves[1]);
  ASSERT_EQ(KrMAttachOwnTagAsParentFaceToAllFaces(block), 0);
  ASSERT_EQ(QZ_TOPOL_delete_redundant(block), 0);
  const std::vector<QZ_tag_t> merged = kbt::FacesAt(block, 2, 10);
  ASSERT_EQ(merged.size(), 1u);
  ASSERT_EQ(KrMReArrangeTrackingInformation(&record, block), 0);
  EXPECT_EQ(record->newFaces[0], merged[0]);
  EXPECT_EQ(record->newFaces[1], merged[0]);
  EXPECT_EQ(record->startCaps.to_vector(), std::vector<int>{merged[0]});
  EXPECT_EQ(KrMCleanUpTempParentFaceAttribs(block), 0);
  KrMFreeLoftSweepTrackRecord(&record);
  QZ_ENTITY_delete(1, &block);
}

// The law's value at the fraction f of its knot range, through the geometry library.
double LawAt(const KrMSweepLaw &law, double f) {
  TWGBCurve c;
  c.order = law.degree + 1;
  for (int i = 0; i < law.valueCount; ++i) c.points.insert(c.points.end(), {law.values[i], 0.0, 0.0});
  for (int i = 0; i < law.knotCount; ++i)
    for (int m = 0; m < law.knotMultiplicities[i]; ++m) c.knots.push_back(law.knots[i]);
  const double t0 = law.knots[0], t1 = law.knots[law.knotCount - 1];
  double p[3];
  EXPECT_EQ(TWGEvalBCurve(c, t0 + f * (t1 - t0), p), 0);
  return p[0];
}

TEST(SweepTracking, LinearTwistLawRunsFromStartToEnd) {
  KrMSweepLaw law;
  ASSERT_EQ(KrMMakeLinearLaw(&law, 0.0, 2 * tw::kPi), 0);
  ASSERT_GE(law.valueCount, 2);
  ASSERT_GE(law.knotCount, 2);
  EXPECT_EQ(law.dimension, 1);
  for (double f : {0.0, 0.25, 0.5, 0.9, 1.0}) EXPECT_NEAR(LawAt(law, f), 2 * tw::kPi * f, 1e-9) << f;
  const QZ_sweep_law_t view = law.View();
  EXPECT_EQ(view.n_law_values, law.valueCount);
  EXPECT_EQ(view.knot_type, QZ_knot_unset_c);
}

// Arrays that cannot be had: the conversion says so and the law holds no function.
TEST(SweepTracking, LawConversionReportsArraysItCannotHave) {
  TWGBCurve line;
  line.order = 2;
  line.points = {0, 0, 0, 1, 1, 0};
  line.knots = {0, 0, 1, 1};
  KrMSweepLaw law;
  ASSERT_EQ(QZ_TEST_fail_next("QZ_MEMORY_alloc", QZ_ERROR_bad_argument), 0);
  EXPECT_EQ(ConvertGBspCurveToLawCurve(&law, line), QZ_ERROR_bad_argument);
  EXPECT_EQ(law.valueCount, 0);
  EXPECT_EQ(law.knotCount, 0);
  TWGBCurve broken = line;
  broken.knots = {0, 1};
  EXPECT_EQ(ConvertGBspCurveToLawCurve(&law, broken), TW_E_INVALIDARG);
  ASSERT_EQ(ConvertGBspCurveToLawCurve(&law, line), 0);
  EXPECT_EQ(law.degree, 1);
  EXPECT_EQ(law.knotCount, 2);
  EXPECT_EQ(law.knotMultiplicities[0], 2);
}

TEST(SweepTracking, EdgeOnEdgeAndFaceOnFace) {
  const QZ_tag_t a = kbt::LineEdge(0, 0, 0, 10, 0, 0);
  const QZ_tag_t reversed = kbt::LineEdge(10, 0, 0, 0, 0, 0);
  const QZ_tag_t longer = kbt::LineEdge(-5, 0, 0, 15, 0, 0);
  const QZ_tag_t touching = kbt::LineEdge(10, 0, 0, 20, 0, 0);
  int same = -1;
  EXPECT_EQ(KrMIsEdgeOnEdge(a, reversed, &same), 1);
  EXPECT_EQ(same, 1);
  EXPECT_EQ(KrMIsEdgeOnEdge(a, longer, &same), 1);
  EXPECT_EQ(same, 0);
  EXPECT_EQ(KrMIsEdgeOnEdge(longer, a, &same), 0);
  EXPECT_EQ(KrMIsEdgeOnEdge(a, touching, &same), 0);
  // A sheet lying on the box's top (facing the other way, as a sweep's cap faces its section)
  // is tangent to it; the box's bottom is not.
  const QZ_tag_t block = Block(10, 10, 10, 0, 0, 0);
  const QZ_tag_t sheet = kbt::SheetZ(10, 10, 0, 0, 10);
  const QZ_tag_t face = kfix::Ask(QZ_BODY_ask_faces, sheet)[0];
  EXPECT_EQ(KrMIsFaceTangentToEntityAtVertex(FaceAt(block, 2, 10), face), 1);
  EXPECT_EQ(KrMIsFaceTangentToEntityAtVertex(FaceAt(block, 2, 0), face), 0);
  std::vector<QZ_tag_t> made = {block, sheet};
  for (QZ_tag_t e : {a, reversed, longer, touching}) {
    QZ_tag_t body = 0;
    QZ_EDGE_ask_body(e, &body);
    made.push_back(body);
  }
  QZ_ENTITY_delete(int(made.size()), made.data());
}

}  // namespace

}  // namespace sweep_tracking_test
