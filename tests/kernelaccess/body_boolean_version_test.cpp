// Boolean and thicken selection by feature version, and the library's body booleans.
#include "kernelaccess/body_boolean_version.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_boolean.h>
#include <qz/qz_test.h>

#include <cstring>

#include "kernel_fixtures.h"

namespace body_boolean_version_test {

namespace {

// Stands for "no version" in the rows. With type 0 it gives the newest choices (2 and 3) in
// context 0, but 1 and 1 in context 5.
constexpr unsigned kNone = 0xFFFFFFFFu;

TEST(VersionSelectors, TableOfFeatureVersions) {
  // The last two members are the expected answers. Type 23 shows why they are separate: at version
  // 8 the boolean is already 2 while the thicken is still 1, and only at version 9 does the
  // thicken become 3.
  const struct {
    int type;
    unsigned version;
    int context;
    int boolean, thicken;
  } rows[] = {
      {23, 7, 0, 1, 1},      {23, 8, 0, 2, 1},       {23, 9, 0, 2, 3},    // thresholds differ per table
      {0, kNone, 0, 2, 3},   {0, kNone, 5, 1, 1},                          // no type, no version
      {7, 2, 0, 1, 1},       {7, 3, 0, 2, 1},        {7, 4, 0, 2, 3},
      {50, 0, 0, 1, 1},      {50, 1, 0, 2, 1},                             // 50 is not a thicken type
      {50, kNone, 0, 1, 1},  {999, 100, 0, 1, 1},    {0, 40, 0, 1, 1},     // no version, unknown, no type
      {19, 35, 0, 1, 1},     {19, 36, 0, 2, 1},      {109, 1000, 3, 2, 1},
      {152, 1, 0, 1, 1},     {152, 2, 0, 2, 3},      {85, 12, 0, 2, 1},   {85, 13, 0, 2, 3},
  };
  for (const auto &r : rows) {
    EXPECT_EQ(TWGetBooleanVersionForFeature(&r.type, &r.version, r.context), r.boolean)
        << "type " << r.type << " version " << r.version << " context " << r.context;
    EXPECT_EQ(TWGetThickenVersionForFeature(&r.type, &r.version, r.context), r.thicken)
        << "type " << r.type << " version " << r.version << " context " << r.context;
  }
  // Version 20 lies above both thresholds the rows show for type 23, so an answer of 1 below comes
  // from the null argument and not from a low version.
  const int type = 23;
  const unsigned version = 20;
  EXPECT_EQ(TWGetBooleanVersionForFeature(nullptr, &version, 0), 1);
  EXPECT_EQ(TWGetBooleanVersionForFeature(&type, nullptr, 0), 1);
  EXPECT_EQ(TWGetThickenVersionForFeature(&type, nullptr, 0), 1);
}

// A 10 x 10 x 10 box and a cylinder of radius 2 and length 30 that runs right through it. Of the
// cylinder's length 10 lies inside the box and 20 outside, which the expected volumes count on.
class BodyBoolean : public ::testing::Test {
 protected:
  void SetUp() override {
    target_ = kfix::MakeBox(10, 10, 10);
    tool_ = kfix::MakeCylinder(2, 30);
    QZ_tag_t tr = 0;
    QZ_VECTOR_t down{{0, 0, -10}};
    ASSERT_EQ(QZ_TRANSF_create_translation(&down, &tr), 0);
    ASSERT_EQ(QZ_BODY_transform(tool_, tr, 1e-8), 0);
    QZ_ENTITY_delete(1, &tr);
    // Kept apart because a successful boolean sets tool_ to 0; cleanup and the checks that the
    // tool was left alone need the tag it had.
    toolTag_ = tool_;
  }
  // Tests also call this by hand between rounds, and the framework calls it again at the end, so
  // it has to stand being run twice. Asking whether a tag is still an entity skips bodies already
  // deleted or consumed.
  void TearDown() override {
    QZ_TEST_clear_failures();
    for (int b : {target_, toolTag_}) {
      QZ_logical_t is = 0;
      QZ_ENTITY_is(b, &is);
      if (is) QZ_ENTITY_delete(1, &b);
    }
  }
  int target_ = 0, tool_ = 0, toolTag_ = 0;
};

TEST_F(BodyBoolean, SubtractByEitherVersionConsumesTheTool) {
  for (int version : {1, 2}) {
    // The framework has already run SetUp once, so those bodies are dropped before new ones are
    // made; otherwise their tags would be overwritten and the bodies left behind.
    TearDown();
    SetUp();
    bool hasResult = false;
    ASSERT_EQ(TW_BODY_boolean(&tool_, &target_, QZ_boolean_subtract_c, nullptr, version, &hasResult), 0);
    EXPECT_EQ(tool_, 0);
    // The cylinder takes away only its length inside the box: 1000 - pi * 4 * 10, about 874.34.
    EXPECT_NEAR(kfix::Volume(target_), 1000 - 3.141592653589793 * 4 * 10, 1e-6);
    EXPECT_EQ(hasResult, version == 2);  // the older boolean never writes it
    TearDown();
  }
}

// A result in separate pieces stays whole in the target, by either boolean, merged or not: a
// subtraction that parts the block in two and a union of two blocks apart. No piece is left
// behind as a body of its own.
TEST(BodyBooleanPieces, EveryPieceStaysInTheTarget) {
  QZ_tag_t partition = 0;
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  // Expected volumes are 1000 - 200 = 800 for the slab and 1000 + 1000 = 2000 for the union.
  const struct {
    const char *name;
    int function;
    double toolX, toolY, toolZ;  // the tool block's size, set off along x by 20 when apart
    bool apart;
    double volume;
  } rows[] = {
      // The slab stands out of the block on every other side, so it cuts clean through.
      {"slab parts the block", QZ_boolean_subtract_c, 2, 20, 20, false, 10 * 10 * 10 - 2 * 10 * 10},
      {"block apart united", QZ_boolean_unite_c, 10, 20, 5, true, 10 * 10 * 10 + 10 * 20 * 5},
  };
  for (const auto &r : rows)
    for (int version : {1, 2})
      for (bool merge : {true, false}) {
        SCOPED_TRACE(testing::Message() << r.name << ", version " << version << (merge ? "" : ", no merge"));
        // Counted before either block exists, so that one body more afterwards means the tool is
        // gone and no piece became a body.
        const size_t bodiesBefore = kfix::Ask(QZ_PARTITION_ask_bodies, partition).size();
        int target = kbt::Block(10, 10, 10, 0, 0, 0);
        const int targetTag = target;
        int tool = kbt::Block(r.toolX, r.toolY, r.toolZ, r.apart ? 20 : 0, 0, r.apart ? 0 : -5);
        const int status = merge ? TW_BODY_boolean(&tool, &target, r.function, nullptr, version, nullptr)
                                 : TW_BODY_boolean_no_merge(&tool, &target, r.function, nullptr, version, nullptr);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(tool, 0);
        EXPECT_EQ(target, targetTag);
        EXPECT_NEAR(kfix::Volume(target), r.volume, 1e-9);
        // Two separate blocks of six faces each, in both rows.
        EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, target).size(), 12u);
        kfix::ExpectValid(target);
        EXPECT_EQ(kfix::Ask(QZ_PARTITION_ask_bodies, partition).size(), bodiesBefore + 1);
        QZ_ENTITY_delete(1, &target);
      }
}

