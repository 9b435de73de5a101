// The rip of a sharp edge between two walls: a prism-shaped tool along the inner corner edge,
// its two slot faces named, each end treated by the corner it meets (a corner block or patch, or
// a section by the face there, keeping the edge's side), the tool and blocks subtracted in one
// boolean and patches united back. An end on a face of another thickness that runs on outside one
// wall only leaves the corner on the other wall.
#pragma once

// 0 or positive (0 also when walls of unequal thickness leave the edge alone), 0x80004005.
[[nodiscard]] int KrMRipSharpEdge(int edge, double clearance, int namingOwner, int namingId, int featureType,
                                  int computeVersion);
// The prism tool along the rip edge between walls A and B (thickness t, half-width c) and its slot
// faces on A and B; 0 or 0x80004005 (walls meeting flat or folded back).
[[nodiscard]] int KrMBuildRipSweep(int ripEdge, int wallA, int wallB, double t, double c, int featureType,
                                   int computeVersion, int *tool, int *slotA, int *slotB);
