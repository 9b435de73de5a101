/*
 * Closes the corners of a sheet-metal body, one corner edge after another, with either two bends
 * or three bends at each corner. TWSMCloseCorners chooses the loop from the first edge; the loop
 * stores the end points of all its edges before it changes the body, then finds each edge again by
 * those points and runs a new control object on it. The steps on a control have a fixed order:
 * set-up, build, treatment, then merging and face records where they apply. A status word passes
 * from one corner to the next through params.Status, and a negative result ends the call at once.
 * Face records collect in a local set and reach the caller only after the loop has succeeded.
 */
#include "closecorner/close_corner_driver.h"

#include <qz/qz.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "closecorner/close_corner_test.h"
#include "closecorner/corner_control_2.h"
#include "closecorner/corner_geometry.h"
#include "closecorner/corner_topology.h"
#include "closecorner/services.h"
#include "closecorner/three_bend_corner_control.h"
#include "kernelaccess/face_normals.h"
#include "moniker/sm_finders.h"
#include "moniker/sync_data.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/feature_codes.h"
#include "sheetmetal/sync_mode.h"

using namespace twcc;

namespace {

// Armed only by tests, through close_corner_test.h.
TWSMCloseCornerObserver gTestObserver = nullptr;

// Identifies an edge by position while tags may change. The order of a and b carries no meaning,
// so lookups compare both ways round.
struct CornerEnds {
  TWPoint3 a{}, b{};
};

// The two corner directions of a corner edge: the tangents leaving the corner vertex along the
// edges on each bend and on the layer-1 face.
struct CornerDirections {
  // Entry k belongs to bend k as the finder returned it, so a finder that later reports the bends
  // the other way round shows up as exchanged entries.
  TWVector3 d[2]{};
};

// Restores the history-free flag however the call ends.
struct SyncModeScope {
  // Writes 0 rather than an earlier value, and does so for calls without SyncMode too.
  ~SyncModeScope() { TWSMSetSyncModeFlag(0); }
};

// Gets the bends, their common face and the corner vertex from the finder for this version, then
// takes for each bend the edge at the vertex that borders both that bend and the face. Returns 0
// or TW_E_FAIL.
int FindDirections(int cornerEdge, unsigned version, CornerDirections *out) {
  int bends[2] = {0, 0}, face = 0, vertex = 0;
  const int found = version > 5 ? TWSMFindBendsFromCornerEdge2New(cornerEdge, bends, &face, &vertex)
                                : TWSMFindBendsFromLinearCornerEdge(cornerEdge, bends, &face, &vertex);
  // Both tags start at 0, so a finder that reports success but leaves one unset still counts as a
  // failure.
  if (found < 0 || !face || !vertex) return TW_E_FAIL;
  TAG_LIST atVertex;
  if (!Related(vertex, QZ_CLASS_edge, &atVertex)) return TW_E_FAIL;
  for (int k = 0; k < 2; ++k) {
    int edge = 0;
    for (int e : atVertex.to_vector())
      if (TWSMIsFaceOfEdge(e, bends[k]) && TWSMIsFaceOfEdge(e, face)) {
        edge = e;
        break;
      }
    double t[3];
    if (!edge || TWSMGetEdgeTangentAwayFromVertex(edge, vertex, t)) return TW_E_FAIL;
    out->d[k] = Vec(t);
  }
  return 0;
}

// False when the vertices or a point cannot be read; out->a may already be written by then.
bool EdgeEnds(int edge, CornerEnds *out) {
  int v[2] = {0, 0};
  return EdgeVertices(edge, v) && VertexPoint(v[0], &out->a) && VertexPoint(v[1], &out->b);
}

// Edges whose ends cannot be read are skipped. Only end points are compared, so of two edges
// between the same two points the first one listed is returned; 0 means no match.
int FindEdgeOfBodyByEnds(int body, const CornerEnds &ends) {
  for (int e : Related(body, QZ_CLASS_edge).to_vector()) {
    CornerEnds here;
    if (!EdgeEnds(e, &here)) continue;
    if ((TWMathPointsEqual(here.a, ends.a) && TWMathPointsEqual(here.b, ends.b)) ||
        (TWMathPointsEqual(here.a, ends.b) && TWMathPointsEqual(here.b, ends.a)))
      return e;
  }
  return 0;
}

// The body edge with the stored end points, in either order. A corner left unmerged leaves the
// part in pieces, and the part's tag need not stay with the piece that holds the next corner: the
// other bodies of its partition are searched after it.
int FindEdgeByEnds(int body, const CornerEnds &ends) {
  if (const int edge = FindEdgeOfBodyByEnds(body, ends)) return edge;
  QZ_tag_t partition = 0;
  TWKernelArray<QZ_tag_t> bodies;
  int n = 0;
  // A failed partition query gives the same 0 as an edge that is not found.
  if (QZ_ENTITY_ask_partition(body, &partition) || QZ_PARTITION_ask_bodies(partition, &n, bodies.out())) return 0;
  for (int i = 0; i < n; ++i)
    if (const int b = bodies[static_cast<std::size_t>(i)]; b != body)
      if (const int edge = FindEdgeOfBodyByEnds(b, ends)) return edge;
  return 0;
}

// A side face that is not square to its flange needs the set-up run again once the flange and
// side face are known to meet.
int CheckSideFacesSquare(CCloseCornerControl_2 *c) {
  // Returns 1 when both side faces are square to their flanges, 0 when the set-up must run again,
  // negative on failure.
  TWVector3 fa, sa, fb, sb;
  if (!TWGetFaceUnitNormal(c->FlangeA, &fa) || !TWGetFaceUnitNormal(c->SideFaceA, &sa) ||
      !TWGetFaceUnitNormal(c->FlangeB, &fb) || !TWGetFaceUnitNormal(c->SideFaceB, &sb))
    return TW_E_FAIL;
  // The dot product of two unit normals is the cosine of their angle, 0 for square faces, so the
  // tolerance here bounds a cosine and not a length.
  if (std::fabs(TWDot(fa, sa)) <= tw::kLinearTolerance && std::fabs(TWDot(fb, sb)) <= tw::kLinearTolerance)
    return 1;
  if (!Touches(c->FlangeA, c->SideFaceA)) return TW_E_FAIL;
  return 0;
}

// One two-bend corner, steps 5 to 13 of the loop; the control is handed back for its status.
int CloseOneCorner(const TWSMCornerControl2Args &args, int index, const TWSMCloseCornerParams &params,
                   TWSMGRLFaceSets *record, bool *mergeOn, std::unique_ptr<CCloseCornerControl_2> *out) {
  *out = std::make_unique<CCloseCornerControl_2>(args);
  CCloseCornerControl_2 &c = **out;
  int status = c.SetupDataMemberThroughCornerEdge();
  if (status < 0) return status;
  const int square = CheckSideFacesSquare(&c);
  if (square < 0) return square;
  // The second set-up uses the same control, and all later steps work on what it leaves in the
  // members.
  if (square == 0 && (status = c.SetupDataMemberThroughCornerEdge()) < 0) return status;
  if (params.SyncMode && (status = c.AddNonMergeAttributesOnStepFacesIfNotPresent()) < 0) return status;
  int prepared = c.PrepareSideFlanges();
  // The observer's return value replaces the real result, so a test can force either branch below.
  if (gTestObserver) prepared = gTestObserver(index, &c, prepared);
  // A failed preparation does not fail the corner. It switches merging off, and since the flag
  // lives in the caller's loop it stays off for all later corners of the call.
  if (prepared < 0) *mergeOn = false;
  if (params.SyncMode && (status = c.ClearStepFaceMarks()) < 0) return status;
  c.SetControlOption(params.Option);
  if ((status = c.BuildCornerBodies()) < 0) return status;
  if ((status = c.ApplyCornerTreatment()) < 0) return status;
  if (*mergeOn) {
    if (c.Version > 6) {
      // From version 7 on the direct merge is tried first and its failure is not reported; only a
      // failure of the fallback ends the corner. Earlier versions go straight to the fallback.
      if (c.MergeCornerPieces() < 0 && (status = c.MergeCornerPiecesFallback()) < 0) return status;
    } else if ((status = c.MergeCornerPiecesFallback()) < 0) {
      return status;
    }
  }
  // Without SyncMode the corner is finished here; what follows only keeps faces and attributes in
  // step for it.
  if (!params.SyncMode) return status;
  if ((status = c.CheckStepFacesAfterMerge()) < 0) return status;
  if (record) {
    if ((status = c.FillCornerFaceSets()) < 0) return status;
    // The face sets must be filled first, as the merge looks for its candidate faces in them.
    if ((status = TWSMMergeCoplanarCornerFaces(record, c.FlangeA, c.FlangeB)) < 0) return status;
  }
  if ((status = c.AddNonMergeAttributes()) < 0) return status;
  c.DeleteRedundantTopologyOfBends();
  // Has to come last: the coplanar merge and the clean-up of the bends can both delete faces whose
  // tags are still in the record.
  if (record) TWSMDropDeadTagsFromFaceSets(record);
  return status;
}

int CloseTwoBendCorners(int owner, int body, TAG_LIST *cornerEdges, const TWSMCloseCornerParams &params,
                        std::set<TWSMGRLFaceSets> *local) {
  const std::vector<int> edges = cornerEdges->to_vector();
  const int n = static_cast<int>(edges.size());
  std::vector<CornerEnds> ends(n);
  std::vector<int> codes(n, params.ClosureCode);
  // The per-edge mask on top of the overlap code: the last corner edge takes bit 0; a set bit
  // lets flange A overlap, a clear one flange B.
  int closure = params.ClosureCode;
  // Example with three edges and a code of TWSMCornerOverlapB + 5: the mask is binary 101, so edge
  // 2 gets overlap A, edge 1 overlap B and edge 0 overlap A. Once the bits are used up, the
  // remaining edges get overlap B.
  if (closure != TWSMCornerGap && params.Version > 5) {
    // Taken apart unsigned: a code below the overlap code must not overflow on the way (the
    // export refuses masks that do not fit the corner edges).
    unsigned mask = static_cast<unsigned>(closure) - static_cast<unsigned>(TWSMCornerOverlapB);
    // With the mask spread over codes, closure only has to say that this is an overlap, so that
    // the test below holds for every code other than the gap.
    closure = TWSMCornerOverlapB;
    for (int i = n - 1; i >= 0; --i, mask >>= 1) codes[i] = (mask & 1u) ? TWSMCornerOverlapA : TWSMCornerOverlapB;
  }
  // Directions grow with the list: any number of corner edges is handled.
  std::vector<CornerDirections> directions(n);
  const bool overlapping = closure == TWSMCornerOverlapB || closure == TWSMCornerOverlapA;
  for (int i = 0; i < n; ++i) {
    if (!EdgeEnds(edges[i], &ends[i])) return TW_E_FAIL;
    // Must be read now, while the body is unchanged, as the reference for the comparison in the
    // main loop. A single edge is never compared and needs none.
    if (overlapping && n > 1 && FindDirections(edges[i], params.Version, &directions[i])) return TW_E_FAIL;
  }
  bool mergeOn = true;
  int status = 0;
  for (int i = 0; i < n; ++i) {
    TWSMGRLFaceSets record;
    // The tags in edges are not used from here on, because closing an earlier corner may have
    // replaced them.
    const int edge = FindEdgeByEnds(body, ends[i]);
    if (!edge) return TW_E_FAIL;
    int code = codes[i];
    // The first corner still meets the unchanged body, so its bends cannot have changed places.
    if ((code == TWSMCornerOverlapB || code == TWSMCornerOverlapA) && i > 0 && n > 1) {
      CornerDirections now;
      if (FindDirections(edge, params.Version, &now)) return TW_E_FAIL;
      // Overlap A and B depend on the order of the two bends. If the stored directions were (X, Y)
      // and are now (Y, X), the bends have changed places, and exchanging the code keeps the
      // overlap on the flange that was asked for.
      if (TWMathVectorsEqual(now.d[0], directions[i].d[1]) && TWMathVectorsEqual(now.d[1], directions[i].d[0]))
        code = code == TWSMCornerOverlapB ? TWSMCornerOverlapA : TWSMCornerOverlapB;
    }
    const TWSMCornerControl2Args args{.owner = owner,
                                      .body = body,
                                      .cornerEdge = edge,
                                      .closureCode = code,
                                      .thickness = params.Thickness,
                                      .treatmentCode = params.TreatmentCode,
                                      .diameter = params.Diameter ? *params.Diameter : 0.0,
                                      .gap = params.Gap,
                                      .overlapRatio = params.OverlapRatio,
                                      .bindOwnerId = params.BindOwnerId,
                                      .spareInt1 = params.SpareInt1,
                                      .status = params.Status ? *params.Status : 0,
                                      .spareInt2 = params.SpareInt2,
                                      .version = params.Version,
                                      .syncMode = params.SyncMode,
                                      .mapOut = params.FaceSetsOut ? &record : nullptr,
                                      .reliefOnly = params.ReliefOnly,
                                      .reliefOffset = params.ReliefOffset,
                                      .reliefAtCornerVertex = params.ReliefAtCornerVertex,
                                      .slotAngle1 = params.SlotAngle1,
                                      .slotAngle2 = params.SlotAngle2,
                                      .rectangleSide1 = params.RectangleSide1,
                                      .rectangleSide2 = params.RectangleSide2,
                                      .useCornerPatch = params.UseCornerPatch};
    std::unique_ptr<CCloseCornerControl_2> control;
    // record is declared before control, so it outlives the control that was given its address
    // through mapOut.
    status = CloseOneCorner(args, i, params, params.FaceSetsOut ? &record : nullptr, &mergeOn, &control);
    if (status < 0) return status;
    if (params.SyncMode && params.FaceSetsOut) {
      // Takes the code after any exchange above, which is the one the corner was really built
      // with.
      if (TWSMSyncEnsureTwoBendCornerFeatureInfo(record, code, params.TreatmentCode, params.Version, params.Gap,
                                                 params.OverlapRatio, args.diameter))
        return TW_E_FAIL;
      local->insert(record);
    }
    // The control's status word carries over to the next corner's control.
    if (params.Status) *params.Status = control->GetControlStatus();
  }
  return status;
}

// Every corner gets the same closure code here: there is no per-edge mask, no merge step and no
// test observer.
int CloseThreeBendCorners(int owner, int body, TAG_LIST *cornerEdges, const TWSMCloseCornerParams &params,
                          std::set<TWSMGRLFaceSets> *local) {
  const std::vector<int> edges = cornerEdges->to_vector();
  std::vector<CornerEnds> ends(edges.size());
  // All end points are read before the first corner is built, for the same reason as in the
  // two-bend loop.
  for (size_t i = 0; i < edges.size(); ++i)
    if (!EdgeEnds(edges[i], &ends[i])) return TW_E_FAIL;
  int status = 0;
  for (const CornerEnds &at : ends) {
    TWSMGRLFaceSets record;
    const int edge = FindEdgeByEnds(body, at);
    if (!edge) return TW_E_FAIL;
    CCloseCornerControl_3 c({.owner = owner,
                             .body = body,
                             .cornerEdge = edge,
                             .closureCode = params.ClosureCode,
                             .thickness = params.Thickness,
                             .treatmentCode = params.TreatmentCode,
                             .diameter = params.Diameter ? *params.Diameter : 0.0,
                             .bindOwnerId = params.BindOwnerId,
                             .spareInt1 = params.SpareInt1,
                             .status = params.Status ? *params.Status : 0,
                             .version = params.Version,
                             .syncMode = params.SyncMode,
                             .mapOut = params.FaceSetsOut ? &record : nullptr});
    if ((status = c.SetupDataMemberThroughCornerEdge()) < 0) return status;
    c.SetControlOption(params.Option);
    if ((status = c.BuildCornerBodies()) < 0) return status;
    if (params.TreatmentCode != TWSMCornerNoTreatment && (status = c.ApplyCornerTreatment()) < 0) return status;
    if (params.Status) *params.Status = c.GetControlStatus();
    if (params.FaceSetsOut) {
      // The sets are filled whenever the caller asks for them, but the record is kept only in
      // SyncMode.
      if ((status = c.FillThreeBendFaceSets()) < 0) return status;
      if (params.SyncMode) local->insert(record);
    }
  }
  return status;
}

}  // namespace

