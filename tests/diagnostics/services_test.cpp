#include "diagnostics/services.h"

#include <gtest/gtest.h>

#include "stream_capture.h"

namespace services_test {

namespace {

// What reaches each descriptor for a message as the library words it.
struct MessageCase {
  const char *name;
  void (*print)();
  const char *onError;
};

const MessageCase kMessages[] = {
    // A message without a newline gets one, so the next message starts a line of its own.
    {"no newline", [] { TWPrintMessage("Could not create transform"); }, "Could not create transform\n"},
    {"newline kept", [] { TWPrintMessage("Error in %s : %s\n", "TW_SHEET_spin", "TWCLOSED"); },
     "Error in TW_SHEET_spin : TWCLOSED\n"},
    {"two in a row",
     [] {
       TWPrintMessage("QZ_BODY_ask_faces");
       TWPrintMessage("failed in %s: %d", "QZ_FIN_ask_loop", 7);
     },
     "QZ_BODY_ask_faces\nfailed in QZ_FIN_ask_loop: 7\n"},
    {"empty prints nothing", [] { TWPrintMessage("%s", ""); }, ""},
};

TEST(MessageOutlet, GoesToStandardErrorNeverStandardOutput) {
  for (const MessageCase &c : kMessages) {
    CTWStreamCapture out(1);
    CTWStreamCapture err(2);
    c.print();
    const std::string onError = err.Text();
    EXPECT_EQ(out.Text(), "") << c.name;
    EXPECT_EQ(onError, c.onError) << c.name;
  }
}

TEST(MessageOutlet, LongMessageIsCutAndEndsTheLine) {
  const std::string word(3000, 'x');
  CTWStreamCapture err(2);
  TWPrintMessage("%s", word.c_str());
  const std::string text = err.Text();
  ASSERT_FALSE(text.empty());
  EXPECT_LT(text.size(), word.size());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find('\n'), text.size() - 1);
}

}  // namespace

}  // namespace services_test
