// Loft and lofted-flange functions that other folders call before this folder is built. Each
// one answers failure and does nothing else.
#pragma once

// The lofted flange (base, from closed sections or secondary, as the sections ask).
[[nodiscard]] int KrMCreateLoftedFlange(int *body, int sectionCount, const void *sections, double bendRadius, double thickness,
                          int baseFlange);
