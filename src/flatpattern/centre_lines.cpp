#include "flatpattern/centre_lines.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "flatpattern/bend_centre_line.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/strike_lines.h"
#include "sheetmetal/graphic_bend_attribute.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal/sm_id_array.h"
#include "unfold/other_layer_faces.h"

namespace {

constexpr const char *kSource = "flatpattern/centre_lines.cpp";
// Projection onto the flat's plane: how far off parallel an arc's plane may be.
constexpr double kProjectionTolerance = 0.001;
// Dash at each end of an inner division line of a divided bend, when the bend gives none.
constexpr double kDefaultDashLength = 0.00635;
// Curve codes of the lines made here.
constexpr int kCodeOuterBend = 1, kCodeInnerBend = 2;
constexpr int kCodeDivisionLine = 8;
constexpr int kCodeGussetOnFlatLayer = 4, kCodeGussetOnOtherLayer = 3;
constexpr int kGussetStrikeLine = 3;

// The 2-D curve of a 3-D curve in the plane, as a new record; null when it cannot be drawn.
TWSMTypedCurve *Draw(const TWGCurve &curve, const TWSMLayerPlane *top) {
  TWG2DCurveHolder holder{};
  if (TWGProjectCurveTo2D(curve, *top, kProjectionTolerance, &holder) != TWG_OK) return nullptr;
  auto *typed = new TWSMTypedCurve{};
  if (!TWSMCopyCurveRecord(&holder, typed)) {
    TWGRelease2DCurve(&holder);
    delete typed;
    return nullptr;
  }
  return typed;
}

void Discard(TWSMTypedCurve *curve) {
  if (!curve) return;
  TWG2DCurveHolder holder{curve->curve, curve->type};
  TWGRelease2DCurve(&holder);
  delete curve;
}

// The 3-D line between two points; false when they coincide.
bool LineBetween(const TWPoint3 &a, const TWPoint3 &b, TWGCurve *out) {
  const double s[3] = {a.x, a.y, a.z}, e[3] = {b.x, b.y, b.z};
  return TWGMakeLine(s, e, out) == TWG_OK;
}

// The library curve of a kernel line or circle over the interval.
bool LibraryCurve(int curve, const double interval[2], TWGCurve *out) {
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  if (QZ_ENTITY_ask_class(curve, &klass) || QZ_CURVE_eval(curve, interval[0], 0, &ends[0]) ||
      QZ_CURVE_eval(curve, interval[1], 0, &ends[1]))
    return false;
  if (klass == QZ_CLASS_line) return TWGMakeLine(ends[0].coord, ends[1].coord, out) == TWG_OK;
  if (klass != QZ_CLASS_circle) return false;
  QZ_CIRCLE_sf_t c;
  if (QZ_CIRCLE_ask(curve, &c)) return false;
  return TWGMakeArc(ends[0].coord, ends[1].coord, c.radius, c.basis_set.axis.coord, c.basis_set.location.coord,
                    out) == TWG_OK;
}

int CodeOf(int direction) { return direction == TWSM_BEND_DIRECTION_INNER ? kCodeInnerBend : kCodeOuterBend; }

// The named values of a matched table entry at position i.
TWSMNameValueList EntryValues(const TWSMBendTableEntry &entry, int i, int code, const TWWideString *material) {
  const double angle = code == kCodeInnerBend ? entry.angle : -entry.angle;
  TWSMNameValueList values;
  values.emplace_back("SEQUENCE", static_cast<int32_t>(i));
  values.emplace_back("BEND_ANGLE_FLAT", angle);
  values.emplace_back("BEND_ANGLE", angle);
  values.emplace_back("BEND_RADIUS", entry.radius);
  values.emplace_back("BEND_FACTOR", 0.0);
  if (material) values.emplace_back("MATERIAL", *material);
  values.emplace_back("THICKNESS", 0.0);
  return values;
}

// The direction of a bend face as a flat face on the layer sees it: read on the face, or on its
// twin for the other layer.
bool DirectionSeenFrom(int face, int layer, int *direction) {
  int seen = face;
  if (layer != 1 && (TWSMFindCorrespondingFaceOnOtherLayer(face, &seen) < 0 || !seen)) return false;
  return TWSMGetBendDirection(seen, layer, direction);
}

}  // namespace

int TWSMFlatFaceLayer(int face) {
  int layer = 0;
  if (TWSMGetSMLayer(face, &layer) != 0 || layer == 0) return 1;
  return layer;
}

