/*
 * Turns a profile body into a solid with a kernel sweep or spin, then names the resulting faces
 * and moves markers onto them. The kernel changes the profile in place, so the sweep and the spin
 * list the profile's own faces beforehand; that list later tells the starting faces from the new
 * ones. The kernel's lateral and base arrays run in parallel, and this pairing drives the lateral
 * names, the design-model attributes and the carried delete markers. The revolve prepares its
 * profile (sense of rotation, symmetric start, closed outline) and then calls the spin. The
 * thicken functions stand apart and bring two kernel thickens to one output form.
 */
#include "featurecore/sweep_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <qz/qz_boolean.h>
#include <qz/qz_sweep.h>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "base/wide_string.h"
#include "diagnostics/kernel_call_names.h"
#include "featurecore/whole_body_operations.h"
#include "featurecore/working_attributes.h"
#include "geomlib/geomlib.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/kernel_wrappers_sweep.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tw_math.h"
#include "moniker/monikers.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/working_attribute_defs.h"
#include "diagnostics/services.h"

namespace {

// The sign is dropped first, so -2 pi is a full turn too, while 4 pi is not.
bool IsFullTurn(double angle) { return std::fabs(std::fabs(angle) - 2.0 * tw::kPi) < tw::kParallelTolerance; }

// The character's code is the bit set, not a digit: code 5 means transfer (1) plus start cap (4).
// Null gives no bits, and the unsigned cast keeps codes above 127 from going negative.
int FlagBits(const char *flags) { return flags ? static_cast<unsigned char>(flags[0]) : 0; }

// Removes the entity's attributes of the definition; true when it had any.
bool Strip(int entity, int definition) {
  // A kernel error gives the same false as an entity without such attributes, so true is the only
  // answer that proves a marker was there and is now gone.
  int n = 0;
  return QZ_ENTITY_delete_attribs(entity, definition, &n) == 0 && n > 0;
}

// The lateral faces of a sweep or spin and the profile edges they came from, as the kernel
// hands them back.
struct SweptFaces {
  // One count serves both arrays: laterals[i] is the face made from bases[i].
  int n = 0;
  TWKernelArray<int> laterals, bases;
};

// Hands the lateral arrays to the caller who asked for them; the others are released with the
// record.
void HandOut(SweptFaces *swept, int *lateralCount, int **laterals, int **bases) {
  // Both callers come here as their last step, so a failed sweep or spin leaves the caller's
  // pointers untouched. After release() the caller owns the kernel memory.
  if (lateralCount) *lateralCount = swept->n;
  if (laterals) *laterals = swept->laterals.release();
  if (bases) *bases = swept->bases.release();
}

// Profile faces are named with capNaming and far faces with its negation, so the two ends of a
// solid get opposite kinds.
int NameCap(bool top, int monikerContext, int face, int id, int feature) {
  return top ? KrMSetTopCapAttribute(monikerContext, face, id, feature)
             : KrMSetBottomCapAttribute(monikerContext, face, id, feature);
}

// The spin leaves an axis edge without a face; the start cap keeps a reference to it so that
// the host can still bind to it.
int LinkEdgeToFace(int monikerContext, int edge, int face, int id, int feature) {
  int identifier = 0;
  if (QZ_ENTITY_ask_identifier(edge, &identifier) != 0) return TW_E_FAIL;
  // The record holds the edge's kernel identifier, not its tag, and its size is passed on in bytes
  // rather than in ints.
  const int record[2] = {1, identifier};
  return KrMRegisterBindData(monikerContext, face, "KrMSpinAxisEdgeBindFunc", nullptr, id, sizeof record, record, 0,
                             feature);
}


TWVector3 Unit(const TWVector3 &v) {
  const TWDirection3 d = TWMathMakeDirection(v.x, v.y, v.z);
  return TWMathMakeVector(d.x, d.y, d.z);
}

// With both vectors at unit length the cross product's length is the sine of the angle between
// them, so the test does not depend on their sizes. Opposite directions count as parallel: (0,0,5)
// and (0,0,-2) give 0.
bool Parallel(const TWVector3 &a, const TWVector3 &b) {
  const TWVector3 c = TWCross(Unit(a), Unit(b));
  return TWMathLength(c) < tw::kParallelTolerance;
}

// The plane normal from a point of the profile, when the point lies off the axis line.
bool NormalFromPoint(const double p[3], const double axisPoint[3], const TWVector3 &axis, double normal[3]) {
  const TWPoint3 ap = TWMathMakePoint(axisPoint[0], axisPoint[1], axisPoint[2]);
  const TWPoint3 pp = TWMathMakePoint(p[0], p[1], p[2]);
  // Coinciding points are sorted out first, because their difference is a zero vector with no
  // direction to normalise.
  if (TWMathPointsEqual(pp, ap)) return false;
  const TWVector3 toPoint = TWMathPointDifference(pp, ap);
  if (Parallel(toPoint, axis)) return false;
  // The axis comes first in the product, so the normal points the way a positive right-handed turn
  // moves the point: axis (0,0,1) and a point at (2,0,0) from the axis point give (0,1,0).
  // Swapping the factors would reverse the sense TWRevolveProfile derives from it.
  const TWVector3 n = Unit(TWCross(axis, Unit(toPoint)));
  normal[0] = n.x;
  normal[1] = n.y;
  normal[2] = n.z;
  return true;
}

}  // namespace

