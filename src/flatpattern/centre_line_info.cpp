/*
 * Stores nine doubles, a version and a flag as a kernel attribute on bend faces, and reads them
 * back. The body-wide writers walk the bend faces of a layer, obtain each one's centre line or
 * curve with its radius and angle, and pass them to the Put functions, which both finish in
 * WriteValues. Reads of the values go through ReadValues, so both sides depend on one slot order.
 * Straight and deformed bends share the attribute definition but use slots 3 to 8 differently: two
 * end points, or an interval and a curve identifier, stored twice.
 */
#include "flatpattern/centre_line_info.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/kernel_array.h"
#include "flatpattern/bend_centre_line.h"
#include "flatpattern/centre_lines.h"
#include "kernelaccess/entity_class.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/bend_angle.h"
#include "sheetmetal/other_layer_faces.h"
#include "taglist/tag_list.h"

namespace {

// Field positions within the attribute: the version and the flag are int fields and the values a
// double field, so these must agree with the attribute definition.
constexpr int kVersionField = 0, kValueField = 1, kFlagField = 2;
constexpr int kValueCount = 9;

// The entity's first attribute of the definition, made when it has none.
int FirstOrNewAttribute(int entity, int def, QZ_tag_t *attribute) {
  *attribute = 0;
  if (int err = QZ_ENTITY_ask_first_attrib(entity, def, attribute)) return err;
  if (!*attribute) {
    QZ_tag_t made = 0;
    if (int err = QZ_ATTRIB_create_empty(entity, def, &made)) return err;
    if (int err = QZ_ENTITY_ask_first_attrib(entity, def, attribute)) return err;
  }
  return *attribute ? TW_OK : TWSM_CLI_NO_ATTRIBUTE;
}

// The three fields are written in turn without rollback, so a failure midway leaves the earlier
// fields new and the later ones as they were.
int WriteValues(int entity, const double values[kValueCount], int flag) {
  const int def = TWGetBendCenterLineInfoAttrDef();
  if (!def) return TWSM_CLI_NO_DEFINITION;
  QZ_tag_t attribute = 0;
  if (int err = FirstOrNewAttribute(entity, def, &attribute)) return err;
  const int version = 1;
  if (int err = QZ_ATTRIB_set_ints(attribute, kVersionField, 1, &version)) return err;
  if (int err = QZ_ATTRIB_set_doubles(attribute, kValueField, kValueCount, values)) return err;
  return QZ_ATTRIB_set_ints(attribute, kFlagField, 1, &flag);
}

// The nine values and the flag of the entity's attribute; a short field reads as zeros.
int ReadValues(int entity, int *version, double values[kValueCount], int *flag) {
  const int def = TWGetBendCenterLineInfoAttrDef();
  if (!def) return TWSM_CLI_NO_DEFINITION;
  QZ_tag_t attribute = 0;
  if (int err = QZ_ENTITY_ask_first_attrib(entity, def, &attribute)) return err;
  if (!attribute) return TWSM_CLI_NO_ATTRIBUTE;
  TWKernelArray<int> ints, flags;
  TWKernelArray<double> doubles;
  if (int err = QZ_ATTRIB_ask_ints(attribute, kVersionField, ints.count_out(), ints.out())) return err;
  if (int err = QZ_ATTRIB_ask_doubles(attribute, kValueField, doubles.count_out(), doubles.out())) return err;
  if (int err = QZ_ATTRIB_ask_ints(attribute, kFlagField, flags.count_out(), flags.out())) return err;
  *version = ints.count() > 0 ? ints[0] : 0;
  // With five doubles stored, slots 5 to 8 read 0.0, and NamedCurve then turns the identifier down
  // because it is below 1.
  for (int i = 0; i < kValueCount; ++i) values[i] = i < doubles.count() ? doubles[i] : 0.0;
  *flag = flags.count() > 0 ? flags[0] : 0;
  return TW_OK;
}

// The values and the leading outputs any of which may be null; a bend without radius and angle
// reads radius -1.0 when both are asked.
int ReadBendValues(int entity, double values[kValueCount], int *version, double *radius, double *angle,
                   double *flatAngle, int *flag) {
  int v = 0, f = 0;
  if (int err = ReadValues(entity, &v, values, &f)) return err;
  if (version) *version = v;
  if (radius) *radius = values[0];
  if (angle) *angle = values[1];
  // A zero radius with an angle of 1.57 stays 0; the -1.0 goes to the output alone, while
  // values[0] keeps the stored number.
  if (radius && angle && std::fabs(values[0]) < tw::kParallelTolerance && std::fabs(values[1]) < tw::kParallelTolerance)
    *radius = -1.0;
  if (flatAngle) *flatAngle = values[2];
  if (flag) *flag = f;
  return TW_OK;
}

// The kernel curve an attribute of a deformed bend names in the face's part, or 0.
int NamedCurve(int face, const double values[kValueCount]) {
  QZ_tag_t body = 0, curve = 0;
  const double ident = values[5];
  // A deformed bend's record holds the same identifier in slots 5 and 8. In a straight bend's
  // record these are the z of the two line ends, which also agree when the line runs level, so the
  // number must be whole and at least 1 too.
  if (ident != values[8] || ident < 1 || ident != std::floor(ident)) return 0;
  if (QZ_FACE_ask_body(face, &body) ||
      QZ_PART_find_entity_by_ident(body, QZ_CLASS_curve, static_cast<int>(ident), &curve))
    return 0;
  return curve;
}

// 1 when the bend turns towards the flat face's side (direction 0), inverted for a flat face on
// the other layer.
int DirectionFlag(int bend, int layer, bool invert) {
  int direction = TWSM_BEND_DIRECTION_INNER;
  // A direction that cannot be read counts as inner: flag 1, or 0 when inverted.
  if (!TWSMGetBendDirection(bend, layer, &direction)) direction = TWSM_BEND_DIRECTION_INNER;
  const int flag = direction == TWSM_BEND_DIRECTION_INNER ? 1 : 0;
  return invert ? 1 - flag : flag;
}

// A bend that folds back onto itself (a hem's half turn): its included angle is 0, not unset.
bool FoldsBack(int bend) {
  int twin = 0, props = 0;
  // Either face of the pair may carry the property, so the twin is asked when the bend itself does
  // not show it. A failed query counts as not folding back.
  if (TWSMGetSMProps(bend, &props) == 0 && (props & TWSMFABPropOpposite)) return true;
  return TWSMFindCorrespondingFaceOnOtherLayer(bend, &twin) == 0 && twin && TWSMGetSMProps(twin, &props) == 0 &&
         (props & TWSMFABPropOpposite);
}

// An unfolded bend has no cylinder left to measure: the unbend wrote the angle it developed on
// one of the pair, which may be the twin (a bend that ends free, as a curl does). False when the
// face is still folded or the twin's angle cannot be read.
bool AngleOfUnfoldedBend(int bend, double *angle) {
  QZ_tag_t surface = 0;
  int twin = 0, attribute = 0;
  return QZ_FACE_ask_surf(bend, &surface) == QZ_ERROR_no_errors && TWIsEntityOfClass(surface, QZ_CLASS_plane) &&
         TWSMFindCorrespondingFaceOnOtherLayer(bend, &twin) == 0 && twin && TWGetSMBendAttributeTag(twin, &attribute) &&
         TWSMFABAttrGetBendAngle(&attribute, angle) == 0;
}

// Writes the attribute on each bend of the layer that has a centre line; 0 or 0x80004005.
int WriteModelledBends(int body, int layer, bool invert, bool measureAngle) {
  TAG_LIST faceAttributes, bendAttributes;
  if (!TWSMFindFaceAndBendAttribLists(body, layer, &faceAttributes, &bendAttributes)) return TW_E_FAIL;
  for (int attribute : bendAttributes.to_vector()) {
    QZ_tag_t bend = 0;
    if (QZ_ATTRIB_ask_owner(attribute, &bend)) return TW_E_FAIL;
    TWSMLineRecord line{};
    int hasLine = 0;
    if (!TWSMGetBendFaceCenterLine(bend, body, &line, &hasLine)) return TW_E_FAIL;
    // A bend without a line is passed over, and a record it already carries stays as it was.
    if (!hasLine) continue;
    double points[6];
    TWGLineRecordEnds(line, points, points + 3);
    const int flag = DirectionFlag(bend, layer, invert);
    double radius = 0, angle = 0;
    int a = attribute;
    if (TWSMFABAttrGetRadius(&a, &radius) || TWSMFABAttrGetBendAngle(&a, &angle)) return TW_E_FAIL;
    // The tests run left to right and stop at the first answer: a stored angle is kept, a
    // fold-back keeps its 0, an unfolded bend takes the twin's angle, and what remains is measured
    // on the face. Only a failed measurement ends the run.
    if (measureAngle && std::fabs(angle) < tw::kLinearTolerance && !FoldsBack(bend) && !AngleOfUnfoldedBend(bend, &angle) &&
        TWSMFindBendAngle(bend, &angle))
      return TW_E_FAIL;
    const int owner = bend;
    // The flat angle is the supplement of the angle: pi/3 gives 2pi/3, and a fold-back's 0 gives
    // pi.
    if (TWSMPutBendCenterLineInfo(radius, angle, tw::kPi - angle, points, flag, 1, &owner)) return TW_E_FAIL;
  }
  return TW_OK;
}

int WriteDeformedBends(int body, bool invert) {
  TAG_LIST faces;
  if (!TWSMGetDeformedBendFacesOfLayer(body, 1, &faces)) return TW_E_FAIL;
  for (int face : faces.to_vector()) {
    int attribute = 0;
    if (!TWSMHasSMDeformBendAttribute(face, &attribute)) continue;
    int curve = 0, hasCurve = 0;
    double interval[2] = {0, 0};
    if (!TWSMGetDeformedBendCenterCurve(face, &curve, interval, &hasCurve)) return TW_E_FAIL;
    if (!hasCurve) continue;
    const QZ_tag_t geom = curve;
    // The record names the curve by identifier, and readers look that up through the body's part,
    // so the curve has to be in the part before the record is written.
    if (QZ_PART_add_geoms(body, 1, &geom)) return TW_E_FAIL;
    const int flag = DirectionFlag(face, 1, invert);
    double radius = 0, angle = 0;
    if (TWSMFABAttrGetRadius(&attribute, &radius) || TWSMFABAttrGetBendAngle(&attribute, &angle)) return TW_E_FAIL;
    if (TWSMPutDeformedBendCenterLineInfo(radius, angle, tw::kPi - angle, flag, curve, interval[0], interval[1], face))
      return TW_E_FAIL;
  }
  return TW_OK;
}

}  // namespace

