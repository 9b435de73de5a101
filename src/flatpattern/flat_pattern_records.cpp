/*
 * Gives the flat pattern's records their copy and release behaviour. Name-value pairs and bend
 * table entries own heap data, so copying duplicates it and destruction frees it. Curve records
 * only share a pointer, and one pass over the vector releases each distinct curve; a second pass
 * over a copy of that vector would free the curves again.
 */
#include "flatpattern/flat_pattern_records.h"

#include <cstring>
#include <set>

namespace {

char16_t *CopyText(const char16_t *text) {
  if (!text) return nullptr;
  size_t n = 0;
  while (text[n]) ++n;
  // The extra unit holds the terminator: "ab" counts n = 2 and copies 3 units.
  auto *copy = new char16_t[n + 1];
  std::memcpy(copy, text, (n + 1) * sizeof(char16_t));
  return copy;
}

}  // namespace

int TWSMCopyCurveRecord(const TWG2DCurveHolder *in, TWSMTypedCurve *out) {
  out->type = in->type;
  out->curve = in->curve;
  switch (static_cast<unsigned char>(in->type)) {
    case 'g':
    case 'h':
    case 'p':
    case 's':
    case 't':
    case 127:
      return 1;
    default:
      return 0;
  }
}

TWSMNameValuePair::TWSMNameValuePair(const char *key, int32_t v) : name(key), type(TWSM_VALUE_INT) { value.i = v; }

TWSMNameValuePair::TWSMNameValuePair(const char *key, double v) : name(key), type(TWSM_VALUE_DOUBLE) { value.d = v; }

TWSMNameValuePair::TWSMNameValuePair(const char *key, const TWWideString &v) : name(key), type(TWSM_VALUE_TEXT) {
  value.text = CopyText(v.text);
}

TWSMNameValuePair::TWSMNameValuePair(const TWSMNameValuePair &other) : name(other.name), type(other.type) {
  std::memcpy(value.bytes, other.value.bytes, sizeof value.bytes);
  // Sharing the pointer would free the text twice.
  if (type == TWSM_VALUE_TEXT) value.text = CopyText(other.value.text);
}

TWSMNameValuePair &TWSMNameValuePair::operator=(const TWSMNameValuePair &other) {
  // Without this guard a text pair would free its text and then copy from it.
  if (this == &other) return *this;
  // Must run while type still describes the old value, since the union alone cannot tell a pointer
  // from a number.
  if (type == TWSM_VALUE_TEXT) delete[] value.text;
  name = other.name;
  type = other.type;
  std::memcpy(value.bytes, other.value.bytes, sizeof value.bytes);
  if (type == TWSM_VALUE_TEXT) value.text = CopyText(other.value.text);
  return *this;
}

TWSMNameValuePair::~TWSMNameValuePair() {
  if (type == TWSM_VALUE_TEXT) delete[] value.text;
}

void TWSMReleaseFlatPatternCurves(TWSMFlatPatternCurveVector *curves) {
  if (!curves) return;
  std::set<TWSMTypedCurve *> released;
  for (TWSMFlatPatternCurve &c : *curves) {
    // The insert fails for a pointer already seen, so three records sharing one curve cause one
    // release.
    if (!c.curve || !released.insert(c.curve).second) continue;
    TWG2DCurveHolder holder{c.curve->curve, c.curve->type};
    TWGRelease2DCurve(&holder);
    delete c.curve;
  }
  curves->clear();
}

TWSMBendTableEntry::TWSMBendTableEntry() { Reset(); }

// Delegating first leaves curve null, which the assignment's delete needs.
TWSMBendTableEntry::TWSMBendTableEntry(const TWSMBendTableEntry &other) : TWSMBendTableEntry() { *this = other; }

TWSMBendTableEntry &TWSMBendTableEntry::operator=(const TWSMBendTableEntry &other) {
  // Self-assignment would purge the lists and delete the curve before reading them.
  if (this == &other) return *this;
  std::memcpy(words, other.words, sizeof words);
  firstList.purge();
  firstList.add(other.firstList);
  secondList.purge();
  secondList.add(other.secondList);
  smId = other.smId;
  records = other.records;
  radius = other.radius;
  angle = other.angle;
  value = other.value;
  graphicBendId1 = other.graphicBendId1;
  graphicBendId2 = other.graphicBendId2;
  delete curve;
  curve = other.curve ? new TWGCurve(*other.curve) : nullptr;
  text = other.text;
  return *this;
}

TWSMBendTableEntry::~TWSMBendTableEntry() { delete curve; }

void TWSMBendTableEntry::Reset() {
  words[0] = words[1] = 0;
  firstList.purge();
  secondList.purge();
  records.clear();
  radius = angle = 0.0;
  value = 0;
  delete curve;
  // Nulling keeps the destructor or a later Reset from deleting it again.
  curve = nullptr;
  tailWords[0] = tailWords[1] = 0;
}
