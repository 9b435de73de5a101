#include "contourflange/flange_unite.h"

#include <qz/qz.h>

#include <utility>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "kernelaccess/box_overlap.h"
#include "kernelaccess/entity_class.h"
#include "kernelaccess/face_coincidence.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/library_shortcuts.h"
#include "kernelaccess/kernel_wrappers.h"
#include "base/query_topology.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/matched_face_unite.h"

namespace {

TAG_LIST &Pending() {
  static TAG_LIST list;
  return list;
}

QZ_BODY_boolean_o_t UniteOptions() {
  QZ_BODY_boolean_o_t options = TWDefaultBooleanOptions();
  options.function = QZ_boolean_unite_c;
  options.merge_imprinted = QZ_LOGICAL_false;
  options.fence = QZ_boolean_fence_none_c;
  options.check_fa = QZ_boolean_check_fa_yes_c;
  options.default_tol = tw::kPointTolerance;
  options.max_tol = tw::kPointTolerance;
  return options;
}

// Unites the tools into the target: 0, or 0x80004005 when the boolean fails or reports failure.
int Unite(int target, const std::vector<QZ_tag_t> &tools, bool mergeImprinted = false) {
  QZ_BODY_boolean_o_t options = UniteOptions();
  if (mergeImprinted) options.merge_imprinted = QZ_LOGICAL_true;
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  if (TW_QZ_BODY_boolean_2(target, static_cast<int>(tools.size()), tools.data(), &options, tracking.Out(),
                           results.Out()) != QZ_ERROR_no_errors ||
      results->result == QZ_boolean_result_failed_c)
    return TW_E_FAIL;
  return TW_OK;
}

// A deformed bend's or web's attribute, or 0.
int DeformAttribute(int face) {
  int attribute = 0;
  if (TWSMHasSMDeformBendAttribute(face, &attribute) || TWSMHasSMDeformWebAttribute(face, &attribute))
    return attribute;
  return 0;
}

bool IsUnset(const TWSMID &id) { return id.word0 == 0 && id.word1 == 0; }
bool Same(const TWSMID &a, const TWSMID &b) { return a.word0 == b.word0 && a.word1 == b.word1; }

struct DeformIds {
  TWSMID id{}, face1{}, face2{}, group{};
  int layer = 0;
};

bool ReadIds(int attribute, DeformIds *out) {
  int a = attribute;
  return TWSMFABAttrGetId(&a, &out->id) == 0 && TWSMFABAttrGetFace1Id(&a, &out->face1) == 0 &&
         TWSMFABAttrGetFace2Id(&a, &out->face2) == 0 && TWSMFABAttrGetGroupId(&a, &out->group) == 0 &&
         TWSMFABAttrGetLayer(&a, &out->layer) == 0;
}

std::vector<int> Neighbours(int face, bool *ok) {
  TAG_LIST around;
  *ok = query_topology(face, TWFaceClass, &around) != 0;
  std::vector<int> out;
  for (int f : around.to_vector())
    if (f) out.push_back(f);
  return out;
}

// Gives the group of each pass's first face to the pass, pass after pass down the chains.
int SpreadGroups(std::vector<int> pass) {
  while (!pass.empty()) {
    DeformIds first;
    if (!DeformAttribute(pass.front()) || !ReadIds(DeformAttribute(pass.front()), &first)) return TW_E_FAIL;
    std::vector<int> next;
    for (int face : pass) {
      int attribute = DeformAttribute(face);
      if (!attribute) break;
      DeformIds own;
      if (!ReadIds(attribute, &own) || TWSMFABAttrSetGroupId(&attribute, &first.group, 1) != 0) return TW_E_FAIL;
      bool ok = true;
      for (int n : Neighbours(face, &ok)) {
        DeformIds ids;
        const int na = DeformAttribute(n);
        if (na && ReadIds(na, &ids) && Same(ids.face1, own.id) && Same(ids.id, own.face2)) next.push_back(n);
      }
      if (!ok) return TW_E_FAIL;
    }
    pass = std::move(next);
  }
  return TW_OK;
}

}  // namespace