bool TWSMGetBendDirection(int face, int layer, int *direction) {
  int props = 0;
  if (layer == 1) {
    if (TWSMGetSMProps(face, &props) != 0) return false;
    if (props & TWSMFABPropInner) return *direction = TWSM_BEND_DIRECTION_INNER, true;
    if (props & TWSMFABPropOuter) return *direction = TWSM_BEND_DIRECTION_OUTER, true;
    return false;
  }
  TAG_LIST others;
  if (!TWSMGetOtherLayerFaces(face, &others).Success() || !others.valid_count()) return false;
  if (TWSMGetSMProps(others.to_vector().front(), &props) != 0) return false;
  if (props & TWSMFABPropInner) return *direction = TWSM_BEND_DIRECTION_OUTER, true;
  if (props & TWSMFABPropOuter) return *direction = TWSM_BEND_DIRECTION_INNER, true;
  return false;
}

bool TWSMGetDeformedBendFacesOfLayer(int body, int layer, TAG_LIST *faces) {
  faces->purge();
  TWKernelArray<QZ_tag_t> all;
  if (QZ_BODY_ask_faces(body, all.count_out(), all.out())) return false;
  for (int i = 0; i < all.count(); ++i) {
    int attribute = 0, l = 0;
    if (!TWSMHasSMDeformBendAttribute(all[i], &attribute)) continue;
    if (TWSMFABAttrGetLayer(&attribute, &l)) return false;
    if (l == layer) faces->add(all[i]);
  }
  return true;
}

bool TWSMGenerateAndPackBendCenterlineInformation(int body, int flatFace, const TWSMLayerPlane *top,
                                                  const TWSMBendTable &table, TWWideString material,
                                                  TWSMFlatPatternCurveVector *curves) {
  static const char kName[] = "TWSMGenerateAndPackBendCenterlineInformation";
  const int layer = TWSMFlatFaceLayer(flatFace);

  TAG_LIST faceAttributes, bendAttributes;
  if (!TWSMFindFaceAndBendAttribLists(body, 1, &faceAttributes, &bendAttributes)) return false;
  for (int attribute : bendAttributes.to_vector()) {
    QZ_tag_t bend = 0;
    if (const int err = QZ_ATTRIB_ask_owner(attribute, &bend)) {
      TWTraceError(0, 0, err, nullptr, kSource, __LINE__, kName);
      return true;
    }
    TWSMLineRecord line{};
    int hasLine = 0;
    if (!TWSMGetBendFaceCenterLine(bend, body, &line, &hasLine)) return false;
    if (!hasLine) continue;
    double s[3], e[3];
    TWGLineRecordEnds(line, s, e);
    TWGCurve curve{};
    if (TWGMakeLine(s, e, &curve) != TWG_OK) continue;
    TWSMTypedCurve *drawn = Draw(curve, top);
    if (!drawn) return false;
    int direction = 0;
    if (!DirectionSeenFrom(bend, layer, &direction)) {
      Discard(drawn);
      continue;
    }
    curves->push_back({TWSM_LINE_BEND_CENTRE, CodeOf(direction), drawn, {}});
  }

  TAG_LIST deformed;
  if (!TWSMGetDeformedBendFacesOfLayer(body, layer, &deformed)) return false;
  for (int face : deformed.to_vector()) {
    int attribute = 0;
    if (!TWSMHasSMDeformBendAttribute(face, &attribute)) continue;
    int kernelCurve = 0, hasCurve = 0;
    double interval[2] = {0, 0};
    if (!TWSMGetDeformedBendCenterCurve(face, &kernelCurve, interval, &hasCurve)) return false;
    if (!hasCurve) continue;
    TWGCurve curve{};
    const bool converted = LibraryCurve(kernelCurve, interval, &curve);
    const QZ_tag_t made = kernelCurve;
    (void)QZ_ENTITY_delete(1, &made);  // the library's copy is all that is drawn; a leftover is harmless
    if (!converted) continue;
    TWSMTypedCurve *drawn = Draw(curve, top);
    if (!drawn) return false;
    int direction = 0;
    if (!DirectionSeenFrom(face, layer, &direction)) {
      Discard(drawn);
      continue;
    }
    const int code = CodeOf(direction);
    if (table.empty()) {
      curves->push_back({TWSM_LINE_BEND_CENTRE, code, drawn, {}});
      continue;
    }
    TWSMID id{}, otherId{};
    (void)TWSMFABAttrGetId(&attribute, &id);  // an unreadable id stays null and matches no entry
    (void)TWSMFABAttrGetOtherId(&attribute, &otherId);
    int match = -1;
    for (size_t i = 0; i < table.size() && match < 0; ++i)
      if (TWSMIsSameSMID(&table[i].smId, &id)) match = static_cast<int>(i);
    for (size_t i = 0; i < table.size() && match < 0; ++i)
      if (TWSMIsSameSMID(&table[i].smId, &otherId)) match = static_cast<int>(i);
    if (match < 0) {
      Discard(drawn);
      continue;
    }
    curves->push_back({TWSM_LINE_BEND_CENTRE, code, drawn, EntryValues(table[match], match, code, &material)});
  }

  int def = 0;
  if (const int err = KrMGetGraphicBendAttributeDef(&def)) {
    TWTraceError(0, 0, err, nullptr, kSource, __LINE__, kName);
    return true;
  }
  TWKernelArray<QZ_tag_t> attributes;
  if (const int err = QZ_PART_ask_all_attribs(body, def, attributes.count_out(), attributes.out())) {
    TWTraceError(0, 0, err, nullptr, kSource, __LINE__, kName);
    return true;
  }
  for (int a = 0; a < attributes.count(); ++a) {
    const CKrMGraphicBendAttribute graphic(attributes[a]);
    const int kind = graphic.GetKind();
    if (kind == KRM_GRAPHIC_BEND_CENTRE_LINE) {
      TWGCurve curve{};
      if (!LineBetween(graphic.GetStartPoint(), graphic.GetEndPoint(), &curve)) return true;
      TWSMTypedCurve *drawn = Draw(curve, top);
      if (!drawn) return false;
      const int code = graphic.GetDirection() == TWSM_BEND_DIRECTION_OUTER ? kCodeInnerBend : kCodeOuterBend;
      if (table.empty()) {
        curves->push_back({TWSM_LINE_BEND_CENTRE, code, drawn, {}});
        continue;
      }
      int match = -1;
      for (size_t i = 0; i < table.size() && match < 0; ++i)
        if (table[i].graphicBendId1 == graphic.GetBendId1() && table[i].graphicBendId2 == graphic.GetBendId2())
          match = static_cast<int>(i);
      if (match < 0) {
        Discard(drawn);
        continue;
      }
      curves->push_back({TWSM_LINE_BEND_CENTRE, code, drawn, EntryValues(table[match], match, code, nullptr)});
    } else if (kind == KRM_GRAPHIC_BEND_DIVIDED) {
      double dash = graphic.GetDashLength();
      if (dash == 0.0) dash = kDefaultDashLength;
      const int n = graphic.GetDivideLineCount();
      for (int k = 0; k < n; ++k) {
        TWGCurve curve{};
        if (!LineBetween(graphic.Point(k), graphic.Point(n + k), &curve)) return true;
        TWSMTypedCurve *drawn = Draw(curve, top);
        if (!drawn) return false;
        if (k == 0 || k == n - 1 || drawn->type != TWG_2D_LINE) {
          curves->push_back({TWSM_LINE_VISIBLE, kCodeDivisionLine, drawn, {}});
          continue;
        }
        // An inner division line is drawn as a dash at each of its ends.
        const auto *whole = static_cast<const TWG2DLine *>(drawn->curve);
        auto *head = new TWSMTypedCurve{TWG_2D_LINE, new TWG2DLine(*whole)};
        auto *tail = new TWSMTypedCurve{TWG_2D_LINE, new TWG2DLine(*whole)};
        static_cast<TWG2DLine *>(head->curve)->t1 = whole->t0 + dash;
        static_cast<TWG2DLine *>(tail->curve)->t0 = whole->t1 - dash;
        Discard(drawn);
        curves->push_back({TWSM_LINE_VISIBLE, kCodeDivisionLine, head, {}});
        curves->push_back({TWSM_LINE_VISIBLE, kCodeDivisionLine, tail, {}});
      }
    }
  }
  return true;
}

