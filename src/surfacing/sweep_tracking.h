// What a sweep made from what: the kernel's tracking turned into the loft-and-sweep tracking
// record (and kept valid when redundant faces are merged), the twist and scale laws of a sweep
// as the kernel takes them, and the face and edge tests the caps are sorted by.
#pragma once

#include <qz/qz.h>

#include "base/kernel_array.h"
#include "base/tw_vectors.h"

struct KrMLoftSweepTrackRecord;
struct TWGBCurve;

// The kernel's tracking of a sweep as a tracking record: each new face made from section edges
// becomes an entry naming them; with classifyCaps the faces made from a section face go to the
// cap lists instead (the end-cap list when the product lies on the section face, else the
// start-cap list). A record is made when *record holds none. 0, 0x8007000e when memory runs
// out, 0x80004005 for an entry without sources or of sources neither faces nor edges; on failure
// the record is freed and *record nulled.
[[nodiscard]] int TW_SWEEP_build_dependency_list(const QZ_TOPOL_track_r_t &tracking, KrMLoftSweepTrackRecord **record,
                                                 bool classifyCaps);
// After faces of the body were merged: every entry and cap naming a face merged away names the
// face that took it in (found by the faces' parent-face attributes). 0 or 0x80004005.
[[nodiscard]] int KrMReArrangeTrackingInformation(KrMLoftSweepTrackRecord **record, int body);

// A twist or scale law of a sweep: none, values at path vertices, or a B-spline law of one
// dimension. The arrays are kernel memory the law owns.
struct KrMSweepLaw {
  int kind = QZ_sweep_law_none_c;
  int vertexCount = 0;
  TWKernelArray<QZ_tag_t> vertices;
  TWKernelArray<double> vertexValues;
  int degree = 0;
  int valueCount = 0;
  int dimension = 1;
  TWKernelArray<double> values;
  int knotCount = 0;
  TWKernelArray<int> knotMultiplicities;
  TWKernelArray<double> knots;
  int knotType = QZ_knot_unset_c;
  // The kernel's view of the law (pointers into this record).
  QZ_sweep_law_t View() const;
};
// The law of a geometry-library B-spline: its degree, the first coordinate of each control
// point as the values, its distinct knots with their multiplicities. 0, TW_E_INVALIDARG for a
// spline that is not one, or the kernel's code when the arrays cannot be had (the law then holds
// no function).
[[nodiscard]] int ConvertGBspCurveToLawCurve(KrMSweepLaw *law, const TWGBCurve &spline);
// A law running linearly from start to end over the path. 0, or the kernel's code.
[[nodiscard]] int KrMMakeLinearLaw(KrMSweepLaw *law, double start, double end);

// 1 when the face lies against the other face at one of its vertices (within 1e-5, normals
// parallel) and their boundaries there run as two faces of one surface do; else 0.
[[nodiscard]] int KrMIsFaceTangentToEntityAtVertex(int face, int other);
// 1 when edge a lies on edge b (its ends and middle within 1e-5 of b); *sameEnds 1 when the two
// also share both ends, in either order.
[[nodiscard]] int KrMIsEdgeOnEdge(int a, int b, int *sameEnds);
