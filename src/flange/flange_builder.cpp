#include "flange/flange_builder.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/vector_values.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/whole_body_operations.h"
#include "flange/bend_relief.h"
#include "flange/bend_relief_wire.h"
#include "flange/end_caps.h"
#include "flange/flange_builder_helpers.h"
#include "flange/flange_offset.h"
#include "flange/flange_plate.h"
#include "flange/legacy_bend.h"
#include "flange/new_bend.h"
#include "flange/plate_face_grouping.h"
#include "sheetmetal/section_solid.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "moniker/sm_transforms.h"
#include "moniker/sync_attributes.h"
#include "moniker/sync_data.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/body_unions.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/flange_edge_points.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/pending.h"
#include "sheetmetal/sm_face_bend.h"

namespace {

constexpr double kLinear = tw::kLinearTolerance;
constexpr double kMinimumRadius = 200 * tw::kLinearTolerance;
constexpr int kPositionOutsideBend = 1;
constexpr int kPositionZeroRadiusLegacy = 2;
constexpr int kPositionNoBaseRelief = 9;
constexpr int kNoOffset = 44;
constexpr int kOffsetReversed = 1;
constexpr int kKernelSheetNotThrough = 547;

// Temporary markers of the build.
constexpr int kPlateCap1 = 10002, kPlateCap2 = 10003, kSideFace = 10004, kAttachFace = 10005, kBaseEdge = 10006;
constexpr int kBaseFace = 10011, kCapFace = 10012, kBaseWhileRelieved = 10022;

bool IsEndCapExtent(int code) { return code == 54 || code == 55 || code == 142; }

TWPoint3 P(const double p[3]) { return TWPoint3{p[0], p[1], p[2]}; }
TWVector3 V(const double v[3]) { return TWVector3{v[0], v[1], v[2]}; }
TWPoint3 Along(TWPoint3 p, double s, const double d[3]) { return TWPoint3{p.x + s * d[0], p.y + s * d[1], p.z + s * d[2]}; }
double Dot3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

TWVector3 Snap(TWVector3 v) {
  TWDirection3 d{};
  TWSMGetSnappedUnitVector(&d, &v);
  return TWVector3{d.x, d.y, d.z};
}
TWVector3 Diff(TWPoint3 a, TWPoint3 b) { return TWVector3{a.x - b.x, a.y - b.y, a.z - b.z}; }

// The faces of the body carrying the marker.
bool Marked(int body, int marker, std::vector<int> *faces) {
  TAG_LIST found;
  if (KrMSMFindAttributeWithThisId(body, marker, &found) != TW_OK) return false;
  *faces = found.to_vector();
  return true;
}
bool OneMarked(int body, int marker, int *face) {
  std::vector<int> faces;
  if (!Marked(body, marker, &faces) || faces.size() != 1) return false;
  *face = faces[0];
  return true;
}

int FirstCommonEdge(int a, int b, bool *queryRan = nullptr) {
  TAG_LIST edges;
  const bool ran = TWSMGetCommonEdgesOfFaces(a, b, &edges) != 0;
  if (queryRan) *queryRan = ran;
  if (!ran) return 0;
  const std::vector<int> all = edges.to_vector();
  return all.empty() ? 0 : all[0];
}

bool Normal(int face, double n[3]) { return TWGetFaceNormalAtPoint(face, nullptr, n) == 1; }

// The layer direction of a face at the edge it shares with the side face: across the common
// edge for a bend, the normal for a flat.
bool LayerDirection(int face, int sideFace, int edge, double n[3]) {
  if (!TWSMHasSMBendAttribute(face, nullptr)) return Normal(face, n);
  if (!edge) edge = FirstCommonEdge(face, sideFace);
  return edge && TWGetInPlaneDirectionAcrossEdge(edge, n) == 1;
}

// Replaces the entity's temporary marker by the value.
bool Remark(int entity, int value) {
  return KrMSMRemoveAttribute(entity) == TW_OK && KrMSMPutAttribute(entity, value) == TW_OK;
}

bool Exists(int entity) {
  QZ_logical_t is = QZ_LOGICAL_false;
  return entity && QZ_ENTITY_is(entity, &is) == 0 && is == QZ_LOGICAL_true;
}

bool TransformBody(int body, const TWTmat &tmat, double tolerance) {
  QZ_TRANSF_sf_t sf{};
  QZ_tag_t transf = 0;
  if (TWToCorvexTransf(&tmat, &sf) != 0 || QZ_TRANSF_create(&sf, &transf)) return false;
  const bool ok = QZ_BODY_transform(body, transf, tolerance) == 0;
  QZ_ENTITY_delete(1, &transf);
  return ok;
}

// The end-cap cut: subtract with the listed options; one body must remain.
bool CutEndCap(int body, int cap, bool allowDisjoint, bool failOnLocalStatus) {
  QZ_BODY_boolean_o_t o{};
  o.o_t_version = 14;
  o.function = QZ_boolean_subtract_c;
  o.merge_imprinted = QZ_LOGICAL_true;
  o.prune_in_solid = QZ_LOGICAL_false;
  o.prune_in_void = QZ_LOGICAL_false;
  o.fence = QZ_boolean_fence_back_c;
  o.allow_disjoint = allowDisjoint ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  o.selective_merge = QZ_LOGICAL_false;
  o.check_fa = QZ_boolean_check_fa_yes_c;
  o.default_tol = 1e-5;
  o.max_tol = 0.0;
  o.tracking = QZ_LOGICAL_false;
  o.imprint_complete_targ = 22780;
  o.imprint_complete_tool = 22780;
  o.blend_repair_targ = 22832;
  o.blend_repair_tool = 22832;
  o.nm_edge_repair = 22922;
  o.empty_result = 23160;
  o.sheet_mode = 23470;
  o.repair_tol = 1e-5;
  o.repair_mode = 23540;
  const QZ_tag_t tools[1] = {cap};
  QZ_TOPOL_track_r_t tracking{};
  QZ_boolean_r_t results{};
  const int err = TW_QZ_BODY_boolean_2(body, 1, tools, &o, &tracking, &results);
  const bool ok = err == 0 && results.n_bodies <= 1 && !(failOnLocalStatus && results.result == 21653);
  const bool freed = QZ_boolean_r_f(&results) == 0 && QZ_TOPOL_track_r_f(&tracking) == 0;
  return ok && freed;
}

int RegionCount(int body) {
  int n = 0;
  TWKernelArray<QZ_tag_t> regions;
  return QZ_BODY_ask_regions(body, &n, regions.out()) ? 0 : n;
}

// Empty no-merge marks on the bend body's straight edges at the ends of the bend line, so that
// the union keeps the bend's side walls apart from their neighbours.
void MarkNoMergeAtBendEnds(int bend, TWPoint3 P1b, TWPoint3 P2b) {
  QZ_tag_t def = 0;
  if (QZ_ATTDEF_find(tw::kNoMergeAttributeName, &def) || !def) return;
  TAG_LIST edges;
  if (!query_topology(bend, TWEdgeClass, &edges)) return;
  for (int edge : edges.to_vector()) {
    int n = 0;
    TWKernelArray<QZ_tag_t> faces;
    if (QZ_EDGE_ask_faces(edge, &n, faces.out())) continue;
    bool onCylinder = false;
    for (int i = 0; i < n; ++i) {
      QZ_tag_t surf = 0;
      QZ_class_t k = 0;
      if (QZ_FACE_ask_surf(faces[i], &surf) == 0 && surf && QZ_ENTITY_ask_class(surf, &k) == 0 && k == QZ_CLASS_cyl)
        onCylinder = true;
    }
    double ends[6];
    if (onCylinder || !TWSMGetEdgeEndPoints(edge, ends)) continue;
    bool atEnd = false;
    for (const double *e : {ends, ends + 3})
      for (TWPoint3 p : {P1b, P2b})
        if (std::fabs(e[0] - p.x) < kLinear && std::fabs(e[1] - p.y) < kLinear && std::fabs(e[2] - p.z) < kLinear)
          atEnd = true;
    QZ_tag_t attrib = 0;
    if (atEnd) (void)QZ_ATTRIB_create_empty(edge, def, &attrib);
  }
}

// Sizes beyond this are no sheet-metal part: refused before any kernel call meets them.
constexpr double kAbsurdSize = 1e6;

// Finite values and sizes the kernel can hold; a sheet has a thickness.
bool IsSaneRequest(const TWSMFlangeRequest &r) {
  for (double v : {r.thickness, r.bendRadius, r.neutralFactor, r.bendAngle, r.reliefWidth, r.reliefDepth, r.offset})
    if (!std::isfinite(v)) return false;
  for (double v : {r.thickness, r.bendRadius, r.reliefWidth, r.reliefDepth, r.offset})
    if (std::fabs(v) > kAbsurdSize) return false;
  return r.thickness > kLinear && r.bendRadius >= 0.0;
}

class FlangeBuild {
 public:
  explicit FlangeBuild(const TWSMBuildFlangeArgs &a)
      : body_(a.body), r_(a.request), featureType_(a.featureType), firstTag_(a.firstNamingTag), sync_(a.syncData) {}

