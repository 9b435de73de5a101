/*
 * Handles the sheets that stand for the two layers of a sheet-metal part while a tool cuts it.
 * Layer faces are made into sheet bodies, and the pieces inside the tool are grouped into face
 * sets, narrowed by their distance from the profile or by attributes on the tool's faces. Sheets
 * of opposite layers are ordered and paired by the thickness. Names pass from tool edges to layer
 * edges and on to thickened faces, and edge tags stored as attributes on the part are read back
 * from a solid to match its side faces with the part's.
 */
#include "material/layer_sheets.h"

#include <qz/qz.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/common.h"
#include "base/kernel_array.h"
#include "featurecore/curve_surface_geometry.h"
#include "kernelaccess/box_overlap.h"
#include "kernelaccess/face_coincidence.h"
#include "kernelaccess/face_normals.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "material/face_sets.h"
#include "material/kernel_lists.h"
#include "material/protrusion_records.h"
#include "moniker/fab_accessors.h"
#include "moniker/material_services.h"
#include "moniker/monikers.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/sm_finders.h"
#include "moniker/working_attribute_defs.h"
#include "sheetmetal/close_corner_attribute.h"

namespace {

// Bit tested in a face's sheet-metal properties by KrMPrepareLayerSheetForThicken.
constexpr int kOuterLayerProp = 4;


bool IsSheetMetalFace(int face) {
  int attribute = 0;
  return TWSMGetFABAttributeTag(face, &attribute) != 0;
}

// A failed measurement gives -1, which would pass for the nearest of all, so callers test for a
// negative value before comparing.
double DistanceTo(int a, int b) {
  QZ_range_r_t range{};
  if (QZ_TOPOL_range(a, b, nullptr, &range)) return -1.0;
  return range.distance;
}

// Boxes that overlap or touch. The faces of a layer are mostly planar, so their boxes are flat:
// an overlap that must have volume would never find them.
bool BoxesMeet(const QZ_BOX_t &a, const QZ_BOX_t &b) { return TWBoxesMeet(a, b, tw::kLinearTolerance); }

// The tool faces that carry an attribute of one of the definitions.
TAG_LIST Carrying(const TAG_LIST &toolFaces, std::initializer_list<int> definitions) {
  TAG_LIST carriers;
  for (int f : toolFaces.to_vector()) {
    bool carries = false;
    for (int def : definitions) carries = carries || KrMHasAttribute(def, f);
    if (carries) carriers.add(f);
  }
  return carriers;
}

// Whether the set reaches one of the faces through an imprinted edge pair.
bool Reaches(const std::vector<int> &set, const KrMImprintEdgePairs &pairs, const TAG_LIST &faces) {
  // The layer's edges have to go first: the set's faces are looked for around the first edge list,
  // the tool's faces around the second. A failed query counts as not reached.
  int flag = 0;
  return KrMDoesFaceSetTouchList(pairs.count, set.data(), static_cast<int>(set.size()), faces, pairs.layerEdges,
                                 pairs.toolEdges, &flag) == 0 &&
         flag;
}

// Whether every face of the set lies on a face of the tool that faces the same way: the tool's
// cap drawn in the layer, so the set is the part of the layer the tool begins (or ends) in. A
// tool touching the layer from outside meets it back to back and does not count.
bool LiesOnToolCap(const QZ_faceset_t &set, const std::vector<int> &toolFaces) {
  for (int i = 0; i < set.n_faces; ++i) {
    bool on = false;
    for (int t : toolFaces) {
      int result = QZ_FACE_coi_no_c;
      // A comparison that fails counts as no match, so an unreadable face keeps the set off the
      // cap.
      on = TWFaceCoincidence(set.faces[i], t, tw::kLinearTolerance, nullptr, &result) == 0 &&
           result == QZ_FACE_coi_same_c;
      if (on) break;
    }
    if (!on) return false;
  }
  // An empty set gets through the loop untested and must not count as lying on a cap.
  return set.n_faces > 0;
}

// The plane the profile lay in, read from the swept tool's caps: its two planar faces facing
// away from each other farthest apart. A tool swept one way carries keep on its far cap, so the
// profile lay in the other; one swept both ways by the same length has it half way. False when
// the tool has no such caps.
bool ProfilePlane(int tool, TWPoint3 *origin, TWVector3 *normal) {
  struct Cap {
    TWPoint3 at;
    TWVector3 outward;
    bool keep;
  };
  const int keep = TW_get_keep_attribute_definition();
  int status = 0;
  std::vector<Cap> planar;
  for (int face : KrMAskTags(QZ_BODY_ask_faces, tool, &status)) {
    QZ_tag_t surf = 0;
    QZ_class_t cls = 0;
    double p[3], n[3];
    // Faces that are not planar or cannot be read are passed over; they cannot serve as caps.
    if (QZ_FACE_ask_surf(face, &surf) || !surf || QZ_ENTITY_ask_class(surf, &cls) || cls != QZ_CLASS_plane ||
        TWGetFaceMidPointAndNormal(face, p, n))
      continue;
    planar.push_back({TWPointFrom(p), TWVectorFrom(n), KrMHasAttribute(keep, face) != 0});
  }
  if (status) return false;
  // Both point into planar, which must not grow from here on.
  const Cap *first = nullptr, *second = nullptr;
  double apart = 0.0;
  for (const Cap &a : planar)
    for (const Cap &b : planar) {
      // The gap is negative when b lies behind a. With a at height 5 facing up and b at 0 facing
      // down it is -5, so the two are 5 apart. The loop meets each pair in both orders; the strict
      // comparison keeps the first one at equal distance, and that decides which way the normal
      // points.
      const double gap = TWDot(b.at - a.at, a.outward);
      if (TWDot(a.outward, b.outward) < -1.0 + tw::kPointTolerance && -gap > apart) {
        apart = -gap;
        first = &a;
        second = &b;
      }
    }
  if (!first || apart <= tw::kPointTolerance) return false;
  *normal = first->outward;
  // If just one cap carries keep, the profile lay in the other. Keep on both or on neither gives
  // the middle: caps at 0 and 10 put the plane at 5.
  if (first->keep != second->keep) *origin = first->keep ? second->at : first->at;
  else *origin = TWMidpoint(first->at, second->at);
  return true;
}

// The face of the set nearest the profile's plane: its signed height above the plane and its
// outward normal. False for no face, or one that cannot be read.
bool NearestFace(const std::vector<int> &set, const TWPoint3 &origin, const TWVector3 &normal, double *height,
                 TWVector3 *outward) {
  // Measures at the faces' mid-points and gives up as soon as one cannot be read. The first face
  // sets *height whatever the caller left there; after that the smaller absolute height wins, so 3
  // and -2 give -2.
  for (std::size_t i = 0; i < set.size(); ++i) {
    double p[3], n[3];
    if (TWGetFaceMidPointAndNormal(set[i], p, n)) return false;
    const double h = TWDot(normal, TWPointFrom(p) - origin);
    if (i == 0 || std::fabs(h) < std::fabs(*height)) {
      *height = h;
      *outward = TWVectorFrom(n);
    }
  }
  return !set.empty();
}

// Where a face set lies along the profile's normal: its height above the profile's plane and the
// side of the plane its sheet's material is on (+1 or -1). A set on the plane itself belongs to
// the side behind it, where its material is.
bool SetPlace(const std::vector<int> &set, const TWPoint3 &origin, const TWVector3 &normal, double *height, int *side) {
  double nearest = 0.0;
  TWVector3 outward{0, 0, 0};
  if (!NearestFace(set, origin, normal, &nearest, &outward)) return false;
  *height = std::fabs(nearest);
  // Within the tolerance the sign of the height says nothing, so the outward normal decides: a
  // face on the plane that points along the normal has its material below, side -1.
  if (*height > tw::kPointTolerance) *side = nearest > 0 ? 1 : -1;
  else *side = TWDot(normal, outward) > 0 ? -1 : 1;
  return true;
}

// "Through the next" takes out only the first sheet the tool meets on each side of the profile:
// of the candidate sets, those nearest the profile's plane on their side. False when a place
// cannot be read; the caller then selects as before.
bool NearestOnEachSide(int tool, std::vector<std::vector<int>> *sets) {
  TWPoint3 origin{};
  TWVector3 normal{};
  if (!ProfilePlane(tool, &origin, &normal)) return false;
  std::vector<double> heights(sets->size());
  std::vector<int> sides(sets->size());
  double nearest[2] = {DBL_MAX, DBL_MAX};
  for (std::size_t i = 0; i < sets->size(); ++i) {
    // *sets is replaced only at the very end, so a false return leaves the caller all of its
    // candidates for the selection by attributes.
    if (!SetPlace((*sets)[i], origin, normal, &heights[i], &sides[i])) return false;
    // Index 0 is the negative side, 1 the positive one. Sets at 2 and 5 on the positive side and
    // at 3 on the negative leave {3, 2}, and the second pass then keeps the sets at 2 and 3.
    double &n = nearest[sides[i] > 0];
    n = std::min(n, heights[i]);
  }
  std::vector<std::vector<int>> kept;
  // The tolerance lets several sets at the same height stay together, such as separate pieces of
  // one sheet.
  for (std::size_t i = 0; i < sets->size(); ++i)
    if (heights[i] <= nearest[sides[i] > 0] + tw::kPointTolerance) kept.push_back((*sets)[i]);
  *sets = kept;
  return true;
}

// Does the work of both grouping functions. With driver set, the extent or the distance from the
// profile can settle the choice early; without it, merge attributes are first moved to the tool's
// faces and several candidates are told apart by attributes. No candidate at all gives
// KrMNotSheetMetal.
int GroupSets(int layerSheet, int toolCopy, int extent, bool driver, bool checkFlag, const KrMImprintEdgePairs &pairs,
              std::vector<std::vector<int>> *sets, bool *nearestOnly) {
  sets->clear();
  *nearestOnly = false;
  // The tool copy is the target of the identification: the layer sheet's pieces inside it are
  // then the sheet's kept sets of a subtraction (group 2), and the tool's own sets groups 1 and 3.
  QZ_BODY_identify_facesets_o_t options{2, QZ_boolean_subtract_c, QZ_boolean_fence_none_c, QZ_LOGICAL_true};
  CTWResultRecord<QZ_BODY_identify_facesets_r_t, QZ_BODY_identify_facesets_r_f> result;
  int status = QZ_BODY_identify_facesets(toolCopy, layerSheet, pairs.count, pairs.toolEdges, pairs.layerEdges, 0,
                                         nullptr, nullptr, &options, result.Out());
  if (status) return status;
  // Holds copies of the face tags, as the record with the kernel's arrays is released on return.
  std::vector<std::vector<int>> candidates;
  for (int s = 0; s < result->n_tool_kept; ++s)
    candidates.emplace_back(result->tool_kept[s].faces, result->tool_kept[s].faces + result->tool_kept[s].n_faces);
  // The identification keeps no set lying on the tool's boundary, but a layer piece under the
  // tool's cap is inside the cut as much as one the tool passes through.
  const std::vector<int> capFaces = KrMAskTags(QZ_BODY_ask_faces, toolCopy, &status);
  if (status) return status;
  for (int s = 0; s < result->n_tool_dropped; ++s)
    if (LiesOnToolCap(result->tool_dropped[s], capFaces))
      candidates.emplace_back(result->tool_dropped[s].faces,
                              result->tool_dropped[s].faces + result->tool_dropped[s].n_faces);
  // Gathers the tool's faces from kept and dropped sets alike, since an attribute may sit on a
  // face of either group.
  TAG_LIST toolFaces;
  for (int s = 0; s < result->n_target_kept; ++s) toolFaces.add(result->target_kept[s].faces, result->target_kept[s].n_faces);
  for (int s = 0; s < result->n_target_dropped; ++s)
    toolFaces.add(result->target_dropped[s].faces, result->target_dropped[s].n_faces);
  if (candidates.empty()) return KrMNotSheetMetal;
  // The selection below looks for attributes on faces, so merge attributes that sit on edges have
  // to move there first.
  if (!driver) {
    status = KrMMoveMergeAttributesToFaces(toolCopy);
    if (status) return status;
  }
  // A single candidate needs no choice, and for the driver a finite or through-all extent takes
  // all of them.
  if (candidates.size() == 1 || (driver && (extent == KrMExtentFinite || extent == KrMExtentThroughAll))) {
    *sets = candidates;
    return 0;
  }
  const std::size_t found = candidates.size();
  // When the places cannot be read, the candidates are still complete and the selection by
  // attributes below takes over. *nearestOnly tells the caller that farther sets were left out.
  if (driver && extent == KrMExtentThrough && NearestOnEachSide(toolCopy, &candidates)) {
    *nearestOnly = candidates.size() < found;
    *sets = candidates;
    return 0;
  }
  const int mark = TW_get_mark_attribute_definition(), keep = TW_get_keep_attribute_definition(),
            merge = TW_get_merge_attribute_definition();
  // First filter: a set stays if an imprinted edge joins it to a tool face that carries the mark
  // attribute.
  const TAG_LIST marks = Carrying(toolFaces, {mark});
  std::vector<std::vector<int>> marked;
  for (const auto &set : candidates)
    if (Reaches(set, pairs, marks)) marked.push_back(set);
  // Second filter, used when the marks leave more than one set: a set must reach a tool face with
  // a keep or merge attribute or, for a driver with checkFlag, have keep on one of its own faces.
  // It may leave nothing, which ends in KrMNotSheetMetal.
  if (marked.size() > 1 && extent != KrMExtentFinite && extent != KrMExtentThroughAll) {
    const TAG_LIST keeps = Carrying(toolFaces, {keep, merge});
    std::vector<std::vector<int>> kept;
    for (const auto &set : marked) {
      bool own = false;
      if (driver && checkFlag)
        for (int f : set) own = own || KrMHasAttribute(keep, f);
      if (own || Reaches(set, pairs, keeps)) kept.push_back(set);
    }
    marked = kept;
  }
  *sets = marked;
  return sets->empty() ? KrMNotSheetMetal : 0;
}

}  // namespace

