// Small sheet-metal parts built with kernel calls and given their face and bend attributes by
// the sheet-metal services: a plate and an L-bracket.
#pragma once

#include <qz/qz.h>

namespace smfix {

// A plate w by d by t standing on the origin (z from 0 to t), centred in x and y. The bottom
// face (z = 0) is layer 1, the top face layer 2, paired; the body is marked sheet metal of
// thickness t.
struct Plate {
  QZ_tag_t body = 0;
  QZ_tag_t bottom = 0;
  QZ_tag_t top = 0;
};
Plate MakePlate(double w = 20, double d = 10, double t = 1);
// The plate's solid only, without attributes.
QZ_tag_t MakePlateSolid(double w = 20, double d = 10, double t = 1);

// Two flanges joined by a 90 degree bend of inner radius 1, thickness 1, width 10 (y from 0 to
// 10), neutral factor 0.5: a horizontal flange x from -10 to 0, z from 0 to 1, the bend about
// the axis x = 0, z = 2, and a vertical flange x from 1 to 2, z from 2 to 12. Layer 1 is the
// outer side (z = 0, the radius-2 cylinder, x = 2), layer 2 the inner side. Volume
// 200 + 7.5 pi, 10 faces. Other straight lengths and widths give the same shape: the horizontal
// flange x from -flat1 to 0, the vertical one z from 2 to 2 + flat2, y from 0 to width.
struct LBracket {
  QZ_tag_t body = 0;
  QZ_tag_t outerFlat1 = 0, innerFlat1 = 0;  // horizontal flange: z = 0 and z = 1
  QZ_tag_t outerBend = 0, innerBend = 0;    // radius 2 and radius 1
  QZ_tag_t outerFlat2 = 0, innerFlat2 = 0;  // vertical flange: x = 2 and x = 1
  QZ_tag_t end1 = 0, end2 = 0;              // x = -10 and z = 12
};
LBracket MakeLBracket(double flat1 = 10, double flat2 = 10, double width = 10);
// The L-bracket's solid with its faces found, without attributes.
LBracket MakeLBracketSolid(double flat1 = 10, double flat2 = 10, double width = 10);
// A quarter tube of radii 1 and 2 about the line y-wise through (x, 2), below z = 2, lying at
// x and beyond towards +x (or towards -x), y from 0 to width: the solid of a 90 degree bend.
QZ_tag_t QuarterBendTube(double x, double width, bool towardsPlusX);
// The L-bracket developed flat: one slab z 0..1, y 0..10 from x = -10 to x = 10 + L, L the
// developed length (1 + 0.5) pi / 2 = 2.356194, its top and bottom split at x = 0 and x = L.
// The strips between are the bend (planar, Props 0x80 with the outer 0x4 or inner 0x2, radii 2
// and 1, angle pi / 2, NF 0.5, Face1 the flange x < 0); the other faces and the layers as in
// the L-bracket (outerFlat2 and innerFlat2 now the slab's far part, end2 its end at x = 10 + L).
LBracket MakeDevelopedLBracket();
// The developed length of the fixtures' 90 degree bend.
double DevelopedBendLength();

// The default L-bracket with a pocket 0.5 deep cut into its outer bend (radius 1.5 to 2 about the
// bend axis, y from 3 to 7, x from 0.5 and z up to 1.5): the pocket's floor runs alongside the
// bend.
struct PocketBracket {
  LBracket l;
  QZ_tag_t floor = 0;
};
// inner: the pocket is cut into the inner bend face (r 1) down to r 1.5 between walls 0.5 either
// side of the bend's mid plane, which lean over the inner rim.
PocketBracket MakePocketBracket(bool inner = false);

// The L-bracket's side face at y = 0 (its L-shaped profile), 0 when not found.
QZ_tag_t LBracketSideFace(const LBracket &l);

// The face's circular edge that starts at y = at (the L-bracket's bend arcs at y 0 and y = width),
// 0 when none.
QZ_tag_t ArcOfFaceAt(QZ_tag_t face, double at);

// The first edge the two faces share, 0 when none.
QZ_tag_t CommonEdge(QZ_tag_t faceA, QZ_tag_t faceB);

}  // namespace smfix