int TWSMLinkDeformedBendChain(int body) {
  TAG_LIST faces;
  if (!query_topology(body, TWFaceClass, &faces)) return TW_E_FAIL;
  std::vector<int> layerOne, layerTwo;
  for (int d : faces.to_vector()) {
    int bend = 0;
    if (!d || !TWSMHasSMDeformBendAttribute(d, &bend)) continue;
    DeformIds own;
    if (!ReadIds(bend, &own)) return TW_E_FAIL;
    if (!IsUnset(own.face2)) continue;
    bool ok = true;
    for (int n : Neighbours(d, &ok)) {
      int attribute = DeformAttribute(n);
      DeformIds ids;
      if (!attribute) continue;
      if (!ReadIds(attribute, &ids)) return TW_E_FAIL;
      if (!IsUnset(ids.face1) || Same(ids.id, own.face1)) continue;
      if (TWSMFABAttrSetFace2Id(&bend, &ids.id, 1) != 0 || TWSMFABAttrSetFace1Id(&attribute, &own.id, 1) != 0)
        return TW_E_FAIL;
      (ids.layer == 1 ? layerOne : layerTwo).push_back(n);
      break;
    }
    if (!ok) return TW_E_FAIL;
  }
  if (SpreadGroups(layerOne) != TW_OK || SpreadGroups(layerTwo) != TW_OK) return TW_E_FAIL;

  QZ_tag_t def = 0;
  if (QZ_ATTDEF_find(tw::kNoMergeAttributeName, &def) != QZ_ERROR_no_errors) return TW_E_FAIL;
  if (!def) return TW_OK;
  int status = TW_OK;
  for (int w : faces.to_vector()) {
    DeformIds a;
    if (!w || !TWSMHasSMDeformWebAttribute(w, nullptr) || !ReadIds(DeformAttribute(w), &a)) continue;
    bool ok = true;
    for (int v : Neighbours(w, &ok)) {
      DeformIds b;
      if (v < w || !TWSMHasSMDeformWebAttribute(v, nullptr) || !ReadIds(DeformAttribute(v), &b) ||
          !Same(a.group, b.group))
        continue;
      int edge = 0;
      if ((status = TWSMFindCommonEdgeOfFaces(w, v, &edge)) < 0) return status;
      QZ_tag_t existing = 0, made = 0;
      if (QZ_ENTITY_ask_first_attrib(edge, def, &existing) == QZ_ERROR_no_errors && existing) continue;
      if (QZ_ATTRIB_create_empty(edge, def, &made) != QZ_ERROR_no_errors) return TW_E_FAIL;
    }
    if (!ok) return TW_E_FAIL;
  }
  return status;
}

const TAG_LIST &TWSMPendingFlangeBodies() { return Pending(); }
void TWSMClearPendingFlangeBodies() { Pending().purge(); }
void TWSMAddPendingFlangeBody(int body) { Pending().add(body); }
int TWSMGetFirstPendingFlangeBody() {
  for (int body : Pending().to_vector())
    if (body) return body;
  return 0;
}

namespace {

// The positions of the body's vertices inside the box (grown by the reach); false when they
// cannot be read.
bool VerticesInBox(int body, const QZ_BOX_t &box, double reach, std::vector<TWPoint3> *out) {
  TWKernelArray<QZ_tag_t> vertices;
  if (QZ_BODY_ask_vertices(body, vertices.count_out(), vertices.out()) != QZ_ERROR_no_errors) return false;
  for (QZ_tag_t v : vertices) {
    double p[3];
    if (TWGetVertexPoint(v, p) != 0) return false;
    const QZ_BOX_t at{{p[0], p[1], p[2], p[0], p[1], p[2]}};
    if (TWBoxesMeet(at, box, reach)) out->push_back(TWPoint3{p[0], p[1], p[2]});
  }
  return true;
}

// What the bodies' boxes and vertices already tell of their clash: 0 when the boxes stay further
// apart than the touch distance, 1 when a vertex of one lies within it of a vertex of the other
// (a flange built on a part's edge starts at that edge's vertices), -1 when only the range can
// tell.
int ClashFromBoxesAndVertices(int bodyA, int bodyB) {
  QZ_BOX_t boxA{}, boxB{};
  if (QZ_TOPOL_find_box(bodyA, &boxA) != QZ_ERROR_no_errors || QZ_TOPOL_find_box(bodyB, &boxB) != QZ_ERROR_no_errors)
    return -1;
  if (!TWBoxesMeet(boxA, boxB, kTWSMBodiesTouchDistance)) return 0;
  std::vector<TWPoint3> a, b;
  if (!VerticesInBox(bodyA, boxB, kTWSMBodiesTouchDistance, &a) ||
      !VerticesInBox(bodyB, boxA, kTWSMBodiesTouchDistance, &b))
    return -1;
  for (const TWPoint3 &p : a)
    for (const TWPoint3 &q : b)
      if (TWDistance(p, q) <= kTWSMBodiesTouchDistance) return 1;
  return -1;
}

}  // namespace