bool TWSMGenerateAndPackGussetCenterlineInformation(int body, int flatFace, const TWSMLayerPlane *top,
                                                    TWSMFlatPatternCurveVector *curves) {
  const int layer = TWSMFlatFaceLayer(flatFace);
  KrStrikeLineGroups groups;
  if (const int err = KrGetStrikeLineAttributesFromBodyInGroups(body, &groups)) {
    TWTraceError(0, 0, err, nullptr, kSource, __LINE__, "TWSMGenerateAndPackGussetCenterlineInformation");
    return true;
  }
  for (const auto &[key, group] : groups) {
    if (group.info.kind != kGussetStrikeLine) continue;
    const TWPoint3 a = TWMathMakePoint(group.info.point1[0], group.info.point1[1], group.info.point1[2]);
    const TWPoint3 b = TWMathMakePoint(group.info.point2[0], group.info.point2[1], group.info.point2[2]);
    TWGCurve curve{};
    if (!LineBetween(a, b, &curve)) return true;
    TWSMTypedCurve *drawn = Draw(curve, top);
    if (!drawn) return false;
    int entityLayer = 0;
    const bool onFlatLayer = !group.entities.empty() && TWSMGetSMLayer(*group.entities.begin(), &entityLayer) == 0 &&
                             entityLayer == layer;
    curves->push_back({TWSM_LINE_VISIBLE, onFlatLayer ? kCodeGussetOnFlatLayer : kCodeGussetOnOtherLayer, drawn, {}});
  }
  return true;
}
