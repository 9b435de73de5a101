/*
 * Turns closed planar profiles into one sheet with holes: each section is copied, wires get a
 * face, and the enclosed sheets are subtracted from the enclosing one. The stages build on each
 * other, as the plane check comes before the pairwise nesting test, which in turn picks the target
 * and the tools of the subtraction. Unsuitable input is a success without a sheet, so callers must
 * look at *sheet as well as at the code. The other functions build a sheet from listed faces and
 * make a region solid.
 */
#include "loft/nested_sections.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "diagnostics/kernel_call_names.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "material/protrusion_driver.h"
#include "math/tolerances.h"
#include "moniker/monikers.h"

namespace {

// This code from making the face or fitting its surface ends the attempt quietly; other codes
// there are traced and returned.
constexpr int kFitRefused = 77;
constexpr int kBooleanFailed = 21653;

// Sets the current feature name for its life.
class CFeatureNameScope {
 public:
  explicit CFeatureNameScope(const char *name) { TWSetCurrentFeatureName(TWWideString(name)); }
  // The name is cleared, not put back, so these scopes must not be nested: the inner one's end
  // would also wipe the outer one's name. The imprint scope below closes before the boolean scope
  // opens.
  ~CFeatureNameScope() { TWClearCurrentFeatureName(); }
};

// The plane of a one-face planar sheet: false when the sheet is not one.
bool SheetPlane(int sheet, TWPoint3 *origin, TWVector3 *axis) {
  int type = 0;
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_BODY_ask_type(sheet, &type) || type != QZ_BODY_type_sheet_c ||
      QZ_BODY_ask_faces(sheet, faces.count_out(), faces.out()) || faces.count() != 1)
    return false;
  QZ_PLANE_sf_t sf{};
  if (!TWGetFacePlane(faces[0], &sf)) return false;
  *origin = TWPointFrom(sf.basis_set.location);
  *axis = TWVectorFrom(sf.basis_set.axis);
  return true;
}

}  // namespace

TWApiNameScope::TWApiNameScope(const char *name) {
  // The earlier name has to be saved before it is overwritten; this is what lets these scopes
  // nest.
  TWGetCurrentApiName(&saved_);
  TWSetCurrentApiName(TWWideString(name));
}

TWApiNameScope::~TWApiNameScope() { TWSetCurrentApiName(saved_); }

int KrMMakeInnerRegionSolid(int body) {
  TWKernelArray<QZ_tag_t> regions;
  const int err = QZ_BODY_ask_regions(body, regions.count_out(), regions.out());
  if (err) return err;
  // The choice of index 1 below rests on the kernel's order of regions and has a meaning only when
  // there are exactly two.
  if (regions.count() != 2) return KrMNotTwoRegions;
  return QZ_REGION_make_solid(regions[1]);
}

int KrMCreateBodyFromFaceList(const TAG_LIST *faces, bool markFaces, int *body) {
  *body = 0;
  if (!faces || faces->valid_count() == 0) return TW_OK;
  std::vector<QZ_tag_t> array;
  for (int f : faces->to_vector()) array.push_back(f);
  {
    // The block ends the scope right after the kernel call, so the name removal below runs under
    // the caller's name.
    TWApiNameScope scope("KrMCreateBodyFromFaceList");
    if (int err = TW_QZ_FACE_make_sheet_body(static_cast<int>(array.size()), array.data(), body)) return err;
  }
  if (!markFaces) return TW_OK;
  TAG_LIST made;
  if (!query_topology(*body, TWFaceClass, &made)) return TW_E_FAIL;
  for (int i = 0; i < made.count(); ++i) {
    // When this or the query above fails, *body already holds the new sheet, which the caller then
    // has to deal with.
    const int r = KrMRemoveMoniker(made[i], 1);
    if (r < 0) return r;
  }
  return TW_OK;
}

