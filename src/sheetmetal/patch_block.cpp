#include "sheetmetal/patch_block.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/sweep_output.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/close_corner_roles.h"
#include "sheetmetal/corner_patch_body.h"
#include "sheetmetal/corner_solids.h"
#include "sheetmetal/edge_comparisons.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/edge_face_predicates.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/flange_bind_data.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/planar_sheets.h"
#include "sheetmetal/sm_queries.h"

namespace {

// The block's far end must meet the corner's far face within this.
constexpr double kEndReach = tw::kPointTolerance;
// A block turning less than this about the bend axis is not made.
constexpr double kLeastTurn = tw::kPointTolerance;

struct Axis {
  TWPoint3 at;
  TWVector3 along;
  double radius = 0;
  double Station(const TWPoint3 &p) const { return TWDot(p - at, along); }
  TWPoint3 Foot(const TWPoint3 &p) const { return at + Station(p) * along; }
  TWVector3 Radial(const TWPoint3 &p) const { return TWUnitVector(p - Foot(p)); }
};

bool CylinderOf(int face, Axis *axis) {
  int surf = 0;
  QZ_class_t klass = 0;
  QZ_CYL_sf_t sf{};
  if (QZ_FACE_ask_surf(face, &surf) || !surf || QZ_ENTITY_ask_class(surf, &klass) || klass != QZ_CLASS_cyl ||
      QZ_CYL_ask(surf, &sf))
    return false;
  axis->at = TWPointFrom(sf.basis_set.location.coord);
  axis->along = TWUnitVector(TWVectorFrom(sf.basis_set.axis.coord));
  axis->radius = sf.radius;
  return axis->radius > 0.0;
}

bool IsSheetFace(int face) { return TWSMHasSMFaceAttribute(face, nullptr) != 0; }

int Boolean(CTWScratchBody &tool, CTWScratchBody &target, int function) {
  int t = tool.Release(), b = target.Get();
  const int s = TW_BODY_boolean(&t, &b, function, nullptr, 0, nullptr);
  if (s) {
    tool.Reset(t);
    return s;
  }
  if (b != target.Get()) (void)target.Release(), target.Reset(b);
  return TW_OK;
}

// The block's corners: Q0 on the bend, Q1 across the corner at Q0's station, Q2 and Q3 at the far
// end.
struct BlockCorners {
  TWPoint3 q[4];
};

// The shell of the bend between Q0's and Q1's radial directions, from Q0's station to the far
// corners, T thick on the side of the reference point: the shell less the inner cylinder, cut by
// the wedge between the two radial directions, its far end through Q2 and Q3. 0 with *block
// (0 when the corners span no turn or no length), or 0x80004005.
int BuildShellBlock(const Axis &axis, const BlockCorners &k, const TWPoint3 &reference, double T, int featureType,
                    unsigned computeVersion, int *block) {
  *block = 0;
  const TWVector3 u0 = axis.Radial(k.q[0]), u1 = axis.Radial(k.q[1]);
  const double turn = TWSafeAcos(TWDot(u0, u1));
  const double s0 = axis.Station(k.q[0]), s2 = axis.Station(k.q[2]) - s0, s3 = axis.Station(k.q[3]) - s0;
  const double reach = std::fabs(s2) > std::fabs(s3) ? s2 : s3;
  if (turn < kLeastTurn || std::fabs(reach) < tw::kLengthTolerance) return TW_OK;
  if (tw::kPi - turn < kLeastTurn || s2 * s3 < 0.0) return TW_E_FAIL;
  const TWVector3 along = reach > 0.0 ? axis.along : -axis.along;
  const double length = std::fabs(reach);
  const double inward = TWDistance(reference, axis.Foot(reference)) < axis.radius ? 1.0 : 0.0;
  const double rOut = axis.radius + (1.0 - inward) * T, rIn = rOut - T;
  if (!(rIn > tw::kLengthTolerance)) return TW_E_FAIL;

  const TWPoint3 F0 = axis.Foot(k.q[0]);
  auto cylinder = [&](double r, double from, double to, CTWScratchBody *out) {
    const TWPoint3 base = F0 + from * along;
    const QZ_AXIS2_sf_t basis{TWToKernel(base), TWToKernel(along), TWToKernel(u0)};
    return QZ_BODY_create_solid_cyl(r, to - from, &basis, out->Out()) == QZ_ERROR_no_errors;
  };
  CTWScratchBody shell, hole, wedge;
  if (!cylinder(rOut, 0.0, length, &shell) || !cylinder(rIn, -1.0, length + 1.0, &hole) ||
      Boolean(hole, shell, QZ_boolean_subtract_c))
    return TW_E_FAIL;
  // The wedge reaches past the shell: a kite over the two radial directions.
  const double far = 2.0 * rOut;
  const TWVector3 mid = TWUnitVector(u0 + u1);
  const TWPoint3 kite[4] = {F0, F0 + far * u0, F0 + (far / std::cos(turn / 2)) * mid, F0 + far * u1};
  TAG_LIST sheetFaces;
  TWVector3 n;
  if (TWCreatePlanarSheetFromPoints(4, kite, wedge.Out()) || !query_topology(wedge.Get(), TWFaceClass, &sheetFaces) ||
      sheetFaces.count() != 1 || !TWGetFaceUnitNormal(sheetFaces[0], &n))
    return TW_E_FAIL;
  if (TWDot(n, along) < 0.0 && QZ_BODY_reverse_orientation(wedge.Get())) return TW_E_FAIL;
  const int thicken = TWGetThickenVersionForFeature(&featureType, &computeVersion, 0);
  if (TW_QZ_BODY_thicken_simple_by_version(wedge.Get(), length, 0.0, tw::kExactOperationTolerance, 0, thicken) ||
      Boolean(wedge, shell, QZ_boolean_intersect_c))
    return TW_E_FAIL;

  if (std::fabs(s2 - s3) > tw::kLengthTolerance) {
    // Far corners at two stations: the far end runs from Q3 to Q2 through Q3's radial line.
    const TWVector3 normal = TWUnitVector(TWCross(k.q[2] - k.q[3], axis.Foot(k.q[3]) - k.q[3]));
    CTWScratchEntity plane;
    const QZ_PLANE_sf_t sf{{TWToKernel(k.q[3]), TWToKernel(normal), TWToKernel(axis.Radial(k.q[3]))}};
    if (QZ_PLANE_create(&sf, plane.Out())) return TW_E_FAIL;
    const int fence = TWDot(k.q[0] - k.q[3], normal) > 0.0 ? QZ_section_keep_front_c : QZ_section_keep_back_c;
    CTWResultRecord<QZ_section_r_t, QZ_section_r_f> cut;
    if (TWSMSectionWithSurface(shell.Get(), plane.Get(), fence, cut.Out()) ||
        cut->status == QZ_section_result_failed_c)
      return TW_E_FAIL;
    const int kept = fence == QZ_section_keep_front_c ? cut->n_front : cut->n_back;
    const QZ_tag_t *pieces = fence == QZ_section_keep_front_c ? cut->front : cut->back;
    if (kept != 1) return TW_E_FAIL;
    if (pieces[0] != shell.Get()) (void)shell.Release(), shell.Reset(pieces[0]);
  }
  *block = shell.Release();
  return TW_OK;
}

// The edge K of C, other than E, parallel to it, whose face across is a flange other than L and
// not parallel to it; 0 when none.
int FindParallelEdge(int C, int E, int L, int *across) {
  TAG_LIST edges;
  if (!query_topology(C, TWEdgeClass, &edges)) return 0;
  for (int i = 0; i < edges.count(); ++i) {
    const int k = edges[i];
    int M = 0;
    if (k == E || !TWSMAreLinearEdgesParallel(k, E) || !TWSMFindOtherFaceAcrossEdge(C, k, &M) || !M || M == L ||
        !IsSheetFace(M) || TWSMArePlanarFaceNormalsParallel(M, L) || TWSMArePlanarFacesOpposed(M, L))
      continue;
    *across = M;
    return k;
  }
  return 0;
}

// True when the block cuts into a bend face whose id is neither of the two given.
bool ClashesWithOtherBend(int body, int block, const TWSMID &id, const TWSMID &twinId, bool *failed) {
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_BODY_ask_faces(body, faces.count_out(), faces.out())) return *failed = true;
  std::vector<QZ_tag_t> others;
  for (QZ_tag_t f : faces) {
    TWSMID fid{};
    if (!TWSMHasSMBendAttribute(f, nullptr) || TWSMGetSMID(f, &fid) < 0) continue;
    const bool same = (fid.word0 == id.word0 && fid.word1 == id.word1) ||
                      (fid.word0 == twinId.word0 && fid.word1 == twinId.word1);
    if (!same) others.push_back(f);
  }
  if (others.empty()) return false;
  const QZ_TOPOL_clash_o_t options{.o_t_version = 2, .find_all = QZ_LOGICAL_false, .report_touch = QZ_LOGICAL_false,
                                   .reserved = {}};
  const QZ_tag_t tool = block;
  int n = 0;
  TWKernelArray<QZ_clash_t> clashes;
  if (QZ_TOPOL_clash(1, &tool, static_cast<int>(others.size()), others.data(), &options, &n, clashes.out()))
    return *failed = true;
  return n > 0;
}

}  // namespace

