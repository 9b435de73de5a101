#include "unfold/bend_cut.h"

#include <qz/qz.h>

#include <algorithm>
#include <cfloat>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/vector_values.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "unfold/bend_edge_treatments.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/model_checks.h"
#include "moniker/fab_accessors.h"
#include "moniker/related_layer.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/plane_face_queries.h"
#include "sheetmetal/sm_id_array.h"
#include "unfold/bend_line_slicers.h"
#include "sheetmetal/other_layer_faces.h"

int TWSMFallbackImprintDone = 0;

namespace {

double Distance(const double *a, const double *b) { return TWDistanceBetweenPoints(a[0], a[1], a[2], b[0], b[1], b[2]); }

// The faces of the bend's body with the bend's id (layer 1) and with its other-layer id.
int BendFacesIn(int body, int bend, TAG_LIST *layer1, TAG_LIST *layer2) {
  TWSMID id{}, other{};
  int status = TWSMGetSMID(bend, &id);
  if (status < 0) return status;
  status = TWSMGetOtherLayerSMID(bend, &other);
  if (status < 0) return status;
  return TWSMConvertIDtoFace(body, id, layer1) && TWSMConvertIDtoFace(body, other, layer2) ? TW_OK : TW_E_FAIL;
}

// The edges between the other-layer twins of an edge's two faces, kept for the next bend-line
// end while nothing is imprinted (each layer's faces are found by a search of the whole part):
// an edge among the same-layer edges found with them has the same twins.
struct OtherLayerEdges {
  TAG_LIST sameLayer, otherLayer;
  bool held = false;
};

bool OtherLayerEdgesOf(int edge, TAG_LIST *edges, OtherLayerEdges *kept) {
  if (kept && kept->held && kept->sameLayer.find(edge) >= 0) {
    *edges = kept->otherLayer;
    return true;
  }
  TAG_LIST sameLayer;
  if (TWSMGetAllRelatedLayerEdges(edge, &sameLayer, edges) < 0) return false;
  if (kept) *kept = OtherLayerEdges{sameLayer, *edges, true};
  return true;
}

void FileImprint(OldEntityToNewEntitiesMap *map, int face, int n, const QZ_tag_t *newFaces) {
  // The map refuses only an empty list, which an imprint that made no face gives.
  if (map && n > 0) (void)AddToOldEntityToNewEntitiesMap(map, face, n, newFaces);
}

}  // namespace

int TWSMDeleteGeometryIfSet(int geometry) {
  if (!geometry) return QZ_ERROR_no_errors;
  QZ_tag_t doomed = geometry;
  return QZ_ENTITY_delete(1, &doomed);
}

int TWSMRepairEdgePrecision(int edge, int *curve) {
  constexpr int kRounds = 3;
  // As tight as the session allows: the edge is remade straight, so it needs no slack.
  constexpr double kRepairPrecision = 5e-9;
  double session = 0;
  if (!curve || QZ_SESSION_ask_precision(&session)) return 0;
  const double tight = std::max(kRepairPrecision, session);
  for (int round = 0; round < kRounds; ++round) {
    double precision = 0;
    int nFins = 0;
    TWKernelArray<QZ_tag_t> fins;
    if (QZ_EDGE_ask_precision(edge, &precision) || QZ_EDGE_ask_fins(edge, &nFins, fins.out())) return 0;
    // Fins hold no geometry of their own here: detaching the edge frees what they would carry.
    QZ_tag_t detached = edge;
    if (QZ_TOPOL_detach_geom(1, &detached) || QZ_EDGE_set_precision(edge, tight, nullptr, nullptr)) return 0;
    if (TWSMStraightenEdge(edge) != TW_OK || QZ_EDGE_ask_curve(edge, curve)) return 0;
    int state = 0, vertices[2] = {0, 0};
    if (QZ_EDGE_reset_precision(edge, &state) || QZ_EDGE_ask_vertices(edge, vertices)) return 0;
    double vertexPrecision[2] = {0, 0};
    for (int i = 0; i < 2; ++i)
      if (QZ_VERTEX_optimise(vertices[i]) || QZ_VERTEX_ask_precision(vertices[i], &vertexPrecision[i])) return 0;
    if (vertexPrecision[0] <= session && vertexPrecision[1] <= session) return 1;
  }
  return 0;
}

