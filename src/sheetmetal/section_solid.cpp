/*
 * Sweeps a sheet into a solid and sorts its faces into start, end and lateral ones, measures the
 * angles at the ends of a sheet edge, replaces an edge's curve by a straight line, and turns a
 * side face square to its layer face. Squaring first finds the twin layer and its edge on the side
 * face, cuts off what lies beyond the strip between the two edges when the tilt is large, tapers,
 * and then registers the pieces cut off. The cuts rely on the line attachment to give the
 * imprinted edge an exact line.
 */
#include "sheetmetal/section_solid.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/module_values.h"
#include "base/vector_values.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/flange_bind_data.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_sweep.h"
#include "moniker/monikers.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal/sm_queries.h"

namespace {

constexpr double kSquareEnough = 0.001;  // radians off square that a whole side face may turn
constexpr double kTaperTolerance = tw::kKernelFitTolerance;
constexpr int kStripFaceRole = 108;
constexpr int kTaperOptionTokens[] = {18341, 21847, 22431, 23041, 23170, 24120, 24330};
constexpr int kTaperAfterCutToken = 22430;

// Unit tangent of the edge at the vertex, pointing along the edge away from it.
bool TangentAwayFrom(int edge, int vertex, double out[3]) {
  QZ_tag_t v[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, v) || TWGetEdgeTangentAtVertex(edge, vertex, out)) return false;
  // The tangent is taken to run from v[0] to v[1], so it is reversed at the end vertex to point
  // into the edge.
  if (v[0] != vertex) TWNegateXYZ(out, out);
  TWNormaliseVector(out, out);
  return true;
}

// The first edge at the vertex, other than the edge, that bounds the face.
int NeighbourOnFace(int vertex, int edge, int face) {
  TWKernelArray<int> list;
  if (QZ_VERTEX_ask_oriented_edges(vertex, list.count_out(), list.out(), nullptr)) return 0;
  int found = 0;
  for (QZ_tag_t e : list.take())
    if (!found && e != edge && TWSMIsFaceOfEdge(e, face)) found = e;
  return found;
}

// The start and end vertex of the fin in its own direction.
bool FinVertices(int fin, QZ_tag_t *start, QZ_tag_t *end) {
  QZ_tag_t edge = 0, v[2] = {0, 0};
  QZ_logical_t positive = QZ_LOGICAL_true;
  // A fin that is not positive runs against its edge, so its start is the edge's second vertex. An
  // edge without vertices, such as a full circle, fails the final test.
  if (QZ_FIN_ask_edge(fin, &edge) || QZ_FIN_is_positive(fin, &positive) || QZ_EDGE_ask_vertices(edge, v))
    return false;
  *start = positive ? v[0] : v[1];
  *end = positive ? v[1] : v[0];
  return *start && *end;
}

// Splits the face by a straight edge between the two vertices; the new edge in *newEdge.
bool CutFaceBetween(int face, QZ_tag_t from, QZ_tag_t to, int *newEdge) {
  double a[3], b[3];
  if (TWGetVertexPoint(from, a) || TWGetVertexPoint(to, b)) return false;
  const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  QZ_LINE_sf_t sf{};
  double u[3];
  TWNormaliseVector(u, d);
  for (int i = 0; i < 3; ++i) {
    sf.basis_set.location.coord[i] = a[i];
    sf.basis_set.axis.coord[i] = u[i];
  }
  QZ_tag_t line = 0;
  QZ_INTERVAL_t interval{};
  const QZ_VECTOR_t va = {{a[0], a[1], a[2]}}, vb = {{b[0], b[1], b[2]}};
  // The line passes through both points, and its parameters at them limit the imprint to the
  // stretch between the two vertices.
  if (QZ_LINE_create(&sf, &line) || QZ_CURVE_find_vector_interval(line, &va, &vb, &interval)) return false;
  TWKernelArray<int> edges;
  if (QZ_FACE_imprint_curve(face, line, interval.value[0], interval.value[1], edges.count_out(), edges.out(), nullptr,
                            nullptr))
    return false;
  const std::vector<QZ_tag_t> made = edges.take();
  // A line broken by a hole or a notch would imprint several edges; the callers need one edge that
  // separates strip and rest.
  if (made.size() != 1) return false;
  *newEdge = made[0];
  return TWAttachLineToEdge(made[0]) == 0;
}

}  // namespace

