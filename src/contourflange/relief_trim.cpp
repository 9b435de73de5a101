#include "contourflange/relief_trim.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "contourflange/corner_relief.h"
#include "contourflange/profile_checks.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tolerances.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/sm_distances.h"
#include "sheetmetal/temp_index_attribute.h"
#include "unfold/rebend_driver.h"
#include "unfold/unbend_driver.h"

namespace {

// The naming copies of the flange's face markers, as the per-edge builder leaves them.
enum NamingIndex : int {
  kMarkedLayer = 10235,
  kOtherLayer = 10236,
  kStartSide = 10237,
  kFarSide = 10238,
  kCapAlong = 10239,
  kCapAgainst = 10240,
};
// Where the first vertex is looked for: farther than any part.
constexpr double kFarAway = 100000.0;
// The replacement sheet reaches this far over the relief face's surface in each parameter.
constexpr double kSheetReach = 1000.0;
// Side faces beside matching edges face the same way: well within 45 degrees for straight
// edges, anywhere in front for curved ones.
constexpr double kStraightEdgeMatch = 0.717;
// The tokens the face replacement is asked with (surface fit and check level of the kernel).
constexpr int kCheckFaces = 18341;
constexpr int kReplaceToken = 23350;
// A length: how far the new surface may lie from the edges it keeps.
constexpr double kReplaceTolerance = tw::kKernelFitTolerance;
// The rebend runs under this compute version whatever the feature's.
constexpr unsigned kRebendVersion = 2;

bool OnLayer(int face) { return TWSMHasSMBendAttribute(face, nullptr) || TWSMHasSMFaceAttribute(face, nullptr); }

std::vector<int> FacesOf(int entity, bool *ok) { return TWTopologyOf(entity, TWFaceClass, ok); }

bool UnitNormalAt(int face, const double at[3], TWVector3 *n) {
  double v[3];
  if (!TWGetFaceNormalAtPoint(face, at, v)) return false;
  *n = TWUnitOrUnchanged(TWVectorFrom(v));
  return true;
}

// The relief edge at the vertex: an edge of a layer face whose face across is a relief face (an
// edge marked as relief itself ends the search). Its relief face goes to *relief.
int ReliefEdgeAt(int vertex, int *relief) {
  *relief = 0;
  int n = 0;
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<QZ_logical_t> senses;
  if (QZ_VERTEX_ask_oriented_edges(vertex, &n, edges.out(), senses.out()) != QZ_ERROR_no_errors) return 0;
  int found = 0;
  for (int i = 0; i < n; ++i) {
    const int layer = TWSMGetLayerFaceOfEdge(edges[i]);
    const int across = layer ? TWSMGetOtherFaceOfEdge(edges[i], layer) : 0;
    if (!across || !TWSMHasTemporarySMAttributeValue(across, kTWSMCornerReliefMarker)) continue;
    found = edges[i];
    *relief = across;
    if (TWSMHasTemporarySMAttributeValue(edges[i], kTWSMCornerReliefMarker)) break;
  }
  return found;
}

// The edge that stays put while the flange is unbent: a straight edge at the vertex where a bend
// meets a side face.
int StationaryEdgeAt(int vertex) {
  TAG_LIST edges;
  if (!query_topology(vertex, TWEdgeClass, &edges)) return 0;
  for (int e : edges.to_vector()) {
    if (!e || !TWVYIsLinearEdge(e) || !TWSMIsThicknessEdge(e)) continue;
    const int layer = TWSMGetLayerFaceOfEdge(e);
    if (layer && TWSMHasSMBendAttribute(layer, nullptr)) return e;
  }
  return 0;
}

// The faces beside the flat flange's layer-1 faces that look back against `t`.
int FacesLookingBack(int body, const TWVector3 &t, std::vector<int> *out, TAG_LIST *bends) {
  bool ok = true;
  for (int y : FacesOf(body, &ok)) {
    int layer = 0;
    if (!OnLayer(y)) continue;
    if (TWSMGetSMLayer(y, &layer) < 0) return TW_E_FAIL;
    if (layer != 1) continue;
    if (TWSMHasSMBendAttribute(y, nullptr)) bends->add(y);
    for (int x : FacesOf(y, &ok)) {
      int common = 0;
      double m[3];
      TWVector3 n{};
      if (TWSMFindCommonEdgeOfFaces(y, x, &common) < 0 || !common || TWSMGetEdgeMidPoint(common, m) != 0 ||
          !UnitNormalAt(x, m, &n))
        return TW_E_FAIL;
      // A face looks back along the flange when its normal has more than this against the run.
      if (TWDot(n, -t) > tw::kPointTolerance && std::find(out->begin(), out->end(), x) == out->end()) out->push_back(x);
    }
    if (!ok) return TW_E_FAIL;
  }
  return ok ? TW_OK : TW_E_FAIL;
}

}  // namespace

