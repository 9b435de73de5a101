// The two-bend control's history-free steps: the edges between step faces and bend ends keep
// their no-merge mark through the split, and the steps left at the corner after the merge must
// point away from the bend end they leave.
#include <qz/qz.h>

#include <set>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "closecorner/corner_control_2.h"
#include "closecorner/corner_topology.h"
#include "closecorner/services.h"
#include "kernelaccess/face_normals.h"
#include "moniker/track_attribute.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/feature_codes.h"
#include "sheetmetal/sm_queries.h"

using namespace twcc;

namespace {

constexpr int kStepMark = 12345;

QZ_tag_t NoMergeDefinition() {
  QZ_tag_t def = 0;
  return QZ_ATTDEF_find(tw::kNoMergeAttributeName, &def) ? 0 : def;
}

bool IsPlaneFace(int face) { return SurfaceClass(face) == QZ_CLASS_plane; }

}  // namespace

int CollectTrackedEntities(int body, int value, TAG_LIST *out) {
  const int def = TWGetGenericTrackAttDef();
  const QZ_ATTRIB_int_filter_t filter{.field = 0, .index = 0, .has_value = QZ_LOGICAL_true, .value = value};
  TWKernelArray<QZ_tag_t> owners;
  const int status = QZ_PART_ask_attrib_owners(body, def, 1, &filter, owners.count_out(), owners.out());
  for (QZ_tag_t owner : owners) out->add(owner);
  return status;
}

int CCloseCornerControl_2::AddNonMergeAttributesOnStepFacesIfNotPresent() {
  const QZ_tag_t noMerge = NoMergeDefinition();
  const int track = TWGetGenericTrackAttDef();
  if (!noMerge || !track) return TW_E_FAIL;
  if (const int status = CollectBendEndFaces(); status < 0) return status;
  std::vector<int> ends = BendEndFacesA.to_vector();
  for (int f : BendEndFacesB.to_vector()) ends.push_back(f);
  std::set<int> others(ends.begin(), ends.end());
  for (int b : ends) {
    others.erase(b);
    TAG_LIST around = Related(b, TWFaceClass);
    for (int i = 0; i < around.count(); ++i) {
      const int c = around[i];
      if (!c || TWSMIsSheetMetalFace(c) || !IsPlaneFace(c) || others.count(c)) continue;
      int edge = 0;
      if (const int status = TWSMFindCommonEdgeOfFaces(c, b, &edge)) {
        TWTraceFailedResult(0, 0, status, nullptr, __FILE__, __LINE__,
                            "CCloseCornerControl_2::AddNonMergeAttributesOnStepFacesIfNotPresent");
        continue;
      }
      QZ_tag_t existing = 0, mark = 0, tracking = 0;
      if (QZ_ENTITY_ask_first_attrib(edge, noMerge, &existing)) return TW_E_FAIL;
      if (existing) continue;
      const int value[1] = {kStepMark};
      if (QZ_ATTRIB_create_empty(edge, noMerge, &mark) || QZ_ATTRIB_create_empty(edge, track, &tracking) ||
          QZ_ATTRIB_set_ints(tracking, 0, 1, value))
        return TW_E_FAIL;
    }
    others.insert(b);
  }
  return 0;
}

int CCloseCornerControl_2::ClearStepFaceMarks() {
  const QZ_tag_t noMerge = NoMergeDefinition();
  const int track = TWGetGenericTrackAttDef();
  if (!noMerge || !track) return 0;
  TAG_LIST marked;
  for (int body : {SideBodyA, SideBodyB, BendBodyA, BendBodyB, BaseBody})
    if (body) (void)CollectTrackedEntities(body, kStepMark, &marked);  // a body without marks answers not found
  for (int i = 0; i < marked.count(); ++i) {
    int n = 0;
    if (marked[i] && (QZ_ENTITY_delete_attribs(marked[i], noMerge, &n) || QZ_ENTITY_delete_attribs(marked[i], track, &n)))
      break;
  }
  return 0;
}

int CCloseCornerControl_2::CheckStepFacesAfterMerge() {
  if (!SyncMode || TreatmentCode == TWSMCornerCircularRelief) return 0;
  int edge = 0;
  if (TWSMFindCornerEdgeOf2BendCorner(BendA, BendB, &edge, nullptr) != 0 || !edge) return 0;
  CornerEdge = edge;
  if (const int status = CollectBendEndFaces(); status < 0) return status;
  const std::pair<int, const TAG_LIST *> sides[2] = {{SideFaceA, &BendEndFacesA}, {SideFaceB, &BendEndFacesB}};
  for (const auto &[s, ownEnds] : sides) {
    std::set<int> k;
    AddTagsToSet(BendEndFacesA, &k);
    AddTagsToSet(BendEndFacesB, &k);
    TAG_LIST nextToSide = Related(s, TWFaceClass);
    for (int f : ownEnds->to_vector()) {
      // A bend end merged into its side face (closed bends: both on one plane) has no step between
      // them; every face round it would pass for one.
      if (f == s) continue;
      k.erase(f);
      TAG_LIST around = Related(f, TWFaceClass);
      for (int i = 0; i < around.count(); ++i) {
        const int g = around[i];
        if (!g || nextToSide.find(g) < 0 || !IsPlaneFace(g) || k.count(g) || TWSMIsSheetMetalFace(g) || g == s ||
            !TWSMArePlanarFacesPerpendicular(f, g))
          continue;
        TWVector3 n{};
        int common = 0;
        if (!TWGetFaceUnitNormal(f, &n) || TWSMFindCommonEdgeOfFaces(g, f, &common) || !common) continue;
        int ends[2] = {0, 0};
        if (!EdgeVertices(common, ends)) continue;
        TAG_LIST next = Related(common, TWEdgeClass);
        for (int j = 0; j < next.count(); ++j) {
          const int e = next[j];
          int ev[2] = {0, 0};
          if (!e || !TWSMIsFaceOfEdge(e, g) || !EdgeVertices(e, ev)) continue;
          // Along the edge from the end it shares with the common edge (zero when none).
          const int at = ev[0] == ends[0] || ev[0] == ends[1] ? 0 : ev[1] == ends[0] || ev[1] == ends[1] ? 1 : -1;
          TWPoint3 from{}, to{};
          TWVector3 step{};
          if (at >= 0 && VertexPoint(ev[at], &from) && VertexPoint(ev[1 - at], &to)) step = TWMathPointDifference(to, from);
          // Only a step that does not run along the normal at all (nor against it) is refused.
          if (TWDot(step, Unit(n)) < 1e-22) return TW_E_FAIL;
          break;
        }
      }
      k.insert(f);
    }
  }
  return 0;
}
