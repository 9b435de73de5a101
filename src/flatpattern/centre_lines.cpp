/*
 * Turns a body's bends, graphic bends and gusset strike lines into 2-D curves in a flat face's
 * plane and appends them to the caller's list with a line kind, a code and, for table matches,
 * named values. Each source becomes a 3-D library curve first, which Draw projects; a drawn record
 * either goes into the list or through Discard. Deformed bends have no ready line, so their centre
 * curve is built here by offsetting a boundary edge by half the bend's width and trimming it to
 * the face. Curves already appended stay in the list when a later step fails.
 */
#include "flatpattern/centre_lines.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "flatpattern/bend_centre_line.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/strike_lines.h"
#include "sheetmetal/curve_ranges.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/graphic_bend_attribute.h"
#include "sheetmetal/planar_curve_offset.h"
#include "sheetmetal/sm_distances.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal/sm_id_array.h"
#include "kernelaccess/face_normals.h"
#include "unfold/geometry_distance.h"
#include "sheetmetal/other_layer_faces.h"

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
  // Null stands for a failed projection as well as a failed record, so a caller that wants to pass
  // over a line seen end on has to ask SeenEndOn afterwards.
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

// The library's curve is released before the record that points to it is deleted. Null is
// accepted.
void Discard(TWSMTypedCurve *curve) {
  if (!curve) return;
  TWG2DCurveHolder holder{curve->curve, curve->type};
  TWGRelease2DCurve(&holder);
  delete curve;
}

// Whether the line from s to e runs square to the view's plane, within the projection's
// tolerance: its view is a point, so there is nothing of it to draw (a folded part's bend whose
// axis stands square to the stationary face, asked for its curves without make-flat).
bool SeenEndOn(const double s[3], const double e[3], const TWSMLayerPlane &top) {
  const TWVector3 along = TWUnitOrUnchanged(TWVector3{e[0] - s[0], e[1] - s[1], e[2] - s[2]});
  const TWVector3 normal = TWUnitOrUnchanged(TWVector3{top.normal[0], top.normal[1], top.normal[2]});
  return TWLength(TWCross(along, normal)) < kProjectionTolerance && TWLength(along) > 0;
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
  // Other curve classes, such as splines, are refused, and the caller then leaves that bend
  // undrawn.
  if (klass != QZ_CLASS_circle) return false;
  QZ_CIRCLE_sf_t c;
  if (QZ_CIRCLE_ask(curve, &c)) return false;
  return TWGMakeArc(ends[0].coord, ends[1].coord, c.radius, c.basis_set.axis.coord, c.basis_set.location.coord, out) ==
         TWG_OK;
}

int CodeOf(int direction) { return direction == TWSM_BEND_DIRECTION_INNER ? kCodeInnerBend : kCodeOuterBend; }

// The named values of a matched table entry at position i.
TWSMNameValueList EntryValues(const TWSMBendTableEntry &entry, int i, int code, const TWWideString *material) {
  // The sign carries the direction: a table angle of 1.2 goes out as 1.2 under the inner code and
  // as -1.2 under the outer one, in both angle values.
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
  // For a layer other than 1, TWSMGetBendDirection steps across to the opposite face itself, so it
  // is handed the twin. The property read is then back on the starting face's layer with inner and
  // outer swapped: a layer-1 bend marked inner is outer seen from layer 2. Without a twin there is
  // no answer.
  if (layer != 1 && (TWSMFindCorrespondingFaceOnOtherLayer(face, &seen) < 0 || !seen)) return false;
  return TWSMGetBendDirection(seen, layer, direction);
}

}  // namespace

int TWSMFlatFaceLayer(int face) {
  int layer = 0;
  // A face whose layer is unreadable or 0 is treated as lying on layer 1.
  if (TWSMGetSMLayer(face, &layer) != 0 || layer == 0) return 1;
  return layer;
}

// Writes *direction only when it returns true; a face marked neither inner nor outer gives false.
// Should both marks be set, inner wins, being tested first.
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
  // The property comes from the opposite face, and what is inner on one side of the sheet is outer
  // on the other, so the answer is swapped.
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
    // One unreadable layer fails the whole search, and the list then holds just the faces found up
    // to there.
    if (TWSMFABAttrGetLayer(&attribute, &l)) return false;
    if (l == layer) faces->add(all[i]);
  }
  return true;
}