// The two edge lists are parallel. The set touches the list when edgesA[i] borders a face of the
// set and edgesB[i] a face of the list, for the same i. An edge whose faces cannot be found is
// skipped. The return value is 0 in every case, so the answer is in *flag alone.
int KrMDoesFaceSetTouchList(int pairCount, const int *faces, int faceCount, const TAG_LIST &list, const int *edgesA,
                            const int *edgesB, int *flag) {
  *flag = 0;
  for (int i = 0; i < pairCount && !*flag; ++i) {
    TAG_LIST facesA;
    if (!query_topology(edgesA[i], TWFaceClass, &facesA)) continue;
    bool onSet = false;
    for (int f : facesA.to_vector()) onSet = onSet || std::find(faces, faces + faceCount, f) != faces + faceCount;
    if (!onSet) continue;
    TAG_LIST facesB;
    if (!query_topology(edgesB[i], TWFaceClass, &facesB)) continue;
    for (int f : facesB.to_vector())
      if (list.find(f) >= 0) *flag = 1;
  }
  return 0;
}

// A definition of 0 and a failed query both read as not carrying the attribute.
int KrMHasAttribute(int definition, int entity) {
  QZ_tag_t attrib = 0;
  return definition && QZ_ENTITY_ask_first_attrib(entity, definition, &attrib) == 0 && attrib ? 1 : 0;
}

