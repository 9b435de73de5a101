#include "formed/sheet_conversion.h"

#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "flatpattern/recognition_layers.h"
#include "formed/converted_bends.h"
#include "formed/edge_rip.h"
#include "formed/pending.h"
#include "math/tolerances.h"
#include "moniker/fab_accessors.h"
#include "moniker/material_services.h"
#include "moniker/monikers.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/common_bend_regions.h"
#include "sheetmetal/corner_face_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/other_layer_pick.h"
#include "sheetmetal/recognition_pairing.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal/sync_mode.h"

namespace {

// The rip of the conversion is a slit: its clearance, not the bend radius.
constexpr double kRipClearance = kKrMMinReliefWidth;

bool HasFaceOrBend(int e) { return TWSMHasSMFaceAttribute(e, nullptr) || TWSMHasSMBendAttribute(e, nullptr); }

// Holds the recognise-only flag for the other-layer search while the conversion runs.
class ConvertModeFlag {
 public:
  explicit ConvertModeFlag(int on) { TWConvertToSMModeFlag = on; }
  ~ConvertModeFlag() { TWConvertToSMModeFlag = 0; }
  ConvertModeFlag(const ConvertModeFlag &) = delete;
  ConvertModeFlag &operator=(const ConvertModeFlag &) = delete;
};

// Faces that lie on one surface across an edge (the seams a union of blocks leaves: a wall's outer
// face standing on the base's side face) become one face. Recognition took such a seam for the
// end of a layer face: the walls beyond it stayed sharp and unreported while the conversion
// answered success. The base face's edges and the rip edges are left, so the faces and edges the
// host named keep their tags, and so do the other-layer partners of the rip edges, which the rips
// read. 0 or 0x80004005.
int MergeSeams(int body, int baseFace, const TAG_LIST &ripEdges) {
  bool ok = true;
  std::vector<int> edges;
  const TAG_LIST kept = KrMRipEdgesAndPartners(ripEdges);
  for (int e : TWAskKernelList(QZ_BODY_ask_edges, body, &ok))
    if (!TWSMIsFaceOfEdge(e, baseFace) && kept.find(e) < 0) edges.push_back(e);
  if (!ok) return TW_E_FAIL;
  if (edges.empty()) return TW_OK;
  return QZ_TOPOL_delete_redundant_2(static_cast<int>(edges.size()), edges.data()) ? TW_E_FAIL : TW_OK;
}

void Warn(int *w, int code, bool onlyWhenClear) {
  if (w && (!onlyWhenClear || *w == 0)) *w = code;
}

// A bend face needs a loop of the outer kinds whose first edge has two vertices.
bool HasOuterLoopWithOpenEdge(int face) {
  bool ok = true;
  for (int loop : TWAskKernelList(QZ_FACE_ask_loops, face, &ok)) {
    int type = 0;
    if (QZ_LOOP_ask_type(loop, &type) || (type != QZ_LOOP_type_outer_c && type != QZ_LOOP_type_likely_outer_c))
      continue;
    int fin = 0, edge = 0;
    QZ_tag_t vertices[2] = {0, 0};
    if (QZ_LOOP_ask_first_fin(loop, &fin) || QZ_FIN_ask_edge(fin, &edge) || QZ_EDGE_ask_vertices(edge, vertices))
      continue;
    if (vertices[0] && vertices[1] && vertices[0] != vertices[1]) return true;
  }
  return false;
}

// The first neighbour of the layer that the face borders, by its kind of attribute; its common
// edge lies in an inner loop of the neighbour when the face is the wall of a hole.
bool IsHoleWall(int face, const std::vector<int> &neighbours) {
  int chosen = 0;
  for (int pass = 0; pass < 4 && !chosen; ++pass) {
    const int wantLayer = pass < 2 ? 1 : 2;
    for (int n : neighbours) {
      const bool faceOrBend = HasFaceOrBend(n);
      if ((pass % 2 == 0) != faceOrBend) continue;
      if (!faceOrBend && !TWSMHasSMDeformFaceAttribute(n, nullptr)) continue;
      int layer = 0;
      if (TWSMGetSMLayer(n, &layer) >= 0 && layer == wantLayer) {
        chosen = n;
        break;
      }
    }
  }
  if (!chosen) return false;
  bool ok = true;
  for (int edge : TWAskKernelList(QZ_FACE_ask_edges, face, &ok)) {
    if (!TWSMEdgeHasFace(edge, chosen)) continue;
    int fin = 0, loop = 0, type = 0;
    if (TWSMGetFinOfEdgeOnFace(edge, chosen, &fin) != TW_OK || QZ_FIN_ask_loop(fin, &loop) ||
        QZ_LOOP_ask_type(loop, &type))
      continue;
    if (type == QZ_LOOP_type_inner_c || type == QZ_LOOP_type_winding_c) return true;
  }
  return false;
}

// Layers 1 and 2 among the attributed neighbours of one kind.
bool BothLayers(const std::vector<int> &neighbours, bool faceOrBend) {
  bool one = false, two = false;
  for (int n : neighbours) {
    if (faceOrBend ? !HasFaceOrBend(n) : !TWSMHasSMDeformFaceAttribute(n, nullptr)) continue;
    int layer = 0;
    if (TWSMGetSMLayer(n, &layer) < 0) continue;
    one = one || layer == 1;
    two = two || layer == 2;
  }
  return one && two;
}

// The body's edges or faces that carry a bend attribute; -1 when they cannot be listed.
int CountBendMarked(TWKernelListEnquiry ask, int body) {
  bool ok = true;
  int n = 0;
  for (int e : TWAskKernelList(ask, body, &ok))
    if (TWSMHasSMBendAttribute(e, nullptr)) ++n;
  return ok ? n : -1;
}

}  // namespace

