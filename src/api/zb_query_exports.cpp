// Exports that answer the host's questions about a sheet-metal part: thickness edges and faces,
// the other layer, normals, part thickness, bends, corners and edges of interest.
#include <qz/qz.h>

#include <cmath>
#include <cstdlib>

#include "api/bead_wire_ends.h"
#include "api/export_checks.h"
#include "api/export_frame.h"
#include "api/feature_export.h"
#include "api/unknown_faces.h"
#include "base/kernel_array.h"
#include "closecorner/pending.h"
#include "closecorner/services.h"
#include "sheetmetal/bend_corner_edges.h"
#include "contourflange/connect_edge.h"
#include "contourflange/profile_checks.h"
#include "contourflange/pending.h"
#include "flange/bend_from_tab.h"
#include "featurecore/whole_body_operations.h"
#include "kernelaccess/entity_class.h"
#include "flange/flange_edge_pick.h"
#include "flatpattern/flat_pattern.h"
#include "flatpattern/pending.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/model_checks.h"
#include "math/tw_math.h"
#include "moniker/fab_accessors.h"
#include "moniker/break_validity.h"
#include "moniker/material_services.h"
#include "moniker/moniker_table.h"
#include "moniker/feature_versions.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/bend_angle.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/other_layer_pick.h"
#include "sheetmetal/pending.h"
#include "sheetmetal/sm_face_bend.h"
#include "surfacing/bend_radius_resize.h"
#include "tinsmith/zb_api.h"
#include "sheetmetal/other_layer_faces.h"
#include "unfold/unbend_driver.h"

namespace {

// These two are the ends of the range of codes that ZB_api_FindEdgeConvexity hands on. A code
// outside 1 to 3 reaches the host as 0, so a new code beyond 3 needs the upper end moved with it.
constexpr int kConvexitySmooth = 1, kConvexityConcave = 3;
constexpr int kNotACylinder = kKrMBendFaceNotCylindrical;

// Copies the list into a C-runtime array for the host; the array is null when it cannot be had.
void HandOut(const TAG_LIST &list, int32_t **array, int32_t *count) {
  // The count is stored whether or not an array came back, so a null array beside a nonzero count
  // means the copy could not be made. ZB_api_FindCornerEdge tests for just that pair.
  int n = 0;
  *array = list.to_array(&n);
  *count = n;
}

}  // namespace

