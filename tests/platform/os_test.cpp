/*
 * Runs the operating-system layer against real files, child processes and stderr, covering the
 * temporary folder, file helpers, debugger output, text conversion and system strings. The
 * temporary folder and the debugger-output settings belong to the whole process, so tests that
 * change the output settings put them back. Folder cleanup happens at process exit and can only be
 * seen from outside, so those cases run in a forked child while the parent inspects what is left.
 */
#include "os/os.h"

#include <qz/qz.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kernelaccess/kernel_wrappers.h"

namespace os_test {

namespace {

TEST(OsTempFolder, PrivatePerProcessFolder) {
  const char *folder = TWOsGetTempFolder();
  ASSERT_NE(folder, nullptr);
  const std::string path(folder);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.back(), '/');
  EXPECT_NE(path.find("tinsmith-" + std::to_string(getpid()) + "-"), std::string::npos);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The mask drops the file-type bits, leaving read, write and search for the owner and nothing
  // for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(std::string(TWOsGetTempFolder()), path);  // made once

  // A folder that vanished is made again.
  ASSERT_EQ(rmdir(path.c_str()), 0);
  // The rmdir before this succeeds only on an empty folder, so files made earlier in the process
  // must have been deleted by now.
  const char *again = TWOsGetTempFolder();
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(TWOsFileExists(again));
}

// What a child process leaves in a private base folder after it exits: the names of the folder's
// entries. The child works with the folder as the body says and exits normally.
std::vector<std::string> LeftByChild(void (*body)()) {
  // mkdtemp overwrites the six X characters in place, so this must be a writable array and not a
  // pointer to a literal.
  char base[] = "/tmp/os_test_base-XXXXXX";
  // The made-up entry makes a setup failure visible: callers expect either no entries or one with
  // the folder prefix.
  if (!mkdtemp(base)) return {"no base folder"};
  const pid_t child = fork();
  if (child == 0) {
    // Set in the child alone and before the body runs, so the parent's environment stays as it
    // was.
    setenv("TMPDIR", base, 1);
    body();
    // std::exit runs the exit handlers, which the folder removal depends on, and keeps the child
    // from returning into the parent's test run.
    std::exit(0);
  }
  int status = 0;
  // Waiting first guarantees that the child's exit handlers have finished before the folder is
  // listed.
  waitpid(child, &status, 0);
  std::vector<std::string> left;
  // The iterator leaves out the dot entries and does not descend, so an untouched base gives an
  // empty list and a kept folder gives one name.
  for (const auto &e : std::filesystem::directory_iterator(base)) left.push_back(e.path().filename().string());
  std::filesystem::remove_all(base);
  return left;
}

// The folder is made only for a file and goes at exit when empty; one holding a file stays.
TEST(OsTempFolder, MadeForAFileAndRemovedAtExitWhenEmpty) {
  // Captureless lambdas convert to the plain function pointer LeftByChild takes. Asking for a path
  // writes no file, so nothing may remain.
  EXPECT_TRUE(LeftByChild([] {
                std::string path;
                if (!TWOsMakeTempFilePath("made.txt", &path)) std::exit(1);
              }).empty());
  EXPECT_TRUE(LeftByChild([] {
                if (!TWOsGetTempFolderName()) std::exit(1);
              }).empty());
  // Every wrapped kernel call names its journal; none is written, so even a process that never
  // runs its exit handlers leaves no folder.
  EXPECT_TRUE(LeftByChild([] {
                if (TWUncheckedCall("QZ_SESSION_ask_curr_partition", [] {
                      QZ_tag_t partition = 0;
                      return QZ_SESSION_ask_curr_partition(&partition);
                    }))
                  _exit(1);
                _exit(0);
              }).empty());
  // The file is created and deleted again, so the folder is empty when the exit handlers run.
  EXPECT_TRUE(LeftByChild([] {
                const char *folder = TWOsGetTempFolder();
                std::FILE *f = folder ? std::fopen((std::string(folder) + "gone.txt").c_str(), "w") : nullptr;
                if (!f) std::exit(1);
                std::fclose(f);
                TWOsDeleteFile((std::string(folder) + "gone.txt").c_str());
              }).empty());
  const std::vector<std::string> kept = LeftByChild([] {
    const char *folder = TWOsGetTempFolder();
    std::FILE *f = folder ? std::fopen((std::string(folder) + "kept.txt").c_str(), "w") : nullptr;
    if (f) std::fclose(f);
  });
  // The single entry is the folder itself; kept.txt lies one level deeper and is not listed.
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].rfind("tinsmith-", 0), 0u);
}

