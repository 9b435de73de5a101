/*
 * Cuts a wedge or a notch out of the part beside a connect edge and moves the flange's end to
 * match. Both cuts find their corner points on the edge, gather lines and edge pieces into an
 * outline, and let it build, thicken, name and subtract the sheet. The far vertex is looked up
 * before the subtraction, because it is used afterwards to find the edge's new near vertex. When
 * the end already lies where it belongs, both return success with part and outputs untouched.
 */
#include "contourflange/flange_end_cuts.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "contourflange/connect_edge_ends.h"
#include "featurecore/sweep_output.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/curve_ranges.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/flange_bind_data.h"
#include "sheetmetal/sm_queries.h"

namespace {

// A cut's length is shortened by this, so that it stops just short of the far side.
constexpr double kCutShortening = 2e-6;
constexpr double kHalfPi = tw::kPi / 2;

TWVector3 Unit(const TWVector3 &v) { return TWUnitOrUnchanged(v); }

bool Nearest(int entity, const TWPoint3 &p, TWPoint3 *out) {
  double q[3];
  if (TWGetClosestPointOnTopol(entity, p.x, p.y, p.z, q) != 0) return false;
  *out = TWPointFrom(q);
  return true;
}

bool NormalAt(int face, const TWPoint3 &p, TWVector3 *out) {
  double at[3], n[3];
  TWWrite(p, at);
  if (!TWGetFaceNormalAtPoint(face, at, n)) return false;
  *out = Unit(TWVectorFrom(n));
  return true;
}

bool Position(int vertex, TWPoint3 *out) {
  double p[3];
  if (!vertex || TWGetVertexPoint(vertex, p) != 0) return false;
  *out = TWPointFrom(p);
  return true;
}

// The curves of a cut sheet's boundary with their intervals; the lines are owned here.
class CutOutline {
 public:
  // Deletes only the lines made by AddLine. Curves added by AddPiece belong to the part's edges,
  // which is why they are kept out of lines_.
  ~CutOutline() {
    for (QZ_tag_t line : lines_) TWDeleteScratch(line);
  }
  bool AddLine(const TWPoint3 &from, const TWPoint3 &to) {
    const double length = TWDistance(from, to);
    if (length <= tw::kLinearTolerance) return false;
    const QZ_LINE_sf_t sf{{TWToKernel(from), TWToKernel(Unit(to - from))}};
    QZ_tag_t line = 0;
    if (QZ_LINE_create(&sf, &line) != QZ_ERROR_no_errors) return false;
    lines_.push_back(line);
    curves_.push_back(line);
    // The axis is a unit vector, so the parameter is the length: from (0, 0, 0) to (3, 4, 0) the
    // direction is (0.6, 0.8, 0) and the interval runs from 0 to 5.
    bounds_.push_back(QZ_INTERVAL_t{{0.0, length}});
    return true;
  }
  // The piece of the edge's curve from p to q through the point of the edge nearest `via`.
  bool AddPiece(int edge, const TWPoint3 &p, const TWPoint3 &q, const TWPoint3 &via) {
    QZ_tag_t curve = 0;
    TWPoint3 r{};
    double range[2];
    char sense = 1;
    if (QZ_EDGE_ask_curve(edge, &curve) != QZ_ERROR_no_errors || !curve || !Nearest(edge, via, &r) ||
        !TWSMGetCurveParamRangeBetweenPoints(curve, p, q, r, range, &sense))
      return false;
    curves_.push_back(curve);
    bounds_.push_back(QZ_INTERVAL_t{{range[0], range[1]}});
    return true;
  }
  // The outline's face, fitted, facing along the layer normal at q, thickened through the sheet,
  // named and cut out of the part. 0 or 0x80004005.
  int Cut(int partBody, const TWPoint3 &q, const TWVector3 &layerNormal, double thickness, int featureType,
          unsigned computeVersion, int context) const {
    QZ_CURVE_make_wire_body_o_t options{};
    options.o_t_version = 1;
    // The wedge's first line stops 2e-6 short of the flange end: the gap is closed here.
    options.tolerance = tw::kPointTolerance;
    CTWScratchBody sheet;
    TWKernelArray<QZ_tag_t> edges;
    TWKernelArray<int> index;
    if (TW_QZ_CURVE_make_wire_body_2(static_cast<int>(curves_.size()), curves_.data(), bounds_.data(), &options,
                                     sheet.Out(), edges.count_out(), edges.out(), index.out()) != 0 ||
        edges.count() == 0)
      return TW_E_FAIL;
    const QZ_logical_t sense = QZ_LOGICAL_true;
    QZ_tag_t face = 0;
    int check = 0;
    const QZ_tag_t first = edges[0];
    // The wire's loop first gets a face without a surface; the fitted surface must be attached
    // before a normal can be asked for below.
    if (QZ_EDGE_make_faces_from_wire(1, &first, &sense, nullptr, &face) != QZ_ERROR_no_errors || !face ||
        QZ_FACE_attach_surf_fitting(face, QZ_LOGICAL_false, &check) != QZ_ERROR_no_errors)
      return TW_E_FAIL;
    TWVector3 n{};
    if (!NormalAt(face, q, &n)) return TW_E_FAIL;
    // Thickening goes to one side only (0.0 and the thickness), so the sheet's facing decides
    // which way the tool grows.
    if (TWDot(n, layerNormal) < 0 && QZ_BODY_reverse_orientation(sheet.Get()) != QZ_ERROR_no_errors) return TW_E_FAIL;
    const int thicken = TWGetThickenVersionForFeature(&featureType, &computeVersion, context);
    if (TW_QZ_BODY_thicken_simple_by_version(sheet.Get(), 0.0, thickness, tw::kLinearTolerance, 0, thicken) != 0)
      return TW_E_FAIL;
    if (KrMBindBodyFacesSequentially(sheet.Get(), partBody, 0, context) < 0) return TW_E_FAIL;
    const int booleanVersion = TWGetBooleanVersionForFeature(&featureType, &computeVersion, context);
    // The boolean uses up the tool when it succeeds, so the scratch owner has to let go first;
    // after a failure the tool is deleted by hand.
    int tool = sheet.Release();
    int part = partBody;
    if (TW_BODY_boolean(&tool, &part, QZ_boolean_subtract_c, nullptr, booleanVersion, nullptr) != 0) {
      TWDeleteScratch(tool);
      return TW_E_FAIL;
    }
    return TW_OK;
  }