int TWSMPutBendCenterLineInfo(double radius, double angle, double flatAngle, const double points[6], int flag,
                              int count, const int *entities) {
  const double values[kValueCount] = {radius,    angle,     flatAngle, points[0], points[1],
                                      points[2], points[3], points[4], points[5]};
  for (int i = 0; i < count; ++i)
    if (int err = WriteValues(entities[i], values, flag)) return err;
  return TW_OK;
}

int TWSMPutDeformedBendCenterLineInfo(double radius, double angle, double flatAngle, int flag, int curve, double t0,
                                      double t1, int face) {
  int ident = 0;
  // Asked first, so that a curve without a readable identifier fails before the old curve is
  // deleted.
  if (int err = QZ_ENTITY_ask_identifier(curve, &ident)) return err;
  // Every flatten makes a new centre curve; the one the old attribute named would stay in the
  // part for good.
  int oldVersion = 0, oldFlag = 0;
  double old[kValueCount];
  // The old record has to be read before WriteValues overwrites it. The deformed-bend test keeps a
  // straight bend's coordinates from being taken for an identifier.
  if (TWSMHasSMDeformBendAttribute(face, nullptr) && ReadValues(face, &oldVersion, old, &oldFlag) == TW_OK) {
    const QZ_tag_t stale = NamedCurve(face, old);
    // Writing the same curve again must not delete the curve the new record is about to name.
    if (stale != curve) TWDeleteScratch(stale);  // a stale curve left behind is only clutter
  }
  const double id = ident;
  // Identifier 412 over [0, 0.3] fills slots 3 to 8 with 0, 0.3, 412, 0, 0.3, 412; the equal slots
  // 5 and 8 are what NamedCurve looks for.
  const double values[kValueCount] = {radius, angle, flatAngle, t0, t1, id, t0, t1, id};
  return WriteValues(face, values, flag);
}

