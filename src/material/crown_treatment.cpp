/*
 * Crowns the side faces along a chain of edges by giving them curved surfaces taken from an arc
 * swept along that chain. CreateCrown chooses a start on the chain, builds the arc there from the
 * face normal and the treatment direction, and sweeps it into a scratch body. For each side face
 * it then finds the swept face at that edge's point and works out surface, sense and matching
 * boundary curves, before one kernel call replaces all the surfaces together. Edges, side faces
 * and points run in parallel: entry i of each list, with three coordinates per point, belongs to
 * the same place on the chain.
 */
#include "material/crown_treatment.h"

#include <qz/qz.h>
#include <qz/qz_boolean.h>
#include <qz/qz_local.h>
#include <qz/qz_range.h>
#include <qz/qz_sweep.h>

#include <algorithm>
#include <cmath>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/vector_values.h"
#include "base/tw_vectors.h"
#include "featurecore/crown_arc.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/kernel_wrappers_sweep.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "material/draft_treatment.h"
#include "material/kernel_lists.h"

namespace {

constexpr int kFlipSide = 5;
constexpr unsigned kTakeoffGiven = 1u, kValueIsRadius = 2u;

// Hands the status back unchanged, so a caller can report and return it in one expression; 0 is
// not reported.
int Trace(int status, int line, const char *function) {
  if (status) TWTraceError(0, 0, status, nullptr, __FILE__, line, function);
  return status;
}

bool IsStraight(int edge) {
  QZ_tag_t curve = 0;
  QZ_class_t cls = 0;
  return QZ_EDGE_ask_curve(edge, &curve) == 0 && curve && QZ_ENTITY_ask_class(curve, &cls) == 0 &&
         cls == QZ_CLASS_line;
}

// The first vertex of the edge and its point; false for an edge without vertices.
bool FirstVertexPoint(int edge, double p[3]) {
  QZ_tag_t vs[2] = {0, 0};
  return QZ_EDGE_ask_vertices(edge, vs) == 0 && vs[0] && TWGetVertexPoint(vs[0], p) == 0;
}

// The kernel circle that carries the arc record, bounded from its start to its end.
int ArcCurve(const TWGCurve &arc, QZ_tag_t *curve, QZ_INTERVAL_t *interval) {
  double ref[3] = {arc.start[0] - arc.centre[0], arc.start[1] - arc.centre[1], arc.start[2] - arc.centre[2]};
  const double len = std::sqrt(TWDotProductXYZ(ref, ref));
  // The negated comparison refuses a NaN length as well as a start lying on the centre, before the
  // division below.
  if (!(len > tw::kLinearTolerance)) return KrMCrownMissing;
  for (double &c : ref) c /= len;
  const QZ_CIRCLE_sf_t sf{{{{arc.centre[0], arc.centre[1], arc.centre[2]}},
                           {{arc.axis[0], arc.axis[1], arc.axis[2]}},
                           {{ref[0], ref[1], ref[2]}}},
                          arc.radius};
  int status = QZ_CIRCLE_create(&sf, curve);
  if (status) return status;
  const QZ_VECTOR_t from{{arc.start[0], arc.start[1], arc.start[2]}}, to{{arc.end[0], arc.end[1], arc.end[2]}};
  status = QZ_CURVE_find_vector_interval(*curve, &from, &to, interval);
  // On failure the circle is deleted here, so the caller owns a curve only when 0 comes back.
  if (status) TWDeleteScratch(*curve);
  return status;
}

// Where the line through the point along the direction meets the face: exactly two meetings, or
// 9999. *h is the distance between them along the line, *far the meeting away from the point.
int SpanAcrossFace(int face, int body, const double p[3], const double direction[3], double *h, double far[3]) {
  QZ_BOX_t box{};
  int status = QZ_TOPOL_find_box(body, &box);
  if (status) return status;
  double reach = 0;
  for (int k = 0; k < 3; ++k) reach += (box.coord[k + 3] - box.coord[k]) * (box.coord[k + 3] - box.coord[k]);
  // Twice the box diagonal plus 1 makes the line overrun the body in both directions from a point
  // on it: a box of 3 by 4 by 12 has diagonal 13, so the parameters run from -27 to 27.
  reach = 2 * std::sqrt(reach) + 1;
  CTWScratchEntity line;
  const QZ_LINE_sf_t sf{{{{p[0], p[1], p[2]}}, {{direction[0], direction[1], direction[2]}}}};
  if ((status = QZ_LINE_create(&sf, line.Out()))) return status;
  const QZ_INTERVAL_t interval{{-reach, reach}};
  const QZ_intersect_o_t options{1, 0.0};
  int n = 0;
  TWKernelArray<QZ_VECTOR_t> points;
  TWKernelArray<QZ_UV_t> uvs;
  TWKernelArray<double> params;
  TWKernelArray<int> types;
  status = TW_QZ_FACE_intersect_curve(face, line.Get(), &interval, &options, &n, points.out(), uvs.out(), params.out(),
                                      types.out());
  if (status) return status;
  if (n != 2) return KrMCrownMissing;
  *h = std::fabs(params[1] - params[0]);
  // The given point is parameter 0 on the line, so the meeting with the larger absolute parameter
  // is the far one. Parameters -8 and 0 give h = 8 and the first meeting.
  const int i = std::fabs(params[1]) >= std::fabs(params[0]) ? 1 : 0;
  for (int k = 0; k < 3; ++k) far[k] = points[i].coord[k];
  return 0;
}

// The path edge made from the chain's edge at the position, and the vertex the sweep starts at.
int StartOfPath(const std::vector<QZ_tag_t> &pathEdges, int index, const double start[3], bool startGiven,
                QZ_tag_t *startVertex, bool *imprinted) {
  *imprinted = false;
  if (index < 0 || index >= static_cast<int>(pathEdges.size())) return KrMCrownMissing;
  const QZ_tag_t pathEdge = pathEdges[static_cast<std::size_t>(index)];
  if (startGiven) {
    CTWScratchEntity point;
    const QZ_POINT_sf_t sf{{{start[0], start[1], start[2]}}};
    int status = QZ_POINT_create(&sf, point.Out());
    if (status) return status;
    QZ_tag_t newEdge = 0;
    // The sweep has to start at a vertex, so the point is imprinted to make one. When no new edge
    // results, the path edge was not split and TidySweep has no split to merge.
    status = QZ_EDGE_imprint_point(pathEdge, point.Get(), startVertex, &newEdge);
    if (status) return status;
    *imprinted = newEdge != 0;
    return 0;
  }
  QZ_tag_t vs[2] = {0, 0};
  int status = QZ_EDGE_ask_vertices(pathEdge, vs);
  if (status) return status;
  double p[3];
  status = TWGetVertexPoint(vs[0], p);
  if (status) return status;
  // Without a given point the start is one of the edge's own vertices: the first when it coincides
  // or stands alone, otherwise the second, with no further comparison.
  const TWPoint3 a{p[0], p[1], p[2]}, b{start[0], start[1], start[2]};
  *startVertex = TWArePointsCoincident(a, b) || !vs[1] ? vs[0] : vs[1];
  return 0;
}

int SweptFaces(int body, std::vector<int> *faces) {
  int status = 0;
  *faces = KrMAskTags(QZ_BODY_ask_faces, body, &status);
  return status;
}

// Merges faces of the crown sweep that one path edge split by the imprinted start made, and, for
// a lone side face, the single-face edges a closed path leaves.
void TidySweep(int swept, bool imprinted, int sideFaceCount, int sideFace) {
  if (imprinted) TWTidyRedundantTopology(swept);
  std::vector<int> faces;
  if (SweptFaces(swept, &faces) || faces.size() != 1 || sideFaceCount != 1) return;
  auto tidyOpenEdges = [](int face) {
    int status = 0;
    for (int e : KrMAskTags(QZ_FACE_ask_edges, face, &status)) {
      int fs = 0;
      if (KrMAskTags(QZ_EDGE_ask_faces, e, &fs).size() == 1) TWTidyRedundantTopology(e);
    }
  };
  int status = 0;
  // The edge count is asked again because tidying the crown face can change it. Only once that
  // face has exactly two edges is the side face tidied in the same way.
  if (KrMAskTags(QZ_FACE_ask_edges, faces[0], &status).size() != 2) tidyOpenEdges(faces[0]);
  if (KrMAskTags(QZ_FACE_ask_edges, faces[0], &status).size() == 2) tidyOpenEdges(sideFace);
}

// Parallel lists: entry i is a face, its new surface and its sense. They must stay equally long,
// because Replace passes only the number of faces.
struct Replacement {
  std::vector<QZ_tag_t> faces, surfaces;
  std::vector<QZ_logical_t> senses;
};

// Gives the faces their crown surfaces; with edge data, the collected edges their curves too.
int Replace(const Replacement &r, const KrMCrownEdgeData *edgeData, int *localStatus) {
  QZ_FACE_replace_surfs_o_t options{};
  options.o_t_version = 6;
  const int tokens[5] = {18341, 22660, 22300, 22651, 24330};
  std::copy(std::begin(tokens), std::end(tokens), options.tokens);
  // Declared outside the branch because options holds pointers into both vectors until the kernel
  // call has returned.
  std::vector<QZ_tag_t> edges;
  std::vector<double> tolerances;
  if (edgeData) {
    edges = edgeData->edges.to_vector();
    tolerances.assign(edges.size(), tw::kPointTolerance);
    options.n_edge_data = static_cast<int>(std::min(edges.size(), edgeData->curves.size()));
    options.edge_data_edges = edges.data();
    options.edge_data_curves = edgeData->curves.data();
    options.edge_data_tolerances = tolerances.data();
  }
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> result;
  // The result record is read only after a successful call. On failure *localStatus is 0, so the
  // returned status has to be tested too.
  const int status = TW_QZ_FACE_replace_surfs_3(static_cast<int>(r.faces.size()), r.faces.data(), r.surfaces.data(),
                                                r.senses.data(), tw::kPointTolerance, &options, tracking.Out(),
                                                result.Out());
  *localStatus = status ? 0 : result->status;
  return status;
}

}  // namespace