// Works pair by pair and keeps going after an error, so one bad face does not cost the others
// their markers; the first error is what the caller gets.
int TWCarryDeleteAttributesToFaces(const int *bases, int count, const int *laterals) {
  const int del = TW_get_delete_attribute_definition();
  const int mark = TW_get_mark_attribute_definition();
  if (!del || !mark) return TW_WORKING_ATTDEF_MISSING;
  int first = 0;
  for (int i = 0; i < count && bases && laterals; ++i) {
    // This comes before the delete test, so a base loses its mark marker even when it has no
    // delete marker to carry.
    Strip(bases[i], mark);
    // Removing the marker is also the test for it: only a base that really had one passes it on to
    // its lateral face.
    if (!Strip(bases[i], del)) continue;
    int a = 0;
    int err = QZ_ATTRIB_create_empty(laterals[i], del, &a);
    if (err) {
      if (!first) first = err;
      continue;
    }
    TAG_LIST edges;
    if (!query_topology(laterals[i], TWEdgeClass, &edges)) {
      if (!first) first = TW_FACE_EDGES_UNKNOWN;
      continue;
    }
    // The marker now sits on the face, so the edges around it give up theirs, including any they
    // still hold from the profile.
    for (int e : edges.to_vector()) Strip(e, del);
  }
  return first;
}

void TWTransferDMFaceAttributes(int count, const int *newFaces, const int *sources) {
  for (int i = 0; i < count && newFaces && sources; ++i) {
    int index = -1;
    const int present = TWGetDMValueOfEntity(sources[i], &index);
    // A negative answer ends the whole transfer and leaves the later faces without an attribute; a
    // source with no value, or with index -1, skips just its own face.
    if (present < 0) return;
    if (present > 0 && index != -1) TWCreateDMFaceAttributeEx(newFaces[i], 3, index);
  }
}

