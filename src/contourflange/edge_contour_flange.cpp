/*
 * Builds a flange from an open profile wire on one connect edge and joins it to the part. One
 * object holds the whole state: the first phase measures the edge and profile and moves the
 * profile, the second turns the wire into a solid, and the third joins it, with or without a bend.
 * Each phase reads fields that earlier ones filled, so the steps cannot change places. The compute
 * version, the end extension and the chain decide between three ways of making the bend, and a
 * curved connect edge takes a route of its own. Status 0 means go on.
 */
#include "contourflange/edge_contour_flange.h"

#include <qz/qz.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "contourflange/base_contour_flange.h"
#include "contourflange/chain_walk.h"
#include "contourflange/chained_flange_naming.h"
#include "contourflange/coincident_flange.h"
#include "contourflange/connect_edge_ends.h"
#include "contourflange/connect_vertex.h"
#include "contourflange/contour_flange_body.h"
#include "contourflange/contour_geometry.h"
#include "contourflange/curved_edge_bend.h"
#include "contourflange/flange_bend_attributes.h"
#include "contourflange/flange_bend_geometry.h"
#include "contourflange/flange_end_cuts.h"
#include "contourflange/flange_end_geometry.h"
#include "contourflange/flange_extent.h"
#include "contourflange/flange_unite.h"
#include "contourflange/mitred_end.h"
#include "contourflange/new_bend_factor.h"
#include "contourflange/pending.h"
#include "contourflange/profile_checks.h"
#include "diagnostics/debug_body_save.h"
#include "diagnostics/services.h"
#include "featurecore/whole_body_operations.h"
#include "flange/bend_relief.h"
#include "flange/bend_relief_wire.h"
#include "flange/contour_bend_bodies.h"
#include "flange/end_caps.h"
#include "flange/flange_builder_helpers.h"
#include "flange/new_bend.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/library_shortcuts.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/feature_codes.h"
#include "sheetmetal/flange_edge_points.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/matched_face_unite.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal/sync_mode.h"
#include "sheetmetal/temp_index_attribute.h"

namespace {

// The one code of the final union that gets a builder status of its own, TWSM_CF_BUILDER_52. The
// other codes end as the general failure.
constexpr int kKernelUnionRefused = 547;
constexpr double kHalfPi = tw::kPi / 2;

bool IsFlangeType(int type) { return type == 54 || type == 55 || type == 56 || type == 142; }
// Type 56 is accepted as a flange but gets no end caps.
bool IsEndCapType(int type) { return type == 54 || type == 55 || type == 142; }

TWVector3 Snap(const TWVector3 &v) {
  TWDirection3 d{};
  TWSMGetSnappedUnitVector(&d, &v);
  return TWAsVector(d);
}
TWVector3 Unit(const TWVector3 &v) { return TWUnitOrUnchanged(v); }

// The outward unit normal of the face: its plane's, or at the position for a curved face.
int FirstMarked(int body, int marker, int *face) {
  // Callers see 0 or a negative status only: a positive one from the search is turned into a
  // failure, and so is a list without a valid entry. The output is left alone then.
  TAG_LIST found;
  if (const int st = KrMSMFindAttributeWithThisId(body, marker, &found); st != TW_OK) return st < 0 ? st : TW_E_FAIL;
  for (int f : found.to_vector())
    if (f) {
      *face = f;
      return TW_OK;
    }
  return TW_E_FAIL;
}

// The flange's connect face: the single face marked 10005.
int ConnectFace(int flange, int *face) {
  TAG_LIST found;
  if (const int st = KrMSMFindAttributeWithThisId(flange, kTWSMFlangeReferenceFallbackMarker, &found); st < 0)
    return st;
  if (found.valid_count() != 1) return TW_E_FAIL;
  *face = found.to_vector().front();
  return TW_OK;
}

// The per-edge build in its three phases; each step answers 0 to go on or the status that ends
// the build.
class EdgeFlangeBuild {
 public:
  // The parameters are copied, so the object does not depend on the caller's struct, but the
  // pointers inside them still have to outlive the build.
  explicit EdgeFlangeBuild(const TWSMContourFlangeOnEdgeParams &p) : p_(p), profile_(p.profile) {}

  // Only the two loose points belong to the object: the one detached from the profile's connect
  // vertex and the one that marks the connect position. The bend and flange bodies are not deleted
  // here.
  ~EdgeFlangeBuild() {
    TWDeleteScratch(oldPoint_);
    TWDeleteScratch(connectPoint_);
  }
  EdgeFlangeBuild(const EdgeFlangeBuild &) = delete;
  EdgeFlangeBuild &operator=(const EdgeFlangeBuild &) = delete;

  int Run() {
    int status = Prepare();
    if (status == 0) status = BuildBody();
    if (status == 0) status = noBend_ ? JoinWithoutBend() : BendAndJoin();
    // After a failure the state stays as it is: the caller's mark restores it with the rest.
    if (status == 0 && restoreNominal_ &&
        QZ_BODY_set_curve_nmnl_state(*p_.partBody, QZ_BODY_curve_nmnl_off_c) != QZ_ERROR_no_errors)
      status = TW_E_FAIL;
    return status;
  }

