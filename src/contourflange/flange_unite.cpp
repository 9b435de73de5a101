#include "contourflange/flange_unite.h"

#include <qz/qz.h>

#include <utility>
#include <vector>

#include "base/common.h"
#include "kernelaccess/kernel_wrappers.h"
#include "base/query_topology.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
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
int Unite(int target, const std::vector<QZ_tag_t> &tools) {
  const QZ_BODY_boolean_o_t options = UniteOptions();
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

bool TWSMBodiesClash(int bodyA, int bodyB) {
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