// Expects the body after the kernel call and the profile faces listed before it. Each face then
// falls into one of three groups: profile face, lateral face, or neither, which makes it a far
// face.
int TWNameSweptFaces(int body, int lateralCount, const int *laterals, const int *bases, int profileFaceCount,
                     const int *profileFaces, int monikerContext, int id, int feature, int *endCap, int *startCap,
                     bool capNaming, const char *flags) {
  int start = 0, end = 0;
  if (endCap) *endCap = 0;
  if (startCap) *startCap = 0;
  const int del = TW_get_delete_attribute_definition();
  const int keep = TW_get_keep_attribute_definition();
  const int mark = TW_get_mark_attribute_definition();
  if (!del || !keep || !mark) return TW_WORKING_ATTDEF_MISSING;
  // The first profile face is the start cap unless a face with a keep marker replaces it below; if
  // several carry one, the last wins. With faces 10, 11, 12 and a keep marker on 11, start becomes
  // 11. The keep markers are used up by this search.
  if (profileFaceCount > 0 && profileFaces) start = profileFaces[0];

  int status = 0;
  for (int i = 0; i < profileFaceCount && profileFaces && !status; ++i) {
    if (Strip(profileFaces[i], keep)) start = profileFaces[i];
    status = NameCap(capNaming, monikerContext, profileFaces[i], id, feature);
  }
  if (status) return status;

  std::vector<int> faces;
  status = TWAskKernelList(QZ_BODY_ask_faces, body, &faces);
  if (status) return status;
  // Collects the faces that are neither profile nor lateral faces. The end cap is chosen from them
  // by the same rule: the first one, or the last that carried a keep marker.
  std::vector<int> ends;
  for (int f : faces) {
    if (profileFaces && std::find(profileFaces, profileFaces + profileFaceCount, f) != profileFaces + profileFaceCount)
      continue;
    if (laterals && std::find(laterals, laterals + lateralCount, f) != laterals + lateralCount) continue;
    ends.push_back(f);
  }
  if (!ends.empty()) end = ends[0];
  for (int f : ends) {
    if (Strip(f, keep)) end = f;
    status = NameCap(!capNaming, monikerContext, f, id, feature);
    if (status) return status;
  }

  if (lateralCount > 0) {
    status = KrMSetLateralFaceAttributes(monikerContext, lateralCount, laterals, bases, id);
    if (status) return status;
  }
  const int bits = FlagBits(flags);
  if (bits & kTWSweepFlagTransferDM) TWTransferDMFaceAttributes(lateralCount, laterals, bases);
  // Kind 1 stands for the end cap and kind 2 for the start cap, both with index 0. A side without
  // a cap has the value 0 and is passed over.
  if ((bits & kTWSweepFlagEndCapDM) && end) TWCreateDMFaceAttributeEx(end, 1, 0);
  if ((bits & kTWSweepFlagStartCapDM) && start) TWCreateDMFaceAttributeEx(start, 2, 0);

  status = TWCarryDeleteAttributesToFaces(bases, lateralCount, laterals);
  // The caps are reported even if carrying the markers failed; after an earlier failure both
  // outputs stay 0.
  if (endCap) *endCap = end;
  if (startCap) *startCap = start;
  return status;
}

int TW_SHEET_sweep(int profile, const double direction[3], double distance, int monikerContext, int id, int feature,
                   int *endCap, int *startCap, int *lateralCount, int **laterals, int **bases, int *checkAnswer,
                   bool placeDeleteKeep, bool capNaming, const char *flags, bool wrapperFlag) {
  if (!direction) return TW_E_INVALIDARG;
  return TW_SHEET_sweep(profile, TWVectorFrom(direction), distance, monikerContext, id, feature, endCap, startCap, lateralCount,
                        laterals, bases, checkAnswer, placeDeleteKeep, capNaming, flags, wrapperFlag);
}

