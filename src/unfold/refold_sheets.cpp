/*
 * Geometry steps for forming a flat bend region again: finding raised or sunk faces that run along
 * a bend face, cutting and offsetting copies of them as sheets, setting up the bend's frame, and
 * carrying the points stored in graphic-bend attributes onto the formed shape. The functions share
 * no state; they meet through kernel tags, through the frame transform, and through pair arrays
 * that link edges of an original face to edges of its sheet. Return conventions differ: the
 * fold-matrix getter gives 1 for success and 0 for failure, while the functions that find faces,
 * build sheets, merge bodies or refold attributes give 0 for success.
 */
#include "unfold/refold_sheets.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/vector_values.h"
#include "base/tw_vectors.h"
#include "base/error_hooks.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "material/kernel_lists.h"
#include "unfold/bend_edge_treatments.h"
#include "sheetmetal/edge_comparisons.h"
#include "sheetmetal/edge_face_predicates.h"
#include "unfold/pair_arrays.h"
#include "kernelaccess/face_normals.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/frames.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/ref_thickness.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal/other_layer_faces.h"
#include "unfold/cone_development.h"
#include "unfold/developed_point_map.h"

namespace {

bool IsLayerFace(int face) { return TWSMHasSMLayerFaceAttribute(face, nullptr) != 0; }

// An id that cannot be read counts as different, not as an error.
bool SameId(int face, const TWSMID &id) {
  TWSMID own{};
  return TWSMGetSMID(face, &own) == 0 && TWSMIsSameSMID(&own, &id);
}

int Neighbours(int face, TAG_LIST *out) { return query_topology(face, TWFaceClass, out) ? TW_OK : TW_E_FAIL; }

// The normal of the face at the middle of its first common edge with the other face.
int NormalAtCommonEdge(int face, int other, double normal[3]) {
  // With several common edges only the one TWSMFindCommonEdgeOfFaces picks is used, so on a curved
  // face the normal holds for that place alone.
  int edge = 0;
  double mid[3];
  if (TWSMFindCommonEdgeOfFaces(face, other, &edge) != 0 || TWSMGetEdgeMidPoint(edge, mid) != 0) return TW_E_FAIL;
  return TWGetFaceNormalAtPoint(face, mid, normal) ? TW_OK : TW_E_FAIL;
}

// Clash of the two bodies; the kernel clash options as the two tests want them.
bool Clashes(int bodyA, int bodyB, bool reportTouch, bool (*counts)(int type)) {
  QZ_TOPOL_clash_o_t options{2, QZ_LOGICAL_true, reportTouch ? QZ_LOGICAL_true : QZ_LOGICAL_false, {0, 0, 0, 0}};
  int n = 0;
  TWKernelArray<QZ_clash_t> clashes;
  // A kernel failure reads as no clash, so both public tests then answer false.
  if (QZ_TOPOL_clash(1, &bodyA, 1, &bodyB, &options, &n, clashes.out()) != QZ_ERROR_no_errors) return false;
  for (int i = 0; i < n; ++i)
    if (counts(clashes[i].type)) return true;
  return false;
}

}  // namespace

