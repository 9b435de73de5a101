/*
 * Measures the thickness of a sheet-metal body and picks a thickness edge or layer face to serve
 * as a part's reference. The thickness is the distance between the surfaces of a face and its twin
 * on the other layer, found by way of the sheet-metal attributes. The reference search works
 * through fallbacks, from a layer-1 face that suits the direction down to the first linear
 * thickness edge in the list. Without such attributes it picks the edge by identifier and moves it
 * to the start of its bend.
 */
#include "sheetmetal/sheet_thickness.h"

#include <qz/qz.h>

#include <climits>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/module_values.h"
#include "base/query_topology.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/sm_face_bend.h"
#include "taglist/tag_list.h"

namespace {

// Range tolerance between the two layer surfaces; the bound is there for the options record only.
constexpr double kLayerRangeTolerance = tw::kKernelFitTolerance;
constexpr double kLayerRangeBound = 500.0;

// A failed query gives INT_MAX, so an entity without a readable identifier ranks behind the others
// instead of ending the search.
int Identifier(int entity) {
  int id = INT_MAX;
  return QZ_ENTITY_ask_identifier(entity, &id) == QZ_ERROR_no_errors ? id : INT_MAX;
}

bool IsLinearThicknessEdge(int edge) { return TWSMIsThicknessEdge(edge) && TWVYIsLinearEdge(edge); }

// The linear thickness edge of the list with the lowest identifier (first = true: the first
// one in list order instead); 0 when there is none.
int PickThicknessEdge(const std::vector<int> &edges, bool first) {
  int best = 0, bestId = INT_MAX;
  for (int e : edges) {
    if (!IsLinearThicknessEdge(e)) continue;
    if (first) return e;
    const int id = Identifier(e);
    // Testing best first lets an edge whose identifier is INT_MAX still be chosen when nothing
    // better turns up.
    if (!best || id < bestId) {
      best = e;
      bestId = id;
    }
  }
  return best;
}

}  // namespace

int TWSMGetSheetThicknessFromBody(int body, double *thickness) {
  if (!thickness) return 0;
  bool ok = true;
  const std::vector<int> faces = TWAskKernelList(QZ_BODY_ask_faces, body, &ok);
  int q = 0;
  for (int f : faces)
    if (!q && TWSMHasSMFaceAttribute(f, nullptr)) q = f;
  // Bends are tried only when no layer face was found, since q is still 0 only then.
  for (int f : faces)
    if (!q && TWSMHasSMBendAttribute(f, nullptr)) q = f;
  if (!q) return 0;
  TAG_LIST neighbours, others;
  if (!query_topology(q, TWFaceClass, &neighbours) || !TWSMGetOtherLayerFaces(q, &others).Success()) return 0;
  for (int b : others.to_vector()) {
    for (int c : neighbours.to_vector()) {
      int n = 0;
      TWKernelArray<QZ_tag_t> common;
      // A face c that borders q and shares an edge with the twin b joins the two layers, so b
      // really lies across from q there. Twins without such a link are passed over, and the first
      // linked pair decides.
      if (QZ_FACE_find_edges_common(b, c, &n, common.out()) != QZ_ERROR_no_errors) return 0;
      if (n == 0) continue;
      QZ_tag_t surfQ = 0, surfB = 0;
      // The range is taken between the underlying surfaces, not the trimmed faces, so the outlines
      // of the two faces do not affect the distance.
      if (QZ_FACE_ask_surf(q, &surfQ) || QZ_FACE_ask_surf(b, &surfB)) return 0;
      const QZ_range_o_t options{.o_t_version = 3,
                                 .opt_level = QZ_range_opt_minimum_c,
                                 .result_kind = QZ_range_report_entities_c,
                                 .opt_level_2 = QZ_range_opt_minimum_c,
                                 .bound_type = QZ_range_bound_none_c,
                                 .bound = kLayerRangeBound,
                                 .tolerance = kLayerRangeTolerance,
                                 .have_tolerance = QZ_LOGICAL_true};
      QZ_range_r_t range{};
      if (QZ_GEOM_range(surfQ, surfB, &options, &range) != QZ_ERROR_no_errors ||
          range.result != QZ_range_result_found_c)
        return 0;
      *thickness = range.distance;
      return 1;
    }
  }
  return 0;
}

bool TWSMThicknessFitsSheet(int body, double thickness) {
  double sheet = 0;
  return !TWSMGetSheetThicknessFromBody(body, &sheet) || std::fabs(sheet - thickness) <= tw::kPointTolerance;
}

