// The sweep of one planar section along a path wire into a solid: the start vertex on the path,
// the path turned to leave it, the kernel's sweep with the options the feature type and version
// choose, the tracking record of which section edge each face came from (kept right when
// redundant faces are merged), and the names of the faces.
#pragma once

struct KrMLoftSweepTrackRecord;
struct KrMSectionPlane;
struct TWVector3;

// Twist and scale laws a sweep may carry.
inline constexpr int KrMSweepScaleLinear = 219;
inline constexpr int KrMSweepTwistTurns = 215;
inline constexpr int KrMSweepTwistTurnsPerLength = 216;
inline constexpr int KrMSweepTwistAngles = 217;
struct KrMSweepLawSpec {
  int scaleKind;        // 219: linear from startScale to endScale; else none
  double startScale;
  double endScale;
  int twistKind;        // 215, 216 or 217; else none
  double turns;
  double startAngle;    // radians
  double endAngle;
  double lengthPerTurn;
};

// Sweep statuses the kernel answers that the sweep hands back as they are.
inline constexpr int KrMSweepStatusOk = 21580;

// Sweeps the section along the path. feature and featureId own the names; part is the naming's
// part; *section may be replaced by a fitted sheet; plane, lockDirection, thirdOption,
// optionWord and laws are optional. naming 1 names the faces; firstOption is the alignment the
// kernel sweeps with. On success the swept body goes to *sweptBody and, when record is given,
// the tracking record to *record (the caller frees it). 0, 3 for the sweep's own failures, a
// kernel sweep status (21582, 21583, 21587..21590, 21592), or the failing step's code; a failure
// hands out nothing and leaves no swept body behind. The unnamed int and pointer arguments are
// accepted and not read.
[[nodiscard]] int KrMSweepAlongWire(int feature, int featureId, int part, int *section, const KrMSectionPlane *plane,
                                    int path, int, int, int context, unsigned char naming, int firstOption,
                                    int *sweptBody, KrMLoftSweepTrackRecord **record, unsigned version, int type, int,
                                    int, int, const TWVector3 *lockDirection, const void *, const void *,
                                    const int *thirdOption, const int *optionWord, const void *,
                                    const KrMSweepLawSpec *laws);
// The from-to sweep: not provided. Always 3.
[[nodiscard]] int KrMSweepAlongWireFromTo();

// The first kernel call's choice of update token, tolerance and flags by type and version.
struct KrMSweepVariant {
  int update;
  double tolerance;
  bool flag1, flag2;
};
[[nodiscard]] KrMSweepVariant KrMSelectSweepVariant(unsigned version, int type);
// Whether the second (multi-profile) kernel call sweeps for this type and version.
[[nodiscard]] bool KrMUsesSecondSweepCall(unsigned version, int type);
