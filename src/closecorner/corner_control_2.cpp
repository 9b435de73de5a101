/*
 * Closes one corner between two bends: the flanges' side faces are moved until they stop short of
 * the neighbouring flange or overlap it. The work passes through members. Set-up derives the
 * bends, flanges, side faces, bend directions and signed side offsets from the corner edge; the
 * preparation step cuts the part at both bends into separate bodies; the build step moves the side
 * faces and records the resulting corner points. The steps must run in that order, since each
 * reads tags and points the one before stored. Cuts and imprints can retire tags, so faces, bodies
 * and the corner edge are looked up again after them, often through points saved beforehand.
 */
#include "closecorner/corner_control_2.h"

#include <qz/qz.h>

#include <cmath>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "closecorner/closed_corner_recognition.h"
#include "closecorner/corner_tolerances.h"
#include "closecorner/corner_toolbox.h"
#include "closecorner/corner_topology.h"
#include "closecorner/pending.h"
#include "closecorner/services.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/library_shortcuts.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/name_pairs.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/bend_angle.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/closed_corner_faces.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/edge_face_predicates.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/feature_codes.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/pending.h"
#include "sheetmetal/sm_queries.h"
#include "unfold/bend_cut.h"
#include "unfold/bend_line_slicers.h"
#include "unfold/corner_open_close.h"

using namespace twcc;

namespace {

constexpr double kPi = 3.141592653589793;
// Smallest distance a side face stops short of its target, so that a requested gap of zero still
// leaves the two sides apart.
constexpr double kMinimumOffset = 2e-6;
// Moves shorter than this count as no move at all.
constexpr double kNoMove = 1e-6;
// Mask for the layer bit of the sheet metal properties; two faces lie on the same layer when this
// bit agrees.
constexpr int kOuterLayerBit = 0x4;
constexpr int kRangeFound = QZ_range_result_found_c;
// Bend angles between 10/11 and 20/21 of a right angle count as nearly square in history-free mode.
constexpr double kNearlySquareLow = 1.427996660722633;
constexpr double kNearlySquareHigh = 1.4959965017094252;
// The nearly square treatment applies only below this gap; a wider requested gap keeps its own
// offsets.
constexpr double kNearlySquareGap = 5e-5;
// Negative like the other gap offsets, and ten times the minimum offset.
constexpr double kNearlySquareOffset = -2e-5;

// A zero tag is ruled out before the kernel is asked, and a kernel error counts as not alive.
bool Alive(int entity) {
  QZ_logical_t alive = QZ_LOGICAL_false;
  return entity && QZ_ENTITY_is(entity, &alive) == 0 && alive == QZ_LOGICAL_true;
}

// Face offsets of the corner moves: the kernel's defaults with the self-intersection token
// 22311 (22310 where asked).
int OffsetFaces(const std::vector<QZ_tag_t> &faces, double distance, int selfIntersection = 22311) {
  QZ_FACE_offset_o_t options{};
  options.o_t_version = 10;
  options.check_fa_fa = 0;
  options.offset_step = 22150;
  options.self_int = selfIntersection;
  options.update = 24140;
  options.allow_disjoint = 22640;
  options.tracking_style = 24120;
  options.blend_style = 24280;
  options.report = 24320;
  options.version_token = 24330;
  // One offset per face is expected, so the same signed distance is repeated for the whole list; a
  // positive one moves a face along its normal.
  std::vector<double> offsets(faces.size(), distance);
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
  if (TW_QZ_FACE_offset_2(static_cast<int>(faces.size()), faces.data(), offsets.data(), kTWCornerFaceChangeTolerance,
                          &options, nullptr, results.Out()))
    return TW_E_FAIL;
  // A call that returns no error can still report a failed local operation in its status, so both
  // are tested. A result the kernel did not check is accepted as done.
  return results->status == QZ_local_status_ok_c || results->status == QZ_local_status_nocheck_c ? 0 : TW_E_FAIL;
}

// Translates the faces by v; the kernel's code (0 or 5035 count as done).
int TranslateFaces(const std::vector<QZ_tag_t> &faces, const TWVector3 &v) {
  CTWScratchEntity move;
  const QZ_VECTOR_t t{{v.x, v.y, v.z}};
  if (const int err = QZ_TRANSF_create_translation(&t, move.Out())) return err;
  std::vector<QZ_tag_t> transforms(faces.size(), move.Get());
  // All faces share the one transform, repeated because the kernel wants one per face.
  return QZ_FACE_transform(static_cast<int>(faces.size()), faces.data(), transforms.data(), tw::kLinearTolerance,
                           QZ_LOGICAL_false);
}

bool Translated(int code) { return code == 0 || code == 5035; }

// The unbounded line through P along d meets the face's surface at *x.
int LineMeetsFace(const TWPoint3 &p, const TWVector3 &d, int face, TWPoint3 *x) {
  double out[3];
  TWSMLineFaceArgs args{.point = {p.x, p.y, p.z}, .direction = {d.x, d.y, d.z}, .face = face, .out = out};
  // On failure *x keeps its old value and the status goes to the caller.
  if (const int status = TWSMIntersectLineWithFaceSurface(args)) return status;
  *x = Pt(out);
  return 0;
}

// The step s is a distance only when d has length one; the callers in this file pass unit vectors.
TWPoint3 Move(const TWPoint3 &p, const TWVector3 &d, double s) {
  return TWMathPointPlusVector(p, TWMathMakeVector(d.x * s, d.y * s, d.z * s));
}

TWVector3 Components(const TWDirection3 &d) { return TWMathDirectionComponents(d); }

// Folds the helper's negative codes into one failure and other results into 0, so that callers can
// test for any nonzero value.
int Props(int face, int *props) { return TWSMGetSMProps(face, props) < 0 ? TW_E_FAIL : 0; }

// The bend's neutral factor and radius from its bend attribute.
bool BendData(int bend, double *nf, double *radius) {
  // The neutral factor is optional: with a null nf only the radius is read. The second call works
  // on a copy of the tag taken before the first call.
  int a = 0;
  if (!TWGetSMBendAttributeTag(bend, &a)) return false;
  int b = a;
  return (!nf || TWSMFABAttrGetNF(&a, nf) == 0) && TWSMFABAttrGetRadius(&b, radius) == 0;
}

// The edge of the face from p to q, either way round; 0 when there is none.
int EdgeOfFaceBetween(int face, const TWPoint3 &p, const TWPoint3 &q) {
  // Edges whose vertices or points cannot be read are passed over, so they cannot match by
  // accident. Both orders of the ends are compared because an edge made by a split may run the
  // other way.
  for (int edge : Related(face, TWEdgeClass).to_vector()) {
    int ends[2] = {0, 0};
    TWPoint3 a{}, b{};
    if (!EdgeVertices(edge, ends) || !VertexPoint(ends[0], &a) || !VertexPoint(ends[1], &b)) continue;
    if ((TWMathPointsEqual(a, p) && TWMathPointsEqual(b, q)) || (TWMathPointsEqual(a, q) && TWMathPointsEqual(b, p)))
      return edge;
  }
  return 0;
}

// A point of the face itself. A bend's end face is a ring sector about the bend axis: the middle
// of its parameter box lies at (R + T) / sqrt 2 from the axis, inside the inner arc (off the face)
// once the inner radius R passes (1 + sqrt 2) T, so the box middle cannot stand for the face.
bool PointInsideFace(int face, double point[3]) {
  // No position is passed in; the helper supplies the point, and a nonzero result means there is
  // none to use.
  int surface = 0;
  double normal[3];
  const TWFacePointAndNormalArgs args{.face = face, .position = nullptr, .surface = &surface, .point = point,
                                      .normal = normal, .orientation = nullptr, .derivative = nullptr};
  return TWGetFacePointAndNormal(&args) == 0;
}

// The bend face of the pieces, on the layer of the properties, that holds the point.
int FindBendThroughPoint(const TAG_LIST &bodies, const double point[3], int props) {
  for (int body : bodies.to_vector())
    for (int face : Related(body, TWFaceClass).to_vector()) {
      // The layer is compared before the containment test, so that a bend face of the opposite
      // layer is not taken for the one that was lost. The first match in the order of the bodies
      // wins.
      int p = 0;
      if (!TWSMHasSMBendAttribute(face, nullptr) || Props(face, &p) || (p & kOuterLayerBit) != (props & kOuterLayerBit))
        continue;
      if (TWSMFaceContainsPoint(point[0], point[1], point[2], face)) return face;
    }
  return 0;
}

// The lines across the side faces at the bend's edge vertices, at this corner's end of the bend
// only where the cut that follows slices the bend off at its lines (a bend between two sides,
// each bend line one edge): that cut splits the far end's side faces where the lines would, and
// this corner's merge joins them again, so the corner there imprints its own afresh (a library
// shortcut). Otherwise the lines at both ends, as the unbend makes them.
int ImprintBendLines(int bend, int face, const TAG_LIST &edges1, const TAG_LIST &edges2, double thickness,
                     const TWPoint3 &corner) {
  // With the shortcut off, a bend line made of several edges, or a bend that does not separate two
  // sides, the full imprint at both ends is made.
  TAG_LIST bendFaces;
  bendFaces.add(bend);
  if (!TWLibraryShortcutsOn() || edges1.valid_count() != 1 || edges2.valid_count() != 1 ||
      !TWSMBendSeparatesTwoSides(bendFaces))
    return TWSMImprintLinesAtBendEdgeVertices(face, edges1, edges2, thickness, nullptr);
  // One pass for each of the two bend lines; each group holds exactly one edge here, as tested
  // above.
  for (const TAG_LIST *group : {&edges1, &edges2}) {
    const int edge = group->to_vector().front();
    int ends[2] = {0, 0};
    TWPoint3 at[2]{};
    if (!EdgeVertices(edge, ends) || !VertexPoint(ends[0], &at[0]) || !VertexPoint(ends[1], &at[1]))
      return TW_E_FAIL;
    // Picks the end of the bend line closer to the corner, the first end on a tie. With the ends
    // at distances 0.050 and 0.001 from the corner, `nearer` is 1 and only ends[1] is imprinted.
    const int nearer = TWMathLength(TWMathPointDifference(at[0], corner)) <=
                               TWMathLength(TWMathPointDifference(at[1], corner))
                           ? 0
                           : 1;
    // The shortcut is noted only when the far vertex would really have been imprinted, that is,
    // when work was saved.
    if (TWSMIsBendEdgeVertexToImprint(ends[1 - nearer])) TWNoteLibraryShortcutTaken(TWLibraryShortcut::CornerFarEndLinesLeftToTheCut);
    if (!TWSMIsBendEdgeVertexToImprint(ends[nearer])) continue;
    if (const int status = TWSMImprintLineAtBendEdgeVertex(face, ends[nearer], thickness, edge, nullptr); status < 0)
      return status;
  }
  return TW_OK;
}

}  // namespace

