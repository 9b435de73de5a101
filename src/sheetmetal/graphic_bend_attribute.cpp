#include "sheetmetal/graphic_bend_attribute.h"

#include <qz/qz.h>

#include "base/kernel_array.h"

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
  if (QZ_ATTRIB_ask_vectors(attribute_, kPointField, points.count_out(), points.out()) || index < 0 ||
      index >= points.count())
    return TWMathMakePoint(0, 0, 0);
  const double *c = points[index].coord;
  return TWMathMakePoint(c[0], c[1], c[2]);
}
