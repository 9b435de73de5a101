// Small parts built with kernel calls only: a box, a plate with a round hole, a cylinder and an
// L-shaped solid, plus helpers that turn kernel arrays into vectors.
#pragma once

#include <qz/qz.h>

#include <vector>

namespace kfix {

// A block x by y by z standing on the origin, centred in x and y.
QZ_tag_t MakeBox(double x = 10, double y = 20, double z = 30);
// A plate w by d by t standing on the origin with a through hole of radius r at its centre.
QZ_tag_t MakePlateWithHole(double w = 100, double d = 60, double t = 2, double r = 10);
// A solid cylinder of radius r and height h along z from the origin.
QZ_tag_t MakeCylinder(double r = 5, double h = 20);
// An L-shaped solid, 20 deep in y: a base 40 x 5 (x from -20 to 20, z from 0 to 5) and an
// upright 5 x 30 (x from 15 to 20, z from 0 to 30). Volume 6500, 8 faces.
QZ_tag_t MakeLSolid();
// A plate 10n by 10n by 1 with an n by n grid of holes of radius 2: 6 + n^2 faces.
QZ_tag_t MakePlateWithHoleGrid(int n);

// The array an enquiry returns, as a vector; the kernel array is released.
std::vector<QZ_tag_t> Take(int n, QZ_tag_t *tags);

using Enquiry = QZ_error_t (*)(QZ_tag_t, int *, QZ_tag_t **);
// The answer of a list enquiry; fails the current test when the kernel does.
std::vector<QZ_tag_t> Ask(Enquiry enquiry, QZ_tag_t entity);

double Volume(QZ_tag_t body);

// Expects the kernel's check of the body to pass with no fault.
void ExpectValid(QZ_tag_t body);

}  // namespace kfix
