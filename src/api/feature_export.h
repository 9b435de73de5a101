// The sequence of a feature export inside the export frame: a partition mark, the inner
// feature, the completion of the result's persistent names, and a roll-back to the mark
// whenever the export fails, so that a failed feature leaves the model exactly as it found it.
#pragma once

#include <cstdint>
#include <utility>

#include "api/export_frame.h"

// Completes the persistent names of the body after a feature, removes the feature's temporary
// attributes from it and refreshes the name cache; 0 or 900.
std::int32_t TWCompleteFeature(int body);

// The partition mark of one feature export; the model goes back to it unless Keep() was called.
class CTWFeatureMark {
 public:
  CTWFeatureMark();
  ~CTWFeatureMark();
  CTWFeatureMark(const CTWFeatureMark &) = delete;
  CTWFeatureMark &operator=(const CTWFeatureMark &) = delete;

  bool Valid() const { return mark_ != 0; }
  void Keep() { keep_ = true; }

 private:
  int mark_ = 0;
  bool keep_ = false;
};

// Runs feature() (returning the export's status: 0, 900 or a code passed on) inside a mark;
// on success completes the names on *body when complete is set. Any non-zero status, and an
// exception on its way out, rolls the model back.
template <class Feature>
std::int32_t TWRunFeature(const int *body, bool complete, Feature &&feature) {
  CTWFeatureMark mark;
  if (!mark.Valid()) return TW_EXPORT_FAILED;
  std::int32_t status = TWExportStatus(std::forward<Feature>(feature)());
  if (status == 0 && complete) status = TWCompleteFeature(body ? *body : 0);
  if (status == 0) mark.Keep();
  return status;
}

// The whole export: the frame with its catch-all around TWRunFeature.
template <class Feature>
std::int32_t TWRunFeatureExport(const int *body, bool complete, Feature &&feature) {
  return TWRunExport(TWExportCatch::All,
                     [&]() { return TWRunFeature(body, complete, std::forward<Feature>(feature)); });
}

// A unit direction from the host's three components, as the inner functions expect.
void TWMakeUnitDirection(double x, double y, double z, double out[3]);