int TWSMFindReferenceThicknessEdge(int part, const double point[3], const double direction[3], int *entity) {
  if (!entity) return 0;
  const int def = TWGetSMFABAttributeDef();
  if (!def) return 0;
  int n = 0;
  TWKernelArray<QZ_tag_t> attribs;
  const int err = QZ_PART_ask_attribs_filter(part, def, 0, nullptr, &n, attribs.out());
  // A part without these attributes is a valid case and goes on to the edge search below; other
  // errors end the call.
  if (err == QZ_ERROR_not_found) n = 0;
  else if (err) return 0;
  bool ok = true;
  const std::vector<int> edges = TWAskKernelList(QZ_BODY_ask_edges, part, &ok);
  if (!ok) return 0;

  if (n == 0) {
    const int lowest = PickThicknessEdge(edges, false);
    if (!lowest) return 0;
    return TWSMFindStartThicknessEdgeOfBend(lowest, entity);
  }

  TAG_LIST layerOne;
  for (int i = 0; i < n; ++i) {
    QZ_tag_t owner = 0;
    int layer = 0;
    if (QZ_ATTRIB_ask_owner(attribs[i], &owner) == QZ_ERROR_no_errors && TWSMGetSMLayer(owner, &layer) >= 0 &&
        layer == 1)
      layerOne.add(owner);
  }
  int found = 0;
  if (layerOne.valid_count() > 0) {
    // The pick leaves found at 0 when no layer-1 face is close enough to square to the direction,
    // which leads to the fallbacks below.
    TWSMPickFaceMostParallelToDirection(&layerOne, point, direction, &found);
    if (found) {
      *entity = found;
      return 1;
    }
    // The layer-1 face with the lowest identifier stands in, and its own linear thickness edge
    // with the lowest identifier becomes the reference.
    int lowestFace = 0, lowestId = INT_MAX;
    for (int f : layerOne.to_vector()) {
      const int id = Identifier(f);
      if (!lowestFace || id < lowestId) {
        lowestFace = f;
        lowestId = id;
      }
    }
    TAG_LIST faceEdges;
    if (query_topology(lowestFace, TWEdgeClass, &faceEdges)) found = PickThicknessEdge(faceEdges.to_vector(), false);
  }
  // Last resort: the first linear thickness edge of the whole part in list order, whatever its
  // identifier.
  if (!found) found = PickThicknessEdge(edges, true);
  if (!found) return 0;
  *entity = found;
  return 1;
}

int TWSMFindStartThicknessEdgeOfBend(int edge, int *startEdge) {
  if (!startEdge) return 0;
  *startEdge = edge;
  int face = 0;
  // An edge with no layer face or bend beside it is its own answer, already stored in *startEdge;
  // the same holds below for a face that is not cylindrical.
  if (!TWSMGetSMFaceOrBendOfEdge(edge, &face) || !face) return 1;
  QZ_tag_t surf = 0;
  QZ_class_t klass = 0;
  if (QZ_FACE_ask_surf(face, &surf) || QZ_ENTITY_ask_class(surf, &klass)) return 0;
  if (klass != QZ_CLASS_cyl) return 1;
  TAG_LIST faceEdges;
  QZ_UVBOX_t box{};
  if (!query_topology(face, TWEdgeClass, &faceEdges) || QZ_FACE_find_uvbox(face, &box)) return 0;
  const double u0 = box.param[0];
  // The range may wrap past the seam: once an edge below the start angle turns up, the start is
  // the highest of those below it.
  bool wrapped = false;
  double bestU = 0;
  int best = 0;
  for (int e : faceEdges.to_vector()) {
    if (!IsLinearThicknessEdge(e)) continue;
    QZ_tag_t ends[2] = {0, 0};
    QZ_tag_t point = 0;
    QZ_POINT_sf_t sf{};
    QZ_UV_t uv{};
    if (QZ_EDGE_ask_vertices(e, ends) || QZ_VERTEX_ask_point(ends[0], &point) || QZ_POINT_ask(point, &sf) ||
        QZ_SURF_parameterise_vector(surf, &sf.position, &uv))
      break;
    // A straight edge on a cylinder runs along the axis, so the angle at one of its ends holds for
    // the whole edge.
    const double u = uv.param[0];
    if (u < u0 && !wrapped) {
      wrapped = true;
      best = 0;
    }
    // With u0 = 5.0 and edges at 5.2, 0.3 and 0.9, in that order, 5.2 is held first, 0.3 sets
    // wrapped and replaces it, and 0.9 then replaces 0.3. Without a wrap the lowest angle wins.
    if (wrapped ? (u < u0 && (!best || u > bestU)) : (!best || u < bestU)) {
      best = e;
      bestU = u;
    }
  }
  if (best) *startEdge = best;
  return 1;
}
