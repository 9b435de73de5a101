#include "unfold/bend_line_slicers.h"
#include "math/tolerances.h"

#include <qz/qz.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/vector_values.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/box_overlap.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "material/kernel_lists.h"
#include "sheetmetal/edge_curve_similarity.h"
#include "sheetmetal/edge_face_predicates.h"
#include "sheetmetal/layer_edge_geometry.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/entity_class.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/library_shortcuts.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal/sm_id_array.h"
#include "sheetmetal/sm_queries.h"
#include "sheetmetal/edge_linearity.h"
#include "sheetmetal/other_layer_faces.h"

namespace {

constexpr double kMinSlicerHeight = 0.0001;

QZ_BODY_boolean_o_t SliceOptions(int function, const QZ_boolean_config_t *config, int fence, bool allowDisjoint,
                                 bool tracking, double reach = tw::kPointTolerance) {
  QZ_BODY_boolean_o_t o = KrMBooleanOptions(function);
  o.configuration = config;
  o.fence = fence;
  o.allow_disjoint = allowDisjoint ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  o.check_fa = QZ_boolean_check_fa_yes_c;
  o.default_tol = reach;
  o.tracking = tracking ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  return o;
}

const QZ_boolean_config_t kSlicerConfig{1, QZ_LOGICAL_true, QZ_LOGICAL_false, QZ_LOGICAL_false, QZ_LOGICAL_false};

// Scratch sheets of a slicer (copies made ahead of a cut, or the sheets of a refused one), deleted
// when the slicer is done with them.
struct SheetCopies {
  std::vector<QZ_tag_t> tags;
  ~SheetCopies() {
    for (QZ_tag_t t : tags) {
      QZ_logical_t alive = QZ_LOGICAL_false;
      if (QZ_ENTITY_is(t, &alive) == QZ_ERROR_no_errors && alive) TWDeleteScratch(t);
    }
  }
};

// Sheets whose boxes stand this far apart cannot meet within the slicer's tolerance.
constexpr double kSheetReach = 10 * tw::kPointTolerance;  // a box may hug its sheet; the unite glues within tw::kPointTolerance

// Whether any two of the sheets' boxes come within reach of each other (true when a box cannot be had).
bool SomeSheetsMeet(const std::vector<QZ_tag_t> &sheets) {
  std::vector<QZ_BOX_t> boxes(sheets.size());
  for (std::size_t i = 0; i < sheets.size(); ++i)
    if (QZ_TOPOL_find_box(sheets[i], &boxes[i])) return true;
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t j = i + 1; j < boxes.size(); ++j)
      if (TWBoxesMeet(boxes[i], boxes[j], kSheetReach)) return true;
  return false;
}

// The sheets united into the first; the bodies that result are the tools (sheets that do not
// touch stay bodies of their own in this kernel, so sheets standing apart are the tools as they are:
// their union would be a whole boolean that changes nothing).
bool UniteSheets(std::vector<QZ_tag_t> &sheets, int booleanVersion, double reach) {
  if (sheets.size() < 2 || !SomeSheetsMeet(sheets)) return true;
  const QZ_BODY_boolean_o_t unite =
      SliceOptions(QZ_boolean_unite_c, &kSlicerConfig, QZ_boolean_fence_none_c, true, false, reach);
  TWKernelArray<QZ_tag_t> results;
  int n = 0;
  if (TW_QZ_BODY_boolean_by_version(sheets[0], static_cast<int>(sheets.size()) - 1, sheets.data() + 1, &unite,
                                    booleanVersion, &n, results.out()))
    return false;
  std::vector<QZ_tag_t> tools{sheets[0]};
  for (int i = 0; i < n; ++i)
    if (results[static_cast<std::size_t>(i)] != sheets[0]) tools.push_back(results[static_cast<std::size_t>(i)]);
  sheets = tools;
  return true;
}

// A bend line's slicer: a rectangle across the thickness, cheaper made again than copied.
struct Slicer {
  double length, height;
  QZ_AXIS2_sf_t basis;
};

bool MakeSlicer(const Slicer &slicer, QZ_tag_t *sheet) {
  return QZ_BODY_create_sheet_rectangle(slicer.length, slicer.height, &slicer.basis, sheet) == QZ_ERROR_no_errors;
}

bool CopySheets(const std::vector<QZ_tag_t> &sheets, SheetCopies *copies) {
  for (QZ_tag_t sheet : sheets) {
    QZ_tag_t copy = 0;
    if (QZ_ENTITY_copy(sheet, &copy)) return false;
    copies->tags.push_back(copy);
  }
  return true;
}

// The bend lines to cut at: for each bend face the layer face the cut follows and, in the order
// the faces give them, the sheet-metal neighbour edges on it (an edge met again for a later face
// is visited again when it lies on that face too).
struct BendLine {
  int face, edge;
};

// Where an edge lies: its ends and its middle.
struct EdgePlace {
  double ends[6], middle[3];
};
bool ReadPlace(int edge, EdgePlace *place) {
  return TWSMGetEdgeEndPoints(edge, place->ends) && TWSMGetEdgeMidPoint(edge, place->middle) == TW_OK;
}
// The edge of the list that lies at the place (either way round), 0 when none.
int EdgeAt(const std::vector<int> &edges, const EdgePlace &place) {
  const auto near = [](const double *a, const double *b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]) < tw::kPointTolerance;
  };
  for (int edge : edges) {
    EdgePlace p{};
    if (!ReadPlace(edge, &p)) continue;
    const bool ahead = near(p.ends, place.ends) && near(p.ends + 3, place.ends + 3);
    const bool back = near(p.ends, place.ends + 3) && near(p.ends + 3, place.ends);
    if ((ahead || back) && near(p.middle, place.middle)) return edge;
  }
  return 0;
}

