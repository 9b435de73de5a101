// Geometry a host adds to a part for its unfold, through the exports: every record names a live
// face and the host's own entity, and a record the unfold could not have written is refused.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "sheetmetal_fixtures.h"
#include "tinsmith/zb_api.h"

namespace added_geometry_export_test {

namespace {

constexpr int32_t kFailed = 900;
constexpr double kTol = 1e-3;

struct Record {
  int32_t source, input, stored, layer;
  double interval[2];
};

std::vector<Record> RecordsOn(QZ_tag_t face) {
  int32_t *source = nullptr, *input = nullptr, *stored = nullptr, *layer = nullptr, count = 0;
  double *intervals = nullptr;
  EXPECT_EQ(ZB_api_GetAddedGeometry(face, &source, &input, &stored, &intervals, &layer, &count), 0);
  std::vector<Record> out;
  for (int i = 0; i < count; ++i)
    out.push_back({source[i], input[i], stored[i], layer[i], {intervals[2 * i], intervals[2 * i + 1]}});
  for (void *p : {static_cast<void *>(source), static_cast<void *>(input), static_cast<void *>(stored),
                  static_cast<void *>(layer), static_cast<void *>(intervals)})
    std::free(p);
  return out;
}

QZ_tag_t Line(double x, double y, double z, double dx, double dy, double dz) {
  const QZ_LINE_sf_t sf{{{{x, y, z}}, {{dx, dy, dz}}}};
  QZ_tag_t line = 0;
  EXPECT_EQ(QZ_LINE_create(&sf, &line), 0);
  return line;
}

// The line up the bracket's vertical flange, drawn by the host as a trimmed curve; and a point
// on its horizontal flange. Each record names the host's tag as its source, not the basis or the
// copy the library keeps.
TEST(AddedGeometryExports, RecordsNameTheHostsEntities) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t basis = Line(2, 5, 4, 0, 0, 1);
  QZ_TRCURVE_sf_t trim{};
  trim.basis_curve = basis;
  trim.parm_1 = 0;
  trim.parm_2 = 6;
  QZ_tag_t trimmed = 0, point = 0;
  ASSERT_EQ(QZ_TRCURVE_create(&trim, &trimmed), 0);
  const QZ_POINT_sf_t at{{{-5, 5, 0}}};
  ASSERT_EQ(QZ_POINT_create(&at, &point), 0);
  const int32_t entities[2] = {static_cast<int32_t>(trimmed), static_cast<int32_t>(point)};
  const int32_t faces[2] = {static_cast<int32_t>(l.outerFlat2), static_cast<int32_t>(l.outerFlat1)};
  ASSERT_EQ(ZB_api_AddGeometryToUnfold(l.body, kTol, entities, faces, 2), 0);

  const std::vector<Record> line = RecordsOn(l.outerFlat2), spot = RecordsOn(l.outerFlat1);
  ASSERT_EQ(line.size(), 1u);
  EXPECT_EQ(line[0].source, static_cast<int32_t>(trimmed));
  EXPECT_EQ(line[0].input, static_cast<int32_t>(l.outerFlat2));
  EXPECT_NE(line[0].stored, static_cast<int32_t>(trimmed));
  EXPECT_NEAR(line[0].interval[1] - line[0].interval[0], 6, 1e-9);
  ASSERT_EQ(spot.size(), 1u);
  EXPECT_EQ(spot[0].source, static_cast<int32_t>(point));
  EXPECT_EQ(spot[0].input, static_cast<int32_t>(l.outerFlat1));
  QZ_tag_t made[3] = {trimmed, basis, point};
  QZ_ENTITY_delete(3, made);
}

// A dead face (or one of another body, or an entity that is no geometry) is refused before
// anything is stored, and nothing of the call is read back later.
TEST(AddedGeometryExports, AddingToADeadFaceIsRefused) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t other = kfix::MakeBox();
  const QZ_tag_t line = Line(2, 5, 4, 0, 0, 1);
  QZ_tag_t point = 0;
  const QZ_POINT_sf_t at{{{-5, 5, 0}}};
  ASSERT_EQ(QZ_POINT_create(&at, &point), 0);
  QZ_tag_t deadFace = 0;  // a face of a body deleted since
  {
    QZ_tag_t gone = kfix::MakeBox();
    deadFace = kfix::Ask(QZ_BODY_ask_faces, gone).front();
    ASSERT_EQ(QZ_ENTITY_delete(1, &gone), 0);
  }
  const int32_t otherFace = static_cast<int32_t>(kfix::Ask(QZ_BODY_ask_faces, other).front());
  const struct {
    const char *name;
    int32_t entity, face;
  } rows[] = {
      {"point on a dead face", static_cast<int32_t>(point), static_cast<int32_t>(deadFace)},
      {"point on face 0", static_cast<int32_t>(point), 0},
      {"line on a face of another body", static_cast<int32_t>(line), otherFace},
      {"a face for the entity", static_cast<int32_t>(l.outerFlat1), static_cast<int32_t>(l.outerFlat1)},
      {"a dead entity", 0, static_cast<int32_t>(l.outerFlat1)},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    const snap::Part before = snap::Take(l.body);
    const QZ_tag_t since = snap::HighestTag();
    EXPECT_EQ(ZB_api_AddGeometryToUnfold(l.body, kTol, &r.entity, &r.face, 1), kFailed);
    EXPECT_EQ(snap::Diff(before, snap::Take(l.body)), "");
    EXPECT_EQ(snap::AliveSince(since), std::vector<QZ_tag_t>{});
  }
  int32_t *curves = nullptr, *faces = nullptr, *inputs = nullptr, count = -1;
  double *intervals = nullptr;
  ASSERT_EQ(ZB_api_GetAddedUnfoldedGeometry(l.body, kTol, &curves, &intervals, &faces, &inputs, &count), 0);
  EXPECT_EQ(count, 0);
  QZ_tag_t made[3] = {other, line, point};
  QZ_ENTITY_delete(3, made);
}

