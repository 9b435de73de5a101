#include "flatpattern/panel_corners.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "flatpattern/pending.h"
#include "moniker/fab_accessors.h"
#include "moniker/panel_markers.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/map_curves.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/sm_queries.h"

namespace {

constexpr int kCloseCornerMergeRole = 1;
constexpr int kMergeMapCurveKind = 7;
constexpr int kNoRipReliefFaces = 901;

std::vector<int> Neighbours(int face, bool *ok) {
  TAG_LIST list;
  *ok = TWSMGetAdjacentFaces(face, &list) != 0;
  return list.to_vector();
}

bool Adjacent(int a, int b) {
  bool ok = false;
  const std::vector<int> n = Neighbours(a, &ok);
  return ok && std::find(n.begin(), n.end(), b) != n.end();
}

// The marked face followed by its coplanar neighbours.
TAG_LIST CornerFaces(int face) {
  TAG_LIST faces;
  faces.add(face);
  bool ok = false;
  for (int n : Neighbours(face, &ok))
    if (TWSMArePlanarFacesCoplanar(face, n)) faces.add(n);
  return faces;
}

// The first layer-1 bend next to the face, 0 when there is none.
int FirstLayerOneBend(int face) {
  bool ok = false;
  for (int n : Neighbours(face, &ok)) {
    int layer = 0;
    if (TWSMHasSMBendAttribute(n, nullptr) && TWSMGetSMLayer(n, &layer) == 0 && layer == 1) return n;
  }
  return 0;
}

bool EqualBendAngles(int faceA, int faceB) {
  int a = 0, b = 0;
  double angleA = 0, angleB = 0;
  const int bendA = FirstLayerOneBend(faceA), bendB = FirstLayerOneBend(faceB);
  return bendA && bendB && TWSMHasSMBendAttribute(bendA, &a) && TWSMHasSMBendAttribute(bendB, &b) &&
         TWSMFABAttrGetBendAngle(&a, &angleA) == 0 && TWSMFABAttrGetBendAngle(&b, &angleB) == 0 &&
         std::fabs(angleA - angleB) < 1e-5;
}

std::vector<int> MarkedFaces(int body, int (*marked)(int), bool *ok) {
  std::vector<int> out;
  for (int f : TWAskKernelList(QZ_BODY_ask_faces, body, ok))
    if (marked(f)) out.push_back(f);
  return out;
}

}  // namespace

int TWSMFillRipReliefCorners(int body, int featureType, unsigned version) {
  TAG_LIST rips;
  const int listed = TWSMGetRipReliefFaces(&body, &rips);
  if (listed == kNoRipReliefFaces) return 0;
  if (listed != 0) return TW_E_FAIL;
  std::vector<int> left;
  for (int i = 0; i < rips.count(); ++i)
    if (rips[i]) left.push_back(rips[i]);
  const std::vector<int> all = left;
  int status = 0;
  for (int c : all) {
    auto self = std::find(left.begin(), left.end(), c);
    if (self == left.end()) continue;
    for (auto d = left.begin(); d != left.end(); ++d) {
      if (*d == c || !Adjacent(c, *d)) continue;
      const int partner = *d;
      left.erase(std::find(left.begin(), left.end(), partner));
      left.erase(std::find(left.begin(), left.end(), c));
      status = TWSMFillCornerWithBlock(partner, c, featureType, version);
      if (status < 0) return TW_E_FAIL;
      break;
    }
  }
  // A rip relief without a partner relief is filled against a neighbour: not built yet.
  return left.empty() ? status : TW_E_FAIL;
}