// An armed name ending in ":status" makes the boolean report that result status; the bare name
// makes the call return the code as its error.
TEST_F(BodyBoolean, NewerBooleanStatusesAndCodes) {
  const struct {
    const char *armed;
    int code;
    int expect;
    bool toolCleared;
    bool hasResultAfter;  // preset true
  } rows[] = {
      {"QZ_BODY_boolean_2:status", QZ_boolean_result_no_result_c, 0, true, false},
      {"QZ_BODY_boolean_2", 5072, 0, true, true},  // counts as success, has-result untouched
      {"QZ_BODY_boolean_2:status", QZ_boolean_result_failed_c, TW_BOOLEAN_FAILED, false, true},
      {"QZ_BODY_boolean_2", 926, 926, false, true},
  };
  for (const auto &r : rows) {
    TearDown();
    SetUp();
    ASSERT_EQ(QZ_TEST_fail_next(r.armed, r.code), 0);
    // Preset to true so that a flag left untouched can be told from one written as false, as the
    // no-result row expects.
    bool hasResult = true;
    EXPECT_EQ(TW_BODY_boolean(&tool_, &target_, QZ_boolean_subtract_c, nullptr, 2, &hasResult), r.expect) << r.code;
    // The tool's tag is cleared whenever the call returns 0, even with no result; on failure it
    // stays with the caller.
    EXPECT_EQ(tool_ == 0, r.toolCleared) << r.code;
    EXPECT_EQ(hasResult, r.hasResultAfter) << r.code;
    TearDown();
  }
}

TEST_F(BodyBoolean, OlderBooleanTreatsNoChangeAsSuccess) {
  // Version 1 goes through QZ_BODY_boolean, so the failure is armed under that name and not the
  // one ending in _2.
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean", 5072), 0);
  EXPECT_EQ(TW_BODY_boolean_no_merge(&tool_, &target_, QZ_boolean_unite_c, "nochange", 1, nullptr), 0);
  EXPECT_EQ(tool_, 0);
  // The first call cleared tool_, so the second half needs new bodies.
  TearDown();
  SetUp();
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean", 926), 0);
  EXPECT_EQ(TW_BODY_boolean(&tool_, &target_, QZ_boolean_unite_c, nullptr, 1, nullptr), 926);
  EXPECT_EQ(tool_, toolTag_);
}