  int Run() {
    int status = Build();
    // Undo the local frame whatever happened; a frame that cannot be undone would leave the
    // part moved, so it fails the build.
    if (frameApplied_) {
      TWTmat inverse;
      const bool back = TWMathTmatInverse(frame_, &inverse) == 0 && TransformBody(*body_, inverse, 1e-9) &&
                        TransformBody(r_.profile, inverse, 1e-9);
      if (!back && status == 0) status = TW_E_FAIL;
    }
    if (pmark_) (void)QZ_PMARK_delete(pmark_);
    return status;
  }

 private:
  int Build() {
    const bool want = r_.wantSyncData != 0;
    const unsigned cv = r_.computeVersion;
    double gap = 0.0;
    if (!TWSMMeasureProfileGap(r_.edge, r_.sideFace, r_.profile, &gap)) return TW_E_FAIL;
    const bool tangentProfile = std::fabs(gap - std::sin(std::fabs(r_.bendAngle)) * r_.bendRadius) <= kLinear;

    bool newRelief = cv >= 2;
    bool legacy = false;
    const bool zeroRadius = std::fabs(r_.bendRadius - kMinimumRadius) < kLinear;
    const bool extendedFlat = r_.extendRelief && std::fabs(r_.reliefDepth) < kLinear;
    if (cv >= 2 && (r_.positionCode == kPositionNoBaseRelief ||
                    (r_.positionCode == kPositionZeroRadiusLegacy && zeroRadius && !extendedFlat))) {
      legacy = true;
      newRelief = false;
    }

    if (want) {
      QZ_tag_t partition = 0;
      if (QZ_ENTITY_ask_partition(*body_, &partition) == 0 && partition &&
          QZ_PARTITION_make_pmark(partition, &pmark_) != 0)
        pmark_ = 0;
    }

    const int smFace = TWSMFindAnySheetMetalFace(r_.edge);
    if (!smFace) return TW_E_FAIL;
    const bool bendEdge = TWSMHasSMBendAttribute(smFace, nullptr) != 0;
    double nSide[3], nLayer[3];
    if (!Normal(r_.sideFace, nSide)) return TW_E_FAIL;
    if (!(bendEdge ? TWGetInPlaneDirectionAcrossEdge(r_.edge, nLayer) == 1 : Normal(smFace, nLayer)))
      return TW_E_FAIL;
    if (std::fabs(Dot3(nLayer, nSide)) > kLinear) {
      if (!TWSMSquareSideFaceByTaper(*body_, r_.sideFace, r_.edge, firstTag_, r_.secondNamingTag)) return TW_E_FAIL;
      if (!Normal(r_.sideFace, nSide)) return TW_E_FAIL;
    }
    if (!ApplyLocalFrame(smFace, bendEdge, nSide, nLayer)) return TW_E_FAIL;

    const int booleanVersion = TWGetBooleanVersionForFeature(&featureType_, &cv, 0);
    if (r_.offsetCode != kNoOffset) {
      if (r_.offsetCode == kOffsetReversed) r_.offset = -r_.offset;
      const QZ_VECTOR_t shift{{r_.offset * nSide[0], r_.offset * nSide[1], r_.offset * nSide[2]}};
      QZ_tag_t transf = 0;
      if (QZ_TRANSF_create_translation(&shift, &transf)) return TW_E_FAIL;
      const int err = QZ_BODY_transform(r_.profile, transf, kLinear);
      QZ_ENTITY_delete(1, &transf);
      if (err) return TW_E_FAIL;
    }
    double setback = 0.0, developed = 0.0;
    if (!TWSMComputeBendAllowanceAndSetback(r_.bendRadius, r_.neutralFactor, r_.thickness, r_.bendAngle, &setback,
                                            &developed))
      return TW_E_FAIL;

    // Profile ends.
    int open = 0, V1 = 0, V2 = 0;
    if (TWisOpenWire(r_.profile, &open, &V1, &V2) != 0 || !V1 || !V2) return TW_E_FAIL;
    double e1[3], e2[3];
    if (TWGetVertexPoint(V1, e1) != 0 || TWGetVertexPoint(V2, e2) != 0) return TW_E_FAIL;
    TWPoint3 E1 = P(e1), E2 = P(e2);
    const TWVector3 chordRaw = Diff(E2, E1);
    const double chordLength = std::sqrt(TWMathDot(chordRaw, chordRaw));
    if (chordLength <= kLinear) return TW_E_FAIL;
    TWVector3 chord{chordRaw.x / chordLength, chordRaw.y / chordLength, chordRaw.z / chordLength};
    int seg1 = 0, seg2 = 0;
    if (cv >= 1 && (!TWIsVertexAtWireEndWithSegId(V1, &seg1) || !TWIsVertexAtWireEndWithSegId(V2, &seg2)))
      return TW_E_FAIL;

    double nProfile[3];
    if (TWSMGetProfilePlaneNormal(nProfile, nSide, &r_.profile) != 1) return TW_E_FAIL;
    if (TWSMGetBaseTmat(smFace, &baseTmat_) != 0) return TW_E_FAIL;

    // The plate.
    if (TWSMCreateFlangePlateBody(r_.profile, nProfile, nSide, r_.positionCode, r_.thickness, r_.bendAngle, baseTmat_,
                                  setback, &plate_, firstTag_, r_.secondNamingTag, *body_) < 0)
      return TW_E_FAIL;
    int cap1 = 0, cap2 = 0, attach = 0;
    if (!OneMarked(plate_, kPlateCap1, &cap1) || !OneMarked(plate_, kPlateCap2, &cap2)) return TW_E_FAIL;
    double nCap1[3], nAttach[3];
    if (!Normal(cap1, nCap1)) return TW_E_FAIL;
    const int cap = Dot3(nProfile, nCap1) > 0 ? cap1 : cap2;
    if (!OneMarked(plate_, kAttachFace, &attach) || !Normal(attach, nAttach)) return TW_E_FAIL;

    // The base face: the layer face at the edge on the side the flange turns to.
    const int E = TWSMGetOtherFaceOfEdge(r_.edge, r_.sideFace);
    if (!E) return TW_E_FAIL;
    int O = 0;
    {
      TAG_LIST others;
      if (!TWSMGetOtherLayerFaces(E, &others).Success()) return TW_E_FAIL;
      std::vector<int> kept;
      for (int f : others.to_vector()) {
        bool ran = false;
        if (FirstCommonEdge(f, r_.sideFace, &ran)) kept.push_back(f);
        if (!ran) return TW_E_FAIL;
      }
      if (others.to_vector().empty()) return TW_E_FAIL;
      if (kept.size() == 1) O = kept[0];
      else if (TWSMFindOtherLayerFace(E, *body_, &O) != 0) return TW_E_FAIL;
    }
    double nE[3];
    if (!LayerDirection(E, r_.sideFace, 0, nE)) return TW_E_FAIL;
    double test = 0.0;
    if (r_.bendAngle < tw::kPi / 2 - kLinear) {
      double cCap[3], cE[3];
      if (TWSMGetFaceUVBoxCentrePoint(cap, cCap) != 1 || TWSMGetFaceUVBoxCentrePoint(E, cE) != 1) return TW_E_FAIL;
      const double d[3] = {cE[0] - cCap[0], cE[1] - cCap[1], cE[2] - cCap[2]};
      test = Dot3(nE, d);
    } else {
      test = Dot3(nE, nAttach);
    }
    int base = test > 0 ? E : O;
    double nBase[3], nCap[3];
    if (!LayerDirection(base, r_.sideFace, 0, nBase) || !Normal(cap, nCap)) return TW_E_FAIL;
    int baseEdge = FirstCommonEdge(base, r_.sideFace);
    if (!baseEdge) return TW_E_FAIL;
    int sideFace = r_.sideFace;

    if (r_.offsetCode != kNoOffset) {
      double a[3], b[3];
      int fa = 0, fb = 0;
      if (TWSMComputeFlangeEdgePoints(baseEdge, r_.bendRadius, r_.thickness, r_.neutralFactor, r_.bendAngle,
                                      r_.positionCode, r_.extentCode, r_.offsetCode, std::fabs(r_.offset), a, b, &fa,
                                      &fb, 0) < 0)
        return TW_E_FAIL;
      int newEdge = 0, newSide = 0, newBase = 0;
      if (TWSMOffsetFlangeBase(body_, r_.profile, baseEdge, sideFace, a, b, r_.thickness, r_.offsetCode, r_.offset,
                               &newEdge, &newSide, &newBase, r_.secondNamingTag, featureType_, cv, firstTag_, seg1,
                               seg2) < 0)
        return TW_E_FAIL;
      baseEdge = newEdge;
      sideFace = newSide;
      base = newBase;
    }

    const int flangeEdge = FirstCommonEdge(attach, cap);
    if (!flangeEdge) return TW_E_FAIL;
    TWPoint3 F0{}, G0{}, tmp{};
    if (!TWSMGetEdgeVertexPoints(baseEdge, &F0, &tmp) || !TWSMGetEdgeVertexPoints(flangeEdge, &G0, &tmp))
      return TW_E_FAIL;
    double a[3], b[3];
    int fA = 0, fB = 0;
    if (TWSMComputeFlangeEdgePoints(baseEdge, r_.bendRadius, r_.thickness, r_.neutralFactor, r_.bendAngle,
                                    r_.positionCode, r_.extentCode, kNoOffset, 0.0, a, b, &fA, &fB, 0) < 0)
      return TW_E_FAIL;
    const TWPoint3 A = P(a), B = P(b);
    if (TWMathDot(Snap(Diff(E2, E1)), Snap(Diff(B, A))) < 0) {
      std::swap(E1, E2);
      // The ids follow their ends; the chord turns with them, or the bend would name each end
      // face with the other end's id.
      if (cv >= 2) {
        std::swap(seg1, seg2);
        chord = TWVector3{-chord.x, -chord.y, -chord.z};
      }
    }
    int C1 = 0, C2 = 0;
    if (!TWSMClassifyProjectionsOnSegment(A, B, E1, E2, &C1, &C2)) return TW_E_FAIL;

    TWPoint3 M1 = E1, M2 = E2;
    if (std::fabs(r_.bendAngle) > kLinear) {
      double o[3], d[3], m1[3], m2[3];
      if (!TWSMIntersectPlanes(F0, V(nBase), G0, V(nCap), o, d)) return TW_E_FAIL;
      TWProjectPointOntoLine(E1, P(o), V(d), m1);
      TWProjectPointOntoLine(E2, P(o), V(d), m2);
      M1 = P(m1);
      M2 = P(m2);
    }
    double p1[3], p2[3];
    const TWPoint3 P1s = Along(M1, -setback, nSide), P2s = Along(M2, -setback, nSide);
    p1[0] = P1s.x, p1[1] = P1s.y, p1[2] = P1s.z;
    p2[0] = P2s.x, p2[1] = P2s.y, p2[2] = P2s.z;
    TWPoint3 P1b = P1s, P2b = P2s;

    // Base relief.
    TAG_LIST reliefs, discards;
    int baseReliefTool = 0;
    if (r_.positionCode != kPositionNoBaseRelief) {
      if (newRelief) {
        if (TWSMCreateBendReliefWire(*body_, sideFace, base, fA, fB, p1, p2, r_.thickness, &C1, &C2, r_.reliefType,
                                     r_.reliefWidth, r_.reliefDepth, r_.secondNamingTag, 1, 2, &reliefs, 0, &discards,
                                     r_.bendAngle, firstTag_, seg1, seg2, featureType_, cv, static_cast<int>(cv),
                                     r_.wantSyncData, 0, r_.extendRelief, 0) < 0)
          return TW_E_FAIL;
        const std::vector<int> tools = reliefs.to_vector();
        if (!tools.empty()) {
          if (!Remark(base, kBaseWhileRelieved)) return TW_E_FAIL;
          for (int tool : tools) {
            if (want) TWSMReleaseNoMergeEdgesAtTool(*body_, tool);
            int t = tool;
            if (TW_BODY_boolean(&t, body_, QZ_boolean_subtract_c, nullptr, booleanVersion, nullptr) != 0)
              return TW_E_FAIL;
          }
          if (!OneMarked(*body_, kBaseWhileRelieved, &base)) return TW_E_FAIL;
          std::vector<int> sides;
          if (!Marked(*body_, kSideFace, &sides) || sides.empty()) return TW_E_FAIL;
          sideFace = sides[0];
          for (int s : sides) {
            TAG_LIST common;
            if (!TWSMGetCommonEdgesOfFaces(base, s, &common)) return TW_E_FAIL;
            if (common.valid_count() > 0) {
              sideFace = s;
              break;
            }
          }
          TW_BODY_save_to_file(*body_, "newbr");
        }
      } else if (TWSMCreateBendRelief(*body_, sideFace, base, p1, p2, r_.thickness, &C1, &C2, r_.reliefType,
                                      r_.reliefWidth, r_.reliefDepth, r_.secondNamingTag, featureType_, cv, 2,
                                      &reliefs, r_.bendAngle, r_.wantSyncData, firstTag_, 0, 0, seg1, seg2,
                                      r_.extendRelief) < 0) {
        return TW_E_FAIL;
      }
    }
    const bool inside1 = C1 == 1, inside2 = C2 == 1;
    if (fA == 0) P1b = P(p1);
    if (fB == 0) P2b = P(p2);

    // End caps.
    TAG_LIST caps;
    if (IsEndCapExtent(r_.extentCode)) {
      TAG_LIST neighbours;
      if (TWSMGetSMNeighbourEdgesOfFace(base, &neighbours) == TW_OK && neighbours.valid_count() > 0 &&
          TWSMCreateEndCapsOnPlanarFace(*body_, base, sideFace, p1, p2, r_.thickness, r_.secondNamingTag,
                                        r_.extentCode, &caps, firstTag_, 0) < 0)
        return TW_E_FAIL;
    }

    // Feet of the profile ends on the edge line.
    const TWVector3 dE = Snap(Diff(B, A));
    double s1[3], s2[3];
    TWProjectPointOntoLine(E1, A, dE, s1);
    TWProjectPointOntoLine(E2, A, dE, s2);
    TWPoint3 S1 = P(s1), S2 = P(s2);
    if (C1 != 1 && !TWMathPointsEqual(S1, A) && TWMathDot(Snap(Diff(S1, A)), dE) > 0) S1 = A;
    if (C2 != 1 && !TWMathPointsEqual(S2, B) && TWMathDot(Snap(Diff(S2, B)), dE) < 0) S2 = B;

    // Flange relief.
    if (!newRelief) {
      const std::vector<int> tools = reliefs.to_vector();
      if (tools.empty()) {
        if (KrMSMPutAttribute(sideFace, kSideFace) != TW_OK || KrMSMPutAttribute(baseEdge, kBaseEdge) != TW_OK)
          return TW_E_FAIL;
      } else {
        baseReliefTool = tools[0];
      }
    }
    C1 = C2 = 0;
    const TWPoint3 Q1 = Along(M1, -setback, nAttach), Q2 = Along(M2, -setback, nAttach);
    double q1[3] = {Q1.x, Q1.y, Q1.z}, q2[3] = {Q2.x, Q2.y, Q2.z};
    TAG_LIST plateReliefs;
    if (TWSMCreateBendRelief(plate_, attach, cap, q1, q2, r_.thickness, &C1, &C2, r_.reliefType, r_.reliefWidth,
                             r_.reliefDepth, r_.secondNamingTag, featureType_, cv, 3, &plateReliefs, r_.bendAngle,
                             r_.wantSyncData, firstTag_, 0, 0, 0, 0, 0) < 0 &&
        r_.positionCode != kPositionNoBaseRelief)
      return TW_E_FAIL;
    const std::vector<int> plateTools = plateReliefs.to_vector();
    int flangeReliefTool = plateTools.empty() ? 0 : plateTools[0];
    const bool reliefAfterBend = bendEdge || tangentProfile;
    if (!flangeReliefTool || reliefAfterBend) {
      if (KrMSMPutAttribute(attach, kSideFace) != TW_OK || KrMSMPutAttribute(baseEdge, kBaseEdge) != TW_OK)
        return TW_E_FAIL;
    }

    // Marks, and the cuts made before the bend.
    if (!Remark(base, kBaseFace) || !Remark(cap, kCapFace)) return TW_E_FAIL;
    if (baseReliefTool) {
      if (TW_BODY_boolean(&baseReliefTool, body_, QZ_boolean_subtract_c, nullptr, booleanVersion, nullptr) != 0)
        return TW_E_FAIL;
      TW_BODY_save_to_file(*body_, "basebool");
    }
    if (flangeReliefTool && !reliefAfterBend) {
      if (TW_BODY_boolean(&flangeReliefTool, &plate_, QZ_boolean_subtract_c, nullptr, booleanVersion, nullptr) != 0)
        return TW_E_FAIL;
      if (!Exists(plate_)) plate_ = 0;
      else TW_BODY_save_to_file(plate_, "flbool");
    }

    // The bend.
    int bend = 0;
    if (newRelief) {
      bool allowDisjoint = false;
      for (int c : caps.to_vector()) {
        if (RegionCount(c) > 2) {
          (void)TWSMThickenSheetEndCap(&c, featureType_, cv);
          allowDisjoint = true;
        } else if (want) {
          TWSMReleaseNoMergeEdgesAtTool(*body_, c);
        }
        if (!CutEndCap(*body_, c, allowDisjoint, false)) return TW_E_FAIL;
        TW_BODY_save_to_file(*body_, "RelievedBody");
      }
      std::vector<int> bases;
      if (!Marked(*body_, kBaseFace, &bases) || bases.empty()) return TW_E_FAIL;
      const TWSMNewBendArgs args{body_,     plate_,      bases[0],     r_.bendAngle,   r_.bendRadius,
                                 r_.neutralFactor, r_.positionCode, r_.thickness, S1, S2,
                                 P1b,       P2b,         Q1,           Q2,             setback,
                                 developed, chord,       seg1,         seg2,           r_.secondNamingTag,
                                 firstTag_, featureType_, cv,          &bend,          r_.wantSyncData};
      if (TWSMCreateNewBend(args) < 0) return TW_E_FAIL;
      TW_BODY_save_to_file(bend, "newbnd");
    } else {
      std::vector<int> bases;
      if (!Marked(*body_, kBaseFace, &bases) || bases.empty()) return TW_E_FAIL;
      const TWSMLegacyBendArgs args{body_,        &plate_,        bases[0],     tw::kPi - r_.bendAngle,
                                    r_.bendRadius, r_.neutralFactor, r_.positionCode, r_.thickness,
                                    S1,           S2,             P1b,          P2b,
                                    Q1,           Q2,             developed,    chord,
                                    seg1,         seg2,           r_.secondNamingTag, featureType_,
                                    cv,           firstTag_,      legacy ? 1 : 0, &bend};
      if (TWSMCreateLegacyBendGeometry(args) < 0) return TW_E_FAIL;
    }
    if (want && bend) MarkNoMergeAtBendEnds(bend, P1b, P2b);
    if (!newRelief)
      for (int c : caps.to_vector())
        if (!CutEndCap(*body_, c, true, true)) return TW_E_FAIL;

    // Union.
    int clashes = 0;
    if (cv >= 5 && plate_) {
      const QZ_TOPOL_clash_o_t options{2, QZ_LOGICAL_false, QZ_LOGICAL_false, {0, 0, 0, 0}};
      const QZ_tag_t first[1] = {*body_}, second[1] = {plate_};
      TWKernelArray<QZ_clash_t> found;
      if (TW_QZ_TOPOL_clash(1, first, 1, second, &options, &clashes, found.out()) != 0) clashes = 0;
    }
    if (flangeReliefTool && reliefAfterBend && plate_) {
      if (TW_BODY_boolean(&flangeReliefTool, &plate_, QZ_boolean_subtract_c, nullptr, booleanVersion, nullptr) != 0)
        return TW_E_FAIL;
      if (!Exists(plate_)) plate_ = 0;
      else TW_BODY_save_to_file(plate_, "flbool");
    }
    bool bendOnly = false;
    if (plate_) {
      const int err = TW_BODY_boolean(&bend, &plate_, QZ_boolean_unite_c, "Bend", booleanVersion, nullptr);
      if (err == kKernelSheetNotThrough) return TW_E_FLANGE_UNION;
      if (err) return TW_E_FAIL;
    } else {
      plate_ = bend;
      bendOnly = true;
    }
    TAG_LIST plateFaces;
    if (want && plate_ && !query_topology(plate_, TWFaceClass, &plateFaces)) return TW_E_FAIL;
    bool united = false;
    if (cv >= 5 && clashes > 0) {
      const int joined = cv < 7 ? TWSMUniteBodiesAtCoincidentNonSMFaces(*body_, plate_)
                                : TWSMUniteBodiesAtCoincidentCurvedFaces(*body_, plate_);
      united = joined >= 0;
    }
    if (!united) {
      const int err = bendEdge
                          ? TW_BODY_boolean_no_merge(&plate_, body_, QZ_boolean_unite_c, "Flange", booleanVersion, nullptr)
                          : TW_BODY_boolean(&plate_, body_, QZ_boolean_unite_c, "Flange", booleanVersion, nullptr);
      if (err == kKernelSheetNotThrough) {
        if (clashes != 0 || TWSMUniteBodiesAtCoincidentCurvedFaces(*body_, plate_) < 0) return TW_E_FLANGE_UNION;
      } else if (err) {
        return TW_E_FAIL;
      }
    }
    if (TWSMPlaceFlangeBendAttributes(*body_, r_.neutralFactor, baseTmat_, r_.bendAngle) < 0) return TW_E_FAIL;
    if (want) {
      const int status = BuildSyncData(bendOnly, &plateFaces, P1b, P2b, inside1, inside2);
      if (status != 0) return status;
    }
    TW_BODY_save_to_file(*body_, "flange");
    return 0;
  }

