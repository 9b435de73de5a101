// The kernel face-sweep variant of the profile-face sweep and its numbered reports.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <string>

#include "base/debug_switches.h"
#include "kernel_fixtures.h"
#include "material/face_sweep_report.h"
#include "report_fixtures.h"

namespace face_sweep_report_test {

namespace {

using namespace kfix;

// A block 100 x 60 x 20 whose top face has the corner [30, 50] x [-30, -10] imprinted: that
// face, with the front and end faces as its neighbours.
struct Corner {
  QZ_tag_t block = kbt::Block(100, 60, 20, 0, 0, 0);
  KrMProfileFacePair pair;
  TAG_LIST neighbours;
  Corner() {
    for (const auto &[p, d] : {std::pair{std::array<double, 3>{30, -40, 20}, std::array<double, 3>{0, 1, 0}},
                               std::pair{std::array<double, 3>{20, -10, 20}, std::array<double, 3>{1, 0, 0}}}) {
      const QZ_tag_t line = kbt::Line(p[0], p[1], p[2], d[0], d[1], d[2]);
      int ne = 0, nf = 0;
      QZ_tag_t *edges = nullptr, *faces = nullptr;
      EXPECT_EQ(QZ_BODY_imprint_curve(block, line, 0, 40, &ne, &edges, &nf, &faces), 0);
      QZ_MEMORY_free(edges);
      QZ_MEMORY_free(faces);
    }
    for (QZ_tag_t f : kbt::FacesAt(block, 2, 20))
      if (ktest::Box(f).coord[0] > 29) pair.face = f;
    neighbours.add(kbt::FaceAt(block, 1, -30));
    neighbours.add(kbt::FaceAt(block, 0, 50));
  }
};

const double kUp[3] = {0, 0, 1};

// The face grows by 20 x 20 x 5; its side faces on the front and end edges lie in the
// neighbours' planes.
TEST(FaceSweepWithReport, GrowsTheFaceAlongTheNeighbours) {
  Corner c;
  ASSERT_NE(c.pair.face, 0);
  ASSERT_EQ(KrMFaceSweepWithReport(c.pair, kUp, 5, c.neighbours, 0, -1, c.block, 0), 0);
  EXPECT_NEAR(Volume(c.block), 122000, 1e-6);
  ExpectValid(c.block);
  for (const auto &[axis, value] : {std::pair{1, -30.0}, std::pair{0, 50.0}}) {
    double top = 0;
    for (QZ_tag_t f : kbt::FacesAt(c.block, axis, value)) top = std::max(top, ktest::Box(f).coord[5]);
    EXPECT_NEAR(top, 25, 1e-9) << axis;
  }
}

// Under switch 3 each call writes the next numbered report with its body beside it.
TEST(FaceSweepWithReport, ReportsAreNumberedInTurn) {
  reports_test::ClearTempFolder();
  ASSERT_TRUE(TWSetDebugSwitchValue(3, 1));
  Corner first, second;
  const int a = KrMFaceSweepWithReport(first.pair, kUp, 5, first.neighbours, 0, -1, first.block, 0);
  const int b = KrMFaceSweepWithReport(second.pair, kUp, 5, second.neighbours, 0, -1, second.block, 0);
  TWSetDebugSwitchValue(3, 0);
  ASSERT_EQ(a, 0);
  ASSERT_EQ(b, 0);
  int k = -1;
  for (const std::string &f : reports_test::TempFiles())
    if (f.rfind("FaceSweep", 0) == 0 && f.size() > 13 && f.compare(f.size() - 4, 4, ".txt") == 0)
      k = k < 0 ? std::stoi(f.substr(9)) : std::min(k, std::stoi(f.substr(9)));
  ASSERT_GE(k, 0);
  const std::string next = "FaceSweep" + std::to_string(k + 1);
  const std::string text = reports_test::ReadTemp(next + ".txt");
  EXPECT_EQ(text.rfind("TARNWICK REFERENCE NUMBER : TR\n\n", 0), 0u);
  EXPECT_NE(text.find("Body File name :  " + next + "_Body.(brep)\n\n"), std::string::npos);
  EXPECT_NE(text.find("Function Called : QZ_FACE_sweep\n\n"), std::string::npos);
  EXPECT_NE(text.find("\t Path vector : 0.000000 0.000000 5.000000\n"), std::string::npos);
  EXPECT_NE(text.find("QZ_FACE_sweep success with check_result : 18100"), std::string::npos);
  bool body = false;
  for (const std::string &f : reports_test::TempFiles()) body = body || f.rfind(next + "_Body", 0) == 0;
  EXPECT_TRUE(body);
  reports_test::ClearTempFolder();
}

}  // namespace

}  // namespace face_sweep_report_test