// Does not look for an attribute already there; KrMTagThicknessEdgesNearTool asks before it calls.
int KrMPutThickenTrack(int entity, int value) {
  const int def = KrMGetThickenTrackAttdef();
  if (!def) return KrMNotSheetMetal;
  QZ_tag_t attrib = 0;
  int status = QZ_ATTRIB_create_empty(entity, def, &attrib);
  if (!status) status = QZ_ATTRIB_set_ints(attrib, 0, 1, &value);
  return status;
}

// Reads the first integer. An attribute without any gives KrMNotSheetMetal and leaves *value
// untouched.
int KrMGetThickenTrackValue(int attribute, int *value) {
  int n = 0;
  TWKernelArray<int> values;
  const int status = QZ_ATTRIB_ask_ints(attribute, 0, &n, values.out());
  if (!status && n > 0) *value = values[0];
  return status ? status : (n > 0 ? 0 : KrMNotSheetMetal);
}

// Stores on each thickness edge its own tag. A copy of the edge that carries the attribute along
// then still names the edge it came from, which KrMCollectThickenTrackPairs relies on. Faces whose
// boxes stay clear of the tool's are skipped.
int KrMTagThicknessEdgesNearTool(int faceCount, const int *faces, int tool) {
  QZ_BOX_t toolBox{};
  if (QZ_TOPOL_find_box(tool, &toolBox)) return KrMNotSheetMetal;
  for (int i = 0; i < faceCount; ++i) {
    QZ_BOX_t box{};
    if (QZ_TOPOL_find_box(faces[i], &box) || !BoxesMeet(box, toolBox)) continue;
    int status = 0;
    for (int edge : KrMAskTags(QZ_FACE_ask_edges, faces[i], &status)) {
      // An edge shared by two of the faces comes up twice; the second time it already has its
      // value and is passed over.
      if (TWSMIsThicknessEdge(edge) && !KrMHasAttribute(KrMGetThickenTrackAttdef(), edge)) {
        const int put = KrMPutThickenTrack(edge, edge);
        if (put) return put;
      }
    }
    if (status) return KrMNotSheetMetal;
  }
  return 0;
}