 private:
  // ---- phase 1: checks, connect vertex, bend values, profile checks, extent, end geometry ----
  int Prepare() {
    // A thickness or a finite straight run no larger than the smallest size is none: built, its
    // faces lie within the kernel's tolerance of each other and the rebend cannot part them.
    if (!std::isfinite(p_.thickness) || !(p_.thickness > tw::kSmallestSize) || !IsFlangeType(p_.flangeType) ||
        !p_.direction || !p_.partBody)
      return TW_E_INVALIDARG;
    // The length is tested on straight edges only. On a circle the same field holds an angle, as
    // the full-circle test further down shows.
    if (p_.extentType == TWSMExtentFinite && TWVYIsLinearEdge(p_.connectEdge) &&
        !(p_.extentLength > tw::kSmallestSize))
      return TW_E_INVALIDARG;
    // Nominal curves are allowed on the part while the flange is built; a part that did not
    // allow them gets its state back when the build succeeds.
    int nominal = 0;
    if (QZ_BODY_ask_curve_nmnl_state(*p_.partBody, &nominal) != QZ_ERROR_no_errors) return TW_E_FAIL;
    if (nominal == QZ_BODY_curve_nmnl_off_c) {
      if (QZ_BODY_set_curve_nmnl_state(*p_.partBody, QZ_BODY_curve_nmnl_on_c) != QZ_ERROR_no_errors) return TW_E_FAIL;
      restoreNominal_ = true;
    }
    radius_ = TWSMClampToMinimumLength(p_.bendRadius);
    // Below version 4 the oldest bend is built. Below 8 the chain's edge list is ignored, although
    // the chained flag still counts.
    legacy_ = p_.computeVersion < 4;
    chain_ = p_.computeVersion < 8 ? nullptr : p_.chain;
    endCode_ = TWVYIsLinearEdge(p_.connectEdge) ? p_.endExtensionCode : TWSMEndExtensionNone;
    extentType_ = p_.extentType;

    int open = 0, a = 0, b = 0;
    // The wire must have two ends. Either may be the one that touches the part, which is found out
    // further down.
    if (TWisOpenWire(profile_, &open, &a, &b) != 0 || !open) return TW_E_FAIL;
    QZ_VECTOR_t ends[2];
    QZ_logical_t sense = 1;
    if (QZ_EDGE_ask_geometry(p_.connectEdge, 1, &curve_, &curveClass_, ends, &interval_, &sense) !=
            QZ_ERROR_no_errors ||
        !curve_)
      return TW_E_FAIL;
    e0_ = TWPointFrom(ends[0]);
    e1_ = TWPointFrom(ends[1]);
    // A full circle asked for by its angle is the whole edge.
    if (curveClass_ == QZ_CLASS_circle && extentType_ == TWSMExtentFinite &&
        std::fabs(p_.extentLength - 2 * tw::kPi) < tw::kLinearTolerance && TWMathPointsEqual(e0_, e1_))
      extentType_ = TWSMExtentToEdgeEnd;
    // Exactly one of legacy_, refold_ and newBend_ is true from here on. Example: version 8 with
    // no end extension and no chain gives newBend_; set either of the two and it is refold_.
    endExtension_ = endCode_ != TWSMEndExtensionNone;
    refold_ = !legacy_ && (endExtension_ || p_.chained);
    newBend_ = !legacy_ && !endExtension_ && !p_.chained;
    // Before version 8 only straight connect edges are built.
    if (p_.computeVersion < 8 && curveClass_ != QZ_CLASS_line) return TW_E_FAIL;

    int otherEdge = 0;
    // The profile may touch the sheet on either layer. The given edge is tried first and then its
    // counterpart; the one that holds a profile end becomes the working edge, and faces and
    // normals are taken from there.
    if (const int st = TWSMGetOtherLayerEdge(&p_.connectEdge, &otherEdge); st < 0) return st;
    working_ = p_.connectEdge;
    if (!TWSMFindConnectVertex(p_.connectEdge, a, b, &connectVertex_)) {
      if (otherEdge && TWSMFindConnectVertex(otherEdge, a, b, &connectVertex_)) {
        working_ = otherEdge;
      } else {
        TWPrintMessage("Cannot compute ConnectPoint \n");
        return TWSM_CF_BUILDER_952;
      }
    }
    farVertex_ = connectVertex_ == a ? b : a;
    double p[3];
    if (TWGetVertexPoint(connectVertex_, p) != 0) return TW_E_FAIL;
    // From version 2 on the wire end must carry a segment id. It travels with the reliefs and the
    // bend into their naming data, while older versions pass zeros.
    if (p_.computeVersion >= 2) {
      if (!TWIsVertexAtWireEndWithSegId(connectVertex_, &segmentId_)) return TW_E_FAIL;
      segmentFlag_ = 1;
    }
    if (const int st = TWSMAttributeProfileStartEndVertices(connectVertex_, farVertex_); st < 0) return st;

    layerFace_ = TWSMGetLayerFaceOfEdge(working_);
    if (!layerFace_) return TW_E_FAIL;
    int t1 = 0, t2 = 0;
    if (const int st = TWSMFindThicknessFaces(working_, &t1, &t2); st < 0) return st;
    // Of the two faces reported for the edge, the one that is not the layer face is wanted. With
    // the first missing or equal to the layer face, the second is taken.
    thicknessFace_ = t1 && t1 != layerFace_ ? t1 : t2;
    if (!thicknessFace_) return TW_E_FAIL;
    straight_ = TWVYIsLinearEdge(working_) ? 1 : 0;
    P_ = TWPointFrom(p);
    if (!TWGetFaceUnitNormal(thicknessFace_, P_, &nT_)) return TW_E_FAIL;

    bool leaves = true;
    if (!TWSMGetProfileStartEdge(connectVertex_, &firstEdge_, &leaves)) return TW_E_FAIL;
    TWSMConnectVertexClass klass;
    if (!TWSMClassifyConnectVertex(connectVertex_, thicknessFace_, p_.computeVersion, &klass) || !klass.valid)
      return TW_E_FAIL;
    noBend_ = klass.noBend;
    foldBack_ = klass.foldBack;
    // A fold back is built from a single straight-through profile, so a wire with more or fewer
    // than one edge is refused with its own status.
    if (foldBack_) {
      TAG_LIST edges;
      if (!query_topology(profile_, TWEdgeClass, &edges)) return TW_E_FAIL;
      if (edges.valid_count() != 1) return TWSM_CF_BUILDER_955;
    }
    D_ = Snap(TWVectorFrom(p_.direction));
    PartOutcome outcome;
    if (!TWSMClassifyProfileVertices(&outcome, profile_, D_, false).Success()) return outcome.GetStatus();
    TWVector3 t{};
    // The bend angle and the setback are both taken from this direction, so a first edge without
    // one cannot go on.
    if (TWSMGetEdgeDirectionAtVertex(firstEdge_, connectVertex_, &t) != 0 || TWMathIsZeroVector(t)) return TW_E_FAIL;
    t_ = Unit(t);
    if (!TWGetFaceUnitNormal(layerFace_, P_, &nL_)) return TW_E_FAIL;
    if (!foldBack_ && !noBend_) {
      // The angle between the side face's outward normal and the profile's first direction: a
      // profile running straight on gives 0, one standing at right angles to the sheet 90 degrees.
      // The side is 1 when the profile turns towards the layer face's normal. Fold backs and
      // flanges without a bend keep 0 for both.
      bendAngle_ = TWSafeAcos(TWDot(nT_, t_));
      bendSide_ = TWDot(nL_, t_) > 0 ? 1 : 0;
    }
    int radiusSide = 0;
    if (const int st = TWSMGetProfileSideDirection(thicknessFace_, working_, connectVertex_, firstEdge_, D_,
                                                   &sideDirection_, &radiusSide);
        st < 0)
      return st;
    sides_ = TWSMGetProfileMaterialSide(D_, Snap(t_), radiusSide, leaves);
    if (!TWSMCheckProfileSegmentsForBends(&outcome, profile_, radius_, p_.thickness, sides_.radiiSwapped, bendSide_,
                                          bendAngle_)
             .Success())
      return outcome.GetStatus();

    // How far the bend's ends lie from the sharp corner. At 90 degrees with radius 2 and thickness
    // 1 it is 2 when the flange turns towards the layer face, which is then on the inside, and 3
    // when it turns away. With a bend angle of 0 it comes to 0.
    setback_ = foldBack_ ? p_.thickness
                         : std::tan(bendAngle_ / 2) * (bendSide_ ? radius_ : radius_ + p_.thickness);
    // Keeps the original connect position. It has to be taken before the vertex is moved, since
    // later steps match it against the connect edge's vertices.
    const QZ_POINT_sf_t at{TWToKernel(P_)};
    if (QZ_POINT_create(&at, &connectPoint_) != QZ_ERROR_no_errors) return TW_E_FAIL;
    if (!noBend_ && MoveConnectVertex() != 0) return TW_E_FAIL;
    if (foldBack_ && TWSMOffsetFoldBackProfile(sideDirection_, profile_, &foldRadius_) != 0) return TW_E_FAIL;
    if (const int st = TWSMGetSMLayer(layerFace_, &layer_); st < 0) return st;
    if (const int st = TWSMGetSMTmat(layerFace_, &tmat_); st < 0) return st;

    // The extent gives the run, the vertex search the ends of the edge, and the extent check needs
    // the near vertex. The joints may then change vertices and run ends, and the end geometry has
    // to read the changed ones, so it comes last.
    if (const int st = ComputeExtent(); st != 0) return st;
    if (const int st = FindEdgeVertices(); st != 0) return st;
    if (const int st = CheckExtent(); st != 0) return st;
    if (p_.startJoint)
      if (const int st = Joint(true); st != 0) return st;
    if (p_.farJoint)
      if (const int st = Joint(false); st != 0) return st;
    if (endExtension_)
      if (const int st = EndGeometry(); st != 0) return st;
    TW_BODY_save_to_file(profile_, "profile");
    return 0;
  }

  // The connect vertex moves along the first edge by the setback: the flange starts there.
  int MoveConnectVertex() {
    // Example: with a setback of 3 and a first direction of (0, 0, 1), the profile starts 3 above
    // the connect point, and the bend fills the gap. P_ itself stays where it was.
    const TWPoint3 moved = P_ + setback_ * t_;
    QZ_tag_t old = 0, point = 0;
    if (QZ_VERTEX_ask_point(connectVertex_, &old) != QZ_ERROR_no_errors) return TW_E_FAIL;
    const QZ_POINT_sf_t sf{TWToKernel(moved)};
    const QZ_tag_t vertex = connectVertex_;
    if (QZ_TOPOL_detach_geom(1, &vertex) != QZ_ERROR_no_errors) return TW_E_FAIL;
    // Recorded only after the detach succeeded: before that the point still belongs to the vertex,
    // and the destructor would delete it from under the wire.
    oldPoint_ = old;
    if (QZ_POINT_create(&sf, &point) != QZ_ERROR_no_errors ||
        QZ_VERTEX_attach_points(1, &vertex, &point) != QZ_ERROR_no_errors)
      return TW_E_FAIL;
    return 0;
  }

  int ComputeExtent() {
    // The call returns more than the run: it may also turn D_ and change straight_, so decisions
    // that depend on either have to come after it.
    const TWSMContourFlangeExtentRequest request{.connectEdge = working_,
                                                 .endCondition = p_.extentParameter,
                                                 .extentType = extentType_,
                                                 .extentSide = p_.extentSide,
                                                 .distance = p_.extentLength,
                                                 .flangeType = p_.flangeType,
                                                 .reliefMode = noBend_,
                                                 .wholeEdge = p_.chained,
                                                 .connectEdges = chain_};
    PartOutcome outcome;
    if (!TWSMAdjustContourFlangeProfile(&outcome, profile_, request, P_, &D_, &straight_, &run_).Success())
      return outcome.GetStatus();
    // A straight edge that the chain runs straight on from carries one flange over the whole
    // straight run (the chained flange gives it the run's length): its bend is the cylinder.
    if (!straight_ && p_.chained && TWVYIsLinearEdge(working_)) straight_ = 1;
    // Nonzero where the adjustment moved an end of the run. The copies in run_ hold the positions
    // from before, which are used again to restore an end or to place the bend line.
    snapStart_ = run_.startMoved;
    snapEnd_ = run_.endMoved;
    if (straight_ && TWVYIsLinearEdge(working_) && TWVYIsPlanar(layerFace_) && p_.computeVersion >= 8) {
      // An end pulled back at a vertex where a mold edge runs on stays on the vertex.
      TWVector3 direction{};
      // The query clears the flag through its pointer. The end goes back to its earlier position
      // only when a direction was found and the flag is now 0; otherwise it stays pulled back.
      if (snapStart_ && TWSMGetMoldEdgeDirectionAtPoint(working_, run_.startCopy, &snapStart_, &direction) &&
          !snapStart_)
        run_.start = run_.startCopy;
      if (snapEnd_ && TWSMGetMoldEdgeDirectionAtPoint(working_, run_.endCopy, &snapEnd_, &direction) && !snapEnd_)
        run_.end = run_.endCopy;
    } else if (!straight_ && chain_ && !noBend_) {
      if (TWSMImprintConnectEdgeLines(p_.connectEdge, chain_, setback_, p_.thickness) < 0) return TW_E_FAIL;
    }
    // A starting value: a joint with a bend of less than 90 degrees replaces it by the vertex left
    // after the corner cut.
    startCorner_ = run_.start;
    endCorner_ = run_.end;
    // The side face's normal is taken at both ends, since along a curved edge the two differ. Each
    // end of the bend line is later set back along its own normal.
    if (!TWGetFaceUnitNormal(thicknessFace_, run_.start, &nS_) || !TWGetFaceUnitNormal(thicknessFace_, run_.end, &nE_))
      return TW_E_FAIL;
    return 0;
  }