int TWSweepSheetToSectionSolid(int owner, int sheetBody, const TWVector3 *direction, double distance,
                               TAG_LIST *startFaces, TAG_LIST *endFaces, int nameFaces, const int *nameValue,
                               int nameValue2, int *lateralCount, int **lateralFaces, int **lateralBases,
                               int *localStatus) {
  if (!direction) return QZ_ERROR_bad_argument;
  const QZ_VECTOR_t path = {{distance * direction->x, distance * direction->y, distance * direction->z}};
  TWKernelArray<int> list;
  int status = QZ_BODY_ask_faces(sheetBody, list.count_out(), list.out());
  if (status) return status;
  // The sweep changes the sheet body itself, so the start faces have to be noted before it.
  const std::vector<QZ_tag_t> starts = list.take();

  int count = 0, check = QZ_local_check_no_c;
  TWKernelArray<QZ_tag_t> laterals, bases;
  status = TW_QZ_BODY_sweep(sheetBody, &path, QZ_LOGICAL_true, &count, laterals.out(), bases.out(), &check);
  // A failed local check becomes an error status even though the sweep itself returned none.
  if (!status && check == QZ_local_check_failed_c) status = TW_SECTION_SWEEP_CHECK_FAILED;

  std::vector<QZ_tag_t> ends;
  if (!status) {
    if ((status = QZ_BODY_ask_faces(sheetBody, list.count_out(), list.out())) == 0) {
      for (QZ_tag_t f : list.take()) {
        const bool isStart = std::find(starts.begin(), starts.end(), f) != starts.end();
        const bool isLateral = std::ranges::count(laterals.span(count), f) > 0;
        // End faces are found by elimination. A sheet of one rectangular face swept along its
        // normal has six faces: one start, four lateral, and the one left over is the end.
        if (!isStart && !isLateral) ends.push_back(f);
      }
    }
  }
  if (!status) {
    // The caller's lists are purged only after success, so a failed sweep leaves their contents
    // alone.
    if (startFaces) {
      startFaces->purge();
      for (QZ_tag_t f : starts) startFaces->add(f);
    }
    if (endFaces) {
      endFaces->purge();
      for (QZ_tag_t f : ends) endFaces->add(f);
    }
  }
  if (!status && nameFaces) {
    const int id = nameValue ? *nameValue : 0;
    if (count > 0) status = KrMSetLateralFaceAttributes(owner, count, laterals.get(), bases.get(), id);
    // Of several start or end faces just the first is named, and a failed naming step skips those
    // after it.
    if (!status && !starts.empty()) status = KrMSetBottomCapAttribute(owner, starts[0], nameValue2, sheetBody);
    if (!status && !ends.empty()) status = KrMSetTopCapAttribute(owner, ends[0], nameValue2, sheetBody);
  }
  if (!status) TW_BODY_save_to_file(sheetBody, "SecSolid");

  if (lateralCount) *lateralCount = count;
  // Release hands the arrays to the caller, who then owns them. This happens after a failure too,
  // so the outputs need clearing up whatever the status.
  if (lateralFaces) *lateralFaces = laterals.release();
  if (lateralBases) *lateralBases = bases.release();
  if (localStatus) *localStatus = check;
  return status;
}

// The angles are in radians from 0 to pi, between the edge and its neighbour on the sheet face,
// both pointing away from the shared vertex. A rectangle's corner gives pi/2 and a straight
// continuation gives pi. A reflex corner of 270 degrees gives pi/2 as well, since acos cannot tell
// the side. The start angle may already be written when the end fails.
int TWSMGetEdgeEndAngles(int edge, double *angleAtStart, double *angleAtEnd) {
  int face = 0;
  QZ_tag_t v[2] = {0, 0};
  if (!angleAtStart || !angleAtEnd || !TWSMGetSheetFaceOfEdge(edge, &face) || !face || QZ_EDGE_ask_vertices(edge, v) ||
      !v[0] || !v[1])
    return 0;
  double *out[2] = {angleAtStart, angleAtEnd};
  for (int k = 0; k < 2; ++k) {
    const int neighbour = NeighbourOnFace(v[k], edge, face);
    double along[3], away[3];
    if (!neighbour || !TangentAwayFrom(edge, v[k], along) || !TangentAwayFrom(neighbour, v[k], away)) return 0;
    // Rounding can push the product of two unit vectors slightly past 1, where acos would give
    // NaN.
    const double dot = std::clamp(along[0] * away[0] + along[1] * away[1] + along[2] * away[2], -1.0, 1.0);
    *out[k] = std::acos(dot);
  }
  return 1;
}

int TWAttachLineToEdge(int edge) {
  QZ_tag_t v[2] = {0, 0};
  int err = QZ_EDGE_ask_vertices(edge, v);
  if (err) return err;
  double a[3], b[3];
  if ((err = TWGetVertexPoint(v[0], a)) || (err = TWGetVertexPoint(v[1], b))) return err;
  const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  // Ends that coincide, as on a closed edge, give no direction for a line.
  if (TWVectorLength(d) <= tw::kLinearTolerance) return QZ_ERROR_bad_argument;
  double u[3];
  TWNormaliseVector(u, d);
  QZ_LINE_sf_t sf{};
  for (int i = 0; i < 3; ++i) {
    sf.basis_set.location.coord[i] = a[i];
    sf.basis_set.axis.coord[i] = u[i];
  }
  QZ_tag_t line = 0;
  if ((err = QZ_LINE_create(&sf, &line))) return err;
  err = QZ_EDGE_attach_curves(1, &edge, &line);
  // A line that could not be attached belongs to no edge, so it is deleted here.
  if (err) TWDeleteScratch(line);
  return err;
}

