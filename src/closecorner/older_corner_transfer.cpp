// Closed corners of compute versions up to 6 through the unfold and refold of one bend. The
// corners sit at the ends of the bend's common edge with a flange (the side face); each is cut
// again on the new faces with a sheet built in the old corner frame (P, the old bend line D1, the
// side face's normal) and carried onto the new frame (the new bend line's far end T, its
// direction D2, the new face's normal), a round corner's cylinder with it; the refold instead
// trims the refolded bend at each corner. The corner markings are then walked round the new face.
#include "closecorner/older_corner_transfer.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "closecorner/corner_geometry.h"
#include "closecorner/corner_tolerances.h"
#include "closecorner/corner_toolbox.h"
#include "closecorner/corner_topology.h"
#include "closecorner/corner_vectors.h"
#include "closecorner/services.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tolerances.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/bend_angle.h"
#include "sheetmetal/bend_corner_edges.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/edge_comparisons.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/frames.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/sm_queries.h"
#include "unfold/kernel_transform.h"
#include "unfold/pair_arrays.h"

using namespace twcc;

namespace {

constexpr double kEdgeAngleSlack = 0.05235987755982988;  // 3 degrees either side of the corner's half angle
constexpr double kOpenBendAngle = 1.5629814196964147;    // bends below about 89.55 degrees get a mitre
constexpr double kRadiusShare = 1.0 / 30.0;  // lengths this close, against the bend radius, on a blunt corner
constexpr double kBluntCorner = 2.5;
constexpr double kMoveTolerance = 1e-10;  // moves of the sheet and body: rigid, so far below the linear tolerance

TWVector3 Scaled(const TWVector3 &v, double s) { return TWMathMakeVector(v.x * s, v.y * s, v.z * s); }
TWVector3 Diff(const TWPoint3 &a, const TWPoint3 &b) { return TWMathPointDifference(a, b); }
TWPoint3 At(const TWPoint3 &p, const TWVector3 &v) { return TWMathPointPlusVector(p, v); }
double Length(const TWVector3 &v) { return TWMathLength(v); }
QZ_VECTOR_t Qv(const TWVector3 &v) { return QZ_VECTOR_t{{v.x, v.y, v.z}}; }
QZ_VECTOR_t Qp(const TWPoint3 &p) { return QZ_VECTOR_t{{p.x, p.y, p.z}}; }

int RoleOf(int entity) {
  int role = 0;
  return entity && TWSMHasCloseCornerAttribute(entity, &role) ? role : 0;
}

int NewOf(const TWTagPairArray *map, int old) {
  const int i = TWPairArrayFindByFirst(map, old);
  return i < 0 ? 0 : map->ElementAt(i)->second;
}

int OldOf(const TWTagPairArray *map, int made) {
  const int i = TWPairArrayFindBySecond(map, made);
  return i < 0 ? 0 : map->ElementAt(i)->first;
}

// Every pair of the old edge gets the new edge.
void PointPairsAt(TWTagPairArray *map, int old, int made) {
  for (int i = 0; i < map->GetSize(); ++i)
    if (map->ElementAt(i)->first == old) map->ElementAt(i)->second = made;
}

int Across(int face, int edge) {
  int other = 0;
  return face && edge && TWSMFindOtherFaceAcrossEdge(face, edge, &other) ? other : 0;
}

bool Ends(int edge, TWPoint3 *s, TWPoint3 *e) { return edge && TWSMGetEdgeVertexPoints(edge, s, e) != 0; }

bool NormalAt(int face, const TWPoint3 &p, TWVector3 *n) {
  const double at[3] = {p.x, p.y, p.z};
  double v[3];
  if (TWSMGetOrientedFaceNormalAtPoint(face, at, v) != 0) return false;
  *n = Unit(Vec(v));
  return true;
}

// The world frame carried onto the frame (origin, x, y).
bool FrameFromWorld(const TWPoint3 &origin, const TWVector3 &x, const TWVector3 &y, TWTmat *t) {
  const TWPoint3 o = TWMathMakePoint(0, 0, 0);
  return TWSMCreateFrameToFrameTransform(o, TWMathMakeVector(1, 0, 0), TWMathMakeVector(0, 1, 0), origin, x, y, t) != 0;
}

// The face the new edges stand beside: A when it is a face of the first new corner edge, else B.
int BaseFace(int faceA, int faceB, int firstCornerEdge) {
  return TWSMIsFaceOfEdge(firstCornerEdge, faceA) ? faceA : faceB;
}

struct Corner {
  int vertex = 0;
  int edge = 0;  // the role-1 bend-face edge that ends at the vertex
};

// The first flange face beside the bend that has closed corners, with up to two corners; side 0
// when none has.
int FindSideFace(int bend, int *side, std::vector<Corner> *corners) {
  TAG_LIST faces;
  if (!Related(bend, TWFaceClass, &faces)) return TW_E_FAIL;
  for (int f : faces.to_vector()) {
    if (!f || !TWSMHasSMFaceAttribute(f, nullptr)) continue;
    int vertices[2] = {0, 0}, edges[2] = {0, 0}, count = 0, found = 0;
    if (!TWSMFindClosedCornersOfSideFace(f, bend, vertices, edges, 0, &count, &found) || !found || count == 0)
      continue;
    *side = f;
    for (int k = 0; k < count && k < 2; ++k) corners->push_back({vertices[k], edges[k]});
    return 0;
  }
  *side = 0;
  return 0;
}

// The first edge touching C whose marking is the corner's own edge (role 3); 0 when none.
int OwnCornerEdge(int c) {
  TAG_LIST adjacent;
  if (!Related(c, TWEdgeClass, &adjacent)) return 0;
  for (int e : adjacent.to_vector())
    if (e && e != c && RoleOf(e) == TWSMCornerRoleCornerEdge) return e;
  return 0;
}

// The first common edge of side face and bend face that starts or ends at P.
int BendLineAt(int side, int bend, const TWPoint3 &p) {
  TWKernelArray<QZ_tag_t> common;
  if (QZ_FACE_find_edges_common(side, bend, common.count_out(), common.out())) return 0;
  for (QZ_tag_t e : common) {
    TWPoint3 s{}, t{};
    if (Ends(e, &s, &t) && (TWMathPointsEqual(s, p) || TWMathPointsEqual(t, p))) return e;
  }
  return 0;
}

// The first straight edge of the face through both points; 0 when none.
int StraightEdgeThrough(int face, const TWPoint3 &q1, const TWPoint3 &q2) {
  TAG_LIST edges;
  if (!Related(face, TWEdgeClass, &edges)) return 0;
  for (int e : edges.to_vector())
    if (e && TWVYIsLinearEdge(e) && TWSMEdgeContainsPointOrEndPoint(q1.x, q1.y, q1.z, e) &&
        TWSMEdgeContainsPointOrEndPoint(q2.x, q2.y, q2.z, e))
      return e;
  return 0;
}

// The unit direction from P along the edge to its end away from P.
TWVector3 AlongFrom(int edge, const TWPoint3 &p) {
  TWPoint3 s{}, e{};
  if (!Ends(edge, &s, &e)) return {};
  const TWPoint3 far = TWMathLength(Diff(s, p)) > TWMathLength(Diff(e, p)) ? s : e;
  return Unit(Diff(far, p));
}

// The new bend line: its direction D2 turned to run along D1, and T, the end that stands for P:
// the one D2 leaves from, as D1 leaves P. (The end further along would carry each corner onto
// the other end of the bend line.)
void NewBendLine(const TWVector3 &d1, const TWPoint3 &q1, const TWPoint3 &q2, TWVector3 *d2, TWPoint3 *t) {
  *d2 = Unit(Diff(q1, q2));
  if (TWDot(*d2, d1) > 0) {
    *t = q2;
  } else {
    *d2 = Scaled(*d2, -1);
    *t = q1;
  }
}

// The direction of the edge along its fin on the face.
bool FinDirection(int edge, int face, TWVector3 *a) {
  int fin = 0;
  TWPoint3 s{}, e{};
  if (TWSMGetFinOfEdgeOnFace(edge, face, &fin) != 0 || !fin || !Ends(edge, &s, &e)) return false;
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (QZ_FIN_is_positive(fin, &sense)) return false;
  *a = Unit(sense == QZ_LOGICAL_true ? Diff(e, s) : Diff(s, e));
  return true;
}

int MoveBody(int body, const TWTmat &t) {
  TWKernelTransform move;
  if (move.Make(t) != 0) return TW_E_FAIL;
  return QZ_BODY_transform(body, move.tag(), kMoveTolerance) ? TW_E_FAIL : 0;
}

// The round corner's cylinder in the old corner frame: axis along the side face's normal
// through the stored centre (or, for a centre stored on the diagonal, |u3.x| along the bisector
// of the bend line and the corner edge's square), radius half the stored diameter.
int CornerCylinder(int ownEdge, int e0, int side, const TWPoint3 &p, const TWVector3 &d1, const TWVector3 &nS,
                   QZ_tag_t *cylinder) {
  TWVector3 u3{}, w3{};
  TWTmat t1{};
  if (!TWSMGetCloseCornerVectors(ownEdge, &u3, &w3) || !FrameFromWorld(p, d1, nS, &t1)) return TW_E_FAIL;
  TWPoint3 k{};
  // a stored axis vector this near the frame's axes is read as lying on them
  if (std::fabs(std::fabs(u3.x) - std::fabs(u3.z)) >= tw::kLinearTolerance || std::fabs(u3.y) >= tw::kLinearTolerance) {
    k = At(p, TWMathTransformVector(t1, u3));
  } else {
    TWVector3 a{};
    if (!FinDirection(e0, side, &a)) return TW_E_FAIL;
    const TWVector3 b = Unit(TWCross(a, nS));
    k = At(p, Scaled(TWMathMakeVector(b.x + d1.x, b.y + d1.y, b.z + d1.z), std::fabs(u3.x)));
  }
  QZ_CYL_sf_t sf{};
  sf.basis_set.location = Qp(k);
  sf.basis_set.axis = Qv(Unit(nS));
  sf.basis_set.ref_direction = Qv(d1);
  sf.radius = w3.x / 2;
  return QZ_CYL_create(&sf, cylinder) ? TW_E_FAIL : 0;
}

// The cylinder takes the place of F3's surface, F3 keeping the side it faces.
int ReplaceWithCylinder(int f3, QZ_tag_t cylinder) {
  QZ_tag_t surf = 0;
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (QZ_FACE_ask_oriented_surf(f3, &surf, &sense)) return TW_E_FAIL;
  QZ_FACE_replace_surfs_o_t options{};
  options.o_t_version = 6;
  options.check_fa_fa = QZ_check_fa_fa_yes_c;
  const QZ_tag_t face = f3;
  // surface swaps and sheet replaces keep the part's edges exact
  return QZ_FACE_replace_surfs_2(1, &face, &cylinder, &sense, tw::kLinearTolerance, &options, nullptr) ? TW_E_FAIL : 0;
}

bool FirstFaceNormal(int sheet, TWVector3 *n) {
  QZ_tag_t face = 0;
  return !QZ_BODY_ask_first_face(sheet, &face) && face && TWGetFaceUnitNormal(face, n);
}

// The corner's new face: the replaced tool faces' product when the replacement worked, else the
// face that a section of the part body with the sheet leaves on it. 0 when there is none.
int CutWithSheet(const std::vector<int> &tools, int sheet, int *body, int *made) {
  *made = 0;
  const std::vector<QZ_tag_t> faces(tools.begin(), tools.end());
  QZ_FACE_replace_with_sheet_o_t options{2, tw::kLinearTolerance, QZ_check_fa_fa_yes_c, 0};
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
  if (TW_QZ_FACE_replace_with_sheet(static_cast<int>(faces.size()), faces.data(), sheet, &options, tracking.Out(),
                                    results.Out()))
    return TW_E_FAIL;
  if (results->status == QZ_local_status_ok_c || results->status == QZ_local_status_nocheck_c) {
    for (int i = tracking->n_track_records - 1; i >= 0 && !*made; --i)
      if (tracking->track_records[i].n_product_topols > 0) *made = tracking->track_records[i].product_topols[0];
    return 0;
  }
  // The sheet faces along D2, into the part: turned, the part lies behind it and is kept.
  if (QZ_BODY_reverse_orientation(sheet)) return TW_E_FAIL;
  QZ_BODY_section_o_t section{};
  section.o_t_version = 4;
  section.fence = QZ_section_keep_back_c;
  section.check_fa = 21811;
  section.tolerance = tw::kSectionTolerance;
  CTWResultRecord<QZ_section_r_t, QZ_section_r_f> cut;
  if (QZ_BODY_section_with_sheet_2(*body, sheet, &section, nullptr, cut.Out())) return TW_E_FAIL;
  if (cut->n_front + cut->n_back != 1) return 0;
  *body = cut->n_back ? cut->back[0] : cut->front[0];
  TWKernelArray<QZ_tag_t> sheetFaces;
  if (QZ_BODY_ask_faces(sheet, sheetFaces.count_out(), sheetFaces.out())) return TW_E_FAIL;
  const std::vector<int> on(sheetFaces.begin(), sheetFaces.end());
  TAG_LIST found;
  if (TWSMCollectSectionFacesOfSheet(*body, static_cast<int>(on.size()), on.data(), &found) < 0) return TW_E_FAIL;
  if (found.valid_count() > 0) *made = found.to_vector().front();
  return 0;
}

// Faces beside the corner's new face that lie like A and B take their places.
void TakeFacesBeside(int made, const TWVector3 &nA, const TWVector3 &nB, int *faceA, int *faceB) {
  TAG_LIST beside;
  if (!Related(made, TWFaceClass, &beside)) return;
  for (int f : beside.to_vector()) {
    TWVector3 n{};
    if (!f || !TWGetFaceUnitNormal(f, &n)) continue;
    if (TWMathVectorsEqual(Unit(n), Unit(nA))) *faceA = f;
    else if (TWMathVectorsEqual(Unit(n), Unit(nB))) *faceB = f;
  }
}

// Step 11's extra tool faces of the bent sheet: faces across new edges whose old bend-face
// neighbour a corner section made.
int AddSectionNeighbours(const TWTagPairArray *map, int bend, int base, int e0, int f3, std::vector<int> *tools) {
  const int g = tools->front();
  for (int i = 0; i < map->GetSize(); ++i) {
    const TWIntPair pair = *map->ElementAt(i);
    const int x = Across(base, pair.second);
    if (!x) continue;
    const bool besideG = TWSMIsFaceOfEntity(x, g) != 0;
    const bool besideF3 = f3 && TWSMIsFaceOfEntity(x, f3) != 0;
    if (!besideG && !besideF3) continue;
    const int oldSide = Across(bend, pair.first);
    if (!oldSide) return TW_E_FAIL;
    if (RoleOf(oldSide) != TWSMCornerRoleSection) continue;
    if (!besideG) {
      TAG_LIST adjacent;
      if (!Related(pair.first, TWEdgeClass, &adjacent)) return TW_E_FAIL;
      bool parallel = false;
      for (int e : adjacent.to_vector()) parallel = parallel || (e && TWSMAreLinearEdgesParallel(e, e0));
      if (parallel) continue;
    }
    tools->push_back(x);
  }
  return 0;
}

// The piece's edges made again on their faces and its vertices brought down to the precision
// their edges need.
int TightenPiece(int piece) {
  TWKernelArray<QZ_tag_t> edges, vertices;
  if (!piece || QZ_BODY_ask_edges(piece, edges.count_out(), edges.out()) ||
      QZ_BODY_ask_vertices(piece, vertices.count_out(), vertices.out()))
    return TW_E_FAIL;
  // an edge that needs more than this stays as it is
  QZ_EDGE_repair_o_t options{3, 1, tw::kPointTolerance, QZ_LOGICAL_false, QZ_LOGICAL_false};
  int state = 0;
  if (QZ_EDGE_repair(edges.count(), edges.begin(), &options, &state)) return TW_E_FAIL;
  for (QZ_tag_t v : vertices) {
    int reset = 0;
    if (QZ_VERTEX_reset_precision(v, &reset)) return TW_E_FAIL;
  }
  return 0;
}

}  // namespace

