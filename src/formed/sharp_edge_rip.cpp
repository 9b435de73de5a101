#include "formed/sharp_edge_rip.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/sweep_output.h"
#include "formed/edge_rip.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/model_checks.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/close_corner_roles.h"
#include "sheetmetal/corner_block_body.h"
#include "sheetmetal/corner_classification.h"
#include "sheetmetal/corner_patch_body.h"
#include "sheetmetal/corner_solids.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/other_layer_pick.h"
#include "sheetmetal/planar_sheets.h"
#include "sheetmetal/temp_index_attribute.h"

namespace {

constexpr int kConvex = 2;
constexpr int kConcave = 3;
// Walls meeting flat or folded back on themselves within this angle cannot be ripped.
constexpr double kWallAngle = tw::kPointTolerance;
// Beyond the edge the tool reaches this many thicknesses, so that the corner sections trim it.
constexpr double kToolReach = 10.0;
// Wall normals this close to square let a kind-6 end take the second wall's section.
constexpr double kSquareWalls = tw::kPointTolerance;

bool FinIsPositive(int edge, int face) {
  int fin = 0;
  QZ_logical_t positive = QZ_LOGICAL_false;
  return !TWSMGetFinOfEdgeOnFace(edge, face, &fin) && !QZ_FIN_is_positive(fin, &positive) && positive;
}

// The oriented surface of a face and the section sense that keeps the side behind the face.
struct Section {
  int surf = 0;
  int fence = QZ_section_keep_both_c;
};
bool SectionBehind(int face, Section *s) {
  QZ_logical_t along = QZ_LOGICAL_true;
  if (QZ_FACE_ask_oriented_surf(face, &s->surf, &along)) return false;
  s->fence = along ? QZ_section_keep_back_c : QZ_section_keep_front_c;
  return true;
}
// The third face at an end of the rip edge: a plane keeps the edge's side, whichever way the face
// looks (a cap looks away from the edge, a floor of another thickness towards it); other
// surfaces keep the side behind the face.
bool SectionOnEdgeSide(int face, int edge, Section *s) {
  if (!SectionBehind(face, s)) return false;
  QZ_class_t klass = 0;
  QZ_PLANE_sf_t plane{};
  TWPoint3 p0, p1;
  if (QZ_ENTITY_ask_class(s->surf, &klass)) return false;
  if (klass != QZ_CLASS_plane) return true;
  if (QZ_PLANE_ask(s->surf, &plane) || !TWSMGetEdgeVertexPoints(edge, &p0, &p1)) return false;
  const TWPoint3 mid = p0 + 0.5 * (p1 - p0);
  const double side = TWDot(mid - TWPointFrom(plane.basis_set.location.coord), TWVectorFrom(plane.basis_set.axis.coord));
  s->fence = side > 0.0 ? QZ_section_keep_front_c : QZ_section_keep_back_c;
  return true;
}
// The same for a block face whose side towards the rip is kept.
bool SectionInFront(int face, Section *s) {
  QZ_logical_t along = QZ_LOGICAL_true;
  if (QZ_FACE_ask_oriented_surf(face, &s->surf, &along)) return false;
  s->fence = along ? QZ_section_keep_front_c : QZ_section_keep_back_c;
  return true;
}

int MarkPatchFaces(int patch, int body, int namingOwner, int namingId) {
  TAG_LIST faces;
  if (!query_topology(patch, TWFaceClass, &faces)) return TW_E_FAIL;
  for (int i = 0; i < faces.count(); ++i)
    if (TWSMHasCloseCornerRole12(faces[i]))
      if (const int s = KrMRegisterRipBindData(faces[i], namingId, body, kKrMRipPatchKind, namingOwner); s < 0) return s;
  return TW_OK;
}

// The rip's state across its two ends.
struct SharpRip {
  int body = 0, ripEdge = 0, A = 0, B = 0, oA = 0, oB = 0;
  // Each end's corner kind and third face, start first.
  int kinds[2] = {0, 0}, thirds[2] = {0, 0};
  double t = 0, c = 0;
  int featureType = 0, computeVersion = 0, namingOwner = 0, namingId = 0;
  TWVector3 d{};
  CTWScratchBody tool;
  std::vector<CTWScratchBody> blocks, patches;
};

// The tool cut by the section surface, keeping the fence's side: the first kept piece becomes the
// tool, the kept pieces stay in *cut. Their count, 0 on a failure or when nothing is kept.
int CutTool(SharpRip &r, const Section &section, CTWResultRecord<QZ_section_r_t, QZ_section_r_f> *cut,
            const QZ_tag_t **pieces) {
  if (TWSMSectionWithSurface(r.tool.Get(), section.surf, section.fence, cut->Out()) ||
      (*cut)->status == QZ_section_result_failed_c)
    return 0;
  const bool front = section.fence == QZ_section_keep_front_c;
  const int kept = front ? (*cut)->n_front : (*cut)->n_back;
  *pieces = front ? (*cut)->front : (*cut)->back;
  if (kept < 1) return 0;
  if ((*pieces)[0] != r.tool.Get()) (void)r.tool.Release(), r.tool.Reset((*pieces)[0]);
  return kept;
}

// Treats one end of the rip edge: a corner piece, or the section by the face there. 0 or negative.
int TreatEnd(SharpRip &r, int vertex, bool atStart) {
  int kind = 0, third = 0, fourth = 0;
  if (!TWSMClassifyCornerAtEdge(0, vertex, r.ripEdge, r.A, r.B, &kind, &third, &fourth)) return TW_E_FAIL;
  r.kinds[atStart ? 0 : 1] = kind;
  r.thirds[atStart ? 0 : 1] = third;
  const unsigned version = static_cast<unsigned>(r.computeVersion);
  int block = 0, patch = 0;
  switch (kind) {
    case TWSM_CORNER_PATCH:
      if (!TWSMBuildCornerPatchBody(r.A, r.B, third, r.c, r.featureType, version, &patch, &block)) return TW_E_FAIL;
      break;
    case TWSM_CORNER_BEND: {
      int bend = third;
      if (!TWSMBuildBendCornerBlock(r.A, r.B, &bend, r.c, r.featureType, version, &block) ||
          !TWSMFitCornerBlockToFaces(r.A, r.B, bend, &block))
        return TW_E_FAIL;
      break;
    }
    case TWSM_CORNER_BLOCK:
      if (!TWSMBuildCornerBlockBody(r.A, r.B, third, r.c, &block)) return TW_E_FAIL;
      break;
    case TWSM_CORNER_TAG:
      if (!TWSMBuildTagToolBody(r.A, r.B, third, fourth, r.c, r.featureType, version, &block)) return TW_E_FAIL;
      break;
    default:
      break;
  }
  Section section;
  if (block) {
    r.blocks.emplace_back(block);
    TW_BODY_save_to_file(block, "cornerblock");
    if (const int s = KrMPutRipIndexOnBodyFaces(block); s < 0) return s;
    const int face = TWSMFaceOfBodyAlong(block, atStart ? r.d : -r.d);
    if (face) {
      if (!SectionInFront(face, &section)) return TW_E_FAIL;
    } else if (kind == TWSM_CORNER_TAG) {
      // Without a face towards the rip the tag tool's far face, moved out by twice the
      // thickness, bounds the tool.
      const int away = TWSMFaceOfBodyAlong(block, atStart ? -r.d : r.d);
      QZ_logical_t along = QZ_LOGICAL_true;
      int surf = 0;
      if (!away || QZ_FACE_ask_oriented_surf(away, &surf, &along)) return TW_E_FAIL;
      CTWScratchEntity moved;
      if (QZ_SURF_offset(surf, along ? 2.0 * r.t : -2.0 * r.t, moved.Out())) return TW_E_FAIL;
      section.surf = moved.Release();
      section.fence = along ? QZ_section_keep_back_c : QZ_section_keep_front_c;
    }
  }
  if (patch) {
    r.patches.emplace_back(patch);
    TW_BODY_save_to_file(patch, "cornerpatch");
    if (const int s = MarkPatchFaces(patch, r.body, r.namingOwner, r.namingId); s < 0) return s;
  }
  if (!block && !patch && !SectionOnEdgeSide(third, r.ripEdge, &section)) return TW_E_FAIL;
  if (!section.surf) return TW_OK;

  QZ_class_t klass = 0;
  if (QZ_ENTITY_ask_class(section.surf, &klass)) return TW_E_FAIL;
  if (klass != QZ_CLASS_plane && klass != QZ_CLASS_cyl) return TW_OK;
  CTWResultRecord<QZ_section_r_t, QZ_section_r_f> cut;
  const QZ_tag_t *pieces = nullptr;
  const int kept = CutTool(r, section, &cut, &pieces);
  if (!kept) return TW_E_FAIL;
  if (kind == TWSM_CORNER_TOUCHING && klass == QZ_CLASS_cyl && kept == 2) {
    // Of two pieces the one nearer the rip edge is the tool.
    if (TWSMGetTopolDistance(pieces[1], r.ripEdge) < TWSMGetTopolDistance(pieces[0], r.ripEdge)) {
      r.tool.Reset(pieces[1]);
    } else {
      TWDeleteScratch(pieces[1]);
    }
  }
  if (kind == TWSM_CORNER_OTHER_THICKNESS) {
    TAG_LIST faces;
    if (!query_topology(r.tool.Get(), TWFaceClass, &faces)) return TW_E_FAIL;
    for (int i = 0; i < faces.count(); ++i) {
      if (const int s = KrMRegisterRipBindData(faces[i], r.namingId, r.body, kKrMRipPatchKind, r.namingOwner); s < 0)
        return s;
    }
  }
  return TW_OK;
}

// An end whose third face is of another thickness keeps the corner on the wall whose outer face
// that face does not run on from: the tool is cut back to the other wall's side, when the other
// end is not such an end and the walls stand square. 0 or negative.
int SectionAtOtherThicknessEnd(SharpRip &r) {
  for (int k = 0; k < 2; ++k) {
    if (r.kinds[k] != TWSM_CORNER_OTHER_THICKNESS || r.kinds[1 - k] == TWSM_CORNER_OTHER_THICKNESS) continue;
    TWVector3 nA, nB;
    if (!TWGetFaceUnitNormal(r.A, &nA) || !TWGetFaceUnitNormal(r.B, &nB)) return TW_E_FAIL;
    if (std::fabs(TWDot(nA, nB)) >= kSquareWalls) return TW_OK;
    const bool nearA = TWSMIsFaceOfEntity(r.thirds[k], r.oA) != 0, nearB = TWSMIsFaceOfEntity(r.thirds[k], r.oB) != 0;
    if (nearA == nearB) return TW_OK;
    Section section;
    if (!SectionInFront(nearA ? r.B : r.A, &section)) return TW_E_FAIL;
    CTWResultRecord<QZ_section_r_t, QZ_section_r_f> cut;
    const QZ_tag_t *pieces = nullptr;
    return CutTool(r, section, &cut, &pieces) ? TW_OK : TW_E_FAIL;
  }
  return TW_OK;
}

}  // namespace

