// The driver of a builder made of named steps: each step answers 0 to go on, or the status that
// ends the build.
#pragma once

#include <cstddef>

template <class Build, std::size_t N>
[[nodiscard]] int TWRunBuildSteps(Build &build, int (Build::*const (&steps)[N])()) {
  for (const auto step : steps)
    if (const int status = (build.*step)(); status != 0) return status;
  return 0;
}