// Makes no check of the bend's kind: for a deformed bend, points receives t0, t1 and the curve
// identifier, twice over, instead of coordinates.
int TWSMGetBendCenterLineInfo(int entity, int *version, double *radius, double *angle, double *flatAngle,
                              double points[6], int *flag) {
  double values[kValueCount];
  if (int err = ReadBendValues(entity, values, version, radius, angle, flatAngle, flag)) return err;
  if (points)
    for (int i = 0; i < 6; ++i) points[i] = values[3 + i];
  return TW_OK;
}

int TWSMGetDeformedBendCenterLineInfo(int face, int *version, double *radius, double *angle, double *flatAngle,
                                      int *curve, double interval[2], int *flag) {
  QZ_tag_t body = 0;
  if (int err = QZ_FACE_ask_body(face, &body)) return err;
  if (!TWSMHasSMDeformBendAttribute(face, nullptr)) return TWSM_CLI_NOT_DEFORMED;
  double values[kValueCount];
  if (int err = ReadBendValues(face, values, version, radius, angle, flatAngle, flag)) return err;
  if (interval) interval[0] = values[3], interval[1] = values[4];
  if (curve) {
    QZ_tag_t found = 0;
    // A curve that is no longer found gives 0 in *curve, and the call still succeeds with the
    // other values.
    if (QZ_PART_find_entity_by_ident(body, QZ_CLASS_curve, static_cast<int>(values[5]), &found)) found = 0;
    *curve = found;
  }
  return TW_OK;
}