// The new vector is built in full before it is stored, so `out` and `v` may be the same object.
TWVector3 *TWNegateVector(TWVector3 *out, const TWVector3 *v) {
  *out = TWMathMakeVector(-v->x, -v->y, -v->z);
  return out;
}

// Zero entries are skipped and duplicates collapse; what the set already held stays.
void AddTagsToSet(const TAG_LIST &list, std::set<int> *set) {
  for (int i = 0; i < list.count(); ++i)
    if (list[i]) set->insert(list[i]);
}

// Chains two maps: each tag that `a` lists under a key is looked up as a key of `b`, and the sets
// found are joined under the key of `a`. With a = {1: {10, 11}} and b = {10: {20}, 11: {20, 21}},
// c[1] becomes {20, 21}. A key whose tags all miss gets no entry, and `c` is added to, not
// cleared.
void CCloseCornerControl_2::ComposeTagSetMaps(const std::map<int, std::set<int>> &a,
                                              const std::map<int, std::set<int>> &b,
                                              std::map<int, std::set<int>> *c) {
  for (const auto &[key, tags] : a) {
    for (int tag : tags) {
      const auto hit = b.find(tag);
      if (hit != b.end()) (*c)[key].insert(hit->second.begin(), hit->second.end());
    }
  }
}

// Delegates, so that a control made without arguments derives its offsets by the same rules as one
// made with them.
CCloseCornerControl_2::CCloseCornerControl_2() : CCloseCornerControl_2(TWSMCornerControl2Args{}) {}

CCloseCornerControl_2::CCloseCornerControl_2(const TWSMCornerControl2Args &a) : CCloseCornerControl(a.mapOut) {
  Owner = a.owner;
  Body = a.body;
  CornerEdge = a.cornerEdge;
  ClosureCode = a.closureCode;
  Thickness = a.thickness;
  TreatmentCode = a.treatmentCode;
  Diameter = a.diameter;
  Gap = a.gap;
  BindOwnerId = a.bindOwnerId;
  SpareInt1 = a.spareInt1;
  Status = a.status;
  Version = a.version;
  SyncMode = a.syncMode;
  ReliefOnly = a.reliefOnly;
  ReliefOffset = a.reliefOffset;
  ReliefAtCornerVertex = a.reliefAtCornerVertex;
  SlotAngle1 = a.slotAngle1;
  SlotAngle2 = a.slotAngle2;
  RectangleSide1 = a.rectangleSide1;
  RectangleSide2 = a.rectangleSide2;
  UseCornerPatch = a.useCornerPatch;
  // The sign is dropped and the ratio capped at the full thickness: -0.5 gives 0.5 and 1.7 gives
  // 1.
  OverlapRatio = std::fmin(std::fabs(a.overlapRatio), 1.0);
  SidesPending = 1;
  // Offsets are signed along the move: negative stops short of the target, positive runs past it.
  // A gap of 0.001 gives -0.001, a gap of 0 gives -0.000002.
  SideOffsetA = SideOffsetB = Gap > kMinimumOffset ? -Gap : -kMinimumOffset;
  // In an overlap closure only the overlapping side gets a positive offset; the other keeps the
  // gap. A ratio of 0.5 on a thickness of 0.002 gives 0.001. Set-up may replace these values once
  // the angles are known.
  if (ClosureCode == TWSMCornerOverlapB) SideOffsetB = OverlapRatio * Thickness;
  if (ClosureCode == TWSMCornerOverlapA) SideOffsetA = OverlapRatio * Thickness;
}

CCloseCornerControl_2::~CCloseCornerControl_2() = default;

// Fills the corner's members from the corner edge and brings base face and first bend to the outer
// layer. End faces and directions come before the flange search, which reads both; the offsets are
// corrected last, when both bend angles are known.
int CCloseCornerControl_2::SetupDataMemberThroughCornerEdge() {
  int bends[2] = {0, 0};
  const int found = Version > 5 ? TWSMFindBendsFromCornerEdge2New(CornerEdge, bends, &BaseFace, &CornerVertex)
                                : TWSMFindBendsFromLinearCornerEdge(CornerEdge, bends, &BaseFace, &CornerVertex);
  if (found < 0) return found;
  BendA = bends[0];
  BendB = bends[1];
  int propsA = 0, propsB = 0;
  if (const int status = Props(BendA, &propsA)) return status;
  if (const int status = Props(BendB, &propsB)) return status;
  int outerB = BendB;
  // When the bends lie on different layers, BendB keeps its own face, while `outerB` follows the
  // face from which B's radius and angle are read.
  if ((propsA & kOuterLayerBit) != (propsB & kOuterLayerBit)) {
    BendsOnDifferentLayers = 1;
    if (const int status = OtherLayer(BendB, &outerB)) return status;
  }
  // A corner picked on the inner layer is turned over as a whole, so that later steps find
  // BaseFace and BendA on the outer layer.
  if (!(propsA & kOuterLayerBit)) {
    const int oldB = BendB;
    for (int *face : {&BaseFace, &BendA, &BendB})
      if (const int status = OtherLayer(*face, face)) return status;
    // With mixed layers the old BendB was the outer one, since BendA was inner, so it supplies the
    // radius and angle. With equal layers the turned BendB does.
    outerB = BendsOnDifferentLayers ? oldB : BendB;
    int ends[2] = {0, 0}, continuation = 0;
    if (!EdgeVertices(CornerEdge, ends)) return TW_E_FAIL;
    int outer[2] = {0, 0};
    // If the corner edge was split into two collinear pieces, the ends of the whole line count,
    // not the point where the pieces meet.
    if (TWSMFindCollinearEdgeContinuation(CornerEdge, &continuation, outer)) ends[0] = outer[0], ends[1] = outer[1];
    // Changing the layer moves the corner vertex to the opposite end of the corner edge line.
    CornerVertex = ends[0] != CornerVertex ? ends[0] : ends[1];
  }
  // The neutral factor is read from bend A alone; radius and angle are read for both bends.
  if (!BendData(BendA, &NeutralFactor, &RadiusA) || TWSMFindBendAngle(BendA, &AngleA) ||
      !BendData(outerB, nullptr, &RadiusB) || TWSMFindBendAngle(outerB, &AngleB))
    return TW_E_FAIL;
  if (const int status = CollectBendEndFaces(); status < 0) return status;
  if (const int status = ComputeCornerDirections(); status < 0) return status;
  // An already closed corner is recognised by a single end face on each bend, both carrying role
  // 12. With a requested gap below the minimum, a small gap derived from the corner angle replaces
  // it.
  if (BendEndFacesA.valid_count() == 1 && BendEndFacesB.valid_count() == 1) {
    int roleA = 0, roleB = 0;
    const int a = BendEndFacesA.to_vector().front(), b = BendEndFacesB.to_vector().front();
    if (TWSMHasCloseCornerAttribute(a, &roleA) && roleA == 12 && TWSMHasCloseCornerAttribute(b, &roleB) &&
        roleB == 12 && CornerAngle > tw::kPointTolerance && Gap < kMinimumOffset) {
      // The flag also tells the move steps to leave the side faces where they are in a gap
      // closure, and the older merge to skip joining coplanar faces.
      MinimalGap = 1;
      // The sharper the corner, the larger the gap along the bend lines: 90 degrees gives 0.00002
      // and 60 degrees about 0.000035. The test for a positive corner angle above keeps the
      // tangent away from zero.
      Gap = 2e-5 / std::tan(CornerAngle / 2);
      const double offset = Gap > kMinimumOffset ? -Gap : -kMinimumOffset;
      // The overlapping side keeps its positive offset; only a side that stops short takes the new
      // gap.
      if (ClosureCode != TWSMCornerOverlapB) SideOffsetB = offset;
      if (ClosureCode != TWSMCornerOverlapA) SideOffsetA = offset;
    }
  }
  const int sides = FindFlangesAndSideFaces();
  if (sides < 0) return sides;
  // On an inclined bend the overlap is measured along a slope, so it is divided by the sine of the
  // other bend's angle. Thickness 0.002 with a ratio of 1 and an angle of 60 degrees gives about
  // 0.00231.
  if (std::fabs(AngleA - kPi / 2) > tw::kLinearTolerance || std::fabs(AngleB - kPi / 2) > tw::kLinearTolerance) {
    if (ClosureCode == TWSMCornerOverlapB) SideOffsetB = OverlapRatio * Thickness / std::sin(AngleA);
    if (ClosureCode == TWSMCornerOverlapA) SideOffsetA = OverlapRatio * Thickness / std::sin(AngleB);
  }
  // True when one bend is square within tolerance and the other lies strictly inside the band; the
  // call below tries both assignments.
  const auto nearlySquare = [](double square, double other) {
    return std::fabs(square - kPi / 2) < tw::kLinearTolerance && other > kNearlySquareLow && other < kNearlySquareHigh;
  };
  // This overrides the offsets worked out above. The overlapping side is then set again, here
  // without the sine.
  if (SyncMode && Gap < kNearlySquareGap && (nearlySquare(AngleA, AngleB) || nearlySquare(AngleB, AngleA))) {
    SideOffsetA = SideOffsetB = kNearlySquareOffset;
    if (ClosureCode == TWSMCornerOverlapB) SideOffsetB = OverlapRatio * Thickness;
    if (ClosureCode == TWSMCornerOverlapA) SideOffsetA = OverlapRatio * Thickness;
  }
  return sides;
}