int TW_SHEET_sweep(int profile, const TWVector3 &direction, double distance, int monikerContext, int id, int feature,
                   int *endCap, int *startCap, int *lateralCount, int **laterals, int **bases, int *checkAnswer,
                   bool placeDeleteKeep, bool capNaming, const char *flags, bool /*wrapperFlag: not read*/) {
  int status = TWAttachMissingFaceSurfaces(profile);
  if (status) return status;
  // This list has to be taken before the sweep, since afterwards the same body also holds the
  // lateral and far faces.
  std::vector<int> profileFaces;
  status = TWAskKernelList(QZ_BODY_ask_faces, profile, &profileFaces);
  if (status) return status;
  const TWVector3 u = Unit(direction);
  // Normalising first lets distance alone set the length: direction (0,0,2) with distance 5 gives
  // the path (0,0,5). A negative distance sweeps the opposite way.
  const QZ_VECTOR_t path{{u.x * distance, u.y * distance, u.z * distance}};

  int check = 0;
  SweptFaces swept;
  TWSetCurrentFeatureName(TWWideString("_qz_body_sweep"));
  status = TW_QZ_BODY_sweep(profile, &path, QZ_LOGICAL_true, &swept.n, swept.laterals.out(), swept.bases.out(), &check);
  // Cleared before the status is examined, so that an early return cannot leave the name set.
  TWClearCurrentFeatureName();
  if (status) return status;
  // The kernel can return 0 and still report a failed local check, so the answer needs its own
  // test.
  if (check == QZ_local_check_failed_c) return TW_SWEEP_CHECK_FAILED;
  const int n = swept.n;
  int *lateralArray = swept.laterals.get(), *baseArray = swept.bases.get();

  int start = 0, end = 0;
  status = TWNameSweptFaces(profile, n, lateralArray, baseArray, static_cast<int>(profileFaces.size()),
                            profileFaces.data(), monikerContext, id, feature, &end, &start, capNaming, flags);
  // Remembers the markers created here, so that if the second one fails the first can be taken
  // back.
  std::vector<int> placed;
  // Must follow the naming: TWNameSweptFaces strips keep markers from the far faces and would
  // remove the one placed here.
  if (status == 0 && placeDeleteKeep) {
    const int del = TW_get_delete_attribute_definition();
    const int keep = TW_get_keep_attribute_definition();
    if (!del || !keep) status = TW_WORKING_ATTDEF_MISSING;
    const int pairs[2][2] = {{start, del}, {end, keep}};
    for (const auto &p : pairs) {
      if (status) break;
      int a = 0;
      status = QZ_ATTRIB_create_empty(p[0], p[1], &a);
      if (status == 0) placed.push_back(a);
    }
  }
  if (status) {
    // Clean-up: a failure leaves only a stray entity.
    if (!placed.empty()) TWDeleteScratch(static_cast<int>(placed.size()), placed.data());
    return status;
  }
  if (endCap) *endCap = end;
  if (startCap) *startCap = start;
  if (checkAnswer) *checkAnswer = check;
  HandOut(&swept, lateralCount, laterals, bases);
  return 0;
}

