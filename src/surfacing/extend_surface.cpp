/*
 * Grows B-surfaces past their sides, tests the result, and puts replacement surfaces on faces. The
 * extension edits a scratch copy, so the input surface is left alone; the copy goes through the
 * soundness check when that is asked for, and then through a tangent-continuity test that decides
 * the status. Both tests read the surface into one record and walk its knots and control net.
 * Trace reports a failure to the error hook and hands the status back. The save helpers work only
 * under a debug switch.
 */
#include "surfacing/extend_surface.h"

#include <qz/qz.h>
#include <qz/qz_local.h>
#include <qz/qz_sweep.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/debug_switches.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/curve_surface_geometry.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tolerances.h"

namespace {

constexpr const char *kExtendSource = "PartBrep\\CNSTRCT\\DEV\\SRC\\extendsurfacecomp";
// The debug switch under which bodies are saved.
constexpr int kTWSaveSwitch = 3;

// Returns the status it was given, so a caller can report and return in one statement; 0 passes
// through without a report. The line is an argument because __LINE__ written here would give this
// function's own line.
int Trace(int status, int line, const char *function) {
  if (status) TWTraceError(0, 0, status, nullptr, kExtendSource, line, function);
  return status;
}

using BSurfData = TWBSurfRecord;

// Whether the net runs on the same way across the knots of full multiplicity of one direction:
// there the surface passes through a row of the net, and its tangent across that row on either
// side lies along the net's legs next to it.
bool NetIsG1Across(const BSurfData &s, bool alongU) {
  const int degree = alongU ? s.sf.u_degree : s.sf.v_degree;
  const int nKnots = alongU ? s.sf.n_u_knots : s.sf.n_v_knots;
  const int *mult = alongU ? s.sf.u_knot_mult : s.sf.v_knot_mult;
  const int rows = alongU ? s.sf.n_v_vertices : s.sf.n_u_vertices;
  // Counting each knot once per multiplicity, index is the place of the current knot's last copy.
  // With degree 3 and multiplicities 4, 3, 4 there are 7 control rows: index starts at 3, reaches
  // 6 at the inner knot, and at = 6 - 3 = 3 is the middle row, compared with rows 2 and 4.
  int index = mult[0] - 1;  // the control index the first knot ends at
  for (int k = 1; k + 1 < nKnots; ++k) {
    index += mult[k];
    // Below full multiplicity the knot leaves at least the first derivative continuous, so there
    // is nothing to compare.
    if (mult[k] < degree) continue;
    if (mult[k] > degree) return false;  // the surface may break apart there
    const int at = index - degree;  // the row the surface passes through there
    for (int r = 0; r < rows; ++r) {
      const auto point = [&](int i) { return alongU ? s.At(i, r) : s.At(r, i); };
      const TWVector3 before = point(at) - point(at - 1), after = point(at + 1) - point(at);
      const double lb = TWLength(before), la = TWLength(after);
      // A leg this short gives no dependable direction and could mean a division by zero, so the
      // row is passed over.
      if (lb <= tw::kLinearTolerance || la <= tw::kLinearTolerance) continue;
      const TWVector3 ub = before / lb, ua = after / la;
      // The cross product of two unit vectors has the sine of their angle as its length. Legs that
      // fold straight back also have sine 0, which is why the dot product must be positive too.
      if (TWLength(TWCross(ub, ua)) > tw::kPointTolerance || TWDot(ub, ua) <= 0) return false;
    }
  }
  return true;
}

// Each direction needs multiplicities from 1 to degree + 1, strictly rising knots and a total that
// fits the net. Degree 3 with 7 vertices needs 7 + 3 + 1 = 11, which multiplicities 4, 3, 4 give.
bool KnotsMakeASurface(const QZ_BSURF_sf_t &sf) {
  const auto direction = [](int degree, int n, int nKnots, const int *mult, const double *knots) {
    int total = 0;
    for (int k = 0; k < nKnots; ++k) {
      if (mult[k] < 1 || mult[k] > degree + 1 || (k > 0 && knots[k] <= knots[k - 1])) return false;
      total += mult[k];
    }
    return degree >= 1 && total == n + degree + 1;
  };
  if (!direction(sf.u_degree, sf.n_u_vertices, sf.n_u_knots, sf.u_knot_mult, sf.u_knot) ||
      !direction(sf.v_degree, sf.n_v_vertices, sf.n_v_knots, sf.v_knot_mult, sf.v_knot))
    return false;
  if (!sf.is_rational) return true;
  const int n = sf.n_u_vertices * sf.n_v_vertices;
  // The weight is the fourth number of a vertex. Written as a negated comparison, the test refuses
  // NaN as well as zero and negative weights.
  for (int i = 0; i < n; ++i)
    if (!(sf.vertex[sf.vertex_dim * i + 3] > 0)) return false;
  return true;
}

}  // namespace