// The lists are emptied first because this runs again after the bend lines are imprinted, when the
// faces found earlier may be split or gone.
int CCloseCornerControl_2::CollectBendEndFaces() {
  BendEndFacesA = TAG_LIST();
  BendEndFacesB = TAG_LIST();
  if (const int status = TWSMCollectBendEndFaces(CornerEdge, BaseFace, BendA, &BendEndFacesA); status < 0)
    return status;
  return TWSMCollectBendEndFaces(CornerEdge, BaseFace, BendB, &BendEndFacesB);
}

// Each direction runs along the line where base and bend meet and points towards the corner. The
// side faces are later moved along these directions, so their sense decides the sign of each move.
int CCloseCornerControl_2::ComputeCornerDirections() {
  if (!BaseFace || !BendA || !BendB || !CornerVertex || !VertexPoint(CornerVertex, &CornerPoint)) return TW_E_FAIL;
  TWDirection3 *dirs[2] = {&DirA, &DirB};
  const int bends[2] = {BendA, BendB};
  for (int i = 0; i < 2; ++i) {
    int edge = 0;
    if (const int status = TWSMFindCommonEdgeOfFaces(BaseFace, bends[i], &edge)) return status;
    double s[3], e[3];
    if (!TW_EDGE_ask_end_points(edge, s, e)) return TW_E_FAIL;
    // Takes the end of the bend line that is not the corner; if neither end coincides with the
    // corner point, the start is used.
    const TWPoint3 x = TWMathPointsEqual(Pt(s), CornerPoint) ? Pt(e) : Pt(s);
    const TWVector3 d = Unit(TWMathPointDifference(CornerPoint, x));
    *dirs[i] = TWMathMakeDirection(d.x, d.y, d.z);
  }
  // Two bend lines that run into the corner along +x and +y give an angle of 90 degrees.
  CornerAngle = TWMathAngle(Components(DirA), Components(DirB));
  // The corner vertex of an inner-layer corner ends the edge's collinear continuation: the far end
  // is the one away from it.
  double s[3], e[3];
  if (!TW_EDGE_ask_end_points(CornerEdge, s, e)) return TW_E_FAIL;
  CornerFarPoint = TWMathLength(TWMathPointDifference(Pt(s), CornerPoint)) >
                           TWMathLength(TWMathPointDifference(Pt(e), CornerPoint))
                       ? Pt(s)
                       : Pt(e);
  return 0;
}

// Compares the middle of each face's edge with the bend to the middle of the corner edge. The
// first face wins a tie, and a face that shares no edge with the bend makes the whole search fail.
int CCloseCornerControl_2::FindFaceNearestToCornerEdge(const TAG_LIST &faces, int bend, int *face) {
  double mid[3];
  if (TWSMGetEdgeMidPoint(CornerEdge, mid)) return TW_E_FAIL;
  // Also the search limit: if all the faces lie farther away than this, *face keeps the value it
  // came with.
  double best = 100000.0;
  for (int i = 0; i < faces.count(); ++i) {
    if (!faces[i]) continue;
    int edge = 0;
    if (const int status = TWSMFindCommonEdgeOfFaces(faces[i], bend, &edge)) return status;
    double m[3];
    if (TWSMGetEdgeMidPoint(edge, m)) return TW_E_FAIL;
    const double d = TWMathLength(TWMathPointDifference(Pt(m), Pt(mid)));
    if (d < best) best = d, *face = faces[i];
  }
  return 0;
}

// For each bend, picks the flange beyond it and then the side face of that flange that looks
// towards the corner. It runs at set-up and again after the imprints; where a run finds nothing
// for a side, the value already stored stays.
int CCloseCornerControl_2::FindFlangesAndSideFaces() {
  if (!BaseFace || !BendA || !BendB || !CornerVertex) return TW_E_FAIL;
  // A bend whose angle cannot be measured is treated as square.
  double faceAngle[2] = {kPi / 2, kPi / 2};
  const int bends[2] = {BendA, BendB};
  for (int i = 0; i < 2; ++i)
    if (!TWSMMeasureBendFaceAngle(bends[i], &faceAngle[i])) faceAngle[i] = kPi / 2;
  int *flanges[2] = {&FlangeA, &FlangeB};
  int *sides[2] = {&SideFaceA, &SideFaceB};
  const TAG_LIST *ends[2] = {&BendEndFacesA, &BendEndFacesB};
  const TWVector3 dirs[2] = {Unit(Components(DirA)), Unit(Components(DirB))};
  for (int i = 0; i < 2; ++i) {
    TAG_LIST flangeFaces;
    TAG_LIST around = Related(bends[i], TWFaceClass);
    for (int k = 0; k < around.count(); ++k)
      if (around[k] && around[k] != BaseFace && TWSMHasSMFaceAttribute(around[k], nullptr)) flangeFaces.add(around[k]);
    // One candidate is taken as it is; several, as with a bend whose flange is split, are decided
    // by their distance to the corner edge.
    if (flangeFaces.valid_count() == 1) *flanges[i] = flangeFaces.to_vector().front();
    else if (flangeFaces.valid_count() > 1 && FindFaceNearestToCornerEdge(flangeFaces, bends[i], flanges[i]) < 0)
      return TW_E_FAIL;
    if (!*flanges[i]) continue;
    TAG_LIST candidates;
    int fallback = 0;
    TAG_LIST next = Related(*flanges[i], TWFaceClass);
    for (int k = 0; k < next.count(); ++k) {
      const int g = next[k];
      TWVector3 n{};
      if (!g || !IsNonSMFace(g) || !TWGetFaceUnitNormal(g, &n)) continue;
      // A side face should face along the bend direction, and an inclined other bend loosens the
      // limit. With a square other bend the cosine must exceed 0.75, about 41 degrees; with one of
      // 30 degrees the limit drops to 0.375. Faces that fail but touch a bend end face are
      // remembered as fallback, the last one winning.
      if (TWDot(dirs[i], Unit(n)) > 0.75 * std::sin(faceAngle[1 - i])) candidates.add(g);
      else
        for (int j = 0; j < ends[i]->count(); ++j)
          if ((*ends[i])[j] && Touches(g, (*ends[i])[j])) fallback = g;
    }
    // Used only when no face passed the direction test. A fallback within 60 degrees of the
    // direction, either way round, serves itself; one square to it leads to the first flange
    // neighbour that touches it; in between, nothing is chosen.
    if (candidates.valid_count() == 0 && fallback) {
      TWVector3 n{};
      if (TWGetFaceUnitNormal(fallback, &n)) {
        const double dot = std::fabs(TWDot(dirs[i], Unit(n)));
        if (dot > 0.5) {
          candidates.add(fallback);
        } else if (dot < tw::kPointTolerance) {
          for (int k = 0; k < next.count(); ++k)
            if (next[k] && Touches(next[k], fallback)) {
              candidates.add(next[k]);
              break;
            }
        }
      }
    }
    // A candidate that touches the bend comes first; the measured distance to the corner vertex
    // decides only when none does.
    int chosen = 0;
    for (int k = 0; k < candidates.count() && !chosen; ++k)
      if (candidates[k] && Touches(candidates[k], bends[i])) chosen = candidates[k];
    if (!chosen) {
      double best = 1000000.0;
      for (int k = 0; k < candidates.count(); ++k) {
        QZ_range_r_t range{};
        if (candidates[k] && QZ_TOPOL_range(candidates[k], CornerVertex, nullptr, &range) == 0 &&
            range.result == kRangeFound && range.distance < best)
          best = range.distance, chosen = candidates[k];
      }
    }
    if (chosen) *sides[i] = chosen;
  }
  return SideFaceA && FlangeA && SideFaceB && FlangeB ? 0 : TW_E_FAIL;
}