int KrMHandleNestedSections(int n, const int *sections, int *sheet) {
  *sheet = 0;
  std::vector<CTWScratchBody> sheets;
  for (int i = 0; i < n; ++i) {
    CTWScratchBody copy;
    // The face making and the subtraction change their bodies, so they work on copies and the
    // caller's sections stay as they were.
    if (QZ_ENTITY_copy(sections[i], copy.Out())) return TW_OK;
    int type = 0;
    if (QZ_BODY_ask_type(copy.Get(), &type)) return TW_OK;
    if (type == QZ_BODY_type_wire_c) {
      int open = 0;
      TWKernelArray<QZ_tag_t> edges;
      if (QZ_BODY_ask_edges(copy.Get(), edges.count_out(), edges.out()) || edges.count() == 0) return TW_OK;
      for (QZ_tag_t e : edges) {
        QZ_tag_t v[2] = {0, 0};
        // A vertex with a single edge is a free end. In a chain A-B-C-D both A and D have one, so
        // the wire is open; in a closed triangle each vertex has two. A closed edge, with the same
        // vertex at both ends, is left out of the test.
        if (QZ_EDGE_ask_vertices(e, v) == 0 && v[0] != v[1]) {
          TWKernelArray<QZ_tag_t> at;
          for (QZ_tag_t x : v)
            if (QZ_VERTEX_ask_oriented_edges(x, at.count_out(), at.out(), nullptr) == 0 && at.count() == 1) open = 1;
        }
      }
      if (open) return TW_OK;
      const QZ_logical_t sense[1] = {1};
      QZ_tag_t face[1] = {0};
      int err = QZ_EDGE_make_faces_from_wire(1, edges.get(), sense, nullptr, face);
      int check = 0;
      if (!err) err = QZ_FACE_attach_surf_fitting(face[0], 1, &check);
      if (err == kFitRefused) return TW_OK;
      if (err) {
        TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "KrMHandleNestedSections");
        return err;
      }
    } else if (type != QZ_BODY_type_sheet_c) {
      return TW_OK;
    }
    sheets.push_back(std::move(copy));
  }
  if (sheets.empty()) return TW_OK;
  TWPoint3 refOrigin{};
  TWVector3 refAxis{};
  for (size_t i = 0; i < sheets.size(); ++i) {
    TWPoint3 o;
    TWVector3 a;
    if (!SheetPlane(sheets[i].Get(), &o, &a)) return TW_OK;
    if (i == 0) {
      refOrigin = o, refAxis = a;
      continue;
    }
    // The absolute value lets opposite axes count as parallel: (0,0,1) and (0,0,-1) give a product
    // of -1 and a difference of 0. If the origins then lie 5 apart along the axis, the profiles
    // are in different planes and no sheet is made. Sheets with other axes go on to the nesting
    // test.
    const TWDirection3 u = TWUnit(refAxis);
    if (std::fabs(1.0 - std::fabs(TWDot(u, TWUnit(a)))) < tw::kParallelTolerance &&
        std::fabs(TWDot(o - refOrigin, u)) > tw::kLinearTolerance)
      return TW_OK;
  }
  std::vector<int> outer, inner;
  {
    CFeatureNameScope name("_nest_imprint");
    for (size_t a = 0; a < sheets.size(); ++a)
      for (size_t b = 0; b < sheets.size(); ++b) {
        if (a == b) continue;
        int which = -1;
        if (KrMFindNestedProfileSheet(sheets[a].Get(), sheets[b].Get(), &which)) return TW_OK;
        // Result 1 makes the first sheet the outer one, 2 the second, and anything else means no
        // nesting. Both orders of a pair are tried, so A around B comes up as 1 and then as 2; the
        // searches below keep each index once.
        const int o = which == 1 ? static_cast<int>(a) : (which == 2 ? static_cast<int>(b) : -1);
        const int in = which == 1 ? static_cast<int>(b) : (which == 2 ? static_cast<int>(a) : -1);
        if (o < 0) continue;
        if (std::find(outer.begin(), outer.end(), o) == outer.end()) outer.push_back(o);
        if (std::find(inner.begin(), inner.end(), in) == inner.end()) inner.push_back(in);
      }
  }
  // One sheet must enclose all the others directly. A around B and C gives 1 + 2 = 3 and passes. A
  // around B around C makes both A and B outer and is turned away, as is a third sheet that lies
  // apart, with 1 + 1 against 3.
  if (outer.size() != 1 || outer.size() + inner.size() != sheets.size()) return TW_OK;
  CFeatureNameScope name("_nest_boolean");
  std::vector<QZ_tag_t> tools;
  for (int i : inner) tools.push_back(sheets[i].Get());
  QZ_BODY_boolean_o_t options = TWBooleanOptions(QZ_boolean_subtract_c, false, false, tw::kPointTolerance);
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
  const int target = sheets[outer[0]].Get();
  const int err = TW_QZ_BODY_boolean_2(target, static_cast<int>(tools.size()), tools.data(), &options, tracking.Out(),
                                       results.Out());
  if (err || results->result == kBooleanFailed || results->n_bodies != 1) return TW_OK;
  for (int i : inner) sheets[i].Release();  // consumed by the subtraction
  // The target is still in its holder here, so an error returns with *sheet 0.
  if (int e = QZ_TOPOL_delete_redundant(target)) {
    TWTraceError(0, 0, e, nullptr, __FILE__, __LINE__, "KrMHandleNestedSections");
    return e;
  }
  *sheet = sheets[outer[0]].Release();
  return TW_OK;
}