// Picks the chain edge, its side face and the start point for the sweep, in order of preference:
// the first straight edge at its supplied point, the first smooth joint between neighbours, then
// the first vertex of the first edge. *startGiven is true when the point comes from points and may
// lie inside the edge, so that it must be imprinted. A straight edge at position 2, for example,
// starts at points[6] to points[8].
int GetSuitableEdgeForCrownWire(const TAG_LIST *edges, const TAG_LIST *sideFaces, const std::vector<double> &points,
                                int *edge, int *face, double start[3], bool *startGiven) {
  const std::vector<int> e = edges->to_vector(), f = sideFaces->to_vector();
  if (e.empty() || f.size() < e.size() || points.size() < 3 * e.size()) return KrMCrownMissing;
  auto take = [&](std::size_t i, const double *p, bool given) {
    *edge = e[i];
    *face = f[i];
    for (int k = 0; k < 3; ++k) start[k] = p[k];
    *startGiven = given;
  };
  double p[3];
  if (e.size() == 1) {
    // A lone curved edge starts at its own vertex; a straight one, or a ring without vertices,
    // starts at its supplied point.
    if (!IsStraight(e[0]) && FirstVertexPoint(e[0], p)) take(0, p, false);
    else take(0, points.data(), true);
    return 0;
  }
  for (std::size_t i = 0; i < e.size(); ++i)
    if (IsStraight(e[i])) {
      take(i, points.data() + 3 * i, true);
      return 0;
    }
  // A smooth joint of two curved edges is a start whose tangent the whole chain shares.
  for (std::size_t i = 0; i + 1 < e.size(); ++i) {
    QZ_tag_t a[2] = {0, 0}, b[2] = {0, 0};
    int status = QZ_EDGE_ask_vertices(e[i], a);
    if (!status) status = QZ_EDGE_ask_vertices(e[i + 1], b);
    if (status) return Trace(status, __LINE__, "GetSuitableEdgeForCrownWire");
    QZ_tag_t shared = 0;
    for (QZ_tag_t va : a)
      for (QZ_tag_t vb : b)
        if (va && va == vb) shared = va;
    double ta[3], tb[3];
    status = TWGetEdgeTangentAtVertex(e[i], shared, ta);
    if (!status) status = TWGetEdgeTangentAtVertex(e[i + 1], shared, tb);
    if (!status) status = TWGetVertexPoint(shared, p);
    if (status) return Trace(status, __LINE__, "GetSuitableEdgeForCrownWire");
    // The tangents are compared as if they were points, so they must agree in sense too: (1,0,0)
    // and (-1,0,0) do not make a smooth joint.
    if (TWArePointsCoincident({ta[0], ta[1], ta[2]}, {tb[0], tb[1], tb[2]})) {
      take(i, p, false);
      return 0;
    }
  }
  if (!FirstVertexPoint(e[0], p)) return Trace(KrMCrownMissing, __LINE__, "GetSuitableEdgeForCrownWire");
  take(0, p, false);
  return 0;
}