// A bend line the tracked cut runs along, a face beside it that is not one of the bends, and
// where the line lay.
struct FlangeSide {
  int edge, face;
  EdgePlace place;
};
bool NoteFlangeSides(int edge, const TAG_LIST &bendSet, std::vector<FlangeSide> *sides) {
  if (!edge) return true;
  std::vector<int> faces;
  FlangeSide side{.edge = edge, .face = 0, .place = {}};
  if (TWAskKernelList(QZ_EDGE_ask_faces, edge, &faces) || !ReadPlace(edge, &side.place)) return false;
  for (int f : faces)
    if (bendSet.find(f) < 0) {
      side.face = f;
      sides->push_back(side);
    }
  return true;
}

// A cut along a body edge leaves the edge on one piece and a new edge in its place on the other.
// The kernel keeps the old tag on the piece it pleases, reporting nothing for the new edge, and a
// tracking record's first product may lie on either side. The developed bends' marks name the
// bend lines to find the flange or base piece they must meet, and the cut bend regions are set
// aside: a line's successor is the edge of the flange face in its place.
bool MapBendLinesToFlangeSides(const std::vector<FlangeSide> &sides, TWSMSplitEdgeMap *map) {
  for (const FlangeSide &s : sides) {
    if (!TWEntityExists(s.face) || (TWEntityExists(s.edge) && TWSMIsFaceOfEdge(s.edge, s.face))) continue;
    std::vector<int> edges;
    if (TWAskKernelList(QZ_FACE_ask_edges, s.face, &edges)) return false;
    if (const int successor = EdgeAt(edges, s.place)) (*map)[s.edge] = successor;
  }
  return true;
}

// The index marks of the pieces that name an edge of the body as their partner, with where that
// edge lies.
struct PartnerMark {
  int attribute;
  std::vector<int> ints;
  EdgePlace place;
};
bool MarksNamingEdgesOf(int body, const TAG_LIST *pieces, std::vector<PartnerMark> *out) {
  const int def = TWGetTemporarySMIndexAttributeDef();
  if (!pieces || !def) return true;
  for (int piece : pieces->to_vector()) {
    TWKernelArray<QZ_tag_t> attributes;
    if (QZ_PART_ask_all_attribs(piece, def, attributes.count_out(), attributes.out())) return false;
    for (QZ_tag_t a : attributes) {
      TWKernelArray<int> ints;
      QZ_tag_t partnerBody = 0;
      if (QZ_ATTRIB_ask_ints(a, 0, ints.count_out(), ints.out())) return false;
      if (ints.count() < 1 || !TWIsEntityOfClass(ints[0], QZ_CLASS_edge) || QZ_EDGE_ask_body(ints[0], &partnerBody) ||
          partnerBody != body)
        continue;
      PartnerMark m{.attribute = static_cast<int>(a), .ints = {}, .place = {}};
      if (!ReadPlace(ints[0], &m.place)) return false;
      m.ints = ints.take();
      out->push_back(std::move(m));
    }
  }
  return true;
}
std::vector<BendLine> BendLinesToCut(const TAG_LIST &bendFaces) {
  std::vector<BendLine> lines;
  TAG_LIST accumulated;
  for (int face : bendFaces.to_vector()) {
    int chosen = face;
    TWSMChooseSlicingLayerFace(face, &chosen);
    // Its status is not needed: a face it cannot read adds no edge and so no sheet.
    (void)TWSMGetSMNeighbourEdgesOfFace(chosen, &accumulated);
    for (int e : accumulated.to_vector())
      if (TWSMIsFaceOfEdge(e, chosen)) lines.push_back(BendLine{chosen, e});
  }
  return lines;
}

const double *OnEdge(const TWSMSlicerPoints &points) { return &points.first.x; }

}  // namespace

// Whether some bend face meets sheet or bend faces along two separate bend lines: removing it
// must leave two pieces. A developed bend's lines may come back as straight free-form curves.
int TWSMBendSeparatesTwoSides(const TAG_LIST &bendFaces) {
  for (int f : bendFaces.to_vector()) {
    TAG_LIST edges;
    if (!query_topology(f, TWEdgeClass, &edges)) continue;
    int first = 0;
    for (int e : edges.to_vector()) {
      const int across = TWSMGetOtherFaceOfEdge(e, f);
      if (!across || !TWSMIsSMFaceOrBend(across) || !TWSMIsEdgeStraight(e)) continue;
      if (!first) first = e;
      else if (!TWSMAreNearlyLinearEdgesCollinear(first, e)) return 1;
    }
  }
  return 0;
}

int TWSMIsFaceAdjacentToSMFace(int face) {
  TAG_LIST neighbours;
  if (!query_topology(face, TWFaceClass, &neighbours)) return 0;
  for (int n : neighbours.to_vector())
    if (TWSMIsSMFaceOrBend(n)) return 1;
  return 0;
}

int TWSMFoldSafeReach(const std::vector<int> &bodies, double *reach) {
  *reach = tw::kPointTolerance;
  for (int body : bodies) {
    TWKernelArray<QZ_tag_t> faces;
    if (QZ_BODY_ask_faces(body, faces.count_out(), faces.out())) return TW_E_FAIL;
    for (QZ_tag_t face : faces) {
      QZ_tag_t surface = 0;
      QZ_class_t klass = 0;
      if (QZ_FACE_ask_surf(face, &surface) || !surface || QZ_ENTITY_ask_class(surface, &klass)) return TW_E_FAIL;
      if (klass != QZ_CLASS_cyl) continue;
      QZ_CYL_sf_t cylinder{};
      if (QZ_CYL_ask(surface, &cylinder)) return TW_E_FAIL;
      *reach = std::min(*reach, cylinder.radius / 2);
    }
  }
  return TW_OK;
}

