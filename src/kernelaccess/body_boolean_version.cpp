#include "kernelaccess/body_boolean_version.h"

namespace {

struct Threshold {
  int type;
  unsigned firstNewVersion;
};

// First compute version of each listed feature type that uses the newer boolean.
constexpr Threshold kBooleanThresholds[] = {
    {50, 1},  {46, 1},  {132, 1}, {59, 2},  {44, 2},  {120, 2}, {49, 2},  {152, 2},  {18, 3},  {60, 3},
    {151, 3}, {126, 3}, {140, 3}, {7, 3},   {45, 3},  {53, 4},  {31, 4},  {30, 4},   {28, 6},  {29, 6},
    {125, 6}, {4, 8},   {34, 8},  {54, 8},  {23, 8},  {2, 9},   {33, 9},  {150, 9},  {55, 10}, {25, 10},
    {85, 11}, {5, 12},  {119, 12}, {32, 13}, {37, 13}, {24, 16}, {1, 17},  {3, 17},   {51, 21}, {52, 21},
    {43, 33}, {47, 33}, {106, 33}, {21, 34}, {22, 34}, {19, 36}, {20, 36}, {42, 36},  {109, 36},
};

// First compute version of each listed feature type that uses the newer thicken.
constexpr Threshold kThickenThresholds[] = {
    {46, 2}, {132, 2}, {152, 2}, {49, 3}, {7, 4},  {45, 4},  {126, 4}, {31, 5},
    {125, 6}, {23, 9}, {54, 9},  {150, 10}, {25, 11}, {55, 11}, {85, 13},
};

constexpr unsigned kNoVersion = 0xFFFFFFFFu;

template <unsigned N>
int Select(const Threshold (&table)[N], int newer, const int *type, const unsigned *version, int context) {
  // A feature without type and stored version built outside any context is a new one.
  if (context == 0 && type && *type == 0 && version && *version == kNoVersion) return newer;
  if (!type || *type == 0 || !version || *version == kNoVersion) return 1;
  for (const Threshold &row : table)
    if (row.type == *type) return *version < row.firstNewVersion ? 1 : newer;
  return 1;
}

}  // namespace

int TWGetBooleanVersionForFeature(const int *featureType, const unsigned *computeVersion, int context) {
  return Select(kBooleanThresholds, 2, featureType, computeVersion, context);
}

int TWGetThickenVersionForFeature(const int *featureType, const unsigned *computeVersion, int context) {
  return Select(kThickenThresholds, 3, featureType, computeVersion, context);
}