// Works through straight bends, deformed bends and graphic bends in that order. True does not
// promise a complete list: kernel failures that are traced end the work with true and the curves
// made so far, while a failed face search, centre line or projection answers false.
bool TWSMGenerateAndPackBendCenterlineInformation(int body, int flatFace, const TWSMLayerPlane *top,
                                                  const TWSMBendTable &table, TWWideString material,
                                                  TWSMFlatPatternCurveVector *curves) {
  static const char kName[] = "TWSMGenerateAndPackBendCenterlineInformation";
  const int layer = TWSMFlatFaceLayer(flatFace);

  TAG_LIST faceAttributes, bendAttributes;
  // Straight bends are collected on layer 1 whichever layer the flat face is on; DirectionSeenFrom
  // then turns the direction round for a flat face on the other layer. Deformed bends, further
  // down, are collected on the flat face's own layer.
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
    // Asked only after drawing has failed: a bend seen end on is passed over, whereas another
    // projection failure ends the call. Without this test a single end-on bend would cost the flat
    // its remaining curves.
    if (!drawn && SeenEndOn(s, e, *top)) continue;
    if (!drawn) return false;
    int direction = 0;
    if (!DirectionSeenFrom(bend, layer, &direction)) {
      Discard(drawn);
      continue;
    }
    // Straight bends go out without named values, whether or not a table was given.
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
    // The curve was made for this caller, so it is deleted ahead of the test below, which covers
    // the skipped bend as well as the drawn one.
    TWDeleteScratch(kernelCurve);  // the library's copy is all that is drawn
    if (!converted) continue;
    TWSMTypedCurve *drawn = Draw(curve, top);
    if (!drawn) return false;
    int direction = 0;
    if (!DirectionSeenFrom(face, layer, &direction)) {
      Discard(drawn);
      continue;
    }
    const int code = CodeOf(direction);
    // Without a table each curve is kept, bare of values; with one, a bend that matches no entry
    // is dropped.
    if (table.empty()) {
      curves->push_back({TWSM_LINE_BEND_CENTRE, code, drawn, {}});
      continue;
    }
    // An unreadable id is null and matches no entry.
    TWSMID id{}, otherId{};
    if (TWSMFABAttrGetId(&attribute, &id) != 0) id = TWSMID{};
    if (TWSMFABAttrGetOtherId(&attribute, &otherId) != 0) otherId = TWSMID{};
    // The bend's own id is tried against the whole table before the other id, so an own match at
    // entry 5 beats an other-id match at entry 2. The position found, counted from 0, becomes
    // SEQUENCE.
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
  // Graphic bends keep their points in the attribute itself, so no face is measured for them.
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
      // Both ids of the pair have to agree with the entry. The values then go out without
      // MATERIAL, since a null material is passed.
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
        // The first and last lines stay whole, so dashes appear from n = 3 on. A projection that
        // is not a straight line stays whole too, because the dashes are cut by changing a line
        // record's parameters.
        if (k == 0 || k == n - 1 || drawn->type != TWG_2D_LINE) {
          curves->push_back({TWSM_LINE_VISIBLE, kCodeDivisionLine, drawn, {}});
          continue;
        }
        // An inner division line is drawn as a dash at each of its ends.
        const auto *whole = static_cast<const TWG2DLine *>(drawn->curve);
        auto *head = new TWSMTypedCurve{TWG_2D_LINE, new TWG2DLine(*whole)};
        auto *tail = new TWSMTypedCurve{TWG_2D_LINE, new TWG2DLine(*whole)};
        // Over a range of 0 to 0.1 with the default dash, the head runs from 0 to 0.00635 and the
        // tail from 0.09365 to 0.1.
        static_cast<TWG2DLine *>(head->curve)->t1 = whole->t0 + dash;
        static_cast<TWG2DLine *>(tail->curve)->t0 = whole->t1 - dash;
        // whole points into drawn, so drawn may go only after both dashes have been taken from it.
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
  // Each gusset group gives one line, taken from the two points in its info, however many entities
  // it holds.
  for (const auto &[key, group] : groups) {
    if (group.info.kind != kGussetStrikeLine) continue;
    const TWPoint3 a = TWMathMakePoint(group.info.point1[0], group.info.point1[1], group.info.point1[2]);
    const TWPoint3 b = TWMathMakePoint(group.info.point2[0], group.info.point2[1], group.info.point2[2]);
    TWGCurve curve{};
    if (!LineBetween(a, b, &curve)) return true;
    TWSMTypedCurve *drawn = Draw(curve, top);
    if (!drawn) return false;
    int entityLayer = 0;
    // The first entity's layer speaks for the group; an empty group or an unreadable layer gets
    // the other-layer code.
    const bool onFlatLayer =
        !group.entities.empty() && TWSMGetSMLayer(*group.entities.begin(), &entityLayer) == 0 && entityLayer == layer;
    curves->push_back({TWSM_LINE_VISIBLE, onFlatLayer ? kCodeGussetOnFlatLayer : kCodeGussetOnOtherLayer, drawn, {}});
  }
  return true;
}

