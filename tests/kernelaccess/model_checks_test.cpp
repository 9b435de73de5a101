// Rollback to a mark, edge convexity, version-dependent options and code helpers.
#include "kernelaccess/model_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <cstring>

#include "base/debug_switches.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/version_options.h"

namespace model_checks_test {

namespace {

// A box made after the mark is the probe: it stays alive while no rollback happens and is dead
// after one.
TEST(PmarkGoto, RollsBackUnlessAtTheCurrentMark) {
  QZ_tag_t partition = 0, mark = 0;
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  ASSERT_EQ(QZ_PARTITION_make_pmark(partition, &mark), 0);
  // Nothing changed since the mark: no rollback, so an armed failure of the goto stays armed.
  QZ_TEST_fail_next("QZ_PMARK_goto", 926);
  EXPECT_EQ(TWPmarkGoto(mark, 0), 0);
  // The failure was not used up, so it has to be dropped here or the real rollback further down
  // would fail with 926.
  QZ_TEST_clear_failures();
  const int box = kfix::MakeBox();
  EXPECT_EQ(TWPmarkGoto(mark, 1), 0);  // bit 0: never roll back to the current mark
  QZ_logical_t alive = 0;
  QZ_ENTITY_is(box, &alive);
  EXPECT_TRUE(alive);
  EXPECT_EQ(TWPmarkGoto(mark, 0), 0);
  QZ_ENTITY_is(box, &alive);
  EXPECT_FALSE(alive);
  EXPECT_EQ(TWPmarkGoto(0, 0), QZ_ERROR_not_an_entity);
  // Deleted last, since each call above needs the mark.
  QZ_PMARK_delete(mark);
}

TEST(EdgeConvexity, BoxIsConvexAndLShapeHasOneConcaveEdge) {
  const int box = kfix::MakeBox();
  const int l = kfix::MakeLSolid();
  int sheet = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(4, 4, nullptr, &sheet), 0);
  int kind = 0;
  int edge = 0;
  QZ_BODY_ask_first_edge(box, &edge);
  EXPECT_EQ(TWFindEdgeConvexity(edge, &kind), 0);
  EXPECT_EQ(kind, TWConvexityConvex);
  // The L-shape's inner corner edge is concave.
  int concave = 0;
  for (int e : kfix::Ask(QZ_BODY_ask_edges, l)) {
    int k = 0;
    ASSERT_EQ(TWFindEdgeConvexity(e, &k), 0);
    // The comparison counts as 1 or 0, so this adds up the concave edges.
    concave += k == TWConvexityConcave;
  }
  EXPECT_EQ(concave, 1);
  QZ_tag_t all[] = {box, l, sheet};
  QZ_ENTITY_delete(3, all);
}

// A block 10 wide and 10 high with a half cylinder of radius 5 on top: the cylinder meets both
// sides tangentially along the lines x = +-5, z = 10, which are smooth edges.
TEST(EdgeConvexity, TangentEdgeIsSmooth) {
  const QZ_tag_t block = kfix::MakeBox(10, 20, 10);
  // The axis lies in the block's top plane and runs from y = -10 over the block's full length of
  // 20. The lower half of the cylinder is thus inside the block and only the upper half shows.
  QZ_AXIS2_sf_t along_y{{{0, -10, 10}}, {{0, 1, 0}}, {{1, 0, 0}}};
  QZ_tag_t cyl = 0;
  ASSERT_EQ(QZ_BODY_create_solid_cyl(5, 20, &along_y, &cyl), 0);
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  ASSERT_EQ(QZ_BODY_unite_bodies(block, 1, &cyl, &n, &bodies), 0);
  // Only the array is freed; the united body goes on under the block's tag, which is used below.
  QZ_MEMORY_free(bodies);
  int tangent = 0, smooth = 0;
  for (int e : kfix::Ask(QZ_BODY_ask_edges, block)) {
    QZ_BOX_t b;
    ASSERT_EQ(QZ_TOPOL_find_box(e, &b), 0);
    // Elements 0 to 2 are the low corner and 3 to 5 the high one. The line at x = -5 has both x
    // values at -5 and both z values at 10, while an end arc spans x from -5 to 5 and is passed
    // over.
    const bool onSideLine = std::fabs(std::fabs(b.coord[0]) - 5) < 1e-6 && std::fabs(b.coord[3] - b.coord[0]) < 1e-6 &&
                            std::fabs(b.coord[2] - 10) < 1e-6 && std::fabs(b.coord[5] - 10) < 1e-6;
    if (!onSideLine) continue;
    ++tangent;
    int kind = 0;
    ASSERT_EQ(TWFindEdgeConvexity(e, &kind), 0);
    smooth += kind == TWConvexitySmooth;
  }
  // Counted apart from the smooth ones, so a filter that finds no edge is told from an edge
  // classified wrongly.
  EXPECT_EQ(tangent, 2);
  EXPECT_EQ(smooth, 2);
  QZ_ENTITY_delete(1, &block);
}

// A sheet's boundary edge has a face on one side only, so there is no angle to judge: the function
// returns its own code and leaves kind as it was.
TEST(EdgeConvexity, LaminarEdgeNeedsTwoFaces) {
  int sheet = 0, edge = 0, kind = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(4, 4, nullptr, &sheet), 0);
  QZ_BODY_ask_first_edge(sheet, &edge);
  EXPECT_EQ(TWFindEdgeConvexity(edge, &kind), TW_NO_FIN_ON_FACE);
  EXPECT_EQ(kind, 0);
  QZ_ENTITY_delete(1, &sheet);
}