// Readies the part for the moves: closed corners at the bends are opened, bend lines are imprinted
// on both layers, and the body is cut first at one bend and then at the other. The corner edge may
// vanish in the first cut and is then made anew, because the second cut and the later steps still
// use it.
int CCloseCornerControl_2::PrepareSideFlanges() {
  int continuation = 0, outer[2] = {0, 0};
  // Asked before the cuts change any tags. A corner edge in two pieces is not made anew further
  // down.
  const bool split = TWSMFindCollinearEdgeContinuation(CornerEdge, &continuation, outer);
  TAG_LIST bends;
  bends.add(BendA);
  bends.add(BendB);
  // The result in CornersReopened tells the naming step after the merge to rebuild the corners
  // opened here.
  if (const int status = TWSMOpenCloseCornersOfBends(&bends, 0, &CornersReopened); status < 0) return status;
  for (int bend : {BendA, BendB}) {
    int other = 0;
    if (const int status = OtherLayer(bend, &other)) return status;
    for (int face : {bend, other}) {
      TAG_LIST n1, n2, e1, e2;
      PartOutcome outcome;
      if (const PartOutcome grouped = TWSMGroupCollinearEdgesOfFace(&outcome, face, &n1, &n2, &e1, &e2);
          grouped.GetStatus() != 0)
        return grouped.GetStatus();
      if (const int status = ImprintBendLines(bend, face, e1, e2, Thickness, CornerPoint); status < 0) return status;
    }
  }
  // The imprints may have divided end and side faces, so both lookups are repeated before their
  // results are used for the cuts.
  if (const int status = CollectBendEndFaces(); status < 0) return status;
  if (const int status = FindFlangesAndSideFaces(); status < 0) return status;
  // In closure with A overlapping, bend B is cut first; otherwise bend A is. `n` is the bend cut
  // first, `m` the one cut second, and `work` holds the end faces of `m`, which border the corner
  // edge that may have to be restored.
  const bool bFirst = ClosureCode == TWSMCornerOverlapA;
  const int n = bFirst ? BendB : BendA, m = bFirst ? BendA : BendB;
  TAG_LIST work = bFirst ? BendEndFacesA : BendEndFacesB;
  double s[3], e[3];
  // The end points are kept as coordinates, since the edge itself may not survive the first cut.
  if (!TW_EDGE_ask_end_points(CornerEdge, s, e)) return TW_E_FAIL;
  // `u` is the end face that carries the corner edge, and `uEdge` its edge with the second bend.
  // If `u` is replaced by the cut, its successor is found across `uEdge`.
  int u = 0, uEdge = 0;
  for (int i = 0; i < work.count() && !u; ++i)
    if (work[i] && TWSMIsFaceOfEdge(CornerEdge, work[i])) {
      u = work[i];
      if (const int status = TWSMFindCommonEdgeOfFaces(u, m, &uEdge)) return status;
    }
  // Deformed faces beside either bend stop the step; beside the bend cut first, deformed bends do
  // too.
  for (const auto &[bend, deformBendToo] : {std::pair<int, bool>{n, true}, {m, false}}) {
    TAG_LIST around = Related(bend, TWFaceClass);
    for (int i = 0; i < around.count(); ++i)
      if (around[i] && (TWSMHasSMDeformFaceAttribute(around[i], nullptr) ||
                        (deformBendToo && TWSMHasSMDeformBendAttribute(around[i], nullptr))))
        return TW_E_FAIL;
  }
  // Cuts the body of the base face at one bend, replaces the bend and end face tags the cut
  // retired, and stores the resulting bodies. The points that identify the old faces must be taken
  // before the cut.
  const auto splitAt = [&](int bend, TAG_LIST *kept, int *bendBody, int *sideBody, int sideFace) {
    int other = 0;
    if (const int status = OtherLayer(bend, &other)) return status;
    const int body = BodyOf(BaseFace);
    if (!body) return TW_E_FAIL;
    TAG_LIST faces, others, pieces, scratch;
    faces.add(bend);
    others.add(other);
    double mid[3], normal[3];
    int props = 0;
    if (TWGetFaceMidPointAndNormal(bend, mid, normal) != 0 || Props(bend, &props)) return TW_E_FAIL;
    std::pair<TAG_LIST *, std::vector<std::pair<int, TWPoint3>>> endPoints[2] = {{&BendEndFacesA, {}},
                                                                                 {&BendEndFacesB, {}}};
    // A point inside each end face is saved with its tag, so that a replaced face can be found
    // again by where it lay.
    for (auto &[list, points] : endPoints)
      for (int f : list->to_vector())
        if (PointInsideFace(f, mid)) points.emplace_back(f, Pt(mid));
    // Read a second time on purpose: the loop above used `mid` for the end faces, and the search
    // for a lost bend needs the bend's own point.
    if (TWGetFaceMidPointAndNormal(bend, mid, normal) != 0) return TW_E_FAIL;
    if (const int status =
            TWSMSplitBodiesAtFaces(body, faces, others, &pieces, 1, Thickness, FeatureType, Version, &scratch);
        status < 0)
      return status;
    // A bend sliced off at its bend lines may come back as a new face: the bend of the same layer
    // through the same point takes its place.
    if (!Alive(bend)) {
      // The layer properties were read while the old face was alive and still describe the layer
      // to search.
      const int found = FindBendThroughPoint(scratch, mid, props);
      if (!found) return TW_E_FAIL;
      (bend == BendA ? BendA : BendB) = found;
      bend = found;
    }
    // So may the end faces of the bends.
    for (auto &[list, points] : endPoints)
      for (size_t k = 0; k < points.size(); ++k) {
        const int face = points[k].first;
        if (Alive(face)) continue;
        list->remove(face);
        for (int piece : scratch.to_vector())
          for (int g : Related(piece, TWFaceClass).to_vector())
            if (IsNonSMFace(g) && list->find(g) < 0 &&
                TWSMFaceContainsPoint(points[k].second.x, points[k].second.y, points[k].second.z, g)) {
              list->add(g);
              break;
            }
      }
    // The cut can change which body a face belongs to, so all three bodies are read again from
    // their faces.
    BaseBody = BodyOf(BaseFace);
    *bendBody = BodyOf(bend);
    *sideBody = BodyOf(sideFace);
    if (!BaseBody || !*bendBody || !*sideBody) return TW_E_FAIL;
    // What is neither base nor side is kept, so that the older merge can unite these pieces back
    // into the part.
    for (int i = 0; i < pieces.count(); ++i)
      if (pieces[i] && pieces[i] != BaseBody && pieces[i] != *sideBody) kept->add(pieces[i]);
    return 0;
  };
  const bool aFirst = n == BendA;
  if (const int status = aFirst ? splitAt(BendA, &KeptPieces, &BendBodyA, &SideBodyA, SideFaceA)
                                : splitAt(BendB, &KeptPieces, &BendBodyB, &SideBodyB, SideFaceB);
      status < 0)
    return status;
  // The corner edge is restored by imprinting a line between its saved end points on the end face
  // that held it.
  if (!Alive(CornerEdge) && !split) {
    int face = u;
    if (!Alive(face)) {
      // The lost face leaves the list, and the face now lying across `uEdge` from the second bend
      // takes its place.
      work.remove(u);
      face = 0;
      if (!uEdge || !TWSMFindOtherFaceAcrossEdge(m, uEdge, &face) || !face) return TW_E_FAIL;
      work.add(face);
    }
    const TWPoint3 ps = Pt(s), pe = Pt(e);
    const TWVector3 d = TWMathPointDifference(pe, ps);
    const double length = TWMathLength(d);
    QZ_LINE_sf_t line{};
    line.basis_set.location = QZ_VECTOR_t{{ps.x, ps.y, ps.z}};
    // The axis has length one, so the parameters 0 to `length` of the imprint cover exactly the
    // stretch between the two points.
    const TWVector3 unit = Unit(d);
    line.basis_set.axis = QZ_VECTOR_t{{unit.x, unit.y, unit.z}};
    CTWScratchEntity curve;
    if (QZ_LINE_create(&line, curve.Out())) return TW_E_FAIL;
    TWKernelArray<QZ_tag_t> newEdges, newFaces;
    int nEdges = 0, nFaces = 0;
    if (QZ_FACE_imprint_curve(face, curve.Get(), 0.0, length, &nEdges, newEdges.out(), &nFaces, newFaces.out()))
      return TW_E_FAIL;
    if (nEdges == 0) {
      // The split already left an edge there, under a new tag.
      CornerEdge = EdgeOfFaceBetween(face, ps, pe);
      if (!CornerEdge) return TW_E_FAIL;
    } else {
      // One new edge and one new face mean that the line divided the face cleanly in two; any
      // other count is a failure.
      if (nEdges != 1 || nFaces != 1) return TW_E_FAIL;
      CornerEdge = newEdges[0];
      // Of the two halves, only those that touch the second bend remain its end faces.
      if (!Touches(face, m)) work.remove(face);
      if (Touches(newFaces[0], m)) work.add(newFaces[0]);
    }
  }
  (bFirst ? BendEndFacesA : BendEndFacesB) = work;
  if (const int status = aFirst ? splitAt(BendB, &KeptPieces2, &BendBodyB, &SideBodyB, SideFaceB)
                                : splitAt(BendA, &KeptPieces2, &BendBodyA, &SideBodyA, SideFaceA);
      status < 0)
    return status;
  // SideBodyA may have been read after the first cut, when the flange could still hang on the
  // base's body; the second cut can part them.
  if (SideBodyA == BaseBody) SideBodyA = BodyOf(SideFaceA);
  // Marks the pieces as separate and waiting for a merge: the older merge returns at once while
  // this is nonzero.
  SidesPending = 0;
  return 0;
}