int KrMCheckConvertedLayers(int body, double thickness, int *warningCode) {
  bool ok = true;
  for (int edge : TWAskKernelList(QZ_BODY_ask_edges, body, &ok))
    if (TWSMHasSMBendAttribute(edge, nullptr) && !TWSMDeleteSMFABAttribute(edge)) return TW_E_FAIL;
  if (!ok) return TW_E_FAIL;
  const std::vector<int> faces = TWAskKernelList(QZ_BODY_ask_faces, body, &ok);
  if (!ok) return TW_E_FAIL;
  for (int face : faces) {
    TAG_LIST near;
    if (!TWSMGetAdjacentFaces(face, &near)) return TW_E_FAIL;
    const std::vector<int> neighbours = near.to_vector();
    const bool isBend = TWSMHasSMBendAttribute(face, nullptr) != 0;
    if (isBend || TWSMHasSMFaceAttribute(face, nullptr)) {
      int twin = 0;
      TAG_LIST others;
      if (TWSMFindCorrespondingFaceOnOtherLayer(face, &twin) < 0) twin = 0;
      bool keep = twin != 0 && TWSMGetOtherLayerFaces(twin, &others).Success() && others.find(face) >= 0;
      if (keep) {
        TAG_LIST mine;
        int back = 0;
        if (TWSMGetOtherLayerFaces(face, &mine).Success() && mine.valid_count() == 1 &&
            TWSMFindCorrespondingFaceOnOtherLayer(twin, &back) >= 0 && back != face)
          keep = false;
      }
      if (!keep) {
        if (!TWSMDeleteSMFABAttribute(face)) return TW_E_FAIL;
        continue;
      }
      if (isBend) {
        if (!HasOuterLoopWithOpenEdge(face)) Warn(warningCode, kKrMWarnBendConflict, false);
        int layer = 0;
        if (TWSMGetSMLayer(face, &layer) < 0) return TW_E_FAIL;
        for (int n : neighbours) {
          int other = 0;
          if (HasFaceOrBend(n) && TWSMGetSMLayer(n, &other) >= 0 && other != layer) {
            Warn(warningCode, kKrMWarnBendTouchesOtherLayer, false);
            break;
          }
        }
      }
      continue;
    }
    if (TWSMHasSMDeformFaceAttribute(face, nullptr) || TWSMIsThicknessFaceMarked(face)) continue;
    if (BothLayers(neighbours, true) || BothLayers(neighbours, false) || IsHoleWall(face, neighbours)) continue;
    int opposite = 0;
    double distance = 0;
    const bool picked = TWSMPickOtherLayerFaceNew(body, face, &opposite, &distance) && opposite;
    if (!picked && !TWSMIsSyncMode()) {
      bool allHeld = true;
      for (int n : neighbours) {
        int o = 0;
        double t = 0;
        allHeld = allHeld && TWSMPickOtherLayerFaceNew(body, n, &o, &t) && o &&
                  std::fabs(t - thickness) < tw::kMeasuredPointTolerance;
      }
      if (allHeld) continue;
      Warn(warningCode, kKrMWarnPlanarWithoutPartner, true);
      continue;
    }
    if (picked && std::fabs(distance - thickness) < tw::kMeasuredPointTolerance) {
      if (!TWSMPlaceLayerPairAttributes(face, opposite)) return TW_E_FAIL;
      continue;
    }
    if (TWVYIsPlanar(face))
      Warn(warningCode, kKrMWarnPlanarWithoutPartner, true);
    else if (TWSMFaceIsCylinder(face))
      Warn(warningCode, kKrMWarnCylinderWithoutPartner, false);
  }
  return TW_OK;
}