// A partial turn has two caps and goes through TWNameSweptFaces like a sweep. A full turn has
// none, so only the lateral steps run and both cap outputs are 0.
int TW_SHEET_spin(int profile, const double axisPoint[3], const double axisDirection[3], double angle,
                  int monikerContext, int id, int feature, int *endCap, int *startCap, int *lateralCount,
                  int **laterals, int **bases, int *checkAnswer, bool capNaming, const char *flags) {
  if (!axisPoint || !axisDirection) return TW_E_INVALIDARG;
  const bool full = IsFullTurn(angle);
  std::vector<int> profileFaces, profileEdges;
  int status = TWAttachMissingFaceSurfaces(profile);
  if (!status) status = TWAskKernelList(QZ_BODY_ask_faces, profile, &profileFaces);
  // Taken before the spin, to find out afterwards which profile edge produced no face.
  if (!status) status = TWAskKernelList(QZ_BODY_ask_edges, profile, &profileEdges);
  if (status) return status;

  const int del = TW_get_delete_attribute_definition();
  int markedEdge = 0;
  // Looks for the first edge with a delete marker while the profile is still unspun; the marker is
  // put back after the spin if the edge survives.
  if (full) {
    if (!del) return TW_WORKING_ATTDEF_MISSING;
    TAG_LIST edges;
    if (!query_topology(profile, TWEdgeClass, &edges)) return TW_WORKING_ATTDEF_MISSING;
    for (int e : edges.to_vector()) {
      int a = 0;
      if (QZ_ENTITY_ask_first_attrib(e, del, &a) == 0 && a != 0) {
        markedEdge = e;
        break;
      }
    }
  }

  const TWVector3 axisUnit = Unit(TWVectorFrom(axisDirection));
  const QZ_AXIS1_sf_t axis{{{axisPoint[0], axisPoint[1], axisPoint[2]}}, {{axisUnit.x, axisUnit.y, axisUnit.z}}};
  int check = 0;
  SweptFaces swept;
  status = TW_QZ_BODY_spin(profile, &axis, angle, QZ_LOGICAL_true, &swept.n, swept.laterals.out(), swept.bases.out(),
                           &check);
  if (status) return status;
  if (check == QZ_local_check_failed_c) return TW_SWEEP_CHECK_FAILED;
  const int n = swept.n;
  int *lateralArray = swept.laterals.get(), *baseArray = swept.bases.get();

  int start = 0, end = 0;
  if (full) {
    int owner = 0;
    // The edge tag dates from before the spin, so it is used only once the kernel confirms that
    // the edge still belongs to this body.
    if (markedEdge && QZ_EDGE_ask_body(markedEdge, &owner) == 0 && owner == profile) {
      // The delete marker only steers a later clean-up of the edge; the sweep does not depend on it.
      TWPutHintMarker(markedEdge, del);
    }
    // These are the lateral steps of TWNameSweptFaces, run directly because that function would
    // also name caps. Each step runs only if those before it succeeded.
    if (n > 0) status = KrMSetLateralFaceAttributes(monikerContext, n, lateralArray, baseArray, id);
    if (!status && (FlagBits(flags) & kTWSweepFlagTransferDM)) TWTransferDMFaceAttributes(n, lateralArray, baseArray);
    if (!status) status = TWCarryDeleteAttributesToFaces(baseArray, n, lateralArray);
  } else {
    status = TWNameSweptFaces(profile, n, lateralArray, baseArray, static_cast<int>(profileFaces.size()),
                              profileFaces.data(), monikerContext, id, feature, &end, &start, capNaming, flags);
    // Fewer lateral faces than profile edges means that some edge swept out nothing. A rectangle
    // with one side on the axis has 4 edges but 3 laterals; the side missing from the bases is
    // bound to the start cap. Only the first such edge is linked.
    if (!status && n < static_cast<int>(profileEdges.size()) && start) {
      for (int e : profileEdges) {
        if (std::find(baseArray, baseArray + n, e) != baseArray + n) continue;
        status = LinkEdgeToFace(monikerContext, e, start, id, feature);
        break;
      }
    }
  }
  if (status) return status;
  if (endCap) *endCap = end;
  if (startCap) *startCap = start;
  if (checkAnswer) *checkAnswer = check;
  HandOut(&swept, lateralCount, laterals, bases);
  return 0;
}

int TWGetRevolveProfilePlaneNormal(const double axisPoint[3], const double axisDirection[3], int profile,
                                   double normal[3]) {
  const TWVector3 axis = TWVectorFrom(axisDirection);
  std::vector<int> vertices, edges;
  int err = TWAskKernelList(QZ_BODY_ask_vertices, profile, &vertices);
  if (err) return err;
  // A vertex whose point cannot be read is skipped like one on the axis, and normal is written
  // only when a point qualifies.
  for (int v : vertices) {
    double p[3];
    if (TWGetVertexPoint(v, p) == 0 && NormalFromPoint(p, axisPoint, axis, normal)) return 0;
  }
  err = TWAskKernelList(QZ_BODY_ask_edges, profile, &edges);
  if (err) return err;
  // Needed for profiles whose vertices all lie on the axis, such as a half disc: the middle of its
  // arc still lies off the axis and gives the normal.
  for (int e : edges) {
    double p[3];
    if (TWGetEdgeMidPoint(e, p) == 0 && NormalFromPoint(p, axisPoint, axis, normal)) return 0;
  }
  return TW_NO_PLANE_NORMAL;
}

