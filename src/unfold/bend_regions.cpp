/*
 * Turns the faces of a bend region into flat, thick pieces, either placed against a side face or
 * developed in the faces' own frames. Both region functions choose a development by surface class,
 * settle the normal, carry edge marks over, give the sheet its thickness, name plug faces where a
 * side face is given, and add the piece to the list. The pair array is cleared for each face and
 * ties source edges to new ones for the later steps. A partition mark on the bend's body covers
 * the whole region, so a failure undoes the pieces already made. Cylindrical faces are developed
 * loop by loop, and the hole sheets are then imprinted on the outer one.
 */
#include "unfold/bend_regions.h"

#include <qz/qz.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/vector_values.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "unfold/bend_plug_markers.h"
#include "unfold/bend_plug_steps.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/model_checks.h"
#include "moniker/bend_edit_marks.h"
#include "moniker/fab_accessors.h"
#include "moniker/added_geometry.h"
#include "moniker/sm_finders.h"
#include "moniker/sm_transforms.h"
#include "sheetmetal/bend_angle.h"
#include "sheetmetal/body_unions.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/frames.h"
#include "sheetmetal/ref_thickness.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal/sm_id_array.h"
#include "unfold/bend_frames.h"
#include "unfold/bend_sweeps.h"
#include "unfold/edge_curve_unfold.h"
#include "unfold/flat_sheet.h"
#include "unfold/graphic_bend_unfold.h"
#include "unfold/kernel_transform.h"
#include "unfold/boundary_edge_indices.h"
#include "unfold/loop_sheet.h"
#include "unfold/pair_arrays.h"
#include "sheetmetal/other_layer_faces.h"
#include "unfold/cylinder_refold.h"
#include "unfold/cone_boundary_unfold.h"
#include "unfold/drs_boundary_unfold.h"

namespace {

constexpr double kNearSeamGap = 0.3;    // a face this close to a full turn may cross the seam
constexpr double kNearSeamExcess = 0.1; // a half-turn face with a bend this far past pi may too
// A developed curve moved back to the part is refitted to this unless it is a line or a circle,
// which move exactly.
constexpr double kMovedCurveFit = 1e-7;

// The work of one region under a partition mark: a failure rolls the model back and empties
// the piece list (its pieces no longer exist).
class RegionScope {
 public:
  RegionScope(int body, TAG_LIST *pieces) : pieces_(pieces), mark_(CTWPartitionMark::OnEntity(body)) {}
  bool ok() const { return mark_.Valid(); }
  // Once the mark is set, the region functions return through here or Fail. If the rollback itself
  // fails, the list is left as it is, since the pieces may still exist.
  PartOutcome Finish(PartOutcome outcome) {
    if (outcome.Success()) {
      mark_.Commit();
    } else if (mark_.RollBack() == QZ_ERROR_no_errors) {
      pieces_->purge();  // the pieces made so far went with the rollback
    }
    return outcome;
  }
  PartOutcome Fail(int status) { return Finish(KrMSetOutcome(status)); }