TEST(OsTempFolder, RefusesUnsafeNames) {
  struct Case {
    // A std::string holds the name so that an embedded null survives: the explicit length 8 counts
    // three letters, the null and four more letters. Single dots are accepted, as in a.b.c, while
    // two in a row are refused even inside a name.
    std::string name;
    int accepted;
  } cases[] = {
      {"BODYBOOLEAN.REP", 1},
      {"Rnd12", 1},
      {"a.b.c", 1},
      {std::string(kTWOsMaxTempFileNameLength, 'x'), 1},
      {std::string(kTWOsMaxTempFileNameLength + 1, 'x'), 0},
      {"", 0},
      {"..", 0},
      {"a..b", 0},
      {"../etc/passwd", 0},
      {"sub/file", 0},
      {"/abs", 0},
      {"c:\\temp\\x", 0},
      {std::string("nul\0byte", 8), 0},
      {"line\nbreak", 0},
      {"tab\tname", 0},
      {"del\x7f", 0},
  };
  for (const Case &c : cases) {
    // The marker shows that a refused name leaves the caller's string unchanged.
    std::string path = "untouched";
    EXPECT_EQ(TWOsMakeTempFilePath(c.name, &path), c.accepted) << c.name;
    if (c.accepted) EXPECT_EQ(path, std::string(TWOsGetTempFolder()) + c.name);
    else EXPECT_EQ(path, "untouched");
  }
}

TEST(OsFiles, ExistenceAndDeletion) {
  std::string path;
  ASSERT_EQ(TWOsMakeTempFilePath("exists_test.txt", &path), 1);
  // Making a path only builds the name, so there is no file yet and deleting it reports 0.
  EXPECT_EQ(TWOsFileExists(path.c_str()), 0);
  EXPECT_EQ(TWOsDeleteFile(path.c_str()), 0);
  FILE *f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(TWOsFileExists(path.c_str()), 1);
  EXPECT_EQ(TWOsDeleteFile(path.c_str()), 1);
  EXPECT_EQ(TWOsFileExists(path.c_str()), 0);
  EXPECT_EQ(TWOsFileExists(nullptr), 0);
  EXPECT_EQ(TWOsDeleteFile(nullptr), 0);
}

// The context pointer carries the destination string; appending lets a test see several messages
// in order.
void Capture(const char *text, void *context) { static_cast<std::string *>(context)->append(text); }

TEST(OsDebuggerOutput, HookCapturesAndStderrOnlyWhenRouted) {
  testing::internal::CaptureStderr();
  TWOsDebuggerOutput("dropped\n");  // no hook installed: nowhere
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  std::string captured;
  TWOsSetDebuggerOutputHook(Capture, &captured);
  TWOsDebuggerOutput("\n VY api failed in f.cpp at 12 with err_no = 3");
  // A null text must not reach the hook, where append would read through it; captured stays as it
  // was.
  TWOsDebuggerOutput(nullptr);
  EXPECT_EQ(captured, "\n VY api failed in f.cpp at 12 with err_no = 3");

  testing::internal::CaptureStderr();
  // Routing adds stderr to the installed hook and does not replace it, so the same text arrives in
  // both places.
  TWOsRouteDebuggerOutputToStderr(1);
  TWOsDebuggerOutput("both");
  TWOsRouteDebuggerOutputToStderr(0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "both");
  EXPECT_EQ(captured.substr(captured.size() - 4), "both");

  // The hook must go before captured leaves scope, or later output would write to a dead string.
  // Clearing it also drops the context passed along, and the non-null starting values below prove
  // that the getter writes both.
  TWOsSetDebuggerOutputHook(nullptr, &captured);
  TWOsDebuggerOutputHook hook = Capture;
  void *context = &captured;
  TWOsGetDebuggerOutputHook(&hook, &context);
  EXPECT_EQ(hook, nullptr);
  EXPECT_EQ(context, nullptr);
}

