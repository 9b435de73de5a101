// The neutral factor of a bend asked of the host's material table.
#pragma once

// Computes nothing and writes nothing: the bend keeps the neutral factor its caller already
// holds (the callers go on with it whatever this answers). 0 when neutralFactor is given,
// 0x80070057 when it is null.
[[nodiscard]] int TWSMCalculateNeutralFactor(double *neutralFactor, int neutralFactorKind, int a, double thickness,
                                             double radius, double angle, int b);