// Null or empty input means there is nothing to crown and returns 0 with the body untouched,
// whereas lists too short for the chain give KrMCrownMissing. The body is changed only by the
// replacement at the end; the arc, path and swept body are scratch entities.
int CreateCrown(TAG_LIST *edges, int body, TAG_LIST *sideFaces, const std::vector<double> &points,
                const KrMTreatmentData *crown, bool flip, const double direction[3]) {
  if (!edges || !sideFaces || !crown || !direction || edges->valid_count() == 0 || sideFaces->valid_count() == 0 ||
      points.empty())
    return 0;
  const std::vector<int> chain = edges->to_vector(), faces = sideFaces->to_vector();
  if (faces.size() < chain.size() || points.size() < 3 * chain.size()) return KrMCrownMissing;
  int bodyType = 0;
  int status = QZ_BODY_ask_type(body, &bodyType);
  if (status) return status;
  const bool sheet = bodyType == QZ_BODY_type_sheet_c;

  int edge = 0, face = 0;
  double P[3];
  bool startGiven = false;
  // Failing to choose a start is not fatal. The first edge, face and point are used instead, and
  // the path then starts at a vertex of that edge.
  if (GetSuitableEdgeForCrownWire(edges, sideFaces, points, &edge, &face, P, &startGiven)) {
    edge = chain[0];
    face = faces[0];
    std::copy(points.begin(), points.begin() + 3, P);
    startGiven = false;
  }

  // The arc lies in the plane of the face's normal at the start and the treatment direction,
  // spanning the face from the start to where that direction leaves it.
  double N[3], at[3];
  int surface = 0;
  const TWFacePointAndNormalArgs args{face, P, &surface, at, N, nullptr, nullptr};
  if ((status = TWGetFacePointAndNormal(&args))) return status;
  double h = 0, X[3];
  if ((status = SpanAcrossFace(face, body, P, direction, &h, X))) return status;
  // Side 5 and flip each reverse the arc's direction and cancel when both are set: side 5 alone
  // gives -N, side 5 with flip gives N.
  const bool towardNormal = (crown->crownSide != kFlipSide) != flip;
  const double R[3] = {towardNormal ? N[0] : -N[0], towardNormal ? N[1] : -N[1], towardNormal ? N[2] : -N[2]};
  const unsigned flags = static_cast<unsigned>(crown->crownFlags);
  TWGCurve arc{};
  if (TWComputeCrownArc(P, R, direction, X, h, crown->crownEndCode, (flags & kValueIsRadius) != 0, crown->crownValue,
                        (flags & kTakeoffGiven) != 0, crown->takeoffAngle, &arc) < 0)
    return KrMCrownMissing;
  CTWScratchEntity profile;
  {
    QZ_tag_t curve = 0;
    QZ_INTERVAL_t interval{};
    if ((status = ArcCurve(arc, &curve, &interval))) return status;
    status = QZ_CURVE_make_wire_body(1, &curve, &interval, profile.Out());
    TWDeleteScratch(curve);  // the wire holds a copy
    if (status) return status;
  }

  // The path: a wire of the chain, started at the chosen point.
  CTWScratchBody path;
  std::vector<QZ_tag_t> pathEdges;
  {
    int n = 0;
    TWKernelArray<QZ_tag_t> made;
    if ((status = TW_QZ_EDGE_make_wire_body(static_cast<int>(chain.size()), chain.data(), nullptr, path.Out(), &n,
                                            made.out())))
      return status;
    pathEdges.assign(made.get(), made.get() + n);
  }
  // The path consists of new edges, so the chosen chain edge is translated by its position. This
  // relies on the wire's edges being returned in chain order.
  const auto where = std::find(chain.begin(), chain.end(), edge);
  QZ_tag_t startVertex = 0;
  bool imprinted = false;
  status = StartOfPath(pathEdges, static_cast<int>(where - chain.begin()), P, startGiven, &startVertex,
                       &imprinted);
  if (status) return status;

  QZ_BODY_make_swept_body_o_t options{};
  options.o_t_version = 8;
  options.alignment = QZ_sweep_alignment_normal_c;
  options.simplify = QZ_sweep_simplify_yes_c;
  options.topology_form = 21832;
  options.twist.law_type = options.scale.law_type = QZ_sweep_law_none_c;
  options.twist.knot_type = options.scale.knot_type = 8500;
  options.update = 22213;
  options.tolerance = tw::kPointTolerance;
  options.scale_type = 22542;
  CTWResultRecord<QZ_BODY_swept_r_t, QZ_BODY_swept_r_f> swept;
  status = TW_QZ_BODY_make_swept_body(profile.Get(), path.Get(), startVertex, &options, swept.Out());
  if (status) return status;
  // The call can succeed while the sweep itself failed, so the record's own status is tested too
  // and returned as it is.
  if (swept->status != QZ_sweep_status_ok_c && swept->status != 0) return swept->status;
  CTWScratchBody crownBody(swept->body);
  TidySweep(crownBody.Get(), imprinted, static_cast<int>(faces.size()), faces[0]);

  // Asked only after the tidying, which can merge faces and so change the list.
  std::vector<int> crownFaces;
  if ((status = SweptFaces(crownBody.Get(), &crownFaces))) return status;
  TAG_LIST crownList;
  crownList.add(crownFaces.data(), static_cast<int>(crownFaces.size()));
  Replacement replacement;
  KrMCrownEdgeData edgeData;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const double *Pi = points.data() + 3 * i;
    double Ni[3], Mi[3], q[3];
    int oi = 1, ti = 1, sideSurface = 0, crownSurface = 0, Ci = 0;
    const TWFacePointAndNormalArgs side{faces[i], Pi, &sideSurface, q, Ni, &oi, nullptr};
    if ((status = TWGetFacePointAndNormal(&side))) return status;
    if ((status = TWFindTreatmentFaceAtPoint(crownBody.Get(), &crownList, Pi, &Ci, nullptr))) return status;
    if (!Ci) return KrMCrownMissing;
    const TWFacePointAndNormalArgs onCrown{Ci, Pi, &crownSurface, q, Mi, &ti, nullptr};
    if ((status = TWGetFacePointAndNormal(&onCrown))) return status;
    // Both normals back on their surfaces: the face keeps its side of the new surface.
    const double n[3] = {oi ? Ni[0] : -Ni[0], oi ? Ni[1] : -Ni[1], oi ? Ni[2] : -Ni[2]};
    const double m[3] = {ti ? Mi[0] : -Mi[0], ti ? Mi[1] : -Mi[1], ti ? Mi[2] : -Mi[2]};
    // With oi = 1, n = (0,0,1) and m = (0,0,1) the two surfaces face the same way and the sense
    // stays true; with m = (0,0,-1) it becomes false. Normals at right angles count as agreeing,
    // within the tolerance.
    const bool sense = TWDotProductXYZ(m, n) >= -tw::kParallelTolerance ? oi != 0 : oi == 0;
    // Edge data is collected for solids as well, since the second replacement attempt below uses
    // it.
    if ((status = GenerateEdgeDataForReplaceSurfs(faces[i], Ci, sheet, Pi, &edgeData))) return status;
    replacement.faces.push_back(faces[i]);
    // This surface still belongs to crownBody, which therefore has to stay alive until the
    // replacement is done.
    replacement.surfaces.push_back(crownSurface);
    replacement.senses.push_back(sense ? QZ_LOGICAL_true : QZ_LOGICAL_false);
  }
  const CTWScratchList curves(&edgeData.curves);

  CTWPartitionMark mark = CTWPartitionMark::OnEntity(body);
  int local = 0;
  status = Replace(replacement, sheet ? &edgeData : nullptr, &local);
  // A solid is first tried without edge data, leaving the kernel to find the new edges. If the
  // call or its local status fails, the body is rolled back so that the second attempt, with the
  // curves supplied, starts from the unchanged faces. A sheet had its curves the first time and
  // gets no second attempt.
  if ((status || local != QZ_local_status_ok_c) && !sheet) {
    if (int back = mark.GoBack()) return back;
    status = Replace(replacement, &edgeData, &local);
  }
  if (status) return status;
  if (local != QZ_local_status_ok_c) return local;
  return mark.Commit();
}