// Needs an edge with two faces of which exactly one has the sheet-metal attribute. If both or
// neither have it, the answer is KrMSideFaceUndecidable and *face stays 0.
int KrMGetNonSheetMetalFaceOfEdge(int edge, int *face) {
  *face = 0;
  int status = 0;
  const std::vector<int> faces = KrMAskTags(QZ_EDGE_ask_faces, edge, &status);
  if (status || faces.size() != 2) return KrMNotSheetMetal;
  const bool a = IsSheetMetalFace(faces[0]), b = IsSheetMetalFace(faces[1]);
  if (a == b) return KrMSideFaceUndecidable;
  *face = a ? faces[1] : faces[0];
  return 0;
}

// Appends to two parallel lists, solidFaces[i] belonging to partFaces[i]. The value read from a
// solid's edge is the tag of an edge of the part, which is queried directly, so the part's edges
// must still exist at this point.
int KrMCollectThickenTrackPairs(int solid, std::vector<int> *solidFaces, std::vector<int> *partFaces) {
  const int def = KrMGetThickenTrackAttdef();
  if (!def) return KrMNotSheetMetal;
  int status = 0;
  for (int edge : KrMAskTags(QZ_BODY_ask_edges, solid, &status)) {
    QZ_tag_t attrib = 0;
    int source = 0;
    if (QZ_ENTITY_ask_first_attrib(edge, def, &attrib) || !attrib || KrMGetThickenTrackValue(attrib, &source)) continue;
    int own = 0, other = 0;
    if (KrMGetNonSheetMetalFaceOfEdge(edge, &own) || KrMGetNonSheetMetalFaceOfEdge(source, &other)) continue;
    // A side face with several tracked edges is paired once, through the first of them.
    if (std::find(solidFaces->begin(), solidFaces->end(), own) != solidFaces->end()) continue;
    solidFaces->push_back(own);
    partFaces->push_back(other);
  }
  return status;
}