int TWSMEdgeHasNoSMFace(int edge) {
  const TWEdgeFaces faces(edge);
  if (!faces.ok() || faces.count() != 2) return 1;
  return !TWSMIsSMFaceOrBend(faces[0]) && !TWSMIsSMFaceOrBend(faces[1]) ? 1 : 0;
}

int TWSMEdgeNotBetweenSMFaces(int edge) {
  const TWEdgeFaces faces(edge);
  if (!faces.ok() || faces.count() != 2) return 1;
  return TWSMIsSMFaceOrBend(faces[0]) && TWSMIsSMFaceOrBend(faces[1]) ? 0 : 1;
}

int TWSMIsBendEdgeVertexToImprint(int vertex) {
  TAG_LIST edges;
  if (!query_topology(vertex, TWEdgeClass, &edges)) return 1;
  const std::vector<int> e = edges.to_vector();
  for (int x : e)
    if (TWSMEdgeHasNoSMFace(x)) return 0;
  if (e.size() < 3) return 0;
  for (int x : e)
    if (TWSMEdgeNotBetweenSMFaces(x)) return 1;
  return 0;
}

int TWSMFindNonSMFaceAtVertex(int vertex, int *face) {
  std::vector<int> faces;
  if (TWAskKernelList(QZ_VERTEX_ask_faces, vertex, &faces) || faces.empty()) return TW_E_FAIL;
  *face = 0;
  for (int f : faces)
    if (!TWSMIsSMFaceOrBend(f)) {
      *face = f;
      break;
    }
  return TW_OK;
}

int TWSMProjectPointOntoFace(double out[3], int face, const double point[3]) {
  // A plane's nearest point is its foot, without the general search.
  if (TWSMGetOrientedPlaneNormal(face, point, out) == TW_OK) return TW_OK;
  QZ_tag_t surface = 0;
  QZ_logical_t orientation = QZ_LOGICAL_true;
  const QZ_VECTOR_t p{{point[0], point[1], point[2]}};
  QZ_range_r_t range{};
  if (QZ_FACE_ask_oriented_surf(face, &surface, &orientation) || !surface ||
      QZ_GEOM_range_vector(surface, &p, nullptr, &range) || range.result != QZ_range_result_found_c)
    return TW_E_FAIL;
  TWAssignXYZ(out, range.end[0].vector.coord);
  return TW_OK;
}

namespace {

int FindOtherLayerVertexNearPoint(int vertex, const double point[3], int *found, OtherLayerEdges *kept) {
  TAG_LIST edges;
  if (!query_topology(vertex, TWEdgeClass, &edges)) return 0;
  int mold = 0;
  for (int e : edges.to_vector())
    if (TWSMIsMoldEdge(e)) {
      mold = e;
      break;
    }
  TAG_LIST other;
  double at[3];
  if (!mold || !OtherLayerEdgesOf(mold, &other, kept) || TWGetVertexPoint(vertex, at)) return 0;
  double best = 4294967295.0;
  *found = 0;
  for (int e : other.to_vector()) {
    QZ_tag_t ends[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(e, ends) || !ends[0] || !ends[1]) return 0;
    for (QZ_tag_t v : ends) {
      double p[3];
      if (TWGetVertexPoint(v, p)) return 0;
      const double d = Distance(p, point);
      if (d < best) {
        best = d;
        *found = v;
      }
    }
  }
  return *found ? 1 : 0;
}

}  // namespace

int TWSMFindOtherLayerVertexNearPoint(int vertex, const double point[3], int *found) {
  return FindOtherLayerVertexNearPoint(vertex, point, found, nullptr);
}