TEST(VersionOptions, ContextSetsTheOverriddenWords) {
  // The same feature type can give different words by version: 53 at version 1 sets the thicken
  // word to 23320, and at version 2 leaves all of them alone. Version -1 of type 19 gives 22523
  // for the loft and 22615 for the fill.
  const struct {
    int type, version;
    int thicken, loft, fill, fill36;  // 0: word left alone
  } rows[] = {
      {0, 0, 0, 0, 0, 0},         {53, 1, 23320, 0, 0, 0},      {53, 2, 0, 0, 0, 0},
      {57, 0, 23320, 0, 0, 0},    {57, 1, 0, 0, 0, 0},          {19, 6, 0, 22520, 22611, 0},
      {19, 25, 0, 22523, 22613, 0}, {19, -1, 0, 22523, 22615, 0}, {99, 4, 0, 0, 22611, 22741},
      {123, 0, 0, 22522, 0, 0},   {123, 1, 0, 22523, 0, 0},     {119, 3, 23320, 0, 0, 0},
  };
  for (const auto &r : rows) {
    TWSetFeatureTypeAndComputeVersion(r.type, r.version);
    // Zeroed raw records, so a word that reads 0 afterwards was not overridden.
    unsigned char thicken[112] = {}, loft[288] = {}, change[116] = {};
    QZ_BODY_fill_hole_o_t fill{};
    TWApplyThickenVersionOption(thicken);
    TWApplyLoftVersionOption(loft);
    TWApplyFillHoleVersionOption(&fill);
    TWApplyFaceChangeVersionOption(change);
    int32_t w;
    // Copied out because a byte buffer promises no alignment for a 32-bit read.
    std::memcpy(&w, thicken + 92, 4);
    EXPECT_EQ(w, r.thicken) << r.type << "/" << r.version;
    std::memcpy(&w, loft + 268, 4);
    EXPECT_EQ(w, r.loft) << r.type << "/" << r.version;
    EXPECT_EQ(fill.fill_method, r.fill) << r.type << "/" << r.version;
    EXPECT_EQ(fill.boundary_method, r.fill36) << r.type << "/" << r.version;
  }
  // The loop calls the face change option without comparing its word; type 128 is the context in
  // which that word is tested.
  TWSetFeatureTypeAndComputeVersion(128, 1);
  unsigned char change[116] = {};
  TWApplyFaceChangeVersionOption(change);
  int32_t w;
  std::memcpy(&w, change + 76, 4);
  EXPECT_EQ(w, 23720);
  EXPECT_EQ(TWResetFeatureTypeAndComputeVersion(), 0);
  // Starts at -1, so the zeros below must come from the reset context.
  int type = -1, version = -1;
  TWGetFeatureTypeAndComputeVersion(&type, &version);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(version, 0);
}

TEST(CodeHelpers, ListedCodesAndGuidRoundTrip) {
  int out = 0;
  EXPECT_EQ(TWMapListedCode(3150, &out), 0);
  EXPECT_EQ(out, 3201);
  // Any value other than a mapped code will do: an unlisted code must return 1 and leave it
  // untouched.
  out = 7;
  EXPECT_EQ(TWMapListedCode(3165, &out), 1);
  EXPECT_EQ(out, 7);
  for (int c : {126, 150, 251, 814, 5210}) EXPECT_EQ(TWIsListedCode(c), 1) << c;
  for (int c : {125, 252, 3010, 5211}) EXPECT_EQ(TWIsListedCode(c), 0) << c;
  uint8_t id[16], back[16] = {};
  // Gives 16 different bytes (3, 20, 37 and so on, the last wrapping from 258 to 2), so bytes
  // swapped on the way out or back would show.
  for (int i = 0; i < 16; ++i) id[i] = static_cast<uint8_t>(i * 17 + 3);
  char text[80];
  // 32 hex digits, 4 hyphens and 2 braces make 38 characters; the one-letter prefix below makes
  // 39.
  EXPECT_EQ(TWFormatGuidText(id, nullptr, text), 38);
  TWParseGuidText(text, back);
  EXPECT_EQ(std::memcmp(id, back, 16), 0);
  EXPECT_EQ(TWFormatGuidText(id, "G", text), 39);
}

}  // namespace

}  // namespace model_checks_test
