// Growing B-surfaces beyond their sides and giving faces the grown surfaces, with the checks of
// the results.
#pragma once

#include "surfacing/extend_records.h"

// Extension types a caller may ask for; any other is refused with 9999.
inline constexpr int kTWExtendTypeNatural = 113;
inline constexpr int kTWExtendTypeLinear = 31;
inline constexpr int kTWExtendUnknownType = 9999;
// Reported when the grown surface is not tangent-continuous.
inline constexpr int kTWExtendNotG1 = 13827;

// A new B-surface: the B-surface grown tangentially beyond each side (distances: u low, u high,
// v low, v high) whose distance exceeds 1e-8, unchanged over its old box, in *extended. With
// check, *geometryOk (may be null) says whether the input and the result pass the geometry check.
// The status it reports: 0; 9999 for an unknown type and 999 for a surface that is not an open
// B-surface (nothing made either way); 13827 when the result is not tangent-continuous (it is
// still made); else the kernel's code. name: the stem of the dump files (under debug switch 5).
[[nodiscard]] int TW_SURF_extend(int surface, int type, const double distances[4], int unused, int *extended,
                                 const char *name, bool check, bool *geometryOk);

// Whether the B-surface is tangent-continuous everywhere: at each inner knot of full multiplicity
// in either direction the control net runs on the same way across it.
[[nodiscard]] bool TWIsBsurfG1Continuous(int bsurf);
// With run, *ok says whether the geometry is sound: a B-surface's knots, multiplicities and
// weights make a surface and it is tangent-continuous; other classes are sound. 0 or the kernel's
// code.
[[nodiscard]] int TW_GEOM_check(int geom, bool run, bool *ok);

// Gives every record's face its B-surface (or its surface when it has none) with the record's
// sense, in one kernel call; with simplify, faces replaced with status 21450 have their geometry
// simplified. 0 or the kernel's code.
[[nodiscard]] int TWExtendReplaceSurfs(const TWExtendData &data, const void *options, bool simplify, int unused,
                                       const char *name);

// Under debug switch 3: a copy of the surface as a sheet over its box, or of the curve as a wire
// over its interval, saved under the name as TW_BODY_save_to_file saves bodies. A failed kernel
// call goes to the error hook and nothing is saved.
void TW_SURF_save_to_file(int surface, const char *name);
void TW_CURVE_save_to_file(int curve, const char *name);
