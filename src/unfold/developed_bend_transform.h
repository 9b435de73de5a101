// The unbend transform of a bend on a general surface: its neutral surface is developed by a
// frame sequence whose rulings start on samples of one cross curve of the bend. Below compute
// version 4 the rulings are found by tangency and the facets hinge; from 4 on they run along
// iso-parameter lines and the strip is made of triangles.
#pragma once

#include <qz/qz.h>

#include <vector>

#include "math/tw_math.h"
#include "unfold/cross_curves.h"

struct TWFrameSequence;

// From this compute version on, the iso-parameter builder develops general bends.
inline constexpr unsigned kTWSMIsoparamFramesVersion = 4;

// The turn about a triangle strip's first rung that takes triangle 0 onto the surface's tangent
// plane there, where the faces beside the bend lie; 1, or 0 for another mode or when the surface
// cannot be asked.
[[nodiscard]] int TWSMFirstRungTangentTurn(const TWFrameSequence &sequence, int surface, TWTmat *out);
// A triangle strip's developed plane put on that tangent plane instead of parallel to x-y, so
// that it lies on a flat wherever the flat lies; 1 (other modes unchanged), or 0 as above.
[[nodiscard]] int TWSMLayTriangleStripOnTangentPlane(TWFrameSequence *sequence, int surface);
// *out = the unbend transform of the bend face from its DRS data; 1, or 0 on failure.
[[nodiscard]] int TWSMGetBendDRSFrameSequence(int bend, unsigned version, TWTmat *out);
// Fills the sequence's rails from the DRS data and builds it; 1, or 0 on failure.
[[nodiscard]] int TWSMBuildRulingFrameSequence(TWSMBendSides sides, unsigned version, TWFrameSequence *sequence);
[[nodiscard]] int TWSMBuildIsoparamFrameSequence(TWSMBendSides sides, unsigned version, TWFrameSequence *sequence);
// The builder the version asks for.
[[nodiscard]] int TWSMBuildDRSFrameSequenceByVersion(const TWSMBendSides &sides, unsigned version,
                                                     TWFrameSequence *sequence);
// The four asymptotic directions at (u, v) (g1, g2, -g1, -g2); 1, or 0 at an elliptic point
// (k1 k2 > 1e-5) or when the query fails.
[[nodiscard]] int TWSMGetAsymptoticDirections(int surface, double u, double v, double dirs[4][3]);
// The samples of the cross curve both builders start their rulings on, with a sample
// closer than 1e-8 to the last one kept left out (with its parameter); the first always stays.
void TWSMMergeCloseSamples(const std::vector<QZ_VECTOR_t> &samples, const std::vector<double> &sampleParams,
                           std::vector<QZ_VECTOR_t> *points, std::vector<double> *params);
// Both builders' first step: side 2 turned to run the way side 1 runs, and sides that almost
// meet at their far ends while their near ends are apart cut to their near halves.
void TWSMPrepareBendSides(TWSMBendSides *sides);
// The bend's DRS data read from its attribute; 1 or 0.
[[nodiscard]] int TWSMReadBendSides(int bend, TWSMBendSides *sides);