// Spreads from face to face by recursion. Taking a face out of remaining before moving on is what
// ends the walk, and it also keeps the group within the faces first given.
void KrMCollectConnectedFaces(int face, TAG_LIST *remaining, TAG_LIST *group) {
  if (remaining->find(face) < 0) return;
  remaining->remove(face);
  group->add(face);
  TAG_LIST around;
  if (!query_topology(face, TWFaceClass, &around)) return;
  for (int next : around.to_vector()) KrMCollectConnectedFaces(next, remaining, group);
}

// Makes one sheet for each connected group and unites them into the first. Given faces A and B
// side by side and C apart, it makes a sheet of A and B and one of C, then a single body of both.
int KrMMakeSheetsFromConnectedFaces(int *sheet, int faceCount, const int *faces) {
  *sheet = 0;
  TAG_LIST remaining;
  remaining.add(faces, faceCount);
  std::vector<int> sheets;
  for (int i = 0; i < faceCount; ++i) {
    if (remaining.find(faces[i]) < 0) continue;
    TAG_LIST group;
    KrMCollectConnectedFaces(faces[i], &remaining, &group);
    const std::vector<int> v = group.to_vector();
    int piece = 0;
    const int status = QZ_FACE_make_sheet_body(static_cast<int>(v.size()), v.data(), &piece);
    if (status) {
      // Sheets already made are deleted, so a failure leaves no stray bodies and *sheet stays 0.
      if (!sheets.empty()) TWDeleteScratch(static_cast<int>(sheets.size()), sheets.data());
      return status;
    }
    sheets.push_back(piece);
  }
  if (sheets.empty()) return KrMNotSheetMetal;
  *sheet = sheets[0];
  if (sheets.size() == 1) return 0;
  QZ_BODY_boolean_o_t options = KrMBooleanOptions(QZ_boolean_unite_c);
  int n = 0;
  TWKernelArray<QZ_tag_t> bodies;
  // The first sheet is the target, so its tag, already in *sheet, stands for the united body. The
  // returned array is merely released.
  const int status = QZ_BODY_boolean(sheets[0], static_cast<int>(sheets.size()) - 1, sheets.data() + 1, &options, &n,
                                     bodies.out());
  return status;
}

int KrMMakeLayerSheet(const std::vector<int> &faces, int *sheet) {
  *sheet = 0;
  if (faces.empty()) return KrMNotSheetMetal;
  const int status = QZ_FACE_make_sheet_body(static_cast<int>(faces.size()), faces.data(), sheet);
  // Just these two statuses lead on to the sheet made piece by piece; success and other failures
  // go straight back.
  if (status != KrMCoincidentBooleanFailure && status != QZ_ERROR_not_connected) return status;
  return KrMMakeSheetsFromConnectedFaces(sheet, static_cast<int>(faces.size()), faces.data());
}

