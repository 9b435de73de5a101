#include "diagnostics/test_input_file.h"

#include <qz/qz.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/debug_switches.h"
#include "diagnostics/report_files.h"
#include "os/os.h"

namespace {

// Removes what a failed case left. A file the system will not remove stays behind, but under a
// name the next case passes over (names are only ever taken fresh), and the case answers 0 anyway.
void Discard(const std::string &path) { (void)TWOsDeleteFile(path.c_str()); }

// A case file being written: created exclusively, removed again unless Finish() succeeds, so that
// a failed case leaves no partial file for a replay to trip over.
class CaseFile {
 public:
  CaseFile() = default;
  CaseFile(FILE *file, std::string path) : file_(file), path_(std::move(path)) {}
  CaseFile(const CaseFile &) = delete;
  CaseFile &operator=(const CaseFile &) = delete;
  ~CaseFile() {
    if (!file_) return;
    std::fclose(file_);
    Discard(path_);
  }
  FILE *get() const { return file_; }
  explicit operator bool() const { return file_ != nullptr; }
  // Closes the file; false (and the file removed) when any write or the close failed.
  [[nodiscard]] bool Finish() {
    FILE *f = file_;
    file_ = nullptr;
    const bool written = !std::ferror(f);
    if (std::fclose(f) == 0 && written) return true;
    Discard(path_);
    return false;
  }

 private:
  FILE *file_ = nullptr;
  std::string path_;
};

// The first name prefix + "nnn" at or after number `from` whose ".in" and ".IN" are both absent;
// *number is its number. False when all are taken or there is no folder.
bool NextFreeName(const char *prefix, int from, std::string *name, int *number) {
  for (int n = from; n <= 999; ++n) {
    char candidate[64];
    std::snprintf(candidate, sizeof candidate, "%s%03d", prefix, n);
    // Either spelling of the extension counts as taken, so no earlier case is overwritten.
    std::string lower, upper;
    if (!TWOsMakeTempFilePath(std::string(candidate) + ".in", &lower) ||
        !TWOsMakeTempFilePath(std::string(candidate) + ".IN", &upper))
      return false;
    if (!TWOsFileExists(lower.c_str()) && !TWOsFileExists(upper.c_str())) {
      *name = candidate;
      *number = n;
      return true;
    }
  }
  return false;
}

// The host's option codes that have a name in the file.
const char *TreatmentName(int code) {
  switch (code) {
    case kTWSMTreatmentRound: return "Round";
    case kTWSMTreatmentChamfer: return "Chamfer";
    case kTWSMOptionNone: return "None";
    default: return nullptr;
  }
}

const char *AllOrNone(int code) {
  return code == kTWSMOptionAll ? "All" : code == kTWSMOptionNone ? "None" : nullptr;
}

bool Identifier(int entity, int *id) {
  *id = 0;
  return !entity || QZ_ENTITY_ask_identifier(entity, id) == 0;
}

// Creates "<folder><name>.IN" for a fresh name with the prefix. The file is made exclusively: a
// name taken meanwhile, or a link left where a case would go, is passed over, never written through.
CaseFile OpenCase(const char *prefix, std::string *name) {
  int number = 0;
  for (int from = 1; NextFreeName(prefix, from, name, &number); from = number + 1) {
    std::string path;
    if (!TWOsMakeTempFilePath(*name + ".IN", &path)) return {};
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return {};
    }
    FILE *f = fdopen(fd, "w");
    if (!f) {
      close(fd);
      Discard(path);
      return {};
    }
    return CaseFile(f, path);
  }
  return {};
}

void WriteHeader(FILE *f, const char *type, const std::string &name) {
  std::fprintf(f, "[DATA]\n");
  std::fprintf(f, "test_type: %s\n", type);
  std::fprintf(f, "base_body: %s\n", ("BODIES\\" + name + ".BREP").c_str());
}

void WriteComments(FILE *f) {
  std::fprintf(f, "\n\n[COMMENTS]\n");
  std::fprintf(f, "You can put in comments about the file here.\n");
}

bool TransmitBody(int body, const std::string &name) {
  std::string path;
  if (!TWOsMakeTempFilePath(name, &path)) return false;
  QZ_PART_transmit_o_t options;
  TWInitReportTransmitOptions(&options);
  if (QZ_PART_transmit(1, &body, path.c_str(), &options) == 0) return true;
  if (TWOsFileExists(path.c_str())) Discard(path);  // no half-written body either
  return false;
}

