/*
 * Keeps the tag of one kernel attribute and reads or writes its three fields through it. The
 * getters ask the kernel on each call and cache nothing. CreateNew must come before
 * SetDivideBendData unless a tag is already held, because the setter writes to whatever attribute_
 * names.
 */
#include "sheetmetal/graphic_bend_attribute.h"

#include <qz/qz.h>

#include <vector>

#include "base/kernel_array.h"
#include "moniker/sm_attribute_defs.h"

namespace {
constexpr int kIntField = 0, kDoubleField = 1, kPointField = 2;
}

int CKrMGraphicBendAttribute::Int(int index) const {
  int value = 0;
  if (QZ_ATTRIB_ask_nth_int(attribute_, kIntField, index, &value)) return 0;
  return value;
}

double CKrMGraphicBendAttribute::GetDashLength() const {
  double value = 0;
  if (QZ_ATTRIB_ask_nth_double(attribute_, kDoubleField, 1, &value)) return 0.0;
  return value;
}

TWPoint3 CKrMGraphicBendAttribute::Point(int index) const {
  TWKernelArray<QZ_VECTOR_t> points;
  // The whole vector field is fetched to answer for one point, and the index can be tested only
  // after the query has filled the count.
  if (QZ_ATTRIB_ask_vectors(attribute_, kPointField, points.count_out(), points.out()) || index < 0 ||
      index >= points.count())
    return TWMathMakePoint(0, 0, 0);
  const double *c = points[index].coord;
  return TWMathMakePoint(c[0], c[1], c[2]);
}

int CKrMGraphicBendAttribute::CreateNew(int entity, int kind, int featureId) {
  int def = 0;
  if (int err = KrMGetGraphicBendAttributeDef(&def)) return err;
  QZ_tag_t attribute = 0;
  if (int err = QZ_ATTRIB_create_empty(entity, def, &attribute)) return err;
  // Held before the integers are written, so a failure in the last call still leaves this object
  // on the new attribute.
  attribute_ = attribute;
  const int ints[7] = {1, kind, featureId, 0, 0, 0, 0};
  return QZ_ATTRIB_set_ints(attribute_, kIntField, 7, ints);
}

int CKrMGraphicBendAttribute::SetDivideBendData(int lineCount, double value, int pointCount, const TWPoint3 *points) {
  TWKernelArray<int> ints;
  // The integers are written back as a whole, so the other six are copied first to survive. If
  // they cannot be read, or are not seven, only this step is skipped.
  if (QZ_ATTRIB_ask_ints(attribute_, kIntField, ints.count_out(), ints.out()) == QZ_ERROR_no_errors &&
      ints.count() == 7) {
    int written[7];
    for (int i = 0; i < 7; ++i) written[i] = ints[i];
    written[3] = lineCount;
    if (int err = QZ_ATTRIB_set_ints(attribute_, kIntField, 7, written)) return err;
  }
  const double doubles[2] = {0.0, value};
  if (int err = QZ_ATTRIB_set_doubles(attribute_, kDoubleField, 2, doubles)) return err;
  std::vector<QZ_VECTOR_t> vectors;
  for (int i = 0; i < pointCount; ++i) vectors.push_back(QZ_VECTOR_t{{points[i].x, points[i].y, points[i].z}});
  return QZ_ATTRIB_set_vectors(attribute_, kPointField, pointCount, vectors.data());
}
