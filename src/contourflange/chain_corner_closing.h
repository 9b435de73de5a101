// Closing the corners between the new flanges of a chain: the flange faces the per-edge builder
// marked 10021, the corner edges between them, and the close-corner driver over those edges.
#pragma once

// The close-corner treatment of a data-model code: 106 for 177, 107 for 178 (106 when the corner
// size is below 1e-6), 105 for any other.
[[nodiscard]] int TWSMChainCornerTreatment(int dataModelCode, double cornerSize);

// Closes the corners between the chain's new flanges with the data-model code's treatment and
// gap (2e-5 below version 6). From version 8 a curved corner edge is closed only when the bend of
// its layer face is an outer one (props bit 4) where any curved edge's layer face is a bend. 0
// (also when no corner edge lies between the flanges), 0x80070057 for a null body or corner size,
// 0x80004005 when the faces cannot be listed or a corner cannot be closed.
[[nodiscard]] int TWSMCloseChainCorners(int namingContext, int *body, double thickness, int dataModelCode,
                                        const double *cornerSize, int recomputeContext, int featureType,
                                        unsigned computeVersion);
