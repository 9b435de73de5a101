// A bend on a general surface for the developed-surface tests: the L-bracket whose two bend
// faces lie on exact rational surfaces of the same quarter cylinders.
#pragma once

#include "fold_fixtures.h"
#include "sheetmetal_fixtures.h"

namespace drsfix {

// smfix::MakeLBracket's part, faces and attributes, its outer (radius 2) and inner (radius 1)
// bend faces swept from exact rational quadratic arcs instead of lying on cylinders, so the bend
// is recorded as one on a general surface. Volume 200 + 7.5 pi as the plain bracket's.
smfix::LBracket MakeDRSLBracket();

// foldfix::MakeChannel(base, flatA, flatB, width)'s part, faces and attributes, bend A's two
// faces swept from exact rational quadratic arcs (a bend on a general surface), bend B's from
// circles (cylinders). The volume is the plain channel's.
foldfix::UChannel MakeDRSChannel(double base, double flatA, double flatB, double width);

}  // namespace drsfix