int TWGetPlanarRadiusOfTwoEntities(int entity1, int entity2, const double planeOrigin[3], const double planeNormal[3],
                                   double *radius) {
  if (!radius) return TW_E_INVALIDARG;
  QZ_BOX_t a, b;
  int err = QZ_TOPOL_find_box(entity1, &a);
  if (!err) err = QZ_TOPOL_find_box(entity2, &b);
  if (err) return err;
  // The common box of both entities: minima in elements 0 to 2, maxima in 3 to 5.
  double box[6];
  for (int k = 0; k < 3; ++k) {
    box[k] = std::min(a.coord[k], b.coord[k]);
    box[k + 3] = std::max(a.coord[k + 3], b.coord[k + 3]);
  }
  TWPlaneFrame plane{};
  std::copy(planeOrigin, planeOrigin + 3, plane.origin);
  std::copy(planeNormal, planeNormal + 3, plane.normal);
  double largest = 0.0;
  for (int i = 0; i < 8; ++i) {
    // Each bit of i picks minimum or maximum for one coordinate: i = 5 has bits 1 and 4 set, which
    // gives maximum x, minimum y and maximum z.
    const double corner[3] = {box[(i & 1) ? 3 : 0], box[(i & 2) ? 4 : 1], box[(i & 4) ? 5 : 2]};
    double foot[3];
    if (TWGProjectPointOnPlane(corner, plane, foot) != TWG_OK) return TW_NO_PLANE_NORMAL;
    const double dx = foot[0] - planeOrigin[0], dy = foot[1] - planeOrigin[1], dz = foot[2] - planeOrigin[2];
    // The corners enclose both entities, so the result can exceed their true radius in the plane
    // but does not fall below it.
    largest = std::max(largest, std::sqrt(dx * dx + dy * dy + dz * dz));
  }
  *radius = largest;
  return 0;
}