int KrMBuildRipSweep(int ripEdge, int wallA, int wallB, double t, double c, int featureType, int computeVersion,
                     int *tool, int *slotA, int *slotB) {
  if (!tool || !slotA || !slotB) return TW_E_INVALIDARG;
  TWVector3 nA, nB;
  TWPoint3 P0, P1;
  if (!TWGetFaceUnitNormal(wallA, &nA) || !TWGetFaceUnitNormal(wallB, &nB) ||
      !TWSMGetEdgeVertexPoints(ripEdge, &P0, &P1))
    return TW_E_FAIL;
  const TWVector3 d = TWUnitVector(P1 - P0);
  const double length = TWDistance(P0, P1);
  const TWVector3 uA = TWUnitVector(TWCross(nA, d)), uB = TWUnitVector(TWCross(d, nB));
  const double theta = TWSafeAcos(TWDot(nA, nB));
  if (theta < kWallAngle || std::fabs(tw::kPi - theta) < kWallAngle) return TW_E_FAIL;
  const double k1 = c * std::tan(theta / 2), k2 = (c + t) * std::tan(theta / 2);
  const TWPoint3 Q1 = P0 + k1 * uA, Q2 = Q1 - t * nA, Q3 = Q2 - k2 * uA, Q4 = P0 + k1 * uB, Q5 = Q4 - t * nB;
  const TWPoint3 polygon[5] = {Q3, Q2, Q1, Q4, Q5};
  CTWScratchBody sweep;
  if (TWCreatePlanarSheetFromPoints(5, polygon, sweep.Out())) return TW_E_FAIL;
  TAG_LIST sheetFaces;
  TWVector3 n;
  if (!query_topology(sweep.Get(), TWFaceClass, &sheetFaces) || sheetFaces.count() != 1 ||
      !TWGetFaceUnitNormal(sheetFaces[0], &n))
    return TW_E_FAIL;
  if (TWDot(n, d) < 0.0 && QZ_BODY_reverse_orientation(sweep.Get())) return TW_E_FAIL;

  double forward = length, backward = 0.0;
  int otherEdge = 0;
  TWPoint3 o0, o1;
  if (TWSMFindCorrespondingRipEdgeOnOtherLayer(ripEdge, &otherEdge) && otherEdge &&
      TWSMGetEdgeVertexPoints(otherEdge, &o0, &o1)) {
    for (const TWPoint3 &o : {o0, o1}) {
      const double along = TWDot(o - P0, d);
      if (along < 0.0) backward = -along;
      if (along > length) forward = along;
    }
  }
  const unsigned version = static_cast<unsigned>(computeVersion);
  const int thicken = TWGetThickenVersionForFeature(&featureType, &version, 0);
  if (TW_QZ_BODY_thicken_simple_by_version(sweep.Get(), kToolReach * t + forward, kToolReach * t + backward,
                                           tw::kExactOperationTolerance, 0, thicken))
    return TW_E_FAIL;
  TW_BODY_save_to_file(sweep.Get(), "ripsweep");
  TAG_LIST faces;
  if (!query_topology(sweep.Get(), TWFaceClass, &faces)) return TW_E_FAIL;
  int a = 0, b = 0;
  for (int i = 0; i < faces.count(); ++i) {
    TWVector3 m;
    if (!TWGetFaceUnitNormal(faces[i], &m)) continue;
    if (!a && std::fabs(1.0 - TWDot(m, uA)) < tw::kDotTolerance) a = faces[i];
    if (!b && std::fabs(1.0 - TWDot(m, uB)) < tw::kDotTolerance) b = faces[i];
  }
  *slotA = a;
  *slotB = b;
  *tool = sweep.Release();
  return TW_OK;
}