// Walks two steps over the topology: from the bend face to a neighbouring wall D that is no layer
// face, then from D to a face G beyond it. Finds are appended, and a G already in the list is
// skipped, so the caller may pass a filled list. A bend face that is neither cylinder nor plane
// yields nothing and still returns TW_OK.
int TWSMFindFacesLyingOnBendFace(int bendFace, TAG_LIST *faces) {
  const bool cylinder = TWSMFaceIsCylinder(bendFace) != 0;
  const bool planar = TWVYIsPlanar(bendFace) != 0;
  TWSMID id{}, otherId{};
  if (TWSMGetSMID(bendFace, &id) != 0 || TWSMGetOtherLayerSMID(bendFace, &otherId) != 0) return TW_E_FAIL;
  TAG_LIST next;
  if (Neighbours(bendFace, &next) != 0) return TW_E_FAIL;
  for (int D : next.to_vector()) {
    if (IsLayerFace(D)) continue;
    TAG_LIST around;
    if (Neighbours(D, &around) != 0) return TW_E_FAIL;
    const std::vector<int> aroundD = around.to_vector();
    // A face joining the bend to its other layer is a side face of the sheet.
    if (std::any_of(aroundD.begin(), aroundD.end(),
                    [&](int g) { return g != bendFace && IsLayerFace(g) && SameId(g, otherId); }))
      continue;
    // G may be reached through several walls, as the top of a pad is from each of its sides; the
    // find on the list keeps it from being added twice.
    for (int G : aroundD) {
      if (G == bendFace || IsLayerFace(G) || faces->find(G) >= 0) continue;
      const bool alongside = (cylinder && TWSMAreFacesCoaxialCylinders(bendFace, G)) ||
                             (planar && TWSMAreFacesParallel(bendFace, G));
      if (!alongside) continue;
      // Both normals are taken where the faces meet the same wall D, because on coaxial cylinders
      // the normal turns with the angle and normals from different places could not be compared.
      // Normals (0,0,1) and (0,0,1) give 1 and G stays; (0,0,1) and (0,0,-1) give -1 and G is
      // dropped as facing the other way.
      double nb[3], ng[3];
      if (NormalAtCommonEdge(bendFace, D, nb) != 0 || NormalAtCommonEdge(G, D, ng) != 0) return TW_E_FAIL;
      if (nb[0] * ng[0] + nb[1] * ng[1] + nb[2] * ng[2] <= 0) continue;
      TAG_LIST beyond;
      if (Neighbours(G, &beyond) != 0) return TW_E_FAIL;
      const std::vector<int> g = beyond.to_vector();
      // G counts only if none of its own neighbours is a layer face. The top of a pad bordered
      // just by its own side walls passes; a face that itself touches a sheet layer does not.
      if (std::none_of(g.begin(), g.end(), IsLayerFace)) faces->add(G);
    }
  }
  return TW_OK;
}

// Any clash type the kernel reports counts here, with the touch option off.
bool TWSMDoBodiesClash(int bodyA, int bodyB) {
  return Clashes(bodyA, bodyB, false, [](int) { return true; });
}

// True only when a reported clash is an abutting, coinciding or touching one. Bodies whose clashes
// are all of other types give false, so this is a test for contact and does not replace
// TWSMDoBodiesClash.
bool TWSMDoBodiesOverlap(int bodyA, int bodyB) {
  return Clashes(bodyA, bodyB, true, [](int type) {
    return type == QZ_clash_abut_c || type == QZ_clash_coincide_c || type == QZ_clash_touch_c;
  });
}

// Takes the fold matrix from the first face on side one of the bend; side two is fetched but not
// used. *out is set to identity before anything can fail, so after a 0 the caller must go by the
// return value and not by the matrix.
int TWSMGetFoldMatrixOfBendNeighbour(int bendFace, TWTmat *out) {
  *out = TWMathIdentityTmat();
  TAG_LIST face1Side, face2Side;
  if (!TWSMGetBendAdjacentFaceLists(bendFace, &face1Side, &face2Side).Success() || face1Side.valid_count() == 0)
    return 0;
  int N = face1Side.to_vector().front(), has = 0;
  if (!TWSMHasRefThkFaceAttribute(N, &has)) return 0;
  // A neighbour with the reference-thickness attribute is a success with the identity matrix: no
  // fold is read for it.
  if (has) return 1;
  int layer = 0;
  if (TWSMGetSMLayer(N, &layer) != 0) return 0;
  // The matrix is read from a layer 1 face, so a neighbour on another layer is first swapped for
  // its first counterpart there.
  if (layer != 1) {
    TAG_LIST others;
    if (!TWSMGetOtherLayerFaces(N, &others).Success() || others.valid_count() == 0) return 0;
    N = others.to_vector().front();
  }
  return TWSMGetSMFoldMat(N, out) == 0 ? 1 : 0;
}

