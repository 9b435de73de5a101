/*
 * Sweeps a profile face in place and then gives the side faces that grew from edges shared with
 * neighbours a surface derived from those neighbours. Control runs from merging the face pair,
 * through collecting the shared edges, sweeping and naming the sides, to one replacement call for
 * the matched sides. The report is written in two parts around the sweep, tied together by its
 * path; an empty path means no report. The process-wide counter is the one piece of state kept
 * between calls.
 */
#include "material/face_sweep_report.h"

#include <qz/qz.h>
#include <qz/qz_local.h>
#include <qz/qz_sweep.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/debug_switches.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "material/face_sweep_debug.h"
#include "material/open_profile_sweep.h"
#include "material/protrusion_records.h"
#include "os/os.h"

namespace {

constexpr int kSaveSwitch = 3;

// Reports of this process are numbered from 0.
int &ReportCounter() {
  // Lives as long as the process and is handed out by reference, so the caller's post-increment
  // takes the present number and moves on: 0, then 1.
  static int counter = 0;
  return counter;
}

// Writes the report's opening lines; nothing when the file cannot be opened.
void WriteReportStart(const std::string &path, const std::string &bodyName, int face, const double vector[3]) {
  // Must come before the append below, because the header writer opens the file for writing and
  // would wipe earlier lines.
  KrMWriteFeatureReportHeader(path.c_str(), "AMRM Features");
  FILE *f = std::fopen(path.c_str(), "a");
  if (!f) return;
  int id = 0;
  if (QZ_ENTITY_ask_identifier(face, &id)) id = 0;
  std::fprintf(f, "Body File name :  %s.(brep)\n\n", bodyName.c_str());
  std::fprintf(f, "Function Called : QZ_FACE_sweep\n\n");
  std::fprintf(f, "Function Input  : \n");
  std::fprintf(f, "\t Face id : %d\n", id);
  std::fprintf(f, "\t Path vector : %lf %lf %lf\n", vector[0], vector[1], vector[2]);
  // A fixed 1 that mirrors the QZ_LOGICAL_true passed to QZ_FACE_sweep; change both together.
  std::fprintf(f, "\t Local check : %d\n", 1);
  std::fclose(f);
}

// Reopens the file in append mode. The opening lines were closed before the sweep, so they are on
// disk even if the sweep never returns.
void WriteReportEnd(const std::string &path, int error, int check) {
  FILE *f = std::fopen(path.c_str(), "a");
  if (!f) return;
  // The sweep can return status 0 and still fail its local check, so either one counts as failure.
  if (error || check == QZ_local_check_failed_c)
    std::fprintf(f, "\n\nQZ_FACE_sweep failed with error : %d, check_result : %d\n\n", error, check);
  else
    std::fprintf(f, "\n\nQZ_FACE_sweep success with check_result : %d\n\n", check);
  std::fclose(f);
}

}  // namespace

