// The division lines of a lofted flange's bends: for every bend face of the feature, a fixed
// number of straight lines across the bend from one tangent edge to the other, kept with the
// feature's identity in a graphic-bend attribute on the face for the host to read back. A lofted
// bend is not always a cylinder, so the lines join points at equal fractions of the two tangent
// edges; a cylinder whose tangent edges cannot be told gets lines at equal angles about its axis.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "contourflange/coincident_flange.h"
#include "featurecore/bind_data_writer.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "loft/lofted_flange.h"
#include "math/status_codes.h"
#include "moniker/fab_accessors.h"
#include "moniker/lofted_face_names.h"
#include "moniker/material_services.h"
#include "sheetmetal/graphic_bend_attribute.h"
#include "sheetmetal/edge_face_geometry.h"

namespace {

// The bend-face flag of a bend attribute's properties: the face that carries the bend's data.
constexpr int kBendFaceProps = 4;
constexpr int kDivideFailed = 900;
constexpr int kImprintNotOneLine = 1018;

bool Contains(const std::vector<int> &list, int tag) { return std::find(list.begin(), list.end(), tag) != list.end(); }

int FinOfEdgeOnFace(int edge, int face) {
  int fin = 0;
  return TWFindFinOfEdgeOnFace(edge, face, &fin) == 0 ? fin : 0;
}

// Whether the edges before and after the fin in its loop border a face without a face-and-bend
// attribute (a thickness face): the division lines then stop short of those ends.
int DoesSideEdgesHasThkFaces(int fin, bool *previous, bool *next) {
  *previous = *next = false;
  QZ_tag_t loop = 0;
  if (int err = QZ_FIN_ask_loop(fin, &loop)) return err;
  std::vector<int> fins;
  if (int err = TWAskKernelList(QZ_LOOP_ask_fins, loop, &fins)) return err;
  const auto it = std::find(fins.begin(), fins.end(), fin);
  if (it == fins.end() || fins.size() < 2) return 0;
  const std::size_t i = static_cast<std::size_t>(it - fins.begin());
  const int before = fins[(i + fins.size() - 1) % fins.size()], after = fins[(i + 1) % fins.size()];
  for (auto [f, flag] : {std::pair<int, bool *>{before, previous}, std::pair<int, bool *>{after, next}}) {
    QZ_tag_t edge = 0;
    if (int err = QZ_FIN_ask_edge(f, &edge)) return err;
    std::vector<int> faces;
    if (int err = TWAskKernelList(QZ_EDGE_ask_faces, edge, &faces)) return err;
    for (int g : faces) {
      int attribute = 0;
      if (TWSMGetFABAttributeTag(g, &attribute) && !attribute) *flag = true;
      if (!TWSMGetFABAttributeTag(g, &attribute)) *flag = true;
    }
  }
  return 0;
}

// The point at fraction t of the edge, measured from its start, or from its end when reversed.
bool PointAtFraction(int edge, bool reversed, double t, TWPoint3 *p) {
  const double f = reversed ? 1.0 - t : t;
  double point[1][3];
  if (TWEvalEdgeAtFractions(edge, 1, &f, point)) return false;
  *p = TWPointFrom(point[0]);
  return true;
}

// The line through the edge's ends.
bool RulingLine(int edge, QZ_tag_t *line) {
  double a[3], b[3];
  if (TWGetEdgeEndPositions(edge, a, b)) return false;
  const TWVector3 along = TWPointFrom(b) - TWPointFrom(a);
  if (TWLength(along) <= tw::kLengthTolerance) return false;
  QZ_LINE_sf_t sf{};
  sf.basis_set.location = TWToKernel(a);
  sf.basis_set.axis = TWToKernel(TWUnitVector(along));
  return QZ_LINE_create(&sf, line) == QZ_ERROR_no_errors;
}

}  // namespace