namespace {

// The interval of the centre curve between where it crosses the outer loop of the face; false
// on a kernel failure, true (interval untouched) with fewer than two crossings.
bool TrimToLoop(int face, int centre, int edge, double interval[2]) {
  TWKernelArray<QZ_tag_t> loops;
  if (QZ_FACE_ask_loops(face, loops.count_out(), loops.out())) return false;
  QZ_tag_t outer = 0;
  for (int i = 0; i < loops.count() && !outer; ++i) {
    int type = 0;
    if (QZ_LOOP_ask_type(loops[i], &type)) return false;
    // The kernel may be unsure which loop is the outer one, so its likely answer is accepted as
    // well. A face with neither kind leaves the curve untrimmed, which is not a failure.
    if (type == QZ_LOOP_type_outer_c || type == QZ_LOOP_type_likely_outer_c) outer = loops[i];
  }
  if (!outer) return true;
  CTWScratchBody copy, wire;  // the wire holds its own curve; both serve this question only
  const QZ_INTERVAL_t whole{{interval[0], interval[1]}};
  if (QZ_ENTITY_copy(centre, copy.Out())) return false;
  const QZ_tag_t copies[1] = {copy.Get()};
  // The range query below measures between topological entities, so the curve is wrapped in a wire
  // body. Using a copy leaves the centre curve itself free for the caller.
  if (QZ_CURVE_make_wire_body(1, copies, &whole, wire.Out())) return false;
  std::vector<TWPoint3> hits;
  TWKernelArray<QZ_tag_t> edges;
  bool ok = QZ_LOOP_ask_edges(outer, edges.count_out(), edges.out()) == QZ_ERROR_no_errors;
  for (int i = 0; ok && i < edges.count() && hits.size() < 2; ++i) {
    QZ_range_r_t range{};
    if (QZ_TOPOL_range(edges[i], wire.Get(), nullptr, &range)) {
      ok = false;
      break;
    }
    // Hits of a loop edge with the centre curve lie this close to it.
    if (range.result != QZ_range_result_found_c || range.distance >= tw::kPointTolerance) continue;
    const TWPoint3 hit = TWPointFrom(range.end[0].vector);
    // Two loop edges sharing a vertex on the curve report the same point twice; the distance test
    // keeps it once, so the two hits are distinct ends.
    if (hits.empty() || TWMathLength(TWMathPointDifference(hit, hits.front())) > tw::kPointTolerance) hits.push_back(hit);
  }
  wire.Reset();
  copy.Reset();
  if (!ok) return false;
  if (hits.size() < 2) return true;
  double mid[3], onCurve[3];
  // On a closed curve two points bound two stretches. The boundary edge's midpoint, moved to the
  // nearest place on the centre curve, tells which stretch runs alongside the bend.
  if (TWSMGetEdgeMidPoint(edge, mid) || TWGetClosestPointOnGeom(centre, mid[0], mid[1], mid[2], onCurve)) return false;
  char sense = 0;
  return TWSMGetCurveParamRangeBetweenPoints(centre, hits[0], hits[1], TWMathMakePoint(onCurve[0], onCurve[1], onCurve[2]),
                                             interval, &sense);
}

}  // namespace