extern "C" {

// The pointer named in the braces is written below without a test, while optional slots in the
// other exports are left out of the braces and tested by hand. Keep to that split when adding a
// parameter.
int32_t ZB_api_isThicknessEdge(int32_t edge, int32_t *isThicknessEdge) {
  return TWRunExport(TWExportCatch::All, {isThicknessEdge}, [&]() -> int32_t {
    if (!edge) return TW_EXPORT_FAILED;
    *isThicknessEdge = TWSMIsThicknessEdge(edge) ? 1 : 0;
    return 0;
  });
}

// Finds up to two thickness faces at an edge. Finding one or none is still a success, and the slot
// without a face holds 0.
int32_t ZB_api_getThicknessFacesOfEdge(int32_t edge, int32_t *face1, int32_t *face2) {
  // Cleared ahead of the frame, so that a refusal also leaves 0 instead of an old tag. Nothing has
  // vetted the pointers yet at this point, hence the null tests.
  if (face1) *face1 = 0;
  if (face2) *face2 = 0;
  return TWRunExport(TWExportCatch::All, {face1, face2}, [&]() -> int32_t {
    if (!edge) return TW_EXPORT_FAILED;
    int a = 0, b = 0;
    // The finder fills locals, so a negative status leaves both host slots at the 0 written above.
    if (TWSMFindThicknessFaces(edge, &a, &b) < 0) return TW_EXPORT_FAILED;
    if (a) *face1 = a;
    if (b) *face2 = b;
    return 0;
  });
}

int32_t ZB_api_getOtherNonThicknessEdge(int32_t edge, int32_t *otherEdge) {
  return TWRunExport(TWExportCatch::All, {otherEdge}, [&]() -> int32_t {
    if (!edge) return TW_EXPORT_FAILED;
    int e = 0;
    // The status is judged after the slot is written. On a failure the host therefore gets both
    // the error and whatever e holds, which is 0 unless the query set it.
    const int status = TWSMGetOtherLayerEdge(&edge, &e);
    *otherEdge = e;
    return TWExportFailIfNegative(status);
  });
}

int32_t ZB_api_getOtherNonThicknessFace(int32_t face, int32_t *otherFace) {
  return TWRunExport(TWExportCatch::All, {otherFace}, [&]() -> int32_t {
    if (!face) return TW_EXPORT_FAILED;
    *otherFace = 0;
    TAG_LIST faces;
    if (!TWSMGetOtherLayerFaces(face, &faces).Success()) return TW_EXPORT_FAILED;
    // Filling the list may leave its cursor anywhere, so it is rewound before next() takes the
    // first face. Further faces of the other layer are not reported.
    faces.reset();
    *otherFace = faces.next();
    return 0;
  });
}

int32_t ZB_api_getNormalToFace(int32_t face, double *x, double *y, double *z) {
  return TWRunExport(TWExportCatch::None, {x, y, z}, [&]() -> int32_t {
    // Only a face has a normal; an edge or a dead tag must not answer the zero vector.
    if (!TWIsEntityOfClass(face, QZ_CLASS_face)) return TW_EXPORT_FAILED;
    // A curved face has no single normal, so this flag, not the vector, decides the answer. With
    // it false the call is refused and x, y and z keep what the host had in them.
    bool planar = false;
    TWDirection3 normal{};
    TWGetPlanarFaceNormal(&normal, face, &planar);
    if (!planar) return TW_EXPORT_FAILED;
    *x = normal.x;
    *y = normal.y;
    *z = normal.z;
    return 0;
  });
}

int32_t ZB_api_isWireOpen(int32_t wireBody, int32_t *isOpen, int32_t *end1, int32_t *end2) {
  return TWRunExport(TWExportCatch::None, {isOpen}, [&]() -> int32_t {
    if (!wireBody) return TW_EXPORT_FAILED;
    // The two ends are optional but go together: with one of the pointers null, neither end is
    // asked for and the host learns just whether the wire is open.
    const bool ends = end1 && end2;
    // The helper reports trouble with a nonzero result, so the true branch here is the failure.
    // Whether the wire is open comes back through isOpen.
    return TWIsOpenWireBody(wireBody, isOpen, ends ? end1 : nullptr, ends ? end2 : nullptr) ? TW_EXPORT_FAILED : 0;
  });
}

// The query writes to a local int because the host's slot is a single byte. Passing that slot on
// as an int pointer would overwrite the bytes next to it.
int32_t ZB_api_isSheetMetalPart(int32_t body, uint8_t *isSheetMetal) {
  int flag = 0;
  const int32_t status = TWRunExport(TWExportCatch::All, {isSheetMetal}, [&]() -> int32_t {
    TWSMIsSheetMetalPart(body, &flag);
    return 0;
  });
  // Stands outside the frame, so the status has to be tested first: 0 means the frame accepted the
  // pointer and the query ran through. A flag of exactly 1 counts as sheet metal, so 2 would be
  // answered as 0.
  if (status == 0) *isSheetMetal = flag == 1 ? 1 : 0;
  return status;
}

int32_t ZB_api_getPartThickness(int32_t body, double *thickness) {
  return TWRunExport(TWExportCatch::All, {thickness}, [&]() -> int32_t {
    if (!body) return TW_EXPORT_FAILED;
    double t = 0.0;
    // Here a positive status is a refusal too, unlike the queries around it that fail on negative
    // values alone. The local keeps a half-made answer away from the host.
    if (TWSMGetPartThickness(body, &t) != 0) return TW_EXPORT_FAILED;
    *thickness = t;
    return 0;
  });
}

// Works without the export frame, so it tests its own pointer and answers a null one with a plain
// -1. On a failed lookup the host's version stays as it was.
int32_t ZB_api_getFeatureAlgorithmVersion(int32_t entity, int32_t *version) {
  if (!version) return -1;
  int v = 0;
  if (ZB_GetFeatureAlgorithmVersion(entity, &v) < 0) return TW_EXPORT_FAILED;
  *version = v;
  return 0;
}

// Same contract as ZB_api_getFeatureAlgorithmVersion, but looked up by feature id instead of by an
// entity. Keep the two in step when either changes.
int32_t ZB_api_getFeatureAlgorithmVersionFromFeatureId(int32_t featureId, int32_t *version) {
  if (!version) return -1;
  int v = 0;
  if (ZB_GetFeatureAlgorithmVersionFromFeatureId(featureId, &v) < 0) return TW_EXPORT_FAILED;
  *version = v;
  return 0;
}

// Common body of the two connect-edge exports, which differ in newGeneration and reverse. The
// pointers and the direction's numbers are checked before the frame, the body tags inside it.
static int32_t ConnectEdge(int32_t body, int32_t profile, const double direction[3], bool newGeneration,
                           int32_t reverse, int32_t *connectEdge) {
  // The edge goes to the host's slot; without one there is nowhere to answer.
  if (!connectEdge || !direction || !TWAllFinite(direction, 3)) return TW_EXPORT_FAILED;
  return TWRunExport(TWExportCatch::All, [&]() -> int32_t {
    if (!TWIsBodyTag(body) || !TWIsBodyTag(profile)) return TW_EXPORT_FAILED;
    double unit[3];
    // The host may pass a direction of any length, and the finder gets it scaled: (0, 0, 5) goes
    // in as (0, 0, 1).
    TWMakeUnitDirection(direction[0], direction[1], direction[2], unit);
    int e = 0;
    // The slot is written on success alone. A success that sets no edge answers 0, so the host has
    // to look at the tag as well as the status.
    if (TWSMFindProfileConnectEdge(body, profile, unit, newGeneration, reverse, &e) < 0) return TW_EXPORT_FAILED;
    *connectEdge = e;
    return 0;
  });
}

// Asks for the earlier generation of the search, with reverse fixed at 0 because this signature
// has no way to pass it.
int32_t ZB_api_getValidContourFlangeConnectEdge(int32_t body, int32_t profile, const double direction[3],
                                                int32_t *connectEdge) {
  return ConnectEdge(body, profile, direction, false, 0, connectEdge);
}

int32_t ZB_api_getValidContourFlangeConnectEdgeNew(int32_t body, int32_t profile, const double direction[3],
                                                   int32_t reverse, int32_t *connectEdge) {
  return ConnectEdge(body, profile, direction, true, reverse, connectEdge);
}

// Works in two steps: the profile's two end vertices are found first, then marked. A profile
// without such ends is refused before anything has been marked.
int32_t ZB_api_AttributeProfileStartEndVertices(int32_t profile) {
  return TWRunExport(TWExportCatch::All, [&]() -> int32_t {
    if (!TWIsBodyTag(profile)) return TW_EXPORT_FAILED;
    int start = 0, end = 0;
    if (!TWSMGetProfileEndVertices(profile, &start, &end)) return TW_EXPORT_FAILED;
    return TWExportFailIfNegative(TWSMAttributeProfileStartEndVertices(start, end));
  });
}

// Gives each listed entity a fresh moniker attribute holding its own tag and its token. For
// entities {40, 41}, tokens {7, 8} and skipEntity 41, entity 40 gets the pair {40, 7}, while 41
// loses its old attribute and gets no new one.
int32_t ZB_api_TokenizeEntities(const int32_t *entities, int32_t count, const int32_t *tokens, int32_t skipEntity) {
  return TWRunExport(TWExportCatch::None, [&]() -> int32_t {
    const int def = KrMMonikerTableGetAttribDef();
    if (!def) return TW_EXPORT_FAILED;
    // Null arrays are accepted with a count of zero or less, since the loop then does not run and
    // the answer is 0.
    if (count > 0 && (!entities || !tokens)) return TW_EXPORT_FAILED;
    for (int32_t i = 0; i < count; ++i) {
      const int entity = entities[i];
      int value = 0;
      // The old attributes go before the new one is made, so an entity does not carry two tokens.
      // An entity with no readable attribute skips the deletion instead of failing on it.
      if (KrMGetMonikerTableAttribute(entity, &value, nullptr) == 0 &&
          TWSMDeleteMonikerTableAndMarkAttributes(entity) < 0)
        return TW_EXPORT_FAILED;
      // This test has to follow the deletion: moved above it, the skipped entity would keep its
      // stale token.
      if (entity == skipEntity) continue;
      int attribute = 0;
      const int pair[2] = {entity, tokens[i]};
      // The attribute is created empty and then filled with two integers in field 0, the entity
      // first and the token second. Readers depend on that order.
      if (QZ_ATTRIB_create_empty(entity, def, &attribute) != QZ_ERROR_no_errors ||
          QZ_ATTRIB_set_ints(attribute, 0, 2, pair) != QZ_ERROR_no_errors)
        return TW_EXPORT_FAILED;
    }
    return 0;
  });
}

int32_t ZB_api_BeadPostProcessWire(int32_t wireBody, uint32_t, int32_t startSegmentId, int32_t endSegmentId) {
  return TWRunExport(TWExportCatch::None, [&]() -> int32_t {
    return TWExportFailIfNegative(TWSMMarkBeadWireEnds(wireBody, startSegmentId, endSegmentId));
  });
}

// The null second argument means that just the presence of the attribute is asked for, not its
// tag. A zero entity is not refused here but goes to the query as it is.
int32_t ZB_api_isBendEntity(int32_t entity, int32_t *isBend) {
  return TWRunExport(TWExportCatch::All, {isBend}, [&]() -> int32_t {
    *isBend = TWSMHasSMBendAttribute(entity, nullptr);
    return 0;
  });
}

int32_t ZB_api_isBendUnfolded(int32_t bend, int32_t *isUnfolded) {
  return TWRunExport(TWExportCatch::All, {isUnfolded}, [&]() -> int32_t {
    // The query's value is reduced to 1 or 0 before it reaches the host, so any nonzero u reads as
    // unfolded.
    int u = 0;
    if (TWSMIsBendUnfolded(bend, &u) < 0) return TW_EXPORT_FAILED;
    *isUnfolded = u ? 1 : 0;
    return 0;
  });
}

// Reads what is recorded on the bend and falls back on a measurement for the angle alone. A bend
// recorded with angle 0 and measured at 1.57 answers 1.57, and if the measurement gives a nonzero
// status the angle is 0.0 and the call still succeeds.
int32_t ZB_api_GetBendParms(int32_t bend, double *radius, double *neutralFactor, double *angle, int32_t *props,
                            int32_t *extra) {
  return TWRunExport(TWExportCatch::All, {radius, neutralFactor, angle}, [&]() -> int32_t {
    if (!bend) return TW_EXPORT_FAILED;
    double r = 0.0, nf = 0.0, a = 0.0;
    int p = 0, k = 0;
    // This query answers true for success, the reverse of the status calls nearby. All five values
    // stay in locals until it has succeeded.
    if (!TWSMGetBendParams(bend, &r, &nf, &a, &p, &k)) return TW_EXPORT_FAILED;
    // A bend recorded without its angle (0, as the contour flanges leave it) reports the angle
    // ZB_api_FindBendAngle measures and records, so that both queries agree on every bend.
    if (std::fabs(a) <= tw::kLinearTolerance && TWSMFindBendAngle(bend, &a) != 0) a = 0.0;
    *radius = r;
    *neutralFactor = nf;
    *angle = a;
    // The last two outputs are optional, which is why they are missing from the braces above and
    // tested here.
    if (props) *props = p;
    if (extra) *extra = k;
    return 0;
  });
}

int32_t ZB_api_FindBendAngle(int32_t bend, double *angle) {
  return TWRunExport(TWExportCatch::All, {angle}, [&]() -> int32_t {
    double a = 0.0;
    const int status = TWSMFindBendAngle(bend, &a);
    // Just a negative status is a refusal; with a positive one the angle in a is still handed out.
    if (status < 0) return TW_EXPORT_FAILED;
    *angle = a;
    return 0;
  });
}

int32_t ZB_api_FindNeighbourRefFaceForBend(int32_t referenceFace, int32_t bend, int32_t *face) {
  return TWRunExport(TWExportCatch::All, {face}, [&]() -> int32_t {
    int f = 0;
    if (TWSMFindNeighbourRefFaceForBend(referenceFace, bend, &f) < 0) return TW_EXPORT_FAILED;
    *face = f;
    return 0;
  });
}

int32_t ZB_api_FindBendsFromCornerEdge(int32_t cornerEdge, int32_t bends[2]) {
  return TWRunExport(TWExportCatch::All, {bends}, [&]() -> int32_t {
    // Both tags start at 0 and are copied together after the finder has succeeded, so a corner
    // where it sets one bend gives that tag and a 0, and a failure leaves the host's pair alone.
    int b[2] = {0, 0};
    if (TWSMFindBendsFromCornerEdge(cornerEdge, b) < 0) return TW_EXPORT_FAILED;
    bends[0] = b[0], bends[1] = b[1];
    return 0;
  });
}

// Unlike ZB_api_FindBendsFromCornerEdge, the host's own pointers go straight to the finder, so
// whatever it writes before failing stays visible. Just bends is in the braces; face and vertex
// are passed on as they came.
int32_t ZB_api_TWSMFindBendsFromCornerEdge2New(int32_t cornerEdge, int32_t bends[2], int32_t *face, int32_t *vertex) {
  return TWRunExportFailIfNegative({bends}, [&] { return TWSMFindBendsFromCornerEdge2New(cornerEdge, bends, face, vertex); });
}

int32_t ZB_api_FindCornerEdge(const int32_t faces[2], int32_t threeBendCorner, int32_t *cornerEdge, int32_t **edges,
                              int32_t *edgeCount) {
  return TWRunExport(TWExportCatch::All, {faces, cornerEdge}, [&]() -> int32_t {
    TAG_LIST list;
    int e = 0;
    // Both finders take the same two faces and fill the same outputs; any nonzero threeBendCorner
    // selects the one for three bends.
    const int status = threeBendCorner ? TWSMFindCornerEdgeOf3BendCorner(faces[0], faces[1], &e, &list)
                                       : TWSMFindCornerEdgeOf2BendCorner(faces[0], faces[1], &e, &list);
    if (status < 0) return TW_EXPORT_FAILED;
    *cornerEdge = e;
    // The list is handed over just when both slots are there, as an array without its length is no
    // use. The array then belongs to the host, which has to free it. A count with a null array is
    // refused, although cornerEdge has been written by then.
    if (edges && edgeCount) {
      HandOut(list, edges, edgeCount);
      if (*edgeCount && !*edges) return TW_EXPORT_FAILED;
    }
    return 0;
  });
}

int32_t ZB_api_FindValidFlangeEdge(int32_t body, const int32_t *faces, int32_t faceCount, double x1, double y1,
                                   double z1, double x2, double y2, double z2, double vx, double vy, double vz,
                                   int32_t *edge) {
  // Cleared before the frame, so a refusal by the frame leaves 0 as well.
  if (edge) *edge = 0;
  return TWRunExport(TWExportCatch::All, {edge}, [&]() -> int32_t {
    // The query runs on what could be converted.
    TAG_LIST list = faceCount > 0 ? TWIdArrayToPartialTagList(faces, static_cast<unsigned>(faceCount)) : TAG_LIST();
    int e = 0;
    // The first point serves twice, as the point the line runs through and as p1. The query holds
    // pointers to the locals body, list and e, so these have to live until the finder returns.
    const TWSMFlangeEdgeQuery query{.body = &body,
                                    .linePoint = TWPoint3{x1, y1, z1},
                                    .lineDirection = TWMathMakeDirection(vx, vy, vz),
                                    .candidates = &list,
                                    .p1 = TWPoint3{x1, y1, z1},
                                    .p2 = TWPoint3{x2, y2, z2},
                                    .edge = &e};
    // As in ZB_api_getOtherNonThicknessEdge, the edge is stored before the status is judged, so a
    // failure can come with the tag the finder left in e.
    const int status = TWSMFindValidFlangeEdge(query);
    *edge = e;
    return TWExportFailIfNegative(status);
  });
}

// Walks the body's edges in the kernel's order and stops at the first with the wanted id. No match
// is not an error: the status is 0 and the edge stays 0.
int32_t ZB_api_FindEdgeWithThisSegId(int32_t body, int32_t segmentId, int32_t *edge) {
  if (edge) *edge = 0;
  return TWRunExport(TWExportCatch::None, {edge}, [&]() -> int32_t {
    int n = 0;
    TWKernelArray<QZ_tag_t> all;
    const QZ_error_t error = QZ_BODY_ask_edges(body, &n, all.out());
    // The kernel's own error code goes back unchanged here, while a failed read of a segment id
    // below becomes TW_EXPORT_FAILED.
    if (error != QZ_ERROR_no_errors) return error;
    int32_t status = 0;
    for (int i = 0; i < n; ++i) {
      int id = 0, found = 0;
      // One unreadable edge ends the whole search, since the wanted id might have been on it.
      // Edges after a match are not read, so trouble there goes unnoticed.
      if (KrMGetEdgeSegmentId(all[i], &id, 1, &found) < 0) {
        status = TW_EXPORT_FAILED;
        break;
      }
      // found has to be tested along with the id. An edge without a segment id can leave id at its
      // starting 0 and would otherwise match a request for segment 0.
      if (found && id == segmentId) {
        *edge = all[i];
        break;
      }
    }
    return status;
  });
}

int32_t ZB_api_IsEdgeValidForBreak(int32_t edge, int32_t *answer) {
  return TWRunExportFailIfNegative({answer}, [&] { return KrMIsEdgeValidForBreakVersion2(edge, answer); });
}

int32_t ZB_api_FindEdgeConvexity(int32_t edge, int32_t *convexity) {
  return TWRunExport(TWExportCatch::All, {convexity}, [&]() -> int32_t {
    int c = 0;
    const int status = TWFindEdgeConvexity(edge, &c);
    // A nonzero status of either sign goes back as it is, not turned into TW_EXPORT_FAILED, and
    // the host's slot is left alone.
    if (status != 0) return status;
    *convexity = c >= kConvexitySmooth && c <= kConvexityConcave ? c : 0;
    return 0;
  });
}

// Just the low byte of the predicate's result counts: 0x100 would be reported as 0 and 0x101 as 1.
int32_t ZB_api_IsLinearEdge(int32_t edge, int32_t *isLinear) {
  return TWRunExport(TWExportCatch::All, {isLinear}, [&]() -> int32_t {
    if (!edge) return TW_EXPORT_FAILED;
    *isLinear = TWVYIsLinearEdge(edge) & 0xFF;
    return 0;
  });
}

int32_t ZB_api_TWSMFABGetRadius(int32_t face, double *radius) {
  return TWRunExport(TWExportCatch::All, {radius}, [&]() -> int32_t {
    // A tag that is no face has no radius: answered 0 with 0.0 it read as a planar face.
    if (!TWIsEntityOfClass(face, QZ_CLASS_face)) return TW_EXPORT_FAILED;
    int attribute = 0;
    double r = 0.0;
    // The radius recorded on the face's attribute wins over a measured one. A missing attribute, a
    // zero tag or a failed read all lead on to the measurement below.
    if (TWSMGetFABAttributeTag(face, &attribute) && attribute && TWSMFABAttrGetRadius(&attribute, &r) == 0) {
      *radius = r;
      return 0;
    }
    // The failed read may have left something in r, so it is cleared before the measurement.
    r = 0.0;
    const int status = KrMGetBendFaceRadius(face, &r);
    // Negative statuses are refused. Of the rest, 0 and kNotACylinder hand out r as the
    // measurement left it, and others answer 0.0 with success.
    if (status < 0) return TW_EXPORT_FAILED;
    *radius = status == 0 || status == kNotACylinder ? r : 0.0;
    return 0;
  });
}

int32_t ZB_api_TWSMPickOtherLayerFaceNew(int32_t body, int32_t face, int32_t *otherFace, double *thickness,
                                         int32_t *found) {
  return TWRunExport(TWExportCatch::All, {otherFace}, [&]() -> int32_t {
    int o = 0;
    double t = 0.0;
    const int answer = TWSMPickOtherLayerFaceNew(body, face, &o, &t);
    // Zero is the one failure value. Any other answer is a success whose value matters, so it is
    // passed on through found when the host gave a slot.
    if (!answer) return TW_EXPORT_FAILED;
    *otherFace = o;
    if (thickness) *thickness = t;
    if (found) *found = answer;
    return 0;
  });
}

int32_t ZB_api_TWSMFindCorrespondingRipEdgeOnOtherLayer(int32_t ripEdge, int32_t *otherEdge, int32_t *found) {
  return TWRunExport(TWExportCatch::All, {otherEdge}, [&]() -> int32_t {
    int o = 0;
    const int answer = TWSMFindCorrespondingRipEdgeOnOtherLayer(ripEdge, &o);
    // Stricter than ZB_api_TWSMPickOtherLayerFaceNew: a negative answer is a refusal here as well
    // as 0, so found receives positive values.
    if (answer <= 0) return TW_EXPORT_FAILED;
    *otherEdge = o;
    if (found) *found = answer;
    return 0;
  });
}

int32_t ZB_api_TWSMFindCorrespondingFaceOnOtherLayer(int32_t face, int32_t *otherFace) {
  return TWRunExport(TWExportCatch::All, {otherFace}, [&]() -> int32_t {
    int o = 0;
    if (TWSMFindCorrespondingFaceOnOtherLayer(face, &o) < 0) return TW_EXPORT_FAILED;
    *otherFace = o;
    return 0;
  });
}

int32_t ZB_api_FindUnknownFaceList(int32_t body, int32_t **faces, int32_t **edges, int32_t *faceCount,
                                   int32_t *edgeCount) {
  return TWRunExport(TWExportCatch::All, {faces, edges, faceCount, edgeCount}, [&]() -> int32_t {
    TAG_LIST faceList, edgeList;
    if (TWSMFindUnknownFacesAndEdges(body, &faceList, &edgeList) < 0) return TW_EXPORT_FAILED;
    // Faces and edges become two separate arrays, each with its own count, and the host has to
    // free both.
    HandOut(faceList, faces, faceCount);
    HandOut(edgeList, edges, edgeCount);
    return 0;
  });
}

int32_t ZB_api_TWSMGetAllBends(int32_t body, int32_t **bends, int32_t *bendCount) {
  return TWRunExport(TWExportCatch::All, {bends, bendCount}, [&]() -> int32_t {
    TAG_LIST list;
    if (!TWSMGetAllBends(body, &list)) return TW_EXPORT_FAILED;
    HandOut(list, bends, bendCount);
    return 0;
  });
}

// The ids are checked to be faces before the frame starts, so a wrong tag does not reach the
// unfold code.
int32_t ZB_api_CheckUnfoldBendChaining(int32_t referenceFace, int32_t bendCount, const int32_t *bendIds, int32_t *) {
  if (!TWAreTagsOfClass(bendIds, bendCount, QZ_CLASS_face)) return TW_EXPORT_FAILED;
  return TWRunExport(TWExportCatch::All, [&]() -> int32_t {
    TAG_LIST bends, unreached;
    // The sign test has to come first: cast to unsigned, a count of -1 would become 4294967295 and
    // the conversion would read far past the array.
    if (bendCount < 0 || TWIdArrayToTagList(bendIds, static_cast<unsigned>(bendCount), &bends) != 0)
      return TW_EXPORT_FAILED;
    if (TWSMCheckUnfoldBendChaining(referenceFace, &bends, &unreached) < 0) return TW_EXPORT_FAILED;
    int n = 0;
    int *ids = nullptr;
    const int status = TWTagListToIdArray(&unreached, &n, &ids);
    // std::free accepts null, so no test is needed when the conversion gave no array. The status
    // is kept apart and survives the free.
    std::free(ids);
    return TWExportFailIfNegative(status);
  });
}

// All arguments are checked before the frame, so a refused call has not touched the part.
// faceCount is tested first because the later checks cast it to unsigned.
int32_t ZB_api_CreateBendFromTab(int32_t body, int32_t tabFace, int32_t faceCount, const int32_t *faces, double radius,
                                 double angle, double neutralFactor, double thickness, int32_t a, int32_t b) {
  // The strip and the tab face are faces of the part, the numbers those of a bend.
  if (faceCount < 1 || !TWIsTopolOfBody(tabFace, QZ_CLASS_face, body) ||
      !TWAreTopolsOfBody(faces, static_cast<uint32_t>(faceCount), QZ_CLASS_face, body) ||
      !TWIsThicknessValue(thickness) || !TWIsLengthValue(radius) || !TWIsBendAngleValue(angle) ||
      !TWIsNeutralFactorValue(neutralFactor))
    return TW_EXPORT_FAILED;
  return TWRunExportFailIfNegative([&] {
    return TWSMCreateBendFromTab(body, tabFace, faceCount, faces, radius, angle, neutralFactor, thickness, a, 0, b);
  });
}

// With edges null this is a pure count query. The host can ask for the number first and for the
// array in a second call.
int32_t ZB_api_GetMoldEdges(int32_t face, int32_t *count, int32_t **edges) {
  return TWRunExport(TWExportCatch::All, {count}, [&]() -> int32_t {
    *count = 0;
    if (edges) *edges = nullptr;
    TAG_LIST list;
    (void)TWSMGetSMNeighbourEdgesOfFace(face, &list);  // a failed query leaves the list empty: no edges
    // The tags are copied out so that the count and the array come from one snapshot and agree.
    const std::vector<int> tags = list.to_vector();
    *count = static_cast<int32_t>(tags.size());
    // An empty result ends here with count 0 and a null array, so nothing is allocated that the
    // host would have to free.
    if (!edges || tags.empty()) return 0;
    void *memory = nullptr;
    // This array comes from the kernel's allocator, unlike the C-runtime arrays of HandOut, so its
    // release has to match. Three edges take 12 bytes. If the allocation fails, the kernel's code
    // is returned with edges null, but count already holds the number found.
    const QZ_error_t error = QZ_MEMORY_alloc(tags.size() * sizeof(int32_t), &memory);
    if (error != QZ_ERROR_no_errors) return error;
    auto *array = static_cast<int32_t *>(memory);
    for (size_t i = 0; i < tags.size(); ++i) array[i] = tags[i];
    *edges = array;
    return 0;
  });
}

}  // extern "C"