  // The connect edge's vertex at the connect point (near) and its other vertex (far); both 0 for
  // a point inside the edge.
  int FindEdgeVertices() {
    QZ_POINT_sf_t sf{};
    QZ_tag_t v[2] = {0, 0};
    if (QZ_POINT_ask(connectPoint_, &sf) != QZ_ERROR_no_errors ||
        QZ_EDGE_ask_vertices(p_.connectEdge, v) != QZ_ERROR_no_errors)
      return TW_E_FAIL;
    P_ = TWPointFrom(sf.position);
    for (int k = 0; k < 2; ++k) {
      double q[3];
      if (!v[k]) continue;
      if (TWGetVertexPoint(v[k], q) != 0) return TW_E_FAIL;
      // The other vertex follows from the match. If neither vertex is at the connect point, both
      // stay 0, and the steps that need a vertex have to allow for that.
      if (TWMathPointsEqual(TWPointFrom(q), P_)) {
        nearVertex_ = v[k];
        farEdgeVertex_ = v[1 - k];
      }
    }
    edgeHasVertices_ = v[0] || v[1];
    // A chain may cover several edges with one straight run. The far end is then the run's last
    // vertex and not that of the connect edge.
    if (p_.runEndVertex && nearVertex_) farEdgeVertex_ = p_.runEndVertex;
    return 0;
  }

  int CheckExtent() {
    if (p_.computeVersion < 8 || !straight_ || extentType_ != TWSMExtentFinite) {
      // A ring without vertices that is flanged all round has no ends. Such a build skips the
      // reliefs, the marking of the flange's side and the neutral factor on the flange's own
      // bends.
      closedEdge_ = extentType_ == TWSMExtentToEdgeEnd && !straight_ && !edgeHasVertices_;
      return 0;
    }
    if (p_.chained || !nearVertex_) return 0;
    TWVector3 t{};
    if (TWSMGetEdgeTangentDirection(p_.connectEdge, nearVertex_, &t) != 0) return TW_E_FAIL;
    // The product compares the edge's direction at the near vertex with the run: -1 is refused for
    // a forward extent and +1 for a backward one. Symmetric extents pass.
    const TWVector3 u = Unit(t);
    // A run that would leave the edge at its vertex.
    if ((p_.extentSide == TWSMExtentForward && std::fabs(TWDot(u, D_) + 1) < tw::kLinearTolerance) ||
        (p_.extentSide == TWSMExtentBackward && std::fabs(1 - TWDot(u, D_)) < tw::kLinearTolerance))
      return TW_E_FAIL;
    return 0;
  }

  // A chain's joint at the start (or far) end. The older form pulls the run back by the corner's
  // share of the setback; from version 8 a bent flange cuts a wedge at the edge's end instead.
  // Only chained flanges set joints.
  int Joint(bool start) {
    // References on purpose: the corner cut may hand back another vertex, and the older form moves
    // the run's end, and both have to reach the fields that later steps read.
    int &vertex = start ? nearVertex_ : farEdgeVertex_;
    TWPoint3 &extentEnd = start ? run_.start : run_.end;
    if (!noBend_ && p_.computeVersion >= 8) {
      int done = 0;
      TWPoint3 &out = start ? startPoint_ : endPoint_;
      // At the far end of a straight run the run's last edge meets the turn; the edges before it
      // are the run itself, past which no wedge is cut.
      const bool runEnd = !start && p_.runEndEdge;
      const TWSMCornerCutRequest cut{.partBody = *p_.partBody,
                                     .edge = runEnd ? p_.runEndEdge : p_.connectEdge,
                                     .vertex = &vertex,
                                     .connectEdges = runEnd ? nullptr : chain_,
                                     .featureType = p_.featureType,
                                     .computeVersion = p_.computeVersion,
                                     .context = p_.recomputeContext,
                                     .profile = start ? profile_ : 0,
                                     .thickness = p_.thickness,
                                     .radius = radius_,
                                     .bendAngle = bendAngle_,
                                     .inner = bendSide_,
                                     .end = extentEnd,
                                     .done = &done,
                                     .out = &out};
      if (TWSMAdjustFlangeEndAtVertex(cut) < 0) return TW_E_FAIL;
      (start ? startDone_ : endDone_) = done != 0;
      // Read after the cut, because the vertex may have changed. Only bends below 90 degrees take
      // the vertex as the corner.
      double q[3];
      if (bendAngle_ < kHalfPi - tw::kLinearTolerance && vertex && TWGetVertexPoint(vertex, q) == 0)
        (start ? startCorner_ : endCorner_) = TWPointFrom(q);
      return 0;
    }
    double theta = 0;
    int kind = 0;
    if (TWSMGetEdgeCornerAngle(p_.connectEdge, vertex, 0, &kind, &theta) < 0) return TW_E_FAIL;
    const double d = theta - kHalfPi;
    const double s = setback_;
    // At a corner angle of 90 degrees the run gives up just the setback. With s = 3 an angle of 60
    // degrees gives 1.732 + 3.464 = 5.196 and one of 120 degrees 3.464 - 1.732 = 1.732. Both
    // branches are s / tan(theta / 2) written out.
    double y = s;
    // Y grows with s: a flange joined without a bend (s = 0) keeps its run whatever the angle
    // reads, also where the angle's terms would divide by zero.
    if (s != 0.0 && d < 0) y = std::tan(kHalfPi - theta) * s + s / std::sin(theta);
    else if (s != 0.0 && d > 0) y = s / std::cos(d) - std::tan(d) * s;
    // Points from the end in question into the run, so the same positive y shortens the run at
    // either end.
    const TWVector3 along = start ? Unit(run_.end - run_.start) : Unit(run_.start - run_.end);
    // The profile stands at the run's start, so it moves along with that end only. At the far end
    // just the extent changes.
    if (start && !TWSMTranslateBody(profile_, y * along)) return TW_E_FAIL;
    extentEnd = extentEnd + y * along;
    return 0;
  }