int TWSMReplaceFacesWithSurfaceOf(const std::vector<int> &faces, int relief) {
  QZ_tag_t surf = 0;
  QZ_logical_t orientation = QZ_LOGICAL_true;
  if (QZ_FACE_ask_oriented_surf(relief, &surf, &orientation) != QZ_ERROR_no_errors || !surf) return TW_E_FAIL;
  const QZ_UVBOX_t box{{-kSheetReach, -kSheetReach, kSheetReach, kSheetReach}};
  CTWScratchBody sheet;
  if (QZ_SURF_make_sheet_body(surf, &box, sheet.Out()) != QZ_ERROR_no_errors || !sheet) return TW_E_FAIL;
  const std::vector<QZ_tag_t> tags(faces.begin(), faces.end());
  const QZ_FACE_replace_with_sheet_o_t options{2, kReplaceTolerance, kCheckFaces, kReplaceToken};
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
  if (TW_QZ_FACE_replace_with_sheet(static_cast<int>(tags.size()), tags.data(), sheet.Get(), &options,
                                    tracking.Out(), results.Out()) != 0)
    return TW_E_FAIL;
  const int status = results->status;
  if (status == QZ_local_status_ok_c || status == QZ_local_status_nocheck_c) return TW_OK;
  std::vector<QZ_tag_t> surfs;
  for (size_t i = 0; i < tags.size(); ++i) {
    QZ_tag_t copy = 0;
    if (QZ_ENTITY_copy(surf, &copy) != QZ_ERROR_no_errors) {
      for (QZ_tag_t s : surfs) TWDeleteScratch(s);
      return TW_E_FAIL;
    }
    surfs.push_back(copy);
  }
  // Checked: an unchecked replacement can leave a vertex off its edges, and the rebend would then
  // get a flat it cannot fold. A refusal leaves the faces as they were and the copies ours.
  int check = QZ_local_check_failed_c;
  if (QZ_FACE_replace_surfs(static_cast<int>(tags.size()), tags.data(), surfs.data(), kReplaceTolerance,
                            QZ_LOGICAL_true, &check) != QZ_ERROR_no_errors ||
      check != QZ_local_check_ok_c) {
    for (QZ_tag_t s : surfs) TWDeleteScratch(s);
    return TW_E_FAIL;
  }
  return TW_OK;
}

namespace {

// The naming copies of the face markers put back on the trimmed flange.
int RemarkFaces(int body, int flangeFace, bool markedIsLayerOne, const TWVector3 &t, const double at[3],
                int savedCopy) {
  bool ok = true;
  for (int f : FacesOf(body, &ok)) {
    int value = 0;
    if (OnLayer(f)) {
      int layer = 0;
      if (TWSMGetSMLayer(f, &layer) < 0) return TW_E_FAIL;
      const bool marked = (layer == 1) == markedIsLayerOne;
      value = marked ? kMarkedLayer : kOtherLayer;
      if (marked) (void)TWSMTransferFlangeEdgeNames(f, savedCopy);  // it answers 0 whatever it carried
    } else {
      TWVector3 n{};
      if (!UnitNormalAt(f, at, &n)) return TW_E_FAIL;
      const double along = TWDot(t, n);
      if (std::fabs(along) < tw::kPointTolerance) value = f == flangeFace ? kStartSide : kFarSide;
      else value = along > 0 ? kCapAlong : kCapAgainst;
    }
    if (const int st = TWSMPutTemporarySMIndexAttribute(f, value); st != 0) return st < 0 ? st : TW_E_FAIL;
  }
  return ok ? TW_OK : TW_E_FAIL;
}

}  // namespace

