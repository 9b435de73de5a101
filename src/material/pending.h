// Add-and-remove-material functions that other folders call before this folder is built. Each
// one answers failure and does nothing else.
#pragma once

[[nodiscard]] int KrMExtrudeClosedProfile(int *body, int *profile, double distance, const double direction[3]);
[[nodiscard]] int KrMExtrudeOpenProfile(int *body, int *profile, double distance, const double direction[3], int computeVersion);
[[nodiscard]] int KrMProtrusionFunction(int *body, int profileCount, const int *profiles, int extentType);