 private:
  std::vector<QZ_tag_t> lines_, curves_;
  std::vector<QZ_INTERVAL_t> bounds_;
};

// The listed edge other than `edge` that has the vertex, or 0.
int ListedEdgeAt(const TAG_LIST &edges, int edge, int vertex) {
  for (int e : edges.to_vector()) {
    QZ_tag_t v[2] = {0, 0};
    if (!e || e == edge || QZ_EDGE_ask_vertices(e, v) != QZ_ERROR_no_errors) continue;
    if (static_cast<int>(v[0]) == vertex || static_cast<int>(v[1]) == vertex) return e;
  }
  return 0;
}

// The edge's vertex other than the given one (0 when it has none).
int OtherVertex(int edge, int vertex) {
  QZ_tag_t v[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, v) != QZ_ERROR_no_errors) return 0;
  // A vertex that is not on the edge yields the edge's first vertex, not 0.
  return static_cast<int>(v[0]) == vertex ? static_cast<int>(v[1]) : static_cast<int>(v[0]);
}

}  // namespace

int TWSMCutCornerAtFlangeEnd(const TWSMCornerCutRequest &r) {
  if (!r.vertex || !r.done || !r.out) return TW_E_INVALIDARG;
  const int layer = TWSMGetLayerFaceOfEdge(r.edge);
  const int side = layer ? TWSMGetOtherFaceOfEdge(r.edge, layer) : 0;
  const int v0 = *r.vertex, v1 = OtherVertex(r.edge, v0);
  if (!layer || !side || !v1) return TW_E_FAIL;
  // With a right-angle bend, radius 2 and thickness 1 the tangent is 1, so the setback is 2 on the
  // inner radius and 3 on the outer.
  const double d = std::tan(r.bendAngle / 2) * (r.inner ? r.radius : r.radius + r.thickness);
  TWPoint3 p{};
  double alpha = 0;
  if (TWSMGetOffsetCornerPoint(r.edge, v0, d, &p, &alpha) != TW_OK) return TW_E_FAIL;
  const TWVector3 u = Unit(r.end - p);
  // For radius 2, a right-angle bend and alpha of pi / 2 this is 2 / 0.7071, about 2.828, less the
  // shortening.
  const double length = r.radius * std::sin(r.bendAngle) / std::sin(alpha / 2) - kCutShortening;
  TWPoint3 a{}, b{};
  if (!Nearest(r.edge, p + length * u, &a) || !Nearest(r.edge, p, &b)) return TW_E_FAIL;
  if (TWDistance(b, r.end) <= tw::kLinearTolerance) return TW_OK;

  TWVector3 nFq{}, nGq{}, nFb{}, nGb{};
  if (!NormalAt(layer, r.end, &nFq) || !NormalAt(side, r.end, &nGq)) return TW_E_FAIL;
  // The profile is carried by the frame of end point, layer normal and side normal, so it also
  // turns where the normals differ between the old and the new end. It moves before the chain is
  // examined and stays moved when no wedge follows.
  if (r.profile) {
    if (!NormalAt(layer, b, &nFb) || !NormalAt(side, b, &nGb)) return TW_E_FAIL;
    int transform = 0;
    if (!TWSMCreateFrameAlignmentTransform(r.end, nFq, nGq, b, nFb, nGb, &transform)) return TW_E_FAIL;
    const CTWScratchEntity owned(transform);
    if (TW_QZ_BODY_transform(r.profile, transform, tw::kLinearTolerance) != 0) return TW_E_FAIL;
  }
  if (!r.connectEdges) return TW_OK;

  // The chain must run on straight past the edge's far vertex.
  const int e = ListedEdgeAt(*r.connectEdges, r.edge, v1);
  if (!e) return TW_OK;
  double tE[3], te[3];
  if (TWSMGetEdgeTangentAwayFromVertex(r.edge, v1, tE) != 0 || TWSMGetEdgeTangentAwayFromVertex(e, v1, te) != 0)
    return TW_E_FAIL;
  // Both tangents point away from the shared vertex, so edges in one line give a dot product of -1
  // and a sum of 0; a right-angle turn gives 1 and ends without a cut.
  if (std::fabs(TWDot(Unit(TWVectorFrom(tE)), Unit(TWVectorFrom(te))) + 1) >= tw::kLinearTolerance) return TW_OK;
  const int neighbour = ListedEdgeAt(*r.connectEdges, r.edge, v0);
  TWPoint3 c{};
  if (!neighbour || !Nearest(neighbour, p, &c)) return TW_E_FAIL;

  const TWPoint3 m = TWMidpoint(r.end, p);
  CutOutline outline;
  // The wedge has its tip at p: one side runs to a on the connect edge, one to c on the neighbour,
  // and the neighbour's own curve joins c to the flange end. The midpoint m selects which piece of
  // that curve is meant.
  if (!outline.AddLine(p, a) || !outline.AddLine(p, c) || !outline.AddPiece(neighbour, r.end, c, m)) return TW_E_FAIL;
  // Past a right angle the wedge reaches along the edge too.
  if (r.bendAngle > kHalfPi + tw::kLinearTolerance && !outline.AddPiece(r.edge, r.end, a, m)) return TW_E_FAIL;
  if (outline.Cut(r.partBody, r.end, nFq, r.thickness, r.featureType, r.computeVersion, r.context) != TW_OK)
    return TW_E_FAIL;

  *r.vertex = OtherVertex(r.edge, v1);
  *r.done = 1;
  *r.out = p;
  // The part is already cut and the outputs are set at this point, so a failure below reports
  // 0x80004005 with *done at 1.
  if (r.bendAngle >= kHalfPi) return TW_OK;

  // Below a right angle the side face at the new end turns to meet the wedge.
  int sheetFace = 0;
  int n = 0;
  TWKernelArray<QZ_tag_t> around;
  if (QZ_VERTEX_ask_faces(*r.vertex, &n, around.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  for (int i = 0; i < n; ++i)
    if (TWSMHasSMFaceAttribute(around[i], nullptr)) sheetFace = around[i];
  if (!sheetFace) return TW_OK;
  TWPoint3 y{};
  TWVector3 nH{}, nG{};
  // The same target as for a, looked up again because the cut has changed the part around the
  // edge.
  if (!Nearest(r.edge, p + length * u, &y) || !NormalAt(sheetFace, p, &nH) || !NormalAt(side, p, &nG))
    return TW_E_FAIL;
  const TWVector3 w = Unit(y - p);
  double beta = TWSafeAcos(TWDot(w, u));
  // The arc cosine gives only the size of the turn. With w = (1, 0, 0) and nH = (0, 0, 1) the
  // cross product is (0, -1, 0); a side normal pointing that way makes beta negative.
  if (TWDot(TWCross(w, nH), nG) > 0) beta = -beta;
  QZ_tag_t turn = 0;
  // Turning about an axis through p leaves the new flange end where it is.
  const QZ_VECTOR_t at = TWToKernel(p), axis = TWToKernel(nH);
  if (QZ_TRANSF_create_rotation(&at, &axis, beta, &turn) != QZ_ERROR_no_errors) return TW_E_FAIL;
  const CTWScratchEntity ownedTurn(turn);
  QZ_FACE_transform_o_t options{};
  options.o_t_version = 5;
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
  const QZ_tag_t face = side;
  return QZ_FACE_transform_2(1, &face, &turn, tw::kLinearTolerance, &options, tracking.Out(), results.Out()) ==
                 QZ_ERROR_no_errors
             ? TW_OK
             : TW_E_FAIL;
}

int TWSMCutNotchAtFlangeEnd(int partBody, int referenceBody, int edge, int *vertex, int featureType,
                            unsigned computeVersion, int context, double depth, double thickness, TWPoint3 *end) {
  if (!vertex || !end) return TW_E_INVALIDARG;
  const int layer = TWSMGetLayerFaceOfEdge(edge);
  const int side = layer ? TWSMGetOtherFaceOfEdge(edge, layer) : 0;
  const int v = *vertex, v1 = OtherVertex(edge, v);
  TWVector3 nF{}, nG{};
  TWPoint3 pv{};
  if (!layer || !side || !v1 || !NormalAt(layer, *end, &nF) || !NormalAt(side, *end, &nG) || !Position(v, &pv))
    return TW_E_FAIL;
  // The reference body's vertex nearest the edge's vertex.
  TWKernelArray<QZ_tag_t> vertices;
  int n = 0;
  if (QZ_BODY_ask_vertices(referenceBody, &n, vertices.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  double best = 0;
  TWPoint3 w{};
  bool found = false;
  for (int i = 0; i < n; ++i) {
    TWPoint3 q{};
    if (!Position(vertices[i], &q)) return TW_E_FAIL;
    const double dist = TWDistance(q, pv);
    // Strictly less, so the first of equally near vertices is kept.
    if (!found || dist < best) best = dist, w = q, found = true;
  }
  TWPoint3 a{};
  if (!found || !Nearest(edge, w, &a)) return TW_E_FAIL;
  if (TWDistance(a, *end) <= tw::kLinearTolerance) return TW_OK;
  // Steps against the side normal: from (0, 0, 0) with nG = (0, 1, 0) and depth 3, s is (0, -3,
  // 0).
  const TWPoint3 s = pv - depth * nG;
  // The old end is saved because the next call overwrites *end, while the cut still needs the
  // point where nF was taken. *end keeps its new value even if the cut fails.
  const TWPoint3 q = *end;
  if (!Nearest(edge, s, end)) return TW_E_FAIL;
  CutOutline outline;
  // Three sides close the notch: s to a, s to the vertex, and the edge's own curve between the
  // vertex and a.
  if (!outline.AddLine(s, a) || !outline.AddLine(s, pv) || !outline.AddPiece(edge, pv, a, TWMidpoint(pv, a)))
    return TW_E_FAIL;
  if (outline.Cut(partBody, q, nF, thickness, featureType, computeVersion, context) != TW_OK) return TW_E_FAIL;
  *vertex = OtherVertex(edge, v1);
  return TW_OK;
}