// False also covers a surface that could not be read, so it does not prove a kink.
bool TWIsBsurfG1Continuous(int bsurf) {
  const BSurfData s(bsurf);
  return s.read && NetIsG1Across(s, true) && NetIsG1Across(s, false);
}

// Without run the status is 0 and *ok stays false, so *ok means something only after a run. The
// knot test must stay first in the final condition: NetIsG1Across indexes the net from the
// multiplicities and relies on counts that agree with it.
int TW_GEOM_check(int geom, bool run, bool *ok) {
  if (!ok) return TW_E_INVALIDARG;
  *ok = false;
  if (!run) return 0;
  QZ_class_t klass = 0;
  const int err = QZ_ENTITY_ask_class(geom, &klass);
  if (err) return Trace(err, __LINE__, "TW_GEOM_check");
  if (klass != QZ_CLASS_bsurf) {
    *ok = true;
    return 0;
  }
  const BSurfData s(geom);
  if (!s.read) return Trace(TW_E_FAIL, __LINE__, "TW_GEOM_check");
  *ok = KnotsMakeASurface(s.sf) && NetIsG1Across(s, true) && NetIsG1Across(s, false);
  return 0;
}

int TW_SURF_extend(int surface, int type, const double distances[4], int /*unused*/, int *extended,
                   const char * /*name*/, bool check, bool *geometryOk) {
  constexpr const char *kName = "TW_SURF_extend";
  if (!extended || !distances) return TW_E_INVALIDARG;
  *extended = 0;
  if (geometryOk) *geometryOk = false;
  if (type != kTWExtendTypeNatural && type != kTWExtendTypeLinear) return Trace(kTWExtendUnknownType, __LINE__, kName);
  QZ_class_t klass = 0;
  int err = QZ_ENTITY_ask_class(surface, &klass);
  if (err) return Trace(err, __LINE__, kName);
  if (klass != QZ_CLASS_bsurf) return Trace(kTWExtendFailure, __LINE__, kName);
  CTWScratchEntity grown;
  if ((err = QZ_ENTITY_copy(surface, grown.Out())) != 0) return Trace(err, __LINE__, kName);
  // Only a side asked to grow by more than the length tolerance grows; a negative distance
  // asks for none.
  const auto grow = [&](int side) { return std::max(distances[side], 0.0); };
  // The edit takes the tag by address and may change it, so the holder lets go first and takes
  // back whatever comes out, before err is looked at.
  QZ_tag_t working = grown.Release();
  err = TWEditBSplineSurfaceSides(&working, grow(kTWExtendDistULow), grow(kTWExtendDistVLow), grow(kTWExtendDistUHigh),
                                  grow(kTWExtendDistVHigh));
  grown.Reset(working);
  if (err) return Trace(err == TW_GEOM_NOT_APPLICABLE ? kTWExtendFailure : err, __LINE__, kName);
  if (check && geometryOk) {
    bool inputOk = false, resultOk = false;
    // TW_GEOM_check has already reported its own failures, so there is no second Trace; *extended
    // is still 0 on this way out.
    if ((err = TW_GEOM_check(surface, true, &inputOk)) != 0 || (err = TW_GEOM_check(grown.Get(), true, &resultOk)) != 0)
      return err;
    *geometryOk = inputOk && resultOk;
  }
  *extended = grown.Release();
  // *extended is set before this test, so with this status the caller still receives the surface;
  // only the debug saves are skipped.
  if (!TWIsBsurfG1Continuous(*extended)) return Trace(kTWExtendNotG1, __LINE__, kName);
  TW_SURF_save_to_file(surface, "original");
  TW_SURF_save_to_file(*extended, "xtended");
  return 0;
}

