/*
 * Writes plain-text input for replaying a surface replacement, plus the report header that the
 * sweep report appends to. The main writer saves the body that owns the first face, then prints
 * kernel version, faces, surfaces, tolerance and check flag in turn. A surface found on that body
 * is printed by identifier. Any other goes through a scratch copy into a saved sheet, and the
 * sheet's name is printed in its place. The model's own surfaces are therefore just read.
 */
#include "material/face_sweep_debug.h"

#include <cstdio>
#include <string>

#include "base/debug_switches.h"
#include "base/kernel_array.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "os/os.h"

namespace {

constexpr int kSaveSwitch = 3;
constexpr int kDebugSaveFailed = 39;

// Closes the stream on every way out, including the early returns in the middle of a half-written
// file. Copying is deleted because two owners would close the same stream twice.
struct File {
  FILE *f = nullptr;
  File(const File &) = delete;
  File &operator=(const File &) = delete;
  File() = default;
  ~File() {
    if (f) std::fclose(f);
  }
};

// A sheet over the surface's parameter box (a copy of the surface), saved under the name.
int SaveSurfaceSheet(QZ_tag_t surface, const std::string &name) {
  // The sheet is built on the copy, so the caller's surface is never attached to the debug body.
  CTWScratchEntity copy;
  QZ_UVBOX_t box{};
  int status = QZ_ENTITY_copy(surface, copy.Out());
  if (!status) status = QZ_SURF_ask_uvbox(copy.Get(), &box);
  if (status) return status;
  CTWScratchBody sheet;
  if ((status = QZ_SURF_make_sheet_body(copy.Get(), &box, sheet.Out()))) return status;
  return TWSaveBodyIfDebugSwitch(sheet.Get(), kSaveSwitch, name.c_str()) ? 0 : kDebugSaveFailed;
}

// Whether the surface is one of the body's faces': only those can be named in the saved body. A
// copy or any other free surface is an orphan, whatever identifier the session gives it.
bool SurfaceOfBody(QZ_tag_t body, QZ_tag_t surface) {
  // Compares tags face by face. When the face list cannot be read the answer is false, so the
  // caller saves a sheet instead of printing an identifier; a face whose surface enquiry fails is
  // passed over.
  int n = 0;
  QZ_tag_t *faces = nullptr;
  if (QZ_BODY_ask_faces(body, &n, &faces)) return false;
  TWKernelArray<QZ_tag_t> owned(faces);
  for (int i = 0; i < n; ++i) {
    QZ_tag_t s = 0;
    if (QZ_FACE_ask_surf(owned[i], &s) == 0 && s == surface) return true;
  }
  return false;
}

}  // namespace

int KrMWriteReplaceSurfsInput(int faceCount, const QZ_tag_t *surfaces, double tolerance, int localCheck,
                              const QZ_tag_t *faces) {
  // Tested before the arguments, so with the switch off even an empty or null input gives 0.
  if (!TWGetDebugSwitchValue(kSaveSwitch)) return 0;
  if (faceCount < 1 || !faces || !surfaces) return kDebugSaveFailed;
  // The first face stands for all: surfaces are looked up on its body alone, so the faces passed
  // in are expected to share one body.
  QZ_tag_t body = 0;
  int status = QZ_FACE_ask_body(faces[0], &body);
  if (status) return status;
  if (!TWSaveBodyIfDebugSwitch(body, kSaveSwitch, "rep_surf_body")) return kDebugSaveFailed;
  std::string path;
  if (!TWOsMakeTempFilePath("replace_surfs.txt", &path)) return kDebugSaveFailed;
  File file;
  file.f = std::fopen(path.c_str(), "w");
  if (!file.f) return kDebugSaveFailed;
  FILE *f = file.f;
  std::fprintf(f, "Input data for QZ_FACE_replace_surfs (with necessary node ids)\n");
  std::fprintf(f, "--------------------------------------------------------------\n\n");
  std::fprintf(f, "Some of the replacement surfaces are from the body itself and hence\n");
  std::fprintf(f, "have identifiers, but some are negated copies of existing surfaces of the\n");
  std::fprintf(f, "body, and are orphan surfaces. Since those dont have node ids, and there is\n");
  std::fprintf(f, "no other way to specify these, a sheet body created from these, and the\n");
  std::fprintf(f, "sheet body name is entered in place of the node id. So the surface of the\n");
  std::fprintf(f, "only face of such sheet bodies needs to be used as the replacement surface.\n");
  std::fprintf(f, "\n\n");
  int major = 0, minor = 0, build = 0;
  // From here on an error return leaves a partly written text file behind.
  if ((status = QZ_SESSION_ask_kernel_version(&major, &minor, &build))) return status;
  std::fprintf(f, "Corvex DLL version:  %d.%d.%d\n", major, minor, build);
  std::fprintf(f, "\n\n");
  std::fprintf(f, "Target filename: \"%s\"\n", "rep_surf_body");
  std::fprintf(f, "\n\n");
  std::fprintf(f, "Number of target faces to replace surfs: %d\n", faceCount);
  std::fprintf(f, "\n\n");
  std::fprintf(f, "Face identifiers: ");
  for (int i = 0; i < faceCount; ++i) {
    int id = 0;
    if ((status = QZ_ENTITY_ask_identifier(faces[i], &id))) return status;
    std::fprintf(f, "%d  ", id);
  }
  std::fprintf(f, "\n\n\n");
  std::fprintf(f, "Replacement surface identifiers/filenames: ");
  // Counts sheets within this call, starting at 1, so a later call uses the same names again. With
  // surfaces 12, orphan, 30, orphan the line reads 12, "surf_sheet_1", 30, "surf_sheet_2". Entries
  // stay in the order of the face identifiers above, which is how a reader pairs them.
  int orphans = 0;
  for (int i = 0; i < faceCount; ++i) {
    int id = 0;
    if ((status = QZ_ENTITY_ask_identifier(surfaces[i], &id))) return status;
    // Both tests are needed: a free surface may carry a non-zero identifier, yet it would not be
    // found in the saved body.
    if (id && SurfaceOfBody(body, surfaces[i])) {
      std::fprintf(f, "%d  ", id);
      continue;
    }
    const std::string name = "surf_sheet_" + std::to_string(++orphans);
    if ((status = SaveSurfaceSheet(surfaces[i], name))) return status;
    std::fprintf(f, "\"%s\"  ", name.c_str());
  }
  std::fprintf(f, "\n\n\n");
  std::fprintf(f, "Tolerance:  %e\n", tolerance);
  std::fprintf(f, "\n\n");
  std::fprintf(f, "Local check:  %s\n", localCheck == 1 ? "QZ_LOGICAL_true" : "QZ_LOGICAL_false");
  std::fprintf(f, "\n\n");
  return 0;
}

void KrMWriteFeatureReportHeader(const char *path, const char *feature) {
  if (!path) return;
  File file;
  file.f = std::fopen(path, "w");
  if (!file.f) return;
  int major = 0, minor = 0, build = 0;
  // A failed enquiry prints version 0.0.0 instead of dropping the header.
  if (QZ_SESSION_ask_kernel_version(&major, &minor, &build)) major = minor = build = 0;
  const std::string version = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build);
  std::fprintf(file.f, "TARNWICK REFERENCE NUMBER : TR\n\n");
  std::fprintf(file.f, "CORVEX DLL VERSION : %s\n\n", version.c_str());
  std::fprintf(file.f, "CORVEX BODY FILE NAME : \n\n");
  std::fprintf(file.f, "FEATURE : %s\n\n", feature ? feature : "");
}