 private:
  TAG_LIST *pieces_;
  CTWPartitionMark mark_;
};

// Returns 0 both when the lookup fails and when the other layer has no face; the region functions
// treat either as a failure.
int FirstOtherLayerFace(int face) {
  TAG_LIST others;
  if (!TWSMGetOtherLayerFaces(face, &others).Success() || others.valid_count() == 0) return 0;
  others.reset();
  return others.next();
}

bool FacesWithSMIdOf(int body, int face, TAG_LIST *out) {
  TWSMID id{};
  return TWSMGetSMID(face, &id) >= 0 && TWSMConvertIDtoFace(body, id, out);
}

// The faces of the bend's region. A face found by the bend's id whose own id is another's was
// fused from two bends: an earlier pass laid a piece over another (a flat that overlaps itself,
// as the flanges of a corner closed by moving them into it would). No development of it is the
// bend's, so the region is refused.
bool BendFacesOf(int body, int bend, TAG_LIST *out) {
  TWSMID id{};
  if (TWSMGetSMID(bend, &id) < 0 || !TWSMConvertIDtoFace(body, id, out)) return false;
  for (int face : out->to_vector()) {
    TWSMID own{};
    if (TWSMGetSMID(face, &own) < 0 || !TWSMIsSameSMID(&own, &id)) return false;
  }
  return true;
}

bool SurfaceClassOf(int face, int *klass) {
  int surface = 0;
  QZ_class_t c = 0;
  if (QZ_FACE_ask_surf(face, &surface) || QZ_ENTITY_ask_class(surface, &c)) return false;
  *klass = c;
  return true;
}

// The bend's frame at its reference edge, as a record.
bool EdgeFrame(int face, int edge, TWTmat *frame) {
  CTWScratchBody transform, inverse;  // the record is what the development uses
  if (!TWSMCreateEdgeFrameTransforms(face, edge, transform.Out(), inverse.Out())) return false;
  return TWReadKernelTransform(transform.Get(), frame) == 0;
}

// The first side face's bend line: the common edges of the bend's faces and the side faces,
// or across one side face touching the bend's twin, or the one effectively straight edge the
// two faces share.
bool FindBendLines(int O, const TAG_LIST &V, const TAG_LIST &W, TAG_LIST *E) {
  // Returns false only when this first search fails. Finding no line still returns true with E
  // empty, which the caller reports with its own status.
  if (TWSMFindCommonEdgesBetweenTagLists(V, W, E)) return false;
  // The fallbacks work from one bend face and one side face, so they are tried only when each list
  // holds exactly one.
  if (E->valid_count() == 0 && V.valid_count() == 1 && W.valid_count() == 1) {
    const int w = W[0];
    int twin = 0;
    if (TWSMFindCorrespondingFaceOnOtherLayer(O, &twin) >= 0 && twin && TWSMIsFaceOfEntity(twin, w)) {
      TAG_LIST around;
      if (query_topology(O, TWFaceClass, &around)) {
        for (int q : around.to_vector()) {
          // The face wanted meets the side face w but not the bend's twin.
          if (!TWSMIsFaceOfEntity(q, w) || TWSMIsFaceOfEntity(q, twin)) continue;
          int common = 0;
          if (TWSMFindCommonEdgeOfFaces(O, q, &common) == 0 && TWVYIsLinearEdge(common)) E->add(common);
          // The search ends at the first such face, even if its common edge is missing or not
          // linear; the direct test below then gets its turn.
          break;
        }
      }
    }
    if (E->valid_count() == 0) {
      int common = 0;
      if (TWSMFindCommonEdgeOfFaces(O, w, &common) == 0 && TWSMIsEdgeEffectivelyLinear(common)) E->add(common);
    }
  }
  return true;
}

// The first face of a piece and its outward normal at the middle of its box.
bool PieceNormal(int piece, double normal[3]) {
  int face = 0;
  double point[3];
  return QZ_BODY_ask_first_face(piece, &face) == 0 && face && TWGetFaceMidPointAndNormal(face, point, normal) == 0;
}

}  // namespace