// Pairs boundary edges of the side face with edges of the crown face and stores, for each pair, a
// new curve running the same way as the side edge. Pairing starts from the edges at the point (eS,
// eC), goes on to their neighbours at the two ends of eS, and for a sheet takes in the opposite
// edge. The data accumulates over the whole chain, with edges and curves kept in step.
int GenerateEdgeDataForReplaceSurfs(int sideFace, int crownFace, bool sheet, const double point[3],
                                    KrMCrownEdgeData *data) {
  constexpr const char *kName = "GenerateEdgeDataForReplaceSurfs";
  int status = 0;
  const std::vector<int> sideEdges = KrMAskTags(QZ_FACE_ask_edges, sideFace, &status);
  if (status) return Trace(status, __LINE__, kName);
  if (sheet && sideEdges.size() != 2 && sideEdges.size() != 4) return Trace(KrMCrownMissing, __LINE__, kName);
  // The search distance grows to the largest vertex precision on either face, because an edge
  // meeting a loose vertex can lie further from the point than the standard tolerance.
  double tau = tw::kPointTolerance;
  for (int f : {sideFace, crownFace})
    for (int v : KrMAskTags(QZ_FACE_ask_vertices, f, &status)) {
      double precision = 0;
      if (QZ_VERTEX_ask_precision(v, &precision) == 0) tau = std::max(tau, precision);
    }
  int eS = 0, eC = 0;
  if ((status = TWFindOtherEdgeOfFaceAtPoint(sideFace, point, tau, 0, &eS))) return Trace(status, __LINE__, kName);
  if ((status = TWFindOtherEdgeOfFaceAtPoint(crownFace, point, tau, 0, &eC))) return Trace(status, __LINE__, kName);
  int s0 = 0, s1 = 0, c0 = 0, c1 = 0, cX = 0;
  QZ_tag_t vs[2] = {0, 0};
  if ((status = QZ_EDGE_ask_vertices(eS, vs))) return Trace(status, __LINE__, kName);
  // A ring edge has no end vertices, so s0, s1, c0 and c1 stay 0 and only eS, and for a sheet the
  // opposite edge, can find a partner.
  if (vs[0] && vs[1]) {
    double p[2][3];
    for (int k = 0; k < 2; ++k) {
      if ((status = TWGetVertexPoint(vs[k], p[k]))) return Trace(status, __LINE__, kName);
      // Neighbouring side faces share vertices, so each vertex and its point are recorded once.
      if (data->vertices.find(vs[k]) < 0) {
        data->vertices.add(vs[k]);
        data->points.Add(p[k][0], p[k][1], p[k][2]);
      }
    }
    int *sideAt[2] = {&s0, &s1}, *crownAt[2] = {&c0, &c1};
    for (int k = 0; k < 2; ++k) {
      if ((status = TWFindOtherEdgeOfFaceAtPoint(sideFace, p[k], tau, eS, sideAt[k])))
        return Trace(status, __LINE__, kName);
      if ((status = TWFindOtherEdgeOfFaceAtPoint(crownFace, p[k], tau, eC, crownAt[k])))
        return Trace(status, __LINE__, kName);
    }
  }
  if (sheet)
    for (int e : KrMAskTags(QZ_FACE_ask_edges, crownFace, &status))
      if (e != eC && e != c0 && e != c1) {
        cX = e;
        break;
      }
  for (int e : sideEdges) {
    if (data->edges.find(e) >= 0) continue;
    int fs = 0;
    // In a sheet only free boundary edges get a curve; one shared with another face is left out.
    if (sheet && KrMAskTags(QZ_EDGE_ask_faces, e, &fs).size() > 1) continue;
    // In a four-edged sheet face eS takes eC, its neighbours take c0 and c1, and the remaining
    // edge takes cX. In a solid that remaining edge has no partner and is skipped.
    const int partner = e == eS ? eC : e == s0 ? c0 : e == s1 ? c1 : sheet ? cX : 0;
    if (!partner) continue;
    int curve = 0, partnerCurve = 0;
    TWPoint3 mid{0, 0, 0}, q{0, 0, 0};
    TWVector3 t{0, 0, 0}, u{0, 0, 0};
    TWEvaluateEdgeAtPointOrMiddle(e, nullptr, &curve, &mid, &t);
    // The partner is evaluated at its point nearest to the middle of e, so the tangents are
    // compared at corresponding places. Tangents (1,0,0) and (-1,0,0) give -1, and the curve is
    // then reversed.
    TWEvaluateEdgeAtPointOrMiddle(partner, &mid, &partnerCurve, &q, &u);
    if (!partnerCurve) return Trace(KrMCrownMissing, __LINE__, kName);
    QZ_tag_t given = 0;
    if (TWDot(t, u) >= -tw::kParallelTolerance) {
      if ((status = QZ_ENTITY_copy(partnerCurve, &given))) return Trace(status, __LINE__, kName);
    } else if ((status = QZ_CURVE_make_curve_reversed(partnerCurve, &given))) {
      return Trace(status, __LINE__, kName);
    }
    data->edges.add_no_check(e);
    data->curves.push_back(given);
  }
  return 0;
}

