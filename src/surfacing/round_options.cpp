/*
 * Builds the blend options in stages. A caller takes the initial record, an overflow setter
 * replaces its eight token fields according to three letters, and the last function copies the
 * result field by field into the kernel's record. The setters leave tolerance and aux_value alone,
 * so values put there earlier survive.
 */
#include "surfacing/round_options.h"

#include "math/tolerances.h"

namespace {

constexpr int kPropagateNo = 18410;
constexpr int kVaryInitial = 18420, kVaryLinear = 18421;
constexpr int kRenderRibNo = 18430;
constexpr int kSmoothNo = 18440, kSmoothDiff = 18441, kSmoothAny = 18442;
constexpr int kCliffNo = 18450, kCliffInitial = 18451, kCliffAny = 18452;
constexpr int kCliffEndNo = 18460, kCliffEndYes = 18461;
constexpr int kNotchYes = 18471;
constexpr int kVariableBlendToken = 22850;

struct OverflowRow {
  char smooth, cliff, end;
  int ovSmooth, ovCliff, ovCliffEnd;
};
// Smooth depends on all of the first two letters, not on the first alone: 'C' with 'E' gives no,
// but 'C' with 'D' gives diff. That is why whole combinations are listed.
constexpr OverflowRow kOverflowRows[] = {
    {'B', 'E', 'F', kSmoothAny, kCliffAny, kCliffEndYes},  {'B', 'E', 'G', kSmoothAny, kCliffAny, kCliffEndNo},
    {'B', 'D', 'F', kSmoothAny, kCliffNo, kCliffEndYes},   {'B', 'D', 'G', kSmoothAny, kCliffNo, kCliffEndNo},
    {'C', 'E', 'F', kSmoothNo, kCliffAny, kCliffEndYes},   {'C', 'E', 'G', kSmoothNo, kCliffAny, kCliffEndNo},
    {'C', 'D', 'F', kSmoothDiff, kCliffNo, kCliffEndYes},  {'C', 'D', 'G', kSmoothDiff, kCliffNo, kCliffEndNo},
};

}  // namespace

RoundOptions KrMInitialRoundOptions() {
  return RoundOptions{.propagate = kPropagateNo,
                      .vary = kVaryInitial,
                      .render_rib = kRenderRibNo,
                      .draw_fix = QZ_LOGICAL_true,
                      .ov_smooth = kSmoothDiff,
                      .ov_cliff = kCliffInitial,
                      .ov_cliff_end = kCliffEndNo,
                      .ov_notch = kNotchYes,
                      .tolerance = tw::kPointTolerance,
                      .aux_value = 0.0};
}

// The fallback tokens go in first, so codes that match no row still leave a complete record:
// smooth any, cliff no, cliff end no, the same as 'B', 'D', 'G'.
void KrMSetRoundOverflowOptions(RoundOptions *options, char smooth, char cliff, char end) {
  if (!options) return;
  options->propagate = kPropagateNo;
  options->vary = kVaryLinear;
  options->render_rib = kRenderRibNo;
  options->draw_fix = QZ_LOGICAL_true;
  options->ov_smooth = kSmoothAny;
  options->ov_cliff = kCliffNo;
  options->ov_cliff_end = kCliffEndNo;
  options->ov_notch = kNotchYes;
  // Each combination occurs once, so at most one row applies. For example, 'C', 'E', 'F' gives
  // 18440, 18452 and 18461.
  for (const OverflowRow &row : kOverflowRows) {
    if (row.smooth != smooth || row.cliff != cliff || row.end != end) continue;
    options->ov_smooth = row.ovSmooth;
    options->ov_cliff = row.ovCliff;
    options->ov_cliff_end = row.ovCliffEnd;
  }
}

// These codes match a row that sets cliff to any (18452), so the result differs from the fallback
// for unknown codes, where cliff is no (18450).
void KrMSetDefaultRoundOverflowOptions(RoundOptions *options) { KrMSetRoundOverflowOptions(options, 'B', 'E', 'G'); }

// Only version 2 carries the variable token; every other version gets 0 there.
QZ_blend_o_t KrMBlendOptionRecord(int version, const RoundOptions &o) {
  return QZ_blend_o_t{.o_t_version = version,
                      .properties = 0,
                      .propagate = o.propagate,
                      .vary = o.vary,
                      .render_rib = o.render_rib,
                      .draw_fix = o.draw_fix,
                      .ov_smooth = o.ov_smooth,
                      .ov_cliff = o.ov_cliff,
                      .ov_cliff_end = o.ov_cliff_end,
                      .ov_notch = o.ov_notch,
                      .tolerance = o.tolerance,
                      .aux_value = o.aux_value,
                      .variable_token = version == 2 ? kVariableBlendToken : 0};
}