  // Snaps near-axis geometry: the body and profile are moved into the frame of the side face and
  // back at the end, so that the build sees exact axes.
  bool ApplyLocalFrame(int smFace, bool bendEdge, double nSide[3], double nLayer[3]) {
    const auto nearAxis = [](const double v[3], double upper) {
      for (int i = 0; i < 3; ++i)
        if (std::fabs(v[i]) > kLinear && std::fabs(v[i]) < upper) return true;
      return false;
    };
    const unsigned cv = r_.computeVersion;
    const bool move = cv >= 3 ? nearAxis(nSide, 1e-5) : (cv >= 2 && nearAxis(nLayer, 1e-7));
    if (!move) return true;
    TWPoint3 start{}, end{};
    if (!TWSMGetEdgeVertexPoints(r_.edge, &start, &end)) return false;
    const TWVector3 x = V(nSide), z = V(nLayer);
    int error = 0;
    const TWTmat frame = TWMathFrameToFrameTmat(start, x, TWMathCross(z, x), TWPoint3{0, 0, 0},
                                                TWVector3{1, 0, 0}, TWVector3{0, 1, 0}, &error);
    if (error) return true;
    if (!TransformBody(*body_, frame, 1e-9)) return false;
    frame_ = frame;
    frameApplied_ = true;
    if (!TransformBody(r_.profile, frame, 1e-9)) return false;
    if (!Normal(r_.sideFace, nSide)) return false;
    if (!bendEdge) return Normal(smFace, nLayer);
    bool ran = false;
    const int common = FirstCommonEdge(smFace, r_.sideFace, &ran);
    if (!ran) return false;
    return !common || TWGetInPlaneDirectionAcrossEdge(common, nLayer) == 1;
  }