// Puts the no-merge attribute on edges where the corner's end faces meet the two side faces. It
// finds a starting face at each bend and walks from there across neighbouring faces that still
// touch a bend.
int CCloseCornerControl_2::AddNonMergeAttributes() {
  QZ_tag_t def = 0;
  if (QZ_ATTDEF_find(tw::kNoMergeAttributeName, &def) || !def) return TW_E_FAIL;
  int cornerEdge = 0, startA = 0, startB = 0;
  // With a corner edge present, its two faces are the starts. A face that touches both bends is
  // given to A first, which leaves the other face for B.
  if (TWSMFindCornerEdgeOf2BendCorner(BendA, BendB, &cornerEdge, nullptr) == 0 && cornerEdge) {
    int otherA = 0, otherB = 0, faces[2] = {0, 0};
    if (const int status = OtherLayer(BendA, &otherA)) return status;
    if (const int status = OtherLayer(BendB, &otherB)) return status;
    if (!TwoFaces(cornerEdge, faces)) return TW_E_FAIL;
    for (int f : faces) {
      if (!startA && Touches(f, BendA)) startA = f;
      else if (!startB && Touches(f, BendB)) startB = f;
    }
  } else {
    // Without a corner edge only a circular relief has edges to mark; for other treatments there
    // is nothing to do, which is not an error.
    if (TreatmentCode != TWSMCornerCircularRelief) return 0;
    TAG_LIST edges = Related(BaseFace, TWEdgeClass);
    int relief = 0;
    for (int i = 0; i < edges.count() && !relief; ++i) {
      int role = 0, ends[2] = {0, 0};
      // The relief edge is recognised by its role and by having one end on each bend, in either
      // order.
      if (edges[i] && TWSMHasCloseCornerAttribute(edges[i], &role) && role == TWSMCornerRoleCornerEdge && EdgeVertices(edges[i], ends) &&
          ((TWSMEntityHasFace(ends[0], BendA) && TWSMEntityHasFace(ends[1], BendB)) ||
           (TWSMEntityHasFace(ends[0], BendB) && TWSMEntityHasFace(ends[1], BendA))))
        relief = edges[i];
    }
    if (!relief) return 0;
    int across = 0;
    if (!TWSMFindOtherFaceAcrossEdge(BaseFace, relief, &across) || !across) return TW_E_FAIL;
    TAG_LIST around = Related(across, TWFaceClass);
    for (int i = 0; i < around.count(); ++i) {
      const int g = around[i];
      // Only faces without a layer attribute, those across the thickness, can be starts.
      if (!g || TWSMHasSMLayerFaceAttribute(g, nullptr)) continue;
      if (Touches(g, BendA)) startA = g;
      if (Touches(g, BendB)) startB = g;
    }
  }
  int others[2] = {0, 0};
  (void)OtherLayer(BendA, &others[0]);  // a bend without a twin only narrows the walk
  (void)OtherLayer(BendB, &others[1]);
  // Keeps the walk at the corner: a face that touches none of the bend faces of either layer is
  // not entered.
  const auto touchesBends = [&](int f) {
    for (int b : {BendA, BendB, others[0], others[1]})
      if (b && Touches(f, b)) return true;
    return false;
  };
  for (int start : {startA, startB}) {
    if (!start) continue;
    // A breadth-first walk; `visited` stops it from running in circles, and the other start is
    // left to its own walk.
    std::vector<int> queue{start};
    std::set<int> visited{start};
    for (std::size_t q = 0; q < queue.size(); ++q) {
      TAG_LIST around = Related(queue[q], TWFaceClass);
      for (int i = 0; i < around.count(); ++i) {
        const int g = around[i];
        if (!g || TWSMHasSMLayerFaceAttribute(g, nullptr) || visited.count(g) || g == startA || g == startB) continue;
        // A side face ends the walk in that direction: its edge is marked, but the walk does not
        // continue through it.
        if (g == SideFaceA || g == SideFaceB) {
          int edge = 0;
          if (const int status = TWSMFindCommonEdgeOfFaces(queue[q], g, &edge)) {
            TWTraceFailedResult(0, 0, status, nullptr, __FILE__, __LINE__, "CCloseCornerControl_2::AddNonMergeAttributes");
            continue;
          }
          QZ_tag_t existing = 0, made = 0;
          // An edge reached from several faces gets the attribute once.
          if (QZ_ENTITY_ask_first_attrib(edge, def, &existing) == 0 && existing) continue;
          if (QZ_ATTRIB_create_empty(edge, def, &made)) return TW_E_FAIL;
          continue;
        }
        if (touchesBends(g)) {
          visited.insert(g);
          queue.push_back(g);
        }
      }
    }
  }
  return 0;
}

int CCloseCornerControl_2::DeleteRedundantTopologyOfBends() {
  int otherA = 0, otherB = 0;
  // Nothing is cleaned unless both bends have a face on the other layer; the call reports success
  // either way.
  if (OtherLayer(BendA, &otherA) == 0 && OtherLayer(BendB, &otherB) == 0)
    for (int f : {BendA, otherA, BendB, otherB}) (void)QZ_TOPOL_delete_redundant(f);  // a face left as it is stays valid
  return 0;
}

int CCloseCornerControl_2::FillCornerFaceSets() {
  // Works only in history-free mode with a record to fill. The record is then cleared, so faces
  // put in by the earlier moves and namings are replaced by what the collection below finds.
  if (!SyncMode || !MapOut) return 0;
  *MapOut = TWSMGRLFaceSets{};
  return TWSMCollect2BendCornerMapFaces(BendA, BendB, FlangeA, FlangeB, SideFaceA, SideFaceB, BaseFace, ClosureCode,
                                        TreatmentCode, MapOut);
}

int CCloseCornerControl_2::MergeSplitCornerEdge() {
  int continuation = 0, outer[2] = {0, 0};
  // An edge in one piece needs no merge and counts as success. Otherwise removing the vertex the
  // two pieces share makes them one edge again.
  if (!TWSMFindCollinearEdgeContinuation(CornerEdge, &continuation, outer)) return 0;
  int vertex = 0;
  if (!TWFindVertexSharedByEdges(CornerEdge, continuation, &vertex) || !vertex) return TW_E_FAIL;
  return QZ_VERTEX_euler_merge_edges(vertex) ? TW_E_FAIL : 0;
}