// The order matters: the sense of the angle is settled on the untouched profile, then a symmetric
// extent turns the profile back, then an open wire is closed, and only then is it spun. The
// profile is changed in place along the way.
int TWRevolveProfile(int profile, double angle, const double sideDirection[3], const double axisPoint[3],
                     const double axisDirection[3], int extentType, int monikerContext, int id, int feature) {
  if (!sideDirection || !axisPoint || !axisDirection) return TW_E_INVALIDARG;
  const bool full = IsFullTurn(angle);
  int status = TWAttachMissingFaceSurfaces(profile);
  if (status) return status;
  double normal[3];
  status = TWGetRevolveProfilePlaneNormal(axisPoint, axisDirection, profile, normal);
  if (status) return status;
  TWVector3 side = TWVectorFrom(sideDirection);
  // Flip reverses the side, not the angle, so the sign test below still decides the sense. A full
  // turn ignores the extent type.
  if (!full && extentType == kTWRevolveExtentFlip) side = TWMathMakeVector(-side.x, -side.y, -side.z);
  // A positive angle moves the profile along normal, so a side pointing the other way needs a
  // negative angle: normal (0,1,0) and side (0,-1,0) have the dot product -1, and 1.5 becomes
  // -1.5. The tolerance keeps a side at right angles to the normal, with a product near 0, on the
  // given angle.
  if (TWDot(Unit(side), Unit(TWVectorFrom(normal))) < -tw::kParallelTolerance) angle = -angle;

  const QZ_VECTOR_t at{{axisPoint[0], axisPoint[1], axisPoint[2]}};
  const QZ_VECTOR_t along{{axisDirection[0], axisDirection[1], axisDirection[2]}};
  QZ_tag_t rotation = 0;
  // Runs once; break takes every failure inside it to the single place that deletes the rotation.
  do {
    if (!full && extentType == kTWRevolveExtentSymmetric) {
      // Half the signed angle back, so the spin ends up centred on the original position: for an
      // angle of 2 the profile is turned to -1 and the spin runs to +1.
      status = QZ_TRANSF_create_rotation(&at, &along, -0.5 * angle, &rotation);
      if (!status) status = QZ_BODY_transform(profile, rotation, tw::kLinearTolerance);
      if (status) break;
    }
    int open = 0, firstEnd = 0, secondEnd = 0;
    status = TWisOpenWire(profile, &open, &firstEnd, &secondEnd);
    if (status) break;
    if (open) {
      double p1[3], p2[3];
      status = TWGetVertexPoint(firstEnd, p1);
      if (!status) status = TWGetVertexPoint(secondEnd, p2);
      if (status) break;
      const TWPoint3 ap = TWMathMakePoint(axisPoint[0], axisPoint[1], axisPoint[2]);
      const TWVector3 axis = TWVectorFrom(axisDirection);
      // An end at the axis point itself is accepted first, as it has no direction to compare with
      // the axis.
      auto onAxis = [&](const double p[3]) {
        const TWPoint3 q = TWMathMakePoint(p[0], p[1], p[2]);
        return TWMathPointsEqual(q, ap) || Parallel(TWMathPointDifference(q, ap), axis);
      };
      // The closing line joins the two ends, so it lies along the axis only if both of them do.
      if (!onAxis(p1) || !onAxis(p2)) {
        TWPrintMessage("Error open profile ends not on axis : revolve\n");
        status = TW_OPEN_PROFILE_OFF_AXIS;
        break;
      }
      const TWVector3 gap = TWMathMakeVector(p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]);
      // The line starts at p1 with a unit direction, so its parameter is the distance from p1 and
      // the range 0 to length covers just the gap: ends at z = 1 and z = 4 give the range 0 to 3.
      const double length = TWMathLength(gap);
      const TWVector3 g = Unit(gap);
      const QZ_LINE_sf_t sf{{{{p1[0], p1[1], p1[2]}}, {{g.x, g.y, g.z}}}};
      QZ_tag_t line = 0;
      status = QZ_LINE_create(&sf, &line);
      if (status) break;
      status = TW_QZ_BODY_imprint_curve(profile, line, 0.0, length, nullptr, nullptr, nullptr, nullptr);
      if (status) {
        TWDeleteScratch(line);
        break;
      }
    }
    // No outputs are requested and no flags are passed, so no design-model attributes are made.
    // With capNaming false, a partial turn names the profile faces bottom caps and the far faces
    // top caps.
    status = TW_SHEET_spin(profile, axisPoint, axisDirection, angle, monikerContext, id, feature, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, false, nullptr);
  } while (false);
  if (rotation) TWDeleteScratch(rotation);
  return status;
}

// Goes over the records twice, first to size the arrays and then to fill them. Null tracking, or
// tracking without a pair to convert, is a success with count 0 and null arrays.
int TWGetQZBodyThickenOutputFromQZBodyThicken3(const QZ_TOPOL_track_r_t *tracking, int *count, int **sources,
                                               int **products, int **values) {
  if (!count || !sources || !products) return TW_MISSING_OUTPUTS;
  *count = 0;
  *sources = nullptr;
  *products = nullptr;
  if (values) *values = nullptr;
  if (!tracking) return 0;
  auto converted = [](int kind) {
    // A range test on the token values, so it depends on derive, split and merge staying in one
    // unbroken run.
    return kind >= QZ_TOPOL_track_derive_c && kind <= QZ_TOPOL_track_merge_c;
  };
  long long size = 0;
  for (int r = 0; r < tracking->n_track_records; ++r) {
    const QZ_TOPOL_track_record_t &rec = tracking->track_records[r];
    // Every source is paired with every product, so 2 originals and 3 products add 6. The widening
    // comes before the multiplication so that the product cannot overflow an int.
    if (converted(rec.track)) size += static_cast<long long>(rec.n_original_topols) * rec.n_product_topols;
  }
  if (size == 0) return 0;
  // The arrays stay with these holders until all is filled, so a failed allocation releases the
  // earlier ones and the caller's outputs remain empty.
  TWKernelArray<int> src, prod, val;
  const size_t bytes = static_cast<size_t>(size) * sizeof(int);
  int err = QZ_MEMORY_alloc(bytes, reinterpret_cast<void **>(src.out()));
  if (!err) err = QZ_MEMORY_alloc(bytes, reinterpret_cast<void **>(prod.out()));
  if (!err && values) err = QZ_MEMORY_alloc(bytes, reinterpret_cast<void **>(val.out()));
  if (err) {
    TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "TWGetQZBodyThickenOutputFromQZBodyThicken3");
    return err;
  }
  int i = 0;
  for (int r = 0; r < tracking->n_track_records; ++r) {
    const QZ_TOPOL_track_record_t &rec = tracking->track_records[r];
    if (!converted(rec.track)) continue;
    for (int l = 0; l < rec.n_original_topols; ++l)
      for (int m = 0; m < rec.n_product_topols; ++m, ++i) {
        // Pairs are grouped by source: originals 7, 8 and products 20, 21 give sources 7, 7, 8, 8
        // against products 20, 21, 20, 21.
        src[i] = rec.original_topols[l];
        prod[i] = rec.product_topols[m];
        // val is allocated only if the caller asked for values. A record without classes yields 0,
        // and a source's class is repeated in each of its pairs.
        if (val) val[i] = rec.original_classes ? rec.original_classes[l] : 0;
      }
  }
  *count = i;
  *sources = src.release();
  *products = prod.release();
  if (values) *values = val.release();
  return 0;
}

