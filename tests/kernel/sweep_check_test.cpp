// The local check of a straight sweep of one plane face reads the profile face and the solid's
// sense instead of the whole result: each row is swept both ways (that check, and the whole check
// with the general paths forced) and must come out the same, sound or refused.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <cmath>
#include <functional>
#include <vector>

#include "kernel_fixtures.h"

namespace sweep_check_test {

namespace {

QZ_tag_t Polygon(const std::vector<QZ_VECTOR_t> &points) {
  QZ_BODY_sheet_planar_o_t o{};
  o.o_t_version = 1;
  o.plane.location = {{0, 0, 0}};
  o.plane.axis = {{0, 0, 1}};
  QZ_tag_t sheet = 0;
  if (QZ_BODY_create_sheet_planar(static_cast<int>(points.size()), points.data(), &o, &sheet)) return 0;
  return sheet;
}

QZ_tag_t Rectangle() { return kfix::MakeSheetRectangle(); }

QZ_tag_t Disc() {
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_circle(1, nullptr, &sheet), 0);
  return sheet;
}

struct Row {
  const char *what;
  std::function<QZ_tag_t()> profile;
  QZ_VECTOR_t path;
  int check;      // the local check's verdict
  double volume;  // when sound; 0 to skip
};

struct Swept {
  int error = -1, check = 0, type = 0, faces = 0;
  double volume = 0;
};

Swept Sweep(const Row &row, bool general) {
  Swept out;
  const QZ_tag_t sheet = row.profile();
  EXPECT_NE(sheet, 0) << row.what;
  if (!sheet) return out;
  QZ_TEST_general_paths_only(general ? QZ_LOGICAL_true : QZ_LOGICAL_false);
  out.error = QZ_BODY_sweep(sheet, &row.path, QZ_LOGICAL_true, nullptr, nullptr, nullptr, &out.check);
  QZ_TEST_general_paths_only(QZ_LOGICAL_false);
  EXPECT_EQ(QZ_BODY_ask_type(sheet, &out.type), 0);
  out.faces = static_cast<int>(kfix::Ask(QZ_BODY_ask_faces, sheet).size());
  if (out.type == QZ_BODY_type_solid_c) out.volume = kfix::Volume(sheet);
  QZ_tag_t doomed = sheet;
  QZ_ENTITY_delete(1, &doomed);
  return out;
}

TEST(SweepCheck, APlaneFaceSweptAcrossItsPlaneIsJudgedAsTheWholeCheckJudgesIt) {
  const double pi = std::acos(-1.0);
  const std::vector<QZ_VECTOR_t> ell = {{{0, 0, 0}}, {{6, 0, 0}}, {{6, 2, 0}}, {{2, 2, 0}}, {{2, 5, 0}}, {{0, 5, 0}}};
  const Row rows[] = {
      {"rectangle up", Rectangle, {{0, 0, 2}}, QZ_local_check_ok_c, 80},
      {"rectangle down", Rectangle, {{0, 0, -2}}, QZ_local_check_ok_c, 80},
      {"rectangle leaning", Rectangle, {{3, -1, 2}}, QZ_local_check_ok_c, 80},
      {"disc up", Disc, {{0, 0, 3}}, QZ_local_check_ok_c, 3 * pi},
      // Its sides are swept surfaces, whose volume the mass properties integrate to about 1e-6.
      {"disc leaning far", Disc, {{5, 5, 0.5}}, QZ_local_check_ok_c, 0},
      {"ell up", [&] { return Polygon(ell); }, {{0, 0, 1.5}}, QZ_local_check_ok_c, 1.5 * 18},
      // Too near the plane for the face alone to vouch for the solid: the whole check judges.
      {"rectangle grazing", Rectangle, {{5, 0, 1e-6}}, 0, 0},
      // A face whose boundary crosses itself: refused both ways.
      {"bow tie up", [] { return kfix::ReceiveBody(KERNEL_TEST_DATA "/bow_tie_sheet.brep"); }, {{0, 0, 1}},
       QZ_local_check_failed_c, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    const Swept direct = Sweep(row, false), general = Sweep(row, true);
    EXPECT_EQ(direct.error, 0);
    EXPECT_EQ(direct.error, general.error);
    EXPECT_EQ(direct.check, general.check);
    EXPECT_EQ(direct.type, general.type);
    EXPECT_EQ(direct.faces, general.faces);
    EXPECT_NEAR(direct.volume, general.volume, 1e-9 * std::max(1.0, general.volume));
    if (row.check) {
      EXPECT_EQ(direct.check, row.check);
    }
    if (row.volume > 0) {
      EXPECT_NEAR(direct.volume, row.volume, 1e-9 * row.volume);
    }
  }
}

}  // namespace

}  // namespace sweep_check_test