int KrMConvertPartToSheetMetal(int owner, int, int, int featureId, int *warningCode, unsigned computeVersion,
                               int *body, int baseFace, TAG_LIST *ripEdges, int reliefType, double reliefWidth,
                               double reliefDepth, double bendRadius, double neutralFactor, double *thickness,
                               int recognizeOnly) {
  if (!body || !*body || !thickness) {
    std::printf("KrMConvertPartToSheetMetal: non-null pointer parameters inputed.\n");
    return TW_E_FAIL;
  }
  if (TWSMStripSMBendAndFaceAttributes(*body) != 0) return TW_E_FAIL;
  if (!(bendRadius >= kKrMMinimumConvertRadius)) bendRadius = kKrMMinimumConvertRadius;
  const ConvertModeFlag mode(recognizeOnly);
  TAG_LIST noEdges;
  if (const int s = MergeSeams(*body, baseFace, ripEdges ? *ripEdges : noEdges); s < 0) return s;
  int ripStatus = 0;
  const int ripped = KrMRipEdges(owner, featureId, *body, ripEdges ? ripEdges : &noEdges, kRipClearance,
                                 kKrMConvertFeatureType, static_cast<int>(computeVersion), &ripStatus);
  if (ripped < 0) return ripped;
  if (ripStatus == kKrMWarnRipSkipped) Warn(warningCode, kKrMWarnRipSkipped, false);
  int baseBody = 0;
  if (QZ_FACE_ask_body(baseFace, &baseBody) || !baseBody) {
    // Recognition needs the base face's body; without one nothing was converted.
    return TW_E_FAIL;
  }
  *body = baseBody;
  int stopped = 0;
  const KrMRecognitionArgs args{.body = baseBody,
                                .thickness = thickness,
                                .bendRadius = bendRadius,
                                .neutralFactor = neutralFactor,
                                .warningCode = warningCode,
                                .oldRecognition = computeVersion <= 3 ? 1 : 0,
                                .stoppedAtConflict = &stopped};
  int recognised = 1;
  const int walked = KrMRecognizeSheetLayers(args, 0, 0, baseFace, &recognised);
  if (walked < 0) return walked;
  // Past a conflicting bend the walk left faces without layers and sharp edges without bends: the
  // part would be marked sheet metal while it is none (an unripped box's walls, for one).
  if (stopped) return TW_E_FAIL;
  if (!recognizeOnly) {
    const KrMConvertParams params{.owner = owner,
                                  .featureId = featureId,
                                  .warningCode = warningCode,
                                  .computeVersion = computeVersion,
                                  .body = body,
                                  .baseFace = baseFace,
                                  .ripEdges = ripEdges,
                                  .reliefType = reliefType,
                                  .reliefWidth = reliefWidth,
                                  .reliefDepth = reliefDepth,
                                  .bendRadius = bendRadius,
                                  .neutralFactor = neutralFactor,
                                  .thickness = thickness,
                                  .recognizeOnly = recognizeOnly};
    const int sharp = CountBendMarked(QZ_BODY_ask_edges, baseBody);
    if (sharp < 0) return TW_E_FAIL;
    const int built = KrMBuildConvertedBends(&params);
    if (built < 0) return built;
    // Sharp edges recognised as bends and not one bend made: the part would not unfold anywhere.
    if (sharp > 0 && CountBendMarked(QZ_BODY_ask_faces, baseBody) <= 0) return TW_E_FAIL;
  }
  (void)TWSMGlobalRecognizeCommonBendRegions(baseBody);  // ids left as they are when it fails
  const int checked = KrMCheckConvertedLayers(baseBody, *thickness, warningCode);
  if (checked < 0) return checked;
  if (!TWSMPlaceSMPartAttribute(baseBody, *thickness)) return TW_E_FAIL;
  TAG_LIST owned;
  if (KrMMNKRGetAllFacesOfFeatureWithOid(baseBody, featureId, &owned) < 0) return TW_E_FAIL;
  bool ok = true;
  const std::vector<int> faces = TWAskKernelList(QZ_BODY_ask_faces, baseBody, &ok);
  if (!ok) return TW_E_FAIL;
  int result = 0;
  for (int face : faces) {
    if (owned.find(face) >= 0) continue;
    if ((result = KrMMNKRDeleteCIDAttribOnEntity(face)) < 0) return result;
    if ((result = KrMMNKRUpdateFaceMoniker(owner, face, face, featureId, 0, baseBody)) < 0) return result;
  }
  return result;
}