// Gives each layer edge the segment id and the derived value found on the faces around the tool
// edge at the same index. The first nonzero id and the first value are taken, possibly from
// different faces. Without an id, 0 is still written. Pairs with a zero tag are skipped.
int KrMNameImprintedEdges(const int *toolEdges, int count, const int *layerEdges, int namingId, int oid,
                          int /*toolCopy: not read*/) {
  for (int i = 0; i < count; ++i) {
    if (!toolEdges[i] || !layerEdges[i]) continue;
    TAG_LIST faces;
    if (!query_topology(toolEdges[i], TWFaceClass, &faces)) continue;
    int kind = 0, derived = 0;
    bool tracked = false;
    for (int f : faces.to_vector()) {
      int segment = 0;
      if (!kind && KrMMNKRGetSegmentId(f, &segment) == 0 && segment) kind = segment;
      if (!tracked && TWGetDMValueOfEntity(f, &derived) == 1) tracked = true;
    }
    if (KrMMNKRSetSegmentId(namingId, layerEdges[i], kind, oid) < 0) return TW_E_FAIL;
    if (tracked && TWCreateDMFaceAttributeEx(layerEdges[i], 3, derived) < 0) return TW_E_FAIL;
  }
  return 0;
}

// An edge with segment id 0 makes the face a cap; any other id makes it a side face named from the
// edge. A missing tag or an unreadable id means there is nothing to name and returns 0.
int KrMNameThickenedFace(int face, int edge, int namingId, int oid, int body) {
  if (!face || !edge) return 0;
  int kind = 0;
  if (KrMMNKRGetSegmentId(edge, &kind) < 0) return 0;
  if (kind == 0) return KrMSetTopCapAttribute(namingId, face, 0, body) < 0 ? TW_E_FAIL : 0;
  return KrMMNKRNameSideFaceFromEdge(namingId, face, edge, oid);
}

int KrMMoveMergeAttributesToFaces(int part) {
  const int merge = TW_get_merge_attribute_definition();
  if (!merge) return KrMNotSheetMetal;
  int status = 0;
  for (int edge : KrMAskTags(QZ_BODY_ask_edges, part, &status)) {
    int n = 0;
    TWKernelArray<QZ_tag_t> attribs;
    if (QZ_ENTITY_ask_attribs(edge, merge, &n, attribs.out()) || n == 0) {
      continue;
    }
    int fs = 0;
    const std::vector<int> faces = KrMAskTags(QZ_EDGE_ask_faces, edge, &fs);
    // The faces get the attribute before the edge loses its own, so if this fails the edge still
    // has it.
    status = KrMPutAttributeOnEntities(static_cast<int>(faces.size()), faces.data(), merge);
    if (!status) status = QZ_ENTITY_delete(n, attribs.get());
    if (status) return status;
  }
  return status;
}

// True when the profile's plane runs inside the sheet's material, not merely along one of its
// surfaces. The sheet is judged by its face nearest the plane.
bool KrMProfileLiesInSheet(int layerSheet, const TWPoint3 &origin, const TWVector3 &normal, double thickness) {
  int status = 0;
  const std::vector<int> faces = KrMAskTags(QZ_BODY_ask_faces, layerSheet, &status);
  double height = 0.0;
  TWVector3 outward{0, 0, 0};
  if (status || thickness <= tw::kPointTolerance || !NearestFace(faces, origin, normal, &height, &outward)) return false;
  const double along = TWDot(normal, outward);
  // The face must be parallel to the plane; which way it points does not matter here.
  if (std::fabs(1.0 - std::fabs(along)) >= tw::kPointTolerance) return false;
  // The material runs from the face back against its outward normal by the thickness.
  const double behind = height - thickness * along;
  // With thickness 2 and a face at height 1 pointing along the normal, behind is -1 and the plane
  // lies between the two. At height 0 the face is on the plane itself, and the answer is false.
  return std::min(height, behind) < -tw::kPointTolerance && std::max(height, behind) > tw::kPointTolerance;
}

int KrMGroupLayerFaceSets(int layerSheet, int toolCopy, int extent, bool checkFlag, const KrMImprintEdgePairs &pairs,
                          std::vector<std::vector<int>> *sets, bool *nearestOnly) {
  return GroupSets(layerSheet, toolCopy, extent, true, checkFlag, pairs, sets, nearestOnly);
}

int KrMGroupLayerFaceSetsSimple(int layerSheet, int toolCopy, int extent, const KrMImprintEdgePairs &pairs,
                                std::vector<std::vector<int>> *sets) {
  // The route without driver leaves this false, so there is nothing to pass on.
  bool nearestOnly = false;
  return GroupSets(layerSheet, toolCopy, extent, false, false, pairs, sets, &nearestOnly);
}