TWSMOlderCornerSheet TWSMChooseOlderCornerSheet(const TWSMOlderCornerMeasures &m) {
  const double lu = Length(m.u), lw = Length(m.w);
  // stored vectors this close in length give a mitre
  const bool shorter = lu < lw + tw::kPointTolerance;
  // slack of the right-angle test of a corner face
  if (m.beta / 2 + m.toG1 < tw::kPi / 2 - tw::kPointTolerance && m.beta / 2 + m.toG2 < tw::kPi / 2 - tw::kPointTolerance && shorter)
    return TWSMOlderCornerSheet::Skip;
  if (shorter && ((m.toEdge < tw::kPi / 2 && m.toEdge > m.beta / 2 + kEdgeAngleSlack) ||
                  (m.toEdge > tw::kPi / 2 && m.toEdge < m.beta / 2 + tw::kPi / 2 - kEdgeAngleSlack)))
    return TWSMOlderCornerSheet::Skip;
  const double gap = std::fabs(lu - lw);
  if (gap < tw::kPointTolerance || (gap < m.radius * kRadiusShare && m.beta > kBluntCorner) || m.alpha < kOpenBendAngle)
    return TWSMOlderCornerSheet::Planar;
  return lu < lw ? TWSMOlderCornerSheet::AlongVector : TWSMOlderCornerSheet::FromVectors;
}