// The number doubles as the index NameCornerFace uses to choose the face set; 0 means the face is
// neither side face. The answer follows the members, which change when a side face is divided.
int CCloseCornerControl_2::SideOf(int sideFace) const {
  if (sideFace == SideFaceA) return 1;
  if (sideFace == SideFaceB) return 2;
  return 0;
}

// Stores, for one side, the vertex nearest the corner and the point it reaches when moved by
// `distance` along `direction`. It moves no geometry.
int CCloseCornerControl_2::RecordCornerPoint(int edge, int side, TWVector3 direction, double distance) {
  // The overlap is taken out again, so that the recorded point lies where the side would end with
  // the minimum offset. With a distance of 0.006 and an offset of 0.001 the point is recorded at
  // 0.004998.
  if (ClosureCode == TWSMCornerOverlapA && side == 1) distance -= SideOffsetA + kMinimumOffset;
  if (ClosureCode == TWSMCornerOverlapB && side == 2) distance -= SideOffsetB + kMinimumOffset;
  if (std::fabs(distance) < kNoMove) distance = 0;
  int faces[2] = {0, 0};
  if (!TwoFaces(edge, faces)) return TW_E_FAIL;
  // All common edges are searched, because imprints may have divided the line between the two
  // faces into several.
  TAG_LIST common;
  if (!TWSMGetCommonEdgesOfFaces(faces[0], faces[1], &common)) return TW_E_FAIL;
  // The split at the bends may leave the corner vertex's tag on the other piece: its point, read at
  // set-up, is what counts.
  const TWPoint3 corner = CornerPoint;
  int nearest = 0;
  TWPoint3 at{};
  double best = 0;
  for (int i = 0; i < common.count(); ++i) {
    int ends[2] = {0, 0};
    if (!common[i] || !EdgeVertices(common[i], ends)) return TW_E_FAIL;
    for (int v : ends) {
      TWPoint3 p{};
      if (!VertexPoint(v, &p)) return TW_E_FAIL;
      const double d = TWMathLength(TWMathPointDifference(p, corner));
      if (!nearest || d < best) nearest = v, best = d, at = p;
    }
  }
  if (!nearest) return TW_E_FAIL;
  const TWPoint3 point = Move(at, Unit(direction), distance);
  // The vertex is kept as well as the point: MoveSideFace reads it back to find the place it
  // starts from.
  if (side == 1) SideVertexA = nearest, CornerPointA = point;
  else SideVertexB = nearest, CornerPointB = point;
  return 0;
}

// The moved face and the remainder split from it get code 601, the neighbours of the moved face
// 602 and those of the remainder 603. Neighbours that already have a name keep it, so one that
// touches both is handled by the first loop. In history-free mode a named side face and the
// remainder are left alone.
int CCloseCornerControl_2::NameMovedSideFace(int sideFace, int side, int reference, int restFace) {
  if (!(SyncMode && KrMIsEntityNamed(sideFace)) && NameCornerFace(sideFace, reference, 1, 601, side) < 0)
    return TW_E_FAIL;
  if (restFace && !SyncMode && NameCornerFace(restFace, reference, 1, 601, side) < 0) return TW_E_FAIL;
  TAG_LIST around = Related(sideFace, TWFaceClass);
  for (int i = 0; i < around.count(); ++i)
    if (around[i] && !KrMIsEntityNamed(around[i]) && NameCornerFace(around[i], reference, 1, 602, side) < 0)
      return TW_E_FAIL;
  if (restFace) {
    TAG_LIST rest = Related(restFace, TWFaceClass);
    for (int i = 0; i < rest.count(); ++i)
      if (rest[i] && !KrMIsEntityNamed(rest[i]) && NameCornerFace(rest[i], reference, 1, 603, side) < 0)
        return TW_E_FAIL;
  }
  return 0;
}

// Moves a side face along its own normal, for square corners where normal and bend direction
// agree. The distance is measured from the face's edge with the opposite layer to the target, then
// corrected by the side's offset.
int CCloseCornerControl_2::MoveSideFaceSquare(int sideFace, int oppositeFace, int targetFace) {
  const int side = SideOf(sideFace);
  TWVector3 nT{}, nS{};
  if (!side || !TWGetFaceUnitNormal(targetFace, &nT) || !TWGetFaceUnitNormal(sideFace, &nS)) return TW_E_FAIL;
  int edge = 0;
  if (const int status = TWSMFindCommonEdgeOfFaces(sideFace, oppositeFace, &edge)) return status;
  double s[3], e[3];
  if (!TW_EDGE_ask_end_points(edge, s, e)) return TW_E_FAIL;
  const TWPoint3 p0 = Pt(s);
  TWPoint3 x{};
  if (const int status = LineMeetsFace(p0, nS, targetFace, &x)) return status;
  // With the target 0.010 away and an offset of -0.001 the face is to end 0.009 along its normal.
  x = Move(x, Unit(nS), side == 1 ? SideOffsetA : SideOffsetB);
  double d = TWMathLength(TWMathPointDifference(x, p0));
  if (d < kNoMove) d = 0;
  else if (TWDot(TWMathPointDifference(p0, x), Unit(nT)) < 0) d = -d;
  // Recorded before the early returns, because the later steps need the corner point even where
  // the face stays in place.
  if (const int status = RecordCornerPoint(edge, side, nS, d); status < 0) return status;
  if (std::fabs(d) < kNoMove || (MinimalGap && ClosureCode == TWSMCornerGap) || (SyncMode && Option) || ReliefOnly)
    return 0;
  // Decides between the two ways to move. Offsetting is chosen when a curved neighbour exists and
  // either both radii equal the thickness or that neighbour runs on tangentially; otherwise the
  // faces are translated.
  bool offset = false;
  TAG_LIST around = Related(sideFace, TWFaceClass);
  for (int i = 0; i < around.count() && !offset; ++i) {
    const int g = around[i];
    if (!g || TWVYIsPlanar(g)) continue;
    int common = 0, tangent = 0;
    offset = (std::fabs(RadiusA - Thickness) < tw::kPointTolerance &&
              std::fabs(RadiusB - Thickness) < tw::kPointTolerance) ||
             (TWSMFindCommonEdgeOfFaces(sideFace, g, &common) == 0 &&
              TWSMAreFacesTangentAlongEdge(sideFace, g, common, &tangent) && tangent);
  }
  std::vector<QZ_tag_t> faces;
  // In history-free mode the parallel faces found with this one move by the same distance, so that
  // they stay aligned.
  if (SyncMode) {
    TAG_LIST parallel;
    if (const int status = TWSMCollectParallelNonSMFaces(sideFace, &parallel); status < 0) return status;
    for (int i = 0; i < parallel.count(); ++i)
      if (parallel[i] && parallel[i] != sideFace) faces.push_back(parallel[i]);
  }
  faces.push_back(sideFace);
  if (offset) {
    if (OffsetFaces(faces, d)) return TW_E_FAIL;
  } else {
    const TWVector3 n = Unit(nS);
    int moved = 0;
    // Next to the far end of the next bend the face first overshoots and comes back, so that the
    // kernel rebuilds the step between the two ends.
    if (!SyncMode && TWSMIsFaceNextToSecondBendEnd(oppositeFace, sideFace)) {
      // Five steps out and four back make the wanted distance: for d = 0.001 the face goes to
      // 0.005 and returns to 0.001.
      moved = TranslateFaces(faces, TWMathMakeVector(5 * d * n.x, 5 * d * n.y, 5 * d * n.z));
      if (Translated(moved)) moved = TranslateFaces(faces, TWMathMakeVector(-4 * d * n.x, -4 * d * n.y, -4 * d * n.z));
    } else {
      moved = TranslateFaces(faces, TWMathMakeVector(d * n.x, d * n.y, d * n.z));
    }
    // If the kernel refuses the translation, the same move is tried as an offset before giving up.
    if (!Translated(moved) && OffsetFaces(faces, d)) return TW_E_FAIL;
  }
  return NameMovedSideFace(sideFace, side, oppositeFace, 0);
}

