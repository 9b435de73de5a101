#include "os/os.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

struct TempFolder {
  std::string path;  // with trailing '/', empty until named
  pid_t owner = 0;   // the process the name belongs to
  bool made = false;
};

TempFolder &Folder() {
  static TempFolder folder;
  return folder;
}

bool IsOwnPrivateDir(const std::string &path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

std::string BaseFolder() {
  // Only an absolute, existing directory is taken from the environment; anything else could
  // move debug files somewhere unexpected.
  const char *env = std::getenv("TMPDIR");
  if (env && env[0] == '/' && std::strlen(env) < 1024) {
    struct stat st;
    if (stat(env, &st) == 0 && S_ISDIR(st.st_mode)) {
      std::string base(env);
      while (base.size() > 1 && base.back() == '/') base.pop_back();
      return base;
    }
  }
  return "/tmp";
}

// A fresh name: the pid and twelve random letters or digits, so that nobody can take the folder
// before it is made (mkdir refuses an existing one in any case).
void ChooseName(TempFolder *f) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::string suffix;
  for (int i = 0; i < 12; ++i) suffix += kLetters[random() % (sizeof kLetters - 1)];
  const std::string base = BaseFolder();
  f->path = base + (base == "/" ? "" : "/") + "tinsmith-" + std::to_string(getpid()) + "-" + suffix + "/";
  f->owner = getpid();
  f->made = false;
}

void RemoveIfEmpty() {
  // Leaves folders holding debug files for the developer; rmdir fails on those.
  const TempFolder &f = Folder();
  if (f.made && f.owner == getpid()) rmdir(f.path.c_str());
}

}  // namespace

const char *TWOsGetTempFolderName() {
  TempFolder &f = Folder();
  try {
    if (f.path.empty() || f.owner != getpid()) ChooseName(&f);
  } catch (...) {
    return nullptr;  // no random source
  }
  return f.path.c_str();
}

const char *TWOsGetTempFolder() {
  if (!TWOsGetTempFolderName()) return nullptr;
  TempFolder &f = Folder();
  if (f.made && IsOwnPrivateDir(f.path)) return f.path.c_str();
  // Made again under its own name when it vanished, so that paths built from the name hold;
  // a name somebody else took is given up for a fresh one.
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (mkdir(f.path.c_str(), 0700) == 0) {
      static bool cleanup_registered = false;
      if (!cleanup_registered) cleanup_registered = std::atexit(RemoveIfEmpty) == 0;
      f.made = true;
      return f.path.c_str();
    }
    if (errno != EEXIST) break;
    try {
      ChooseName(&f);
    } catch (...) {
      break;
    }
  }
  f.path.clear();
  return nullptr;
}

int TWOsIsSafeTempFileName(std::string_view name) {
  if (name.empty() || name.size() > kTWOsMaxTempFileNameLength) return 0;
  if (name.find("..") != std::string_view::npos) return 0;
  for (unsigned char c : name) {
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return 0;
  }
  return 1;
}

int TWOsMakeTempFilePath(std::string_view name, std::string *path) {
  if (!path || !TWOsIsSafeTempFileName(name)) return 0;
  const char *folder = TWOsGetTempFolder();
  if (!folder) return 0;
  std::string joined(folder);
  joined.append(name);
  *path = std::move(joined);
  return 1;
}

int TWOsFileExists(const char *path) {
  struct stat st;
  return path && stat(path, &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) ? 1 : 0;
}

int TWOsDeleteFile(const char *path) { return path && unlink(path) == 0 ? 1 : 0; }