int TWSMHasBendCenterLineInfo(const int *entity) {
  const int def = TWGetBendCenterLineInfoAttrDef();
  QZ_tag_t attribute = 0;
  if (!entity || !def || QZ_ENTITY_ask_first_attrib(*entity, def, &attribute)) return 0;
  return attribute ? 1 : 0;
}

// The slots are carried over uninterpreted, so after copying a deformed bend's record both faces
// name the same curve.
void TWSMCopyBendCenterLineInfo(int source, int target) {
  double radius = 0, angle = 0, flatAngle = 0, points[6];
  int flag = 0;
  if (TWSMGetBendCenterLineInfo(source, nullptr, &radius, &angle, &flatAngle, points, &flag)) return;
  (void)TWSMPutBendCenterLineInfo(radius, angle, flatAngle, points, flag, 1, &target);  // copying reports nothing
}

int TWSMGetBendCenterLineInfoOwners(int part, int *count, int **owners) {
  *count = 0;
  *owners = nullptr;
  const int def = TWGetBendCenterLineInfoAttrDef();
  if (!def) return TWSM_CLI_NO_DEFINITION;
  const int err = QZ_PART_ask_attrib_owners(part, def, 0, nullptr, count, owners);
  // No owners is a normal answer here, so this kernel code becomes success.
  if (err == QZ_ERROR_not_found) {
    *count = 0;
    return TW_OK;
  }
  if (err) {
    // A failed enquiry hands nothing out; its own code is the answer.
    TWReleaseKernelArrays(*owners);
    *count = 0;
  }
  return err;
}

int TWSMFindBendCenterLineInfoFace(int *face) {
  if (TWSMHasBendCenterLineInfo(face)) return 1;
  int attribute = 0;
  QZ_tag_t body = 0;
  TWSMID id{};
  if (!TWSMHasSMBendAttribute(*face, &attribute) || QZ_FACE_ask_body(*face, &body) || TWSMFABAttrGetId(&attribute, &id))
    return 0;
  // The bend's id may stand for several faces; the first in the list with a record wins, and *face
  // is left alone when none has one.
  TAG_LIST faces;
  if (!TWSMConvertIDtoFace(body, id, &faces)) return 0;
  for (int f : faces.to_vector())
    if (TWSMHasBendCenterLineInfo(&f)) {
      *face = f;
      return 1;
    }
  return 0;
}

// Works on the flat face's own layer, so no flag is inverted. A stored angle of 0 is written
// unmeasured, and deformed bends are not visited.
int TWSMWriteBendCenterLines(int body, int flatFace) {
  return WriteModelledBends(body, TWSMFlatFaceLayer(flatFace), false, false);
}

int TWSMWriteBendCenterLinesWithSMID(int body, int flatFace, const TWSMID *smid) {
  // When the face's tag is no longer alive, the id is resolved to a face again and the first one
  // found is used.
  if (!TWEntityExists(flatFace) && smid) {
    TAG_LIST faces;
    flatFace = TWSMConvertIDtoFace(body, *smid, &faces) && faces.valid_count() ? faces.to_vector().front() : 0;
  }
  int layer = 0;
  // A layer that cannot be read counts as layer 1, leaving the flags as they are.
  const bool invert = TWSMGetSMLayer(flatFace, &layer) == 0 && layer == 2;
  if (int err = WriteModelledBends(body, 1, invert, true)) return err;
  return WriteDeformedBends(body, invert);
}
