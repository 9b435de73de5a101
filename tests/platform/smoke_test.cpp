/*
 * Checks that the kernel answers and its first version number is at least 7.
 */
#include <gtest/gtest.h>
#include <qz/qz.h>

namespace smoke_test {

TEST(KernelSession, ReportsVersion) {
  int a = 0, b = 0, c = 0;
  ASSERT_EQ(QZ_SESSION_ask_kernel_version(&a, &b, &c), 0);
  EXPECT_GE(a, 7);
}

}  // namespace smoke_test