// Compares the least distance from the reference to the faces of layer 1 and of layer 2. Equal
// distances give layer 1, and so does a body with no layer faces. The starting value is also a
// limit: a layer farther away than 10000 counts like one without faces.
int KrMChooseLayerFacingTool(int body, int /*tool: not read*/, int reference, int *layer) {
  double best[2] = {10000.0, 10000.0};
  int status = 0;
  for (int face : KrMAskTags(QZ_BODY_ask_faces, body, &status)) {
    int attribute = 0, faceLayer = 0;
    if (!TWSMHasSMFaceAttribute(face, &attribute) || TWSMGetSMLayer(face, &faceLayer) || faceLayer < 1 ||
        faceLayer > 2)
      continue;
    const double d = DistanceTo(reference, face);
    if (d >= 0) best[faceLayer - 1] = std::min(best[faceLayer - 1], d);
  }
  *layer = best[1] < best[0] ? 2 : 1;
  return status;
}

int KrMCompareDistanceDescending(const KrMSheetDistance &a, const KrMSheetDistance &b) {
  return a.distance > b.distance ? -1 : a.distance < b.distance ? 1 : 0;
}

// Keeps the farthest sheets and those one thickness away from them, farthest first, and deletes
// the bodies of the others. With thickness 2 and distances 10, 8 and 5, the first two stay and the
// third goes.
int KrMOrderSheetsByDistance(int reference, double thickness, std::vector<int> *sheets) {
  std::vector<KrMSheetDistance> records;
  for (int sheet : *sheets) {
    const double d = DistanceTo(reference, sheet);
    // Nothing has been deleted yet, and *sheets is still as the caller gave it.
    if (d < 0) return 2;
    records.push_back({sheet, 0, d});
  }
  std::stable_sort(records.begin(), records.end(), [](const KrMSheetDistance &a, const KrMSheetDistance &b) {
    return KrMCompareDistanceDescending(a, b) < 0;
  });
  if (records.empty()) return 0;
  const double far = records[0].distance;
  std::vector<int> ordered, dropped;
  for (const KrMSheetDistance &r : records) {
    const bool farthest = std::fabs(r.distance - far) <= tw::kLinearTolerance;
    const bool behind = std::fabs(std::fabs(far - r.distance) - thickness) <= tw::kPointTolerance;
    (farthest || behind ? ordered : dropped).push_back(r.sheet);
  }
  if (!dropped.empty()) TWDeleteScratch(static_cast<int>(dropped.size()), dropped.data());
  *sheets = ordered;
  return 0;
}

// A sheet is kept when the point one thickness behind each of its faces' mid-points meets a sheet
// of the other layer. With thickness 2, a face at height 10 pointing up is tested at height 8.
int KrMPairLayerSheets(const std::vector<int> &layer1, const std::vector<int> &layer2, double thickness,
                       bool evenWhenMatched, std::vector<int> *sheets) {
  // Equal counts are taken as already paired, and *sheets is left as it was, so the caller goes on
  // with its own lists.
  if (layer1.size() == layer2.size() && !evenWhenMatched) return 0;
  auto paired = [&](int sheet, const std::vector<int> &others, bool *ok) {
    int status = 0;
    const std::vector<int> faces = KrMAskTags(QZ_BODY_ask_faces, sheet, &status);
    if (status || faces.empty()) return false;
    for (int face : faces) {
      double p[3], n[3];
      if (TWGetFaceMidPointAndNormal(face, p, n)) return false;
      QZ_VECTOR_t behind{{p[0] - thickness * n[0], p[1] - thickness * n[1], p[2] - thickness * n[2]}};
      bool met = false;
      for (int other : others) {
        QZ_range_r_t range{};
        if (QZ_TOPOL_range_vector(other, &behind, nullptr, &range) == 0 && range.distance <= tw::kLinearTolerance)
          met = true;
      }
      if (!met) return false;
    }
    *ok = true;
    return true;
  };
  std::vector<int> kept, dropped;
  // Tests both directions, so an unmatched sheet of either layer is found. The kept sheets come
  // out with layer 1 ahead of layer 2.
  for (const auto &[own, other] : {std::pair{&layer1, &layer2}, std::pair{&layer2, &layer1}}) {
    for (int sheet : *own) {
      int status = 0;
      if (KrMAskTags(QZ_BODY_ask_faces, sheet, &status).empty()) return KrMNotSheetMetal;
      bool ok = false;
      (paired(sheet, *other, &ok) ? kept : dropped).push_back(sheet);
    }
  }
  // Runs after all tests, since a sheet dropped from one layer may still serve as partner for the
  // other. The deleted tags remain in layer1 and layer2, so *sheets is the list to go on with.
  if (!dropped.empty()) TWDeleteScratch(static_cast<int>(dropped.size()), dropped.data());
  *sheets = kept;
  return 0;
}

