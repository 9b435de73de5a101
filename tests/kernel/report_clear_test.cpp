// Clearing the last-failure report: a failure stays readable until the channel is cleared, and
// only the last-failure channel exists.
#include <gtest/gtest.h>
#include <qz/qz.h>

namespace report_clear_test {

namespace {

TEST(KernelReportClear, ClearsTheLastFailureOnItsChannelOnly) {
  QZ_class_t klass = 0;
  ASSERT_EQ(QZ_ENTITY_ask_class(0, &klass), QZ_ERROR_not_an_entity);
  QZ_ERROR_sf_t last{};
  ASSERT_EQ(QZ_ERROR_ask_last(&last), 0);
  EXPECT_EQ(last.code, QZ_ERROR_not_an_entity);

  ASSERT_EQ(QZ_REPORT_clear(QZ_REPORT_channel_last_error_c), 0);
  ASSERT_EQ(QZ_ERROR_ask_last(&last), 0);
  EXPECT_EQ(last.code, 0);

  // An unknown channel is refused, and the refusal is itself the new last failure.
  EXPECT_EQ(QZ_REPORT_clear(QZ_REPORT_channel_last_error_c + 1), QZ_ERROR_bad_argument);
  ASSERT_EQ(QZ_ERROR_ask_last(&last), 0);
  EXPECT_EQ(last.code, QZ_ERROR_bad_argument);
  EXPECT_STREQ(last.function, "QZ_REPORT_clear");
}

}  // namespace

}  // namespace report_clear_test