TEST_F(BodyBoolean, ByVersionHandsResultsToTheCaller) {
  QZ_BODY_boolean_o_t options;
  ASSERT_EQ(QZ_BODY_boolean_o_m(&options), 0);
  options.function = QZ_boolean_unite_c;
  options.default_tol = 1e-5;  // replaced by 0 for the newer boolean
  int n = 0;
  int *bodies = nullptr;
  // Unlike the calls above, this one takes an array of tools and the kernel's own options, and
  // returns the bodies in an array that the caller must free.
  ASSERT_EQ(TW_QZ_BODY_boolean_by_version(target_, 1, &tool_, &options, 2, &n, &bodies), 0);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(bodies[0], target_);
  QZ_MEMORY_free(bodies);
  // The union gains only the cylinder's length outside the box: 1000 + pi * 4 * 20, about 1251.33.
  EXPECT_NEAR(kfix::Volume(target_), 1000 + 3.141592653589793 * 4 * 20, 1e-6);
  TearDown();
  SetUp();
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean_2:status", QZ_boolean_result_failed_c), 0);
  EXPECT_EQ(TW_QZ_BODY_boolean_by_version(target_, 1, &tool_, nullptr, 2, &n, &bodies), TW_BOOLEAN_FAILED);
}

}  // namespace

namespace {

// An imprint of the cylinder through the box and its face sets, through the library's record
// helpers: filled by the kernel, emptied again by the frees.
TEST_F(BodyBoolean, ImprintAndFacesetRecordsAreReleasedAndZeroed) {
  QZ_imprint_r_t imprint;
  // Filled with a non-zero pattern first, so a member the initialiser forgot would not pass for
  // zero by luck.
  std::memset(&imprint, 0x5a, sizeof imprint);
  TWInitImprintResult(&imprint);
  EXPECT_EQ(imprint.n_target_edges + imprint.n_tool_edges + imprint.n_target_vertices + imprint.n_tool_vertices, 0);
  EXPECT_EQ(imprint.target_edges, nullptr);
  // Has to run before the facesets are identified, since its target and tool edges are the input
  // of that call; one count serves both arrays.
  ASSERT_EQ(QZ_BODY_imprint_body(target_, tool_, nullptr, &imprint), 0);
  ASSERT_GT(imprint.n_target_edges, 0);

  QZ_BODY_identify_facesets_o_t options;
  std::memset(&options, 0x5a, sizeof options);
  TWInitIdentifyFacesetsOptions(&options);
  EXPECT_EQ(options.o_t_version, 2);
  EXPECT_EQ(options.function, QZ_boolean_unite_c);
  EXPECT_EQ(options.fence, QZ_boolean_fence_none_c);
  // The default was checked just above; from here the sets are those of a subtraction.
  options.function = QZ_boolean_subtract_c;
  QZ_BODY_identify_facesets_r_t sets;
  TWInitIdentifyFacesetsResult(&sets);
  ASSERT_EQ(QZ_BODY_identify_facesets(target_, tool_, imprint.n_target_edges, imprint.target_edges,
                                      imprint.tool_edges, 0, nullptr, nullptr, &options, &sets),
            0);
  EXPECT_GT(sets.n_target_kept, 0);
  EXPECT_GT(sets.n_tool_kept, 0);
  EXPECT_GT(sets.n_target_dropped + sets.n_tool_dropped, 0);

  // Each record is released by its own helper, which also zeroes the counts and pointers so that
  // no stale array can be reached through it.
  EXPECT_EQ(TWFreeIdentifyFacesetsResult(&sets), 0);
  EXPECT_EQ(sets.n_target_kept + sets.n_tool_kept + sets.n_target_dropped + sets.n_tool_dropped, 0);
  EXPECT_EQ(sets.target_kept, nullptr);
  EXPECT_EQ(sets.tool_coincident, nullptr);
  EXPECT_EQ(TWFreeImprintResult(&imprint), 0);
  EXPECT_EQ(imprint.n_target_edges, 0);
  EXPECT_EQ(imprint.target_edges, nullptr);
  EXPECT_EQ(TWFreeImprintResult(&imprint), 0);  // a zeroed record frees nothing
  // Starts at -1 so that a count the check never wrote cannot pass as no faults. The target now
  // carries the imprinted edges and must still be valid.
  int faults = -1;
  QZ_check_fault_t *list = nullptr;
  EXPECT_EQ(QZ_BODY_check(target_, nullptr, &faults, &list), 0);
  EXPECT_EQ(faults, 0);
  QZ_MEMORY_free(list);
}

// The stub returns 0 without doing the subtraction: the tool keeps its tag, the volume stays the
// same and the result flag is not raised, so a 0 from it does not mean that material was removed.
TEST_F(BodyBoolean, SubtractStubLeavesBothBodies) {
  const double volume = kfix::Volume(target_);
  bool hasResult = false;
  EXPECT_EQ(TW_BODY_subtract_stub(&tool_, &target_, QZ_boolean_subtract_c, nullptr, 1, &hasResult, nullptr, 0,
                                  nullptr, nullptr),
            0);
  EXPECT_EQ(tool_, toolTag_);
  EXPECT_NEAR(kfix::Volume(target_), volume, 1e-9);
  EXPECT_FALSE(hasResult);
}

}  // namespace

}  // namespace body_boolean_version_test
