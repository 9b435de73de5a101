// The sequence of a feature export inside the export frame: the inner feature, then the
// completion of the result's persistent names; the frame's rollback undoes a failed one.
#pragma once

#include <cstdint>
#include <utility>

#include "api/export_frame.h"

// Completes the persistent names of the body after a feature, removes the feature's temporary
// attributes from it and refreshes the name cache; 0 or 900.
std::int32_t TWCompleteFeature(int body);

// Runs feature() (returning the export's status: 0, 900 or a code passed on) inside the frame;
// on success completes the names on *body when complete is set. The frame's rollback undoes a
// failed feature, the completion's failure included; onFailure() then puts back, inside the frame,
// what the library keeps of its own beyond the model, which the rollback does not reach.
template <class Feature, class OnFailure>
std::int32_t TWRunFeatureExport(const int *body, bool complete, TWRequiredOuts outs, Feature &&feature,
                                OnFailure &&onFailure) {
  return TWRunExport(TWExportCatch::All, outs, [&]() -> std::int32_t {
    std::int32_t status = TW_EXPORT_FAILED;
    try {
      status = TWExportStatus(std::forward<Feature>(feature)());
      if (status == 0 && complete) status = TWCompleteFeature(body ? *body : 0);
    } catch (...) {
      onFailure();
      throw;
    }
    if (status != 0) onFailure();
    return status;
  });
}
template <class Feature>
std::int32_t TWRunFeatureExport(const int *body, bool complete, TWRequiredOuts outs, Feature &&feature) {
  return TWRunFeatureExport(body, complete, outs, std::forward<Feature>(feature), [] {});
}
template <class Feature>
std::int32_t TWRunFeatureExport(const int *body, bool complete, Feature &&feature) {
  return TWRunFeatureExport(body, complete, {}, std::forward<Feature>(feature));
}

// A unit direction from the host's three components, as the inner functions expect.
void TWMakeUnitDirection(double x, double y, double z, double out[3]);
