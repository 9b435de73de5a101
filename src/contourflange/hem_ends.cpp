/*
 * Works on the ends of a hem in three separate operations: cutting a relief where an end meets
 * neighbouring sheet metal or an inside corner, moving the side faces by the setback, and turning
 * the end faces beside the fold. The relief starts as a flat profile at the end vertex and is
 * thickened to a solid, which is subtracted at once; in sync mode tool bodies go back to the
 * caller instead. Cutting and offsetting can remake the chain's end vertices, so both write the
 * live vertex through the caller's pointer, and later steps have to read it from there. The
 * turning finds the fold by its bend attribute, which must already be set.
 */
#include "contourflange/hem_ends.h"

#include <qz/qz.h>
#include <qz/qz_boolean.h>
#include <qz/qz_local.h>
#include <qz/qz_sweep.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "contourflange/hem_relief_edges.h"
#include "flange/bend_relief_wire.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/model_checks.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "base/part_outcome.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/flange_bind_data.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/sm_distances.h"
#include "sheetmetal/sync_mode.h"
#include "unfold/sheet_thicken.h"

namespace {

constexpr double kReliefMargin = tw::kMinLengthFactor * tw::kLinearTolerance;  // 2e-6, the sliver at the end
constexpr double kMoldSquareness = 0.1;  // |cos| of a mold edge still taken as square to the chain
constexpr int kConvexitySmooth = 1, kConvexityConcave = 3;
constexpr int kSideFaceKind = 1, kSideFaceVariant = 2;
constexpr int kReliefSegmentCode = 801;

TWVector3 V(const double d[3]) { return TWVector3{d[0], d[1], d[2]}; }
TWPoint3 P(const double d[3]) { return TWPoint3{d[0], d[1], d[2]}; }
// A zero vector comes back unchanged instead of being divided by zero, so its dot products are 0.
TWVector3 Unit(const TWVector3 &v) {
  const double n = TWMathLength(v);
  return n > 0 ? TWVector3{v.x / n, v.y / n, v.z / n} : v;
}
TWPoint3 Along(const TWPoint3 &p, const TWVector3 &v, double s) {
  return TWPoint3{p.x + s * v.x, p.y + s * v.y, p.z + s * v.z};
}

bool IsBend(int face) { return face && TWSMHasSMBendAttribute(face, nullptr); }

// 0 also stands for a failed query, and the sync branch of the relief refuses it.
int OtherVertex(int edge, int vertex) {
  QZ_tag_t ends[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, ends) != QZ_ERROR_no_errors) return 0;
  return ends[0] == vertex ? ends[1] : ends[0];
}

// What the chain's end runs into: a neighbouring layer face or bend, or an inside corner.
struct EndSurroundings {
  // Either one calls for a relief; corner also shortens its reach when a relief type is chosen.
  bool neighbour = false, corner = false;
};

// The edge's unit direction leaving the vertex.
int DirectionAway(int edge, int vertex, TWVector3 *t) {
  double d[3];
  if (TWSMGetEdgeTangentAwayFromVertex(edge, vertex, d) != 0) return TW_E_FAIL;
  *t = Unit(V(d));
  return TW_OK;
}

// Sorts the edges at the vertex into those of the side face and the others. On the side face, an
// edge on another layer face means a neighbour, and an edge off the layers is judged by its
// convexity. Away from the side face only an edge on a bend counts.
int ReadSurroundings(int endEdge, int vertex, int layer, int side, EndSurroundings *out) {
  TAG_LIST edges;
  if (!query_topology(vertex, TWEdgeClass, &edges)) return TW_E_FAIL;
  for (int e : edges.to_vector()) {
    if (!e || e == endEdge || TWSMIsMoldEdge(e)) continue;
    const int eLayer = TWSMGetLayerFaceOfEdge(e);
    if (TWSMEntityHasFace(e, side)) {
      if (eLayer) {
        // Where the side face still borders the chain's own layer face, the edge merely carries
        // the end edge on and decides nothing.
        if (eLayer != layer) out->neighbour = true;
        continue;
      }
      int kind = 0;
      if (TWFindEdgeConvexity(e, &kind) != 0) return TW_E_FAIL;
      if (kind == kConvexityConcave) {
        out->corner = true;
      } else if (kind == kConvexitySmooth) {
        const int across = TWSMGetOtherFaceOfEdge(e, side);
        TAG_LIST around;
        if (!across || !query_topology(across, TWEdgeClass, &around)) return TW_E_FAIL;
        // Past a smooth edge the side face runs on into the face across, whose first edge on a
        // layer face decides alone: it is a corner when the chain's layer face is planar and the
        // layer face found there is no bend.
        for (int a : around.to_vector()) {
          if (!a || a == endEdge) continue;
          const int aLayer = TWSMGetLayerFaceOfEdge(a);
          if (!aLayer) continue;
          out->corner = TWVYIsPlanar(layer) && !IsBend(aLayer);
          break;
        }
      }
      continue;
    }
    if (IsBend(eLayer)) out->neighbour = true;
  }
  return TW_OK;
}

