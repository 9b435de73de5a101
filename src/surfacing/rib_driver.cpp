/*
 * Turns a rib or web request into a change of the target body. The two public creators only pack
 * their arguments into a KrMRibRequest; KrMCreateRibOrWebBody does the work. It starts the shared
 * rib state, may write a test input, has the tool built, merges it and cleans the target. The
 * state must be started before the merge, because create_web_or_rib reads the kind, depth and
 * extension flags from it. A step that fails ends the request with 0, and nothing here undoes what
 * earlier steps did to the target.
 */
#include "surfacing/rib_driver.h"

#include <qz/qz.h>

#include <cstdio>
#include <memory>
#include <string>

#include "base/debug_switches.h"
#include "diagnostics/debug_body_save.h"
#include "diagnostics/kernel_call_names.h"
#include "featurecore/whole_body_operations.h"
#include "material/protrusion_records.h"
#include "surfacing/rib_completion.h"
#include "surfacing/rib_state.h"
#include "surfacing/rib_tool.h"

namespace {

// The feature type travels with the request to the merge, where it helps to choose the version of
// the boolean.
constexpr int kRibFeatureType = 7;
constexpr int kWebFeatureType = 45;
constexpr int kTestInputSwitch = 5;
// The draft treatment record's type; other records are not applied.
constexpr int kDraftTreatmentType = 173;

// Test-input counters: one row per letter, one column per side combination, zeroed the first time
// a test input is written in the process.
int gRibTestInputCounters[10][6];
bool gRibTestInputCountersReady = false;

// The row of the request, -1 for an open rib without extension.
int TestInputRow(const KrMRibRequest &r, int open) {
  // This is 0 when a depth is given and 1 when the request runs to next, so even rows have a depth
  // and odd rows do not. An open, extending web with a depth gets row 4, letter E.
  const int finite = r.depth ? 0 : 1;
  if (r.kind == KrMRibKind) {
    if (!open) return 8 + finite;
    return r.extend ? 6 + finite : -1;
  }
  if (!open) return finite;
  return (r.extend ? 4 : 2) + finite;
}

// The side digit (0: none) and column of the request.
void SideDigitAndColumn(const KrMRibRequest &r, int *digit, int *column) {
  // Thickness sides 1, 2 and 0 become digits 1, 2 and 3, and a material side other than 0 adds 3.
  // Thickness side 2 with material side 1 gives digit 5 and column 4, so the column stays within 0
  // to 5.
  const int base = r.thicknessSide == 1 ? 1 : r.thicknessSide == 2 ? 2 : r.thicknessSide == 0 ? 3 : 0;
  if (!base) {
    *digit = 0;
    *column = 0;
    return;
  }
  *digit = r.materialSide == 0 ? base : base + 3;
  *column = *digit - 1;
}

// The two sides are coded differently: left and right are 0 and 1 for the material but 1 and 2 for
// the thickness. Other values read as symmetric.
const char *SideWord(int side, bool material) {
  if (material) return side == 0 ? "left" : side == 1 ? "right" : "symmetric";
  return side == 1 ? "left" : side == 2 ? "right" : "symmetric";
}

// Works on the target after the merge; the tool's own working attributes were already deleted
// before its boolean.
int CleanRibBody(int target) {
  if (QZ_TOPOL_delete_redundant(target) != QZ_ERROR_no_errors) {
    std::printf("QZ_TOPOL_delete_redundant failed\n");
    return 0;
  }
  return KrMDeleteRibWorkingAttributes(target);
}

}  // namespace

int KrMWriteRibTestInput(const KrMRibRequest &r, int open) {
  const int row = TestInputRow(r, open);
  // The caller takes this 0 as a failure, which changes nothing in the end: it refuses an open rib
  // without extension anyway.
  if (row < 0) return 0;
  if (!gRibTestInputCountersReady) {
    for (auto &line : gRibTestInputCounters)
      for (int &cell : line) cell = 0;
    gRibTestInputCountersReady = true;
  }
  int digit = 0, column = 0;
  SideDigitAndColumn(r, &digit, &column);
  std::string base = "R";
  base += static_cast<char>('A' + row);
  if (digit) base += std::to_string(digit);
  // The number is used up here, before the file is opened, so a failed write leaves a gap. The
  // first closed web with a depth, thickness side 1 and material side 0 becomes RA10, with the
  // files RA10.in and the bodies RA10P and RA10B.
  base += std::to_string(gRibTestInputCounters[row][column]++);
  const std::string profileName = base + "P", targetName = base + "B";
  char path[260];
  if (!TWBuildTempPath((base + ".in").c_str(), path, sizeof path)) return 0;
  std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path, "w"), std::fclose);
  if (!file) return 0;
  FILE *f = file.get();
  std::fprintf(f, "%s\n", r.kind == KrMRibKind ? "rib" : "web");
  std::fprintf(f, "%s\n", r.extend ? "extend" : "noextend");
  std::fprintf(f, "%s\n", SideWord(r.thicknessSide, false));
  std::fprintf(f, "%s\n", SideWord(r.materialSide, true));
  std::fprintf(f, "%s\n", r.depth ? "finite" : "tonext");
  std::fprintf(f, "%.16f  %.16f  %.16f\n", r.direction.x, r.direction.y, r.direction.z);
  std::fprintf(f, "%.16f\n", r.thickness);
  // This line exists only after "finite" above; a reader must look at that word to know whether
  // the next line is a depth or the profile name.
  if (r.depth) std::fprintf(f, "%.16f\n", *r.depth);
  std::fprintf(f, "%s\n", profileName.c_str());
  std::fprintf(f, "%s\n", targetName.c_str());
  // Closes the text file before the bodies are saved; on an earlier return the pointer would close
  // it.
  file.reset();
  // Both saves are tried before either result is judged, so a failed profile does not keep the
  // target from being written.
  const int savedProfile = TW_BODY_save_atp_input_file(r.profile, profileName.c_str());
  const int savedTarget = TW_BODY_save_atp_input_file(r.target, targetName.c_str());
  return savedProfile && savedTarget ? 1 : 0;
}