bool TWSMBodiesClash(int bodyA, int bodyB) {
  if (TWLibraryShortcutsOn()) {
    const int told = ClashFromBoxesAndVertices(bodyA, bodyB);
    if (told >= 0) {
      TWNoteLibraryShortcutTaken(TWLibraryShortcut::BodiesClash);
      return told == 1;
    }
  }
  // Bodies that only abut count: a flange is joined to the part along faces it lies on. With
  // touches reported, the kernel's clash test answers for every pair within the touch distance,
  // whatever the kind; ranging the two bodies up to that distance answers the same without the
  // boolean that names the kind.
  const QZ_range_o_t options{3, QZ_range_opt_minimum_c, QZ_range_report_entities_c, 0, QZ_range_bound_upper_c,
                             kTWSMBodiesTouchDistance, 0, QZ_LOGICAL_false};
  QZ_range_r_t range{};
  return QZ_TOPOL_range(bodyA, bodyB, &options, &range) == QZ_ERROR_no_errors &&
         range.result == QZ_range_result_found_c;
}

int TWSMUniteOrDeferFlangeBody(int partBody, int flangeBody) {
  if (!TWSMBodiesClash(partBody, flangeBody)) {
    TWSMAddPendingFlangeBody(flangeBody);
    return 1;
  }
  std::vector<QZ_tag_t> held;
  for (int body : Pending().to_vector())
    if (body && body != flangeBody) held.push_back(body);
  if (!held.empty()) {
    if (Unite(flangeBody, held) != TW_OK) return TW_E_FAIL;
    TWSMClearPendingFlangeBodies();
  }
  const int joined = TWSMUniteBodiesAtCoincidentFaces(partBody, flangeBody);
  if (joined != TW_E_INVALIDARG) return joined;
  return Unite(partBody, {flangeBody});
}

int TWSMJoinTangentFlangeOnCurvedEdge(int partBody, int, int flangeBody, int chained) {
  if (!chained && !TWSMBodiesClash(partBody, flangeBody)) return TW_E_FAIL;
  const int st = TWSMUniteOrDeferFlangeBody(partBody, flangeBody);
  return st < 0 ? st : TW_OK;
}

namespace {

// Faces joined in a line share the coincidence tolerance of the unite's face pairing.
constexpr double kConnectFaceTolerance = kCoincidentPairTolerance;

bool IsBendLike(int face) {
  return face && (TWSMHasSMBendAttribute(face, nullptr) || TWSMHasSMDeformBendAttribute(face, nullptr));
}

// A straight or circular edge: the flange body meets the part along it without a face change.
bool IsLineOrCircle(int edge) {
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  if (QZ_EDGE_ask_curve(edge, &curve) || !curve || QZ_ENTITY_ask_class(curve, &klass)) return false;
  return klass == QZ_CLASS_line || klass == QZ_CLASS_circle;
}

// Gives G the surface of the first flange face that lies on it, facing the other way, so that the
// face pairing of the unite finds the two back to back.
int FitAcrossFaceToFlange(int across, const std::vector<int> &flangeFaces) {
  for (int f : flangeFaces) {
    QZ_FACE_is_coincident_o_t options{};
    options.o_t_version = 2;
    int result = 0;
    if (TWFaceCoincidence(f, across, kConnectFaceTolerance, &options, &result) != QZ_ERROR_no_errors) continue;
    if (result != QZ_FACE_coi_same_c && result != QZ_FACE_coi_opposed_c) continue;
    QZ_tag_t surface = 0;
    QZ_logical_t orientation = QZ_LOGICAL_true;
    if (QZ_FACE_ask_oriented_surf(f, &surface, &orientation)) return TW_E_FAIL;
    const QZ_tag_t faces[1] = {across}, surfs[1] = {surface};
    const QZ_logical_t senses[1] = {orientation ? QZ_LOGICAL_false : QZ_LOGICAL_true};
    QZ_FACE_replace_surfs_o_t replace{};
    replace.o_t_version = 6;
    CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
    CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
    if (QZ_FACE_replace_surfs_3(1, faces, surfs, senses, kConnectFaceTolerance, &replace, tracking.Out(),
                                results.Out()))
      return TW_E_FAIL;
    return TW_OK;
  }
  return TW_OK;
}

}  // namespace