int NormalAt(int face, const double at[3], TWVector3 *n) {
  double d[3];
  if (!TWGetFaceNormalAtPoint(face, at, d)) return TW_E_FAIL;
  *n = Unit(V(d));
  return TW_OK;
}

}  // namespace

// Each mold edge at the vertex has to leave it nearly square to the end edge. The cosine is taken
// without its sign, so either side of square is treated alike: 85 degrees gives 0.087 and passes,
// 80 degrees gives 0.174 and fails.
int TWSMCheckHemEndMoldEdges(int endEdge, int vertex) {
  TWVector3 t{};
  if (DirectionAway(endEdge, vertex, &t) != TW_OK) return TW_E_FAIL;
  TAG_LIST edges;
  if (!query_topology(vertex, TWEdgeClass, &edges)) return TW_E_FAIL;
  for (int e : edges.to_vector()) {
    if (!e || e == endEdge || !TWSMIsMoldEdge(e)) continue;
    TWVector3 d{};
    if (DirectionAway(e, vertex, &d) != TW_OK || std::fabs(TWDot(t, d)) > kMoldSquareness) return TW_E_FAIL;
  }
  return TW_OK;
}

// Gives 0 without cutting when there is no end vertex or nothing stands in the way there. The
// point, direction and normals at the end are read before the body is cut, since the cut may
// replace the vertex they come from.
int TWSMCutHemChainEndRelief(const TWSMHemEndReliefRequest &r) {
  if (!r.endVertex || !*r.endVertex) return TW_OK;
  const int vertex = *r.endVertex;
  TWVector3 t{};
  if (DirectionAway(r.endEdge, vertex, &t) != TW_OK) return TW_E_FAIL;
  // L is the layer face along the end edge and O the face across that edge. The profile is set
  // back from O, and the tool is as thick as the distance from L to its twin.
  const int L = TWSMGetLayerFaceOfEdge(r.endEdge);
  const int O = L ? TWSMGetOtherFaceOfEdge(r.endEdge, L) : 0;
  QZ_tag_t body = 0;
  if (!O || QZ_FACE_ask_body(L, &body) != QZ_ERROR_no_errors || !body) return TW_E_FAIL;
  if (const int st = TWSMCheckHemEndMoldEdges(r.endEdge, vertex); st != 0) return st;
  EndSurroundings around;
  if (const int st = ReadSurroundings(r.endEdge, vertex, L, O, &around); st != 0) return st;
  if (!around.neighbour && !around.corner) return TW_OK;

  int twin = 0;
  if (const int st = TWSMFindCorrespondingFaceOnOtherLayer(L, &twin); st != 0) return st;
  if (!twin) return TW_E_FAIL;
  const double T = TWGetMinimumDistance(L, twin);
  double p[3];
  if (TWGetVertexPoint(vertex, p) != 0) return TW_E_FAIL;
  TWVector3 nL{}, nO{};
  if (NormalAt(L, p, &nL) != 0 || NormalAt(O, p, &nO) != 0) return TW_E_FAIL;

  // At an inside corner a real relief stops at the setback; otherwise a sliver reaches past it.
  const bool atCorner = r.reliefType != kTWSMOptionNone && around.corner;
  // With a setback of 0.001, Q lies 0.001 from the vertex against O's normal at a corner with a
  // real relief, and 0.001002 in the other cases. Q also sits 2e-6 in from the vertex along the
  // end edge.
  const double v = atCorner ? r.setback : kReliefMargin + r.setback;
  const TWPoint3 Q = Along(Along(P(p), nO, -v), t, kReliefMargin);
  CTWScratchBody sheet;
  if (const int st = TWSMCreateBendReliefProfileSheet(r.endEdge, P(p), Q, t, atCorner ? 0 : 1, T, r.reliefType,
                                                      r.reliefWidth, r.reliefDepth, sheet.Out());
      st < 0)
    return st;
  TAG_LIST sheetFaces;
  if (!query_topology(sheet.Get(), TWFaceClass, &sheetFaces) || sheetFaces.count() == 0) return TW_E_FAIL;
  // The sheet is made to face the way L does, so the side the thickening takes does not depend on
  // how the profile was built.
  TWVector3 nS{};
  if (NormalAt(sheetFaces[0], p, &nS) != 0) return TW_E_FAIL;
  if (TWDot(nS, nL) < 0 && QZ_BODY_reverse_orientation(sheet.Get()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  int firstFace = 0, oppositeFace = 0;
  PartOutcome thickened;
  if (!TWSMThickenSheetToSolid(&thickened, sheet.InPlace(), T, r.featureType, r.computeVersion, &firstFace,
                               &oppositeFace)
           .Success())
    return TW_E_FAIL;
  TAG_LIST caps1, caps2;
  caps1.add(firstFace);
  caps2.add(oppositeFace);
  // t points from the vertex into the end edge, so W lies one thickness along the edge at the
  // start and one thickness beyond it at the other end.
  const TWPoint3 W = Along(P(p), t, r.startFlag ? T : -T);
  const TWSMReliefEdgeRecord record{.relief = sheet.Get(),
                                    .P1 = P(p),
                                    .P2 = W,
                                    .referenceFace = O,
                                    .caps1 = &caps1,
                                    .caps2 = &caps2,
                                    .namingContext = r.namingContext,
                                    .body = static_cast<int>(body),
                                    .kind = 1,
                                    .variant = 2,
                                    .segmentCode = kReliefSegmentCode,
                                    .segmentFlag = 1,
                                    .endEdge = r.endEdge,
                                    .reliefVersion = 8,
                                    .endSwapFlag = 0};
  // This has to precede the subtraction, while the relief is still a body of its own and the end
  // edge and O are uncut.
  if (const int st = TWSMTrimBendReliefEdges(record); st < 0) return st;

  if (!TWSMIsSyncMode()) {
    const int version = TWGetBooleanVersionForFeature(&r.featureType, &r.computeVersion, 0);
    int target = static_cast<int>(body);
    if (TW_BODY_boolean(sheet.InPlace(), &target, QZ_boolean_subtract_c, nullptr, version, nullptr) != 0)
      return TW_E_FAIL;
    // The cut may shorten the end edge and give it a new vertex, so the end is found again by
    // direction. On a straight edge the tangent leaving the same end has a dot product of 1 with
    // t, a difference of 0; the far end gives -1 and a difference of 2. The closer end is written
    // back, and a tie goes to ends[1].
    QZ_tag_t ends[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(r.endEdge, ends) != QZ_ERROR_no_errors || !ends[0] || !ends[1]) return TW_E_FAIL;
    double u1[3], u2[3];
    if (TWSMGetEdgeTangentAwayFromVertex(r.endEdge, ends[0], u1) != 0 ||
        TWSMGetEdgeTangentAwayFromVertex(r.endEdge, ends[1], u2) != 0)
      return TW_E_FAIL;
    *r.endVertex = std::fabs(1 - TWDot(t, V(u2))) <= std::fabs(1 - TWDot(t, V(u1))) ? ends[1] : ends[0];
    return TW_OK;
  }

  // Without history the tools are handed back and cut after the flange is built.
  if (!r.reliefBodies) return TW_E_FAIL;
  *r.reliefBodies = TAG_LIST();
  // The wire takes a point at both ends of the edge, so the far end needs one too. It is set back
  // from O by the setback alone; the 2e-6 margin is applied only along the edge.
  const int V2 = OtherVertex(r.endEdge, vertex);
  double t2[3], p2[3];
  if (!V2 || TWSMGetEdgeTangentAwayFromVertex(r.endEdge, V2, t2) != 0 || TWGetVertexPoint(V2, p2) != 0)
    return TW_E_FAIL;
  TWVector3 nO2{}, nL2{};
  if (NormalAt(O, p2, &nO2) != 0 || NormalAt(L, p2, &nL2) != 0) return TW_E_FAIL;
  const TWPoint3 Q2 = Along(Along(P(p2), nO2, -r.setback), Unit(V(t2)), kReliefMargin);
  // The start end comes first, whichever end is being relieved. Status 1 goes with Q, the relieved
  // end, and 0 with the far one: 1 and 0 at the start, 0 and 1 at the other end.
  const TWPoint3 first = r.startFlag ? Q : Q2, second = r.startFlag ? Q2 : Q;
  TWPoint3 P1 = first, P2 = second;
  int status1 = r.startFlag ? 1 : 0, status2 = r.startFlag ? 0 : 1;
  TAG_LIST scratch;
  const int st = TWSMCreateBendReliefWire(TWSMBendReliefWireRequest{.body = static_cast<int>(body),
                                                                    .referenceFace = O,
                                                                    .baseFace = L,
                                                                    .P1 = &P1,
                                                                    .P2 = &P2,
                                                                    .thickness = T,
                                                                    .status1 = &status1,
                                                                    .status2 = &status2,
                                                                    .reliefType = r.reliefType,
                                                                    .width = r.reliefWidth,
                                                                    .depth = r.reliefDepth,
                                                                    .kind = 1,
                                                                    .variant = 2,
                                                                    .reliefs = r.reliefBodies,
                                                                    .discards = &scratch,
                                                                    .bendAngle = tw::kPi,
                                                                    .firstNamingTag = r.namingContext,
                                                                    .endReference1 = kReliefSegmentCode,
                                                                    .endReference2 = 1,
                                                                    .featureType = r.featureType,
                                                                    .computeVersion = r.computeVersion,
                                                                    .reliefVersion = static_cast<int>(r.computeVersion),
                                                                    .reachFlag = 1,
                                                                    .sourceEntity = r.endEdge,
                                                                    .extendFlag = 1});
  // The discards are deleted before the status is looked at, so a failed wire does not leave them
  // behind.
  for (int s : scratch.to_vector()) TWDeleteScratch(s);
  return st < 0 ? st : TW_OK;
}

// Moves all side faces in one kernel call, then renews the caller's end vertices and registers
// each surviving face under its end of the chain. An empty list changes nothing and is no error.
// Either vertex pointer may be null and is then not renewed.
int TWSMOffsetHemSideFaces(const TAG_LIST &sideFaces, double setback, int startEdge, int endEdge, int *startVertex,
                           int *endVertex, int namingContext) {
  if (sideFaces.count() == 0) return TW_OK;
  const std::vector<int> faces = sideFaces.to_vector();
  // The offset runs against the face normals: a setback of 0.002 becomes -0.002 and takes that
  // much off the hem at each listed face.
  const std::vector<double> offsets(faces.size(), -setback);
  QZ_FACE_offset_o_t options{};
  options.o_t_version = 10;
  options.check_fa_fa = QZ_check_fa_fa_yes_c;
  options.offset_step = 22150;
  options.self_int = 22311;
  options.update = 24140;
  options.allow_disjoint = 22640;
  options.tracking_style = 24120;
  options.blend_style = 24280;
  options.report = 24320;
  options.version_token = 24330;
  options.flag = 1;
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
  std::vector<QZ_tag_t> tags(faces.begin(), faces.end());
  // The return value alone is not enough: the operation can come back normally and still report a
  // failure in its results, so their status is checked as well.
  if (TW_QZ_FACE_offset_2(static_cast<int>(tags.size()), tags.data(), offsets.data(), tw::kLinearTolerance, &options,
                          tracking.Out(), results.Out()) != 0 ||
      (results->status != QZ_local_status_ok_c && results->status != QZ_local_status_nocheck_c))
    return TW_E_FAIL;
  // The offset keeps the faces' tags; the chain's ends may have been re-made.
  for (int face : faces) {
    // A face the offset has removed is passed over without an error. The vertices are renewed
    // below this point, so if no face survives they keep their old tags.
    QZ_class_t klass = 0;
    if (QZ_ENTITY_ask_class(face, &klass) != QZ_ERROR_no_errors || klass != QZ_CLASS_face) continue;
    QZ_tag_t ends[2] = {0, 0};
    QZ_logical_t alive = 0;
    // A dead start vertex is replaced by ends[0] of the start edge and a dead end vertex by
    // ends[1] of the end edge, so these edges have to run in the direction of the chain. This
    // comes before the start test below, which needs a live vertex.
    if (startVertex && (QZ_ENTITY_is(*startVertex, &alive) != QZ_ERROR_no_errors || !alive)) {
      if (QZ_EDGE_ask_vertices(startEdge, ends) != QZ_ERROR_no_errors) return TW_E_FAIL;
      *startVertex = ends[0];
    }
    if (endVertex && (QZ_ENTITY_is(*endVertex, &alive) != QZ_ERROR_no_errors || !alive)) {
      if (QZ_EDGE_ask_vertices(endEdge, ends) != QZ_ERROR_no_errors) return TW_E_FAIL;
      *endVertex = ends[1];
    }
    // A face touching the start vertex is bound to the start edge, even if it touches the end
    // vertex too. The others go to the end edge, as do all faces when no start vertex is given.
    const bool atStart = startVertex && *startVertex && TWSMEntityHasFace(*startVertex, face);
    QZ_tag_t body = 0;
    if (QZ_FACE_ask_body(face, &body) != QZ_ERROR_no_errors ||
        KrMRegisterNewBRBindData(face, atStart ? startEdge : endEdge, static_cast<int>(body), kSideFaceKind,
                                 kSideFaceVariant, atStart ? kTWSMHemStartSideFace : kTWSMHemOtherSideFace, 0,
                                 namingContext, 0, 0) < 0)
      return TW_E_FAIL;
  }
  return TW_OK;
}

namespace {

// The turning of the end faces lets this kernel status through as success.
constexpr int kFacesUnmovedAccepted = 5034;

QZ_VECTOR_t K(const TWVector3 &v) { return QZ_VECTOR_t{{v.x, v.y, v.z}}; }
QZ_VECTOR_t K(const double p[3]) { return QZ_VECTOR_t{{p[0], p[1], p[2]}}; }

// The end face at a vertex of the hem's fold: the first face there that is neither a bend nor a
// sheet-metal face, nor the fold or its flat face.
int EndFaceAt(int vertex, int fold, int flat) {
  TAG_LIST faces;
  // A failed query looks like a vertex without an end face, and the trimming skips the vertex in
  // both cases.
  if (!query_topology(vertex, TWFaceClass, &faces)) return 0;
  for (int f : faces.to_vector())
    if (f && f != fold && f != flat && !IsBend(f) && !TWSMHasSMFaceAttribute(f, nullptr)) return f;
  return 0;
}

// Splits the end face along the line through the vertex against the flat face's normal and
// gives the piece beside the flat face; 0x80004005 unless exactly one edge and one face result.
int SplitEndFace(int endFace, int flat, const double at[3], const TWVector3 &n, double thickness, int *piece) {
  // n has unit length, so the line's parameters are lengths, and the range from -thickness to
  // thickness reaches across the sheet whichever way it lies from the vertex.
  QZ_LINE_sf_t sf{};
  sf.basis_set.location = K(at);
  sf.basis_set.axis = K(TWVector3{-n.x, -n.y, -n.z});
  CTWScratchEntity line;
  if (QZ_LINE_create(&sf, line.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  TWKernelArray<QZ_tag_t> newEdges, newFaces;
  if (TW_QZ_FACE_imprint_curve(endFace, line.Get(), -thickness, thickness, newEdges.count_out(), newEdges.out(),
                               newFaces.count_out(), newFaces.out()) != 0 ||
      newEdges.count() != 1 || newFaces.count() != 1)
    return TW_E_FAIL;
  // One piece keeps the old tag and the other gets a new one. Which of them borders the flat face
  // is not known beforehand, so both are tried.
  for (QZ_tag_t f : {static_cast<QZ_tag_t>(endFace), newFaces[0]}) {
    int common = 0;
    if (TWSMFindCommonEdgeOfFaces(f, flat, &common) == TW_OK && common) {
      *piece = f;
      return TW_OK;
    }
  }
  return TW_E_FAIL;
}

// Finds the fold at the hem edge, goes to the faces across the fold's other straight edges and
// turns the end face at both vertices of each such edge. Without a bend at the hem edge or at the
// straight edges connected to it, the result is 0 and nothing changes. A failure part way does not
// turn back the ends already done.
int TrimHemEnds(int layerFace, int hemEdge, double endValue, bool split) {
  int edge = hemEdge;
  int fold = TWSMGetOtherFaceOfEdge(edge, layerFace);
  // When the face across the hem edge is no bend, the first connected straight edge with a bend
  // across it stands in. edge changes together with fold, because the loop below uses it to leave
  // out the side of the fold it started from.
  if (!IsBend(fold)) {
    TAG_LIST linked;
    if (TWSMCollectConnectedLinearEdges(hemEdge, &linked) != 0) return TW_E_FAIL;
    for (int e : linked.to_vector()) {
      const int across = e ? TWSMGetOtherFaceOfEdge(e, layerFace) : 0;
      if (!IsBend(across)) continue;
      edge = e;
      fold = across;
      break;
    }
  }
  if (!IsBend(fold)) return TW_OK;
  TAG_LIST foldEdges;
  if (!query_topology(fold, TWEdgeClass, &foldEdges)) return TW_E_FAIL;
  for (int A : foldEdges.to_vector()) {
    if (!A || A == edge || !TWVYIsLinearEdge(A)) continue;
    const int C = TWSMGetOtherFaceOfEdge(A, fold);
    int twin = 0;
    // A missing counterpart is an error here and not a reason to skip the edge, since the split
    // needs the sheet's thickness.
    if (!C || TWSMFindCorrespondingFaceOnOtherLayer(C, &twin) != 0 || !twin) return TW_E_FAIL;
    const double thickness = TWGetMinimumDistance(C, twin);
    QZ_tag_t ends[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(A, ends) != QZ_ERROR_no_errors) return TW_E_FAIL;
    for (QZ_tag_t vertex : ends) {
      if (!vertex) continue;
      double at[3];
      if (TWGetVertexPoint(vertex, at) != 0) return TW_E_FAIL;
      TWVector3 n{};
      if (NormalAt(C, at, &n) != 0) return TW_E_FAIL;
      const int H = EndFaceAt(vertex, fold, C);
      if (!H) continue;
      TWVector3 nH{};
      if (NormalAt(H, at, &nH) != 0) return TW_E_FAIL;
      // F is the face to be turned: the piece of H beside the flat face after a split, otherwise
      // the whole of H.
      int F = H;
      if (split && SplitEndFace(H, C, at, n, thickness, &F) != 0) return TW_E_FAIL;
      int common = 0;
      double d[3];
      if (TWSMFindCommonEdgeOfFaces(C, F, &common) != TW_OK || TWSMGetEdgeTangentAwayFromVertex(common, vertex, d) != 0)
        return TW_E_FAIL;
      // The axis passes through the vertex, square to the end face's normal and to the edge that F
      // shares with the flat face, so the turned surface still goes through the vertex.
      const TWVector3 axis = Unit(TWCross(nH, V(d)));
      const double angle = TWDot(axis, n) > 0 ? -endValue : endValue;
      const QZ_VECTOR_t position = K(at), kAxis = K(axis);
      CTWScratchEntity turn;
      if (QZ_TRANSF_create_rotation(&position, &kAxis, angle, turn.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
      const QZ_tag_t faces[1] = {static_cast<QZ_tag_t>(F)}, transforms[1] = {turn.Get()};
      const QZ_error_t err = QZ_FACE_transform(1, faces, transforms, tw::kLinearTolerance, 1);
      if (err != QZ_ERROR_no_errors && err != kFacesUnmovedAccepted) return TW_E_FAIL;
    }
  }
  return TW_OK;
}

}  // namespace

// Splits each end face first, so only the piece beside the flat face turns and the rest keeps its
// surface.
int TWSMTrimHemEnds(int, int layerFace, int hemEdge, double endValue) {
  return TrimHemEnds(layerFace, hemEdge, endValue, true);
}

// Turns each end face as a whole, without imprinting a new edge on it.
int TWSMTrimHemEndsSync(int, int layerFace, int hemEdge, double endValue) {
  return TrimHemEnds(layerFace, hemEdge, endValue, false);
}
