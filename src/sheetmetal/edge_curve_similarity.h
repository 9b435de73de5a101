// Whether two edge curves are alike enough to stand for each other across a treatment of a flat
// face's bend edge.
#pragma once

// Lines when parallel, circles when their axes agree, other curves when their chords point the
// same way within 45 degrees and both ends lie as near to the other curve as the edges lie to
// each other (within 1 % of the lengths). With sameClass, curves of different classes never are.
// 1 or 0 (also when a geometry cannot be read).
[[nodiscard]] int TWSMAreEdgeCurvesSimilar(int edgeA, int edgeB, int sameClass);