// The observer stays armed until it is replaced; null disarms it.
void TWSMTestObserveCloseCorners(TWSMCloseCornerObserver observer) { gTestObserver = observer; }

// Codes from the gap to overlap A pass for any version and edge count. Above that, version 6 and
// later accept a mask with one bit per edge: with three edges, TWSMCornerOverlapB + 7 passes and +
// 8 is refused.
bool TWSMIsCloseCornerClosureCode(int closureCode, unsigned version, unsigned cornerEdgeCount) {
  if (closureCode >= TWSMCornerGap && closureCode <= TWSMCornerOverlapA) return true;
  if (version <= 5 || closureCode < TWSMCornerOverlapB) return false;
  // One bit per corner edge; past 31 edges every mask an int can carry fits.
  const std::int64_t mask = static_cast<std::int64_t>(closureCode) - TWSMCornerOverlapB;
  return cornerEdgeCount >= 31 || mask < (std::int64_t{1} << cornerEdgeCount);
}

bool TWSMIsCloseCornerTreatmentCode(int treatmentCode) {
  // Compared one by one, so the codes need not be consecutive.
  for (int code : {TWSMCornerNoTreatment, TWSMCornerTrimmedBends, TWSMCornerClosedBends, TWSMCornerCircularRelief,
                   TWSMCornerSlotRelief, TWSMCornerTaperedSlotRelief, TWSMCornerRectangleRelief})
    if (treatmentCode == code) return true;
  return false;
}