int KrMCreateRibOrWebBody(const KrMRibRequest &request) {
  // A copy, because extend may be cleared below and the caller's request must stay as it was.
  KrMRibRequest r = request;
  int open = 0;
  if (!r.profile || !r.target || TWisOpenWire(r.profile, &open, nullptr, nullptr) != 0) return 0;
  KrMStartRibRequest(r.kind, r.extend, r.thicknessSide, r.materialSide, r.depth ? 1 : 0);
  // Written before extend is cleared for a closed wire, so the file records what was asked for.
  // With the switch on, a failed write stops the request before the target is touched.
  if (TWGetDebugSwitchValue(kTestInputSwitch) != 0 && !KrMWriteRibTestInput(r, open)) return 0;
  // A closed wire has no ends to extend. The copy and the shared state must both change, since the
  // tool is built from the one and the merge reads the other.
  if (!open) {
    r.extend = 0;
    KrMGetRibState().extend = 0;
  }
  // Only ribs are refused here; an open web may go on without extension.
  if (r.kind == KrMRibKind && open && !r.extend) return 0;
  // A draft record is not applied by this build: the request fails rather than going on without it.
  if (r.treatment && r.treatmentArgument != 0 && r.treatment->type == kDraftTreatmentType) return 0;
  int top = 0, bottom = 0, side = 0, tool = 0;
  if (!KrMBuildRibOrWebTool(r, &top, &bottom, &side, &tool)) return 0;
  // A nonzero tool means one finished body to merge; otherwise the two caps and the side sheet are
  // completed against the target.
  const int completed = tool ? create_web_or_rib(r.target, &tool, static_cast<unsigned>(r.computeVersion), r.featureType)
                             : KrMCompleteRibBySheets(top, r.target, bottom, side, static_cast<unsigned>(r.computeVersion),
                                                      r.featureType);
  if (!completed || !CleanRibBody(r.target)) return 0;
  TW_BODY_save_to_file(r.target, "rib");
  return 1;
}

// The kind comes from the caller while the feature type is fixed at 7, and the unnamed argument is
// dropped. The treatment is null, so the draft refusal in the driver cannot apply to this path.
int KrMCreateRibBody(int namingOwner, int namingId, int kind, int extend, int target, int profile,
                     TWVector3 direction, int thicknessSide, int materialSide, double thickness, int,
                     int computeVersion, const double *depth, TAG_LIST *topCapFaces, TAG_LIST *bottomCapFaces,
                     TAG_LIST *sideFaces) {
  return KrMCreateRibOrWebBody({.profile = profile,
                                .kind = kind,
                                .namingOwner = namingOwner,
                                .namingId = namingId,
                                .extend = extend,
                                .target = target,
                                .direction = direction,
                                .thicknessSide = thicknessSide,
                                .materialSide = materialSide,
                                .thickness = thickness,
                                .depth = depth,
                                .reserved = 0,
                                .extensionOption = 1,
                                .computeVersion = computeVersion,
                                .featureType = kRibFeatureType,
                                .endFaceNaming = 0,
                                .treatment = nullptr,
                                .treatmentArgument = 0,
                                .topCapFaces = topCapFaces,
                                .bottomCapFaces = bottomCapFaces,
                                .sideFaces = sideFaces});
}

int KrMCreateWebNetworkBody(int namingOwner, int namingId, int extend, int target, int profile,
                            TWVector3 direction, int materialSide, double thickness, const double *depth,
                            int endFaceNaming, int computeVersion, const KrMTreatmentData *treatment,
                            int treatmentArgument) {
  // Thickness side is fixed at 0, so a web made here is written as symmetric and its test input
  // carries the digit 3 or 6. The face lists are null: this path has none to offer for the cap and
  // side faces.
  return KrMCreateRibOrWebBody({.profile = profile,
                                .kind = KrMWebKind,
                                .namingOwner = namingOwner,
                                .namingId = namingId,
                                .extend = extend,
                                .target = target,
                                .direction = direction,
                                .thicknessSide = 0,
                                .materialSide = materialSide,
                                .thickness = thickness,
                                .depth = depth,
                                .reserved = 0,
                                .extensionOption = 0,
                                .computeVersion = computeVersion,
                                .featureType = kWebFeatureType,
                                .endFaceNaming = endFaceNaming,
                                .treatment = treatment,
                                .treatmentArgument = treatmentArgument,
                                .topCapFaces = nullptr,
                                .bottomCapFaces = nullptr,
                                .sideFaces = nullptr});
}
