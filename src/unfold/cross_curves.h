// The two curves across a developed bend at its ends, on its neutral surface, both running from
// side 1 to side 2: curve 1 through the side starts (Q1, Q3), curve 2 through the side ends
// (Q2, Q4). They are iso-parameter lines of the surface trimmed to the bend; the older way
// searches each from one boundary point and cuts it at the other side's line, the newer way
// picks the more curved family and trims by all four points. The curves are new kernel curves
// owned by the caller.
#pragma once

#include "math/tw_math.h"

struct TWSMCrossCurve {
  int curve = 0;
  double interval[2] = {0, 0};
};

// The DRS data of a bend as the developed-surface code takes it.
struct TWSMBendSides {
  int surface = 0;
  TWPoint3 Q1{}, Q2{}, Q3{}, Q4{};
  TWVector3 dir1{}, dir2{};
};

// 1, or 0 when no way found a curve.
[[nodiscard]] int TWSMGetBendCrossCurves(const TWSMBendSides &sides, unsigned version, TWSMCrossCurve *curve1,
                                         TWSMCrossCurve *curve2);
// An iso-parameter line from the side Pa-Pb to the line of the side Pc-Pd, leaving its start
// against d; 1 or 0.
[[nodiscard]] int TWSMMakeCrossCurveThroughSide(int surface, TWPoint3 Pa, TWPoint3 Pb, TWPoint3 Pc, TWPoint3 Pd,
                                                TWVector3 d, TWSMCrossCurve *out);
// The iso-parameter line through Pa toward Pb (the fallback); 1 or 0.
[[nodiscard]] int TWSMMakeCrossIsoCurve(int surface, TWPoint3 Pa, TWPoint3 Pb, TWVector3 d, unsigned version,
                                        TWSMCrossCurve *out);
// The newer cross curves; 1 or 0 (the failed call printed).
[[nodiscard]] int TWSMGetBendCrossCurvesByIsoparams(const TWSMBendSides &sides, TWSMCrossCurve *curve1,
                                                    TWSMCrossCurve *curve2);
// Parameters within 1e-8 of the box (umin, vmin, umax, vmax) move onto it.
void TWSMSnapParametersToBox(const double box[4], double uv[2]);
// The nearest point of the surface and its parameters; 0, or 0x80004005 when the range fails.
[[nodiscard]] int TWSMGetNearestSurfacePoint(int surface, const double point[3], double out[3], double uv[2]);