int TWSMRebuildOlderCornersAfterUnfold(int bend, int *faceA, int *faceB, TWTagPairArray *map,
                                       const std::vector<int> &cornerEdges, int featureType,
                                       unsigned computeVersion) {
  if (!faceA || !faceB || !map || cornerEdges.empty()) return TW_E_INVALIDARG;
  int side = 0;
  std::vector<Corner> corners;
  if (FindSideFace(bend, &side, &corners) != 0) return TW_E_FAIL;
  if (!side) return 0;
  double radius = 0, swept = 0;
  if (TWSMGetCylinderFaceRadius(bend, &radius) != 0) radius = 0;
  const double alpha = TWSMFindBendAngle(bend, &swept) == 0 ? tw::kPi - swept : 0.0;
  const bool baseIsA = BaseFace(*faceA, *faceB, cornerEdges.front()) == *faceA;
  int base = baseIsA ? *faceA : *faceB;
  int body = BodyOf(base);
  if (!body) return TW_E_FAIL;

  for (const Corner &corner : corners) {
    const int ownEdge = OwnCornerEdge(corner.edge);
    TWPoint3 p{};
    if (!VertexPoint(corner.vertex, &p)) return TW_E_FAIL;
    const int e0 = BendLineAt(side, bend, p);
    TWPoint3 q1{}, q2{};
    if (!e0 || !Ends(NewOf(map, e0), &q1, &q2)) return TW_E_FAIL;
    if (ProjectOnPlane(*faceA, q1, &q1) != 0 || ProjectOnPlane(*faceA, q2, &q2) != 0) return TW_E_FAIL;
    const int n0 = StraightEdgeThrough(*faceA, q1, q2);
    if (!n0) return 0;  // the developed bend line is not on A: nothing here to carry the corner on  // the developed bend line is not on A: nothing here to carry the corner on
    PointPairsAt(map, e0, n0);

    const int cNew = NewOf(map, corner.edge);
    const int f3 = ownEdge ? Across(base, NewOf(map, ownEdge)) : 0;
    const int g = Across(base, cNew), h = Across(bend, corner.edge);
    if (!g || !h) return TW_E_FAIL;
    std::vector<int> tools{g};
    TWVector3 u{}, w{};
    if (!TWSMGetCloseCornerVectors(corner.edge, &u, &w)) return TW_E_FAIL;
    for (int e : cornerEdges) {
      const int ge = Across(base, e);
      if (!ge) continue;
      const int he = Across(bend, OldOf(map, e));
      if (!he) return TW_E_FAIL;
      if (he != h && TWSMAreFacesCodirectional(he, h)) tools.push_back(ge);
    }
    const TWVector3 d1 = AlongFrom(e0, p);
    TWVector3 d2{};
    TWPoint3 t{};
    NewBendLine(d1, q1, q2, &d2, &t);

    TWSMOlderCornerMeasures m{.u = u, .w = w, .radius = radius, .alpha = alpha};
    TWPoint3 c1{}, c2{};
    TWVector3 g1{}, g2{};
    if (!TWSMGetAngleBetweenFaceEdgesAtVertex(side, corner.vertex, &m.beta) || !Ends(cNew, &c1, &c2) ||
        !NormalAt(g, c1, &g1) || !NormalAt(g, c2, &g2))
      return TW_E_FAIL;
    m.toG1 = TWMathAngle(d2, g1);
    m.toG2 = TWMathAngle(d2, g2);
    m.toEdge = TWMathAngle(d2, Unit(Diff(c2, c1)));
    const TWSMOlderCornerSheet kind = TWSMChooseOlderCornerSheet(m);
    if (kind == TWSMOlderCornerSheet::Skip) continue;

    TWVector3 nS{}, nA{}, nB{};
    if (!TWGetFaceUnitNormal(side, &nS) || !TWGetFaceUnitNormal(*faceA, &nA) || !TWGetFaceUnitNormal(*faceB, &nB))
      return TW_E_FAIL;
    int made = 0;
    int status = 0;
    if (kind == TWSMOlderCornerSheet::Planar) status = TWSMMakePlanarCornerSheet(side, p, &made);
    else if (kind == TWSMOlderCornerSheet::AlongVector) status = TWSMMakeCornerSheetAlongVector(side, d1, p, u, &made);
    else status = TWSMMakeCornerSheetFromVectors(side, d1, p, w, u, &made, featureType, computeVersion);
    if (status < 0) return status;
    CTWScratchBody sheet(made);
    if (kind == TWSMOlderCornerSheet::FromVectors && AddSectionNeighbours(map, bend, base, e0, f3, &tools) != 0)
      return TW_E_FAIL;

    CTWScratchEntity cylinder;
    if (ownEdge && CornerCylinder(ownEdge, e0, side, p, d1, nS, cylinder.Out()) != 0) return TW_E_FAIL;
    if (!TWMathPointsEqual(p, t)) {
      TWTmat t2{};
      if (!TWSMCreateFrameToFrameTransform(p, d1, nS, t, d2, nA, &t2)) return TW_E_FAIL;
      TWKernelTransform move;
      if (move.Make(t2) != 0 || QZ_BODY_transform(sheet.Get(), move.tag(), kMoveTolerance)) return TW_E_FAIL;
      if (cylinder) {
        QZ_tag_t moved = 0;
        if (QZ_GEOM_transform(cylinder.Get(), move.tag(), kMoveTolerance, &moved)) return TW_E_FAIL;
        cylinder.Reset(moved);
      }
    }
    if (ownEdge && f3 && cylinder) {
      if (ReplaceWithCylinder(f3, cylinder.Get()) != 0) return TW_E_FAIL;
      (void)cylinder.Release();  // F3's surface now: the face owns it
    }
    TWVector3 ns{};
    if (!FirstFaceNormal(sheet.Get(), &ns)) return TW_E_FAIL;
    if (TWDot(ns, d2) < 0 && QZ_BODY_reverse_orientation(sheet.Get())) return TW_E_FAIL;
    int cornerFace = 0;
    if (CutWithSheet(tools, sheet.Get(), &body, &cornerFace) != 0) return TW_E_FAIL;
    if (!cornerFace) continue;
    // Marked as a corner section's face: the join of the developed pieces keeps the layer faces
    // apart at it, and the next bend's sheet choice reads it.
    if (TWSMPutCloseCornerAttribute(cornerFace, TWSMCornerRoleSection) < 0) return TW_E_FAIL;
    TakeFacesBeside(cornerFace, nA, nB, faceA, faceB);
    base = baseIsA ? *faceA : *faceB;
  }
  // The sweep leaves the developed piece's edges and vertices loose (0.0079 on the tray); a cut
  // made in place keeps them so, the join hands them to the part and the next bend's flat sheet
  // takes them five times over, until a join fails. They are brought down to what they need.
  if (TightenPiece(BodyOf(*faceA)) != 0) return TW_E_FAIL;
  if (TWSMTransferCloseCornersAroundFace(*faceA, bend, side, 1, map) == 0) return 0;
  return TWSMTransferCloseCornersAroundFace(*faceB, bend, side, 1, map);
}

