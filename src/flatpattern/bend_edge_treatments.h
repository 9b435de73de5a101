// The edges at which a flat face meets a leaning neighbour (a bevel, a chamfer, a bend face
// tilted towards it), and the extension and chamfer that carry those neighbours through an unfold
// or refold. Faces whose neighbours all stand square to them, or are layer or corner faces, need
// none of it; the measurement of leaning neighbours is not built yet and answers failure.
#pragma once

struct TWTagPairArray;

// 1 with *count 0 and null arrays when no edge of the face meets a leaning neighbour (also
// when the face's sheet-metal properties cannot be read); 0 on a failed query, and for now
// also when an edge is left to measure.
[[nodiscard]] int TWSMAnalyseFlatFaceBendEdges(int face, int *count, int **edges, double **distances, double **angles);
// 0 when the face has no edge to extend at; 0x80004005 otherwise.
[[nodiscard]] int TWSMExtendFlatBodyAtBendEdges(int body, int face, TWTagPairArray *pairs);
// 0 when neither the face nor its twin on the other layer has an edge to chamfer; the twin
// search's code when it fails; 0x80004005 otherwise.
[[nodiscard]] int TWSMChamferFlatFaceBendEdges(int face, int namingValue1, int namingValue2, int *sheetSideFace,
                                 int *offsetSideFace, TWTagPairArray *pairs);
