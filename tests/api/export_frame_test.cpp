// The export frame: the caller's kernel state survives every export, the guard's own kernel
// failures come back unchanged, and no negative code ever reaches the host.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cstdlib>
#include <stdexcept>

#include "api/export_frame.h"
#include "base/common.h"
#include "base/part_outcome.h"
#include "tinsmith/zb_api.h"

namespace export_frame_test {

namespace {

// Its body is never what a test looks at. Its address marks the caller's handler, which
// ExpectCallerStateKept compares after each export.
int HostHandler(const QZ_ERROR_sf_t *) { return 0; }

// The caller's state is set to the opposite of what inner work runs under: checking off and a
// handler registered, against checking on and no handler. A frame that forgot to put either one
// back would therefore show.
class ExportFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QZ_SESSION_set_check_arguments(QZ_LOGICAL_false), 0);
    const QZ_ERROR_callbacks_t host{HostHandler};
    ASSERT_EQ(QZ_ERROR_register_callbacks(&host), 0);
  }
  // Failures are cleared first, so that one still armed by a test that stopped early cannot hit
  // the register call below.
  void TearDown() override {
    QZ_TEST_clear_failures();
    const QZ_ERROR_callbacks_t none{nullptr};
    QZ_ERROR_register_callbacks(&none);
  }
  static void ExpectCallerStateKept() {
    // Starts at the value that fails the comparison, so a query that wrote nothing would not pass.
    QZ_logical_t check = QZ_LOGICAL_true;
    ASSERT_EQ(QZ_SESSION_ask_check_arguments(&check), 0);
    EXPECT_EQ(check, QZ_LOGICAL_false);
    QZ_ERROR_callbacks_t callbacks{};
    ASSERT_EQ(QZ_ERROR_ask_callbacks(&callbacks), 0);
    EXPECT_EQ(callbacks.handler, &HostHandler);
  }
};

