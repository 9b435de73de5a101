// One graphic-bend attribute of a bend face: the centre line or the division lines that a
// feature draws on a bend (field 0 integers {format, kind, feature id, line count, direction,
// two bend ids}, field 1 doubles {0, dash length}, field 2 the lines' points).
#pragma once

#include "math/tw_math.h"

// Kinds of a graphic bend.
inline constexpr int KRM_GRAPHIC_BEND_CENTRE_LINE = 141;
inline constexpr int KRM_GRAPHIC_BEND_DIVIDED = 53;

class CKrMGraphicBendAttribute {
 public:
  CKrMGraphicBendAttribute() = default;
  explicit CKrMGraphicBendAttribute(int attribute) : attribute_(attribute) {}
  [[nodiscard]] int GetAttribute() const { return attribute_; }
  void SetAttribute(int attribute) { attribute_ = attribute; }

  // Each reads 0 (a zero vector) when the kernel cannot read it.
  [[nodiscard]] int GetKind() const { return Int(1); }
  [[nodiscard]] int GetDivideLineCount() const { return Int(3); }
  [[nodiscard]] int GetDirection() const { return Int(4); }
  [[nodiscard]] int GetBendId1() const { return Int(5); }
  [[nodiscard]] int GetBendId2() const { return Int(6); }
  double GetDashLength() const;
  TWPoint3 GetStartPoint() const { return Point(0); }
  TWPoint3 GetEndPoint() const { return Point(1); }
  // The index-th point of the vector field.
  TWPoint3 Point(int index) const;

  // A new empty attribute on the entity, held here, with field 0 {1, kind, featureId, 0, 0, 0,
  // 0}: 0, or the kernel's first code (an attribute made before the failure stays).
  [[nodiscard]] int CreateNew(int entity, int kind, int featureId);
  // The line count into integer 3 (when field 0 holds its seven integers), {0, value} into field
  // 1 and the points into field 2: 0, or the kernel's first code.
  [[nodiscard]] int SetDivideBendData(int lineCount, double value, int pointCount, const TWPoint3 *points);

 private:
  [[nodiscard]] int Int(int index) const;
  int attribute_ = 0;
};