int TWSMImprintBendLineSection(int sideFace, int vertex, const double normal[3], int edge,
                               OldEntityToNewEntitiesMap *map) {
  double p[3];
  QZ_tag_t curve = 0;
  QZ_LINE_sf_t line{};
  if (TWGetVertexPoint(vertex, p) || QZ_EDGE_ask_curve(edge, &curve) || !curve || QZ_LINE_ask(curve, &line))
    return TW_E_FAIL;
  const double *d = line.basis_set.axis.coord;
  double axis[3] = {normal[1] * d[2] - normal[2] * d[1], normal[2] * d[0] - normal[0] * d[2],
                    normal[0] * d[1] - normal[1] * d[0]};
  double reference[3];
  TWNormaliseVector(axis, axis);
  TWNormaliseVector(reference, normal);
  const QZ_PLANE_sf_t sf{{{{p[0], p[1], p[2]}}, {{axis[0], axis[1], axis[2]}}, {{reference[0], reference[1], reference[2]}}}};
  QZ_tag_t plane = 0;
  if (QZ_PLANE_create(&sf, &plane)) return TW_E_FAIL;
  int n = 0;
  TWKernelArray<QZ_tag_t> curves;
  TWKernelArray<QZ_INTERVAL_t> intervals;
  TWKernelArray<int> types;
  const int err = TW_QZ_FACE_intersect_surf(sideFace, plane, nullptr, &n, curves.out(), intervals.out(), types.out());
  TWDeleteScratch(plane);  // only the section was wanted
  if (err) return TW_E_FAIL;
  if (n < 1) return TW_SECTION_PLANE_MISSES;
  int nearest = -1;
  double best = DBL_MAX;
  for (int i = 0; i < n; ++i) {
    for (double t : {intervals[static_cast<std::size_t>(i)].value[0], intervals[static_cast<std::size_t>(i)].value[1]}) {
      QZ_VECTOR_t at{};
      if (QZ_CURVE_eval(curves[static_cast<std::size_t>(i)], t, 0, &at)) continue;
      const double dist = Distance(at.coord, p);
      if (dist < best) {
        best = dist;
        nearest = i;
      }
    }
  }
  int status = TW_E_FAIL;
  if (nearest >= 0) {
    const QZ_INTERVAL_t &range = intervals[static_cast<std::size_t>(nearest)];
    int nFaces = 0;
    TWKernelArray<QZ_tag_t> newFaces;
    if (QZ_FACE_imprint_curve(sideFace, curves[static_cast<std::size_t>(nearest)], range.value[0], range.value[1],
                              nullptr, nullptr, &nFaces, newFaces.out()) == QZ_ERROR_no_errors) {
      FileImprint(map, sideFace, nFaces, newFaces.get());
      status = TW_OK;
    }
  }
  for (int i = 0; i < n; ++i)
    if (i != nearest) TWDeleteScratch(curves[static_cast<std::size_t>(i)]);  // unused sections
  return status;
}