// Moves a copy of the second sheet by the thickness and compares it with the first; the second
// sheet itself stays in place. Only the first face of each sheet is compared.
int KrMAreSheetsCoincidentAfterShift(int second, double thickness, int *flag, int first) {
  *flag = 0;
  int status = 0;
  const std::vector<int> a = KrMAskTags(QZ_BODY_ask_faces, second, &status);
  const std::vector<int> b = KrMAskTags(QZ_BODY_ask_faces, first, &status);
  if (a.empty() || b.empty()) return KrMNotSheetMetal;
  double p[3], n[3];
  if (TWGetFaceMidPointAndNormal(a[0], p, n)) return KrMNotSheetMetal;
  // The two layers face away from each other, so the shift may go either way along the normal.
  for (double sign : {-1.0, 1.0}) {
    QZ_tag_t copy = 0, move = 0;
    if (QZ_ENTITY_copy(second, &copy)) return KrMNotSheetMetal;
    const QZ_VECTOR_t shift{{sign * thickness * n[0], sign * thickness * n[1], sign * thickness * n[2]}};
    int result = QZ_FACE_coi_no_c;
    if (QZ_TRANSF_create_translation(&shift, &move) == 0 && QZ_BODY_transform(copy, move, tw::kLinearTolerance) == 0) {
      const std::vector<int> moved = KrMAskTags(QZ_BODY_ask_faces, copy, &status);
      // Sharing some area is not enough: the moved face must lie where the first one is.
      QZ_BOX_t movedBox{}, firstBox{};
      bool sameBox = !moved.empty() && QZ_TOPOL_find_box(moved[0], &movedBox) == 0 &&
                     QZ_TOPOL_find_box(b[0], &firstBox) == 0;
      // Compares all six box coordinates and stops at the first that differs.
      for (int k = 0; k < 6 && sameBox; ++k)
        sameBox = std::fabs(movedBox.coord[k] - firstBox.coord[k]) < tw::kPointTolerance;
      if (sameBox && TWFaceCoincidence(moved[0], b[0], tw::kLinearTolerance, nullptr, &result) != QZ_ERROR_no_errors)
        result = 0;
    }
    // Copy and translation are deleted on each pass, before the result can end the loop. The count
    // of 1 leaves out a translation that was not made.
    QZ_tag_t doomed[2] = {copy, move};
    TWDeleteScratch(move ? 2 : 1, doomed);
    if (result == QZ_FACE_coi_same_c || result == QZ_FACE_coi_opposed_c) {
      *flag = 1;
      break;
    }
  }
  return 0;
}

// Changes nothing: it looks for a corner edge on the sheet's boundary, meaning an edge with a
// single face, whose face has the outer-layer bit, and refuses the sheet if there is one.
int KrMPrepareLayerSheetForThicken(int sheet, double /*thickness: not read*/) {
  int status = 0;
  for (int edge : KrMAskTags(QZ_BODY_ask_edges, sheet, &status)) {
    int fs = 0;
    const std::vector<int> faces = KrMAskTags(QZ_EDGE_ask_faces, edge, &fs);
    int role = 0, props = 0;
    if (faces.size() != 1 || !TWSMHasCloseCornerAttribute(edge, &role) || role != TWSMCornerRoleCornerEdge) continue;
    if (TWSMGetSMProps(faces[0], &props) == 0 && (props & kOuterLayerProp))
      return KrMNotSheetMetal;  // the local repair around a closed-corner edge is not available
  }
  return status;
}

// Closes the holes in the sheet's faces by deleting their inner loops; outer boundaries stay. The
// loops come from a copied list, so deleting one does not disturb the walk. A loop whose type
// cannot be read is left alone.
int KrMDeleteInnerLoopsOfSheet(int /*flag: not read*/, int sheet) {
  int status = 0;
  for (int face : KrMAskTags(QZ_BODY_ask_faces, sheet, &status)) {
    int ls = 0;
    for (int loop : KrMAskTags(QZ_FACE_ask_loops, face, &ls)) {
      int type = 0;
      if (QZ_LOOP_ask_type(loop, &type) == 0 && type == QZ_LOOP_type_inner_c) {
        status = QZ_LOOP_delete_from_sheet_body(loop);
        if (status) return KrMNotSheetMetal;
      }
    }
  }
  return status;
}
