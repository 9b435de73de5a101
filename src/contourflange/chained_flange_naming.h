// Names of the faces of a later flange of a chain: its start and far end faces are named after
// the chain's connect edge, so that they keep their names when the chain is built again.
#pragma once

// The end faces (marked 10005 and 10221) of the flange body get the chain's bind data {1, 2, the
// connect edge's token, 2, 203 for the start face or 204 for the far one (204 for a face that is
// both), 0, 0}; the body's face markers become index values as for the first flange. 0, or
// 0x80004005 when the connect edge carries no token or a registration or marker fails.
[[nodiscard]] int TWSMNameChainedFlangeFaces(int flangeBody, int partBody, int connectEdge, int namingContext);
