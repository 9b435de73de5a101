// The body check: run only when forced or switched on, faults counted, session settings restored.
#include "diagnostics/body_check.h"

#include <gtest/gtest.h>

#include <qz/qz.h>
#include <qz/qz_test.h>

#include "base/debug_switches.h"
#include "kernel_fixtures.h"

namespace body_check_test {

namespace {

TEST(CheckBody, SwitchForceAndFaults) {
  const int box = kfix::MakeBox();
  // Not forced and switch 1 off: no kernel call (an armed failure stays armed).
  QZ_TEST_fail_next("QZ_BODY_check", 926);
  EXPECT_EQ(TWCheckBody(box, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(TWCheckBody(box, nullptr, nullptr, nullptr, 1), 926);
  TWSetDebugSwitchValue(SWITCH_CHECK_BODY, 1);
  EXPECT_EQ(TWCheckBodyDefault(box, 0), 0);
  TWSetDebugSwitchValue(SWITCH_CHECK_BODY, 0);
  int n = -1;
  EXPECT_EQ(TWCheckBody(box, nullptr, &n, nullptr, 1), 0);
  EXPECT_EQ(n, 0);
  // Multiprocessing and self-intersection settings come back as they were.
  QZ_SESSION_smp_t on{QZ_smp_on, 2}, after{};
  ASSERT_EQ(QZ_SESSION_set_smp(&on), 0);
  QZ_SESSION_set_check_self_int(QZ_LOGICAL_false);
  EXPECT_EQ(TWCheckBodyDefault(box, 1), 0);
  QZ_SESSION_ask_smp(&after);
  QZ_logical_t selfInt = 1;
  QZ_SESSION_ask_check_self_int(&selfInt);
  EXPECT_EQ(after.state, QZ_smp_on);
  EXPECT_EQ(after.n_threads, 2);
  EXPECT_EQ(selfInt, QZ_LOGICAL_false);
  QZ_SESSION_smp_t off{QZ_smp_off, 0};
  QZ_SESSION_set_smp(&off);
  QZ_ENTITY_delete(1, &box);
  QZ_TEST_clear_failures();
}

}  // namespace

}  // namespace body_check_test
