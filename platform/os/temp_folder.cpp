#include "os/os.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct TempFolder {
  std::string path;  // with trailing '/', empty until made
  pid_t owner = 0;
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

void RemoveIfEmpty() {
  // Leaves folders holding debug files for the developer; rmdir fails on those.
  const TempFolder &f = Folder();
  if (!f.path.empty() && f.owner == getpid()) rmdir(f.path.c_str());
}

}  // namespace

const char *TWOsGetTempFolder() {
  TempFolder &f = Folder();
  const pid_t pid = getpid();
  if (!f.path.empty() && f.owner == pid && IsOwnPrivateDir(f.path)) return f.path.c_str();

  std::string base = BaseFolder();
  std::string tmpl = base + (base == "/" ? "" : "/") + "tinsmith-" + std::to_string(pid) + "-XXXXXX";
  // mkdtemp creates the folder 0700 with a random suffix and never reuses an existing one.
  if (!mkdtemp(tmpl.data())) {
    f.path.clear();
    return nullptr;
  }
  static bool cleanup_registered = false;
  if (!cleanup_registered) cleanup_registered = std::atexit(RemoveIfEmpty) == 0;
  f.path = tmpl + "/";
  f.owner = pid;
  return f.path.c_str();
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