// A record the host writes itself must be one the unfold could have written: live faces, the
// host's point, curve or transform, stored geometry of the same kind, a curve's over a stretch of
// it, layer 0, 1 or 2.
TEST(AddedGeometryExports, SetRecordsOnlyWhatTheUnfoldCouldWrite) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const int32_t face = static_cast<int32_t>(l.outerFlat1), edge = static_cast<int32_t>(
                                                               kfix::Ask(QZ_FACE_ask_edges, l.outerFlat1).front());
  const int32_t source = static_cast<int32_t>(Line(0, 5, 0, 1, 0, 0));
  const int32_t stored = static_cast<int32_t>(Line(0, 5, 0, 1, 0, 0));
  QZ_tag_t pointTag = 0;
  const QZ_POINT_sf_t at{{{-5, 5, 0}}};
  ASSERT_EQ(QZ_POINT_create(&at, &pointTag), 0);
  const int32_t point = static_cast<int32_t>(pointTag);
  const double good[2] = {0, 5}, empty[2] = {0, 0}, reversed[2] = {5, 0}, huge[2] = {0, 1e308};
  double bits[2];
  const uint64_t pattern[2] = {0x7ff4000000000001ull, 0xfff0000000000000ull};  // a signalling NaN, -inf
  std::memcpy(bits, pattern, sizeof bits);
  const struct {
    const char *name;
    int32_t carrier, source, input, stored;
    const double *interval;
    int32_t layer;
  } rows[] = {
      {"dead carrier", 0, source, face, stored, good, 1},
      {"an edge for the carrier", edge, source, face, stored, good, 1},
      {"dead source", face, 0, face, stored, good, 1},
      {"a face for the source", face, face, face, stored, good, 1},
      {"dead input face", face, source, 0, stored, good, 1},
      {"dead stored geometry", face, source, face, 0, good, 1},
      {"a point stored for a curve", face, source, face, point, good, 1},
      {"a curve with no interval", face, source, face, stored, nullptr, 1},
      {"an empty interval", face, source, face, stored, empty, 1},
      {"a reversed interval", face, source, face, stored, reversed, 1},
      {"an interval beyond the curve", face, source, face, stored, huge, 1},
      {"an interval of random bits", face, source, face, stored, bits, 1},
      {"layer -1", face, source, face, stored, good, -1},
      {"layer 3", face, source, face, stored, good, 3},
      {"layer INT_MAX", face, source, face, stored, good, INT_MAX},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    const snap::Part before = snap::Take(l.body);
    const QZ_tag_t since = snap::HighestTag();
    EXPECT_EQ(ZB_api_SetAddedGeometry(r.carrier, r.source, r.input, r.stored, r.interval, r.layer), kFailed);
    EXPECT_EQ(snap::Diff(before, snap::Take(l.body)), "");
    EXPECT_EQ(snap::AliveSince(since), std::vector<QZ_tag_t>{});
  }
  // The sound records are kept as given.
  ASSERT_EQ(ZB_api_SetAddedGeometry(face, source, face, stored, good, 1), 0);
  ASSERT_EQ(ZB_api_SetAddedGeometry(face, point, face, point, nullptr, 2), 0);
  const std::vector<Record> kept = RecordsOn(l.outerFlat1);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].source, source);
  EXPECT_EQ(kept[0].stored, stored);
  EXPECT_EQ(kept[0].interval[1], 5);
  EXPECT_EQ(kept[1].source, point);
  EXPECT_EQ(kept[1].layer, 2);
}

}  // namespace

}  // namespace added_geometry_export_test
