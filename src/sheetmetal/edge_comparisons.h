// Whether two edges are the same curve piece, and whether two straight edges run parallel: the
// comparisons that match an edge of one body or sheet with an edge of another.
#pragma once

// 1 when the edges have the same length (within 2e-5 of their sum), every end of A lies within
// 2e-8 of an end of B and the kernel finds them no further apart than 1e-5 (two lines shorter
// than 1e-6, which the kernel cannot measure, count as identical); otherwise 0, also when a
// query fails.
[[nodiscard]] int TWSMAreEdgesIdentical(int edgeA, int edgeB);
// 1 when both edges are lines whose unit directions agree (either sense) within 1e-8.
[[nodiscard]] int TWSMAreLinearEdgesParallel(int edgeA, int edgeB);