int TWSMCreatePatchBlock(int owner, int featureId, int featureType, unsigned computeVersion, int body, int bend,
                         int flange, int face, int cornerFace, double thickness) {
  if (!(thickness > 0.0) || !std::isfinite(thickness)) return TW_E_FAIL;
  Axis axis;
  double reference[3];
  if (!CylinderOf(bend, &axis) || !TWSMGetCloseCornerRole14Vector(cornerFace, reference)) return TW_E_FAIL;

  int E = 0;
  QZ_tag_t ends[2] = {0, 0};
  if (TWSMFindCommonEdgeOfFaces(flange, cornerFace, &E) || !E || QZ_EDGE_ask_vertices(E, ends)) return TW_E_FAIL;
  TWPoint3 e0, e1;
  if (!TWSMGetEdgeVertexPoints(E, &e0, &e1)) return TW_E_FAIL;
  BlockCorners k;
  if (TWSMEntityHasFace(ends[0], bend)) {
    k.q[0] = e0;
    k.q[3] = e1;
  } else if (TWSMEntityHasFace(ends[1], bend)) {
    k.q[0] = e1;
    k.q[3] = e0;
  } else {
    return TW_OK;  // the flange's edge does not start at the bend
  }
  const TWVector3 dir = TWUnitVector(k.q[3] - k.q[0]);
  int across = 0;
  const int K = FindParallelEdge(cornerFace, E, flange, &across);
  if (!K) return TW_OK;
  TWPoint3 k0, k1;
  if (!TWSMGetEdgeVertexPoints(K, &k0, &k1)) return TW_E_INVALIDARG;
  k.q[1] = k0 + TWDot(k.q[0] - k0, dir) * dir;
  k.q[2] = TWDot(k1 - k0, dir) > 0.0 ? k1 : k0;

  int made = 0;
  if (BuildShellBlock(axis, k, TWPointFrom(reference), thickness, featureType, computeVersion, &made)) return TW_E_FAIL;
  if (!made) return TW_OK;
  CTWScratchBody block(made);
  TW_BODY_save_to_file(block.Get(), "patchblock");
  if (const int s = KrMBindBodyFacesSequentially(block.Get(), body, owner, featureId); s < 0) return s;

  // The corner's far face is brought to the block's far end.
  TWVector3 nR;
  int plane = 0;
  QZ_class_t klass = 0;
  QZ_PLANE_sf_t onR{};
  if (!TWGetFaceUnitNormal(face, &nR) || QZ_FACE_ask_surf(face, &plane) || QZ_ENTITY_ask_class(plane, &klass))
    return TW_E_FAIL;
  const double rate = TWDot(dir, nR);
  if (klass == QZ_CLASS_plane && std::fabs(rate) > tw::kDotTolerance) {
    if (QZ_PLANE_ask(plane, &onR)) return TW_E_FAIL;
    const TWPoint3 hit = k.q[0] + (TWDot(TWPointFrom(onR.basis_set.location.coord) - k.q[0], nR) / rate) * dir;
    const double gap = TWDistance(hit, k.q[3]);
    if (gap > kEndReach) {
      int status = 0;
      if (TWSMOffsetFace(face, -gap, tw::kKernelFitTolerance, &status) ||
          (status != QZ_local_status_ok_c && status != QZ_local_status_nocheck_c))
        return TW_E_FAIL;
    }
  }

  TWSMID id{}, twinId{};
  int twin = 0;
  if (TWSMGetSMID(bend, &id) < 0) return TW_E_FAIL;
  if (TWSMFindCorrespondingFaceOnOtherLayer(bend, &twin) >= 0 && twin) (void)TWSMGetSMID(twin, &twinId);
  bool failed = false;
  if (ClashesWithOtherBend(body, block.Get(), id, twinId, &failed)) return failed ? TW_E_FAIL : TW_OK;

  const unsigned version = computeVersion;
  const int booleanVersion = TWGetBooleanVersionForFeature(&featureType, &version, 0);
  int tool = block.Release(), target = body;
  if (TW_BODY_boolean(&tool, &target, QZ_boolean_unite_c, nullptr, booleanVersion, nullptr)) {
    block.Reset(tool);
    return TW_E_FAIL;
  }
  return TW_OK;
}
