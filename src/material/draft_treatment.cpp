#include "material/draft_treatment.h"

#include <qz/qz.h>
#include <qz/qz_local.h>
#include <qz/qz_range.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/module_values.h"
#include "base/vector_values.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "kernelaccess/version_options.h"
#include "material/kernel_lists.h"

namespace {

constexpr int kDraftAlongDirection = 5;

// Signed distance of the point from the profile plane, positive on the side its normal points to.
double Height(const KrMProfilePlane &plane, const double p[3]) {
  const double d[3] = {p[0] - plane.origin[0], p[1] - plane.origin[1], p[2] - plane.origin[2]};
  return TWDotProductXYZ(d, plane.normal);
}

// How far the edge strays from the profile plane at its ends and its middle; a failed enquiry
// gives infinity, so that such an edge is never chosen.
double EdgeStray(const KrMProfilePlane &plane, int edge) {
  double a[3], b[3], m[3];
  if (TWGetEdgeEndPositions(edge, a, b) || TWGetEdgeMidPoint(edge, m)) return HUGE_VAL;
  return std::max({std::fabs(Height(plane, a)), std::fabs(Height(plane, b)), std::fabs(Height(plane, m))});
}

// A planar face parallel to the profile plane is a cap, not a side face.
bool IsCap(const KrMProfilePlane &plane, int face) {
  bool planar = false;
  TWDirection3 n{};
  TWGetPlanarFaceNormal(&n, face, &planar);
  const double nn[3] = {n.x, n.y, n.z};
  return planar && std::fabs(std::fabs(TWDotProductXYZ(nn, plane.normal)) - 1.0) < tw::kParallelTolerance;
}

// Files the side face under its side with its hinge: its edge in the profile plane, else the
// edge nearest to that plane. The side is where the middle of the face's box lies.
int FileSideFace(const KrMProfilePlane &plane, int face, TAG_LIST lists[KrMTreatmentListCount]) {
  int status = 0;
  const std::vector<int> edges = KrMAskTags(QZ_FACE_ask_edges, face, &status);
  if (status) return status;
  int hinge = 0;
  double best = HUGE_VAL;
  for (int e : edges) {
    const double stray = EdgeStray(plane, e);
    if (stray < best) {
      best = stray;
      hinge = e;
    }
  }
  QZ_BOX_t box{};
  if ((status = QZ_TOPOL_find_box(face, &box))) return status;
  const double middle[3] = {(box.coord[0] + box.coord[3]) / 2, (box.coord[1] + box.coord[4]) / 2,
                            (box.coord[2] + box.coord[5]) / 2};
  const bool side1 = Height(plane, middle) > tw::kPointTolerance;
  lists[side1 ? KrMSide1Faces : KrMSide2Faces].add_no_check(face);
  lists[side1 ? KrMSide1References : KrMSide2References].add_no_check(hinge);
  return 0;
}

QZ_FACE_taper_o_t TaperOptions() {
  QZ_FACE_taper_o_t options{};
  options.o_t_version = 9;
  int type = 0, version = 0;
  TWGetFeatureTypeAndComputeVersion(&type, &version);
  const int fourth = type == 33 && version >= 7 ? 23171 : 23170;
  const int words[] = {18341, 21847, 22431, 23041, fourth, 24120, 24330, 1};
  std::copy(std::begin(words), std::end(words), options.words);
  return options;
}

// Tapers one side's faces; sides without faces or without an angle are left alone.
int TaperSide(const TAG_LIST &faces, const TAG_LIST &references, const TWDirection3 &direction,
              const KrMTreatmentData *draft, const QZ_FACE_taper_o_t &options) {
  if (!draft || faces.valid_count() == 0 || !(std::fabs(draft->draftAngle) > tw::kLinearTolerance)) return 0;
  const double s = draft->draftSide == kDraftAlongDirection ? 1.0 : -1.0;
  const QZ_VECTOR_t d{{s * direction.x, s * direction.y, s * direction.z}};
  const std::vector<int> f = faces.to_vector(), r = references.to_vector();
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> result;
  const int status = TW_QZ_FACE_taper(static_cast<int>(f.size()), f.data(), r.data(), &d, draft->draftAngle,
                                      tw::kKernelFitTolerance, &options, tracking.Out(), result.Out());
  if (status) return status;
  return result->status == QZ_local_status_ok_c ? 0 : result->status;
}

}  // namespace