// Finds an edge of the face within the tolerance of the point, other than skip; a skip of 0
// excludes none. When several ranges qualify the last one wins, and when none does the result is
// KrMCrownMissing with *edge 0.
int TWFindOtherEdgeOfFaceAtPoint(int face, const double point[3], double tolerance, int skip, int *edge) {
  *edge = 0;
  TWKernelArray<QZ_range_r_t> ranges;
  const int status = KrMLocalRangesToPoint(face, point, &ranges);
  if (status) return status;
  for (const QZ_range_r_t &range : ranges) {
    const int entity = range.end[0].entity;
    if (range.result != QZ_range_result_found_c || !(range.distance <= tolerance) || !entity) continue;
    QZ_class_t cls = 0;
    if (QZ_ENTITY_ask_class(entity, &cls)) continue;
    if (cls == QZ_CLASS_edge && entity != skip) {
      *edge = entity;
    } else if (cls == QZ_CLASS_vertex) {
      // At a corner the nearest entity is a vertex rather than an edge, so the first edge there
      // that borders this face and is not skip is taken.
      int n = 0;
      TWKernelArray<QZ_tag_t> edges;
      TWKernelArray<QZ_logical_t> orients;
      if (QZ_VERTEX_ask_oriented_edges(entity, &n, edges.out(), orients.out())) continue;
      for (int i = 0; i < n; ++i) {
        if (edges[i] == skip) continue;
        int fs = 0;
        const std::vector<int> owners = KrMAskTags(QZ_EDGE_ask_faces, edges[i], &fs);
        if (std::find(owners.begin(), owners.end(), face) != owners.end()) {
          *edge = edges[i];
          break;
        }
      }
    }
  }
  return *edge ? 0 : KrMCrownMissing;
}

