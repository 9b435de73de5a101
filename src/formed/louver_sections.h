// The louver's section bodies: the material of the louver in its formed position, which the
// driver unites with the part once the footprint is cut. A lanced louver is a flap bent out of the
// sheet about a hinge beside the slit; a formed louver a hood with quarter-dome ends.
#pragma once

#include "base/part_outcome.h"
#include "base/tw_vectors.h"

// What every louver builder works from: the naming owner and context, the bodies, the slit from S
// to E, its direction L, the face normal n, the depth d (its side D), the height h (its direction
// H) and the thickness t.
struct KrMLouverGeometry {
  int namingOwner = 0;
  int namingContext = 0;
  int base = 0;
  int wire = 0;
  TWPoint3 S, E;
  TWVector3 L, n;
  double d = 0.0;
  int depthDirection = 0;
  TWVector3 D;
  double h = 0.0;
  int heightDirection = 0;
  TWVector3 H;
  double t = 0.0;
};
// True when H points along n (the louver rises from the face of the slit).
[[nodiscard]] inline bool KrMLouverRisesFromSlitFace(const KrMLouverGeometry &g) { return TWDot(g.H, g.n) > 0; }

// The lanced flap swept along the slit: its flap faces paired on the layer (upper) and the other
// layer (lower), its faces named. 0x80004005 on any failure (the section, when made, is left in
// *section without marks).
[[nodiscard]] PartOutcome KrMMakeLancedLouverSection(const KrMLouverGeometry &g, int layer, int *section);
// The same with the hinge rounded: the die round R - t where the flap leaves the face, the punch
// round R on the far face, the section's foot moved out by the setback sb.
[[nodiscard]] PartOutcome KrMMakeRoundedLancedLouverSection(const KrMLouverGeometry &g, double R, double sb, int layer,
                                                            int *section);
// Deform-face attributes on both faces with fresh ids of the base body, each naming the other; A
// on the layer, B on the other (2 for layer 1, else 1). 0x80004005 when an attribute fails.
[[nodiscard]] PartOutcome KrMPairLouverDeformFaces(int faceA, int faceB, int layer, int base);

// The formed louver's longitudinal section sheet in the plane of L and H, from the slit's start to
// the apex at d along the slit; *apex the apex. 0, 1018 or 9999 (a curve or a mark that cannot be
// made), or the kernel's code.
inline constexpr int kKrMLouverCurveFailed = 1018;
inline constexpr int kKrMLouverMarkFailed = 9999;
[[nodiscard]] int KrMMakeFormedLouverSection(const KrMLouverGeometry &g, int *section, TWPoint3 *apex);
// The same with the die round (R - t) at the foot on the face and the punch round (R) at the
// foot on the far face; *sb becomes the setback of the die round's tangent point from the slit's
// start.
[[nodiscard]] int KrMMakeRoundedFormedLouverSection(const KrMLouverGeometry &g, double R, double *sb, int *section,
                                                    TWPoint3 *apex);
// The hood: the section spun a quarter turn at each end and swept along the slit between, the
// three united. round 96 plain, else rounded (R, and *sb replaced by the round's setback).
// 0x80004005 on failure; success without a section when a spin cannot be built.
struct KrMFormedLouverArgs {
  int round = 0;
  double R = 0.0;
  double *sb = nullptr;
  int layer = 0;
  int featureType = 0;
  unsigned computeVersion = 0;
};
[[nodiscard]] PartOutcome KrMMakeFormedLouverBody(const KrMLouverGeometry &g, const KrMFormedLouverArgs &args,
                                                  int *section);