// Builds the transform that takes the bend's own frame to the standard one: the axis point dropped
// onto the face goes to the origin, the axis direction to Y and the face normal to Z. The cylinder
// formula in TWSMRefoldGraphicBendAttributes needs coordinates laid out this way.
int TWSMGetBendAxisFrame(int bendFace, TWTmat *out) {
  int layer = 0, carrier = bendFace, attribute = 0, kind = 0;
  // The bend attribute is read from the layer 1 counterpart, but the normal below comes from
  // bendFace itself, so the frame sits on the layer that was asked for.
  if (TWSMGetSMLayer(bendFace, &layer) == 0 && layer != 1 &&
      (TWSMFindCorrespondingFaceOnOtherLayer(bendFace, &carrier) != 0 || !carrier))
    return 0;
  if (!TWGetSMBendAttributeTag(carrier, &attribute) || !TWSMGetBendSurfaceKind(bendFace, &kind)) return 0;
  double point[3], direction[3];
  if (kind == TWSMBendConical) {
    TWSMDRSData data{};
    if (TWSMFABAttrGetDRSData(&attribute, &data) != 0) return 0;
    std::copy(data.points[0], data.points[0] + 3, point);
    std::copy(data.vectors[0], data.vectors[0] + 3, direction);
  } else {
    TWSMConeData data{};
    if (TWSMFABAttrGetConeData(&attribute, &data) != 0) return 0;
    std::copy(data.apex, data.apex + 3, point);
    std::copy(data.axis, data.axis + 3, direction);
  }
  double normal[3], onFace[3];
  // The normal where the axis point meets the face: a curved face has no normal of its own.
  int surface = 0;
  // The projection is onto the underlying surface, not the trimmed face, so the foot point may lie
  // outside the face's edges.
  if (QZ_FACE_ask_surf(bendFace, &surface) != QZ_ERROR_no_errors ||
      TWSMProjectPointOnEntity(surface, point[0], point[1], point[2], onFace) != 0 ||
      !TWGetFaceNormalAtPoint(bendFace, onFace, normal))
    return 0;
  return TWSMCreateFrameToFrameTransform(TWPoint3{onFace[0], onFace[1], onFace[2]},
                                         TWVector3{direction[0], direction[1], direction[2]},
                                         TWVector3{normal[0], normal[1], normal[2]}, TWPoint3{0, 0, 0},
                                         TWVector3{0, 1, 0}, TWVector3{0, 0, 1}, out);
}

namespace {

// The graphic-bend attributes of the face; 0 or the kernel's code.
int GraphicBendAttributes(int face, int def, std::vector<int> *attributes) {
  int n = 0;
  TWKernelArray<int> found;
  const int err = QZ_ENTITY_ask_attribs(face, def, &n, found.out());
  if (err != QZ_ERROR_no_errors) return err;
  attributes->assign(found.get(), found.get() + n);
  return QZ_ERROR_no_errors;
}

// Hands the code back unchanged so that a return can trace and report in one step; zero is not
// traced. The function name passed in tells the callers apart, since the line recorded is the one
// in this helper.
int Trace(int code, const char *function) {
  if (code) TWTraceError(0, 0, code, nullptr, __FILE__, __LINE__, function);
  return code;
}

}  // namespace