PartOutcome TWSMUnfoldBendRegionFromFace1(int bend, int face1, double t, TAG_LIST *pieces, int namingFeatureId,
                                          int body, int namingOwner, int namingFlag, int newer,
                                          unsigned version, int featureType, int faceMapFlag, int faceMap) {
  if (!bend || !pieces) return KrMSetOutcome(TW_E_INVALIDARG);
  pieces->purge();
  int edited = 0, props = 0, kind = 0, bendBody = 0, refThk = 0;
  double editedAngle = 0, editedRadius = 0, R = 0, k = 0, angle = 0;
  // The bend's data is read before the mark is set, so a failure here has nothing to roll back.
  if (!TWSMBendGetEditedAngle(bend, &edited, &editedAngle, &editedRadius) || QZ_FACE_ask_body(bend, &bendBody) ||
      !TWSMGetBendParams(bend, &R, &k, &angle, &props, &kind) || TWSMHasRefThkFaceAttribute(face1, &refThk) < 0)
    return KrMSetOutcome(TW_E_FAIL);
  RegionScope scope(bendBody, pieces);
  if (!scope.ok()) return KrMSetOutcome(TW_E_FAIL);

  int O = bend, F1 = face1;
  // With this bit set the work moves to the other layer: bend and side face are replaced by their
  // counterparts and the radius grows by the thickness. A reference-thickness side face is kept as
  // given.
  if (props & 0x02) {
    O = FirstOtherLayerFace(bend);
    F1 = refThk ? face1 : FirstOtherLayerFace(face1);
    R += t;
    if (!O || !F1) return scope.Fail(TW_E_FAIL);
  }
  // Rn lies k * t beyond R - t. With R = 3, t = 1 and k = 0.4 it is -0.6 + 3 = 2.4.
  const double Rn = (k - 1) * t + R;
  TAG_LIST V, W, E;
  if (!BendFacesOf(bendBody, O, &V)) return scope.Fail(TW_E_FAIL);
  // A reference-thickness face stands alone; otherwise the side face's id brings in the other
  // faces that share it, so a side face split into several is still matched whole.
  if (refThk) W.add(F1);
  else if (!FacesWithSMIdOf(bendBody, F1, &W)) return scope.Fail(TW_E_FAIL);
  if (!FindBendLines(O, V, W, &E)) return scope.Fail(TW_E_FAIL);
  if (E.valid_count() == 0) return scope.Finish(KrMSetOutcome(kTWSMNoBendLineToFace1));

  int e = 0, G = 0;
  if (!TWSMPickReferenceEdgeAndFace(E, V, &e, &G) || !e) return scope.Fail(TW_E_FAIL);
  int replaced = 0, outerEdge = 0, onInner = 0;
  // A reference edge on an inner loop is exchanged for one on the outer loop of G. The original is
  // kept in replaced, because the finished pieces must be aligned by it. The frame is built after
  // the exchange and so belongs to the edge now in use.
  if (!TWSMFindOuterLoopMoldOrLinearEdge(G, e, &outerEdge, &onInner)) return scope.Fail(TW_E_FAIL);
  if (onInner) {
    replaced = e;
    e = outerEdge;
  }
  TWTmat frame;
  if (!EdgeFrame(G, e, &frame)) return scope.Fail(TW_E_FAIL);

  double N[3];
  // The side face's normal serves when that face is planar, is not a reference-thickness face and
  // the reference edge was not exchanged. Otherwise the bend face's own normal at the middle of
  // the reference edge is taken.
  if (TWVYIsPlanar(F1) && !refThk && !replaced) {
    if (!TWGetFaceNormalAtPoint(F1, nullptr, N)) return scope.Fail(TW_E_FAIL);
  } else {
    double mid[3];
    if (TWSMGetEdgeMidPoint(e, mid) || !TWGetFaceNormalAtPoint(G, mid, N)) return scope.Fail(TW_E_FAIL);
  }

  TWTagPairArray pairs;
  for (int F : V.to_vector()) {
    int klass = 0;
    if (!SurfaceClassOf(F, &klass)) return scope.Fail(TW_E_FAIL);
    // Pairs left from the previous face would tie its edges to this piece.
    pairs.RemoveAll();
    int piece = 0;
    bool made = false;
    // Only the last branch below fills this, so for planes, cylinders and cones the leaning step
    // gets an empty list.
    std::vector<TWSMLeaningWall> walls;
    // A planar face needs no development; its edges are copied as they stand, and no pairs are
    // passed to record them.
    if (klass == QZ_CLASS_plane) {
      made = TWSMImprintFaceEdgesOnBody(F, &piece) == 0;
    } else if (klass == QZ_CLASS_cyl) {
      made = TWSMDevelopCylindricalBendFace(F, frame, R, Rn, t, namingFeatureId, version, body, namingOwner, &piece,
                                            &pairs)
                 .Success();
    } else if (klass == QZ_CLASS_cone) {
      made = TWSMUnfoldConicalBendBoundary(nullptr, F, e, &frame, k, t, namingFeatureId, 0, &piece, &pairs).Success();
    } else {
      double s[3], f[3];
      made = TW_EDGE_ask_end_points(e, s, f) &&
             TWSMUnfoldDRSBendBoundaryWithWalls(nullptr, F, &frame, k, t, namingFeatureId, version, &piece, &pairs,
                                                &walls)
                 .Success();
    }
    if (!made) return scope.Fail(TW_E_FAIL);

    if (version >= 4 && newer) {
      double n[3];
      if (!PieceNormal(piece, n)) return scope.Fail(TW_E_FAIL);
      // The piece's normal is turned to the side N points to, then replaces N. With N = (0, 0, 1)
      // and n = (0, 0, -1) the product is -1, so n is reversed. The result is also what the next
      // face's normal is compared with.
      if (n[0] * N[0] + n[1] * N[1] + n[2] * N[2] <= 0) TWNegateXYZ(n, n);
      TWCopyXYZ(N, n);
      if (TWSMMarkBoundaryEdgeIndices(F, &pairs) < 0) return scope.Fail(TW_E_FAIL);
    } else if (TWSMCarryEdgeMarksToNewEdges(F, &pairs) < 0) {
      return scope.Fail(TW_E_FAIL);
    }

    PartOutcome slab;
    // An edited angle of pi counts as flat and takes the plain sweep; another edited angle is
    // thickened at that angle instead.
    if (edited && std::fabs(editedAngle - tw::kPi) > tw::kLinearTolerance) {
      slab = TWSMThickenUnfoldedSheetToSolid(nullptr, F, &piece, t, editedAngle, namingFeatureId, featureType, version,
                                             body, namingOwner, 0, &pairs);
    } else {
      // The sweep runs against N, so the thickness is added behind the developed face.
      const double along[3] = {-N[0], -N[1], -N[2]};
      slab = TWSMSweepUnfoldedSheetToSolid(nullptr, F, &piece, t, along, refThk, namingFeatureId, featureType,
                                           version, body, namingOwner, 0, &pairs, faceMapFlag, faceMap);
      // The walls are leaned after the sweep because they exist only once the sheet is a slab.
      if (slab.Success() && !TWSMLeanSlabWalls(walls, pairs, t, TWVectorFrom(along))) return scope.Fail(TW_E_FAIL);
    }
    if (!slab.Success()) return scope.Finish(slab);
    // Only a negative status is a failure. The plug step comes after the slab is made, while the
    // pairs still describe this face.
    if (TWSMUnfoldBendPlugs(F, piece, namingFlag, namingFeatureId, 0, version, &pairs) < 0)
      return scope.Fail(TW_E_FAIL);
    pieces->add(piece);
  }

  // The frame came from the outer edge, so the pieces are moved to fit the original inner
  // reference edge.
  if (replaced && !TWSMAlignBodiesByEdgePair(replaced, &pairs, *pieces)) return scope.Fail(TW_E_FAIL);
  // On this older path the pieces are moved by the bend's fold matrix as a last step. On the newer
  // one they stay where the development put them.
  if (version < 4 || !newer) {
    TWTmat fold;
    if (TWSMGetSMFoldMat(bend, &fold) < 0) return scope.Fail(TW_E_FAIL);
    for (int piece : pieces->to_vector()) {
      if (TWTransformBodyByTmat(piece, fold)) return scope.Fail(TW_E_FAIL);
      TW_BODY_save_to_file(piece, "ubbdry");
    }
  }
  return scope.Finish(KrMSetOutcome(TW_OK));
}