QZ_BODY_thicken_o_t TWNewerThickenOptions(bool checkFaceFace) {
  // The empty braces zero the fields that are not set below, so the record never reaches the
  // kernel with undefined content.
  QZ_BODY_thicken_o_t options{};
  options.o_t_version = 9;
  options.check_fa_fa = checkFaceFace ? QZ_check_fa_fa_yes_c : QZ_check_fa_fa_no_c;
  options.repair = 22040;
  options.offset_method = 22150;
  options.allow_disjoint = 22640;
  options.update = 24330;
  options.self_int = 22310;
  options.tracking_style = 24120;
  return options;
}

QZ_BODY_make_swept_body_2_o_t TWAlongPathSweepOptions(double tolerance) {
  // Starts from zero like the thicken options; the tolerance is the one field the caller decides.
  QZ_BODY_make_swept_body_2_o_t options{};
  options.o_t_version = 12;
  options.alignment = 21560;
  options.simplify = 21520;
  options.topology_form = 21830;
  options.token_1 = 24310;
  options.tolerance = tolerance;
  options.token_2 = 23600;
  options.token_3 = 23150;
  return options;
}

int TW_QZ_BODY_thicken_by_version(int sheet, double front, double back, double tolerance, int flag,
                                  int thickenVersion, int *count, int **sources, int **products) {
  if (thickenVersion != 3)
    return TW_QZ_BODY_thicken(sheet, front, back, tolerance, flag, count, sources, products);
  // Only a flag of exactly 1 turns the face-face check on here, whereas the older thicken receives
  // the flag unchanged.
  const QZ_BODY_thicken_o_t options = TWNewerThickenOptions(flag == 1);
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
  int status = TW_QZ_BODY_thicken_3(sheet, front, back, tolerance, &options, tracking.Out(), results.Out());
  if (status == 0) {
    // A call that returns 0 can still carry a bad local result; the tracking is then not converted
    // and the caller's outputs are not written.
    if (results->status != QZ_local_status_ok_c)
      status = TW_THICKEN_CHECK_FAILED;
    else
      status = TWGetQZBodyThickenOutputFromQZBodyThicken3(&tracking.Get(), count, sources, products, nullptr);
  }
  return status;
}

int TW_QZ_BODY_thicken_simple_by_version(int sheet, double front, double back, double tolerance, int flag,
                                         int thickenVersion) {
  // The outputs are unwanted but must be supplied, because the conversion for version 3 refuses
  // null ones. The local holders release the arrays on return.
  int count = 0;
  TWKernelArray<int> sources, products;
  return TW_QZ_BODY_thicken_by_version(sheet, front, back, tolerance, flag, thickenVersion, &count, sources.out(),
                                       products.out());
}
