// What the bend-edit tests measure on the 50/30 bracket (smfix::MakeLBracket(48, 28, 20)): the
// radii of the bend's cylinders and the length of the part laid flat.
#pragma once

#include <qz/qz.h>

#include <vector>

namespace bendfix {

// 48 + 28 + 0.75 pi: the bracket's flat length (neutral radius 1.5 over a quarter turn).
inline constexpr double kBracketFlatLength = 78.35619449;

// A tab made through the export: x 0..200, y 0..150, z 0..thickness, the plate the inserted bend
// and the jog tests fold.
QZ_tag_t MakeFlatTab(double thickness);

// The radii of the body's cylindrical faces, smallest first.
std::vector<double> CylinderRadii(QZ_tag_t body);
// Unbends every layer-1 bend of the body through the export from the stationary face, checks the
// flat is one sheet (thickness 1) thick and answers its length along x.
double FlatLength(QZ_tag_t body, QZ_tag_t stationary);

}  // namespace bendfix
