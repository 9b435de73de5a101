// The replace-surfaces input dump of the profile-face sweep, written under debug switch 3.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <string>

#include "base/debug_switches.h"
#include "kernel_fixtures.h"
#include "material/face_sweep_debug.h"
#include "os/os.h"
#include "report_fixtures.h"

namespace face_sweep_debug_test {

namespace {

using namespace kfix;

// The plane is created on its own, not taken from a face, so it belongs to no body. A failed
// creation is reported but does not stop the test, and the tag then returned may still be 0.
QZ_tag_t FreePlane(double z) {
  const QZ_PLANE_sf_t sf{{{{0, 0, z}}, {{0, 0, 1}}, {{1, 0, 0}}}};
  QZ_tag_t plane = 0;
  EXPECT_EQ(QZ_PLANE_create(&sf, &plane), 0);
  return plane;
}

// Faces by identifier; the body's own surface by identifier, the two orphan surfaces by the
// names of the sheets saved for them. Without switch 3 nothing is written.
TEST(ReplaceSurfsInput, WrittenOnlyUnderSwitchThree) {
  const QZ_tag_t block = kbt::Block(10, 10, 10, 0, 0, 0);
  // The block spans -5 to 5 in x and y and 0 to 10 in z, so these are three of its side faces; the
  // top face lends its surface below.
  const QZ_tag_t faces[3] = {kbt::FaceAt(block, 0, 5), kbt::FaceAt(block, 0, -5), kbt::FaceAt(block, 1, 5)};
  QZ_tag_t own = 0;
  ASSERT_EQ(QZ_FACE_ask_surf(kbt::FaceAt(block, 2, 10), &own), 0);
  // The block's own surface sits between the two free planes, which shows that sheet names count
  // only the orphans: the plane at index 2 becomes surf_sheet_2, not surf_sheet_3.
  const QZ_tag_t surfaces[3] = {FreePlane(3), own, FreePlane(4)};
  // Files left by an earlier test would fail the check for an empty folder.
  reports_test::ClearTempFolder();
  EXPECT_EQ(KrMWriteReplaceSurfsInput(3, surfaces, 1e-8, 1, faces), 0);
  EXPECT_TRUE(reports_test::TempFiles().empty());

  ASSERT_TRUE(TWSetDebugSwitchValue(3, 1));
  const int written = KrMWriteReplaceSurfsInput(3, surfaces, 1e-8, 1, faces);
  // The switch goes off before the status is asserted, because a failing ASSERT leaves the test at
  // once and would keep the dump on for later tests.
  TWSetDebugSwitchValue(3, 0);
  ASSERT_EQ(written, 0);
  const std::string text = reports_test::ReadTemp("replace_surfs.txt");
  using reports_test::Id;
  // Two spaces follow each identifier, the last one included.
  const std::string ids = "Face identifiers: " + std::to_string(Id(faces[0])) + "  " + std::to_string(Id(faces[1])) +
                          "  " + std::to_string(Id(faces[2])) + "  \n\n\n";
  EXPECT_NE(text.find(ids), std::string::npos) << text;
  const std::string replacements = "Replacement surface identifiers/filenames: \"surf_sheet_1\"  " +
                                   std::to_string(Id(own)) + "  \"surf_sheet_2\"  \n\n\n";
  EXPECT_NE(text.find(replacements), std::string::npos) << text;
  EXPECT_NE(text.find("Target filename: \"rep_surf_body\"\n"), std::string::npos);
  EXPECT_NE(text.find("Number of target faces to replace surfs: 3\n"), std::string::npos);
  // The tolerance 1e-8 appears in exponent form, and the 1 passed after it as the logical name.
  EXPECT_NE(text.find("Tolerance:  1.000000e-08\n\n\nLocal check:  QZ_LOGICAL_true\n\n\n"), std::string::npos);
  EXPECT_NE(text.find("Corvex DLL version:  " + reports_test::VersionText() + "\n"), std::string::npos);
  int sheets = 0;
  // A match at position 0 is a prefix test that adds 0 or 1, whatever the file's extension.
  for (const std::string &f : reports_test::TempFiles()) sheets += f.rfind("surf_sheet_", 0) == 0;
  EXPECT_EQ(sheets, 2);
  reports_test::ClearTempFolder();
}

// The feature report header: reference, kernel version, body file name and feature text.
TEST(FeatureReportHeader, WritesItsFourLines) {
  reports_test::ClearTempFolder();
  std::string path;
  ASSERT_TRUE(TWOsMakeTempFilePath("header.txt", &path));
  KrMWriteFeatureReportHeader(path.c_str(), "AMRM Features");
  // Equality over the whole text also proves that nothing follows the feature line; the body file
  // name stays blank.
  EXPECT_EQ(reports_test::ReadTemp("header.txt"), "TARNWICK REFERENCE NUMBER : TR\n\nCORVEX DLL VERSION : " +
                                                      reports_test::VersionText() +
                                                      "\n\nCORVEX BODY FILE NAME : \n\nFEATURE : AMRM Features\n\n");
  reports_test::ClearTempFolder();
}

}  // namespace

}  // namespace face_sweep_debug_test
