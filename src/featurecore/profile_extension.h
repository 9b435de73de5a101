// A closed profile whose material lies outside its face (the side the feature wants is beyond
// the profile curves) is turned inside out before it is swept: a circular sheet larger than the
// part and the profile is imprinted with the profile's boundary and loses the pieces inside it,
// so that the sheet covers what lies outside the profile. The profile edges' names and mark
// attributes follow onto the circle's edges.
//
// Results: 0, a kernel code, or the codes of the line test of the geometry helpers (19: the
// line meets no boundary of the profile, 546: the profile is not a sheet).
#pragma once

// When the line from the start point along the direction leaves the profile face on the side
// given by the start tangent, the axis and the mode, replaces the profile by a circular sheet
// (*profile rewritten, the old profile deleted, *replaced 1). start holds the profile's start
// point and its tangent there (six doubles). body may be 0; then the circle covers the profile
// alone.
[[nodiscard]] int TWExtendProfileSheetIfNeeded(int body, int *profile, int mode, const double start[6], const double direction[3],
                                 const double axis[3], int monikerContext, int id, int *replaced);

// Replaces the profile by a circular sheet centred half-way between the two points, in the
// plane normal to the axis, 1.05 times as wide as the planar radius of the body and the profile
// about that centre, with the profile imprinted and the one-loop faces inside it taken out. On
// failure the circle is deleted and the profile stays.
[[nodiscard]] int TWReplaceProfileByCircularSheet(int body, int *profile, const double point[3], const double secondPoint[3],
                                    const double axis[3], int monikerContext, int id);