namespace {

// The line across the thickness at a bend-line end (see TWSMImprintLineAtBendEdgeVertex). With
// sectionsOnly, a line that runs straight from the vertex to its twin on the other layer is left
// to the cut that follows, which splits the side face there itself; a line that would not is
// still made by the section.
int ImprintLineAtBendEdgeVertex(int bendFace, int vertex, double thickness, int edge, OldEntityToNewEntitiesMap *map,
                                bool sectionsOnly, OtherLayerEdges *kept) {
  int side = 0;
  if (TWSMFindNonSMFaceAtVertex(vertex, &side) || !side) return TW_E_FAIL;
  double p[3], n[3];
  if (TWGetVertexPoint(vertex, p) || !TWGetFaceNormalAtPoint(bendFace, p, n)) return TW_E_FAIL;
  TWNormaliseVector(n, n);
  const double below[3] = {p[0] - thickness * n[0], p[1] - thickness * n[1], p[2] - thickness * n[2]};
  double pa[3], pb[3], q[3];
  int other = 0;
  if (TWSMProjectPointOntoFace(pa, side, p) || TWSMProjectPointOntoFace(pb, side, below) ||
      !FindOtherLayerVertexNearPoint(vertex, pb, &other, kept) || TWGetVertexPoint(other, q))
    return TW_E_FAIL;
  const auto section = [&]() {
    const int status = TWSMImprintBendLineSection(side, vertex, n, edge, map);
    if (status == TW_OK) TWSMFallbackImprintDone = 1;
    return status;
  };
  const bool straight = Distance(pb, q) <= tw::kLinearTolerance;
  if (straight && sectionsOnly) return TW_OK;
  if (kept) kept->held = false;  // the imprint that follows may split what was kept
  if (!straight) return section();
  double d[3] = {q[0] - pa[0], q[1] - pa[1], q[2] - pa[2]};
  TWNormaliseVector(d, d);
  const QZ_LINE_sf_t sf{{{{pa[0], pa[1], pa[2]}}, {{d[0], d[1], d[2]}}}};
  QZ_tag_t line = 0;
  QZ_INTERVAL_t interval{};
  const QZ_VECTOR_t from{{pa[0], pa[1], pa[2]}}, to{{q[0], q[1], q[2]}};
  if (QZ_LINE_create(&sf, &line) || QZ_CURVE_find_vector_interval(line, &from, &to, &interval)) return TW_E_FAIL;
  int nFaces = 0;
  TWKernelArray<QZ_tag_t> newFaces;
  const int err = QZ_FACE_imprint_curve(side, line, interval.value[0], interval.value[1], nullptr, nullptr, &nFaces,
                                        newFaces.out());
  if (err == QZ_ERROR_no_errors) {
    FileImprint(map, side, nFaces, newFaces.get());
    return TW_OK;
  }
  if (err == 54 || err == QZ_ERROR_not_on_surface) {
    TWSMFallbackImprintDone = 1;
    TWDeleteScratch(line);  // the section replaces the line
    return TWSMImprintBendLineSection(side, vertex, n, edge, map);
  }
  return TW_E_FAIL;
}

int ImprintLinesAtBendEdgeVertices(int bendFace, const TAG_LIST &edges1, const TAG_LIST &edges2, double thickness,
                                   OldEntityToNewEntitiesMap *map, bool sectionsOnly) {
  QZ_tag_t body = 0;
  if (QZ_FACE_ask_body(bendFace, &body)) return TW_E_FAIL;
  OtherLayerEdges kept;
  for (const TAG_LIST *group : {&edges1, &edges2}) {
    for (int e : group->to_vector()) {
      QZ_tag_t ends[2] = {0, 0};
      if (QZ_EDGE_ask_vertices(e, ends)) return TW_E_FAIL;
      for (QZ_tag_t v : ends) {
        if (!v || !TWSMIsBendEdgeVertexToImprint(v)) continue;
        const int status = ImprintLineAtBendEdgeVertex(bendFace, v, thickness, e, map, sectionsOnly, &kept);
        if (status < 0) return status;
      }
    }
  }
  return TW_OK;
}

}  // namespace

int TWSMImprintLineAtBendEdgeVertex(int bendFace, int vertex, double thickness, int edge,
                                    OldEntityToNewEntitiesMap *map) {
  return ImprintLineAtBendEdgeVertex(bendFace, vertex, thickness, edge, map, false, nullptr);
}

int TWSMImprintLinesAtBendEdgeVertices(int bendFace, const TAG_LIST &edges1, const TAG_LIST &edges2,
                                       double thickness, OldEntityToNewEntitiesMap *map) {
  return ImprintLinesAtBendEdgeVertices(bendFace, edges1, edges2, thickness, map, false);
}

PartOutcome TWSMGroupCollinearEdgesOfFace(PartOutcome *outcome, int face, TAG_LIST *neighbours1,
                                          TAG_LIST *neighbours2, TAG_LIST *edges1, TAG_LIST *edges2) {
  TAG_LIST edges;
  if (query_topology(face, TWEdgeClass, &edges)) {
    int reference = 0;
    for (int e : edges.to_vector()) {
      if (!TWVYIsLinearEdge(e)) continue;
      const int across = TWSMGetOtherFaceOfEdge(e, face);
      if (!across) break;
      if (!TWSMIsSMFaceOrBend(across) || edges1->find(e) >= 0 || edges2->find(e) >= 0) continue;
      if (!reference) reference = e;
      const bool first = e == reference || TWSMAreLinearEdgesCollinear(reference, e);
      (first ? edges1 : edges2)->add(e);
      (first ? neighbours1 : neighbours2)->add(across);
    }
  }
  if (outcome) KrMSetOutcome(outcome, TW_OK);
  return KrMSetOutcome(TW_OK);
}

