// The records in which the flat pattern hands over its curves: a 2-D curve with its line kind,
// its curve code and the named bend values of a centre line; and the entries of a caller's bend
// table that those values come from.
#pragma once

#include <cstdint>
#include <map>
#include <array>
#include <vector>

#include "base/wide_string.h"
#include "geomlib/geomlib.h"
#include "moniker/sm_id.h"
#include "taglist/tag_list.h"

// A plane of the flat (the flat face's, or its twin's on the other layer).
using TWSMLayerPlane = TWPlaneFrame;

// Line kinds of a record.
enum TWSMFlatPatternLineKind : int32_t { TWSM_LINE_VISIBLE = 9, TWSM_LINE_HIDDEN = 10, TWSM_LINE_BEND_CENTRE = 18 };

// A 2-D curve of the plane's 2-D system and its letter.
struct TWSMTypedCurve {
  char type;
  void *curve;
};
// Takes over the holder's letter and curve; 1 for the letters the flat pattern knows, else 0
// (the letter is copied all the same).
[[nodiscard]] int TWSMCopyCurveRecord(const TWG2DCurveHolder *in, TWSMTypedCurve *out);

// Value types of a named value.
enum TWSMNameValueType : int32_t { TWSM_VALUE_INT = 0, TWSM_VALUE_DOUBLE = 1, TWSM_VALUE_TEXT = 2 };

// One named value. A text value is the pair's own copy: copying a pair copies the text.
struct TWSMNameValuePair {
  TWWideString name;
  int32_t type = TWSM_VALUE_INT;
  union {
    int32_t i;
    double d;
    char16_t *text;
    uint8_t bytes[8];
  } value{};

  TWSMNameValuePair() = default;
  TWSMNameValuePair(const char *key, int32_t v);
  TWSMNameValuePair(const char *key, double v);
  TWSMNameValuePair(const char *key, const TWWideString &v);
  TWSMNameValuePair(const TWSMNameValuePair &other);
  TWSMNameValuePair &operator=(const TWSMNameValuePair &other);
  ~TWSMNameValuePair();
};
using TWSMNameValueList = std::vector<TWSMNameValuePair>;

// One curve of the flat pattern. Copies share the curve and copy the values; the curve is
// released by TWSMReleaseFlatPatternCurves, never by a record.
struct TWSMFlatPatternCurve {
  int32_t kind = 0;
  int32_t code = 0;
  TWSMTypedCurve *curve = nullptr;
  TWSMNameValueList values;
};
using TWSMFlatPatternCurveVector = std::vector<TWSMFlatPatternCurve>;
// Releases each record's curve once (records may share one) and empties the vector.
void TWSMReleaseFlatPatternCurves(TWSMFlatPatternCurveVector *curves);

// One bend of a caller's bend table. The library only searches a table: by the bend's
// sheet-metal id or by the two graphic-bend ids, reading radius and angle.
struct TWSMBendTableEntry {
  int32_t words[4] = {0, 0, 0, 0};
  TAG_LIST firstList;
  TAG_LIST secondList;
  TWSMID smId{};
  std::map<int32_t, std::array<int32_t, 4>> records;
  double radius = 0.0;
  double angle = 0.0;
  int32_t value = 0;
  int32_t graphicBendId1 = 0;
  int32_t graphicBendId2 = 0;
  TWGCurve *curve = nullptr;  // owned
  int32_t tailWords[2] = {0, 0};
  TWWideString text;

  TWSMBendTableEntry();
  TWSMBendTableEntry(const TWSMBendTableEntry &other);
  TWSMBendTableEntry &operator=(const TWSMBendTableEntry &other);
  ~TWSMBendTableEntry();
  void Reset();
};
using TWSMBendTable = std::vector<TWSMBendTableEntry>;