int KrMFaceSweepWithReport(KrMProfileFacePair pair, const double direction[3], double distance,
                           const TAG_LIST &neighbours, int namingId, int oid, int body, int optionFlags) {
  const TAG_LIST neighbourCopy = neighbours;
  int status = KrMMergeProfileFacePair(&pair);
  if (status) return status;
  // Gathered before the sweep, while the profile face still has its original surroundings; the
  // edges are matched against the sweep's generators afterwards.
  KrMNeighbourEdges shared;
  if ((status = KrMCollectNeighbourEdges(pair.face, neighbourCopy, &shared))) return status;
  QZ_tag_t owner = 0;
  if ((status = QZ_FACE_ask_body(pair.face, &owner))) return status;
  // The direction is not normalised here, so distance is a true length only for a unit direction:
  // (0, 0, 1) with 25 gives (0, 0, 25). A negative distance sweeps the other way.
  const double vector[3] = {direction[0] * distance, direction[1] * distance, direction[2] * distance};

  std::string reportPath;
  if (TWGetDebugSwitchValue(kSaveSwitch)) {
    const int n = ReportCounter()++;
    const std::string bodyName = "FaceSweep" + std::to_string(n) + "_Body";
    // The report goes to the process's private temporary folder, never a fixed drive path.
    if (TWOsMakeTempFilePath("FaceSweep" + std::to_string(n) + ".txt", &reportPath)) {
      WriteReportStart(reportPath, bodyName, pair.face, vector);
      TW_BODY_save_to_file(owner, bodyName.c_str());
    }
  }

  TW_BODY_save_to_file(owner, "before_face_sweep");
  const QZ_VECTOR_t path{{vector[0], vector[1], vector[2]}};
  const QZ_tag_t face = pair.face;
  int n = 0, check = 0;
  TWKernelArray<QZ_tag_t> laterals, bases;
  status = QZ_FACE_sweep(1, &face, &path, QZ_LOGICAL_true, &n, laterals.out(), bases.out(), &check);
  // Written before the status is tested, so failed sweeps are recorded too.
  if (!reportPath.empty()) WriteReportEnd(reportPath, status, check);
  if (status) return status;
  if (check == QZ_local_check_failed_c) return KrMPlanarCutNotThrough;
  TW_BODY_save_to_file(owner, "after_face_sweep");

  // Parallel lists: sides[i] is the face swept from the edge generators[i].
  const std::vector<int> sides(laterals.get(), laterals.get() + n), generators(bases.get(), bases.get() + n);
  const KrMSweepNaming naming{namingId, oid, body, optionFlags};
  if ((status = KrMNameSweptSideFaces(naming, pair.face, sides, generators, neighbourCopy))) return status;
  std::vector<QZ_tag_t> slotFaces, slotSurfaces;
  // Holds the reversed surfaces until the replacement call is over, since slotSurfaces carries
  // bare tags that keep nothing alive.
  std::vector<CTWScratchEntity> negated;
  for (int i = 0; i < n; ++i) {
    // The position in shared.edges also indexes shared.neighbours. With generators 51, 52, 53,
    // shared edges 52, 60 and neighbours 7, 9, just i = 1 matches, at position 0, so sides[1] is
    // paired with neighbour 7. Sides without a match keep their swept surface.
    const auto at = std::find(shared.edges.begin(), shared.edges.end(), generators[static_cast<std::size_t>(i)]);
    if (at == shared.edges.end()) continue;
    QZ_tag_t surface = 0;
    CTWScratchEntity reversed;
    status = KrMReplacementSurface(sides[static_cast<std::size_t>(i)],
                                   shared.neighbours[static_cast<std::size_t>(at - shared.edges.begin())], &surface,
                                   &reversed);
    if (status) return status;
    if (reversed) negated.push_back(std::move(reversed));
    slotFaces.push_back(sides[static_cast<std::size_t>(i)]);
    slotSurfaces.push_back(surface);
  }
  if (slotFaces.empty()) return 0;
  // The dump is for diagnosis only: the sweep goes on without it.
  if (const int dumped = KrMWriteReplaceSurfsInput(static_cast<int>(slotFaces.size()), slotSurfaces.data(),
                                                   tw::kLinearTolerance, 1, slotFaces.data()))
    TWTraceError(0, 0, dumped, "replace-surfaces input not written", __FILE__, __LINE__, "KrMFaceSweepWithReport");
  int replaced = 0;
  status = QZ_FACE_replace_surfs(static_cast<int>(slotFaces.size()), slotFaces.data(), slotSurfaces.data(),
                                 tw::kLinearTolerance, QZ_LOGICAL_true, &replaced);
  // Saved before the result is examined, so a failed replacement can be inspected as well.
  TW_BODY_save_to_file(owner, "after_replace_surfs");
  // A failed check takes precedence over the kernel status, so the caller gets the 914 code even
  // when status is non-zero.
  if (replaced == QZ_local_check_failed_c) return KrMPlanarCutNotThrough;
  return status;
}