// With no side face there is no bend line to start from, so a cylinder or cone is developed in a
// frame taken from its own surface. Alignment by an edge pair and the fold matrix have no part
// here.
PartOutcome TWSMUnfoldBendRegionWithoutFace1(int bend, double t, TAG_LIST *pieces, int namingFeatureId, int body,
                                             int namingOwner, int, int newer, unsigned version, int featureType) {
  if (!bend || !pieces) return KrMSetOutcome(TW_E_INVALIDARG);
  pieces->purge();
  int props = 0, kind = 0, bendBody = 0;
  double R = 0, k = 0, angle = 0;
  if (QZ_FACE_ask_body(bend, &bendBody) || !TWSMGetBendParams(bend, &R, &k, &angle, &props, &kind))
    return KrMSetOutcome(TW_E_FAIL);
  RegionScope scope(bendBody, pieces);
  if (!scope.ok()) return KrMSetOutcome(TW_E_FAIL);
  int O = bend;
  // The same change of layer as in the function above, without a side face to carry along.
  if (props & 0x02) {
    O = FirstOtherLayerFace(bend);
    R += t;
    if (!O) return scope.Fail(TW_E_FAIL);
  }
  const double Rn = (k - 1) * t + R;
  TAG_LIST V;
  if (!BendFacesOf(bendBody, O, &V)) return scope.Fail(TW_E_FAIL);

  TWTagPairArray pairs;
  for (int F : V.to_vector()) {
    int klass = 0;
    if (!SurfaceClassOf(F, &klass)) return scope.Fail(TW_E_FAIL);
    pairs.RemoveAll();
    // The identity frame is what a face that is neither plane, cylinder nor cone is developed in;
    // the cylinder and cone branches overwrite it.
    TWTmat frame = TWMathIdentityTmat();
    int piece = 0;
    bool made = false;
    std::vector<TWSMLeaningWall> walls;
    if (klass == QZ_CLASS_plane) {
      made = TWSMImprintFaceEdgesOnBody(F, &piece) == 0;
    } else if (klass == QZ_CLASS_cyl) {
      made = TWSMGetCylinderBendLocalTransform(F, &frame) &&
             TWSMDevelopCylindricalBendFace(F, frame, R, Rn, t, namingFeatureId, version, body, namingOwner, &piece,
                                            &pairs)
                 .Success();
    } else if (klass == QZ_CLASS_cone) {
      int surface = 0;
      // Edge 0 is passed because no reference edge exists; the frame comes from the cone's surface
      // instead.
      made = QZ_FACE_ask_surf(F, &surface) == 0 && TWSMGetConeLocalTransform(surface, &frame) &&
             TWSMUnfoldConicalBendBoundary(nullptr, F, 0, &frame, k, t, namingFeatureId, 0, &piece, &pairs).Success();
    } else {
      TAG_LIST edges;
      double s[3], f[3];
      made = query_topology(F, TWEdgeClass, &edges) && edges.valid_count() > 0 &&
             TW_EDGE_ask_end_points(edges.to_vector().front(), s, f) &&
             TWSMUnfoldDRSBendBoundaryWithWalls(nullptr, F, &frame, k, t, namingFeatureId, version, &piece, &pairs,
                                                &walls)
                 .Success();
    }
    if (!made) return scope.Fail(TW_E_FAIL);

    double N[3];
    if (version >= 4 && newer) {
      double point[3], faceNormal[3];
      if (TWGetFaceMidPointAndNormal(F, point, faceNormal) || !PieceNormal(piece, N)) return scope.Fail(TW_E_FAIL);
      // The source face's normal decides the side here, so N is set afresh for each face and
      // nothing carries over from the one before.
      if (N[0] * faceNormal[0] + N[1] * faceNormal[1] + N[2] * faceNormal[2] <= 0) TWNegateXYZ(N, N);
      if (TWSMMarkBoundaryEdgeIndices(F, &pairs) < 0) return scope.Fail(TW_E_FAIL);
    } else if (TWSMCarryEdgeMarksToNewEdges(F, &pairs) < 0 || !PieceNormal(piece, N)) {
      return scope.Fail(TW_E_FAIL);
    }
    const double along[3] = {-N[0], -N[1], -N[2]};
    const PartOutcome slab = TWSMSweepUnfoldedSheetToSolid(nullptr, F, &piece, t, along, 0, namingFeatureId,
                                                           featureType, version, body, namingOwner, 0, &pairs, 0, 0);
    if (!slab.Success()) return scope.Finish(slab);
    if (!TWSMLeanSlabWalls(walls, pairs, t, TWVectorFrom(along))) return scope.Fail(TW_E_FAIL);
    pieces->add(piece);
  }
  return scope.Finish(KrMSetOutcome(TW_OK));
}