int TWSMTransferFlangeEdgeNames(int face, int savedCopy) {
  TWSMID id{};
  TAG_LIST twins;
  if (TWSMGetSMID(face, &id) < 0 || !TWSMConvertIDtoFace(savedCopy, id, &twins) || twins.valid_count() == 0)
    return TW_OK;
  int source = 0;
  for (int f : twins.to_vector())
    if (!source && f) source = f;
  TAG_LIST mine, theirs;
  if (!query_topology(face, TWEdgeClass, &mine) || !query_topology(source, TWEdgeClass, &theirs)) return TW_OK;
  // The side face across an edge, with its normal at the edge's middle; false for a layer face.
  auto sideNormal = [](int edge, int onFace, TWVector3 *n, bool *isSide) {
    *isSide = false;
    const int other = TWSMGetOtherFaceOfEdge(edge, onFace);
    if (!other || OnLayer(other)) return true;
    double m[3];
    if (TWSMGetEdgeMidPoint(edge, m) != 0 || !UnitNormalAt(other, m, n)) return false;
    *isSide = true;
    return true;
  };
  for (int b : theirs.to_vector()) {
    TWVector3 nc{};
    bool side = false;
    if (!b || !sideNormal(b, source, &nc, &side)) return TW_OK;
    if (!side) continue;
    int match = 0;
    for (int a : mine.to_vector()) {
      TWVector3 ne{};
      bool aSide = false;
      if (!a || !sideNormal(a, face, &ne, &aSide)) return TW_OK;
      const double threshold = TWVYIsLinearEdge(a) ? kStraightEdgeMatch : 0.0;
      if (aSide && TWDot(nc, ne) > threshold) {
        match = a;
        break;
      }
    }
    if (!match) continue;
    if (KrMSMHasAttributeValue(b, TWSMProfileBlendArc)) {
      if (KrMSMPutAttribute(match, TWSMProfileBlendArc) < 0) return TW_OK;
    } else if (KrMMNKRCopyMonikerAttribsFromEntityToEntity(b, match, 0) < 0) {
      return TW_OK;
    }
  }
  return TW_OK;
}

int TWSMTrimFlangeEndToRelief(int *flangeBody, int /*partBody*/, int *flangeFace, int partFace, int reliefVertex,
                              double thickness, int recomputeContext, int featureType, unsigned /*computeVersion*/) {
  if (!flangeBody || !flangeFace) return TW_E_INVALIDARG;
  double pv[3];
  if (TWGetVertexPoint(reliefVertex, pv) != 0) return TW_E_FAIL;
  int relief = 0;
  if (!ReliefEdgeAt(reliefVertex, &relief) || !relief) return TW_E_FAIL;
  double nR[3];
  if (!TWGetFaceNormalAtPoint(relief, nullptr, nR)) return TW_E_FAIL;

  // The flange face's corner nearest the relief vertex, and the edge there that holds still.
  TWKernelArray<QZ_tag_t> vertices;
  if (QZ_FACE_ask_vertices(*flangeFace, vertices.count_out(), vertices.out()) != QZ_ERROR_no_errors)
    return TW_E_FAIL;
  int w = 0;
  double nearest = kFarAway;
  for (QZ_tag_t v : vertices.span()) {
    const double d = TWGetMinimumDistance(v, reliefVertex);
    if (d < nearest) nearest = d, w = v;
  }
  if (!w) return TW_OK;
  const int k = StationaryEdgeAt(w);
  double t3[3];
  if (!k || TWSMGetEdgeTangentAwayFromVertex(k, w, t3) != 0) return TW_E_FAIL;
  const TWVector3 t = TWUnitOrUnchanged(TWVectorFrom(t3));

  bool ok = true;
  TAG_LIST bends;
  bool naming = false, markedIsLayerOne = false;
  for (int f : FacesOf(*flangeBody, &ok)) {
    if (!OnLayer(f)) continue;
    int layer = 0;
    if (TWSMGetSMLayer(f, &layer) < 0) return TW_E_FAIL;
    if (layer == 1 && TWSMHasSMBendAttribute(f, nullptr)) bends.add(f);
    if (!naming && TWSMHasTemporarySMIndexAttributeValue(f, kMarkedLayer)) {
      naming = true;
      markedIsLayerOne = layer == 1;
    }
  }
  if (!ok) return TW_E_FAIL;
  CTWScratchBody saved;
  if (naming && QZ_ENTITY_copy(*flangeBody, saved.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;

  if (!TWSMUnbendDriver(flangeBody, k, thickness, &bends, 0, featureType, recomputeContext, 1, nullptr, 1, 0, 0, 0)
           .Success())
    return TW_E_FAIL;
  std::vector<int> lookingBack;
  TAG_LIST refold;
  if (FacesLookingBack(*flangeBody, t, &lookingBack, &refold) != TW_OK) return TW_E_FAIL;
  if (!lookingBack.empty())
    if (const int st = TWSMReplaceFacesWithSurfaceOf(lookingBack, relief); st != TW_OK) return st;
  PartOutcome outcome;
  if (!TWSMRebendBends(&outcome, &refold, thickness, 0, featureType, kRebendVersion, 0, 0, flangeBody, 0, 0).Success())
    return TW_E_FAIL;

  for (int f : FacesOf(*flangeBody, &ok))
    if (!OnLayer(f) && TWSMAreFacesOpposedAndTouching(f, partFace)) *flangeFace = f;
  if (!ok) return TW_E_FAIL;
  if (!naming) return TW_OK;
  return RemarkFaces(*flangeBody, *flangeFace, markedIsLayerOne, t, pv, saved.Get());
}