// The general move, for corners that are not square: the side face goes along the bend direction,
// is tilted where it is not parallel to the target, and first gives up any part that another
// flange or bend also uses.
int CCloseCornerControl_2::MoveSideFace(int sideFace, int oppositeFace, int targetFace) {
  const int side = SideOf(sideFace);
  if (!side) return TW_E_FAIL;
  const TWVector3 v = Unit(Components(side == 1 ? DirA : DirB));
  TWVector3 nT{}, nS{};
  if (!TWGetFaceUnitNormal(targetFace, &nT) || !TWGetFaceUnitNormal(sideFace, &nS)) return TW_E_FAIL;
  nS = Unit(nS);
  int edge = 0;
  if (const int status = TWSMFindCommonEdgeOfFaces(sideFace, oppositeFace, &edge)) return status;
  // A first record with distance 0: it sets the side vertex, read a few lines further down, and
  // leaves a valid corner point for the returns that move nothing.
  if (const int status = RecordCornerPoint(edge, side, SyncMode ? v : nS, 0); status < 0) return status;
  if ((MinimalGap && ClosureCode == TWSMCornerGap) || ReliefOnly) return 0;
  int twin = 0;
  if (const int status = OtherLayer(oppositeFace, &twin)) return status;
  // True when the side face also borders a sheet metal or bend face other than the two layers of
  // its own flange. Moving it whole would disturb that neighbour.
  bool shared = false;
  TAG_LIST around = Related(sideFace, TWFaceClass);
  for (int i = 0; i < around.count() && !shared; ++i) {
    const int g = around[i];
    shared = g && g != oppositeFace && g != twin &&
             (TWSMHasSMFaceAttribute(g, nullptr) || TWSMHasSMBendAttribute(g, nullptr));
  }
  int ends[2] = {0, 0};
  if (!EdgeVertices(edge, ends)) return TW_E_FAIL;
  const int sideVertex = side == 1 ? SideVertexA : SideVertexB;
  // The other end of the edge, away from the corner; the dividing line and the tilt both start
  // from its point `p`.
  const int far = ends[0] != sideVertex ? ends[0] : ends[1];
  TWPoint3 p{};
  if (!VertexPoint(far, &p)) return TW_E_FAIL;
  int s = sideFace, rest = 0;
  std::vector<QZ_tag_t> restFaces;
  if (shared) {
    TWPoint3 q{};
    // The dividing line runs from `p` straight across the thickness to the plane of the other
    // layer.
    if (const int status = ProjectOnPlane(twin, p, &q)) return status;
    const TWVector3 d = TWMathPointDifference(q, p);
    QZ_LINE_sf_t line{};
    line.basis_set.location = QZ_VECTOR_t{{p.x, p.y, p.z}};
    const TWVector3 u = Unit(d);
    line.basis_set.axis = QZ_VECTOR_t{{u.x, u.y, u.z}};
    CTWScratchEntity curve;
    TWKernelArray<QZ_tag_t> newEdges, newFaces;
    int nEdges = 0, nFaces = 0;
    if (QZ_LINE_create(&line, curve.Out()) ||
        QZ_FACE_imprint_curve(s, curve.Get(), 0.0, TWMathLength(d), &nEdges, newEdges.out(), &nFaces, newFaces.out()) ||
        nEdges != 1 || nFaces != 1)
      return TW_E_FAIL;
    // The half next to the opposite layer face is the one to move. It may carry the new tag, in
    // which case the member is updated so that later steps work on the right half.
    if (Touches(newFaces[0], oppositeFace)) {
      rest = s;
      s = newFaces[0];
      (side == 1 ? SideFaceA : SideFaceB) = s;
    } else {
      rest = newFaces[0];
    }
    restFaces.push_back(rest);
  }
  if (SyncMode) {
    TAG_LIST parallel;
    if (const int status = TWSMCollectParallelNonSMFaces(s, &parallel); status < 0) return status;
    for (int i = 0; i < parallel.count(); ++i)
      if (parallel[i] && parallel[i] != s) restFaces.push_back(parallel[i]);
    // Parallel faces are then treated like a split-off remainder: offset and named at the end.
    if (!restFaces.empty()) shared = true;
  }
  TWPoint3 pc{};
  if (!VertexPoint(side == 1 ? SideVertexA : SideVertexB, &pc)) return TW_E_FAIL;
  TWPoint3 x{};
  if (const int status = LineMeetsFace(pc, v, targetFace, &x)) return status;
  double offset = side == 1 ? SideOffsetA : SideOffsetB;
  // Corrects the side that does not overlap when the flanges meet at an inclined angle, since the
  // other side's overlap takes up length along the slope.
  if ((side == 1 && ClosureCode == TWSMCornerOverlapB) || (side == 2 && ClosureCode == TWSMCornerOverlapA)) {
    TWVector3 na{}, nb{};
    if (!TWGetFaceUnitNormal(SideFaceA, &na) || !TWGetFaceUnitNormal(SideFaceB, &nb)) return TW_E_FAIL;
    const double phi = TWMathAngle(na, nb);
    // Applies only when the normals are more than 90 degrees apart but not opposite, which also
    // keeps the tangent positive and away from zero.
    if (kPi - phi > tw::kPointTolerance && kPi - phi < kPi / 2) {
      // For an overlap of 0.002 and normals 120 degrees apart this is 0.002 / tan 60, about
      // 0.00115.
      const double c = OverlapRatio * Thickness / std::tan(kPi - phi);
      // Both sides carry the same tangent, so this amounts to RadiusA - Thickness being smaller
      // than the overlap. Versions up to 8 outside history-free mode carry on regardless.
      if ((RadiusA - Thickness) / std::tan(kPi - phi) < c && (SyncMode || Version > 8)) return TW_E_FAIL;
      offset -= c;
    }
  }
  x = Move(x, v, offset);
  double d = TWMathLength(TWMathPointDifference(x, pc));
  // Returns with the first record still in force, so the corner point stays based on a move of 0.
  if (d < kNoMove && SyncMode) return 0;
  // Positive means that the goal lies ahead along the bend direction, negative that the face has
  // to come back.
  if (TWDot(TWMathPointDifference(pc, x), v) > 0) d = -d;
  if (const int status = RecordCornerPoint(edge, side, v, d); status < 0) return status;
  // The share of a step along the bend direction that counts across the face: with 60 degrees
  // between normal and direction it is 0.5, so a move of 0.004 equals an offset of 0.002.
  const double along = std::fabs(TWDot(nS, v));
  const std::vector<QZ_tag_t> moving{s};
  if (along >= 1 - tw::kLinearTolerance) {
    if (OffsetFaces(moving, d)) return TW_E_FAIL;
  } else if (d != 0) {
    // Only forward moves are tried as a translation; backward ones, and translations the kernel
    // refuses, become an offset by the perpendicular share.
    const bool translated = d > 0 && Translated(TranslateFaces(moving, TWMathMakeVector(d * v.x, d * v.y, d * v.z)));
    if (!translated && OffsetFaces(moving, along * d)) return TW_E_FAIL;
  }
  // A side face parallel to the target is finished after the move; any other still has to be
  // turned to follow it.
  if (std::fabs(std::fabs(TWDot(nS, Unit(nT))) - 1) >= tw::kPointTolerance) {
    const int cv = side == 1 ? SideVertexA : SideVertexB;
    // Finds the edge to turn about: the one at the corner vertex that does not lie on the opposite
    // layer face.
    TAG_LIST at = Related(cv, TWEdgeClass);
    int g = 0;
    for (int i = 0; i < at.count() && !g; ++i)
      if (at[i] && !TWSMIsFaceOfEdge(at[i], oppositeFace)) g = at[i];
    int gf[2] = {0, 0};
    if (!g || !TwoFaces(g, gf)) return TW_E_FAIL;
    TWVector3 u{};
    if (!TWGetFaceUnitNormal(gf[0] == s ? gf[1] : gf[0], &u)) return TW_E_FAIL;
    u = Unit(u);
    TWPoint3 x2{};
    // A second goal point, measured from the far end along the face's normal. Together with `x` it
    // gives the line the turned face has to contain.
    if (const int status = LineMeetsFace(p, nS, targetFace, &x2)) return status;
    x2 = Move(x2, nS, offset);
    // The face turns about G until it holds the line from X2 to X. This kernel's taper angle is
    // the angle between the face and the draft direction, positive when the face's normal leans
    // to minus the direction: the angle of the plane through G and that line.
    TWPoint3 g0{}, g1{};
    if (!TWSMGetEdgeVertexPoints(g, &g0, &g1)) return TW_E_FAIL;
    TWVector3 turned = Unit(TWCross(TWMathPointDifference(g1, g0), TWMathPointDifference(x, x2)));
    // The cross product may come out pointing either way; it is turned to the side of the old face
    // normal so that the angle gets the right sign.
    if (TWDot(turned, nS) < 0) turned = TWMathMakeVector(-turned.x, -turned.y, -turned.z);
    // Rounding can push the product slightly past 1, where asin is undefined, hence the clamp. A
    // product of 0 needs no turn, and -0.1 gives about 0.1 radians.
    const double a = std::asin(std::fmax(-1.0, std::fmin(1.0, -TWDot(turned, u))));
    if (std::fabs(a) > tw::kLinearTolerance) {
      QZ_FACE_taper_o_t options{};
      options.o_t_version = 9;
      CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
      const QZ_tag_t face = s, reference = g;
      const QZ_VECTOR_t direction{{u.x, u.y, u.z}};
      if (QZ_FACE_taper(1, &face, &reference, &direction, a, kTWCornerFaceChangeTolerance, &options, nullptr,
                        results.Out()) ||
          (results->status != QZ_local_status_ok_c && results->status != QZ_local_status_nocheck_c))
        return TW_E_FAIL;
      // Tilting can leave new unnamed faces parallel to the remainder; they join it so that the
      // offset below treats them alike.
      if (SyncMode && shared && !restFaces.empty()) {
        TAG_LIST next = Related(s, TWFaceClass);
        for (int i = 0; i < next.count(); ++i)
          if (next[i] && !KrMIsEntityNamed(next[i]) && TWSMAreFacesParallel(next[i], restFaces.front()))
            restFaces.push_back(next[i]);
      }
    }
  }
  if (shared && !restFaces.empty()) {
    TWPoint3 q{};
    if (const int status = ProjectOnPlane(restFaces.front(), p, &q)) return status;
    double r = TWMathLength(TWMathPointDifference(p, q));
    if (TWDot(Unit(TWMathPointDifference(p, q)), nS) >= 0) r = -r;
    // A remainder split from a planar side face still contains `p`, so its distance is 0 and it is
    // drawn back by just the minimum offset.
    if (!SyncMode) r -= kMinimumOffset;
    if (OffsetFaces(restFaces, r)) return TW_E_FAIL;
  }
  // Done here as well because in history-free mode the naming step skips a face that already has a
  // name, and with it the face set.
  if (MapOut) (side == 1 ? MapOut->FaceSet0 : MapOut->FaceSet1).insert(s);
  return NameMovedSideFace(s, side, oppositeFace, shared ? static_cast<int>(restFaces.front()) : 0);
}