int TWSMUniteFlangeBodyAtConnectEdge(int partBody, int connectEdge, int flangeBody, int flag) {
  TAG_LIST collected;
  if (!query_topology(flangeBody, TWFaceClass, &collected)) return TW_E_FAIL;
  const std::vector<int> flangeFaces = collected.to_vector();
  const int layerFace = TWSMGetLayerFaceOfEdge(connectEdge);
  const int across = layerFace ? TWSMGetOtherFaceOfEdge(connectEdge, layerFace) : 0;
  if (!layerFace || !across) return TW_E_FAIL;
  TWSMID layerId{};
  if (const int st = TWSMGetSMID(layerFace, &layerId); st < 0) return st;
  if (IsLineOrCircle(connectEdge)) {
    if (Unite(partBody, {static_cast<QZ_tag_t>(flangeBody)}, flag == 0) != TW_OK) return TW_E_FAIL;
  } else {
    if (FitAcrossFaceToFlange(across, flangeFaces) != TW_OK) return TW_E_FAIL;
    if (const int st = TWSMUniteBodiesAtCoincidentFaces(partBody, flangeBody); st < 0) return st;
  }
  // Deformed bends and webs built apart that now touch without naming each other join one group.
  for (int face : flangeFaces) {
    if (!TWEntityExists(face)) continue;
    int attribute = DeformAttribute(face);
    DeformIds own;
    if (!attribute) continue;
    if (!ReadIds(attribute, &own)) return TW_E_FAIL;
    bool ok = true;
    for (int n : Neighbours(face, &ok)) {
      const int other = DeformAttribute(n);
      DeformIds ids;
      if (!other) continue;
      if (!ReadIds(other, &ids)) return TW_E_FAIL;
      if (Same(ids.id, own.face1) || Same(ids.id, own.face2) || Same(own.id, ids.face1) || Same(own.id, ids.face2))
        continue;
      if (TWSMFABAttrSetGroupId(&attribute, &ids.group, 1) != 0) return TW_E_FAIL;
      own.group = ids.group;
    }
    if (!ok) return TW_E_FAIL;
  }
  if (flag) (void)TWSMMergeDeformWebIntoFace(layerFace, collected);  // its answer is only the last query's
  return TW_OK;
}

namespace {

// The web's edge with the face ends where a bend begins: the web only joins the two.
bool EdgeTouchesBend(int edge) {
  TAG_LIST vertices;
  if (!query_topology(edge, TWVertexClass, &vertices)) return false;
  for (int v : vertices.to_vector()) {
    TAG_LIST faces;
    if (!v || !query_topology(v, TWFaceClass, &faces)) continue;
    for (int f : faces.to_vector())
      if (IsBendLike(f)) return true;
  }
  return false;
}

// Merges the web W into the face F across their common edge; the bend B that followed the web now
// follows F. 0, or the failing status.
int MergeWeb(int face, int web, int bend) {
  int edge = 0;
  if (const int st = TWSMFindCommonEdgeOfFaces(face, web, &edge); st < 0 || !edge) return st < 0 ? st : TW_E_FAIL;
  if (!EdgeTouchesBend(edge)) return TW_OK;
  int fin = 0;
  QZ_logical_t positive = QZ_LOGICAL_false;
  TWSMID faceId{};
  int bendAttribute = 0;
  if (TWSMGetSMID(face, &faceId) < 0 || !TWSMHasSMDeformBendAttribute(bend, &bendAttribute)) return TW_E_FAIL;
  if (TWSMGetFinOfEdgeOnFace(edge, web, &fin) != TW_OK || !fin ||
      QZ_FIN_is_positive(fin, &positive) != QZ_ERROR_no_errors)
    return TW_E_FAIL;
  if (!TWSMDeleteSMFABAttribute(web) || KrMRemoveMoniker(web, 1) < 0 ||
      QZ_EDGE_euler_delete_with_face(edge, positive) != QZ_ERROR_no_errors ||
      TWSMFABAttrSetFace1Id(&bendAttribute, &faceId, 1) != 0)
    return TW_E_FAIL;
  return TW_OK;
}

}  // namespace

int TWSMMergeDeformWebIntoFace(int face, const TAG_LIST &faces) {
  for (int web : faces.to_vector()) {
    if (!web || !TWEntityExists(web) || !TWSMHasSMDeformWebAttribute(web, nullptr) ||
        !TWSMIsFaceOfEntity(web, face))
      continue;
    DeformIds webIds;
    if (!ReadIds(DeformAttribute(web), &webIds)) return TW_E_FAIL;
    bool ok = true;
    int bend = 0;
    for (int n : Neighbours(web, &ok)) {
      int attribute = 0;
      DeformIds ids;
      if (n && TWSMHasSMDeformBendAttribute(n, &attribute) && ReadIds(attribute, &ids) && Same(ids.face1, webIds.id)) {
        bend = n;
        break;
      }
    }
    if (!ok) return TW_E_FAIL;
    if (!bend) continue;
    // The twins are found before the merge changes the faces; a layer without them has nothing
    // to merge.
    int otherFace = 0, otherWeb = 0, otherBend = 0;
    const bool twins = TWSMFindCorrespondingFaceOnOtherLayer(face, &otherFace) >= 0 &&
                       TWSMFindCorrespondingFaceOnOtherLayer(web, &otherWeb) >= 0 &&
                       TWSMFindCorrespondingFaceOnOtherLayer(bend, &otherBend) >= 0 && otherFace && otherWeb &&
                       otherBend && TWSMHasSMDeformWebAttribute(otherWeb, nullptr);
    int st = MergeWeb(face, web, bend);
    if (st >= 0 && twins) st = MergeWeb(otherFace, otherWeb, otherBend);
    return st;
  }
  return TW_OK;
}