int TWSMCheckBendSideEdges(const TAG_LIST &bendFaces) {
  for (int f : bendFaces.to_vector()) {
    TAG_LIST edges;
    if (!query_topology(f, TWEdgeClass, &edges) || edges.valid_count() == 0) return TW_E_FAIL;
    for (int e : edges.to_vector()) {
      const int across = TWSMGetOtherFaceOfEdge(e, f);
      int kind = 0;
      if (!TWSMIsSMFaceOrBend(across) && TWFindEdgeConvexity(e, &kind)) return TW_E_FAIL;
    }
  }
  return TW_OK;
}

int TWSMBendHasTreatedEdge(const TAG_LIST &bendFaces, int *treated) {
  *treated = 0;
  for (int f : bendFaces.to_vector()) {
    int twin = 0;
    (void)TWSMFindCorrespondingFaceOnOtherLayer(f, &twin);  // without a twin no edge is passed over
    TAG_LIST neighbourEdges;
    const int status = TWSMGetSMNeighbourEdgesOfFace(f, &neighbourEdges);
    if (status < 0) return status;
    int count = 0;
    TWKernelArray<int> edges;
    TWKernelArray<double> distances, angles;
    // A face it cannot analyse has no listed bend edge, and so none treated.
    const bool analysed = TWSMAnalyseFlatFaceBendEdges(f, &count, edges.out(), distances.out(), angles.out()) != 0;
    for (int i = 0; analysed && i < count; ++i) {
      const int e = edges[static_cast<std::size_t>(i)];
      if (distances[static_cast<std::size_t>(i)] < tw::kPointTolerance || TWSMGetOtherFaceOfEdge(e, f) == twin)
        continue;
      if (neighbourEdges.find(e) >= 0) {
        *treated = 1;
        return TW_OK;
      }
    }
  }
  return TW_OK;
}

namespace {

// A face without sheet-metal attributes that meets a bend face smoothly along a straight edge,
// where the bend's other line meets a sheet face, carries the sheet on beyond the bend: a flange
// whose attributes are gone, not a side of the bend. No cut keeps it: the removal heals it away
// with the bend's sides, and a slice leaves it on the bend's own piece, which is set aside; nor
// could a piece without attributes be moved flat. (A bend with no sheet face beside it at all is
// not cut.)
bool RunsIntoSheetWithoutAttributes(const TAG_LIST &bendFaces) {
  bool sheet = false, bare = false;
  for (int f : bendFaces.to_vector()) {
    TAG_LIST edges;
    if (!query_topology(f, TWEdgeClass, &edges)) return false;
    for (int e : edges.to_vector()) {
      const int across = TWSMGetOtherFaceOfEdge(e, f);
      if (!across || !TWSMIsEdgeStraight(e)) continue;
      int kind = TWConvexityUnknown;
      if (TWSMIsSMFaceOrBend(across)) sheet = true;
      else if (TWFindEdgeConvexity(e, &kind) == 0 && kind == TWConvexitySmooth) bare = true;
    }
  }
  return sheet && bare;
}

}  // namespace