// Rewrites the points held in the graphic-bend attributes from their flat to their formed
// positions. Q takes a stored point into the bend frame, the branch for the bend's kind forms it
// there, and the inverse of Q takes it back. Each attribute is written as soon as its points are
// done, so a failure part way leaves earlier attributes changed already; running it twice would
// bend the points twice.
int TWSMRefoldGraphicBendAttributes(int bendFace, double K, double T, double R, double rho, int offsetFace,
                                    const TWTmat *Q, const TWSMRefoldCone *cone, const TWFrameSequence *formed,
                                    const TWFrameSequence *flat, int developedSurface) {
  static const char *const kName = "TWSMRefoldGraphicBendAttributes";
  int def = 0, kind = 0;
  int err = KrMGetGraphicBendAttributeDef(&def);
  if (err) return Trace(err, kName);
  if (!TWSMGetBendSurfaceKind(bendFace, &kind)) return Trace(TW_E_FAIL, kName);
  std::vector<int> attributes;
  if ((err = GraphicBendAttributes(bendFace, def, &attributes)) != 0) return Trace(err, kName);
  // The other layer's attributes are used only when this face has none. Having no counterpart is
  // no error: the list stays empty and the function returns 0.
  if (attributes.empty()) {
    int twin = 0;
    if (TWSMFindCorrespondingFaceOnOtherLayer(bendFace, &twin) == 0 && twin &&
        (err = GraphicBendAttributes(twin, def, &attributes)) != 0)
      return Trace(err, kName);
  }
  // The inverse is worked out only if there are points to move, so a Q that cannot be inverted
  // does no harm on a bend without attributes.
  TWTmat inverse;
  if (!attributes.empty() && TWMathTmatInverse(*Q, &inverse) != 0) return Trace(TW_E_FAIL, kName);
  constexpr int kVectorsField = 2;
  for (int attribute : attributes) {
    int n = 0;
    TWKernelArray<QZ_VECTOR_t> points;
    if ((err = QZ_ATTRIB_ask_vectors(attribute, kVectorsField, &n, points.out())) != 0) return Trace(err, kName);
    for (int i = 0; i < n; ++i) {
      double *c = points[i].coord;
      const TWPoint3 x = TWMathTransformPoint(*Q, TWPoint3{c[0], c[1], c[2]});
      double formedPoint[3];
      bool served = false;
      if (kind == TWSMBendCylindrical) {
        // The flat length x.x is laid along an arc: divided by rho it gives the angle, and R sets
        // the radius of the formed circle, which passes through the origin with its centre at z =
        // -R. With rho 8, R 10 and x.x 4 the angle is 0.5, giving x = 4.79 and z = 8.78 - 10 =
        // -1.22. The coordinate along the axis is kept, and the flat point's height is ignored.
        const double theta = x.x / rho;
        formedPoint[0] = R * std::sin(theta);
        formedPoint[1] = x.y;
        formedPoint[2] = R * std::cos(theta) - R;
        served = true;
      } else if (kind == TWSMBendConical && cone) {
        TWPoint3 onCone{};
        if (!TWSMMapFlatPointOntoCone(x, TWPointFrom(cone->apex), TWVectorFrom(cone->axis), cone->semiAngle, T, K,
                                      &onCone))
          return Trace(TW_E_FAIL, kName);
        TWWrite(onCone, formedPoint);
        // Shifts the point down the frame's Z by the part of the thickness beyond K: T 2 and K 0.4
        // give 1.2.
        formedPoint[2] -= T * (1 - K);
        served = true;
      } else if (kind == TWSMBendDeveloped && formed && flat && developedSurface) {
        TWPoint3 mapped{};
        double normal[3];
        int onSurface = 0;
        if (!TWSMMapFlatPointOntoDevelopedSurface(TWPointFrom(c), formed, flat, developedSurface, &mapped, &onSurface))
          return Trace(TW_E_FAIL, kName);
        if (onSurface) {
          const TWPoint3 m = TWMathTransformPoint(*Q, mapped);
          const double at[3] = {m.x, m.y, m.z};
          if (TWGetFaceNormalAtPosition(offsetFace, at, normal) != 0) return Trace(TW_E_FAIL, kName);
          // Already in model coordinates: the developed surface lies where the bend is formed.
          for (int k = 0; k < 3; ++k) c[k] = at[k] - T * (1 - K) * normal[k];
        }
      }
      // The cylinder and cone branches leave their result in the bend frame and need the way back
      // through the inverse; a point that neither handled must not go through it.
      if (!served) continue;
      const TWPoint3 back = TWMathTransformPoint(inverse, TWPoint3{formedPoint[0], formedPoint[1], formedPoint[2]});
      c[0] = back.x, c[1] = back.y, c[2] = back.z;
    }
    if ((err = QZ_ATTRIB_set_vectors(attribute, kVectorsField, n, points.get())) != 0) return Trace(err, kName);
  }
  return 0;
}

// Runs the given boolean of the tools on the target, with disjoint results disallowed, and hands
// back the first body. *result is 0 when the kernel succeeds but returns no body, so check it as
// well as the status. Any non-zero kernel code is a failure here, including the no-change code
// that TWSMMakeOffsetSheetsOfFaceOnBend accepts.
int TWSMMergeBodiesOnBend(int target, const std::vector<int> &tools, int function, int booleanVersion, int *result) {
  const QZ_boolean_config_t configuration{1, QZ_LOGICAL_false, QZ_LOGICAL_false, QZ_LOGICAL_true, QZ_LOGICAL_true};
  QZ_BODY_boolean_o_t options = KrMBooleanOptions(function);
  options.configuration = &configuration;
  options.merge_imprinted = QZ_LOGICAL_true;
  options.fence = QZ_boolean_fence_none_c;
  options.allow_disjoint = QZ_LOGICAL_false;
  options.check_fa = QZ_boolean_check_fa_yes_c;
  options.default_tol = tw::kPointTolerance;
  int n = 0;
  TWKernelArray<int> bodies;
  if (TW_QZ_BODY_boolean_by_version(target, static_cast<int>(tools.size()), tools.data(), &options, booleanVersion,
                                    &n, bodies.out()) != 0)
    return TW_E_FAIL;
  *result = n > 0 ? bodies[0] : 0;
  return TW_OK;
}