bool TWSMSquareSideFaceByTaper(int body, int sideFace, int edge, int firstNamingTag, int secondNamingTag) {
  if (!body || !sideFace || !edge) return false;
  const int layerFace = TWSMGetOtherFaceOfEdge(edge, sideFace);
  if (!layerFace) return false;
  TAG_LIST twins;
  // Exactly one opposite layer face, and below one edge shared with it, are required; otherwise
  // the strip between the layers is not defined. These exits come before the body is changed.
  if (TWSMGetOtherLayerFaces(layerFace, &twins).GetStatus() || twins.valid_count() != 1) return false;
  twins.reset();
  const int twin = twins.next();
  TWKernelArray<int> list;
  if (QZ_FACE_find_edges_common(twin, sideFace, list.count_out(), list.out())) return false;
  const std::vector<QZ_tag_t> common = list.take();
  if (common.size() != 1) return false;
  const int twinEdge = common[0];

  double nF[3], nG[3];
  if (!TWGetFaceNormalAtPoint(sideFace, nullptr, nF) || !TWGetFaceNormalAtPoint(layerFace, nullptr, nG)) return false;
  const double dot = nF[0] * nG[0] + nF[1] * nG[1] + nF[2] * nG[2];
  // The normals are already perpendicular within the tolerance, so the face counts as square and
  // stays untouched.
  if (std::fabs(dot) < tw::kLinearTolerance) return true;

  int face = sideFace;
  std::vector<int> cutEdges;
  // The angle between the normals is compared with a right angle. A dot product of 0.0005 is about
  // 0.0005 radians off and the whole face is tapered; 0.01 is over the limit and the strip is cut
  // free first.
  if (std::fabs(std::acos(std::clamp(dot, -1.0, 1.0)) - tw::kPi / 2) > kSquareEnough) {
    // Only the strip between the layers turns: the rest of the side face is cut off first.
    int f1 = 0, f2 = 0;
    if (TWSMGetFinOfEdgeOnFace(edge, face, &f1) || TWSMGetFinOfEdgeOnFace(twinEdge, face, &f2)) return false;
    QZ_tag_t afterF1 = 0, beforeF2 = 0, beforeF1 = 0, afterF2 = 0;
    if (QZ_FIN_ask_next_in_loop(f1, &afterF1) || QZ_FIN_ask_previous_in_loop(f2, &beforeF2) ||
        QZ_FIN_ask_previous_in_loop(f1, &beforeF1) || QZ_FIN_ask_next_in_loop(f2, &afterF2))
      return false;
    QZ_tag_t s1 = 0, e1 = 0, s2 = 0, e2 = 0;
    if (!FinVertices(f1, &s1, &e1) || !FinVertices(f2, &s2, &e2)) return false;
    // The loop runs along f1, over one end to f2, and back over the other end. If a single edge
    // joins the end of f1 to the start of f2, the strip is already bounded there; with two or more
    // edges between them a cut from e1 to s2 closes it.
    if (afterF1 != beforeF2) {
      int cut = 0;
      if (!CutFaceBetween(face, e1, s2, &cut)) return false;
      cutEdges.push_back(cut);
    }
    if (afterF2 != beforeF1) {
      // The first cut may have split the face, so the part that still touches the edge is looked
      // up again before the second cut, and once more after it.
      face = TWSMGetOtherFaceOfEdge(edge, layerFace);
      int cut = 0;
      if (!face || !CutFaceBetween(face, e2, s1, &cut)) return false;
      cutEdges.push_back(cut);
    }
    face = TWSMGetOtherFaceOfEdge(edge, layerFace);
    if (!face) return false;
  }

  QZ_FACE_taper_o_t options{};
  options.o_t_version = 9;
  std::copy(std::begin(kTaperOptionTokens), std::end(kTaperOptionTokens), options.words);
  // After a cut the third option word is exchanged; the other six stay as in the table.
  if (!cutEdges.empty()) options.words[2] = kTaperAfterCutToken;
  double unitG[3];
  TWNormaliseVector(unitG, nG);
  const QZ_VECTOR_t direction = {{unitG[0], unitG[1], unitG[2]}};
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
  const QZ_tag_t reference = edge;
  const QZ_tag_t faces[1] = {face};
  // The angle 0.0 is measured against the layer face's normal, so the tapered face ends up
  // parallel to that normal while the reference edge stays in place.
  const int err = QZ_FACE_taper(1, faces, &reference, &direction, 0.0, kTaperTolerance, &options, nullptr, results.Out());
  const int local = results->status;
  if (err || (local != QZ_local_status_ok_c && local != QZ_local_status_nocheck_c)) return false;

  for (int cut : cutEdges) {
    // Across a cut edge lies the part of the side face that did not turn. It is registered with
    // the naming tags, unless the edge no longer has a different face on its other side.
    const int piece = TWSMGetOtherFaceOfEdge(cut, face);
    if (piece && piece != face &&
        KrMRegisterFlangeBindData(piece, secondNamingTag, body, 1, 1, kStripFaceRole, firstNamingTag, 0, 0))
      return false;
  }
  TW_BODY_save_to_file(body, "taper_result");
  return true;
}