int TWSMSplitBodyAtBend(const TAG_LIST &layer2Faces, double thickness, TAG_LIST *pieces, int keepFlag,
                        int featureType, unsigned computeVersion, int allInOne, TAG_LIST *scratch, int * /*resultSlot*/,
                        OldEntityToNewEntitiesMap *map, const TAG_LIST &layer1Faces) {
  // The cut reports by status only: the result slot is left as it is.
  if (!pieces || !scratch) return TW_E_FAIL;
  if (layer1Faces.valid_count() == 0 || layer2Faces.valid_count() == 0) return TW_E_FAIL;
  if (TWSMCheckBendSideEdges(layer1Faces) || TWSMCheckBendSideEdges(layer2Faces)) return TW_E_FAIL;
  // Refused before anything is cut: the part stays whole.
  if (RunsIntoSheetWithoutAttributes(layer1Faces) || RunsIntoSheetWithoutAttributes(layer2Faces)) return TW_E_FAIL;
  int treated1 = 0, treated2 = 0;
  int status = TWSMBendHasTreatedEdge(layer1Faces, &treated1);
  if (status < 0) return status;
  status = TWSMBendHasTreatedEdge(layer2Faces, &treated2);
  if (status < 0) return status;
  // A bend between two sides is cut by sheets at its lines whichever way it goes on (see the
  // split by faces), and that cut splits the side faces where the lines would have: the lines
  // are not imprinted first, unless their faces must be filed in the map or a line would not run
  // straight across the sheet. Cutting all bends at once builds its sheets on the lines.
  const bool cutAtLines = !map && !(computeVersion >= 4 && allInOne) && TWSMBendSeparatesTwoSides(layer1Faces);
  bool imprinted = true;
  for (const TAG_LIST *list : {&layer1Faces, &layer2Faces})
    for (int f : list->to_vector()) {
      TAG_LIST n1, n2, g1, g2;
      (void)TWSMGroupCollinearEdgesOfFace(nullptr, f, &n1, &n2, &g1, &g2);  // it always succeeds
      if (ImprintLinesAtBendEdgeVertices(f, g1, g2, thickness, map, cutAtLines) < 0) imprinted = false;
    }
  QZ_tag_t body = 0;
  if (QZ_FACE_ask_body(layer1Faces.to_vector().front(), &body)) return TW_E_FAIL;
  pieces->remove(body);
  TW_BODY_save_to_file(body, "befsplit");
  const bool singlePlane = layer1Faces.valid_count() == 1 && TWVYIsPlanar(layer1Faces.to_vector().front());
  TAG_LIST cut;
  if (computeVersion >= 4 && allInOne) {
    status = TWSMLinkBendPieceEdgeIndices(*scratch);
    if (status < 0) return status;
    // Read before the cut, which may replace the bend faces.
    std::vector<TWSMID> bendIds;
    status = TWSMBendIdsOfFaces(layer1Faces, &bendIds);
    if (status >= 0) status = TWSMBendIdsOfFaces(layer2Faces, &bendIds);
    if (status < 0) return status;
    TWSMSplitEdgeMap split;
    status = TWSMSliceBodyAtBendLinesTracked(body, layer1Faces, thickness, featureType, computeVersion, &cut, &split);
    if (status == TW_OK) {
      // A key left as it was only costs the union that edge's partner.
      (void)TWSMRemapSplitEdgeIndices(split, *scratch);
      if (cut.valid_count() == 0) {
        cut.add(body);  // nothing was cut: the body is its own piece
      } else {
        // The detach step has developed these regions already; left in, the folded bend would be
        // united with its own development.
        status = TWSMSetBendPiecesAside(body, bendIds, &cut, keepFlag, scratch);
      }
    } else if (singlePlane) {
      scratch->purge();
      status = TWSMSplitBodiesAtFaces(body, layer1Faces, layer2Faces, pieces, keepFlag, thickness, featureType,
                                      computeVersion, scratch);
    }
    if (status) return status;
    pieces->add_no_check(cut);
    return TW_OK;
  }
  if (imprinted && !treated1 && !treated2)
    return TWSMSplitBodiesAtFaces(body, layer1Faces, layer2Faces, pieces, keepFlag, thickness, featureType,
                                  computeVersion, scratch);
  // Read before the cut, which may replace the bend faces.
  std::vector<TWSMID> bendIds;
  status = TWSMBendIdsOfFaces(layer1Faces, &bendIds);
  if (status >= 0) status = TWSMBendIdsOfFaces(layer2Faces, &bendIds);
  if (status < 0) return status;
  status = TWSMSliceBodyAtBendLines(layer1Faces, body, thickness, featureType, computeVersion, &cut);
  if (status == TW_OK) {
    // The bend's region has been developed already; its folded piece must not join the flat.
    status = TWSMSetBendPiecesAside(body, bendIds, &cut, keepFlag, scratch);
  } else if (singlePlane) {
    status = TWSMSplitBodiesAtFaces(body, layer1Faces, layer2Faces, pieces, keepFlag, thickness, featureType,
                                    computeVersion, scratch);
  }
  if (status) return status;
  pieces->add_no_check(cut);
  return TW_OK;
}