// ---- sheets of faces --------------------------------------------------------------------------

namespace {

// Each edge of the face paired with the first identical edge of the sheet.
void PairIdenticalEdges(int face, int sheet, TWTagPairArray *pairs) {
  // Pairs are stored as (face edge, sheet edge). A face edge with no identical partner gets no
  // entry, and a null array means the caller wants no pairs.
  TAG_LIST faceEdges, sheetEdges;
  if (!pairs || !query_topology(face, TWEdgeClass, &faceEdges) || !query_topology(sheet, TWEdgeClass, &sheetEdges))
    return;
  for (int e : faceEdges.to_vector())
    for (int s : sheetEdges.to_vector())
      if (TWSMAreEdgesIdentical(e, s)) {
        pairs->Add(e, s);
        break;
      }
}

// A sheet 100 long along the edge and as high as the sheet is thick, standing on the edge into
// the material: it cuts a face lying on the bend at the bend line.
int CuttingSheetAtEdge(int bendFace, int edge, double thickness, int *sheet) {
  constexpr double kCutLength = 100.0;
  double across[3], normal[3], ends[6];
  if (!TWSMGetEdgeNormalDirectionInFace(bendFace, edge, across, normal) || !TWSMGetEdgeEndPoints(edge, ends))
    return TW_E_FAIL;
  double along[3] = {ends[3] - ends[0], ends[4] - ends[1], ends[5] - ends[2]};
  TWNormaliseVector(along, along);
  QZ_AXIS2_sf_t basis{};
  for (int i = 0; i < 3; ++i) {
    // The centre lies half a thickness below the edge's midpoint, against the face normal, so the
    // height runs from the edge to the far side of the sheet. For an edge from (0,0,0) to
    // (10,0,0), normal (0,0,1) and thickness 2 the centre is (5,0,-1) and the cutter spans z from
    // 0 to -2.
    basis.location.coord[i] = (ends[i] + ends[i + 3]) / 2 - normal[i] * thickness / 2;
    basis.axis.coord[i] = across[i];
    basis.ref_direction.coord[i] = along[i];
  }
  return QZ_BODY_create_sheet_rectangle(kCutLength, thickness, &basis, sheet) == QZ_ERROR_no_errors ? TW_OK
                                                                                                      : TW_E_FAIL;
}

// 0 stands for failure, which callers use to reject a body without a face.
int FirstFaceOf(int body) {
  int face = 0;
  return QZ_BODY_ask_first_face(body, &face) == QZ_ERROR_no_errors ? face : 0;
}

}  // namespace

int TWSMMakeSheetFromFaceWithEdgePairs(int face, int *sheet, TWTagPairArray *pairs, const std::vector<int> *keepSquare) {
  if (!sheet || QZ_FACE_make_sheet_body(1, &face, sheet) != QZ_ERROR_no_errors || !FirstFaceOf(*sheet))
    return TW_E_FAIL;
  // Pairing must come before the extension: it relies on the sheet's edges still being identical
  // to the face's, and the extension takes the pairs as input.
  PairIdenticalEdges(face, *sheet, pairs);
  return TWSMExtendFlatBodyAtBendEdges(*sheet, face, pairs, keepSquare);
}