// Failure is silent: outputs not yet reached keep the caller's values, so callers initialise them
// and test the curve. The curve is set before the evaluation, so a nonzero curve alone does not
// prove that the point and tangent were written.
void TWEvaluateEdgeAtPointOrMiddle(int edge, const TWPoint3 *point, int *curve, TWPoint3 *out, TWVector3 *tangent) {
  QZ_tag_t c = 0;
  QZ_INTERVAL_t interval{};
  if (QZ_EDGE_ask_curve(edge, &c) || !c || QZ_EDGE_find_interval(edge, &interval)) return;
  *curve = c;
  // Halfway in parameter, not necessarily in length: an interval from 2 to 6 gives 4. A supplied
  // point replaces this with the parameter of the nearest place on the edge.
  double t = (interval.value[0] + interval.value[1]) / 2;
  if (point) {
    double at[3], nearest[3], parameter = t, distance = 0;
    TWWrite(*point, at);
    if (TWGetClosestPointOnTopology(edge, at, nearest, &parameter, &distance)) return;
    t = parameter;
  }
  QZ_VECTOR_t p{}, d{};
  if (QZ_CURVE_eval_with_tangent(c, t, 0, &p, &d)) return;
  *out = TWPointFrom(p);
  *tangent = TWVectorFrom(d);
}