int TWSMChooseSlicingLayerFace(int face, int *chosen) {
  *chosen = face;
  int twin = 0;
  if (TWSMFindCorrespondingFaceOnOtherLayer(face, &twin) || !twin) return TW_OK;
  TAG_LIST edges;
  if (TWSMGetSMNeighbourEdgesOfFace(face, &edges) < 0) return TW_OK;
  for (int e : edges.to_vector()) {
    const int across = TWSMGetOtherFaceOfEdge(e, face);
    int acrossTwin = 0;
    if (!across || TWSMFindCorrespondingFaceOnOtherLayer(across, &acrossTwin) || !acrossTwin) return TW_OK;
    TWKernelArray<QZ_tag_t> found;
    if (QZ_FACE_find_edges_common(twin, acrossTwin, found.count_out(), found.out())) return TW_OK;
    if (found.count() != 1) continue;
    double own = 0, twinLength = 0;
    if (TWSMGetEdgeLength(e, &own) || TWSMGetEdgeLength(found[0], &twinLength)) return TW_OK;
    if (twinLength - own > tw::kPointTolerance) {
      *chosen = twin;
      return TW_OK;
    }
    if (own - twinLength > tw::kPointTolerance) return TW_OK;
  }
  int props = 0;
  if (TWSMGetSMProps(face, &props) >= 0 && (props & TWSMFABPropInner)) *chosen = twin;
  return TW_OK;
}

int TWSMExtendBendLineEndToSideFace(int edge, double point[3]) {
  QZ_tag_t v[2] = {0, 0};
  double a[3], b[3];
  if (QZ_EDGE_ask_vertices(edge, v) || TWGetVertexPoint(v[0], a) || TWGetVertexPoint(v[1], b)) return TW_E_FAIL;
  const auto dist = [](const double *p, const double *q) {
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
  };
  const bool firstNear = dist(point, a) < dist(point, b);
  const int nearVertex = firstNear ? v[0] : v[1];
  const double *nearP = firstNear ? a : b, *farP = firstNear ? b : a;
  double u[3];
  {
    const double d[3] = {nearP[0] - farP[0], nearP[1] - farP[1], nearP[2] - farP[2]};
    TWNormaliseVector(u, d);
  }
  std::vector<int> faces;
  if (TWAskKernelList(QZ_EDGE_ask_faces, edge, &faces)) return TW_E_FAIL;
  std::vector<int> leaning;
  double angle = 0;
  QZ_tag_t plane = 0;
  const auto cutPlane = [&](const double n[3]) {
    double axis[3];
    TWCrossProductXYZ(axis, u, n);
    TWNormaliseVector(axis, axis);
    const QZ_PLANE_sf_t sf{{{{point[0], point[1], point[2]}}, {{axis[0], axis[1], axis[2]}}, {{u[0], u[1], u[2]}}}};
    return QZ_PLANE_create(&sf, &plane) == QZ_ERROR_no_errors;
  };
  // Where the plane meets the curve of g, nearest along u; false when it meets nothing.
  const auto along = [&](int g, double *best) {
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t interval{};
    QZ_logical_t sense = QZ_LOGICAL_true;
    if (QZ_EDGE_ask_geometry(g, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense) || !curve) return false;
    int n = 0;
    TWKernelArray<QZ_VECTOR_t> points;
    TWKernelArray<QZ_UV_t> uvs;
    TWKernelArray<double> params;
    TWKernelArray<int> types;
    if (QZ_SURF_intersect_curve(plane, curve, &interval, nullptr, &n, points.out(), uvs.out(), params.out(),
                                types.out()) ||
        n < 1)
      return false;
    for (int k = 0; k < n; ++k) {
      const double d[3] = {points[static_cast<std::size_t>(k)].coord[0] - point[0],
                           points[static_cast<std::size_t>(k)].coord[1] - point[1],
                           points[static_cast<std::size_t>(k)].coord[2] - point[2]};
      *best = std::min(*best, std::fabs(TWDotProductXYZ(d, u)));
    }
    return true;
  };
  for (int fi : faces) {
    double ni[3];
    if (!TWGetFaceNormalAtPoint(fi, point, ni) || !cutPlane(ni)) return TW_E_FAIL;
    int n = 0;
    TWKernelArray<QZ_tag_t> atVertex;
    TWKernelArray<QZ_logical_t> orients;
    if (QZ_VERTEX_ask_oriented_edges(nearVertex, &n, atVertex.out(), orients.out())) return TW_E_FAIL;
    for (int k = 0; k < n; ++k) {
      const int e = atVertex[static_cast<std::size_t>(k)];
      if (e == edge || !TWSMIsFaceOfEdge(e, fi)) continue;
      const int side = TWSMGetOtherFaceOfEdge(e, fi);
      double ns[3];
      if (!side || TWSMHasSMLayerFaceAttribute(side, nullptr)) continue;
      if (!TWGetFaceNormalAtPoint(side, point, ns)) return TW_E_FAIL;
      if (TWDotProductXYZ(ni, ns) < tw::kPointTolerance) continue;
      leaning.push_back(side);
      angle = std::acos(std::clamp(TWDotProductXYZ(ni, ns), -1.0, 1.0));
      TAG_LIST sideEdges;
      if (!query_topology(side, TWEdgeClass, &sideEdges)) return TW_E_FAIL;
      for (int g : sideEdges.to_vector()) {
        const double gap = TWSMGetTopolDistance(e, g);
        if (g == e || !TWSMAreEdgeCurvesSimilar(e, g, 0) || gap <= tw::kPointTolerance) continue;
        double nearest = DBL_MAX;
        if (!along(g, &nearest)) continue;
        const double extension = std::max(nearest, (gap + tw::kPointTolerance) * std::cos(angle));
        for (int i = 0; i < 3; ++i) point[i] += extension * u[i];
        return TW_OK;
      }
    }
  }
  if (leaning.empty() || !plane) return TW_OK;
  double smallest = DBL_MAX;
  for (int side : leaning) {
    TAG_LIST sideEdges;
    if (!query_topology(side, TWEdgeClass, &sideEdges)) return TW_E_FAIL;
    for (int g : sideEdges.to_vector()) {
      double nearest = DBL_MAX;
      if (along(g, &nearest) && nearest > tw::kPointTolerance) smallest = std::min(smallest, nearest);
    }
  }
  if (smallest < DBL_MAX)
    for (int i = 0; i < 3; ++i) point[i] += (smallest + tw::kPointTolerance) * std::cos(angle) * u[i];
  return TW_OK;
}