// params is a copy, so the change to UseCornerPatch stays inside, while Status and FaceSetsOut
// write through to the caller. On a negative status the face sets are not handed over and the list
// is not refilled.
int TWSMCloseCorners(int owner, int body, TAG_LIST *cornerEdges, TWSMCloseCornerParams params) {
  if (!cornerEdges) return TW_E_FAIL;
  SyncModeScope syncScope;
  if (params.SyncMode) TWSMSetSyncModeFlag(1);
  // The corner patch remains only for a gap closure without trimmed bends that is not relief only.
  if (params.ClosureCode != TWSMCornerGap || params.TreatmentCode == TWSMCornerTrimmedBends || params.ReliefOnly)
    params.UseCornerPatch = 0;
  std::set<TWSMGRLFaceSets> local;
  int status = 0;
  // An empty list is no error: nothing is closed, but the face sets are still replaced by an empty
  // set and the list is still refilled.
  if (cornerEdges->valid_count() > 0) {
    // A curved first corner edge makes every corner of the call a three-bend corner.
    status = TWVYIsLinearEdge(cornerEdges->to_vector().front())
                 ? CloseTwoBendCorners(owner, body, cornerEdges, params, &local)
                 : CloseThreeBendCorners(owner, body, cornerEdges, params, &local);
    if (status < 0) return status;
  }
  if (params.FaceSetsOut) params.FaceSetsOut->corners = std::move(local);
  // The list is working storage: it leaves holding the body's edges.
  cornerEdges->purge();
  // Only edges of the body with this tag are listed, not those of other pieces in its partition.
  for (int e : Related(body, QZ_CLASS_edge).to_vector()) cornerEdges->add(e);
  return status;
}

