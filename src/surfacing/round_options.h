// The blend options every caller of the round fills, and the overflow settings chosen by the
// host's three one-letter codes. The record goes unchanged into every blend definition.
#pragma once

#include <qz/qz.h>
#include <qz/qz_blend.h>

struct RoundOptions {
  int propagate;     // 18410
  int vary;          // 18421 (18420 before the overflow setter runs)
  int render_rib;    // 18430
  QZ_logical_t draw_fix;
  int ov_smooth;     // 18440 no, 18441 diff, 18442 any
  int ov_cliff;      // 18450 no, 18452 any
  int ov_cliff_end;  // 18460 no, 18461 yes
  int ov_notch;      // 18471
  double tolerance;
  double aux_value;
};
static_assert(sizeof(RoundOptions) == 48, "the kernel copies the record as 48 bytes");

// The record every caller starts from before an overflow setter runs.
[[nodiscard]] RoundOptions KrMInitialRoundOptions();
// Sets the eight token fields: the defaults, then the overflow tokens of the codes (smooth 'B' or
// 'C', cliff 'E' or 'D', end 'F' or 'G'); any other combination keeps the defaults.
void KrMSetRoundOverflowOptions(RoundOptions *options, char smooth, char cliff, char end);
// The same with 'B', 'E', 'G'.
void KrMSetDefaultRoundOverflowOptions(RoundOptions *options);

// The kernel's blend option record of a definition: version 1 constant, 2 variable (with its
// variable token).
[[nodiscard]] QZ_blend_o_t KrMBlendOptionRecord(int version, const RoundOptions &options);