TEST(OsTextConversion, Utf8RoundTripWithSurrogatePair) {
  const char16_t wide[] = u"A\u00E9\u20AC\U0001F600z";  // 1, 2, 3 and 4 UTF-8 bytes
  const char narrow[] = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
  // A null buffer of size 0 asks for the length: 1 + 2 + 3 + 4 + 1 bytes plus the terminator make
  // 12.
  ASSERT_EQ(TWOsWideToNarrow(0, wide, -1, nullptr, 0), (int)sizeof narrow);
  char out[32];
  ASSERT_EQ(TWOsWideToNarrow(kTWOsCodePageUtf8, wide, -1, out, sizeof out), (int)sizeof narrow);
  EXPECT_STREQ(out, narrow);
  EXPECT_EQ(TWOsWideToNarrow(0, wide, -1, out, 5), 0);  // does not fit

  // Seven units: four single ones, two for the surrogate pair and the terminator.
  ASSERT_EQ(TWOsNarrowToWide(0, narrow, -1, nullptr, 0), 7);  // terminator included
  char16_t back[16];
  ASSERT_EQ(TWOsNarrowToWide(0, narrow, -1, back, 16), 7);
  EXPECT_EQ(std::u16string(back), std::u16string(wide));
  // U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, are added to 0xD800 and its lower
  // ten, 0x200, to 0xDC00.
  EXPECT_EQ(back[3], 0xD83D);
  EXPECT_EQ(back[4], 0xDE00);

  // Counted input adds no terminator; unknown code pages and null text fail.
  EXPECT_EQ(TWOsNarrowToWide(0, narrow, 1, back, 16), 1);
  EXPECT_EQ(TWOsWideToNarrow(1252, wide, -1, out, sizeof out), 0);
  EXPECT_EQ(TWOsNarrowToWide(0, nullptr, -1, back, 16), 0);
}

TEST(OsTextConversion, MalformedInputBecomesReplacementCharacter) {
  const char16_t lone[] = {u'a', 0xD800, u'b', 0};
  char out[16];
  // The lone surrogate becomes the three-byte U+FFFD: 1 + 3 + 1 bytes and the terminator make 6.
  ASSERT_EQ(TWOsWideToNarrow(0, lone, -1, out, sizeof out), 6);
  // The literal is split because b is a hex digit and would otherwise be read as part of the
  // escape before it.
  EXPECT_STREQ(out, "a\xEF\xBF\xBD" "b");

  // In turn: a byte that never occurs in UTF-8, a sequence cut short, an overlong null, an encoded
  // surrogate and an obsolete five-byte form.
  const char *bad[] = {"\xFF", "\xC3", "\xC0\x80", "\xED\xA0\x80", "\xF8\x88\x80\x80\x80"};
  for (const char *b : bad) {
    char16_t w[8];
    const int n = TWOsNarrowToWide(0, b, -1, w, 8);
    // How many replacements a bad sequence yields is left open; there must be at least one plus
    // the terminator, which the loop skips.
    ASSERT_GE(n, 2) << b;
    for (int i = 0; i + 1 < n; ++i) EXPECT_EQ(w[i], 0xFFFD) << b;
  }
  const char *text = "a\xE2\x82\xAC\xF0\x9F\x98\x80";
  EXPECT_EQ(TWOsNextNarrowChar(text), text + 1);
  EXPECT_EQ(TWOsNextNarrowChar(text + 1), text + 4);
  EXPECT_EQ(TWOsNextNarrowChar(text + 4), text + 8);
  // At the terminator the pointer stays put, so a walk cannot run past the end of the text.
  EXPECT_EQ(TWOsNextNarrowChar(text + 8), text + 8);
}

TEST(OsSystemString, AllocateMeasureFree) {
  TWOsSysString s = TWOsSysAllocString(u"system");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(TWOsSysStringLength(s), 6u);
  // Building the u16string reads up to a null, so this also checks that the allocation is
  // terminated.
  EXPECT_EQ(std::u16string(s), u"system");
  TWOsSysString part = TWOsSysAllocStringLen(u"system", 3);
  EXPECT_EQ(std::u16string(part), u"sys");
  // A null source measures as zero length, and both its result and a null string may be passed to
  // the free call.
  TWOsSysString empty = TWOsSysAllocString(nullptr);
  EXPECT_EQ(TWOsSysStringLength(empty), 0u);
  EXPECT_EQ(TWOsSysStringLength(nullptr), 0u);
  TWOsSysFreeString(s);
  TWOsSysFreeString(part);
  TWOsSysFreeString(empty);
  TWOsSysFreeString(nullptr);
}

}  // namespace

}  // namespace os_test