int TWFindTreatmentFaceAtPoint(int body, const TAG_LIST *faces, const double point[3], int *face, double *normal) {
  *face = 0;
  if (!faces || !point) return 0;
  TWKernelArray<QZ_range_r_t> ranges;
  const int status = KrMLocalRangesToPoint(body, point, &ranges);
  if (status) return status;
  for (const QZ_range_r_t &range : ranges) {
    const int entity = range.end[0].entity;
    if (range.result != QZ_range_result_found_c || !(range.distance < tw::kPointTolerance) || !entity) continue;
    QZ_class_t cls = 0;
    if (QZ_ENTITY_ask_class(entity, &cls)) continue;
    int asked = 0;
    std::vector<int> touching;
    if (cls == QZ_CLASS_vertex) touching = KrMAskTags(QZ_VERTEX_ask_faces, entity, &asked);
    else if (cls == QZ_CLASS_edge) touching = KrMAskTags(QZ_EDGE_ask_faces, entity, &asked);
    else if (cls == QZ_CLASS_face) touching = {entity};
    for (int f : touching) {
      if (faces->find(f) >= 0) {
        *face = f;
        break;
      }
    }
    if (*face) break;
  }
  if (*face && normal) {
    int surface = 0;
    double p[3];
    const TWFacePointAndNormalArgs args{*face, point, &surface, p, normal, nullptr, nullptr};
    return TWGetFacePointAndNormal(&args);
  }
  return 0;
}

int TWPreTreatment(int body, const TAG_LIST *sideFaces, const KrMProfilePlane *plane, const KrMProfileStart *start,
                   bool reversed, TWDirection3 *direction, TAG_LIST lists[KrMTreatmentListCount]) {
  if (!sideFaces || sideFaces->valid_count() == 0) return 0;
  if (!plane || !direction || !lists) return TW_E_INVALIDARG;
  double d[3] = {plane->normal[0], plane->normal[1], plane->normal[2]};
  if (start) {
    int face = 0;
    double n[3] = {0, 0, 0};
    const int status = TWFindTreatmentFaceAtPoint(body, sideFaces, start->point, &face, n);
    if (status) {
      TWTraceError(0, 0, status, nullptr, __FILE__, __LINE__, "TWPreTreatment");
      return status;
    }
    // The material lies to the left of the profile's run about the normal: where normal x
    // tangent points. A face whose outward normal turns from there is drawn the other way round.
    double c[3];
    TWCrossProductXYZ(c, plane->normal, start->tangent);
    if (TWDotProductXYZ(c, n) < 0) TWNegateVector3(d, d);
  }
  if (reversed) TWNegateVector3(d, d);
  *direction = TWMathMakeDirection(d[0], d[1], d[2]);

  // A host gives the profile plane as a point and a normal only: any x axis in the plane serves.
  TWDirection3 x = TWMathMakeDirection(plane->xDirection[0], plane->xDirection[1], plane->xDirection[2]);
  const TWVector3 xv = TWMathDirectionComponents(x);
  const TWVector3 nv = TWMathMakeVector(plane->normal[0], plane->normal[1], plane->normal[2]);
  if (TWMathIsZeroVector(xv) || std::fabs(TWDot(xv, nv)) > tw::kLinearTolerance * TWMathLength(nv))
    x = TWMathPerpendicularDirection(TWMathMakeDirection(nv.x, nv.y, nv.z));
  const QZ_PLANE_sf_t sf{{{{plane->origin[0], plane->origin[1], plane->origin[2]}},
                          {{plane->normal[0], plane->normal[1], plane->normal[2]}},
                          {{x.x, x.y, x.z}}}};
  QZ_tag_t profilePlane = 0;
  int status = QZ_PLANE_create(&sf, &profilePlane);
  if (status) return status;
  lists[KrMTreatmentTemporaries].add(profilePlane);

  for (int face : sideFaces->to_vector()) {
    if (!face || IsCap(*plane, face)) continue;
    if ((status = FileSideFace(*plane, face, lists))) return status;
  }
  return 0;
}

int TWApplyDraftTreatment(int body, const TAG_LIST *sideFaces, const KrMProfilePlane *plane,
                          const KrMProfileStart *start, bool reversed, const KrMTreatmentData *first,
                          const KrMTreatmentData *second) {
  if (!sideFaces || sideFaces->valid_count() == 0) return 0;
  const QZ_FACE_taper_o_t options = TaperOptions();
  TAG_LIST lists[KrMTreatmentListCount];
  TWDirection3 direction{0, 0, 0};
  int status = TWPreTreatment(body, sideFaces, plane, start, reversed, &direction, lists);
  if (!status) status = TaperSide(lists[KrMSide1Faces], lists[KrMSide1References], direction, first, options);
  if (!status) status = TaperSide(lists[KrMSide2Faces], lists[KrMSide2References], direction, second, options);
  if (!status)
    for (int side : {KrMSide1Faces, KrMSide2Faces})
      for (int face : lists[side].to_vector()) TWTidyRedundantTopology(face);
  const std::vector<int> temporary = lists[KrMTreatmentTemporaries].to_vector();
  if (!temporary.empty()) TWDeleteScratch(static_cast<int>(temporary.size()), temporary.data());
  return status;
}