  int BuildSyncData(bool bendOnly, TAG_LIST *plateFaces, TWPoint3 P1b, TWPoint3 P2b, bool inside1, bool inside2) {
    if (bendOnly) return TW_E_FLANGE_PLATE_CONSUMED;
    QZ_BODY_check_o_t check{};
    check.o_t_version = 2;
    check.max_faults = 1;
    int nFaults = 0;
    TWKernelArray<QZ_check_fault_t> faults;
    if (QZ_BODY_check(*body_, &check, &nFaults, faults.out()) == 0 && nFaults > 0) {
      if (pmark_) (void)QZ_PMARK_goto(pmark_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
      return TW_E_FLANGE_BAD_BODY;
    }
    if (TWSMSyncSplitBendThicknessFaces(*body_, r_.thickness, nullptr) != 0) return TW_E_FAIL;
    int restored = 0;
    (void)TWSTSMRestoreBendReliefDepth(plateFaces, &restored);
    int L1 = 0, L2 = 0, K1 = 0, K2 = 0;
    TWSMSortFacesByLayer(plateFaces, &L1, &L2, &K1, &K2);
    if (!TWSMHasNoOtherAdjacentBend(K1, K1, K2) || !TWSMHasNoOtherAdjacentBend(K2, K1, K2))
      return TW_E_FLANGE_BAD_BODY;
    TWSMGRLPlateTriple triple;
    if (sync_) sync_->words[TWSMSyncFeatureCodeWord] = TWSMSyncFeatureFlange;
    if (TWSMBendPostBendReliefAttribute(K1, r_.reliefType, r_.reliefWidth, r_.reliefDepth) != 1 ||
        TWSMBendPostBendReliefAttribute(K2, r_.reliefType, r_.reliefWidth, r_.reliefDepth) != 1)
      return TW_E_FAIL;
    triple.plate0.set0 = {K1};
    triple.plate0.set1 = {K2};
    triple.plate0.set2 = {K1, K2};
    triple.plate1.set0 = {L1};
    triple.plate1.set1 = {L2};
    triple.plate1.set2 = {L1, L2};
    int T1 = 0, T2 = 0;
    TWSMFindAdjacentNonThicknessFace(L1, K1, &T1);
    TWSMFindAdjacentNonThicknessFace(L2, K2, &T2);
    if (!T1 || !T2 || !K1 || !K2 || !L1 || !L2) return TW_E_FAIL;
    int layerT1 = 0;
    const bool t1OnLayer2 = TWSMGetSMLayer(T1, &layerT1) == 0 && layerT1 == 2;
    triple.plate2.set0 = {t1OnLayer2 ? T2 : T1};
    triple.plate2.set1 = {t1OnLayer2 ? T1 : T2};
    triple.plate2.set2 = {T1, T2};
    if (sync_) {
      int k = 0;
      TWSMCompareBendRadii(K1, K2, &k);
      const bool exactlyOne = t1OnLayer2 != (r_.positionCode == kPositionOutsideBend);
      triple.plate1.flags |= exactlyOne ? k : 3 - k;
    }
    if (!restored) {
      TWSMFaceSet faces;
      const TWSMPlateFaceGroupRequest request{K1, T1, r_.thickness, r_.extendRelief, r_.reliefType, r_.reliefWidth,
                                              r_.reliefDepth, r_.extentCode, P1b, static_cast<unsigned char>(inside1),
                                              P2b, static_cast<unsigned char>(inside2)};
      (void)TWSMGroupPlateFaces(request, &faces, &triple, sync_);
    } else {
      int count = 0, kind = 0, endFaces[2] = {0, 0}, farFaces[2] = {0, 0}, walls[2] = {0, 0};
      double length1 = 0.0, length2 = 0.0;
      if (TWSMGetBendReliefInfo(K1, &count, &kind, &length1, &length2, endFaces, farFaces, walls) == 0 && count > 0 &&
          kind == r_.reliefType && std::fabs(length2 - r_.reliefWidth) < kLinear &&
          std::fabs(length1 - r_.reliefDepth) < kLinear) {
        for (int i = 0; i < count && i < 2; ++i) {
          TWSMFaceSetRecord record;
          record.kind = r_.reliefType;
          record.width = r_.reliefWidth;
          record.depth = r_.reliefDepth;
          record.firstSideFace = endFaces[i];
          record.secondSideFace = farFaces[i];
          record.reliefFace = walls[i];
          for (int f : {endFaces[i], farFaces[i], walls[i]})
            if (f) record.faces.insert(f);
          triple.records.insert(record);
        }
      }
    }
    if (r_.positionCode == kPositionNoBaseRelief) triple.records.clear();
    if (sync_) sync_->plateTriples.insert(triple);
    return 0;
  }

  int *body_;
  TWSMFlangeRequest r_;
  int featureType_;
  int firstTag_;
  TWSMSyncData *sync_;
  int pmark_ = 0;
  int plate_ = 0;
  TWTmat baseTmat_{};
  TWTmat frame_{};
  bool frameApplied_ = false;
};

}  // namespace

PartOutcome TWSMBuildFlange(const TWSMBuildFlangeArgs &args) {
  if (!args.body || !*args.body || !IsSaneRequest(args.request)) return KrMSetOutcome(TW_E_INVALIDARG);
  FlangeBuild build(args);
  return KrMSetOutcome(build.Run());
}

PartOutcome TWSMCreateFlange(int *body, TWSMFlangeRequest request, TWSMSyncData *syncData) {
  // A radius that is no number must not pass the clamp as the minimum radius.
  if (std::isfinite(request.bendRadius)) request.bendRadius = TWSMClampToMinimumLength(request.bendRadius);
  return TWSMBuildFlange(TWSMBuildFlangeArgs{body, request, kTWSMFlangeFeatureType, 0, syncData});
}