int TWSMRebuildOlderCornersAfterRefold(int bend, double thickness, int featureType, unsigned computeVersion,
                                       int *faceA, int *faceB, TWTagPairArray *map,
                                       const std::vector<int> &cornerEdges) {
  if (!faceA || !faceB || !map || cornerEdges.empty()) return TW_E_INVALIDARG;
  int side = 0;
  std::vector<Corner> corners;
  if (FindSideFace(bend, &side, &corners) != 0) return TW_E_FAIL;
  if (!side) return 0;
  TWPoint3 p{};
  if (!VertexPoint(corners.front().vertex, &p)) return TW_E_FAIL;
  int other = 0;
  if (const int status = TWSMFindCorrespondingFaceOnOtherLayer(side, &other); status < 0) return status;
  int e0 = 0;
  if (TWSMFindCommonEdgeOfFaces(side, bend, &e0) < 0 || !e0) return TW_E_FAIL;
  const bool baseIsA = BaseFace(*faceA, *faceB, cornerEdges.front()) == *faceA;
  int base = baseIsA ? *faceA : *faceB;

  TWPoint3 s{}, e{};
  if (!Ends(NewOf(map, e0), &s, &e)) return TW_E_FAIL;
  // The range takes geometry only: the ends go onto face A's surface.
  int surfA = 0;
  double f1[3], f2[3];
  if (QZ_FACE_ask_surf(*faceA, &surfA) != QZ_ERROR_no_errors || !surfA ||
      TWSMProjectPointOnEntity(surfA, s.x, s.y, s.z, f1) < 0 || TWSMProjectPointOnEntity(surfA, e.x, e.y, e.z, f2) < 0)
    return TW_E_FAIL;
  const TWPoint3 q1 = Pt(f1), q2 = Pt(f2);
  const int n0 = StraightEdgeThrough(*faceA, q1, q2);
  if (!n0) return 0;
  PointPairsAt(map, e0, n0);
  const TWVector3 d1 = AlongFrom(e0, p);
  TWVector3 d2{}, nS{};
  TWPoint3 t{};
  NewBendLine(d1, q1, q2, &d2, &t);
  if (!TWGetFaceUnitNormal(side, &nS)) return TW_E_FAIL;

  // The refolded piece is brought into the old corner frame for the trims and moved back after.
  const int piece = BodyOf(*faceA);
  bool moved = false;
  TWTmat there{};
  if (!TWMathPointsEqual(p, t)) {
    TWVector3 nT{};
    TWTmat toInverse{};
    if (!piece || !NormalAt(*faceA, t, &nT) || !TWSMCreateFrameToFrameTransform(p, d1, nS, t, d1, nT, &there) ||
        TWMathTmatInverse(there, &toInverse) != 0 || MoveBody(piece, toInverse) != 0)
      return TW_E_FAIL;
    moved = true;
  }

  for (const Corner &corner : corners) {
    TWPoint3 pk{}, pkOther{};
    if (!VertexPoint(corner.vertex, &pk)) return TW_E_FAIL;
    const TWVector3 dk = AlongFrom(e0, pk);
    // The corner's stored vectors are measured in the frame whose first axis runs out past the
    // corner, as the corner was closed; along the bend line they land on the far side of it.
    const TWVector3 out = Scaled(dk, -1);
    TWVector3 u{}, w{};
    TWTmat tk{};
    TWPoint3 c1{}, c2{};
    if (ProjectOnPlane(other, pk, &pkOther) != 0 || !FrameFromWorld(pk, out, nS, &tk) ||
        !Ends(corner.edge, &c1, &c2) ||
        TWSMBringOwnCornerRecordFirst(corner.edge, tk, Diff(TWMathPointsEqual(c1, pk) ? c2 : c1, pk)) != 0 ||
        !TWSMGetCloseCornerVectors(corner.edge, &u, &w))
      return TW_E_FAIL;
    const TWPoint3 a1 = At(pkOther, TWMathTransformVector(tk, u)), a2 = At(pkOther, TWMathTransformVector(tk, w));
    const int ownEdge = OwnCornerEdge(corner.edge);
    TAG_LIST along;
    if (TWSMCollectFacesAlongCornerEdge(base, NewOf(map, corner.edge), &along) < 0) continue;
    const TWDirection3 direction = TWMathMakeDirection(out.x, out.y, out.z);
    const TWSMCornerSectionArgs args{.baseFace = other,
                                     .bend = *faceB,
                                     .bendEnds = &along,
                                     .other = *faceA,
                                     .direction = direction,
                                     .cornerPoint = pkOther,
                                     .p1 = a1,
                                     .p2 = a2,
                                     .thickness = thickness,
                                     .featureType = featureType,
                                     .version = computeVersion};
    TAG_LIST made;
    if (const int status = TWSMRefoldCornerFaces(args, &made); status < 0) return status;
    if (made.valid_count() > 0) {
      TAG_LIST beside;
      if (!Related(made.to_vector().front(), TWFaceClass, &beside)) return TW_E_FAIL;
      for (int f : beside.to_vector()) {
        if (!f || SurfaceClass(f) != QZ_CLASS_cyl) continue;
        if (TWSMFaceContainsPoint(pk.x, pk.y, pk.z, f)) *faceA = f;
        else if (TWSMFaceContainsPoint(pkOther.x, pkOther.y, pkOther.z, f)) *faceB = f;
      }
      base = baseIsA ? *faceA : *faceB;
    }
    if (ownEdge) {
      TWVector3 u3{}, w3{};
      if (!TWSMGetCloseCornerVectors(ownEdge, &u3, &w3)) return TW_E_FAIL;
      const double rho = w3.x / 2;
      const TWSMRefoldCornerBodyArgs bodyArgs{.face = side,
                                              .bendEdges = *faceA,
                                              .bend = bend,
                                              .p = pk,
                                              .centre = At(pk, TWMathTransformVector(tk, u3)),
                                              .thickness = thickness,
                                              .radius = rho,
                                              .featureType = featureType,
                                              .version = computeVersion};
      int tool = 0;
      if (const int status = TWSMBuildRefoldCornerBody(bodyArgs, &tool); status < 0) return status;
      CTWScratchBody owned(tool);
      if (TWSMTranslateCornerBodyFaces(tool, Scaled(dk, rho)) < 0) return TW_E_FAIL;
      TAG_LIST toolFaces;
      if (const int status = TWSMBooleanAndCollectToolFaces(BodyOf(*faceA), owned.Release(), 0, &toolFaces, 1);
          status < 0)
        return status;
    }
  }
  if (const int status = TWSMTransferCloseCornersAroundFace(*faceA, bend, side, 1, map); status < 0) return status;
  if (moved && MoveBody(BodyOf(*faceA), there) != 0) return TW_E_FAIL;
  return 0;
}

