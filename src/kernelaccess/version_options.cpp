/*
 * Chooses kernel option values by a feature type and its version, held as one process-wide pair.
 * The pair has to be set before an Apply call and stays in force until it is set again or reset to
 * zeros. A null record is ignored, and a type that a function does not list leaves the record as
 * the caller filled it.
 */
#include "kernelaccess/version_options.h"

#include <cstring>
#include <initializer_list>

namespace {

int featureType = 0;
int computeVersion = 0;

// Copies bytes, so neither the record's type nor the word's alignment matters; the record must
// extend four bytes past the offset.
void SetWord(void *record, int offset, int32_t value) {
  std::memcpy(static_cast<char *>(record) + offset, &value, sizeof value);
}

bool TypeIn(int type, std::initializer_list<int> types) {
  for (int t : types)
    if (t == type) return true;
  return false;
}

// Versions compare unsigned, so -1 (no stored version) counts as the largest.
uint32_t Version() { return static_cast<uint32_t>(computeVersion); }

}  // namespace

void TWSetFeatureTypeAndComputeVersion(int type, int version) {
  featureType = type;
  computeVersion = version;
}

void TWGetFeatureTypeAndComputeVersion(int *type, int *version) {
  if (type) *type = featureType;
  if (version) *version = computeVersion;
}

int TWResetFeatureTypeAndComputeVersion() {
  featureType = 0;
  computeVersion = 0;
  return 0;
}

void TWApplyThickenVersionOption(void *options) {
  if (!options) return;
  const uint32_t v = Version();
  const int t = featureType;
  // The limit differs by type: at version 2, type 92 gets the word and type 53 keeps the caller's
  // value. Version -1 compares as the largest and meets none of these tests.
  const bool old = (TypeIn(t, {53, 60, 91}) && v < 2) || (t == 57 && v == 0) || (t == 92 && v < 3) ||
                   (t == 119 && v < 4);
  if (old) SetWord(options, kTWThickenOptionOffset, 23320);
}

void TWApplyFaceChangeVersionOption(void *options) {
  if (!options) return;
  const uint32_t v = Version();
  const int t = featureType;
  // At version 1, type 128 is still overwritten but type 140 is left alone.
  const bool old = (TypeIn(t, {128, 129, 130, 133, 135, 136}) && v < 2) || (TypeIn(t, {140, 151, 152}) && v == 0);
  if (old) SetWord(options, kTWFaceChangeOptionOffset, 23720);
}

void TWApplyLoftVersionOption(void *options) {
  if (!options) return;
  const uint32_t v = Version();
  const int t = featureType;
  // Listed types get a value at every version here: 6 gives 22520, 7 gives 22521, 24 gives 22522,
  // and 25 or -1 gives 22523.
  if (TypeIn(t, {19, 20, 42, 109})) {
    SetWord(options, kTWLoftOptionOffset, v <= 6 ? 22520 : v <= 16 ? 22521 : v <= 24 ? 22522 : 22523);
  } else if (t == 123) {
    SetWord(options, kTWLoftOptionOffset, v == 0 ? 22522 : 22523);
  }
}

void TWApplyFillHoleVersionOption(QZ_BODY_fill_hole_o_t *options) {
  if (!options) return;
  const uint32_t v = Version();
  const int t = featureType;
  // The first limit that holds wins, so the limits must stay in rising order: version 30 fails 24,
  // meets 31 and takes method 3.
  if (TypeIn(t, {19, 20, 42, 109})) {
    options->fill_method = v <= 24   ? QZ_fill_hole_method_1_c
                           : v <= 31 ? QZ_fill_hole_method_3_c
                           : v <= 34 ? QZ_fill_hole_method_4_c
                                     : QZ_fill_hole_method_5_c;
  } else if (TypeIn(t, {21, 22, 43})) {
    options->fill_method = v <= 15   ? QZ_fill_hole_method_1_c
                           : v <= 26 ? QZ_fill_hole_method_3_c
                           : v <= 31 ? QZ_fill_hole_method_4_c
                                     : QZ_fill_hole_method_5_c;
  } else if (t == 99) {
    options->fill_method = v <= 2   ? QZ_fill_hole_method_0_c
                           : v <= 4 ? QZ_fill_hole_method_1_c
                           : v <= 6 ? QZ_fill_hole_method_3_c
                                    : QZ_fill_hole_method_5_c;
    // The boundary changes at its own limit, apart from the fill method: versions 3 and 4 both use
    // method 1, with boundary 0 and 1 respectively. The other branches leave the boundary method
    // alone.
    options->boundary_method = v <= 3 ? QZ_fill_hole_boundary_0_c : QZ_fill_hole_boundary_1_c;
  } else if (t == 124) {
    options->fill_method = v <= 2   ? QZ_fill_hole_method_1_c
                           : v <= 4 ? QZ_fill_hole_method_3_c
                           : v == 5 ? QZ_fill_hole_method_4_c
                                    : QZ_fill_hole_method_5_c;
  }
}