int TWSMMergeFacesAtMarkedCornerEdges(int body) {
  bool ok = false;
  const std::vector<int> edges = TWAskKernelList(QZ_BODY_ask_edges, body, &ok);
  if (!ok) return TW_E_FAIL;
  std::vector<int> s;
  for (int e : edges) {
    int role = 0, attribute = 0, kind = 0;
    bool marked = TWSMHasCloseCornerAttribute(e, &role) && role == kCloseCornerMergeRole;
    if (!marked && TWSMGetMapCurveAttribute(e, &attribute)) {
      if (TWSMAskMapCurveAttributeKind(attribute, &kind) != 0) return TW_E_FAIL;
      marked = kind == kMergeMapCurveKind;
    }
    if (!marked) continue;
    for (int f : TWAskKernelList(QZ_EDGE_ask_faces, e))
      if (!TWSMIsSheetMetalFace(f) && std::find(s.begin(), s.end(), f) == s.end()) s.push_back(f);
  }
  std::vector<int> w = s;
  for (int c : s) {
    for (int d : w) {
      if (d == c || !Adjacent(c, d)) continue;
      w.erase(std::find(w.begin(), w.end(), c));
      if (TWSMMergeQuadrilateralFaces(c, d, EqualBendAngles(c, d) ? 1 : 0) < 0) return TW_E_FAIL;
      break;
    }
  }
  return 0;
}

void TWSMOptimiseBodyEdgesAndVertices(int body) {
  // Tolerances that cannot be reduced stay as they are.
  for (int e : TWAskKernelList(QZ_BODY_ask_edges, body)) (void)QZ_EDGE_optimise(e);
  for (int v : TWAskKernelList(QZ_BODY_ask_vertices, body)) (void)QZ_VERTEX_optimise(v);
}

int TWSMTreatPanelCornerFaces(int body) {
  bool ok = false;
  const std::vector<int> marked = MarkedFaces(body, TWSMFaceHasPanelCornerAttribute, &ok);
  if (!ok) return TW_E_FAIL;
  for (int face : marked) {
    TAG_LIST faces = CornerFaces(face);
    // Each corner is best effort: one that cannot be closed stays open.
    if (TWSMClassifyPanelCorner(&faces) == 2) (void)TWSMMergeDoglegFace(face);
    else (void)TWSMCloseCornerGapByOffset(&faces);
  }
  if (!marked.empty()) TWSMOptimiseBodyEdgesAndVertices(body);
  return 0;
}

int TWSMTreatPanelCornerDoglegFaces(int body) {
  bool ok = false;
  const std::vector<int> marked = MarkedFaces(body, TWSMFaceHasPanelCornerDoglegAttribute, &ok);
  if (!ok) return TW_E_FAIL;
  QZ_tag_t partition = 0;
  int status = 0;
  for (int face : marked) {
    TAG_LIST faces = CornerFaces(face);
    const int kind = TWSMClassifyPanelCorner(&faces);
    if (kind == 2) {
      (void)TWSMMergeDoglegFace(face);  // best effort, as the other corners
    } else if (kind == 1) {
      QZ_tag_t mark = 0;
      if (QZ_ENTITY_ask_partition(body, &partition) != QZ_ERROR_no_errors ||
          QZ_PARTITION_make_pmark(partition, &mark) != QZ_ERROR_no_errors)
        return TW_E_FAIL;
      status = TWSMFillPanelCornerWithPrism(&faces);
      if (status < 0) {
        (void)QZ_PMARK_goto(mark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        status = TWSMCloseCornerByOffset(&faces);
      }
      (void)QZ_PMARK_delete(mark);  // the corner is settled either way
    } else {
      (void)TWSMCloseCornerGapByOffset(&faces);
    }
  }
  if (!marked.empty()) TWSMOptimiseBodyEdgesAndVertices(body);
  return status;
}

int TWSMTreatPanelCornersOnFlat(int body, int featureType, unsigned version) {
  // The first three passes are best effort; the dogleg pass decides.
  (void)TWSMFillRipReliefCorners(body, featureType, version);
  (void)TWSMMergeFacesAtMarkedCornerEdges(body);
  (void)TWSMTreatPanelCornerFaces(body);
  return TWSMTreatPanelCornerDoglegFaces(body);
}