int TWSMDivideCylindricalBend(int bendFace, int count, std::vector<TWPoint3> *points) {
  if (!points || count <= 0) return kDivideFailed;
  QZ_tag_t surface = 0;
  QZ_class_t klass = 0;
  if (QZ_FACE_ask_surf(bendFace, &surface) || !surface || QZ_ENTITY_ask_class(surface, &klass) ||
      klass != QZ_CLASS_cyl)
    return kDivideFailed;
  QZ_CYL_sf_t cylinder{};
  if (int err = QZ_CYL_ask(surface, &cylinder)) return err;
  TAG_LIST neighbours;
  if (TWSMGetSMNeighbourEdgesOfFace(bendFace, &neighbours) < 0 || neighbours.count() != 2) return kDivideFailed;
  // The tangent edges of a cylinder are its rulings: each is taken as the whole line it lies on
  // (the thickened faces may carry them as bounded B-curves), so that a turned copy crosses the
  // face from end to end.
  CTWScratchEntity copy, second;
  if (!RulingLine(neighbours[0], copy.Out()) || !RulingLine(neighbours[1], second.Out())) return kDivideFailed;
  double bendAngle = 0;
  if (TWSMGetBendFaceAngle(bendFace, &bendAngle)) return kDivideFailed;
  double sweep = tw::kPi - bendAngle;
  const QZ_VECTOR_t &at = cylinder.basis_set.location;
  const QZ_VECTOR_t &axis = cylinder.basis_set.axis;
  auto rotated = [&](double angle, CTWScratchEntity *curve) -> int {
    CTWScratchEntity turn;
    if (int err = QZ_TRANSF_create_rotation(&at, &axis, angle, turn.Out())) return err;
    return QZ_GEOM_transform(copy.Get(), turn.Get(), tw::kLinearTolerance, curve->Out());
  };
  {
    CTWScratchEntity probe;
    if (int err = rotated(sweep, &probe)) return err;
    QZ_range_r_t range{};
    // The sweep runs the other way when the first edge turned by it does not land on the second.
    if (QZ_GEOM_range(probe.Get(), second.Get(), nullptr, &range) || range.result != QZ_range_result_found_c ||
        range.distance >= tw::kLinearTolerance)
      sweep = -sweep;
  }
  points->assign(static_cast<std::size_t>(2 * count), TWPoint3{});
  for (int k = 1; k <= count; ++k) {
    CTWScratchEntity line;
    if (int err = rotated(k * sweep / (count + 1), &line)) return err;
    // The turned tangent edge is a ruling of the cylinder: the face is cut along that
    // iso-parameter line of its surface, which clips the line to the face.
    QZ_VECTOR_t on[1];
    QZ_UV_t uv{};
    if (int err = QZ_CURVE_eval(line.Get(), 0.0, 0, on)) return err;
    if (int err = QZ_SURF_parameterise_vector(surface, &on[0], &uv)) return err;
    CTWScratchBody piece;
    if (int err = QZ_FACE_make_sheet_body(1, &bendFace, piece.Out())) return err;
    std::vector<int> pieceFaces;
    if (int err = TWAskKernelList(QZ_BODY_ask_faces, piece.Get(), &pieceFaces)) return err;
    if (pieceFaces.size() != 1) return kDivideFailed;
    TWKernelArray<QZ_tag_t> faces, edges;
    if (int err = QZ_FACE_split_at_param(pieceFaces[0], 1, uv.param[0], faces.count_out(), faces.out(),
                                         edges.count_out(), edges.out()))
      return err;
    if (edges.count() != 1) return kImprintNotOneLine;
    double s[3], e[3];
    if (TWGetEdgeEndPositions(edges[0], s, e)) return kDivideFailed;
    (*points)[static_cast<std::size_t>(k - 1)] = TWPointFrom(s);
    (*points)[static_cast<std::size_t>(count + k - 1)] = TWPointFrom(e);
  }
  return 0;
}

int KrMPostDivideBendAttributes(int, int body, int featureId, const KrMLoftedFlangeParams *params) {
  if (!params) return 0;
  const int count = params->count;
  if (count <= 1) return 0;
  TAG_LIST faces;
  if (int status = KrMMNKRGetAllFacesOfFeatureWithOid(body, featureId, &faces); status < 0) return status;
  std::vector<int> e1, e2;
  KrMemberRoadmap roadmap;
  for (int i = 0; i < faces.count(); ++i) {
    unsigned char kind = 0;
    if (int status = KrMMNKRClassifyFeatureFace(faces[i], &roadmap, 0, &kind); status < 0) return status;
    if (kind != 1 && kind != 2) continue;
    std::vector<int> edges;
    if (TWAskKernelList(QZ_FACE_ask_edges, faces[i], &edges)) return TW_E_FAIL;
    (kind == 1 ? e1 : e2).insert((kind == 1 ? e1 : e2).end(), edges.begin(), edges.end());
  }
  std::vector<TWPoint3> points;
  CKrMGraphicBendAttribute attribute;
  for (int i = 0; i < faces.count(); ++i) {
    const int face = faces[i];
    if (!TWSMHasSMBendAttribute(face, nullptr)) continue;
    int props = 0;
    if (int status = TWSMGetSMProps(face, &props); status < 0) return status;
    if (!(props & kBendFaceProps)) continue;
    std::vector<int> edges;
    if (TWAskKernelList(QZ_FACE_ask_edges, face, &edges)) return TW_E_FAIL;
    int edge1 = 0, edge2 = 0;
    for (int e : edges) {
      if (edge1 && edge2) break;
      if (!edge1 && Contains(e1, e)) edge1 = e;
      else if (!edge2 && Contains(e2, e)) edge2 = e;
    }
    const int fin1 = edge1 ? FinOfEdgeOnFace(edge1, face) : 0, fin2 = edge2 ? FinOfEdgeOnFace(edge2, face) : 0;
    if (fin1 && fin2) {
      bool previous = false, next = false;
      if (DoesSideEdgesHasThkFaces(fin1, &previous, &next)) return TW_E_FAIL;
      QZ_logical_t positive1 = 0, positive2 = 0;
      if (QZ_FIN_is_positive(fin1, &positive1) || QZ_FIN_is_positive(fin2, &positive2)) return TW_E_FAIL;
      // Both tangent edges walked the same way: along fin 1 and against fin 2.
      const int m = count + (previous ? 1 : 0) + (next ? 1 : 0);
      points.assign(static_cast<std::size_t>(2 * count), TWPoint3{});
      int slot = 0;
      for (int k = 0; k < m && slot < count; ++k) {
        if ((k == 0 && previous) || (k == m - 1 && next)) continue;
        const double t = m > 1 ? static_cast<double>(k) / (m - 1) : 0.0;
        if (!PointAtFraction(edge1, !positive1, t, &points[static_cast<std::size_t>(slot)]) ||
            !PointAtFraction(edge2, positive2 != 0, t, &points[static_cast<std::size_t>(count + slot)]))
          return TW_E_FAIL;
        ++slot;
      }
    } else if (TWSMDivideCylindricalBend(face, count, &points) != 0) {
      continue;  // this bend keeps no lines; the others still get theirs
    }
    // A failed attribute leaves the bend without its lines; the flange stands either way.
    if (attribute.CreateNew(face, KRM_GRAPHIC_BEND_DIVIDED, featureId) == 0)
      (void)attribute.SetDivideBendData(count, params->value, 2 * count, points.data());
  }
  return 0;
}
