#include "flange/flange_builder.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/whole_body_operations.h"
#include "featurecore/working_attributes.h"
#include "flange/bend_fill.h"
#include "flange/bend_relief.h"
#include "base/build_steps.h"
#include "flange/bend_relief_wire.h"
#include "flange/end_caps.h"
#include "flange/flange_builder_helpers.h"
#include "flange/flange_offset.h"
#include "flange/flange_plate.h"
#include "flange/legacy_bend.h"
#include "flange/new_bend.h"
#include "flange/plate_face_grouping.h"
#include "flange/relief_edit.h"
#include "flange/relief_recognition.h"
#include "flange/relief_slab.h"
#include "flange/tool_vectors.h"
#include "sheetmetal/section_solid.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/box_overlap.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "moniker/sm_transforms.h"
#include "moniker/sync_attributes.h"
#include "moniker/sync_data.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/bend_numbers.h"
#include "sheetmetal/body_unions.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/flange_edge_points.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/pending.h"
#include "sheetmetal/sm_face_bend.h"

namespace {

constexpr double kMinimumRadius = 200 * tw::kLinearTolerance;
constexpr int kPositionOutsideBend = 1;
constexpr int kPositionZeroRadiusLegacy = 2;
constexpr int kPositionNoBaseRelief = 9;
// Which side of the bend a relief is cut on, for the names of its faces.
constexpr int kSideCodeBase = 2, kSideCodePlate = 3;
constexpr int kOffsetReversed = 1;
constexpr int kKernelSheetNotThrough = 547;
// Sizes up to ten times the boolean's reach count as small features that a union may fold.
constexpr double kSmallFeature = 10 * tw::kPointTolerance;

// Temporary markers of the build.
// Moving the part into its local frame and back must not blur it: far below the modelling
// tolerance.
constexpr double kFrameTolerance = 1e-9;

bool IsEndCapExtent(int code) { return code == 54 || code == 55 || code == 142; }

using flangetools::Snap;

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

// The direction in the faces at the edge, across it.
bool AcrossEdge(int edge, TWVector3 *n) {
  double xyz[3];
  if (TWGetInPlaneDirectionAcrossEdge(edge, xyz) != 1) return false;
  *n = TWVectorFrom(xyz);
  return true;
}

// The layer direction of a face at the edge it shares with the side face: across the common
// edge for a bend, the normal for a flat.
bool LayerDirection(int face, int sideFace, int edge, TWVector3 *n) {
  if (!TWSMHasSMBendAttribute(face, nullptr)) return TWGetFaceUnitNormal(face, n);
  if (!edge) edge = FirstCommonEdge(face, sideFace);
  return edge && AcrossEdge(edge, n);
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
  CTWScratchEntity transf;
  if (TWToCorvexTransf(&tmat, &sf) != 0 || QZ_TRANSF_create(&sf, transf.Out())) return false;
  return QZ_BODY_transform(body, transf.Get(), tolerance) == 0;
}

// The faces of a body; empty when the query fails.
std::vector<int> FacesOf(int body) {
  TWKernelArray<int> faces;
  if (QZ_BODY_ask_faces(body, faces.count_out(), faces.out())) return {};
  return std::vector<int>(faces.get(), faces.get() + faces.count());
}

bool CarriesNoMerge(int edge) {
  QZ_tag_t definition = 0;
  TWKernelArray<int> attributes;
  return QZ_ATTDEF_find(tw::kNoMergeAttributeName, &definition) == 0 && definition &&
         QZ_ENTITY_ask_attribs(edge, definition, attributes.count_out(), attributes.out()) == 0 &&
         attributes.count() > 0;
}

// Joining the plate to the part at coincident faces merges nothing, where uniting them merges
// the pieces of a face the two share: each planar face of the plate that now meets a part face
// on the same plane, facing the same way, across one edge without the no-merge mark, goes into
// that face (which keeps its tag and attributes), so the part has the faces a union gives it.
// False when a kernel step fails.
bool MergePlateFacesIntoCoplanarPartFaces(const std::vector<int> &plateFaces) {
  for (const int f : plateFaces) {
    if (!Exists(f) || !TWVYIsPlanar(f)) continue;
    TWKernelArray<int> edges;
    if (QZ_FACE_ask_edges(f, edges.count_out(), edges.out())) return false;
    for (int i = 0; i < edges.count(); ++i) {
      const int edge = edges[i], other = TWSMGetOtherFaceOfEdge(edge, f);
      if (!other || std::find(plateFaces.begin(), plateFaces.end(), other) != plateFaces.end() ||
          !TWVYIsPlanar(other) || !TWSMArePlanarFacesCoplanar(f, other) || CarriesNoMerge(edge))
        continue;
      TWVector3 nF{}, nOther{};
      TWKernelArray<int> common, fins;
      if (!TWGetFaceUnitNormal(f, &nF) || !TWGetFaceUnitNormal(other, &nOther) || TWDot(nF, nOther) <= 0) continue;
      if (QZ_FACE_find_edges_common(f, other, common.count_out(), common.out()) || common.count() != 1 ||
          QZ_EDGE_ask_fins(edge, fins.count_out(), fins.out()) || fins.count() != 2)
        continue;
      QZ_tag_t finFace = 0;
      QZ_logical_t positive = QZ_LOGICAL_true;
      if (QZ_FIN_ask_face(fins[0], &finFace) || QZ_FIN_is_positive(fins[0], &positive)) return false;
      // The plate's face is the one to go: the positive fin's face when that fin is its.
      const bool plateIsPositive = (finFace == f) == (positive == QZ_LOGICAL_true);
      if (QZ_EDGE_euler_delete_with_face(edge, plateIsPositive ? QZ_LOGICAL_true : QZ_LOGICAL_false)) return false;
      break;
    }
  }
  return true;
}

// The end-cap cut: subtract with the listed options; one body must remain.
bool CutEndCap(int body, int cap, bool allowDisjoint, bool failOnLocalStatus) {
  QZ_BODY_boolean_o_t o = TWBooleanOptions(QZ_boolean_subtract_c, true, allowDisjoint, tw::kPointTolerance);
  o.fence = QZ_boolean_fence_back_c;
  const QZ_tag_t tools[1] = {cap};
  QZ_TOPOL_track_r_t tracking{};
  QZ_boolean_r_t results{};
  const int err = TW_QZ_BODY_boolean_2(body, 1, tools, &o, &tracking, &results);
  const bool ok = err == 0 && results.n_bodies <= 1 && !(failOnLocalStatus && results.result == 21653);
  const bool freed = QZ_boolean_r_f(&results) == 0 && QZ_TOPOL_track_r_f(&tracking) == 0;
  return ok && freed;
}

// Bodies whose boxes stand apart cannot clash. The kernel's clash measures the distance between
// the whole bodies before anything else, at about the cost of a boolean, so the boxes go first.
bool BoxesApart(int a, int b) {
  QZ_BOX_t x{}, y{};
  if (QZ_TOPOL_find_box(a, &x) || QZ_TOPOL_find_box(b, &y)) return false;
  // The kernel's clash reports nothing for bodies farther apart than its own reach (1e-6); this
  // margin lies well beyond it.
  return !TWBoxesMeet(x, y, tw::kPointTolerance);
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
        if (std::fabs(e[0] - p.x) < tw::kLinearTolerance && std::fabs(e[1] - p.y) < tw::kLinearTolerance && std::fabs(e[2] - p.z) < tw::kLinearTolerance)
          atEnd = true;
    // An edge left unmarked may merge with its neighbour; the flange is sound either way.
    if (atEnd) TWPutHintMarker(edge, def);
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
  return r.thickness > tw::kLinearTolerance && r.bendRadius >= 0.0;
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
      const bool back = TWMathTmatInverse(frame_, &inverse) == TW_OK && TransformBody(*body_, inverse, kFrameTolerance) &&
                        TransformBody(r_.profile, inverse, kFrameTolerance);
      if (!back && status == TW_OK) status = TW_E_FAIL;
    }
    // The mark only serves the body check of the sync data; what was built stays.
    mark_.Commit();
    return status;
  }

 private:
  using Step = int (FlangeBuild::*)();

  // The build in the order of its steps; the first step that fails ends it with its status.
  int Build() {
    static constexpr Step kSteps[] = {
        &FlangeBuild::MeasureProfile,   &FlangeBuild::ChooseVariant,     &FlangeBuild::MarkPartition,
        &FlangeBuild::TakeNormals,      &FlangeBuild::SnapToLocalFrame,  &FlangeBuild::OffsetProfile,
        &FlangeBuild::ComputeSetback,   &FlangeBuild::FindProfileEnds,   &FlangeBuild::BuildPlate,
        &FlangeBuild::ChooseBaseFace,   &FlangeBuild::OffsetBase,        &FlangeBuild::PlaceFlangeEdgePoints,
        &FlangeBuild::PlaceBendLine,    &FlangeBuild::CutBaseRelief,     &FlangeBuild::BuildEndCaps,
        &FlangeBuild::DropProfileEnds,  &FlangeBuild::MakeFlangeRelief,  &FlangeBuild::MarkAndCutBeforeBend,
        &FlangeBuild::BuildBend,        &FlangeBuild::MarkBendEnds,      &FlangeBuild::Unite,
        &FlangeBuild::PlaceAttributesAndSyncData};
    return TWRunBuildSteps(*this, kSteps);
  }

  [[nodiscard]] TWSMBendNumbers Bend() const {
    return TWSMBendNumbers{.radius = r_.bendRadius,
                           .thickness = r_.thickness,
                           .neutralFactor = r_.neutralFactor,
                           .angle = r_.bendAngle};
  }

  // The profile's gap to the edge; a profile that meets the edge at the bend's tangent.
  int MeasureProfile() {
    double gap = 0.0;
    if (!TWSMMeasureProfileGap(r_.edge, r_.sideFace, r_.profile, &gap)) return TW_E_FAIL;
    tangentProfile_ = std::fabs(gap - std::sin(std::fabs(r_.bendAngle)) * r_.bendRadius) <= tw::kLinearTolerance;
    return TW_OK;
  }

  // The new relief from compute version 2; the legacy bend where there is no base relief or a
  // sharp bend at position 2.
  int ChooseVariant() {
    newRelief_ = cv_ >= 2;
    const bool zeroRadius = std::fabs(r_.bendRadius - kMinimumRadius) < tw::kLinearTolerance;
    const bool extendedFlat = r_.extendRelief && std::fabs(r_.reliefDepth) < tw::kLinearTolerance;
    if (cv_ >= 2 && (r_.positionCode == kPositionNoBaseRelief ||
                     (r_.positionCode == kPositionZeroRadiusLegacy && zeroRadius && !extendedFlat))) {
      legacy_ = true;
      newRelief_ = false;
    }
    return TW_OK;
  }

  // A failed mark only leaves the sync data's body check without a way back.
  int MarkPartition() {
    if (want_) mark_ = CTWPartitionMark::OnEntity(*body_);
    return TW_OK;
  }

  // The side-face and layer normals, after the side face is squared to the layer.
  int TakeNormals() {
    smFace_ = TWSMFindAnySheetMetalFace(r_.edge);
    if (!smFace_) return TW_E_FAIL;
    bendEdge_ = TWSMHasSMBendAttribute(smFace_, nullptr) != 0;
    if (!TWGetFaceUnitNormal(r_.sideFace, &nSide_)) return TW_E_FAIL;
    if (!(bendEdge_ ? AcrossEdge(r_.edge, &nLayer_) : TWGetFaceUnitNormal(smFace_, &nLayer_))) return TW_E_FAIL;
    if (std::fabs(TWDot(nLayer_, nSide_)) > tw::kLinearTolerance) {
      if (!TWSMSquareSideFaceByTaper(*body_, r_.sideFace, r_.edge, firstTag_, r_.secondNamingTag)) return TW_E_FAIL;
      if (!TWGetFaceUnitNormal(r_.sideFace, &nSide_)) return TW_E_FAIL;
    }
    return TW_OK;
  }

  int SnapToLocalFrame() { return ApplyLocalFrame() ? 0 : TW_E_FAIL; }

  // The profile moved off the side face by the offset, unless there is none.
  int OffsetProfile() {
    booleanVersion_ = TWGetBooleanVersionForFeature(&featureType_, &cv_, 0);
    if (r_.offsetCode == kTWSMOptionNone) return TW_OK;
    if (r_.offsetCode == kOffsetReversed) r_.offset = -r_.offset;
    const QZ_VECTOR_t shift = TWToKernel(r_.offset * nSide_);
    CTWScratchEntity transf;
    if (QZ_TRANSF_create_translation(&shift, transf.Out())) return TW_E_FAIL;
    return QZ_BODY_transform(r_.profile, transf.Get(), tw::kLinearTolerance) ? TW_E_FAIL : TW_OK;
  }

  int ComputeSetback() {
    return TWSMComputeBendAllowanceAndSetback(Bend(), &setback_, &developed_) ? 0 : TW_E_FAIL;
  }

  // The profile's two ends, the chord between them and their segment ids.
  int FindProfileEnds() {
    int open = 0, V1 = 0, V2 = 0;
    if (TWisOpenWire(r_.profile, &open, &V1, &V2) != TW_OK || !V1 || !V2) return TW_E_FAIL;
    double e1[3], e2[3];
    if (TWGetVertexPoint(V1, e1) != TW_OK || TWGetVertexPoint(V2, e2) != TW_OK) return TW_E_FAIL;
    E1_ = TWPointFrom(e1);
    E2_ = TWPointFrom(e2);
    const TWVector3 chord = E2_ - E1_;
    const double chordLength = TWLength(chord);
    if (chordLength <= tw::kLinearTolerance) return TW_E_FAIL;
    chord_ = chord / chordLength;
    if (cv_ >= 1 && (!TWIsVertexAtWireEndWithSegId(V1, &seg1_) || !TWIsVertexAtWireEndWithSegId(V2, &seg2_)))
      return TW_E_FAIL;
    return TW_OK;
  }

  // The flange plate, its cap face (the one the profile normal leaves) and its attach face.
  int BuildPlate() {
    double side[3], profile[3];
    TWWrite(nSide_, side);
    if (TWSMGetProfilePlaneNormal(profile, side, &r_.profile) != 1) return TW_E_FAIL;
    nProfile_ = TWVectorFrom(profile);
    // The plate is swept from the profile along its own normal: a profile outside the flange's
    // plane (one left in the side face's plane for a bend of other than a quarter turn) would
    // give a wall the bend does not reach, so it is refused rather than built malformed.
    const double tilt = TWDot(nProfile_, nSide_);
    if (std::fabs(tilt - std::sin(std::fabs(r_.bendAngle))) > tw::kMeasuredDirectionTolerance) return TW_E_INVALIDARG;
    if (TWSMGetBaseTmat(smFace_, &baseTmat_) != TW_OK) return TW_E_FAIL;
    if (TWSMCreateFlangePlateBody(r_.profile, profile, side, r_.positionCode, r_.thickness, r_.bendAngle,
                                  baseTmat_, setback_, &plate_, firstTag_, r_.secondNamingTag, *body_) < 0)
      return TW_E_FAIL;
    int cap1 = 0, cap2 = 0;
    if (!OneMarked(plate_, TWSMTabCapMarker1, &cap1) || !OneMarked(plate_, TWSMTabCapMarker2, &cap2))
      return TW_E_FAIL;
    TWVector3 nCap1{};
    if (!TWGetFaceUnitNormal(cap1, &nCap1)) return TW_E_FAIL;
    cap_ = TWDot(nProfile_, nCap1) > 0 ? cap1 : cap2;
    if (!OneMarked(plate_, kTWSMFlangeReferenceFallbackMarker, &attach_) || !TWGetFaceUnitNormal(attach_, &nAttach_))
      return TW_E_FAIL;
    return TW_OK;
  }

  // The base face: the layer face at the edge on the side the flange turns to.
  int ChooseBaseFace() {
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
      else if (TWSMFindOtherLayerFace(E, *body_, &O) != TW_OK) return TW_E_FAIL;
    }
    TWVector3 nE{};
    if (!LayerDirection(E, r_.sideFace, 0, &nE)) return TW_E_FAIL;
    double test = 0.0;
    if (r_.bendAngle < tw::kPi / 2 - tw::kLinearTolerance) {
      double cCap[3], cE[3];
      if (TWSMGetFaceUVBoxCentrePoint(cap_, cCap) != 1 || TWSMGetFaceUVBoxCentrePoint(E, cE) != 1) return TW_E_FAIL;
      test = TWDot(nE, TWPointFrom(cE) - TWPointFrom(cCap));
    } else {
      test = TWDot(nE, nAttach_);
    }
    base_ = test > 0 ? E : O;
    if (!LayerDirection(base_, r_.sideFace, 0, &nBase_) || !TWGetFaceUnitNormal(cap_, &nCap_)) return TW_E_FAIL;
    baseEdge_ = FirstCommonEdge(base_, r_.sideFace);
    if (!baseEdge_) return TW_E_FAIL;
    sideFace_ = r_.sideFace;
    return TW_OK;
  }

  // With an offset, the flange stands on the edge, side face and base face the offset makes.
  int OffsetBase() {
    if (r_.offsetCode == kTWSMOptionNone) return TW_OK;
    double a[3], b[3];
    int fa = 0, fb = 0;
    if (TWSMComputeFlangeEdgePoints(baseEdge_, Bend(), r_.positionCode, r_.extentCode, r_.offsetCode,
                                    std::fabs(r_.offset), a, b, &fa, &fb, 0) < 0)
      return TW_E_FAIL;
    int newEdge = 0, newSide = 0, newBase = 0;
    if (TWSMOffsetFlangeBase(body_, r_.profile, baseEdge_, sideFace_, a, b, r_.thickness, r_.offsetCode, r_.offset,
                             &newEdge, &newSide, &newBase, r_.secondNamingTag, featureType_, cv_, firstTag_, seg1_,
                             seg2_) < 0)
      return TW_E_FAIL;
    baseEdge_ = newEdge;
    sideFace_ = newSide;
    base_ = newBase;
    return TW_OK;
  }

  // The flange's ends A, B on the base edge; the profile ends turned to run the same way and
  // classed against them.
  int PlaceFlangeEdgePoints() {
    const int flangeEdge = FirstCommonEdge(attach_, cap_);
    if (!flangeEdge) return TW_E_FAIL;
    TWPoint3 other{};
    if (!TWSMGetEdgeVertexPoints(baseEdge_, &F0_, &other) || !TWSMGetEdgeVertexPoints(flangeEdge, &G0_, &other))
      return TW_E_FAIL;
    double a[3], b[3];
    if (TWSMComputeFlangeEdgePoints(baseEdge_, Bend(), r_.positionCode, r_.extentCode, kTWSMOptionNone, 0.0, a, b,
                                    &fA_, &fB_, 0) < 0)
      return TW_E_FAIL;
    A_ = TWPointFrom(a);
    B_ = TWPointFrom(b);
    if (TWDot(Snap(E2_ - E1_), Snap(B_ - A_)) < 0) {
      std::swap(E1_, E2_);
      // The ids follow their ends; the chord turns with them, or the bend would name each end
      // face with the other end's id.
      if (cv_ >= 2) {
        std::swap(seg1_, seg2_);
        chord_ = -chord_;
      }
    }
    return TWSMClassifyProjectionsOnSegment(A_, B_, E1_, E2_, &C1_, &C2_) ? 0 : TW_E_FAIL;
  }

  // The mold line (where base and cap planes meet) under the profile ends, and the bend line
  // set back from it on the base side.
  int PlaceBendLine() {
    M1_ = E1_;
    M2_ = E2_;
    if (std::fabs(r_.bendAngle) > tw::kLinearTolerance) {
      double o[3], d[3], m1[3], m2[3];
      if (!TWSMIntersectPlanes(F0_, nBase_, G0_, nCap_, o, d)) return TW_E_FAIL;
      TWProjectPointOntoLine(E1_, TWPointFrom(o), TWVectorFrom(d), m1);
      TWProjectPointOntoLine(E2_, TWPointFrom(o), TWVectorFrom(d), m2);
      M1_ = TWPointFrom(m1);
      M2_ = TWPointFrom(m2);
    }
    L1_ = P1b_ = M1_ - setback_ * nSide_;
    L2_ = P2b_ = M2_ - setback_ * nSide_;
    return TW_OK;
  }

  // The relief on the base side; the new relief is cut at once, the legacy one keeps its tool
  // for later. The relief may move the bend line's ends.
  int CutBaseRelief() {
    if (r_.positionCode != kPositionNoBaseRelief) {
      const int status = newRelief_ ? CutNewBaseRelief()
                                    : TWSMCreateBendRelief(TWSMBendReliefRequest{.body = *body_,
                                                                                 .sideFace = sideFace_,
                                                                                 .baseFace = base_,
                                                                                 .P1 = &L1_,
                                                                                 .P2 = &L2_,
                                                                                 .thickness = r_.thickness,
                                                                                 .C1 = &C1_,
                                                                                 .C2 = &C2_,
                                                                                 .reliefType = r_.reliefType,
                                                                                 .width = r_.reliefWidth,
                                                                                 .depth = r_.reliefDepth,
                                                                                 .secondNamingTag = r_.secondNamingTag,
                                                                                 .featureType = featureType_,
                                                                                 .computeVersion = cv_,
                                                                                 .sideCode = kSideCodeBase,
                                                                                 .bendAngle = r_.bendAngle,
                                                                                 .syncFlag = r_.wantSyncData,
                                                                                 .firstNamingTag = firstTag_,
                                                                                 .segmentId1 = seg1_,
                                                                                 .segmentId2 = seg2_,
                                                                                 .extendFlag = r_.extendRelief},
                                                           &reliefs_);
      if (status < 0) return TW_E_FAIL;
    }
    inside1_ = C1_ == 1;
    inside2_ = C2_ == 1;
    if (fA_ == 0) P1b_ = L1_;
    if (fB_ == 0) P2b_ = L2_;
    return TW_OK;
  }

  int CutNewBaseRelief() {
    TAG_LIST discards;
    if (TWSMCreateBendReliefWire(TWSMBendReliefWireRequest{.body = *body_,
                                                           .referenceFace = sideFace_,
                                                           .baseFace = base_,
                                                           .forceStart = fA_,
                                                           .forceEnd = fB_,
                                                           .P1 = &L1_,
                                                           .P2 = &L2_,
                                                           .thickness = r_.thickness,
                                                           .status1 = &C1_,
                                                           .status2 = &C2_,
                                                           .reliefType = r_.reliefType,
                                                           .width = r_.reliefWidth,
                                                           .depth = r_.reliefDepth,
                                                           .secondNamingTag = r_.secondNamingTag,
                                                           .kind = 1,
                                                           .variant = 2,
                                                           .reliefs = &reliefs_,
                                                           .discardFlag = 0,
                                                           .discards = &discards,
                                                           .bendAngle = r_.bendAngle,
                                                           .firstNamingTag = firstTag_,
                                                           .endReference1 = seg1_,
                                                           .endReference2 = seg2_,
                                                           .featureType = featureType_,
                                                           .computeVersion = cv_,
                                                           .reliefVersion = static_cast<int>(cv_),
                                                           .reachFlag = r_.wantSyncData,
                                                           .extendFlag = r_.extendRelief}) < 0)
      return TW_E_FAIL;
    const std::vector<int> tools = reliefs_.to_vector();
    if (tools.empty()) return TW_OK;
    if (!Remark(base_, kTWSMRelievedBaseFaceMarker)) return TW_E_FAIL;
    for (int tool : tools) {
      if (want_) TWSMReleaseNoMergeEdgesAtTool(*body_, tool);
      int t = tool;
      if (TW_BODY_boolean(&t, body_, QZ_boolean_subtract_c, nullptr, booleanVersion_, nullptr) != 0) return TW_E_FAIL;
    }
    if (!OneMarked(*body_, kTWSMRelievedBaseFaceMarker, &base_)) return TW_E_FAIL;
    std::vector<int> sides;
    if (!Marked(*body_, kTWSMFlangeReferenceMarker, &sides) || sides.empty()) return TW_E_FAIL;
    sideFace_ = sides[0];
    for (int s : sides) {
      TAG_LIST common;
      if (!TWSMGetCommonEdgesOfFaces(base_, s, &common)) return TW_E_FAIL;
      if (common.valid_count() > 0) {
        sideFace_ = s;
        break;
      }
    }
    TW_BODY_save_to_file(*body_, "newbr");
    return TW_OK;
  }

  int BuildEndCaps() {
    if (!IsEndCapExtent(r_.extentCode)) return TW_OK;
    TAG_LIST neighbours;
    double p1[3], p2[3];
    TWWrite(L1_, p1), TWWrite(L2_, p2);
    if (TWSMGetSMNeighbourEdgesOfFace(base_, &neighbours) == TW_OK && neighbours.valid_count() > 0 &&
        TWSMCreateEndCapsOnPlanarFace(*body_, base_, sideFace_, p1, p2, r_.thickness, r_.secondNamingTag,
                                      r_.extentCode, &caps_, firstTag_, 0) < 0)
      return TW_E_FAIL;
    return TW_OK;
  }

  // Feet of the profile ends on the edge line, held to the edge's ends where they fall outside.
  int DropProfileEnds() {
    const TWVector3 dE = Snap(B_ - A_);
    double s1[3], s2[3];
    TWProjectPointOntoLine(E1_, A_, dE, s1);
    TWProjectPointOntoLine(E2_, A_, dE, s2);
    S1_ = TWPointFrom(s1);
    S2_ = TWPointFrom(s2);
    if (C1_ != 1 && !TWMathPointsEqual(S1_, A_) && TWDot(Snap(S1_ - A_), dE) > 0) S1_ = A_;
    if (C2_ != 1 && !TWMathPointsEqual(S2_, B_) && TWDot(Snap(S2_ - B_), dE) < 0) S2_ = B_;
    return TW_OK;
  }

  // The relief on the plate's side; without one (or when it is cut after the bend) the attach
  // face and the base edge carry the reference markers.
  int MakeFlangeRelief() {
    if (!newRelief_) {
      const std::vector<int> tools = reliefs_.to_vector();
      if (tools.empty()) {
        if (!MarkReference(sideFace_)) return TW_E_FAIL;
      } else {
        baseReliefTool_ = tools[0];
      }
    }
    C1_ = C2_ = 0;
    Q1_ = M1_ - setback_ * nAttach_;
    Q2_ = M2_ - setback_ * nAttach_;
    // The plate's relief may move its copy of the line; the bend keeps Q1, Q2.
    TWPoint3 q1 = Q1_, q2 = Q2_;
    TAG_LIST plateReliefs;
    if (TWSMCreateBendRelief(TWSMBendReliefRequest{.body = plate_,
                                                   .sideFace = attach_,
                                                   .baseFace = cap_,
                                                   .P1 = &q1,
                                                   .P2 = &q2,
                                                   .thickness = r_.thickness,
                                                   .C1 = &C1_,
                                                   .C2 = &C2_,
                                                   .reliefType = r_.reliefType,
                                                   .width = r_.reliefWidth,
                                                   .depth = r_.reliefDepth,
                                                   .secondNamingTag = r_.secondNamingTag,
                                                   .featureType = featureType_,
                                                   .computeVersion = cv_,
                                                   .sideCode = kSideCodePlate,
                                                   .bendAngle = r_.bendAngle,
                                                   .syncFlag = r_.wantSyncData,
                                                   .firstNamingTag = firstTag_},
                             &plateReliefs) < 0 &&
        r_.positionCode != kPositionNoBaseRelief)
      return TW_E_FAIL;
    const std::vector<int> plateTools = plateReliefs.to_vector();
    flangeReliefTool_ = plateTools.empty() ? 0 : plateTools[0];
    reliefAfterBend_ = bendEdge_ || tangentProfile_;
    if ((!flangeReliefTool_ || reliefAfterBend_) && !MarkReference(attach_)) return TW_E_FAIL;
    return TW_OK;
  }

  // The reference face of the flange and the base edge, for the bend to find.
  bool MarkReference(int face) const {
    return KrMSMPutAttribute(face, kTWSMFlangeReferenceMarker) == TW_OK &&
           KrMSMPutAttribute(baseEdge_, kTWSMBaseEdgeMarker) == TW_OK;
  }

  // Marks, and the cuts made before the bend.
  int MarkAndCutBeforeBend() {
    if (!Remark(base_, kTWSMBendBaseFaceMarker) || !Remark(cap_, kTWSMBendCapFaceMarker)) return TW_E_FAIL;
    if (baseReliefTool_) {
      if (TW_BODY_boolean(&baseReliefTool_, body_, QZ_boolean_subtract_c, nullptr, booleanVersion_, nullptr) != 0)
        return TW_E_FAIL;
      TW_BODY_save_to_file(*body_, "basebool");
    }
    if (flangeReliefTool_ && !reliefAfterBend_) return CutFlangeRelief();
    return TW_OK;
  }

  int CutFlangeRelief() {
    const int slab = TWSMCutEndSlabByMovingFace(plate_, flangeReliefTool_);
    if (slab < 0) return TW_E_FAIL;
    if (slab > 0) {
      flangeReliefTool_ = 0;
      return TW_OK;
    }
    if (TW_BODY_boolean(&flangeReliefTool_, &plate_, QZ_boolean_subtract_c, nullptr, booleanVersion_, nullptr) != 0)
      return TW_E_FAIL;
    if (!Exists(plate_)) plate_ = 0;
    else TW_BODY_save_to_file(plate_, "flbool");
    return TW_OK;
  }

  int BuildBend() {
    if (newRelief_) {
      bool allowDisjoint = false;
      for (int c : caps_.to_vector()) {
        if (RegionCount(c) > 2) {
          // A cap the thickening could not mend is still cut: the cut fails on its own if it must.
          (void)TWSMThickenSheetEndCap(&c, featureType_, cv_);
          allowDisjoint = true;
        } else if (want_) {
          TWSMReleaseNoMergeEdgesAtTool(*body_, c);
        }
        if (!CutEndCap(*body_, c, allowDisjoint, false)) return TW_E_FAIL;
        TW_BODY_save_to_file(*body_, "RelievedBody");
      }
    }
    std::vector<int> bases;
    if (!Marked(*body_, kTWSMBendBaseFaceMarker, &bases) || bases.empty()) return TW_E_FAIL;
    if (newRelief_) {
      const TWSMNewBendArgs args{.body = body_,
                                 .plate = plate_,
                                 .baseFace = bases[0],
                                 .bendAngle = r_.bendAngle,
                                 .bendRadius = r_.bendRadius,
                                 .neutralFactor = r_.neutralFactor,
                                 .positionCode = r_.positionCode,
                                 .thickness = r_.thickness,
                                 .S1 = S1_,
                                 .S2 = S2_,
                                 .P1b = P1b_,
                                 .P2b = P2b_,
                                 .Q1 = Q1_,
                                 .Q2 = Q2_,
                                 .setback = setback_,
                                 .developedLength = developed_,
                                 .chord = chord_,
                                 .segmentId1 = seg1_,
                                 .segmentId2 = seg2_,
                                 .secondNamingTag = r_.secondNamingTag,
                                 .firstNamingTag = firstTag_,
                                 .featureType = featureType_,
                                 .computeVersion = cv_,
                                 .bend = &bend_,
                                 .wantSyncData = r_.wantSyncData,
                                 .fill = FillMayJoinTheUnion() ? &fill_ : nullptr};
      newBend_ = args;
      if (TWSMCreateNewBend(args) < 0) return TW_E_FAIL;
      TW_BODY_save_to_file(bend_, "newbnd");
      return TW_OK;
    }
    const TWSMLegacyBendArgs args{.body = body_,
                                  .plate = &plate_,
                                  .baseFace = bases[0],
                                  .bendAngle = tw::kPi - r_.bendAngle,
                                  .bendRadius = r_.bendRadius,
                                  .neutralFactor = r_.neutralFactor,
                                  .positionCode = r_.positionCode,
                                  .thickness = r_.thickness,
                                  .S1 = S1_,
                                  .S2 = S2_,
                                  .P1 = P1b_,
                                  .P2 = P2b_,
                                  .Q1 = Q1_,
                                  .Q2 = Q2_,
                                  .developedLength = developed_,
                                  .chord = chord_,
                                  .segmentId1 = seg1_,
                                  .segmentId2 = seg2_,
                                  .secondNamingTag = r_.secondNamingTag,
                                  .featureType = featureType_,
                                  .computeVersion = cv_,
                                  .firstNamingTag = firstTag_,
                                  .legacyFlag = legacy_ ? 1 : 0,
                                  .bend = &bend_};
    return TWSMCreateLegacyBendGeometry(args) < 0 ? TW_E_FAIL : TW_OK;
  }

  // The bend's fill may wait for the union of plate and bend with the part where that union can
  // be taken (see UniteInOne) and no size of the bend or its relief lies near the boolean's reach:
  // in one union of four bodies a sharp bend's arc or a rip's gap folds otherwise than in the
  // unions one at a time.
  [[nodiscard]] bool FillMayJoinTheUnion() const {
    if (want_ || bendEdge_ || r_.bendRadius <= kSmallFeature) return false;
    for (double v : {r_.reliefWidth, r_.reliefDepth})
      if (std::fabs(v) > tw::kLinearTolerance && std::fabs(v) <= kSmallFeature) return false;
    return true;
  }

  // No-merge marks at the bend's ends; the legacy bend cuts its end caps after it.
  int MarkBendEnds() {
    if (want_ && bend_) MarkNoMergeAtBendEnds(bend_, P1b_, P2b_);
    if (!newRelief_)
      for (int c : caps_.to_vector())
        if (!CutEndCap(*body_, c, true, true)) return TW_E_FAIL;
    return TW_OK;
  }

  // The bend into the plate, the plate into the part.
  int Unite() {
    if (cv_ >= 5 && plate_ && !BoxesApart(*body_, plate_)) {
      const QZ_TOPOL_clash_o_t options{2, QZ_LOGICAL_false, QZ_LOGICAL_false, {0, 0, 0, 0}};
      const QZ_tag_t first[1] = {*body_}, second[1] = {plate_};
      TWKernelArray<QZ_clash_t> found;
      if (TW_QZ_TOPOL_clash(1, first, 1, second, &options, &clashes_, found.out()) != 0) clashes_ = 0;
    }
    if (flangeReliefTool_ && reliefAfterBend_ && plate_ && CutFlangeRelief() != 0) return TW_E_FAIL;
    if (int status = 0; UniteInOne(&status)) return status;
    if (fill_ && TWSMJoinFillToBend(newBend_, std::exchange(fill_, 0)) != TW_OK) return TW_E_FAIL;
    if (plate_) {
      const int err = TW_BODY_boolean(&bend_, &plate_, QZ_boolean_unite_c, "Bend", booleanVersion_, nullptr);
      if (err == kKernelSheetNotThrough) return TW_E_FLANGE_UNION;
      if (err) return TW_E_FAIL;
    } else {
      plate_ = bend_;
      bendOnly_ = true;
    }
    if (want_ && plate_ && !query_topology(plate_, TWFaceClass, &plateFaces_)) return TW_E_FAIL;
    if (cv_ >= 5 && clashes_ > 0) {
      // Along a bend edge the union keeps every face apart; elsewhere it merges (from compute
      // version 7 on, so that older parts keep the faces they were built with).
      const std::vector<int> plateFaces = bendEdge_ || cv_ < 7 ? std::vector<int>{} : FacesOf(plate_);
      const int joined = cv_ < 7 ? TWSMUniteBodiesAtCoincidentNonSMFaces(*body_, plate_)
                                 : TWSMUniteBodiesAtCoincidentCurvedFaces(*body_, plate_);
      if (joined >= 0) return MergePlateFacesIntoCoplanarPartFaces(plateFaces) ? 0 : TW_E_FAIL;
    }
    const int err = bendEdge_
                        ? TW_BODY_boolean_no_merge(&plate_, body_, QZ_boolean_unite_c, "Flange", booleanVersion_, nullptr)
                        : TW_BODY_boolean(&plate_, body_, QZ_boolean_unite_c, "Flange", booleanVersion_, nullptr);
    if (err == kKernelSheetNotThrough)
      return clashes_ != 0 || TWSMUniteBodiesAtCoincidentCurvedFaces(*body_, plate_) < 0 ? TW_E_FLANGE_UNION : TW_OK;
    return err ? TW_E_FAIL : TW_OK;
  }

  // The plate, its bend and the bend's fill (when it waited) go into the part in one union: two
  // booleans fewer than the fill into the bend, the bend into the plate and the plate into the
  // part, with the same result. A merged face keeps the part's tag over the plate's, the plate's
  // over the bend's and the bend's over the fill's, and their marks in that order, as through
  // the unions one at a time; the union lists the edges in another order, which the export's
  // naming by faces does not read. Not where the plate's own faces are wanted, where the union
  // along a bend edge merges nothing, or where the plate clashes with the part (those take their
  // own ways); a refused union leaves the bodies to the unions one at a time. True when it took
  // the union; *status then tells how the bend's finishing steps went.
  bool UniteInOne(int *status) {
    if (want_ || bendEdge_ || clashes_ != 0 || !plate_ || !bend_) return false;
    std::vector<int> pieceFaces = FacesOf(bend_);
    if (fill_) {
      const std::vector<int> fillFaces = FacesOf(fill_);
      pieceFaces.insert(pieceFaces.end(), fillFaces.begin(), fillFaces.end());
    }
    const QZ_BODY_boolean_o_t options = TWBooleanOptions(QZ_boolean_unite_c, true, false, tw::kPointTolerance);
    const QZ_tag_t tools[3] = {plate_, bend_, fill_};
    int n = 0;
    TWKernelArray<QZ_tag_t> results;
    if (TW_QZ_BODY_boolean_by_version(*body_, fill_ ? 3 : 2, tools, &options, booleanVersion_, &n, results.out()) != 0)
      return false;
    // The union took the pieces: their tags are dead now, as the unions one at a time leave them.
    *status = 0;
    plate_ = 0;
    const int bend = std::exchange(bend_, 0);
    if (std::exchange(fill_, 0) == 0) return true;
    std::vector<int> kept;
    for (int f : pieceFaces)
      if (Exists(f)) kept.push_back(f);
    if (TWSMFinishFillUnitedElsewhere(newBend_, bend, kept) != TW_OK) *status = TW_E_FAIL;
    return true;
  }

  int PlaceAttributesAndSyncData() {
    if (TWSMPlaceFlangeBendAttributes(*body_, r_.neutralFactor, baseTmat_, r_.bendAngle) < 0) return TW_E_FAIL;
    if (want_) {
      const int status = BuildSyncData(bendOnly_, &plateFaces_, P1b_, P2b_, inside1_, inside2_);
      if (status != TW_OK) return status;
    }
    TW_BODY_save_to_file(*body_, "flange");
    return TW_OK;
  }

  // Snaps near-axis geometry: the body and profile are moved into the frame of the side face and
  // back at the end, so that the build sees exact axes.
  bool ApplyLocalFrame() {
    const int smFace = smFace_;
    const bool bendEdge = bendEdge_;
    TWVector3 &nSide = nSide_, &nLayer = nLayer_;
    const auto nearAxis = [](const TWVector3 &v, double upper) {
      for (double c : {v.x, v.y, v.z})
        if (std::fabs(c) > tw::kLinearTolerance && std::fabs(c) < upper) return true;
      return false;
    };
    // Components this far off an axis are the noise of a part built near it.
    const bool move = cv_ >= 3 ? nearAxis(nSide, tw::kPointTolerance) : (cv_ >= 2 && nearAxis(nLayer, 10 * tw::kLinearTolerance));
    if (!move) return true;
    TWPoint3 start{}, end{};
    if (!TWSMGetEdgeVertexPoints(r_.edge, &start, &end)) return false;
    const TWVector3 x = nSide, z = nLayer;
    int error = 0;
    const TWTmat frame = TWMathFrameToFrameTmat(start, x, TWCross(z, x), TWPoint3{0, 0, 0},
                                                TWVector3{1, 0, 0}, TWVector3{0, 1, 0}, &error);
    if (error) return true;
    if (!TransformBody(*body_, frame, kFrameTolerance)) return false;
    frame_ = frame;
    frameApplied_ = true;
    if (!TransformBody(r_.profile, frame, kFrameTolerance)) return false;
    if (!TWGetFaceUnitNormal(r_.sideFace, &nSide)) return false;
    if (!bendEdge) return TWGetFaceUnitNormal(smFace, &nLayer);
    bool ran = false;
    const int common = FirstCommonEdge(smFace, r_.sideFace, &ran);
    if (!ran) return false;
    return !common || AcrossEdge(common, &nLayer);
  }

  int BuildSyncData(bool bendOnly, TAG_LIST *plateFaces, TWPoint3 P1b, TWPoint3 P2b, bool inside1, bool inside2) {
    if (bendOnly) return TW_E_FLANGE_PLATE_CONSUMED;
    QZ_BODY_check_o_t check{};
    check.o_t_version = 2;
    check.max_faults = 1;
    int nFaults = 0;
    TWKernelArray<QZ_check_fault_t> faults;
    if (QZ_BODY_check(*body_, &check, &nFaults, faults.out()) == 0 && nFaults > 0) {
      (void)mark_.RollBack();  // the faulty body is the failure the caller hears, restored or not
      return TW_E_FLANGE_BAD_BODY;
    }
    if (TWSMSyncSplitBendThicknessFaces(*body_, r_.thickness, nullptr) != TW_OK) return TW_E_FAIL;
    int restored = 0;
    // A failed restore leaves restored at 0: the walls are then grouped afresh below.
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
    const bool t1OnLayer2 = TWSMGetSMLayer(T1, &layerT1) == TW_OK && layerT1 == 2;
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
      const TWSMPlateFaceGroupRequest request{.bendFace = K1,
                                              .neighbourFace = T1,
                                              .thickness = r_.thickness,
                                              .extendRelief = r_.extendRelief,
                                              .reliefType = r_.reliefType,
                                              .reliefWidth = r_.reliefWidth,
                                              .reliefDepth = r_.reliefDepth,
                                              .extentCode = r_.extentCode,
                                              .P1 = P1b,
                                              .inside1 = static_cast<unsigned char>(inside1),
                                              .P2 = P2b,
                                              .inside2 = static_cast<unsigned char>(inside2)};
      TWSMGroupPlateFaces(request, &faces, &triple, sync_);  // always 0: consumed walls are skipped
    } else {
      int count = 0, kind = 0, endFaces[2] = {0, 0}, farFaces[2] = {0, 0}, walls[2] = {0, 0};
      double length1 = 0.0, length2 = 0.0;
      if (TWSMGetBendReliefInfo(K1, &count, &kind, &length1, &length2, endFaces, farFaces, walls) == TW_OK && count > 0 &&
          kind == r_.reliefType && std::fabs(length2 - r_.reliefWidth) < tw::kLinearTolerance &&
          std::fabs(length1 - r_.reliefDepth) < tw::kLinearTolerance) {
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
    return TW_OK;
  }

  int *body_;
  TWSMFlangeRequest r_;
  int featureType_;
  int firstTag_;
  TWSMSyncData *sync_;
  const bool want_ = r_.wantSyncData != 0;
  unsigned cv_ = r_.computeVersion;
  CTWPartitionMark mark_;
  TWTmat frame_{};
  bool frameApplied_ = false;

  // What the steps hand on, in the order they are found.
  bool tangentProfile_ = false, newRelief_ = false, legacy_ = false;
  int smFace_ = 0;
  bool bendEdge_ = false;
  TWVector3 nSide_{}, nLayer_{};
  int booleanVersion_ = 0;
  double setback_ = 0.0, developed_ = 0.0;
  TWPoint3 E1_{}, E2_{};
  TWVector3 chord_{};
  int seg1_ = 0, seg2_ = 0;
  TWVector3 nProfile_{};
  TWTmat baseTmat_{};
  int plate_ = 0, cap_ = 0, attach_ = 0;
  TWVector3 nAttach_{};
  int base_ = 0, baseEdge_ = 0, sideFace_ = 0;
  TWVector3 nBase_{}, nCap_{};
  TWPoint3 F0_{}, G0_{}, A_{}, B_{};
  int fA_ = 0, fB_ = 0, C1_ = 0, C2_ = 0;
  TWPoint3 M1_{}, M2_{};
  // The bend line as the base relief leaves it (an end that needs no relief moves onto the
  // neighbouring edge), and the bend's own ends, which follow it only where no end was forced.
  TWPoint3 L1_{}, L2_{};
  TWPoint3 P1b_{}, P2b_{};
  TAG_LIST reliefs_;
  bool inside1_ = false, inside2_ = false;
  TAG_LIST caps_;
  TWPoint3 S1_{}, S2_{}, Q1_{}, Q2_{};
  int baseReliefTool_ = 0, flangeReliefTool_ = 0;
  bool reliefAfterBend_ = false;
  int bend_ = 0, fill_ = 0, clashes_ = 0;
  TWSMNewBendArgs newBend_{};
  bool bendOnly_ = false;
  TAG_LIST plateFaces_;
};

}  // namespace

PartOutcome TWSMBuildFlange(const TWSMBuildFlangeArgs &args) {
  if (!args.body || !*args.body || !IsSaneRequest(args.request)) return KrMSetOutcome(TW_E_INVALIDARG);
  FlangeBuild build(args);
  return KrMSetOutcome(build.Run());
}

bool TWSMTakePartThickness(int body, double *thickness) {
  double recorded = 0.0;
  if (TWSMGetPartThickness(body, &recorded) != 0) return true;
  if (!(std::fabs(recorded - *thickness) <= tw::kLinearTolerance)) return false;
  *thickness = recorded;
  return true;
}

PartOutcome TWSMCreateFlange(int *body, TWSMFlangeRequest request, TWSMSyncData *syncData) {
  // A radius that is no number must not pass the clamp as the minimum radius.
  if (std::isfinite(request.bendRadius)) request.bendRadius = TWSMClampToMinimumLength(request.bendRadius);
  if (body && *body && !TWSMTakePartThickness(*body, &request.thickness)) return KrMSetOutcome(TW_E_INVALIDARG);
  return TWSMBuildFlange(TWSMBuildFlangeArgs{body, request, kTWSMFlangeFeatureType, 0, syncData});
}