int KrMRipSharpEdge(int edge, double clearance, int namingOwner, int namingId, int featureType, int computeVersion) {
  TAG_LIST faces;
  if (!query_topology(edge, TWFaceClass, &faces) || faces.count() != 2) return TW_E_FAIL;
  int body = 0, other = 0;
  if (QZ_EDGE_ask_body(edge, &body) || QZ_FACE_ask_body(faces[1], &other) || other != body) return TW_E_FAIL;
  int o1 = 0, o2 = 0;
  double t1 = 0, t2 = 0;
  if (!TWSMPickOtherLayerFaceNew(body, faces[0], &o1, &t1) || !TWSMPickOtherLayerFaceNew(body, faces[1], &o2, &t2))
    return TW_E_FAIL;
  if (std::fabs(t1 - t2) > tw::kLengthTolerance) return TW_OK;

  SharpRip r;
  r.body = body;
  r.t = t1;
  r.c = clearance;
  r.featureType = featureType;
  r.computeVersion = computeVersion;
  r.namingOwner = namingOwner;
  r.namingId = namingId;
  int otherEdge = 0, convexity = 0;
  if (TWFindEdgeConvexity(edge, &convexity)) return TW_E_FAIL;
  if (convexity == kConcave) {
    r.ripEdge = edge;
    const bool positive = FinIsPositive(edge, faces[0]);
    r.A = positive ? faces[0] : faces[1];
    r.B = positive ? faces[1] : faces[0];
    r.oA = positive ? o1 : o2;
    r.oB = positive ? o2 : o1;
  } else if (convexity == kConvex) {
    if (!TWSMFindCorrespondingRipEdgeOnOtherLayer(edge, &otherEdge) || !otherEdge) return TW_E_FAIL;
    r.ripEdge = otherEdge;
    const bool positive = FinIsPositive(otherEdge, o1);
    r.A = positive ? o1 : o2;
    r.B = positive ? o2 : o1;
    r.oA = positive ? faces[0] : faces[1];
    r.oB = positive ? faces[1] : faces[0];
  } else {
    return TW_E_FAIL;
  }
  TWPoint3 P0, P1;
  int ends[2] = {0, 0};
  if (!TWSMGetEdgeVertexPoints(r.ripEdge, &P0, &P1) || QZ_EDGE_ask_vertices(r.ripEdge, ends)) return TW_E_FAIL;
  r.d = TWUnitVector(P1 - P0);

  int tool = 0, slotA = 0, slotB = 0;
  if (KrMBuildRipSweep(r.ripEdge, r.A, r.B, r.t, r.c, featureType, computeVersion, &tool, &slotA, &slotB))
    return TW_E_FAIL;
  r.tool.Reset(tool);
  if (slotA)
    if (const int s = KrMRegisterRipBindData(slotA, namingId, body, kKrMRipSlotKindA, namingOwner); s < 0) return s;
  if (slotB)
    if (const int s = KrMRegisterRipBindData(slotB, namingId, body, kKrMRipSlotKindB, namingOwner); s < 0) return s;

  int status = TreatEnd(r, ends[0], true);
  if (status >= 0) status = TreatEnd(r, ends[1], false);
  if (status >= 0) status = SectionAtOtherThicknessEnd(r);
  if (status >= 0) {
    TW_BODY_save_to_file(r.tool.Get(), "ripblock");
    std::vector<QZ_tag_t> tools;
    for (const CTWScratchBody &b : r.blocks) tools.push_back(b.Get());
    tools.push_back(r.tool.Get());
    const QZ_BODY_boolean_o_t options = TWBooleanOptions(QZ_boolean_subtract_c, true, false, tw::kOperationTolerance);
    const unsigned version = static_cast<unsigned>(computeVersion);
    const int booleanVersion = TWGetBooleanVersionForFeature(&featureType, &version, 0);
    int n = 0;
    TWKernelArray<QZ_tag_t> results;
    if (TW_QZ_BODY_boolean_by_version(body, static_cast<int>(tools.size()), tools.data(), &options, booleanVersion, &n,
                                      results.out())) {
      status = TW_E_FAIL;
    } else {
      for (CTWScratchBody &b : r.blocks) (void)b.Release();  // consumed by the subtraction
      (void)r.tool.Release();
      status = KrMBindNewRipFaces(body, namingOwner, namingId);
      for (CTWScratchBody &p : r.patches) {
        if (status < 0) break;
        int patch = p.Release(), target = body;
        if (TW_BODY_boolean(&patch, &target, QZ_boolean_unite_c, nullptr, booleanVersion, nullptr)) {
          p.Reset(patch);
          status = TW_E_FAIL;
        }
      }
    }
  }
  (void)TWSMRemoveAllTemporarySMIndexAttributes(body);  // a part without indexes has nothing to remove
  return status < 0 ? status : TW_OK;
}