  int EndGeometry() {
    if (p_.extentSide == TWSMExtentSymmetric) {
      const QZ_POINT_sf_t sf{TWToKernel(P_ - (p_.extentLength / 2) * D_)};
      QZ_tag_t point = 0;
      if (QZ_POINT_create(&sf, &point) != QZ_ERROR_no_errors) return TW_E_FAIL;
      // The replacement exists already at this point, so a failed creation leaves the old connect
      // point in place. For a symmetric extent it lies half the length behind the connect
      // position, where the run begins.
      TWDeleteScratch(connectPoint_);
      connectPoint_ = point;
    }
    if (const int st = TWSMComputeFlangeEndVector(setback_, connectPoint_, working_, thicknessFace_, p_.chained,
                                                  p_.arc, p_.startJoint, &startPoint_);
        st < 0)
      return st;
    double q[3];
    // A chain's flange covers its whole edge: its far end is measured at the far vertex as well.
    if ((extentType_ != TWSMExtentFinite || p_.chained) && farEdgeVertex_ && TWGetVertexPoint(farEdgeVertex_, q) == 0) {
      const QZ_POINT_sf_t sf{TWToKernel(TWPointFrom(q))};
      CTWScratchEntity farPoint;
      if (QZ_POINT_create(&sf, farPoint.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
      const int farEdge = p_.runEndEdge ? p_.runEndEdge : working_;
      if (const int st = TWSMComputeFlangeEndVector(setback_, farPoint.Get(), farEdge, thicknessFace_, p_.chained,
                                                    p_.arc, p_.farJoint, &endPoint_);
          st < 0)
        return st;
    } else {
      // An end inside the edge has no vertex to measure at. The start's pivot is carried over by
      // the length of the run instead: a run of 40 puts the far pivot 40 further along.
      endPoint_ = startPoint_ + TWDistance(run_.end, run_.start) * Unit(run_.end - run_.start);
    }
    const TWSMFlangeEndRequest request{.endExtensionCode = endCode_,
                                       .startEndCode = p_.startEndCode,
                                       .endEndCode = p_.endEndCode,
                                       .thickness = p_.thickness,
                                       .workingEdge = working_,
                                       .thicknessFace = thicknessFace_,
                                       .connectPoint = connectPoint_,
                                       .extentStart = run_.start,
                                       .extentEnd = run_.end,
                                       .direction = D_,
                                       .profileStart = t_,
                                       .chained = p_.chained};
    if (const int st = TWSMComputeFlangeEndDirections(request, &endA_, &endB_); st < 0) return st;
    if (TWSMIsSyncMode() && noBend_ && TWVYIsLinearEdge(firstEdge_)) {
      startPoint_ = startPoint_ - p_.thickness * nL_;
      endPoint_ = endPoint_ - p_.thickness * nL_;
    }
    return 0;
  }

  // ---- phase 2: the flange body, its markers and its own bends' neutral factor ----
  int BuildBody() {
    // A tilted end of a single edge flange has no measured pivot against the
    // part's neighbouring faces and is refused; the joints of a chain turn
    // about the pivot on the corner's bisector.
    const bool tiltStart =
        endCode_ != TWSMEndExtensionNone && endCode_ != TWSMEndExtensionFar && p_.startEndValue != 0.0;
    // The extension code names the ends that may tilt: Far excludes the start and Start excludes
    // the far end. A value of exactly 0 is a square end and needs no mitre.
    const bool tiltFar = endCode_ != TWSMEndExtensionNone && endCode_ != TWSMEndExtensionStart && p_.endEndValue != 0.0;
    if ((tiltStart || tiltFar) && !p_.chained) return TW_E_FAIL;
    mitreStart_ = tiltStart;
    mitreFar_ = tiltFar;
    // Both mitres share the same run and differ in pivot, axis, value and end code. They are kept
    // as fields because the bend is cut by them again in the third phase.
    const auto mitre = [&](int code, const TWPoint3 &pivot, const TWVector3 &axis, double value) {
      return TWSMMitreEnd{
          .runStart = run_.start, .runEnd = run_.end, .pivot = pivot, .axis = axis, .endCode = code, .value = value};
    };
    startMitre_ = mitre(kTWSMMitreStartEnd, startPoint_, endA_, p_.startEndValue);
    farMitre_ = mitre(kTWSMMitreFarEnd, endPoint_, endB_, p_.endEndValue);
    const TWSMContourFlangeBodyRequest request{.bendRadius = radius_,
                                               .thickness = p_.thickness,
                                               .direction = sides_.arcDirection,
                                               .startEdge = firstEdge_,
                                               .material = sides_.material,
                                               .side = sides_.side,
                                               .start = run_.start,
                                               .end = run_.end,
                                               .radiiSwapped = sides_.radiiSwapped,
                                               .layerTransform = tmat_,
                                               .namingOwner = p_.namingContext,
                                               .namingTag = p_.recomputeContext,
                                               .partBody = *p_.partBody,
                                               .endCondition = endCode_,
                                               .mitres = {.startAxis = endA_,
                                                          .endAxis = endB_,
                                                          .startPivot = startPoint_,
                                                          .endPivot = endPoint_,
                                                          .startValue = p_.startEndValue,
                                                          .endValue = p_.endEndValue},
                                               .endFlag = p_.endFlag,
                                               .nameStraightRun = 1,
                                               .featureType = p_.featureType,
                                               .computeVersion = p_.computeVersion,
                                               .connectEdge = p_.connectEdge,
                                               .straightConnectEdge = straight_,
                                               .smLayer = layer_};
    PartOutcome outcome;
    // From here on profile_ holds the flange's solid and no longer the wire, so nothing that asks
    // for the profile's vertices or first edge may follow.
    if (!TWSMBuildContourFlangeBody(&outcome, &profile_, request).Success()) return outcome.GetStatus();
    TW_BODY_save_to_file(profile_, "cflange");
    const int type = p_.featureType;
    const unsigned cv = p_.computeVersion;
    // Worked out once and used for every later boolean that takes a version, so that they all
    // follow the same rules.
    booleanVersion_ = TWGetBooleanVersionForFeature(&type, &cv, p_.recomputeContext);

    // An end already cut at a joint is left out, since trimming it again would take the material
    // twice.
    if (!straight_ && endExtension_) {
      if (!startDone_ && (endCode_ == TWSMEndExtensionStart || endCode_ == TWSMEndExtensionBoth)) {
        if (TWSMTrimCurvedFlangeEnd(*p_.partBody, profile_, p_.connectEdge, &nearVertex_, p_.featureType,
                                    p_.computeVersion, p_.recomputeContext, setback_, p_.thickness, &run_.start) < 0)
          return TW_E_FAIL;
        // The trim works on the part beside this edge, so the side face is looked up again from
        // the edge and the layer face. The second trim below does the same for its end.
        thicknessFace_ = TWSMGetOtherFaceOfEdge(working_, layerFace_);
      }
      if (!endDone_ && (endCode_ == TWSMEndExtensionFar || endCode_ == TWSMEndExtensionBoth)) {
        if (TWSMTrimCurvedFlangeEnd(*p_.partBody, profile_, p_.connectEdge, &farEdgeVertex_, p_.featureType,
                                    p_.computeVersion, p_.recomputeContext, setback_, p_.thickness, &run_.end) < 0)
          return TW_E_FAIL;
        thicknessFace_ = TWSMGetOtherFaceOfEdge(working_, layerFace_);
      }
    }
    if (p_.firstFlange || !straight_) {
      // The first flange and those on curved edges get their markers turned into indices. The
      // further straight ones are named after their connect edge instead.
      if (const int st = TWSMConvertFlangeMarkersToIndex(profile_); st < 0) return st;
    } else if (const int st = TWSMNameChainedFlangeFaces(profile_, *p_.partBody, p_.connectEdge, p_.namingContext);
               st < 0) {
      return st;
    }
    if (!closedEdge_)
      if (const int st = TWSMSetContourFlangeNeutralFactor(profile_, p_.neutralFactor, nullptr, nullptr); st < 0)
        return st;
    return 0;
  }

  int JoinWithoutBend() {
    // Every face with the layer face's id is marked before the union. The marks are how the
    // clean-up after it finds the base faces, which the union may have split or merged.
    TAG_LIST bases;
    if (!TWSMGetFacesWithSameSMID(layerFace_, *p_.partBody, &bases).Success()) return TW_E_FAIL;
    TWSMID layerId{}, otherId{};
    if (p_.computeVersion >= 5) {
      // Both layers' ids are read while the layer face still exists in its present form, since the
      // step after the union needs them. Versions below 5 drop the attributes there and need no
      // ids.
      if (const int st = TWSMGetSMID(layerFace_, &layerId); st < 0) return st;
      if (const int st = TWSMGetOtherLayerSMID(layerFace_, &otherId); st < 0) return st;
    }
    for (int f : bases.to_vector())
      if (f)
        if (const int st = KrMSMPutAttribute(f, kTWSMBendBaseFaceMarker); st < 0) return st;
    if (straight_) {
      int unite = 0;
      if (p_.computeVersion >= 8)
        if (const int st = TWSMFindCoincidentFlangeFaces(&profile_, *p_.partBody, p_.thickness, p_.neutralFactor,
                                                         p_.recomputeContext, p_.featureType, p_.computeVersion,
                                                         &unite);
            st < 0)
          return st;
      // For feature type 150 a clash between part and flange is enough to choose the face-matching
      // union, even where no coincident faces were found.
      if (!unite && p_.featureType == 150) unite = TWSMBodiesClash(*p_.partBody, profile_) ? 1 : 0;
      if (TWSMIsSyncMode())
        if (const int st = TWSMMarkBendSideEdgesNoMerge(profile_); st < 0) return st;
      // Two ways to the same joint: a union over matched faces where they coincide, and the plain
      // boolean otherwise.
      if (unite) {
        if (const int st = TWSMUniteBodiesAtCoincidentFaces(*p_.partBody, profile_); st < 0) return st;
      } else if (TW_BODY_boolean(&profile_, p_.partBody, QZ_boolean_unite_c, "Flange", booleanVersion_, nullptr) !=
                 0) {
        return TW_E_FAIL;
      }
    } else if (const int st = TWSMJoinTangentFlangeOnCurvedEdge(*p_.partBody, working_, profile_, p_.chained);
               st < 0) {
      return st;
    }
    // From version 5 on the attributes of the base faces are kept under the ids read before the
    // union; older versions delete the surplus ones.
    const int kept = p_.computeVersion >= 5 ? TWSMKeepFABAttributesOnBaseFaces(*p_.partBody, layerId, otherId)
                                            : TWSMDeleteMultipleFABAttributesOnBaseFaces(*p_.partBody);
    if (kept < 0) return kept;
    TW_BODY_save_to_file(*p_.partBody, "output");
    return 0;
  }

  // ---- phase 3: base face, reliefs, end caps, the bend, the unions, the bend attributes ----
  int BendAndJoin() {
    using Step = int (EdgeFlangeBuild::*)();
    // The base face comes first, because the relief cut finds it again by the marker set there.
    // The flange's side is marked before the bend is built, and the bend is built before the end
    // caps are cut away.
    static constexpr Step kSteps[] = {&EdgeFlangeBuild::ChooseBaseFace, &EdgeFlangeBuild::PlaceBendLine,
                                      &EdgeFlangeBuild::CutReliefs,     &EdgeFlangeBuild::MarkFlangeSide,
                                      &EdgeFlangeBuild::BuildBend,      &EdgeFlangeBuild::CutAfterBend,
                                      &EdgeFlangeBuild::Unite};
    for (const Step step : kSteps)
      if (const int st = (this->*step)(); st != 0) return st;
    return 0;
  }

  int ChooseBaseFace() {
    TAG_LIST others;
    if (!TWSMGetOtherLayerFaces(layerFace_, &others).Success()) return TW_E_FAIL;
    int other = 0;
    for (int f : others.to_vector())
      if (f && !other) other = f;
    if (!other) return TW_E_FAIL;
    // With a single face on the other layer there is nothing to choose. Among several, the one
    // that corresponds to the layer face has to be looked up.
    if (others.valid_count() > 1)
      if (const int st = TWSMFindCorrespondingFaceOnOtherLayer(layerFace_, &other); st < 0) return st;
    // W_ is the face on the outside of the bend. A flange turning towards the layer face's normal
    // has that face on the inside, so the other layer is taken; a fold back takes the other layer
    // as well.
    const bool otherLayer = bendSide_ == 1 || foldBack_;
    W_ = otherLayer ? other : layerFace_;
    M_ = otherLayer ? TWSMCFThickenedFace : TWSMCFSheetFace;
    // The marker replaces whatever the face carried. A later cut may give the face a new tag, and
    // the marker is what leads back to it.
    if (KrMSMRemoveAttribute(W_) < 0) return TW_E_FAIL;
    if (const int st = KrMSMPutAttribute(W_, kTWSMBendBaseFaceMarker); st < 0) return st;
    // The copy of the base face is taken now, before reliefs are cut into it. A chain does this
    // once, with its first flange.
    if (refold_ && (!p_.chained || p_.firstFlange)) {
      if (!TWSMIsSyncMode())
        if (const int st = TWSMTagInnerLoopEdgesWithTempIndex(W_); st < 0) return st;
      const QZ_tag_t face = W_;
      QZ_tag_t sheet = 0;
      if (QZ_FACE_make_sheet_body(1, &face, &sheet) != QZ_ERROR_no_errors) return TW_E_FAIL;
      // The caller deletes the sheet it asked for; one nobody asked for goes with the build.
      if (p_.baseFaceSheet) *p_.baseFaceSheet = sheet;
      else ownedSheet_.Reset(sheet);
      baseSheet_ = sheet;
    } else if (refold_ && p_.baseFaceSheet) {
      // A later flange of a chain folds against the sheet the first flange kept of the base face.
      baseSheet_ = *p_.baseFaceSheet;
    }
    return 0;
  }

  int PlaceBendLine() {
    int fin = 0;
    QZ_logical_t positive = QZ_LOGICAL_true;
    double at[3], tangent[3];
    TWWrite(P_, at);
    if (TWSMGetFinOfEdgeOnFace(working_, layerFace_, &fin) != TW_OK || !fin ||
        TWGetEdgeTangentNearPosition(working_, at, tangent) != 0 || QZ_FIN_is_positive(fin, &positive) != 0)
      return TW_E_FAIL;
    TWPoint3 e0 = e0_, e1 = e1_;
    tau_ = Unit(TWVectorFrom(tangent));
    // The edge may run against the face's loop. Ends and tangent are turned together, so that both
    // follow the loop.
    if (!positive) {
      std::swap(e0, e1);
      tau_ = -tau_;
    }
    // The bend line is laid out from the ends before they were pulled back; the pulled-back ones
    // stay in run_ for the flange.
    S_ = snapStart_ ? run_.startCopy : run_.start;
    E_ = snapEnd_ ? run_.endCopy : run_.end;
    TWVector3 v = E_ - S_;
    if (!straight_) {
      double m[3];
      if (TWSMGetEdgeMidPointBetweenPoints(working_, run_.start.x, run_.start.y, run_.start.z, run_.end.x, run_.end.y,
                                           run_.end.z, m) != 0)
        return TW_E_FAIL;
      mid_ = TWPointFrom(m);
      v = TWSMHasSMBendAttribute(working_, nullptr) ? tau_ : mid_ - run_.start;
    }
    // The flags tell the relief step how the run's ends lie on the edge. In a chain they stay 0.
    if (!p_.chained && !TWSMClassifyProjectionsOnSegment(e0, e1, S_, E_, &fS_, &fE_)) return TW_E_FAIL;
    const double s = setback_;
    bool joint1 = p_.startJoint, joint2 = p_.farJoint;
    // The bend line has to follow the face's loop. If the run goes the other way, points, flags
    // and joints are all exchanged; missing one pair would put a relief or a snap at the wrong
    // end.
    if (straight_ && TWDot(v, tau_) < 0) {
      q1_ = endCorner_ - s * nE_;
      q2_ = startCorner_ - s * nS_;
      b1_ = E_ - s * nE_;
      b2_ = S_ - s * nS_;
      std::swap(fS_, fE_);
      std::swap(snapStart_, snapEnd_);
      reversed_ = true;
      std::swap(joint1, joint2);
    } else {
      // Each end lies the setback inside the sheet, against the side face's normal there: a normal
      // of (1, 0, 0) on an edge at x = 0 and a setback of 3 put the line at x = -3.
      b1_ = S_ - s * nS_;
      b2_ = E_ - s * nE_;
      q1_ = startCorner_ - s * nS_;
      q2_ = endCorner_ - s * nE_;
    }
    // At a joint the relief starts from the corner, elsewhere from the bend line's end.
    r1_ = joint1 ? q1_ : b1_;
    r2_ = joint2 ? q2_ : b2_;
    // The run's ends in the order of the bend line, so p0_ belongs to b1_ and p1_ to b2_.
    p0_ = reversed_ ? run_.end : run_.start;
    p1_ = reversed_ ? run_.start : run_.end;
    return 0;
  }

  int CutReliefs() {
    const int sync = TWSMIsSyncMode() ? 1 : 0;
    // Faces made for a later flange of a chain are named with reference to its connect edge; the
    // first flange passes none.
    const int source = p_.firstFlange ? 0 : p_.connectEdge;
    // The relief may move its copy of the line's ends; the flange keeps r1_, r2_.
    TWPoint3 r1 = r1_, r2 = r2_;
    if (legacy_ && straight_) {
      if (TWSMCreateBendRelief(TWSMBendReliefRequest{.body = *p_.partBody,
                                                     .sideFace = thicknessFace_,
                                                     .baseFace = layerFace_,
                                                     .P1 = &r1,
                                                     .P2 = &r2,
                                                     .thickness = p_.thickness,
                                                     .C1 = &fS_,
                                                     .C2 = &fE_,
                                                     .reliefType = p_.reliefType,
                                                     .width = p_.reliefWidth,
                                                     .depth = p_.reliefDepth,
                                                     .featureType = p_.featureType,
                                                     .computeVersion = p_.computeVersion,
                                                     .sideCode = 2,
                                                     .bendAngle = tw::kPi,
                                                     .syncFlag = sync,
                                                     .firstNamingTag = p_.namingContext,
                                                     .sourceEntity = source,
                                                     .endOverride = p_.chained,
                                                     .segmentId1 = segmentId_,
                                                     .segmentId2 = segmentFlag_,
                                                     .extendFlag = p_.reliefOption},
                               &reliefs_) < 0)
        return TW_E_FAIL;
    } else if (!closedEdge_) {
      // On a curved edge the working edge is marked before the relief tools are made.
      if (!straight_ && KrMSMPutAttribute(working_, kTWSMBaseEdgeMarker) < 0) return TW_E_FAIL;
      for (int k = 0; k < 2; ++k) {
        int &flag = k == 0 ? snapStart_ : snapEnd_;
        if (!flag) continue;
        // k counts the ends along the bend line, while run_ keeps its own order. With the line
        // reversed, the first end therefore takes the run's end copy.
        const TWPoint3 snap = (k == 0) != reversed_ ? run_.startCopy : run_.endCopy;
        TWVector3 direction{};
        int left = flag;
        if (!TWSMGetMoldEdgeDirectionAtPoint(working_, snap, &left, &direction)) return TW_E_FAIL;
        const TWVector3 away = left ? (k == 0 ? nS_ : nE_) : direction;
        (k == 0 ? b1_ : b2_) = (k == 0 ? p0_ : p1_) - setback_ * away;
      }
      // Packs the version and the kind of edge into one number: version 8 gives 108 on a straight
      // edge and 208 on a curved one. Versions of 100 and more would make the two ranges overlap.
      const int reliefCode = static_cast<int>(p_.computeVersion) + (straight_ ? 100 : 200);
      if (TWSMCreateBendReliefWire(TWSMBendReliefWireRequest{.body = *p_.partBody,
                                                             .referenceFace = thicknessFace_,
                                                             .baseFace = layerFace_,
                                                             .forceStart = snapStart_,
                                                             .forceEnd = snapEnd_,
                                                             .P1 = &r1,
                                                             .P2 = &r2,
                                                             .thickness = p_.thickness,
                                                             .status1 = &fS_,
                                                             .status2 = &fE_,
                                                             .reliefType = p_.reliefType,
                                                             .width = p_.reliefWidth,
                                                             .depth = p_.reliefDepth,
                                                             .kind = p_.chained ? 6 : 1,
                                                             .variant = 2,
                                                             .reliefs = &reliefs_,
                                                             .discardFlag = newBend_ ? 0 : 1,
                                                             .discards = &discards_,
                                                             .bendAngle = tw::kPi,
                                                             .firstNamingTag = p_.namingContext,
                                                             .endReference1 = segmentId_,
                                                             .endReference2 = segmentFlag_,
                                                             .featureType = p_.featureType,
                                                             .computeVersion = p_.computeVersion,
                                                             .reliefVersion = reliefCode,
                                                             .reachFlag = sync,
                                                             .sourceEntity = source,
                                                             .extendFlag = p_.reliefOption}) < 0)
        return TW_E_FAIL;
    }
    // The caps are only made here, while the edge and both faces are still uncut. They are kept as
    // tools and subtracted after the bend is built.
    if (IsEndCapType(p_.flangeType) && TWSMHasSMFaceAttribute(layerFace_, nullptr) && straight_) {
      double b1[3], b2[3];
      TWWrite(b1_, b1);
      TWWrite(b2_, b2);
      if (TWSMCreateEndCapsOnPlanarFace(*p_.partBody, layerFace_, thicknessFace_, b1, b2, p_.thickness, 0,
                                        p_.flangeType, &caps_, p_.namingContext, source) < 0)
        return TW_E_FAIL;
    }
    // A straight refold leaves its reliefs for later and cuts them with the discards in one go.
    // The other ways need the reliefs in the part before the bend is built.
    if (legacy_ || newBend_ || !straight_) {
      if (const int st = SubtractReliefs({&reliefs_}, !p_.namingContext); st != 0) return st;
      if (legacy_ && reliefs_.valid_count() == 0 &&
          (KrMSMPutAttribute(thicknessFace_, kTWSMFlangeReferenceMarker) < 0 ||
           KrMSMPutAttribute(working_, kTWSMBaseEdgeMarker) < 0))
        return TW_E_FAIL;
    }
    return 0;
  }

  // Cuts the relief tools out of the part in one boolean (each boolean on the part costs as much
  // as the part is big, and the chain's part grows with every flange); the base face is found
  // again by its marker when asked (a search over all the part's attributes).
  int SubtractReliefs(std::initializer_list<const TAG_LIST *> lists, bool clearMarkers, bool findBaseFace = true) {
    std::vector<int> tools;
    for (const TAG_LIST *list : lists)
      for (int tool : list->to_vector()) {
        if (!tool) continue;
        TW_BODY_save_to_file(tool, "BndRelif");
        // Without a naming context the attributes come off the tool's edges before the cut; edges
        // with a negative temporary index keep theirs.
        if (clearMarkers) {
          TAG_LIST edges;
          if (!query_topology(tool, TWEdgeClass, &edges)) return TW_E_FAIL;
          for (int e : edges.to_vector()) {
            int index = 0;
            if (e && !TWSMGetNegativeTempSMIndex(e, &index) && KrMSMRemoveAttribute(e) < 0) return TW_E_FAIL;
          }
        }
        tools.push_back(tool);
      }
    // Nothing to cut is a success, and the base face is still the one chosen before, so no search
    // is needed.
    if (tools.empty()) return 0;
    const QZ_BODY_boolean_o_t options =
        TWBooleanOptions(QZ_boolean_subtract_c, true, false, tw::kPointTolerance);
    const int code = TW_QZ_BODY_boolean_by_version(*p_.partBody, static_cast<int>(tools.size()), tools.data(),
                                                   &options, booleanVersion_, nullptr, nullptr);
    // A cut that misses the part leaves it as it was: the tools are spent all the same.
    if (code != 0 && code != QZ_ERROR_no_change) return TW_E_FAIL;
    if (findBaseFace && FirstMarked(*p_.partBody, kTWSMBendBaseFaceMarker, &W_) != TW_OK) return TW_E_FAIL;
    return 0;
  }

  // The flange face that continues W through the bend: W is the bend's outer layer, so the face
  // is the one of the connect face's two layer neighbours on the outside of the turn from the
  // side face's normal to the profile. A fold back has no turn to tell it: the other layer's
  // marker picks it.
  int MarkFlangeSide() {
    // A closed ring has no reliefs or ends to match and goes without these marks.
    if (closedEdge_) return 0;
    int connect = 0;
    if (ConnectFace(profile_, &connect) != TW_OK) return TW_E_FAIL;
    TAG_LIST edges;
    if (!query_topology(connect, TWEdgeClass, &edges) || edges.valid_count() == 0) return TW_E_FAIL;
    for (int e : edges.to_vector()) {
      if (!e) continue;
      const int across = TWSMGetOtherFaceOfEdge(e, connect);
      if (!across) return TW_E_FAIL;
      int value = 0;
      // Of the faces round the connect face only the two layer faces matter; the others, such as
      // the end faces, carry neither value.
      if (!KrMSMGetAttribute(across, &value) || (value != TWSMCFSheetFace && value != TWSMCFThickenedFace)) continue;
      if (foldBack_) {
        if (value != M_) continue;
      } else {
        double mid[3], n[3];
        if (TWSMGetEdgeMidPoint(e, mid) != 0 || !TWGetFaceNormalAtPoint(across, mid, n)) return TW_E_FAIL;
        // The vector nT_ - t_ points to the outside of the turn. With the side normal along x and
        // the profile rising along z it is (1, 0, -1): the flange face looking along +x gives 1
        // and is taken, the one looking along -x gives -1 and is passed over.
        if (TWDot(TWVectorFrom(n), nT_ - t_) <= 0) continue;
      }
      // The layer value actually found replaces the assumed one. It moves into the temporary index
      // first, because the face's marker is then removed and replaced by the cap marker.
      M_ = value;
      if (TWSMPutTemporarySMIndexAttribute(across, M_) != 0 || KrMSMRemoveAttribute(across) < 0 ||
          KrMSMPutAttribute(across, kTWSMBendCapFaceMarker) < 0)
        return TW_E_FAIL;
      return AlignFlangeLayers(across);
    }
    return 0;
  }

  // The flange's layers were numbered on their own; they are renumbered so that the face that
  // continues W carries W's layer, as the bend between them will.
  int AlignFlangeLayers(int continuing) {
    int wLayer = 0, fLayer = 0;
    if (TWSMGetSMLayer(W_, &wLayer) < 0 || TWSMGetSMLayer(continuing, &fLayer) < 0) return TW_E_FAIL;
    // Layers that agree already need no change, which is the usual way out of an exchange that
    // would otherwise put them wrong.
    if (wLayer == fLayer) return 0;
    TAG_LIST faces;
    if (!query_topology(profile_, TWFaceClass, &faces)) return TW_E_FAIL;
    for (int f : faces.to_vector()) {
      int layer = 0;
      if (!f || (!TWSMHasSMFaceAttribute(f, nullptr) && !TWSMHasSMBendAttribute(f, nullptr))) continue;
      if (TWSMGetSMLayer(f, &layer) < 0) return TW_E_FAIL;
      // 3 - layer turns 1 into 2 and 2 into 1. Other values are left alone, and so are faces with
      // neither a face nor a bend attribute.
      if ((layer == 1 || layer == 2) && TWSMSetSMLayer(f, 3 - layer, 1) < 0) return TW_E_FAIL;
    }
    return 0;
  }

  int BuildBend() {
    // A fold back carried an angle of 0 until now. From here on it is a half turn with the radius
    // found when the profile was offset, and every later step, including the bend attributes,
    // reads these values.
    if (foldBack_) {
      bendAngle_ = tw::kPi;
      radius_ = foldRadius_;
    }
    // On a straight edge the bend is built with a factor of 0, and the requested factor is written
    // with the bend attributes after the union. On a curved edge the requested factor goes into
    // the bend at once.
    const double nf = straight_ ? 0.0 : p_.neutralFactor;
    if (legacy_) {
      // The oldest form has no mold-edge direction for a moved end and uses the pulled-back end
      // with the side face's normal.
      if (snapStart_) b1_ = p0_ - setback_ * nS_;
      if (snapEnd_) b2_ = p1_ - setback_ * nE_;
    }
    const TWVector3 beta = Snap(p1_ - p0_);
    // The order of these tests decides the route: new bend, oldest form, curved edge, and what is
    // left is the straight refold. The new bend makes its own test for a curved edge.
    if (newBend_) return NewBend(beta, nf);
    if (legacy_) {
      PartOutcome outcome;
      const TWSMFlangeBendGeometryArgs args{.partBody = *p_.partBody,
                                            .flangeBody = profile_,
                                            .bendAngle = bendAngle_,
                                            .radius = radius_,
                                            .neutralFactor = nf,
                                            .thickness = p_.thickness,
                                            .extentStart = &p0_,
                                            .extentEnd = &p1_,
                                            .bendLineStart = &b1_,
                                            .bendLineEnd = &b2_,
                                            .featureType = p_.featureType,
                                            .computeVersion = p_.computeVersion,
                                            .namingContext = p_.namingContext,
                                            .endExtension = endExtension_ ? 1 : 0,
                                            .bendBody = &bend_,
                                            .key = 0,
                                            .bendDirection = beta,
                                            .segmentId = segmentId_,
                                            .segmentFlag = segmentFlag_};
      return TWSMCreateFlangeBendGeometry(&outcome, args).GetStatus();
    }
    // This route makes no separate bend body: the bend grows out of the part, and bend_ stays 0.
    if (!straight_) return CurvedEdgeBend(nf);
    int connect = 0;
    if (ConnectFace(profile_, &connect) != TW_OK) return TW_E_FAIL;
    PartOutcome outcome;
    TWPoint3 l1{}, l2{};
    if (!TWSMGetLayerEdgeEndPoints(&outcome, connect, &l1, &l2).Success()) return outcome.GetStatus();
    double arc = 0, setback = 0;
    // The call wants the included angle, pi less the bend angle: a bend of 120 degrees is passed
    // as 60, a fold back as 0. Only the developed length is used further on.
    if (!TWSMComputeBendAllowanceAndSetback({.radius = radius_, .thickness = p_.thickness, .neutralFactor = nf, .angle = tw::kPi - bendAngle_}, &setback, &arc))
      return TW_E_FAIL;
    int side = 0, edge = 0;
    if (TWSMFindBaseReferenceFace(*p_.partBody, &side, &edge) < 0) return TW_E_FAIL;
    // A mitred end cuts the bend by the wall's plane: the strip reaches past it first.
    TWPoint3 f1 = b1_, f2 = b2_;
    if (mitreStart_ || mitreFar_) ExtendBendStripPastMitres(&f1, &f2, &l1, &l2);
    CTWScratchBody finalBody;
    // The flat strip between the bend line and the flange's edge, as long as the bend's developed
    // length. The refold below rolls it up, so both have to get the same extended ends.
    if (TWSMBuildFinalBendBody(p_.connectEdge, W_, baseSheet_, f1, f2, l1, l2, arc, p_.thickness, side,
                               finalBody.Out()) < 0)
      return TW_E_FAIL;
    const TWSMRefoldBodyArgs args{.sheet = finalBody.Get(),
                                  .partBody = *p_.partBody,
                                  .plate = profile_,
                                  .P = f1,
                                  .Q = f2,
                                  .bendAngle = bendAngle_,
                                  .bendRadius = radius_,
                                  .neutralFactor = nf,
                                  .thickness = p_.thickness,
                                  .secondNamingTag = 0,
                                  .featureType = p_.featureType,
                                  .computeVersion = p_.computeVersion,
                                  .firstNamingTag = p_.namingContext,
                                  .sourceReference = 0,
                                  .chord = beta,
                                  .segmentId1 = segmentId_,
                                  .segmentId2 = segmentFlag_,
                                  .out = &bend_};
    if (TWSMBuildRefoldBody(args) < 0) return TW_E_FAIL;
    return CutBendAtMitres();
  }

  // Moves the bend line's ends (f1, f2) and the flange's layer edge ends (l1, l2) outwards along
  // the run at each mitred end, far enough for the tilted plane to cross the whole bend.
  void ExtendBendStripPastMitres(TWPoint3 *f1, TWPoint3 *f2, TWPoint3 *l1, TWPoint3 *l2) const {
    const TWVector3 u = Unit(run_.end - run_.start);
    // The bend's radius with two thicknesses added, as an allowance for its section. The distance
    // from the pivot is added at each end, so a pivot far from the strip still leaves the tilted
    // plane enough to cross.
    const double section = radius_ + 2 * p_.thickness;
    // The two point pairs may run along the run or against it, independently of each other. Each
    // is sorted by its projection on u, so low is the start's side in both.
    const auto ends = [&](TWPoint3 *a, TWPoint3 *b) -> std::pair<TWPoint3 *, TWPoint3 *> {
      return TWDot(*b - *a, u) >= 0 ? std::pair{a, b} : std::pair{b, a};
    };
    const auto [lowF, highF] = ends(f1, f2);
    const auto [lowL, highL] = ends(l1, l2);
    // The overrun is measured from the end's leading corner: a corner lagging behind the other
    // along the run starts short by the lag, so both go out by that much more.
    const auto lag = [&u](const TWPoint3 &f, const TWPoint3 &l) { return std::fabs(TWDot(l - f, u)); };
    if (mitreStart_) {
      const double reach =
          TWSMMitreEndOverrun(startMitre_, section + TWDistance(startMitre_.pivot, *lowF), *lowF) + lag(*lowF, *lowL);
      *lowF = *lowF - reach * u;
      *lowL = *lowL - reach * u;
      // Squaring comes after both corners have moved out, so it only adds length and cannot undo
      // the overrun.
      SquareStripEnd(lowF, lowL, -u);
    }
    if (mitreFar_) {
      const double reach =
          TWSMMitreEndOverrun(farMitre_, section + TWDistance(farMitre_.pivot, *highF), *highF) + lag(*highF, *highL);
      *highF = *highF + reach * u;
      *highL = *highL + reach * u;
      SquareStripEnd(highF, highL, u);
    }
  }

  // The strip's end beyond a mitre is cut off with all it holds, so it may as well end square to
  // the run: the end that lags moves out to the other along `out`. A slanted end refolds to
  // free-form curves and a free-form end face, which the mitre's cut then intersects point by
  // point; a square one refolds to arcs and a plane.
  static void SquareStripEnd(TWPoint3 *f, TWPoint3 *l, const TWVector3 &out) {
    if (!TWLibraryShortcutsOn()) return;
    // Measured along `out`, the layer corner minus the line corner. With the line corner at 4 and
    // the layer corner at 6 the lag is 2 and the line corner moves to 6; with the values exchanged
    // it is -2 and the layer corner moves. The end only ever grows.
    const double lag = TWDot(*l - *f, out);
    if (std::fabs(lag) < tw::kLinearTolerance) return;
    if (lag > 0) *f = *f + lag * out;
    else *l = *l - lag * out;
    TWNoteLibraryShortcutTaken(TWLibraryShortcut::MitredStripEndSquared);
  }

  int CutBendAtMitres() {
    // The overlong bend is cut back by the same planes that ended the flange, so that bend and
    // flange finish flush at the mitre.
    if (!bend_ || !(mitreStart_ || mitreFar_)) return 0;
    TAG_LIST cut;
    if (mitreStart_ && TWSMMakeMitredBody(bend_, startMitre_, &cut) != TW_OK) return TW_E_FAIL;
    if (mitreFar_ && TWSMMakeMitredBody(bend_, farMitre_, &cut) != TW_OK) return TW_E_FAIL;
    return 0;
  }

  // The bend on a curved connect edge; 1 from it holds the flange back.
  int CurvedEdgeBend(double nf) {
    double b1[3], b2[3];
    TWWrite(b1_, b1);
    TWWrite(b2_, b2);
    const int st = TWSMBuildCurvedEdgeBend(*p_.partBody, working_, W_, b1, b2, radius_, tw::kPi - bendAngle_, nf,
                                           p_.thickness, p_.featureType, p_.computeVersion, p_.namingContext);
    if (st < 0) return TW_E_FAIL;
    // The ends may have been moved onto the face that carries the strip, so the bend line is taken
    // back from the call.
    b1_ = TWPointFrom(b1);
    b2_ = TWPointFrom(b2);
    // Status 1 is no failure at this point: the build goes on to its last step, which sets the
    // flange aside instead of uniting it.
    if (st == 1) unite_ = false;
    return 0;
  }

  int NewBend(const TWVector3 &beta, double nf) {
    double arc = 0;
    // Overwrites setback_ with the value that belongs to this allowance. The bend line has been
    // placed by now, so the new value only reaches the bend itself.
    if (!TWSMComputeBendAllowanceAndSetback({.radius = radius_, .thickness = p_.thickness, .neutralFactor = nf, .angle = tw::kPi - bendAngle_}, &setback_, &arc))
      return TW_E_FAIL;
    if (!straight_) return CurvedEdgeBend(nf);
    // The reliefs have been cut, so the side face and the working edge are looked up again on the
    // part as it is now.
    if (TWSMFindBaseReferenceFace(*p_.partBody, &thicknessFace_, &working_) < 0) return TW_E_FAIL;
    // The chord beta runs from p0_ to p1_. The bend line has to run the same way, or the strip
    // would be crossed over.
    if (TWDot(Unit(b2_ - b1_), beta) < 0) std::swap(b1_, b2_);
    TWPoint3 o1{}, o2{};
    const TWSMSegmentEndsRequest ends{.connectEdge = working_,
                                      .layerFace = W_,
                                      .a = &b1_,
                                      .b = &b2_,
                                      .width = arc,
                                      .offset = p_.thickness,
                                      .intersectionMode = static_cast<int>(p_.computeVersion),
                                      .onPrevious = &o1,
                                      .onNext = &o2};
    // Finds where the strip of developed width ends on the neighbouring edges; these two points
    // and the bend line are the base side of the new bend.
    if (TWSMPrepareNewBendLine(ends) < 0) return TW_E_FAIL;
    int connect = 0;
    if (ConnectFace(profile_, &connect) != TW_OK) return TW_E_FAIL;
    PartOutcome outcome;
    TWPoint3 l1{}, l2{};
    if (!TWSMGetLayerEdgeEndPoints(&outcome, connect, &l1, &l2).Success()) return outcome.GetStatus();
    const TWSMNewBendArgs args{.body = p_.partBody,
                               .plate = profile_,
                               .baseFace = W_,
                               .bendAngle = bendAngle_,
                               .bendRadius = radius_,
                               .neutralFactor = nf,
                               .positionCode = kTWSMOptionNone,
                               .thickness = p_.thickness,
                               .S1 = o1,
                               .S2 = o2,
                               .P1b = b1_,
                               .P2b = b2_,
                               .Q1 = l1,
                               .Q2 = l2,
                               .setback = setback_,
                               .developedLength = arc,
                               .chord = beta,
                               .segmentId1 = segmentId_,
                               .segmentId2 = segmentFlag_,
                               .secondNamingTag = 0,
                               .firstNamingTag = p_.namingContext,
                               .featureType = p_.featureType,
                               .computeVersion = p_.computeVersion,
                               .bend = &bend_,
                               .wantSyncData = 0};
    return TWSMCreateNewBend(args) < 0 ? TW_E_FAIL : 0;
  }

  int CutAfterBend() {
    if (bend_) TW_BODY_save_to_file(bend_, "bendgeom");
    // Reliefs and discards go in one boolean. Base face and markers are left alone: a failed
    // search for a face that is no longer needed would spoil a finished bend.
    if (refold_ && straight_) {
      // The bend is built: nothing after the cut asks for the base face again.
      if (SubtractReliefs({&reliefs_, &discards_}, false, false) != 0) return TW_E_FAIL;
    }
    for (int cap : caps_.to_vector()) {
      if (!cap) continue;
      QZ_BODY_boolean_o_t options = TWDefaultBooleanOptions();
      options.function = QZ_boolean_subtract_c;
      options.fence = QZ_boolean_fence_front_c;
      options.check_fa = QZ_boolean_check_fa_yes_c;
      options.default_tol = tw::kPointTolerance;
      options.max_tol = tw::kPointTolerance;
      int count = 0;
      TWKernelArray<int> results;
      const int tools[1] = {cap};
      // Each cap is cut on its own, and exactly one body has to remain. No result, or a part in
      // two pieces, ends the build.
      if (TW_QZ_BODY_boolean_by_version(*p_.partBody, 1, tools, &options, booleanVersion_, &count, results.out()) != 0 ||
          count != 1)
        return TW_E_FAIL;
    }
    TW_BODY_save_to_file(*p_.partBody, "CRelievedBody");
    return 0;
  }

  int Unite() {
    const bool sync = TWSMIsSyncMode() != 0;
    // The bend joins the flange first, so only one body has to be united with the part. A curved
    // edge has no bend body and skips this.
    if (bend_) {
      if (sync) {
        QZ_BODY_boolean_o_t options = TWDefaultBooleanOptions();
        options.function = QZ_boolean_unite_c;
        CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
        CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
        const QZ_tag_t tools[1] = {bend_};
        if (TW_QZ_BODY_boolean_2(profile_, 1, tools, &options, tracking.Out(), results.Out()) != QZ_ERROR_no_errors ||
            results->result == QZ_boolean_result_failed_c)
          return TW_E_FAIL;
      } else if (TW_BODY_boolean(&bend_, &profile_, QZ_boolean_unite_c, "Bend", booleanVersion_, nullptr) != 0) {
        return TW_E_FAIL;
      }
      // The union consumed the bend body, so its tag must not be used again.
      bend_ = 0;
    }
    if (!straight_) {
      if (unite_) {
        const int st = TWSMUniteFlangeWithBody(*p_.partBody, profile_);
        if (st < 0) return st;
        // A flange that did not join is accepted within a chain only; a single one has nothing
        // after it that could take it up.
        if (st == 1 && !p_.chained) return TW_E_FAIL;
      } else {
        // A held-back flange goes on the pending list, and the chain continues with status 0. For
        // a flange on its own this is a failure.
        TWSMAddPendingFlangeBody(profile_);
        if (!p_.chained) return TW_E_FAIL;
      }
      // The grouping looks at the whole part, so it has to wait until the flange is in it.
      if (const int st = TWSMGroupDeformedFaces(*p_.partBody); st < 0) return st;
      TW_BODY_save_to_file(*p_.partBody, "output");
      return 0;
    }
    int unite = 0;
    if (p_.computeVersion >= 8)
      if (const int st = TWSMFindCoincidentFlangeFaces(&profile_, *p_.partBody, p_.thickness, p_.neutralFactor,
                                                       p_.recomputeContext, p_.featureType, p_.computeVersion, &unite);
          st < 0)
        return st;
    // In sync mode the matched-face union is used whether coincident faces were found or not.
    if (unite || sync) {
      if (const int st = TWSMUniteBodiesAtCoincidentFaces(*p_.partBody, profile_); st < 0) return st;
    } else if (const int err =
                   TW_BODY_boolean(&profile_, p_.partBody, QZ_boolean_unite_c, "Flange", booleanVersion_, nullptr);
               err != 0) {
      return err == kKernelUnionRefused ? TWSM_CF_BUILDER_52 : TW_E_FAIL;
    }
    // The attributes take the included angle from the sweep, in history-free mode too.
    if (const int st = TWSMPlaceContourFlangeBendAttributes(bendAngle_, &tmat_, foldBack_, p_.neutralFactor,
                                                            *p_.partBody);
        st < 0)
      return st;
    TW_BODY_save_to_file(*p_.partBody, "output");
    return 0;
  }

  TWSMContourFlangeOnEdgeParams p_;
  // The wire at first, the flange's solid after the second phase, and consumed by the final union.
  int profile_;
  double radius_ = 0;
  bool restoreNominal_ = false;
  bool legacy_ = false, endExtension_ = false, refold_ = false, newBend_ = false, closedEdge_ = false;
  // Borrowed from the caller; null below version 8, so each use has to allow for that.
  const TAG_LIST *chain_ = nullptr;
  int endCode_ = TWSMEndExtensionNone, extentType_ = 0;
  int curve_ = 0;
  QZ_class_t curveClass_ = 0;
  QZ_INTERVAL_t interval_{};
  TWPoint3 e0_{}, e1_{};
  // The working edge is the connect edge or its counterpart on the other layer. The connect vertex
  // is the wire's end on it, and the first edge starts there.
  int working_ = 0, connectVertex_ = 0, farVertex_ = 0, firstEdge_ = 0;
  int segmentId_ = 0, segmentFlag_ = 0;
  int layerFace_ = 0, thicknessFace_ = 0, straight_ = 0;
  TWPoint3 P_{};
  // Side face normal, layer face normal, the profile's first direction and the run's direction,
  // all of unit length and taken at the connect point.
  TWVector3 nT_{}, nL_{}, t_{}, D_{}, sideDirection_{};
  int noBend_ = 0, foldBack_ = 0, bendSide_ = 0;
  double bendAngle_ = 0, setback_ = 0, foldRadius_ = 0;
  TWSMProfileMaterialSide sides_{};
  QZ_tag_t connectPoint_ = 0, oldPoint_ = 0;
  int layer_ = 0;
  TWTmat tmat_ = TWMathIdentityTmat();
  TWSMContourFlangeRun run_;
  // Nonzero for a pulled-back end. In run order at first, and exchanged along with the bend line
  // when that is reversed.
  int snapStart_ = 0, snapEnd_ = 0;
  TWPoint3 startCorner_{}, endCorner_{};
  TWVector3 nS_{}, nE_{};
  // Vertices of the connect edge, or of the straight run at the far end; 0 when the connect point
  // lies inside the edge.
  int nearVertex_ = 0, farEdgeVertex_ = 0;
  bool edgeHasVertices_ = false, startDone_ = false, endDone_ = false;
  TWPoint3 startPoint_{}, endPoint_{};
  TWVector3 endA_{}, endB_{};
  bool mitreStart_ = false, mitreFar_ = false;
  TWSMMitreEnd startMitre_{}, farMitre_{};
  int booleanVersion_ = 1;
  // Phase 3.
  int W_ = 0, M_ = 0, baseSheet_ = 0;
  // Holds the base face's sheet only when the caller gave no place for it, and deletes it with the
  // build.
  CTWScratchBody ownedSheet_;
  TWVector3 tau_{};
  // Working points of the bend line, in loop order: b for the line itself, q for the corners, r
  // for the reliefs' start and p for the run's ends.
  TWPoint3 S_{}, E_{}, mid_{}, b1_{}, b2_{}, q1_{}, q2_{}, r1_{}, r2_{}, p0_{}, p1_{};
  int fS_ = 0, fE_ = 0;
  // False only when the curved bend was held back.
  bool reversed_ = false, unite_ = true;
  // Tool bodies collected before the bend and used up by the cuts.
  TAG_LIST reliefs_, discards_, caps_;
  // The separate bend body, 0 when there is none or once it has been united.
  int bend_ = 0;
};

}  // namespace

PartOutcome TWSMBuildContourFlangeOnEdge(PartOutcome *outcome, const TWSMContourFlangeOnEdgeParams &params) {
  // Set first, because a build that succeeds writes no status. Any status other than 0 is passed
  // on, including the builder's own codes.
  outcome->SetStatus(TW_OK);
  EdgeFlangeBuild build(params);
  if (const int status = build.Run(); status != 0) outcome->SetStatus(status);
  return *outcome;
}