PartOutcome TWSMUnbendOneBendByFaceIds(PartOutcome *outcome, int bend, double thickness, int keepFlag,
                                       int featureType, unsigned computeVersion, TAG_LIST *pieces, TAG_LIST *scratch,
                                       int *resultSlot, OldEntityToNewEntitiesMap *map) {
  const auto done = [&](int status) {
    if (outcome) KrMSetOutcome(outcome, status);
    return KrMSetOutcome(status);
  };
  if (!pieces || !scratch || !TWSMHasSMBendAttribute(bend, nullptr)) return done(TW_E_INVALIDARG);
  TWSMID id{}, other{};
  int status = TWSMGetSMID(bend, &id);
  if (status >= 0) status = TWSMGetOtherLayerSMID(bend, &other);
  if (status < 0) return done(status);
  if (pieces->valid_count() > 0) {
    for (int piece : pieces->to_vector()) {
      TAG_LIST l1, l2;
      if (!TWSMConvertIDtoFace(piece, id, &l1) || !TWSMConvertIDtoFace(piece, other, &l2)) return done(TW_E_FAIL);
      if (l1.valid_count() == 0 || l2.valid_count() == 0) continue;
      status = TWSMSplitBodyAtBend(l2, thickness, pieces, keepFlag, featureType, computeVersion, 0, scratch,
                                   resultSlot, map, l1);
      if (status < 0) return done(status);
    }
    return done(TW_OK);
  }
  QZ_tag_t body = 0;
  TAG_LIST l1, l2;
  if (QZ_FACE_ask_body(bend, &body) || BendFacesIn(body, bend, &l1, &l2)) return done(TW_E_FAIL);
  status = TWSMSplitBodyAtBend(l2, thickness, pieces, keepFlag, featureType, computeVersion, 0, scratch, resultSlot,
                               map, l1);
  return done(status < 0 ? status : TW_OK);
}

PartOutcome TWSMUnbendOneBend(PartOutcome *outcome, int bend, double thickness, int featureType,
                              unsigned computeVersion, TAG_LIST *pieces, int *resultSlot,
                              OldEntityToNewEntitiesMap *map) {
  TAG_LIST scratch;
  return TWSMUnbendOneBendByFaceIds(outcome, bend, thickness, 0, featureType, computeVersion, pieces, &scratch,
                                    resultSlot, map);
}

PartOutcome TWSMUnbendAllBends(PartOutcome *outcome, TAG_LIST *bends, double thickness, int keepFlag,
                               int featureType, unsigned computeVersion, TAG_LIST *pieces, TAG_LIST *scratch,
                               int *resultSlot, OldEntityToNewEntitiesMap *map) {
  const auto done = [&](int status) {
    if (outcome) KrMSetOutcome(outcome, status);
    return KrMSetOutcome(status);
  };
  if (!bends || !pieces || !scratch) return done(TW_E_INVALIDARG);
  TAG_LIST l1, l2;
  for (int bend : bends->to_vector()) {
    if (!TWSMHasSMBendAttribute(bend, nullptr)) return done(TW_E_INVALIDARG);
    QZ_tag_t body = 0;
    if (QZ_FACE_ask_body(bend, &body)) return done(TW_E_FAIL);
    const int status = BendFacesIn(body, bend, &l1, &l2);
    if (status) return done(status < 0 ? status : TW_E_FAIL);
  }
  const int status = TWSMSplitBodyAtBend(l2, thickness, pieces, keepFlag, featureType, computeVersion, 1, scratch,
                                         resultSlot, map, l1);
  return done(status < 0 ? status : TW_OK);
}