int TWExtendReplaceSurfs(const TWExtendData &data, const void *options, bool simplify, int /*unused*/,
                         const char * /*name*/) {
  constexpr const char *kName = "TWExtendReplaceSurfs";
  if (data.empty()) return 0;
  // The three lists run in parallel: entry i of each belongs to record i.
  std::vector<QZ_tag_t> faces, surfs;
  std::vector<QZ_logical_t> senses;
  for (const TWExtendFaceData &record : data) {
    faces.push_back(record.face);
    surfs.push_back(record.bsurf ? record.bsurf : record.surface);
    senses.push_back(record.sense ? QZ_LOGICAL_true : QZ_LOGICAL_false);
  }
  QZ_FACE_replace_surfs_o_t copied{};
  // The caller's options are copied, not changed. The cast cannot check the type, so options must
  // point to a QZ_FACE_replace_surfs_o_t.
  if (options) copied = *static_cast<const QZ_FACE_replace_surfs_o_t *>(options);
  else copied.o_t_version = 6;
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
  int err = TW_QZ_FACE_replace_surfs_3(static_cast<int>(faces.size()), faces.data(), surfs.data(), senses.data(),
                                       tw::kKernelFitTolerance, &copied, tracking.Out(), results.Out());
  if (err) return Trace(err, __LINE__, kName);
  // Any other local status skips the simplification and the function returns 0.
  if (simplify && results.Get().status == QZ_local_status_ok_c) {
    const QZ_FACE_simplify_geom_o_t simplifyOptions{.o_t_version = 1, .flag = QZ_LOGICAL_false};
    int n = 0;
    TWKernelArray<QZ_tag_t> simplified;
    err = QZ_FACE_simplify_geom(static_cast<int>(faces.size()), faces.data(), &simplifyOptions, &n, simplified.out());
    if (err) return Trace(err, __LINE__, kName);
  }
  return 0;
}

void TW_SURF_save_to_file(int surface, const char *name) {
  // Tested first, so that with the switch off no box is asked for and no sheet is made.
  if (TWGetDebugSwitchValue(kTWSaveSwitch) == 0) return;
  QZ_UVBOX_t box{};
  CTWScratchEntity sheet;  // the kernel's maker copies the surface
  int err = QZ_SURF_ask_uvbox(surface, &box);
  if (!err) err = QZ_SURF_make_sheet_body(surface, &box, sheet.Out());
  if (err) {
    Trace(err, __LINE__, "TW_SURF_save_to_file");
    return;
  }
  TW_BODY_save_to_file(sheet.Get(), name);
}

void TW_CURVE_save_to_file(int curve, const char *name) {
  if (TWGetDebugSwitchValue(kTWSaveSwitch) == 0) return;
  QZ_INTERVAL_t interval{};
  CTWScratchEntity wire;  // the kernel's maker copies the curve
  // The maker needs the interval, so it runs only once that is known; a failure of either call
  // ends in the same report.
  int err = QZ_CURVE_ask_interval(curve, &interval);
  if (!err) {
    const QZ_tag_t c = curve;
    err = QZ_CURVE_make_wire_body(1, &c, &interval, wire.Out());
  }
  if (err) {
    Trace(err, __LINE__, "TW_CURVE_save_to_file");
    return;
  }
  TW_BODY_save_to_file(wire.Get(), name);
}