// On success the new curve belongs to the caller, who deletes it or adds it to a part. True with
// *hasCurve 0 means there is nothing to build from: no deformed-bend attribute, no edge shared
// with the first face, or no opposite edge. False is a failed query or construction.
bool TWSMGetDeformedBendCenterCurve(int face, int *curve, double interval[2], int *hasCurve) {
  *hasCurve = 0;
  int attribute = 0;
  if (!TWSMHasSMDeformBendAttribute(face, &attribute)) return true;
  QZ_tag_t body = 0;
  TWSMID face1{};
  TAG_LIST firstFaces;
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_FACE_ask_body(face, &body) || QZ_FACE_ask_edges(face, edges.count_out(), edges.out()) ||
      TWSMFABAttrGetFace1Id(&attribute, &face1) || !TWSMConvertIDtoFace(body, face1, &firstFaces))
    return false;

  int flat = 0, edge = 0;
  // The first face's id may resolve to several faces, for instance after a split, so the one
  // actually sharing an edge with the bend is looked for; its first common edge is the base of the
  // offset.
  for (int f : firstFaces.to_vector()) {
    if (!TWSMIsFaceOfEntity(face, f)) continue;
    TWKernelArray<QZ_tag_t> common;
    if (QZ_FACE_find_edges_common(f, face, common.count_out(), common.out())) return false;
    if (common.count() > 0) {
      flat = f;
      edge = common[0];
      break;
    }
  }
  if (!edge) return true;

  QZ_tag_t edgeCurve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2], p0{}, t{};
  QZ_INTERVAL_t range{};
  QZ_logical_t sense = QZ_LOGICAL_true;
  double n[3];
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &edgeCurve, &klass, ends, &range, &sense) ||
      QZ_CURVE_eval_with_tangent(edgeCurve, range.value[0], 0, &p0, &t) || !TWGetFaceNormalAtPoint(flat, nullptr, n))
    return false;
  const TWVector3 normal = TWMathMakeVector(n[0], n[1], n[2]);
  // Lies in the flat's plane, square to the edge at its start: tangent (1, 0, 0) and normal (0, 0,
  // 1) give (0, -1, 0). It serves below to tell on which side the bend lies.
  const TWVector3 across = TWCross(TWMathMakeVector(t.coord[0], t.coord[1], t.coord[2]), normal);

  // The far side of the bend: the edge whose curve stands as far from both ends of the first.
  int opposite = 0;
  double width = 0;
  for (int i = 0; i < edges.count(); ++i) {
    if (edges[i] == edge) continue;
    QZ_tag_t other = 0;
    double d0 = 0, d1 = 0;
    if (QZ_EDGE_ask_curve(edges[i], &other) || !other) return false;
    // Distances go to the edge's underlying curve and not to its trimmed part, so a far side
    // shorter than the first edge still qualifies.
    if (TWSMGetPointToGeometryDistance(ends[0].coord, other, &d0) ||
        TWSMGetPointToGeometryDistance(ends[1].coord, other, &d1))
      return false;
    // For a straight edge 50 long on a bend 10 wide, a square side edge measures 0 and 50 and is
    // dropped, while the far edge measures 10 and 10 and is kept. Among several candidates the
    // farthest wins, and a curve through both ends, at distance 0, never passes.
    if (d0 < 0 || std::fabs(d0 - d1) >= tw::kPointTolerance || d0 <= width) continue;
    opposite = other;
    width = d0;
  }
  if (!opposite) return true;

  double q[3];
  if (TWGetClosestPointOnGeom(opposite, p0.coord[0], p0.coord[1], p0.coord[2], q)) return false;
  const TWVector3 toOpposite = TWMathPointDifference(TWMathMakePoint(q[0], q[1], q[2]), TWPointFrom(p0));
  // With across (0, -1, 0), a far edge at y = -10 gives a dot product of 10 and side 1; at y = 10
  // it gives -10 and side 0.
  const int side = TWDot(toOpposite, across) > 0 ? 1 : 0;
  int centre = 0;
  // Half the width puts the curve midway: a bend 10 wide is offset by 5.
  if (TWSMOffsetPlanarCurve(edgeCurve, n, side, width / 2, &centre)) return false;
  QZ_INTERVAL_t centreRange{};
  if (QZ_CURVE_ask_interval(centre, &centreRange)) return false;
  // The curve's full interval is the starting value, and it remains the answer when TrimToLoop
  // finds fewer than two crossings.
  interval[0] = centreRange.value[0];
  interval[1] = centreRange.value[1];
  if (!TrimToLoop(face, centre, edge, interval)) {
    TWDeleteScratch(centre);  // the caller gets no curve
    return false;
  }
  *curve = centre;
  *hasCurve = 1;
  return true;
}
