// The four numbers of a bend as one value, so that internal steps pass them by name: four
// doubles in a row came in four orders and a swap still compiled.
#pragma once

struct TWSMBendNumbers {
  double radius = 0.0;         // inner radius
  double thickness = 0.0;      // sheet thickness
  double neutralFactor = 0.0;  // K: where the neutral layer lies across the thickness, 0..1
  double angle = 0.0;          // bend angle in radians, as the caller's convention has it
};