// Moves both side faces, each aimed at the opposite layer face of the other flange, and then
// settles the two corner points. A is finished before B starts.
int CCloseCornerControl_2::BuildCornerBodies() {
  int oa = 0, ob = 0;
  if (const int status = OtherLayer(FlangeA, &oa)) return status;
  // With the bends on different layers FlangeB already lies on the side wanted here, so it is used
  // directly.
  if (BendsOnDifferentLayers) ob = FlangeB;
  else if (const int status = OtherLayer(FlangeB, &ob)) return status;
  int targetA = oa, targetB = ob;
  CTWScratchBody mirrorA, mirrorB;
  // Such flanges stand on opposite sides of the base and cannot serve each other as targets. Sheet
  // copies of both faces are mirrored to the other side and used instead; the scratch bodies must
  // outlive both moves.
  if (BendsOnDifferentLayers) {
    TWVector3 n{};
    const QZ_tag_t fa = oa, fb = ob;
    if (QZ_FACE_make_sheet_body(1, &fa, mirrorA.Out()) || QZ_FACE_make_sheet_body(1, &fb, mirrorB.Out()) ||
        !TWGetFaceUnitNormal(BaseFace, &n))
      return TW_E_FAIL;
    n = Unit(n);
    // The mirror plane lies half a thickness below the base face, in the middle of the sheet.
    const TWPoint3 origin = Move(CornerPoint, n, -Thickness / 2);
    if (TWSMReflectBody(mirrorA.Get(), origin, n) < 0 || TWSMReflectBody(mirrorB.Get(), origin, n) < 0) return TW_E_FAIL;
    TAG_LIST fa2 = Related(mirrorA.Get(), TWFaceClass), fb2 = Related(mirrorB.Get(), TWFaceClass);
    if (!fa2.count() || !fb2.count()) return TW_E_FAIL;
    targetA = fa2[0];
    targetB = fb2[0];
  }
  TWVector3 n1{}, n2{}, n3{};
  if (!TWGetFaceUnitNormal(oa, &n1) || !TWGetFaceUnitNormal(ob, &n2) || !TWGetFaceUnitNormal(BaseFace, &n3))
    return TW_E_FAIL;
  // A side face that is not planar has no single normal, so the bend direction stands in for it.
  TWVector3 sideNormal[2] = {Components(DirA), Components(DirB)};
  const int sides[2] = {SideFaceA, SideFaceB};
  for (int i = 0; i < 2; ++i)
    if (TWVYIsPlanar(sides[i]) && !TWGetFaceUnitNormal(sides[i], &sideNormal[i])) return TW_E_FAIL;
  // The simple move needs a square corner and a square other bend; which is why side A is tested
  // with AngleB and side B with AngleA. In history-free mode the face must also be square to its
  // bend direction.
  const auto square = [&](double otherAngle, const TWVector3 &normal, const TWDirection3 &dir) {
    return std::fabs(kPi / 2 - otherAngle) < tw::kLinearTolerance && std::fabs(kPi / 2 - CornerAngle) < tw::kLinearTolerance &&
           (!SyncMode ||
            std::fabs(std::fabs(TWDot(Unit(normal), Unit(Components(dir)))) - 1) < tw::kPointTolerance);
  };
  const int first = square(AngleB, sideNormal[0], DirA) ? MoveSideFaceSquare(SideFaceA, oa, targetB)
                                                         : MoveSideFace(SideFaceA, oa, targetB);
  if (first < 0) return first;
  const int second = square(AngleA, sideNormal[1], DirB) ? MoveSideFaceSquare(SideFaceB, ob, targetA)
                                                          : MoveSideFace(SideFaceB, ob, targetA);
  if (second < 0) return second;
  if (BendsOnDifferentLayers) {
    TWPoint3 q{};
    if (const int status = ProjectOnPlane(BaseFace, CornerPointA, &q)) return status;
    TWVector3 toQ = TWMathPointDifference(q, CornerPointA);
    // Mirrors the point at the middle of the sheet. A lies on the material side of the base face,
    // so half the thickness is subtracted; B lies in front of it, so half is added. With thickness
    // 0.002 and both points 0.010 from the base face, A moves 0.018 and B 0.022.
    MirrorPointA = Move(CornerPointA, Unit(toQ), 2 * (TWMathLength(toQ) - Thickness / 2));
    if (const int status = ProjectOnPlane(BaseFace, CornerPointB, &q)) return status;
    toQ = TWMathPointDifference(q, CornerPointB);
    MirrorPointB = Move(CornerPointB, Unit(toQ), 2 * (Thickness / 2 + TWMathLength(toQ)));
  }
  // Only a gap closure wants both sides to end equally far from the corner; an overlap is uneven
  // by intent.
  if (ClosureCode == TWSMCornerGap && TreatmentCode != TWSMCornerTrimmedBends && EqualiseCornerPoints(oa, ob) < 0)
    return TW_E_FAIL;
  if (UseCornerPatch) return BuildCornerLayerSheets();
  return 0;
}

// Compares how far each corner point lies from the corner and sections the flange body whose point
// is nearer, adjusting that point to the other. With A at 0.004 and B at 0.003, B is worked on.
int CCloseCornerControl_2::EqualiseCornerPoints(int oppositeA, int oppositeB) {
  const double a = TWMathLength(TWMathPointDifference(CornerPointA, CornerPoint));
  // With bends on different layers B's mirrored point is measured, so that both distances are
  // taken on the same side of the base.
  const TWPoint3 pb = BendsOnDifferentLayers ? MirrorPointB : CornerPointB;
  const double b = TWMathLength(TWMathPointDifference(pb, CornerPoint));
  if (std::fabs(a - b) <= tw::kLinearTolerance) return 0;
  const bool sectionB = a > b;
  const int body = BodyOf(sectionB ? oppositeB : oppositeA);
  TWPoint3 *moved = sectionB ? &CornerPointB : &CornerPointA;
  // The reference must lie on the same side of the base as the point being changed, hence the
  // mirrored one for bends on different layers.
  const TWPoint3 other = sectionB ? (BendsOnDifferentLayers ? MirrorPointA : CornerPointA)
                                  : (BendsOnDifferentLayers ? MirrorPointB : CornerPointB);
  if (TWSMSectionBodyAtCornerPlane(body, sectionB ? DirB : DirA, moved, other, Thickness) < 0) return TW_E_FAIL;
  // The section may have changed the point, so its mirror image is worked out again by the same
  // rule as in BuildCornerBodies.
  if (BendsOnDifferentLayers) {
    TWPoint3 q{};
    if (const int status = ProjectOnPlane(BaseFace, *moved, &q)) return status;
    const TWVector3 toQ = TWMathPointDifference(q, *moved);
    if (sectionB) MirrorPointB = Move(CornerPointB, Unit(toQ), 2 * (Thickness / 2 + TWMathLength(toQ)));
    else MirrorPointA = Move(CornerPointA, Unit(toQ), 2 * (TWMathLength(toQ) - Thickness / 2));
  }
  return 0;
}