namespace {

// The hole and outer sheets of one face's loops, deleted with the scope unless kept.
struct Sheets {
  std::vector<CTWScratchBody> holes;
  CTWScratchBody boundary;
};

bool Transform(int body, int transform) { return QZ_BODY_transform(body, transform, tw::kLinearTolerance) == 0; }

// Whether an edge of the boundary crosses the bend's seam.
bool CrossesSeam(int boundary, double R) {
  // Expects the boundary already moved into the bend's frame. A failed edge query, or an edge
  // whose seam rotation cannot be computed, counts as not crossing.
  TWKernelArray<int> edges;
  int n = 0;
  if (QZ_BODY_ask_edges(boundary, &n, edges.out())) return false;
  for (int i = 0; i < n; ++i) {
    TWTmat rotation;
    int applied = 0;
    double shift = 0;
    if (TWSMComputeSeamRotation(edges[i], R, &rotation, &applied, &shift) && applied) return true;
  }
  return false;
}

// The curves among the face's added geometry developed with the face: a line or circle stays
// one, anything else becomes the developed curve. 0, else 0x80004005.
int DevelopAddedCurves(int face, double R, double Rn, int toLocal, int toGlobal) {
  int *sources = nullptr, *inputs = nullptr, *geometries = nullptr, *layers = nullptr;
  double *intervals = nullptr;
  int count = 0;
  if (KrMGetAddedGeometry(face, &sources, &inputs, &geometries, &intervals, &layers, &count)) return TW_E_FAIL;
  // Frees the five arrays on each return after this point, including failures in the middle of the
  // loop.
  struct Release {
    void *p[5];
    ~Release() {
      for (void *q : p) std::free(q);
    }
  } release{{sources, inputs, geometries, intervals, layers}};
  // The copies start out equal to the originals, so entries the loop skips go back unchanged.
  // Curve i owns interval values 2 * i and 2 * i + 1.
  std::vector<int> updated(geometries, geometries + count);
  std::vector<double> updatedIntervals(intervals, intervals + 2 * count);
  for (int i = 0; i < count; ++i) {
    QZ_class_t klass = 0;
    if (QZ_ENTITY_ask_class(geometries[i], &klass)) return TW_E_FAIL;
    // Points are developed by a separate call, which the cylinder development makes before it
    // reaches this function.
    if (klass == QZ_CLASS_point) continue;
    const QZ_INTERVAL_t bounds{{intervals[2 * i], intervals[2 * i + 1]}};
    CTWScratchBody wire;
    // The development works on edges, so the bare curve is wrapped in a temporary wire body and
    // moved into the bend's frame first.
    if (QZ_CURVE_make_wire_body(1, &geometries[i], &bounds, wire.Out())) return TW_E_FAIL;
    int edge = 0;
    if (!Transform(wire.Get(), toLocal) || QZ_BODY_ask_first_edge(wire.Get(), &edge)) return TW_E_FAIL;
    int made = 0;
    TWSMUnfoldedCurve developed{};
    // The settings are fixed: no map edge, no seam correction, and version 4 whichever version the
    // caller is working with.
    TWSMUnfoldEdgeCurveArgs args{.outcome = nullptr,
                                 .edge = edge,
                                 .mapEdge = 0,
                                 .R = R,
                                 .rho = Rn,
                                 .spare1 = 0,
                                 .spare2 = 0,
                                 .allowUnclassified = -1,
                                 .version = 4,
                                 .seamCorrection = 0,
                                 .rotated = nullptr,
                                 .made = &made,
                                 .result = &developed};
    // Success without a curve is also a failure, since the interval and class read below would
    // describe nothing.
    if (!TWSMUnfoldEdgeCurve(args).Success() || !made) return TW_E_FAIL;
    QZ_class_t developedClass = 0;
    if (QZ_ENTITY_ask_class(developed.curve, &developedClass)) return TW_E_FAIL;
    int result = 0;
    if (QZ_GEOM_transform(developed.curve, toGlobal,
                          developedClass == QZ_CLASS_line || developedClass == QZ_CLASS_circle ? tw::kLinearTolerance
                                                                                               : kMovedCurveFit,
                          &result))
      return TW_E_FAIL;
    updated[i] = result;
    updatedIntervals[2 * i] = developed.interval[0];
    updatedIntervals[2 * i + 1] = developed.interval[1];
  }
  // The face's record is updated in one call at the end, so a failure on a later curve leaves the
  // earlier ones unrecorded.
  return KrMUpdateAddedGeometry(face, count, geometries, updated.data(), updatedIntervals.data()) ? TW_E_FAIL : TW_OK;
}

}  // namespace