TEST_F(ExportFrame, InnerWorkRunsWithoutHandlerAndWithChecking) {
  // Both variables start at the opposite of what is expected, so a lambda that never ran fails the
  // test as well.
  QZ_logical_t checkInside = QZ_LOGICAL_false;
  QZ_ERROR_handler_f handlerInside = &HostHandler;
  const int32_t status = TWRunExport(TWExportCatch::All, [&]() -> int32_t {
    QZ_SESSION_ask_check_arguments(&checkInside);
    QZ_ERROR_callbacks_t c{};
    QZ_ERROR_ask_callbacks(&c);
    handlerInside = c.handler;
    return 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(checkInside, QZ_LOGICAL_true);
  EXPECT_EQ(handlerInside, nullptr);
  ExpectCallerStateKept();
}

TEST_F(ExportFrame, CallerStateKeptWhenInnerFailsOrThrows) {
  EXPECT_EQ(TWRunExport(TWExportCatch::All, []() -> int32_t { return TW_E_FAIL; }), 900);
  ExpectCallerStateKept();
  // With All the exception becomes 900; with None, below, it passes through to the caller. The
  // state must be restored on both paths, so it cannot depend on a normal return from the inner
  // function.
  EXPECT_EQ(TWRunExport(TWExportCatch::All, []() -> int32_t { throw std::runtime_error("inner"); }), 900);
  ExpectCallerStateKept();
  EXPECT_THROW(TWRunExport(TWExportCatch::None, []() -> int32_t { throw std::runtime_error("inner"); }),
               std::runtime_error);
  ExpectCallerStateKept();
}

TEST_F(ExportFrame, CallerStateKeptByRealExports) {
  const int32_t bends[1] = {1000001};
  EXPECT_EQ(ZB_api_unbend(0, 0, 1.0, bends, 1, 0, 1, 0, 0), 900);  // the unbend is not available yet
  ExpectCallerStateKept();
  double thickness = 0.0;
  EXPECT_EQ(ZB_api_getPartThickness(0, &thickness), 900);
  ExpectCallerStateKept();
  // The 7 shows that the export really writes its answer: tag 0 gives status 0 and a flag of 0,
  // not a failure.
  uint8_t isSheetMetal = 7;
  EXPECT_EQ(ZB_api_isSheetMetalPart(0, &isSheetMetal), 0);
  EXPECT_EQ(isSheetMetal, 0);
  ExpectCallerStateKept();
}

TEST_F(ExportFrame, RefusedNullHandlerGivesKernelCodeAndKeepsHandler) {
  constexpr QZ_error_t kRefused = 5031;
  // The armed failure hits the frame's own attempt to remove the handler, before the inner
  // function runs. The kernel's 5031 then comes back as it is, whereas the same number returned by
  // the inner function would become 900.
  ASSERT_EQ(QZ_TEST_fail_next("QZ_ERROR_register_callbacks", kRefused), 0);
  bool ran = false;
  EXPECT_EQ(TWRunExport(TWExportCatch::All, [&]() -> int32_t {
              ran = true;
              return 0;
            }),
            kRefused);
  EXPECT_FALSE(ran);
  ExpectCallerStateKept();

  // Each armed failure serves one call, so it is armed again for every export tried.
  ASSERT_EQ(QZ_TEST_fail_next("QZ_ERROR_register_callbacks", kRefused), 0);
  uint8_t flag = 0;
  EXPECT_EQ(ZB_api_isSheetMetalPart(0, &flag), kRefused);
  ExpectCallerStateKept();

  // ExpectCallerStateKept asks the same kernel function, so it passes only if the export has
  // already used up the failure.
  ASSERT_EQ(QZ_TEST_fail_next("QZ_SESSION_ask_check_arguments", kRefused), 0);
  EXPECT_EQ(ZB_api_create_tab(1000001, 0, 0, 1, 1, 1), kRefused);
  ExpectCallerStateKept();
}

TEST_F(ExportFrame, NoNegativeCodeReachesTheHost) {
  for (int32_t inner : {TW_E_FAIL, TW_E_INVALIDARG, TW_E_OUTOFMEMORY, -1})
    EXPECT_EQ(TWRunExport(TWExportCatch::None, [&]() { return inner; }), 900) << inner;
  // A kernel code or a geometry library's own number is a failure too.
  for (int32_t inner : {914, 22, 25, 1})
    EXPECT_EQ(TWRunExport(TWExportCatch::All, [&]() -> int32_t { return inner; }), 900) << inner;

  // Exports whose inner functions fail, on arguments they must refuse.
  const int32_t ids[2] = {1000001, 1000002};
  int32_t out = 0;
  double value = 0.0;
  const int32_t results[] = {
      ZB_api_rebend(ids, 2, 0, 1.0, 0, 0, 1, 0, 0),
      ZB_api_rebend(ids, 0, 0, 1.0, 0, 0, 1, 0, 0),
      ZB_api_unbend(0, 0, 1.0, nullptr, 3, 0, 1, 0, 0),
      ZB_api_place_brkcnr(0, ids, 2, 1.0, 0, 0),
      ZB_api_getOtherNonThicknessFace(0, &out),
      ZB_api_FindBendAngle(0, &value),
      ZB_api_GetSMLayer(0, &out),
      ZB_api_create_tab(0, 0, 0, 1, 1, 1),
      ZB_api_CreateGusset(nullptr, 0),
  };
  for (int32_t r : results) EXPECT_EQ(r, 900);
}

TEST(IdArrays, ToTagList) {
  TAG_LIST list;
  // The 5 tells the outcomes apart: a refused call leaves it in place, and a successful one
  // replaces the list instead of appending to it.
  list.add(5);
  // 1000003 comes twice. The list keeps the first of the two and the order of arrival, so four ids
  // give three tags.
  const int ids[4] = {1000003, 1000001, 1000003, 1000002};
  EXPECT_EQ(TWIdArrayToTagList(ids, 0, &list), TW_E_FAIL);
  EXPECT_EQ(list.count(), 1);  // untouched
  EXPECT_EQ(TWIdArrayToTagList(nullptr, 3, &list), TW_E_INVALIDARG);
  EXPECT_EQ(list.count(), 1);
  ASSERT_EQ(TWIdArrayToTagList(ids, 4, &list), 0);
  EXPECT_EQ(list.to_vector(), (std::vector<int>{1000003, 1000001, 1000002}));
}

TEST(IdArrays, FromTagList) {
  TAG_LIST list;
  int count = -1;
  // A non-null start value proves that an empty list sets the pointer to null.
  int *ids = reinterpret_cast<int *>(&count);
  ASSERT_EQ(TWTagListToIdArray(&list, &count, &ids), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(ids, nullptr);

  list.add(1000007);
  list.add(1000008);
  list.add(1000009);
  // Removing the middle tag checks that the array is packed: the count is 2 and 1000009 moves up
  // to index 1.
  list.remove(1000008);
  ASSERT_EQ(TWTagListToIdArray(&list, &count, &ids), 0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(ids[0], 1000007);
  EXPECT_EQ(ids[1], 1000009);
  // The export clears the pointer it is handed, which is this copy. ids still holds the old
  // address and must not be used afterwards.
  void *memory = ids;
  EXPECT_EQ(ZB_api_FreeTWMemory(&memory), 0);
  EXPECT_EQ(memory, nullptr);
  EXPECT_EQ(ZB_api_FreeTWMemory(&memory), 0);  // a pointer to null is left alone
}

TEST(IdArrays, NullArrayWithCountRefusedByExports) {
  // The host's count without its array must not be read.
  EXPECT_EQ(ZB_api_unbend(1000001, 0, 1.0, nullptr, 5, 0, 1, 0, 0), 900);
  EXPECT_EQ(ZB_api_close_corner(1000001, nullptr, 2, 0, 1.0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0),
            900);
}

TEST(PartOutcomeAccessors, DefaultAndSet) {
  PartOutcome outcome;
  EXPECT_EQ(outcome.Success(), 1);
  EXPECT_EQ(outcome.GetCount(), 0);
  outcome.SetStatus(TW_E_FAIL);
  EXPECT_EQ(outcome.Success(), 0);
  EXPECT_EQ(outcome.GetStatus(), TW_E_FAIL);
  // The outcome keeps 17 as given; turning failures into 900 is left to the export frame.
  EXPECT_EQ(KrMSetOutcome(17).GetStatus(), 17);
}

}  // namespace

}  // namespace export_frame_test
