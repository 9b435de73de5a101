// Parts and measurements for the fold engine's tests: a U-channel made of two L-brackets, and
// the fold transforms of faces applied to their vertices.
#pragma once

#include <qz/qz.h>

#include <vector>

#include "math/tw_math.h"
#include "moniker/sm_id.h"
#include "sheetmetal_fixtures.h"

namespace foldfix {

// Three plates joined by two 90 degree bends (inner radius 1, thickness 1, neutral factor 0.5,
// width 10 in y): a base x from -10 to 0, z from 0 to 1; bend A about x = 0, z = 2 and flange A
// x from 1 to 2, z from 2 to 12 (the L-bracket); bend B about x = -10, z = 2 and flange B x from
// -12 to -11. Layer 1 is the outer side (z = 0, the radius-2 cylinders, x = 2 and x = -12).
// Each bend's Face1 is the base.
struct UChannel {
  QZ_tag_t body = 0;
  QZ_tag_t outerBase = 0, innerBase = 0;
  QZ_tag_t outerBendA = 0, innerBendA = 0, outerFlatA = 0, innerFlatA = 0;
  QZ_tag_t outerBendB = 0, innerBendB = 0, outerFlatB = 0, innerFlatB = 0;
  QZ_tag_t endA = 0, endB = 0;  // z = 12
};
UChannel MakeUChannel();
// A channel of other sizes: base x from 0 to base (z 0 to 1), bend A about x = base, z = 2 with
// flange A x from base + 1 to base + 2 up to z = 2 + flatA, bend B about x = 0, z = 2 with
// flange B x from -2 to -1 up to z = 2 + flatB; y from 0 to width; same radii, thickness,
// neutral factor and layers, each bend's Face1 the base.
UChannel MakeChannel(double base, double flatA, double flatB, double width);
// Gives the channel's faces their layers (outer side layer 1), bend attributes (inner radius 1,
// thickness 1, neutral factor 0.5) and sides, and the body the part marker.
void MarkChannel(const UChannel &u);

// The bracket unbent through the export from its first flange at the version, with its flat bend
// face and stationary face found again by their ids, as the rebend takes them (0 when not found).
struct UnbentBracket {
  int status = -1;  // the export's answer
  int32_t bend = 0, stationary = 0;
};
UnbentBracket UnbendBracket(const smfix::LBracket &l, int version);

// Gives the bend attribute of each bend face its angle and its two sides.
void SetBendSides(QZ_tag_t bend, QZ_tag_t face1, QZ_tag_t face2, double angle);

// The entity's sheet-metal id, other-layer id, Tmat and RefoldMat (the test fails when they cannot be read).
TWSMID IdOf(QZ_tag_t entity);
TWSMID OtherIdOf(QZ_tag_t entity);
bool SameId(const TWSMID &a, const TWSMID &b);
TWTmat TmatOf(QZ_tag_t entity);
TWTmat RefoldMatOf(QZ_tag_t entity);
int PropsOf(QZ_tag_t entity);
// Writes the Tmat or RefoldMat of the entity's face-and-bend attribute.
void SetTmatOf(QZ_tag_t entity, const TWTmat &t);
void SetRefoldMatOf(QZ_tag_t entity, const TWTmat &t);

// The box of the face's vertices moved by t: lo and hi per axis.
struct Extent {
  double lo[3], hi[3];
};
Extent MovedExtent(QZ_tag_t face, const TWTmat &t);
// The face's vertices moved by its own Tmat.
Extent FoldedExtent(QZ_tag_t face);

// A rigid motion that does not commute with its neighbours: a rotation about an axis off the
// origin followed by a shift.
TWTmat SomeMotion(double angle, double shift);
// Every matrix, translation and scale value within 1e-9.
bool TmatsNear(const TWTmat &a, const TWTmat &b);

// The unbend transform of the bend with one stationary and one moving face, thickness 1 and
// neutral factor 0.5, the geometry taken in the frame U; the test fails when it cannot be had.
TWTmat DevelopBend(QZ_tag_t stationary, QZ_tag_t moving, QZ_tag_t bend, const TWTmat &U, double *angle = nullptr);

// The developed length of a 90 degree bend of the fixtures: (R + NF T) pi / 2.
double RightAngleAllowance();

// The positions of the vertices, in order.
std::vector<std::vector<double>> PointsOf(const std::vector<QZ_tag_t> &vertices);

}  // namespace foldfix