int TWSMSliceBodyAtBendLines(const TAG_LIST &bendFaces, int body, double thickness, int featureType,
                             unsigned computeVersion, TAG_LIST *pieces) {
  const int booleanVersion = TWGetBooleanVersionForFeature(&featureType, &computeVersion, 0);
  std::vector<QZ_tag_t> sheets;
  std::vector<Slicer> slicers;
  for (const BendLine &line : BendLinesToCut(bendFaces)) {
    const int chosen = line.face, e = line.edge;
    {
      double d[3], n[3];
      QZ_tag_t curve = 0;
      QZ_class_t klass = 0;
      QZ_VECTOR_t ends[2];
      QZ_INTERVAL_t interval{};
      QZ_logical_t sense = QZ_LOGICAL_true;
      // Where a bend meets the next bend, an earlier pass's union leaves their line as a straight
      // free-form curve: it slices as the line it is.
      if (!TWSMGetChordNormalDirectionInFace(chosen, e, d, n) ||
          QZ_EDGE_ask_geometry(e, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense))
        return TW_E_FAIL;
      double p0[3] = {ends[0].coord[0], ends[0].coord[1], ends[0].coord[2]};
      double p1[3] = {ends[1].coord[0], ends[1].coord[1], ends[1].coord[2]};
      int status = TWSMExtendBendLineEndToSideFace(e, p0);
      if (status == TW_OK) status = TWSMExtendBendLineEndToSideFace(e, p1);
      if (status) return status;
      const double line[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
      const double length = std::sqrt(TWDotProductXYZ(line, line));
      double across[3];
      TWCrossProductXYZ(across, n, d);
      const QZ_AXIS2_sf_t basis{{{p0[0] + line[0] / 2 - thickness / 2 * n[0], p0[1] + line[1] / 2 - thickness / 2 * n[1],
                                  p0[2] + line[2] / 2 - thickness / 2 * n[2]}},
                                {{d[0], d[1], d[2]}},
                                {{across[0], across[1], across[2]}}};
      const Slicer slicer{length, std::max(thickness, kMinSlicerHeight), basis};
      QZ_tag_t sheet = 0;
      if (!MakeSlicer(slicer, &sheet)) return TW_E_FAIL;
      TW_BODY_save_to_file(sheet, "slicer");
      sheets.push_back(sheet);
      slicers.push_back(slicer);
    }
  }
  if (sheets.empty()) return TW_E_FAIL;
  // The slicers at a fold's two bend lines stand as close as the fold's inside: neither their
  // union nor the cut may reach across it.
  double reach = 0;
  if (TWSMFoldSafeReach({body}, &reach)) return TW_E_FAIL;
  if (!UniteSheets(sheets, booleanVersion, reach)) return TW_E_FAIL;
  // Every piece of the cut is wanted, each a body of its own: this kernel keeps only one side of a
  // fenced sheet and holds the pieces in one body unless asked for separate ones.
  const QZ_BODY_boolean_o_t cut =
      SliceOptions(QZ_boolean_subtract_c, &kSlicerConfig, QZ_boolean_fence_none_c, true, false, reach);
  TWKernelArray<QZ_tag_t> results;
  int n = 0;
  int err = TW_QZ_BODY_boolean_by_version(body, static_cast<int>(sheets.size()), sheets.data(), &cut, booleanVersion,
                                          &n, results.out());
  if ((err == QZ_ERROR_sheet_not_through || err == QZ_ERROR_bad_boolean_tool) && slicers.size() > 1) {
    // The refused cut left its sheets as they were, perhaps united: the extended cut starts from
    // the slicers made again, and the sheets go with them.
    const SheetCopies refused{sheets};
    SheetCopies again;
    for (const Slicer &slicer : slicers) {
      QZ_tag_t sheet = 0;
      if (!MakeSlicer(slicer, &sheet)) return TW_E_FAIL;
      again.tags.push_back(sheet);
    }
    err = TWSMSliceWithExtendedSheets(body, static_cast<int>(again.tags.size()), again.tags.data(), thickness,
                                      featureType, computeVersion, &n, results.out());
  }
  if (err) return TW_E_FAIL;
  for (int i = 0; i < n; ++i) pieces->add_no_check(results[static_cast<std::size_t>(i)]);
  return TW_OK;
}

// The sheet lofted between the bend line and the closing edge on the other layer, for a loop the
// kernel cannot fill. Each wire starts at the vertex at its loop point, so that the loft joins
// the two ends across the thickness instead of twisting. 0 on failure, nothing left behind.
static QZ_tag_t LoftAcrossThickness(int edge, int closing, const TWSMSlicerPoints &points) {
  const QZ_EDGE_make_wire_body_o_t wireOptions{1, QZ_LOGICAL_false, tw::kPointTolerance};
  QZ_tag_t wires[2] = {0, 0}, starts[2] = {0, 0};
  const int edges[2] = {edge, closing};
  const TWPoint3 at[2] = {points.first, points.second};
  QZ_tag_t lofted = 0;
  bool made = true;
  for (int k = 0; k < 2 && made; ++k) {
    TWKernelArray<QZ_tag_t> newEdges;
    int n = 0;
    const QZ_VECTOR_t p{{at[k].x, at[k].y, at[k].z}};
    int containment = 0;
    QZ_class_t klass = 0;
    made = QZ_EDGE_make_wire_body(1, &edges[k], &wireOptions, &wires[k], &n, newEdges.out()) == QZ_ERROR_no_errors &&
           QZ_BODY_contains_vector(wires[k], &p, &containment, &starts[k]) == QZ_ERROR_no_errors && starts[k] &&
           QZ_ENTITY_ask_class(starts[k], &klass) == QZ_ERROR_no_errors && klass == QZ_CLASS_vertex;
  }
  if (made) {
    QZ_BODY_make_lofted_body_o_t o{};
    o.o_t_version = 15;
    o.periodic = QZ_PARAM_periodic_no_c;
    o.start_derivative = o.end_derivative = 21531;
    o.start_clamp = o.end_clamp = 21540;
    o.simplify = QZ_sweep_simplify_yes_c;
    o.topology_form = 21830;
    o.tolerance = tw::kPointTolerance;
    o.update = 22523;
    o.version_token = 22770;
    o.token = 23020;
    CTWResultRecord<QZ_BODY_lofted_r_t, QZ_BODY_lofted_r_f> result;
    if (QZ_BODY_make_lofted_body(2, wires, starts, &o, result.Out()) == QZ_ERROR_no_errors &&
        result->status == QZ_loft_status_ok_c)
      lofted = result->body;
  }
  for (QZ_tag_t w : wires) TWDeleteScratch(w);  // the profiles stay behind the loft
  return lofted;
}

int TWSMSliceBodyAtBendLinesTracked(int body, const TAG_LIST &bendFaces, double thickness, int featureType,
                                    unsigned computeVersion, TAG_LIST *pieces, TWSMSplitEdgeMap *splitEdges) {
  TAG_LIST bendSet;
  for (int face : bendFaces.to_vector()) {
    bendSet.add(face);
    TAG_LIST others;
    (void)TWSMGetOtherLayerFaces(face, &others);  // a bend without twin adds none
    bendSet.add(others);
  }
  std::vector<QZ_tag_t> sheets;
  std::vector<FlangeSide> flangeSides;
  for (const BendLine &line : BendLinesToCut(bendFaces)) {
    const int chosen = line.face, e = line.edge;
    {
      const int across = TWSMGetOtherFaceOfEdge(e, chosen);
      if (bendSet.find(across) >= 0 || !(TWSMIsSMFaceOrBend(across) || TWSMHasSMDeformBendAttribute(across, nullptr)))
        continue;
      TAG_LIST loop;
      int closing = 0;
      TWSMSlicerPoints points{};
      const int status = TWSMFindSlicerEdgeLoop(e, &loop, &closing, &points);
      if (status) return status;
      const std::vector<int> loopEdges = loop.to_vector();
      for (int lineEdge : {e, closing})
        if (!NoteFlangeSides(lineEdge, bendSet, &flangeSides)) return TW_E_FAIL;
      const QZ_EDGE_make_wire_body_o_t wireOptions{1, QZ_LOGICAL_false, tw::kPointTolerance};
      QZ_tag_t sheet = 0;
      TWKernelArray<QZ_tag_t> made;
      int nMade = 0;
      if (QZ_EDGE_make_wire_body(static_cast<int>(loopEdges.size()), loopEdges.data(), &wireOptions, &sheet, &nMade,
                                 made.out()) ||
          nMade < 1)
        return TW_E_FAIL;
      const QZ_logical_t sense = QZ_LOGICAL_true;
      const int shared = -1;
      int check = 0;
      QZ_tag_t filled = 0;
      if (QZ_EDGE_make_faces_from_wire(1, &made[0], &sense, &shared, &filled) ||
          QZ_FACE_attach_surf_fitting(filled, QZ_LOGICAL_false, &check)) {
        TWDeleteScratch(sheet);  // the loft replaces the unfilled wire
        sheet = LoftAcrossThickness(e, closing, points);
        if (!sheet) return TW_E_FAIL;
      }
      double d[3], n[3], sheetNormal[3];
      QZ_tag_t first = 0;
      if (!TWSMGetChordNormalDirectionInFace(chosen, e, d, n) || QZ_BODY_ask_first_face(sheet, &first) ||
          !TWGetFaceNormalAtPoint(first, OnEdge(points), sheetNormal))
        return TW_E_FAIL;
      if (TWDotProductXYZ(d, sheetNormal) < 0 && QZ_BODY_reverse_orientation(sheet)) return TW_E_FAIL;
      TW_BODY_save_to_file(sheet, "slicer");
      sheets.push_back(sheet);
    }
  }
  if (sheets.empty()) return TW_OK;
  SheetCopies copies;
  if (sheets.size() > 1 && !CopySheets(sheets, &copies)) return TW_E_FAIL;
  // The kernel subtracts several sheet tools in one cut; uniting sheets built on the body's own
  // edges first spoils them for it, so they go in as they are.
  // Every piece of the cut is wanted, each a body of its own: this kernel keeps only one side of a
  // fenced sheet and holds the pieces in one body unless asked for separate ones.
  QZ_BODY_boolean_o_t cut = SliceOptions(QZ_boolean_subtract_c, &kSlicerConfig, QZ_boolean_fence_none_c, true, true);
  cut.default_tol = 0.0;  // the sheets are built on the body's own edges: nothing to close
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
  const int err = QZ_BODY_boolean_2(body, static_cast<int>(sheets.size()), sheets.data(), &cut, tracking.Out(),
                                    results.Out());
  if ((err == QZ_ERROR_sheet_not_through || err == QZ_ERROR_bad_boolean_tool) && copies.tags.size() > 1) {
    // The extended cut is not tracked: the map stays as it was.
    int n = 0;
    TWKernelArray<QZ_tag_t> cutBodies;
    if (TWSMSliceWithExtendedSheets(body, static_cast<int>(copies.tags.size()), copies.tags.data(), thickness,
                                    featureType, computeVersion, &n, cutBodies.out()))
      return TW_E_FAIL;
    for (int i = 0; i < n; ++i) pieces->add_no_check(cutBodies[static_cast<std::size_t>(i)]);
    return TW_OK;
  }
  if (err || results->result == QZ_boolean_result_failed_c) return TW_E_FAIL;
  for (int r = 0; r < tracking->n_track_records; ++r) {
    const QZ_TOPOL_track_record_t &record = tracking->track_records[r];
    for (int k = 0; k < record.n_original_topols; ++k) {
      const int original = record.original_topols[k];
      QZ_logical_t alive = QZ_LOGICAL_true;
      if (record.n_product_topols > 0 && record.original_classes && record.original_classes[k] == QZ_CLASS_edge &&
          QZ_ENTITY_is(original, &alive) == QZ_ERROR_no_errors && !alive)
        (*splitEdges)[original] = record.product_topols[0];
    }
  }
  if (!MapBendLinesToFlangeSides(flangeSides, splitEdges)) return TW_E_FAIL;
  for (int i = 0; i < results->n_bodies; ++i) pieces->add_no_check(results->bodies[i]);
  return TW_OK;
}

int TWSMSliceWithExtendedSheets(int body, int sheetCount, const int *sheets, double thickness, int featureType,
                                unsigned computeVersion, int *resultCount, int **resultBodies) {
  const int booleanVersion = TWGetBooleanVersionForFeature(&featureType, &computeVersion, 0);
  std::vector<QZ_tag_t> tools(sheets, sheets + sheetCount);
  SheetCopies copies;  // the sheets as they came, for the sectioning
  if (!CopySheets(tools, &copies)) return TW_E_FAIL;
  QZ_BODY_extend_o_t extend{};
  extend.o_t_version = 8;
  extend.flag = QZ_LOGICAL_true;
  extend.distance = thickness / 2;
  for (QZ_tag_t sheet : tools) {
    CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
    CTWResultRecord<QZ_local_r_t, QZ_local_r_f> local;
    QZ_BODY_extend(sheet, 0, nullptr, &extend, tracking.Out(), local.Out());  // a sheet it cannot extend cuts as it is
  }
  const QZ_boolean_config_t config{1, QZ_LOGICAL_false, QZ_LOGICAL_false, QZ_LOGICAL_true, QZ_LOGICAL_true};
  double reach = 0;
  if (TWSMFoldSafeReach({body}, &reach)) return TW_E_FAIL;
  if (tools.size() > 1) {
    const QZ_BODY_boolean_o_t unite =
        SliceOptions(QZ_boolean_unite_c, &config, QZ_boolean_fence_none_c, true, false, reach);
    TWKernelArray<QZ_tag_t> united;
    int n = 0;
    const int err = TW_QZ_BODY_boolean_by_version(tools[0], static_cast<int>(tools.size()) - 1, tools.data() + 1,
                                                  &unite, booleanVersion, &n, united.out());
    if (err) return err;
    std::vector<QZ_tag_t> kept{tools[0]};
    for (int i = 0; i < n; ++i)
      if (united[static_cast<std::size_t>(i)] != tools[0]) kept.push_back(united[static_cast<std::size_t>(i)]);
    tools = kept;
  }
  // A refused cut leaves its tools: those the union made are this function's to delete.
  SheetCopies unitedTools;
  for (QZ_tag_t tool : tools)
    if (std::find(sheets, sheets + sheetCount, tool) == sheets + sheetCount) unitedTools.tags.push_back(tool);
  // Every piece is wanted, each a body of its own (see the slicers' cut).
  const QZ_BODY_boolean_o_t cut = SliceOptions(QZ_boolean_subtract_c, &config, QZ_boolean_fence_none_c, true, false, reach);
  const int err = TW_QZ_BODY_boolean_by_version(body, static_cast<int>(tools.size()), tools.data(), &cut,
                                                booleanVersion, resultCount, resultBodies);
  if (err != QZ_ERROR_sheet_not_through) return err;
  return TWSMSliceBySectioning(body, copies.tags.data(), static_cast<int>(copies.tags.size()), featureType,
                               computeVersion, resultCount, resultBodies);
}

// Whether two boxes are one: the faces a cut leaves on both sides of it are one face of the
// kernel's, so their boxes agree to the last bit.
bool SameBox(const QZ_BOX_t &a, const QZ_BOX_t &b) {
  for (int i = 0; i < 6; ++i)
    if (std::fabs(a.coord[i] - b.coord[i]) > tw::kCoincidenceTolerance) return false;
  return true;
}

// The body's tag moves onto `keep` without a boolean: `keep` and a scratch sheet join the body's
// outside region (a solid beside a sheet makes the body general), then the body's own faces and
// the sheet's are taken out, which leaves the body holding `keep` with its entities and their
// tags. A face the cut left between the two pieces is one face of both (under the body's tag once
// joined): it stays. false, the body as it was, when the kernel refuses the joining (another
// partition); a refusal after it leaves the body broken, as a failed boolean of the general way
// would.
bool TakeOverPiece(int body, int keep, bool *changed) {
  *changed = false;
  std::vector<int> own, kept, regions;
  if (TWAskKernelList(QZ_BODY_ask_faces, body, &own) || TWAskKernelList(QZ_BODY_ask_faces, keep, &kept) ||
      TWAskKernelList(QZ_BODY_ask_regions, body, &regions))
    return false;
  QZ_tag_t outside = 0;
  for (int r : regions) {
    QZ_logical_t solid = QZ_LOGICAL_true;
    if (QZ_REGION_is_solid(r, &solid) == QZ_ERROR_no_errors && !solid) outside = r;
  }
  if (!outside) return false;
  std::vector<QZ_BOX_t> keptBoxes(kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i)
    if (QZ_TOPOL_find_box(kept[i], &keptBoxes[i])) return false;
  std::vector<QZ_tag_t> doomed;
  std::size_t shared = 0;
  for (int f : own) {
    QZ_BOX_t box{};
    if (QZ_TOPOL_find_box(f, &box)) return false;
    if (std::any_of(keptBoxes.begin(), keptBoxes.end(), [&](const QZ_BOX_t &k) { return SameBox(box, k); })) ++shared;
    else doomed.push_back(f);
  }
  QZ_tag_t sheet = 0;
  if (QZ_BODY_create_sheet_rectangle(1, 1, nullptr, &sheet)) return false;
  std::vector<int> sheetFaces;
  const QZ_tag_t joining[2] = {keep, sheet};
  if (TWAskKernelList(QZ_BODY_ask_faces, sheet, &sheetFaces) || QZ_REGION_combine_bodies(outside, 2, joining)) {
    TWDeleteScratch(sheet);
    return false;
  }
  *changed = true;
  // Each shared face shows once now: the kept piece lost as many tags as the body keeps faces.
  std::size_t lost = 0;
  for (int f : kept) {
    QZ_logical_t alive = QZ_LOGICAL_false;
    if (QZ_ENTITY_is(f, &alive) == QZ_ERROR_no_errors && !alive) ++lost;
  }
  if (lost != shared) return false;
  doomed.insert(doomed.end(), sheetFaces.begin(), sheetFaces.end());
  int type = 0;
  return QZ_FACE_delete_from_gen_body(static_cast<int>(doomed.size()), doomed.data()) == QZ_ERROR_no_errors &&
         QZ_BODY_ask_type(body, &type) == QZ_ERROR_no_errors && type == QZ_BODY_type_solid_c;
}

// The cut leaves the part's tag on whichever piece the kernel picks; when that is the bend's own
// piece, which the split takes off, the caller's body would die. A kept piece takes the tag over:
// joined to the body in place of the bend piece (see TakeOverPiece), or, the general way, united
// into the bend piece, which keeps its tag, and the bend's copy taken away again. *bendCopy (when
// asked for, and 0) receives a copy standing for the bend piece. The kept piece's edges may come
// back under new tags, so the index marks of the marked pieces that name them are moved onto the
// edges in their places.
template <class HoldsBend>
static bool KeepTagOffBendPiece(int body, TAG_LIST *cut, const HoldsBend &holdsBend, int *bendCopy,
                                const TAG_LIST *marked) {
  int keep = 0;
  for (int piece : cut->to_vector())
    if (piece != body && !holdsBend(piece)) {
      keep = piece;
      break;
    }
  if (!keep) return true;  // nothing is kept, so no tag can survive
  std::vector<PartnerMark> carried;
  if (!MarksNamingEdgesOf(keep, marked, &carried)) return false;
  bool changed = false, taken = false;
  if (TWLibraryShortcutsOn()) {
    if (bendCopy && QZ_ENTITY_copy(body, bendCopy)) return false;
    taken = TakeOverPiece(body, keep, &changed);
    if (changed && !taken) return false;
  }
  if (taken) {
    TWNoteLibraryShortcutTaken(TWLibraryShortcut::TagTakeover);
  } else {
    QZ_tag_t copy = 0;
    if (QZ_ENTITY_copy(body, &copy) || (bendCopy && !*bendCopy && QZ_ENTITY_copy(body, bendCopy))) return false;
    QZ_BODY_boolean_o_t o = KrMBooleanOptions(QZ_boolean_unite_c);
    o.merge_imprinted = QZ_LOGICAL_false;
    o.allow_disjoint = QZ_LOGICAL_false;
    const std::pair<int, QZ_tag_t> steps[2] = {{QZ_boolean_unite_c, keep}, {QZ_boolean_subtract_c, copy}};
    for (const auto &[function, tool] : steps) {
      o.function = function;
      CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> r;
      const int err = QZ_BODY_boolean_2(body, 1, &tool, &o, nullptr, r.Out());
      if (err != QZ_ERROR_no_errors || r->result != QZ_boolean_result_success_c || r->n_bodies != 1 ||
          r->bodies[0] != body)
        return false;
    }
  }
  cut->remove(keep);
  std::vector<int> edges;
  if (!carried.empty() && TWAskKernelList(QZ_BODY_ask_edges, body, &edges)) return false;
  for (PartnerMark &m : carried) {
    // A partner found nowhere leaves its piece to be united where it lies.
    const int now = EdgeAt(edges, m.place);
    if (!now) continue;
    m.ints[0] = now;
    if (QZ_ATTRIB_set_ints(m.attribute, 0, static_cast<int>(m.ints.size()), m.ints.data())) return false;
  }
  return !holdsBend(body);
}

int TWSMBendIdsOfFaces(const TAG_LIST &faces, std::vector<TWSMID> *ids) {
  if (!ids) return TW_E_FAIL;
  for (int f : faces.to_vector()) {
    TWSMID id{};
    const int status = TWSMGetSMID(f, &id);
    if (status < 0) return status;
    if (std::none_of(ids->begin(), ids->end(), [&](const TWSMID &k) { return TWSMIsSameSMID(&k, &id); }))
      ids->push_back(id);
  }
  return TW_OK;
}

int TWSMSetBendPiecesAside(int body, const std::vector<TWSMID> &bendIds, TAG_LIST *cut, int keepRemoved,
                           TAG_LIST *removed) {
  if (!cut) return TW_E_FAIL;
  // By id, not by face tag: the cut may have replaced a bend face.
  bool failed = false;
  const auto holdsBend = [&](int piece) {
    for (const TWSMID &id : bendIds) {
      TAG_LIST faces;
      if (!TWSMConvertIDtoFace(piece, id, &faces)) failed = true;
      else if (faces.valid_count() > 0) return true;
    }
    return false;
  };
  const bool keep = keepRemoved && removed;
  int bendCopy = 0;
  // The part's own piece is searched once: it is the largest, and each search reads every face
  // mark of it. A piece the tag moved onto is searched again.
  const bool bodyInCut = cut->find(body) >= 0;
  const bool bodyHoldsBend = bodyInCut && holdsBend(body);
  if (bodyHoldsBend && !KeepTagOffBendPiece(body, cut, holdsBend, keep ? &bendCopy : nullptr, removed))
    return TW_E_FAIL;
  if (bendCopy) removed->add(bendCopy);
  for (int piece : cut->to_vector()) {
    if (piece == body && bodyInCut && !bodyHoldsBend) continue;
    if (!holdsBend(piece)) continue;
    cut->remove(piece);
    if (keep) removed->add(piece);
    else if (QZ_ENTITY_delete(1, &piece)) return TW_E_FAIL;
  }
  return failed ? TW_E_FAIL : TW_OK;
}

int TWSMSplitBodiesAtFaces(int body, const TAG_LIST &faces, const TAG_LIST &otherLayerFaces, TAG_LIST *pieces,
                           int keepRemoved, double thickness, int featureType, unsigned computeVersion,
                           TAG_LIST *removed) {
  std::vector<int> layerFaces = faces.to_vector();
  for (int f : otherLayerFaces.to_vector()) layerFaces.push_back(f);
  TAG_LIST removal;
  for (int f : layerFaces) {
    TAG_LIST edges;
    if (!query_topology(f, TWEdgeClass, &edges)) return TW_E_FAIL;
    for (int e : edges.to_vector()) {
      const int across = TWSMGetOtherFaceOfEdge(e, f);
      if (across && !TWSMIsSMFaceOrBend(across)) removal.add(across);
    }
    removal.add(f);
  }
  for (int f : layerFaces) {
    TAG_LIST edges;
    if (!query_topology(f, TWEdgeClass, &edges)) return TW_E_FAIL;
    for (int e : edges.to_vector()) {
      const int across = TWSMGetOtherFaceOfEdge(e, f);
      if (!across) continue;
      TAG_LIST next;
      if (TWSMIsEdgeOnInnerLoopOfFace(e, f)) {
        if (!query_topology(across, TWFaceClass, &next)) return TW_E_FAIL;
        for (int g : next.to_vector())
          if (!TWSMIsSMFaceOrBend(g) && !TWSMIsFaceAdjacentToSMFace(g)) removal.add(g);
      }
    }
  }
  std::vector<int> all;
  if (TWAskKernelList(QZ_BODY_ask_faces, body, &all)) return TW_E_FAIL;
  if (static_cast<int>(all.size()) <= removal.valid_count()) {
    if (keepRemoved) {
      if (removed) removed->add(body);
      return TW_OK;
    }
    QZ_tag_t doomed = body;
    return QZ_ENTITY_delete(1, &doomed) ? TW_E_FAIL : TW_OK;
  }
  const std::vector<int> doomed = removal.to_vector();
  // The bend's own piece is taken off the sliced body as the removal would have.
  const auto slice = [&]() -> int {
    // The ids are read before the cut, which may give the bend faces new tags.
    std::vector<TWSMID> ids;
    if (TWSMBendIdsOfFaces(faces, &ids) < 0) return TW_E_FAIL;
    TAG_LIST cut;
    if (TWSMSliceBodyAtBendLines(faces, body, thickness, featureType, computeVersion, &cut) < 0) return TW_E_FAIL;
    if (TWSMSetBendPiecesAside(body, ids, &cut, keepRemoved, removed) != TW_OK) return TW_E_FAIL;
    for (int piece : cut.to_vector()) pieces->add(piece);
    return TW_OK;
  };
  // This kernel heals a gap by growing the neighbours over it, so a bend between two sides never
  // comes apart by removal: those sides would be joined again. Such a bend is sliced at once; the
  // removal, a whole-body rebuild, would only be rolled back (it was most of an unbend's time).
  if (TWSMBendSeparatesTwoSides(faces)) return slice();
  CTWPartitionMark mark = CTWPartitionMark::OnEntity(body);
  if (!mark.Valid()) return TW_E_FAIL;
  int err = 0;
  TWKernelArray<QZ_tag_t> restBodies, faceBodies;
  int nRest = 0, nFace = 0;
  if (keepRemoved)
    err = QZ_FACE_remove_to_solid_bodies(static_cast<int>(doomed.size()), doomed.data(), QZ_FACE_heal_cap_c,
                                         QZ_FACE_heal_cap_c, QZ_LOGICAL_false, &nFace, faceBodies.out(), &nRest,
                                         restBodies.out());
  else
    err = TW_QZ_FACE_delete(static_cast<int>(doomed.size()), doomed.data(), QZ_FACE_heal_cap_c, QZ_LOGICAL_true,
                            QZ_LOGICAL_false, &nRest, restBodies.out());
  // A failed removal is cut with sheets from the model as it was.
  if (err == QZ_ERROR_modelling_failure && !keepRemoved) {
    if (mark.RollBack() != QZ_ERROR_no_errors) return TW_E_FAIL;
    return slice();
  }
  mark.Commit();  // kept changes need no way back
  if (err) return TW_E_FAIL;
  for (int i = 0; i < nRest; ++i) pieces->add(restBodies[static_cast<std::size_t>(i)]);
  if (keepRemoved && removed)
    for (int i = 0; i < nFace; ++i) removed->add(faceBodies[static_cast<std::size_t>(i)]);
  return TW_OK;
}
