// The sweep of a section along a path wire as the bead calls it: volumes of straight, mitred and
// bent tubes, the tracking record (each side face named after its section edge, the caps in the
// cap lists, merged faces followed), the kernel's refusals handed back with nothing left behind,
// and the option variants by feature type and version.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "kernel_fixtures.h"
#include "loft/naming_tables.h"
#include "loft/position_queries.h"
#include "loft/track_record.h"
#include "math/status_codes.h"
#include "math/tolerances.h"
#include "moniker/material_services.h"
#include "moniker/monikers.h"
#include "stream_capture.h"
#include "twist_probe.h"
#include "surfacing/sweep_along_wire.h"
#include "surfacing/sweep_start_vertex.h"
#include "taglist/tag_list.h"

namespace sweep_test {

namespace {

constexpr double kPi = tw::kPi;

int BodyCount() {
  QZ_tag_t partition = 0;
  QZ_SESSION_ask_curr_partition(&partition);
  return static_cast<int>(kfix::Ask(QZ_PARTITION_ask_bodies, partition).size());
}

// A 2 x 2 square sheet centred on the origin in the plane z = 0, each edge given segment id
// 10 + i.
struct Square {
  QZ_tag_t sheet = 0;
  std::vector<QZ_tag_t> edges;
};
Square MakeSquare() {
  Square s;
  s.sheet = kbt::SheetZ(2, 2, 0, 0, 0);
  s.edges = kfix::Ask(QZ_BODY_ask_edges, s.sheet);
  for (size_t i = 0; i < s.edges.size(); ++i) EXPECT_EQ(KrMMNKRAddSegmentId(0, s.edges[i], 10 + int(i), 0), 0);
  return s;
}

QZ_tag_t Arc(const std::array<double, 3> &centre, const std::array<double, 3> &axis, const std::array<double, 3> &ref,
             double r) {
  const QZ_CIRCLE_sf_t sf{{{{centre[0], centre[1], centre[2]}}, {{axis[0], axis[1], axis[2]}}, {{ref[0], ref[1], ref[2]}}},
                          r};
  QZ_tag_t c = 0;
  EXPECT_EQ(QZ_CIRCLE_create(&sf, &c), 0);
  return c;
}

// Line 20 up z, a quarter arc of radius 10 turning to +x, line 20 along +x.
QZ_tag_t BentPath() {
  const QZ_tag_t curves[3] = {kbt::Line(0, 0, 0, 0, 0, 1), Arc({10, 0, 20}, {0, 1, 0}, {-1, 0, 0}, 10),
                              kbt::Line(10, 0, 30, 1, 0, 0)};
  const QZ_INTERVAL_t bounds[3] = {{{0, 20}}, {{0, kPi / 2}}, {{0, 20}}};
  QZ_tag_t wire = 0;
  EXPECT_EQ(QZ_CURVE_make_wire_body(3, curves, bounds, &wire), 0);
  return wire;
}

struct Outcome {
  int status = -1;
  QZ_tag_t body = 0;
  KrMLoftSweepTrackRecord *record = nullptr;
  ~Outcome() { KrMFreeLoftSweepTrackRecord(&record); }
};

// The bead's call: version 0, type 58, naming on, alignment 21560.
void BeadSweep(QZ_tag_t section, QZ_tag_t path, const KrMSectionPlane *plane, Outcome *out, bool wantRecord = true) {
  int s = section;
  out->status = KrMSweepAlongWire(7, 3, 0, &s, plane, path, 0, 0, 0, 1, QZ_sweep_alignment_normal_c, &out->body,
                                  wantRecord ? &out->record : nullptr, 0, 58, 0, 0, 1, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr);
}

// The loft bind data of the face (empty when none).
std::vector<int> LoftWords(int face) {
  std::vector<KrMBindDataRecord> records;
  EXPECT_EQ(KrMGetBindData(face, &records), 0);
  for (const auto &r : records)
    if (r.bindFunction == KrMLoftAndSweepBindFunc) return r.words;
  return {};
}

TEST(SweepAlongWire, SquareAlongStraightAndMitredPaths) {
  const KrMSectionPlane plane{{0, 0, 0}, {0, 0, 1}};
  struct Case {
    const char *what;
    std::vector<std::array<double, 3>> path;
    size_t sideFaces;
  };
  for (const Case &c : {Case{"straight 50", {{0, 0, 0}, {0, 0, 50}}, 4},
                        // Along x the square's faces at y = +-1 stay in one plane round the corner and merge.
                        Case{"L 30 + 20", {{0, 0, 0}, {0, 0, 30}, {20, 0, 30}}, 6}}) {
    SCOPED_TRACE(c.what);
    const Square sq = MakeSquare();
    const QZ_tag_t path = kbt::PolylineWire(c.path);
    Outcome o;
    BeadSweep(sq.sheet, path, &plane, &o);
    ASSERT_EQ(o.status, 0);
    ASSERT_NE(o.body, 0);
    ASSERT_NE(o.record, nullptr);
    EXPECT_EQ(kfix::TypeOf(o.body), QZ_BODY_type_solid_c);
    EXPECT_NEAR(kfix::Volume(o.body), 200.0, 1e-6);
    kfix::ExpectValid(o.body);
    const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, o.body);
    EXPECT_EQ(faces.size(), c.sideFaces + 2);
    // Both caps are in the cap lists, every other face in the record naming one section edge.
    EXPECT_EQ(o.record->startCaps.valid_count() + o.record->endCaps.valid_count(), 2);
    TAG_LIST sides;
    for (int i = 0; i < o.record->count; ++i) {
      ASSERT_EQ(o.record->originCounts[i], 1);
      const int edge = o.record->origins[i][0];
      const int face = o.record->newFaces[i];
      EXPECT_TRUE(kbt::Contains(faces, face)) << "entry " << i << " names a face merged away";
      EXPECT_TRUE(kbt::Contains(sq.edges, edge));
      sides.add(face);
      // The face's name is its section edge's segment id, and only that.
      const int segment = 10 + int(std::find(sq.edges.begin(), sq.edges.end(), edge) - sq.edges.begin());
      EXPECT_EQ(LoftWords(face), (std::vector<int>{1, 1, segment})) << "face " << face;
    }
    EXPECT_EQ(size_t(sides.valid_count()), c.sideFaces);
    for (const TAG_LIST *caps : {&o.record->startCaps, &o.record->endCaps})
      for (int f : caps->to_vector()) {
        EXPECT_TRUE(kbt::Contains(faces, f));
        EXPECT_LT(sides.find(f), 0);
      }
    const QZ_tag_t made[3] = {o.body, sq.sheet, path};
    QZ_ENTITY_delete(3, made);
  }
}

TEST(SweepAlongWire, CircleAlongLineArcLine) {
  const QZ_AXIS2_sf_t at{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t disc = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_circle(1.0, &at, &disc), 0);
  const std::vector<QZ_tag_t> circle = kfix::Ask(QZ_BODY_ask_edges, disc);
  ASSERT_EQ(circle.size(), 1u);
  ASSERT_EQ(KrMMNKRAddSegmentId(0, circle[0], 21, 0), 0);
  const QZ_tag_t path = BentPath();
  const KrMSectionPlane plane{{0, 0, 0}, {0, 0, 1}};
  Outcome o;
  BeadSweep(disc, path, &plane, &o);
  ASSERT_EQ(o.status, 0);
  EXPECT_NEAR(kfix::Volume(o.body), kPi * (40 + 5 * kPi), 1e-3);  // 175.012
  ASSERT_NE(o.record, nullptr);
  ASSERT_GT(o.record->count, 0);
  for (int i = 0; i < o.record->count; ++i) {
    ASSERT_EQ(o.record->originCounts[i], 1);
    EXPECT_EQ(o.record->origins[i][0], circle[0]);
    EXPECT_EQ(LoftWords(o.record->newFaces[i]), (std::vector<int>{1, 1, 21}));
  }
  const QZ_tag_t made[3] = {o.body, disc, path};
  QZ_ENTITY_delete(3, made);
}

// A refusal of the kernel is handed back (or turned into 3) and nothing is written or left.
TEST(SweepAlongWire, KernelRefusalsLeaveNothing) {
  const KrMSectionPlane plane{{0, 0, 0}, {0, 0, 1}};
  for (const auto &[refusal, expected] : {std::pair{21582, 21582}, std::pair{21581, 3}, std::pair{21583, 21583}}) {
    SCOPED_TRACE(refusal);
    const Square sq = MakeSquare();
    const QZ_tag_t path = kbt::PolylineWire({{0, 0, 0}, {0, 0, 50}});
    const int before = BodyCount();
    ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_make_swept_body:status", refusal), 0);
    Outcome o;
    BeadSweep(sq.sheet, path, &plane, &o);
    EXPECT_EQ(o.status, expected);
    EXPECT_EQ(o.body, 0);
    EXPECT_EQ(o.record, nullptr);
    EXPECT_EQ(BodyCount(), before);
    const QZ_tag_t made[2] = {sq.sheet, path};
    QZ_ENTITY_delete(2, made);
  }
}

// A step after the kernel's sweep that fails: the swept body is not handed out and not left.
TEST(SweepAlongWire, LaterFailureDeletesTheSweptBody) {
  const KrMSectionPlane plane{{0, 0, 0}, {0, 0, 1}};
  const Square sq = MakeSquare();
  const QZ_tag_t path = kbt::PolylineWire({{0, 0, 0}, {0, 0, 50}});
  const int before = BodyCount();
  ASSERT_EQ(QZ_TEST_fail_next("QZ_TOPOL_delete_redundant", QZ_ERROR_bad_argument), 0);
  Outcome o;
  BeadSweep(sq.sheet, path, &plane, &o);
  EXPECT_EQ(o.status, QZ_ERROR_bad_argument);
  EXPECT_EQ(o.body, 0);
  EXPECT_EQ(BodyCount(), before);
  const QZ_tag_t made[2] = {sq.sheet, path};
  QZ_ENTITY_delete(2, made);
}

TEST(SweepAlongWire, WithoutRecordOutTheRecordIsNotHandedOut) {
  const KrMSectionPlane plane{{0, 0, 0}, {0, 0, 1}};
  const Square sq = MakeSquare();
  const QZ_tag_t path = kbt::PolylineWire({{0, 0, 0}, {0, 0, 50}});
  Outcome o;
  BeadSweep(sq.sheet, path, &plane, &o, false);
  EXPECT_EQ(o.status, 0);
  EXPECT_NEAR(kfix::Volume(o.body), 200.0, 1e-6);
  const QZ_tag_t made[3] = {o.body, sq.sheet, path};
  QZ_ENTITY_delete(3, made);
}

// Every variant sweeps the same square into the same solid: the start vertex by each search,
// both kernel calls, with and without the merge of redundant faces.
TEST(SweepAlongWire, EveryVariantSweepsTheSquare) {
  const KrMSectionPlane plane{{0, 0, 0}, {0, 0, 1}};
  for (const auto &[v, t, withPlane] : {std::tuple{0u, 58, false}, std::tuple{19u, 21, true}, std::tuple{19u, 21, false},
                                       std::tuple{4u, 88, true}, std::tuple{1u, 109, true}, std::tuple{17u, 47, true},
                                       std::tuple{7u, 22, false}, std::tuple{31u, 106, true}}) {
    SCOPED_TRACE(std::to_string(v) + ", " + std::to_string(t) + (withPlane ? ", plane" : ""));
    const Square sq = MakeSquare();
    const QZ_tag_t path = kbt::PolylineWire({{0, 0, 0}, {0, 0, 30}, {20, 0, 30}});
    int s = sq.sheet, body = 0;
    const int status = KrMSweepAlongWire(7, 3, 0, &s, withPlane ? &plane : nullptr, path, 0, 0, 0, 1,
                                         QZ_sweep_alignment_normal_c, &body, nullptr, v, t, 0, 0, 1, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(status, 0);
    EXPECT_NEAR(kfix::Volume(body), 200.0, 1e-6);
    const QZ_tag_t made[3] = {body, sq.sheet, path};
    QZ_ENTITY_delete(3, made);
  }
}

// The section (a 2 x 2 square) swept 50 up z with a twist law: every point of its side edges has
// turned about the path by the law's angle there, straight from the start angle to the end angle;
// the section keeps its area (volume 200). A linear scale 1 to 2 about its centre: 4 x 50 x 7 / 3.
TEST(SweepAlongWire, LawsRunLinearlyAlongAnOpenPath) {
  const KrMSectionPlane plane{{0, 0, 0}, {0, 0, 1}};
  struct Case {
    const char *what;
    KrMSweepLawSpec laws;
    double turn, volume;
  };
  const Case cases[] = {
      {"one turn, 0 to 2 pi", {0, 1, 1, KrMSweepTwistTurns, 1, 0, 0, 0}, 2 * kPi, 200},
      {"angles 0 to -pi", {0, 1, 1, KrMSweepTwistAngles, 0, 0, -kPi, 0}, -kPi, 200},
      {"a turn each 25 of the path's 50", {0, 1, 1, KrMSweepTwistTurnsPerLength, 1, 0, 0, 25}, 4 * kPi, 200},
      {"scale 1 to 2, no twist", {KrMSweepScaleLinear, 1, 2, 0, 0, 0, 0, 0}, 0, 4 * 50 * 7 / 3.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Square sq = MakeSquare();
    const QZ_tag_t path = kbt::PolylineWire({{0, 0, 0}, {0, 0, 50}});
    int s = sq.sheet, body = 0;
    const int status = KrMSweepAlongWire(7, 3, 0, &s, &plane, path, 0, 0, 0, 1, QZ_sweep_alignment_normal_c, &body,
                                         nullptr, 19, 21, 0, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, &c.laws);
    ASSERT_EQ(status, 0);
    kfix::ExpectValid(body);
    EXPECT_NEAR(kfix::Volume(body), c.volume, 1e-3);
    if (c.turn != 0) {
      double radius = 0;
      int sides = 0;
      const auto law = [](double z, const void *turn) { return *static_cast<const double *>(turn) * z / 50; };
      EXPECT_LT(kfix::WorstTwistAboutZ(body, law, &c.turn, std::sqrt(2.0), &radius, &sides), 1e-4);
      EXPECT_LT(radius, 1e-4);
      EXPECT_EQ(sides, 4);
    }
    const QZ_tag_t made[3] = {body, sq.sheet, path};
    QZ_ENTITY_delete(3, made);
  }
}

// The law's arrays cannot be had: the sweep fails with the kernel's answer and leaves nothing.
TEST(SweepAlongWire, ALawThatCannotBeMadeFailsTheSweep) {
  const KrMSectionPlane plane{{0, 0, 0}, {0, 0, 1}};
  const Square sq = MakeSquare();
  const QZ_tag_t path = kbt::PolylineWire({{0, 0, 0}, {0, 0, 50}});
  const KrMSweepLawSpec laws{0, 1, 1, KrMSweepTwistTurns, 1, 0, 0, 0};
  const int before = BodyCount();
  ASSERT_EQ(QZ_TEST_fail_next("QZ_MEMORY_alloc", QZ_ERROR_bad_argument), 0);
  int s = sq.sheet, body = 0;
  EXPECT_EQ(KrMSweepAlongWire(7, 3, 0, &s, &plane, path, 0, 0, 0, 1, QZ_sweep_alignment_normal_c, &body, nullptr, 19,
                              21, 0, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &laws),
            QZ_ERROR_bad_argument);
  EXPECT_EQ(body, 0);
  EXPECT_EQ(BodyCount(), before);
  const QZ_tag_t made[2] = {sq.sheet, path};
  QZ_ENTITY_delete(2, made);
}

TEST(SweepAlongWire, FromToIsNotProvided) {
  CTWStreamCapture out(1);
  EXPECT_EQ(KrMSweepAlongWireFromTo(), 3);
  EXPECT_EQ(out.Text(), "Failed in sweep : KrMSweepAlongWireFromTo\n");
}

TEST(SweepAlongWire, StartVertexWithThreeEdgesIsNonManifold) {
  const QZ_tag_t block = kbt::Block(10, 10, 10, 0, 0, 0);
  const std::vector<QZ_tag_t> corners = kfix::Ask(QZ_BODY_ask_vertices, block);
  ASSERT_FALSE(corners.empty());
  CTWStreamCapture out(1);
  EXPECT_EQ(OrientTracePath(corners[0]), 3);
  EXPECT_EQ(out.Text(), "Non-Manifold wire since found more than 2 edges at the start vertex : \n");
  QZ_ENTITY_delete(1, &block);
}

TEST(SweepAlongWire, OptionVariantsByTypeAndVersion) {
  struct Case {
    unsigned v;
    int t;
    int update;
    double tolerance;
    bool flag1, flag2;
  };
  for (const Case &c : {Case{0, 58, 22210, 1e-5, false, false}, Case{4, 21, 22211, 1e-6, true, false},
                        Case{6, 21, 22212, 1e-6, true, true}, Case{7, 21, 22213, 1e-6, true, true},
                        Case{2, 21, 22210, 1e-5, false, false}, Case{17, 47, 22213, 1e-6, true, true},
                        Case{5, 109, 22211, 1e-6, true, false}}) {
    SCOPED_TRACE(std::to_string(c.v) + ", " + std::to_string(c.t));
    const KrMSweepVariant got = KrMSelectSweepVariant(c.v, c.t);
    EXPECT_EQ(got.update, c.update);
    EXPECT_EQ(got.tolerance, c.tolerance);
    EXPECT_EQ(got.flag1, c.flag1);
    EXPECT_EQ(got.flag2, c.flag2);
  }
  for (const auto &[v, t, second] : {std::tuple{19u, 21, true}, std::tuple{4u, 88, true}, std::tuple{3u, 88, false},
                                     std::tuple{18u, 21, false}, std::tuple{0u, 58, false}, std::tuple{19u, 106, true}})
    EXPECT_EQ(KrMUsesSecondSweepCall(v, t), second) << v << ", " << t;
}

}  // namespace

}  // namespace sweep_test
