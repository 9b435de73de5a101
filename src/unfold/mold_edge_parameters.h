// Small utilities of the unfold shared by bend edits and edge developments: where a cylindrical
// bend's mold edges lie on its cylinder, a face's outer loop, and developed curves shifted by
// whole turns after a seam rotation.
#pragma once

// The angular parameters p1, p2 of the bend's two mold edges on its cylinder (p1 the one nearer
// the face box's low end; the face box range without two non-collinear mold edges), and, when
// another face meets the bend, *atFirst = 1 when it meets it at p1, else 0 (untouched when the
// faces share no edge). 1, or 0 for a face that is no cylindrical bend or a failed query.
[[nodiscard]] int TWSMGetBendMoldEdgeParameters(int bendFace, int otherFace, double *p1, double *p2, int *atFirst);
// The face's only loop, or its first outer (or likely outer) loop; true when one was found.
[[nodiscard]] bool TWSMGetOuterLoopOfFace(int face, int *loop);
// Walks the n curves once round from the one keyed startKey and moves each curve that does not
// meet its predecessor by one or two developed turns (2 pi x) along x, replacing it in curves[]
// by a moved copy. 0, or 0x80004005 for a missing start key or a failed kernel call.
[[nodiscard]] int TWSMShiftLoopCurvesByPeriod(int n, int *curves, const double *intervals, const int *keys, int startKey,
                                double x);