// Copies the face as a sheet, cuts the copy at the bend lines, offsets every resulting piece and
// reports which edge came from which. Pieces are appended to the list before they are offset, so
// after a failure the list may already hold bodies the caller has to deal with.
int TWSMMakeOffsetSheetsOfFaceOnBend(int face, int bendFace, double offset, double thickness, int featureType,
                                     unsigned computeVersion, TAG_LIST *sheets, TWTagPairArray *pairs) {
  int copy = 0;
  if (!sheets || QZ_FACE_make_sheet_body(1, &face, &copy) != QZ_ERROR_no_errors || !FirstFaceOf(copy))
    return TW_E_FAIL;
  TWTagPairArray local;
  // The pairs are taken while the copy still matches the face; after the cut and the offset the
  // edges could no longer be matched by shape, only by tag.
  PairIdenticalEdges(face, copy, &local);
  TAG_LIST bendEdges;
  if (TWSMGetSMNeighbourEdgesOfFace(bendFace, &bendEdges) != 0) return TW_E_FAIL;
  std::vector<int> cutters;
  for (int edge : bendEdges.to_vector()) {
    int cutter = 0;
    if (CuttingSheetAtEdge(bendFace, edge, thickness, &cutter) != 0) return TW_E_FAIL;
    cutters.push_back(cutter);
  }
  std::vector<int> pieces{copy};
  if (!cutters.empty()) {
    // The first cutter and the first other one that does not face its way.
    std::vector<int> tools{cutters.front()};
    // At most two cutters are used. If the cutter normals are +x, +x and -x, the first and third
    // become tools and the second is deleted below. If all face the same way, the first one cuts
    // alone.
    for (std::size_t i = 1; i < cutters.size(); ++i) {
      int same = 0;
      if (TWSMFaceNormalsCoincide(FirstFaceOf(cutters.front()), FirstFaceOf(cutters[i]), &same) && !same) {
        tools.push_back(cutters[i]);
        break;
      }
    }
    QZ_BODY_boolean_o_t options = KrMBooleanOptions(QZ_boolean_subtract_c);
    const QZ_boolean_config_t configuration{1, QZ_LOGICAL_false, QZ_LOGICAL_false, QZ_LOGICAL_true, QZ_LOGICAL_true};
    options.configuration = &configuration;
    options.merge_imprinted = QZ_LOGICAL_false;
    options.fence = QZ_boolean_fence_front_c;
    options.check_fa = QZ_boolean_check_fa_yes_c;
    options.default_tol = tw::kPointTolerance;
    const unsigned version = computeVersion;
    const int booleanVersion = TWGetBooleanVersionForFeature(&featureType, &version, 0);
    int n = 0;
    TWKernelArray<int> results;
    const int err = TW_QZ_BODY_boolean_by_version(copy, static_cast<int>(tools.size()), tools.data(), &options,
                                                  booleanVersion, &n, results.out());
    // Cutters that miss the face leave it whole: it lies clear of the bend lines.
    if (err != 0 && err != QZ_ERROR_no_change) return TW_E_FAIL;
    // After no change the list still holds the uncut copy. After a cut it is replaced by the
    // boolean's results, which may be several sheets when the face was split.
    if (err == 0) pieces.assign(results.get(), results.get() + n);
    // Cutters the boolean did not consume are scratch.
    for (int cutter : cutters)
      if (std::find(tools.begin(), tools.end(), cutter) == tools.end()) TWDeleteScratch(cutter);
  }
  for (int piece : pieces) {
    sheets->add(piece);
    const int pieceFace = FirstFaceOf(piece);
    if (!pieceFace) return TW_E_FAIL;
    // A face already on the bend's layer stays where it is.
    if (std::fabs(offset) >= tw::kLinearTolerance) {
      // The kernel call can return without error while the offset itself failed, so the local
      // status has to be tested too.
      CTWResultRecord<QZ_local_r_t, QZ_local_r_f> local;
      const bool moved = QZ_FACE_offset_2(1, &pieceFace, &offset, tw::kLinearTolerance, nullptr, nullptr,
                                          local.Out()) == QZ_ERROR_no_errors &&
                         (local->status == QZ_local_status_ok_c || local->status == QZ_local_status_nocheck_c);
      if (!moved) return TW_E_FAIL;
    }
    TAG_LIST edges;
    if (!query_topology(piece, TWEdgeClass, &edges)) return TW_E_FAIL;
    for (int edge : edges.to_vector()) {
      // An edge that kept its tag since the copy is paired with its original face edge; one made
      // by the cut has no origin and is entered with 0 as its first tag. Users of the pairs must
      // expect that 0.
      const int at = TWPairArrayFindBySecond(&local, edge);
      if (pairs) pairs->Add(at >= 0 ? local.ElementAt(at)->first : 0, edge);
    }
  }
  return TW_OK;
}