// The body beside the case, then the case closed: 1, or 0 with neither left behind.
int FinishCase(CaseFile *f, int body, const std::string &name) {
  if (!TransmitBody(body, name)) return 0;
  if (f->Finish()) return 1;
  std::string path;
  if (TWOsMakeTempFilePath(name, &path)) Discard(path);
  return 0;
}

}  // namespace

int TWSMFindFreeTestInputName(const char *prefix, std::string *name) {
  int number = 0;
  return prefix && name && NextFreeName(prefix, 1, name, &number) ? 1 : 0;
}

int TWSMWriteFlatTestInputFile(const TWSMFlatTestInput &in) {
  if (TWGetDebugSwitchValue(SWITCH_GENERATE_ATP) == 0) return 1;
  std::string name;
  CaseFile f = OpenCase("FLT", &name);
  if (!f) return 0;
  WriteHeader(f.get(), "flat", name);
  int id = 0;
  if (!Identifier(in.identifierEntity, &id)) return 0;
  std::fprintf(f.get(), "ref_identifier: %d\n", id);
  static const double kNone[9] = {};
  const double *p = in.frame ? in.frame : kNone;
  std::fprintf(f.get(), "root_pt: %5.12f %5.12f %5.12f\n", p[0], p[1], p[2]);
  std::fprintf(f.get(), "normal: %5.12f %5.12f %5.12f\n", p[3], p[4], p[5]);
  std::fprintf(f.get(), "u_direction: %5.12f %5.12f %5.12f\n", p[6], p[7], p[8]);
  std::fprintf(f.get(), "Version: %d\n", 1);
  if (in.referenceEdge) {
    if (!Identifier(in.referenceEdge, &id)) return 0;
    std::fprintf(f.get(), "ref_edge: %d\n", id);
  }
  if (in.referenceVertex) {
    if (!Identifier(in.referenceVertex, &id)) return 0;
    std::fprintf(f.get(), "ref_vertex: %d\n", id);
  }
  if (const char *t = TreatmentName(in.outerType)) std::fprintf(f.get(), "outer_corner_treatment_type: %s\n", t);
  std::fprintf(f.get(), "outer_corner_treatment_value: %5.12f\n", in.outerValue);
  if (const char *t = TreatmentName(in.innerType)) std::fprintf(f.get(), "inner_corner_treatment_type: %s\n", t);
  std::fprintf(f.get(), "inner_corner_treatment_value: %5.12f\n", in.innerValue);
  if (const char *t = AllOrNone(in.removeRipRelief)) std::fprintf(f.get(), "remove_rip_relief: %s\n", t);
  if (const char *t = AllOrNone(in.simplify)) std::fprintf(f.get(), "simplify_bsplines: %s\n", t);
  std::fprintf(f.get(), "min_arc_length: %5.12f\n", in.minArcLength);
  std::fprintf(f.get(), "dev_tol: %5.12f\n", in.deviationTolerance);
  WriteComments(f.get());
  return FinishCase(&f, in.body, name);
}

int TWSMWriteUnbendTestInputFile(int body, double thickness, int stationary, TAG_LIST *bends) {
  if (TWGetDebugSwitchValue(SWITCH_GENERATE_ATP) == 0) return 1;
  std::string name;
  CaseFile f = OpenCase("UNB", &name);
  if (!f) return 0;
  WriteHeader(f.get(), "unbend", name);
  std::fprintf(f.get(), "sheet_thickness: %5.12f\n", thickness);
  int id = 0;
  if (!Identifier(stationary, &id)) return 0;
  std::fprintf(f.get(), "ref_identifier: %d\n", id);
  const std::vector<int> list = bends ? bends->to_vector() : std::vector<int>{};
  std::fprintf(f.get(), "no_bends_to_unfold: %d\n", static_cast<int>(list.size()));
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!Identifier(list[i], &id)) return 0;
    std::fprintf(f.get(), "bend_id#%d %d\n", static_cast<int>(i), id);
  }
  WriteComments(f.get());
  return FinishCase(&f, body, name);
}