// Each loop becomes its own boundary body, is flattened in the bend's frame and moved back to the
// part. The piece stays 0 until the holes have been imprinted, so a failed call hands nothing
// over.
PartOutcome TWSMDevelopCylindricalBendFace(int face, const TWTmat &frame, double R, double Rn, double t,
                                           int namingFeatureId, unsigned version, int, int, int *piece,
                                           TWTagPairArray *pairs) {
  if (!face || !piece) return KrMSetOutcome(TW_E_INVALIDARG);
  *piece = 0;
  int edited = 0;
  double editedAngle = 0, editedRadius = 0, bendAngle = 0;
  QZ_UVBOX_t box;
  if (!TWSMBendGetEditedAngle(face, &edited, &editedAngle, &editedRadius) || QZ_FACE_find_uvbox(face, &box))
    return KrMSetOutcome(TW_E_FAIL);
  // The face's angular extent around the cylinder, in radians.
  const double du = std::fabs(box.param[2] - box.param[0]);
  // A full turn certainly has a seam; a near one is only a suspicion, which an edge of the
  // boundary must confirm in the loop below. An extent of 6.0 leaves 0.283 of the turn, under 0.3,
  // and so is near.
  bool seam = std::fabs(2 * tw::kPi - du) < tw::kLinearTolerance;
  bool nearSeam = 2 * tw::kPi - du < kNearSeamGap;
  // Below a half turn the bend angle is added: 3.0 + 0.3 = 3.3 exceeds pi + 0.1, about 3.24, so
  // such a face is suspected too. A failed angle lookup leaves it unsuspected.
  if (!nearSeam && du < tw::kPi && TWSMFindBendAngle(face, &bendAngle) == 0)
    nearSeam = du + bendAngle > tw::kPi + kNearSeamExcess;

  TWTmat inverse;
  TWKernelTransform toLocal, toGlobal;
  if (TWMathTmatInverse(frame, &inverse) || toLocal.Make(frame) || toGlobal.Make(inverse))
    return KrMSetOutcome(TW_E_FAIL);
  // The attribute positions follow the face; an attribute that cannot be read keeps its own.
  (void)TWSMUnfoldGraphicBendAttributes(face, 0, t, R, Rn, nullptr, nullptr, 0, toLocal.tag(), toGlobal.tag(),
                                        nullptr);
  // Unlike the attributes above, added points that cannot be developed stop the whole face.
  if (TWSMUnfoldAddedGeometryPoints(face, 0, t, R, Rn, nullptr, nullptr, 0, toLocal.tag(), toGlobal.tag(), nullptr))
    return KrMSetOutcome(TW_E_FAIL);

  TWKernelArray<int> loops;
  int nLoops = 0;
  if (QZ_FACE_ask_loops(face, &nLoops, loops.out())) return KrMSetOutcome(TW_E_FAIL);
  Sheets sheets;
  CTWScratchBody outer;
  bool outerFound = false;
  for (int i = 0; i < nLoops; ++i) {
    int isOuter = 0;
    // Loops are tested only until the outer one turns up; the rest are taken as holes.
    if (!outerFound && !TWSMIsOuterBoundaryLoop(loops[i], &isOuter)) return KrMSetOutcome(TW_E_FAIL);
    // Filled in by the boundary step and passed on to the flattening, so both work from the same
    // vertex precision.
    double vertexNeed = kTWSMReadVertexPrecisions;
    if (!TWSMMakeDevelopmentBoundaryOfLoop(nullptr, loops[i], sheets.boundary.Out(), pairs, &vertexNeed).Success())
      return KrMSetOutcome(TW_E_FAIL);
    TW_BODY_save_to_file(sheets.boundary.Get(), "lpbdry");
    // The move into the bend's frame must come first, as both the seam test and the flattening
    // work there.
    if (!Transform(sheets.boundary.Get(), toLocal.tag())) return KrMSetOutcome(TW_E_FAIL);
    if (nearSeam && !seam && CrossesSeam(sheets.boundary.Get(), R)) seam = true;
    // A bare tag with no owner: it must be deleted by hand on each failure until outer or the
    // holes take it.
    int flat = 0;
    if (!TWSMMakeFlatSheetFromBoundary(sheets.boundary.Get(), R, Rn, &frame, nullptr, namingFeatureId, version, seam,
                                       &flat, pairs, vertexNeed)
             .Success())
      return KrMSetOutcome(TW_E_FAIL);
    sheets.boundary.Reset();  // developed; the flat sheet stands for it now
    if (edited && std::fabs(editedAngle - tw::kPi) > tw::kLinearTolerance) {
      int layer = 0;
      if (TWSMGetSMLayer(face, &layer) < 0) return KrMSetOutcome(TW_E_FAIL);
      const double radius = editedRadius + (layer != 1 ? t : 0);
      int refolded = 0;
      // The second radius keeps the distance between R and Rn. With R = 3, Rn = 2.4 and an edited
      // radius of 5 on a layer other than 1 with t = 1, the radii are 6 and 5.4.
      const PartOutcome r = TWSMRefoldBoundaryBody(nullptr, flat, radius, radius - (R - Rn), editedAngle, t, &frame,
                                                   nullptr, 0, 0, pairs, &refolded);
      // Deleted before the outcome is checked, so a failed refold does not leave the flat sheet
      // behind.
      TWDeleteScratch(flat);  // the refolded sheet stands for it
      if (!r.Success()) return KrMSetOutcome(TW_E_FAIL);
      flat = refolded;
    }
    if (!Transform(flat, toGlobal.tag())) {
      TWDeleteScratch(flat);
      return KrMSetOutcome(TW_E_FAIL);
    }
    TW_BODY_save_to_file(flat, "ulbdry");
    if (!outerFound && isOuter) {
      outer.Reset(flat);
      outerFound = true;
    } else {
      sheets.holes.emplace_back(flat);
    }
  }
  if (!outer) return KrMSetOutcome(TW_E_FAIL);
  if (const int status = DevelopAddedCurves(face, R, Rn, toLocal.tag(), toGlobal.tag()))
    return KrMSetOutcome(status);
  TAG_LIST holes;
  // The list only borrows the tags; the sheets still own the hole bodies and delete them when the
  // function returns.
  for (const CTWScratchBody &h : sheets.holes) holes.add(h.Get());
  if (!TWSMImprintOnOriginalBendFace(outer.Get(), holes, pairs)) return KrMSetOutcome(TW_E_FAIL);
  *piece = outer.Release();
  return KrMSetOutcome(TW_OK);
}