int TWSMTransferCloseCornersAroundFace(int newFace, int bend, int sideFace, int forward, TWTagPairArray *map) {
  if (!map || !newFace || !bend || !sideFace) return TW_E_FAIL;
  const int m = map->GetSize();
  TAG_LIST faceEdges;
  if (!Related(newFace, TWEdgeClass, &faceEdges)) return TW_E_FAIL;
  const int nF = faceEdges.count();
  int e = 0;
  if (TWSMFindCommonEdgeOfFaces(sideFace, bend, &e) < 0 || !e) return TW_E_FAIL;
  const int eNew = NewOf(map, e);
  int fNew = 0, f = 0;
  if (!eNew || TWSMGetFinOfEdgeOnFace(eNew, newFace, &fNew) != 0 || !fNew || TWSMGetFinOfEdgeOnFace(e, bend, &f) != 0 ||
      !f)
    return TW_E_FAIL;
  const auto step = [](QZ_tag_t fin, bool ahead, QZ_tag_t *to) {
    return ahead ? QZ_FIN_ask_next_in_loop(fin, to) == 0 && *to : QZ_FIN_ask_previous_in_loop(fin, to) == 0 && *to;
  };
  const auto edgeOf = [](QZ_tag_t fin) {
    QZ_tag_t edge = 0;
    return QZ_FIN_ask_edge(fin, &edge) ? 0 : static_cast<int>(edge);
  };
  QZ_tag_t fAfter = 0, fBefore = 0, nAfter = 0, nBefore = 0;
  if (!step(f, true, &fAfter) || !step(f, false, &fBefore) || !step(fNew, true, &nAfter) ||
      !step(fNew, false, &nBefore))
    return TW_E_FAIL;
  const int a = edgeOf(fAfter), b = edgeOf(fBefore);
  const int aNew = edgeOf(nAfter), bNew = edgeOf(nBefore);
  int startOld = e, startNew = eNew;
  QZ_tag_t atBend = f, atNew = fNew;
  bool bendAhead = true;
  const auto carry = [&](int old, int made) {
    const int i = TWPairArrayFindByFirst(map, old);
    if (i >= 0) map->ElementAt(i)->second = made;
    return RoleOf(old) == 0 || TWSMCopyCloseCornerAttribute(old, made);
  };
  if (RoleOf(a)) {
    startOld = a;
    startNew = forward ? aNew : bNew;
    if (!carry(startOld, startNew)) return TW_E_FAIL;
    atBend = fAfter;
    atNew = forward ? nAfter : nBefore;
    bendAhead = false;
  }
  if (RoleOf(b)) {
    startOld = b;
    startNew = forward ? bNew : aNew;
    if (!carry(startOld, startNew)) return TW_E_FAIL;
    if (nF == m) {
      atBend = fBefore;
      atNew = forward ? nBefore : nAfter;
      bendAhead = true;
    }
  }
  for (int guard = 0; guard < 100000; ++guard) {
    QZ_tag_t nextBend = 0, nextNew = 0;
    if (!step(atBend, bendAhead, &nextBend) || !step(atNew, bendAhead == (forward != 0), &nextNew)) return TW_E_FAIL;
    atBend = nextBend;
    atNew = nextNew;
    const int x = edgeOf(atBend), y = edgeOf(atNew);
    if (!x || !y) return TW_E_FAIL;
    if (y == startNew || x == startOld) break;
    if (!carry(x, y)) return TW_E_FAIL;
  }
  if (nF == m + 1) {
    for (int edge : faceEdges.to_vector())
      if (edge && TWPairArrayFindBySecond(map, edge) < 0) {
        map->Add(startOld, edge);
        break;
      }
  }
  return 0;
}