// Joins neighbouring planar faces within each of the two sets, never across them. The record
// itself is not edited, so tags of deleted faces stay in it until the caller drops them. A null
// record returns 0.
int TWSMMergeCoplanarCornerFaces(TWSMGRLFaceSets *record, int flangeA, int flangeB) {
  if (!record) return 0;
  const auto alive = [](int tag) {
    QZ_logical_t is = QZ_LOGICAL_false;
    return QZ_ENTITY_is(tag, &is) == 0 && is == QZ_LOGICAL_true;
  };
  const auto candidate = [&](int f) {
    return alive(f) && SurfaceClass(f) == QZ_CLASS_plane && (Touches(flangeA, f) || Touches(flangeB, f));
  };
  int status = 0;
  for (TWSMFaceSet *set : {&record->FaceSet0, &record->FaceSet1}) {
    const std::vector<int> faces(set->begin(), set->end());
    for (size_t i = 0; i < faces.size(); ++i) {
      const int c = faces[i];
      if (!candidate(c)) continue;
      for (size_t j = i + 1; j < faces.size(); ++j) {
        const int e = faces[j];
        // An earlier pass of this inner loop may have merged c away, which leaves nothing to pair
        // with the remaining faces.
        if (!alive(c)) break;
        // Parallel is enough as a test, because two parallel planes that share an edge are the
        // same plane.
        if (!candidate(e) || !TWSMAreFacesParallel(c, e)) continue;
        TAG_LIST common;
        status = TWSMGetCommonEdgesOfFaces(c, e, &common) ? 0 : TW_E_FAIL;
        // Faces without a common edge, or with more than one, are left as they are.
        if (status < 0 || common.valid_count() != 1) continue;
        const int edge = common.to_vector().front();
        int fin = 0;
        QZ_logical_t positive = QZ_LOGICAL_false;
        // The direction argument follows the edge's fin on c: false for a positive fin, true for a
        // negative one. A failure returns at once, with the merges already made still in place.
        if ((status = TWSMGetFinOfEdgeOnFace(edge, c, &fin)) != 0 || (status = QZ_FIN_is_positive(fin, &positive)) != 0 ||
            (status = QZ_EDGE_euler_delete_with_face(edge, positive ? QZ_LOGICAL_false : QZ_LOGICAL_true)) != 0)
          return status;
        // One of the two faces is gone by now, so each is checked before it is tidied.
        for (int f : {c, e})
          if (alive(f)) (void)QZ_TOPOL_delete_redundant(f);  // tidying only: the merge already holds
      }
    }
  }
  return status;
}
