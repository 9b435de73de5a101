#include "formed/gusset_body.h"

#include <qz/qz.h>
#include <qz/qz_boolean.h>
#include <qz/qz_ext.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "featurecore/feature_stopwatch.h"
#include "featurecore/whole_body_operations.h"
#include "formed/bead_forming.h"
#include "formed/formed_sheet_faces.h"
#include "formed/gusset_faces.h"
#include "formed/outline_sheets.h"
#include "kernelaccess/entity_class.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/model_checks.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/material_services.h"
#include "moniker/monikers.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/sm_id_array.h"
#include "sheetmetal/edge_face_geometry.h"
#include "surfacing/round_driver.h"
#include "surfacing/rib_driver.h"
#include "surfacing/rib_state.h"
#include "surfacing/round_options.h"

namespace {

constexpr const char *kSource = "gusset_body";
// Marker values of the rib's face groups, carried over to the hollow's faces.
constexpr int kFreeFaces = 1, kOtherSideFaces = 2, kFirstSideFace = 3;
// Edge convexities that the formed radius rounds.
constexpr int kConvex = 2, kConcave = 3;
// A section line this close to running along a flat (sine of its slant) meets it too far off for
// the trim of the rounds' ends; such a gusset keeps them as the kernel made them.
constexpr double kTrimSlant = 0.05;
constexpr int kMarkerFailure = TW_BODY_CHECK_FAULTS;

int Fail(const char *step, int status = TW_E_FAIL) {
  TWTraceError(0, 0, status, step, kSource, 0, "TWCreateSingleGusset");
  return status;
}

void SetError(int *errorNumber, int value) {
  if (errorNumber) *errorNumber = value;
}

bool HasBendNeighbour(int face) {
  for (int f : TWTopologyOf(face, TWFaceClass))
    if (TWSMHasSMBendAttribute(f, nullptr) || TWSMHasSMDeformBendAttribute(f, nullptr)) return true;
  return false;
}

// ---- the rib ------------------------------------------------------------------------------

using Plane = TWPlane;

double Distance(const Plane &p, const TWPoint3 &x) { return std::fabs(TWDot(p.normal, x - p.point)); }

// Where the line (c, d) meets the plane; false when it runs along it.
bool Meet(const Plane &p, const TWPoint3 &c, const TWDirection3 &d, TWPoint3 *at) {
  const double den = TWDot(p.normal, d);
  if (std::fabs(den) < tw::kDotTolerance) return false;
  *at = c + (TWDot(p.normal, p.point - c) / den) * d;
  return true;
}

// The point on both planes and on the plane through c square to a.
bool Corner(const Plane &p1, const Plane &p2, const TWPoint3 &c, const TWDirection3 &a, TWPoint3 *at) {
  const TWVector3 n[3] = {TWAsVector(p1.normal), TWAsVector(p2.normal), TWAsVector(a)};
  const double d[3] = {TWDot(n[0], TWVectorFrom(p1.point)), TWDot(n[1], TWVectorFrom(p2.point)),
                       TWDot(n[2], TWVectorFrom(c))};
  const double det = TWDot(n[0], TWCross(n[1], n[2]));
  if (std::fabs(det) < tw::kDotTolerance) return false;
  const TWVector3 x = (d[0] * TWCross(n[1], n[2]) + d[1] * TWCross(n[2], n[0]) + d[2] * TWCross(n[0], n[1])) / det;
  *at = TWPoint3{x.x, x.y, x.z};
  return true;
}

// The flange planes the gusset meets: the flange face and its twin across the sheet, the one
// nearer the section line (where the rib stands) and the farther (where the hollow opens).
int FlangePlanes(int flange, const TWPoint3 &c, Plane *near, Plane *far) {
  int twin = 0;
  if (TWSMFindCorrespondingFaceOnOtherLayer(flange, &twin) < 0 || !twin) return TW_E_FAIL;
  Plane own, other;
  if (!TWGetFacePlane(flange, &own) || !TWGetFacePlane(twin, &other)) return TW_E_FAIL;
  const bool ownNear = Distance(own, c) < Distance(other, c);
  *near = ownNear ? own : other;
  *far = ownNear ? other : own;
  return 0;
}

// Names of the gusset's prism faces: the top (swept from the section line) and the two sides;
// the hollow's faces are numbered on from kHollowName.
constexpr int kTopName = 1, kStartName = 2, kEndName = 3, kHollowName = 10;

// A prism of the polygon (corners in the plane through `from` square to a) from `from` to
// `from + depth` along a. Polygon edge i (corner i to the next) is straight, or an arc of the
// bulge bulges[i] (turning about a; none given: all straight), and gives the lateral named
// nameBase + edgeNames[i] (0: left unnamed, it merges with the flange it lies on); the start and end
// faces are named nameBase + kStartName and + kEndName. 0 or 0x80004005.
int PolygonPrism(const std::vector<TWPoint3> &polygon, const std::vector<int> &edgeNames, const TWDirection3 &a,
                 double from, double depth, int featureId, int nameBase, int *prism,
                 const std::vector<double> &bulges = {}) {
  *prism = 0;
  if (!(depth > tw::kPointTolerance) || polygon.size() < 3 || edgeNames.size() != polygon.size() ||
      (!bulges.empty() && bulges.size() != polygon.size()))
    return TW_E_FAIL;
  const TWVector3 shift = from * a;
  KrMMarkedOutline outline{TWAsVector(a), {}, {}, {}};
  for (size_t k = 0; k <= polygon.size(); ++k) {
    outline.points.push_back(polygon[k % polygon.size()] + shift);
    outline.bulges.push_back(k < bulges.size() ? bulges[k] : 0.0);
    outline.markers.push_back(0);
  }
  QZ_tag_t body = 0;
  if (std::all_of(outline.bulges.begin(), outline.bulges.end(), [](double b) { return b == 0.0; })) {
    std::vector<QZ_VECTOR_t> corners;
    for (const TWPoint3 &p : polygon) corners.push_back(TWToKernel(p + shift));
    QZ_BODY_sheet_planar_o_t so{};
    so.o_t_version = 1;
    so.plane.location = corners[0];
    so.plane.axis = TWToKernel(a);
    if (QZ_BODY_create_sheet_planar(static_cast<int>(corners.size()), corners.data(), &so, &body)) return TW_E_FAIL;
  } else if (KrMMakeOutlineSheet(outline, {}, &body, nullptr)) {
    return TW_E_FAIL;
  }
  const std::vector<int> startFaces = TWTopologyOf(body, TWFaceClass);
  const QZ_VECTOR_t path = TWToKernel(depth * a);
  int n = 0, check = 0;
  TWKernelArray<QZ_tag_t> laterals, bases;
  int err = QZ_BODY_sweep(body, &path, QZ_LOGICAL_true, &n, laterals.out(), bases.out(), &check);
  if (!err && check == QZ_local_check_failed_c) err = TW_E_FAIL;
  for (int f : TWTopologyOf(body, TWFaceClass)) {
    if (err) break;
    int name = kEndName;
    if (startFaces.size() == 1 && f == startFaces[0]) name = kStartName;
    for (int i = 0; i < n; ++i) {
      if (laterals[i] != f) continue;
      // The lateral of the polygon edge its base edge's middle lies on.
      name = 0;
      double middle[3];
      if (TWSMGetEdgeMidPoint(bases[i], middle)) {
        err = TW_E_FAIL;
        break;
      }
      for (size_t k = 0; k < polygon.size(); ++k)
        if (KrMIsOnOutlineSegment(outline, k, TWPointFrom(middle))) name = edgeNames[k];
    }
    if (name && KrMReplaceMonikerName(f, KrMMonikerLateral, nameBase + name, featureId) < 0) err = TW_E_FAIL;
  }
  if (err) {
    (void)QZ_ENTITY_delete(1, &body);
    return TW_E_FAIL;
  }
  *prism = body;
  return 0;
}

// A prism across the bend: the triangle between a line and two flange planes, the faces on the
// flange planes unnamed and the top (on the line) named kTopName. 0 or 0x80004005.
int GussetPrism(const Plane &p1, const Plane &p2, const TWPoint3 &c, const TWDirection3 &d, const TWDirection3 &a,
                double from, double depth, int featureId, int nameBase, int *prism) {
  *prism = 0;
  TWPoint3 i1{}, i2{}, k{};
  if (!Meet(p1, c, d, &i1) || !Meet(p2, c, d, &i2) || !Corner(p1, p2, c, a, &k)) return TW_E_FAIL;
  return PolygonPrism({k, i1, i2}, {0, kTopName, 0}, a, from, depth, featureId, nameBase, prism);
}

// Where a hollow side starts inside the rib's side, along the bend axis, for the wall to keep the
// thickness t once both sides are turned by the taper angle: the hollow's top lies t deeper, and
// the turned sides are parallel t apart.
double HollowSideGap(double t, double taper) { return t * (1 + std::sin(taper)) / std::cos(taper); }

// Turns the start and end faces of a standalone hollow prism by the taper about its top, as the
// rib's sides were turned about theirs. 0, or 0x80004005.
int TaperHollowSides(int prism, double taper, const KrMGussetParams &params, int featureId) {
  if (taper == 0.0) return 0;
  int top = 0;
  TAG_LIST sides;
  for (int f : TWTopologyOf(prism, TWFaceClass)) {
    KrMMonikerName name{};
    if (KrMGetMoniker(f, &name) || name.extra != featureId) continue;
    if (name.value == kHollowName + kTopName) top = f;
    if (name.value == kHollowName + kStartName || name.value == kHollowName + kEndName) sides.add(f);
  }
  if (!top || sides.valid_count() != 2) return TW_E_FAIL;
  CTWScratchEntity surface;
  TWDirection3 direction{0, 0, 0};
  if (GetTaperPlane(top, surface.Out(), &direction)) return TW_E_FAIL;
  KrMGussetParams turned = params;
  turned.taperAngle = taper;
  return ApplyGussetTaper(prism, top, surface.Get(), direction, turned, kKrMGussetFeatureType, nullptr, sides,
                          TAG_LIST{}, nullptr)
             ? TW_E_FAIL
             : 0;
}

struct SectionLine {
  TWPoint3 c{0, 0, 0};
  TWDirection3 d{0, 0, 0};
};
int SectionLineOf(int wire, SectionLine *line) {
  QZ_tag_t edge = 0, curve = 0;
  QZ_LINE_sf_t sf{};
  if (QZ_BODY_ask_first_edge(wire, &edge) || QZ_EDGE_ask_curve(edge, &curve) || QZ_LINE_ask(curve, &sf))
    return TW_E_FAIL;
  line->c = TWPointFrom(sf.basis_set.location);
  line->d = TWUnit(TWVectorFrom(sf.basis_set.axis));
  return 0;
}

struct GussetFrame {
  SectionLine line;
  Plane near1, near2, far1, far2;
  double from = 0.0;
  // The axis of a round bend where the section plane crosses it.
  bool round = false;
  TWPoint3 axis{0, 0, 0};
};
int FrameOf(const KrMSingleGussetRequest &r, int bendFace, GussetFrame *g) {
  KrMGussetFlange f1, f2;
  TAG_LIST shared;
  if (SectionLineOf(r.sectionWire, &g->line) || KrMGetBendAdjacentPlanarFaces(bendFace, &f1, &f2, &shared) ||
      FlangePlanes(f1.face, g->line.c, &g->near1, &g->far1) || FlangePlanes(f2.face, g->line.c, &g->near2, &g->far2))
    return TW_E_FAIL;
  QZ_tag_t surf = 0;
  QZ_class_t klass = 0;
  QZ_CYL_sf_t cyl{};
  g->round = QZ_FACE_ask_surf(bendFace, &surf) == 0 && QZ_ENTITY_ask_class(surf, &klass) == 0 &&
             klass == QZ_CLASS_cyl && QZ_CYL_ask(surf, &cyl) == 0;
  if (g->round) {
    const TWPoint3 on = TWPointFrom(cyl.basis_set.location);
    const TWDirection3 along = TWUnit(TWVectorFrom(cyl.basis_set.axis));
    g->axis = on + TWDot(along, g->line.c - on) * along;
  }
  const double w = r.params->width;
  const int side = r.params->thicknessSide;
  g->from = side == 1 ? 0.0 : side == 2 ? -w : -0.5 * w;
  return 0;
}

// The rib of a straight section line at a bend: the prism between the line and the flanges it
// stands on, the width thick, united with the body. 0, or 0x80004005 when the line does not
// span the flanges or the unite fails.
int UniteRib(const KrMSingleGussetRequest &r, const GussetFrame &g) {
  TWPoint3 i1{}, i2{}, k{};
  if (!Meet(g.near1, g.line.c, g.line.d, &i1) || !Meet(g.near2, g.line.c, g.line.d, &i2) ||
      !Corner(g.near1, g.near2, g.line.c, r.direction, &k))
    return TW_E_FAIL;
  std::vector<TWPoint3> polygon{k, i1, i2};
  std::vector<int> names{0, kTopName, 0};
  // The corner of the near flange planes lies outside the bend's outer face once the inner radius
  // passes t / (sqrt 2 - 1) at a right angle: there the triangle is cut square to the bisector
  // halfway through the bend's wall, so that the rib still fills the inner round but stands
  // nowhere outside the sheet.
  const double middle = Distance(g.near1, g.axis) + 0.5 * Distance(g.near1, g.far1.point);
  const TWDirection3 out = TWUnit(k - g.axis);
  if (g.round && TWDot(k - g.axis, out) > middle + tw::kLinearTolerance) {
    TWPoint3 ends[2] = {};
    const TWPoint3 feet[2] = {i1, i2};
    for (int s = 0; s < 2; ++s) {
      const TWDirection3 e = TWUnit(feet[s] - k);
      const double den = TWDot(e, out);
      if (std::fabs(den) < tw::kDotTolerance) return TW_E_FAIL;
      ends[s] = k + ((middle - TWDot(k - g.axis, out)) / den) * e;
    }
    polygon = {ends[0], i1, i2, ends[1]};
    names = {0, kTopName, 0, 0};
  }
  int rib = 0;
  if (PolygonPrism(polygon, names, r.direction, g.from, r.params->width, r.featureId, 0, &rib)) return TW_E_FAIL;
  if (KrMBeadBoolean(r.body, {rib}, QZ_boolean_unite_c, false, nullptr)) {
    if (TWEntityExists(rib)) (void)QZ_ENTITY_delete(1, &rib);
    return TW_E_FAIL;
  }
  return 0;
}

// The hollow's face runs beside the rib face: mapped from it, and in the group of its marker.
int PairWithHollow(int outer, int hollowFace, std::map<int, int> *faceMap) {
  const int def = KrMGetThickenTrackAttdef();
  (*faceMap)[outer] = hollowFace;
  TWKernelArray<QZ_tag_t> marks;
  TWKernelArray<int> values;
  if (QZ_ENTITY_ask_attribs(outer, def, marks.count_out(), marks.out()) || marks.count() == 0 ||
      QZ_ATTRIB_ask_ints(marks[0], 0, values.count_out(), values.out()) || values.count() != 2)
    return TW_E_FAIL;
  QZ_tag_t a = 0;
  const int ints[2] = {values[0], hollowFace};
  return QZ_ATTRIB_create_empty(hollowFace, def, &a) || QZ_ATTRIB_set_ints(a, 0, 2, ints) ? TW_E_FAIL : 0;
}

// The hollow: the rib's section shrunk by the thickness inside its top and sides, reaching through
// the sheet to the far flanges, cut from the body; each of its faces is mapped from the rib face
// it runs beside and carries that face's marker. 0, or 0x80004005.
int CutHollow(const KrMSingleGussetRequest &r, const GussetFrame &g, double t, double taper,
              std::map<int, int> *faceMap) {
  // The line moves by t towards the bend: towards the corner of the near flange planes.
  TWPoint3 k{};
  if (!Corner(g.near1, g.near2, g.line.c, r.direction, &k)) return TW_E_FAIL;
  TWVector3 towards = k - g.line.c;
  towards = towards - TWDot(g.line.d, towards) * g.line.d;
  towards = towards - TWDot(r.direction, towards) * r.direction;
  const TWPoint3 inner = g.line.c + t * TWUnitVector(towards);
  int hollow = 0;
  const double gap = HollowSideGap(t, taper);
  if (GussetPrism(g.far1, g.far2, inner, g.line.d, r.direction, g.from + gap, r.params->width - 2 * gap, r.featureId,
                  kHollowName, &hollow))
    return TW_E_FAIL;
  if (TaperHollowSides(hollow, taper, *r.params, r.featureId)) {
    (void)QZ_ENTITY_delete(1, &hollow);
    return TW_E_FAIL;
  }
  if (KrMBeadBoolean(r.body, {hollow}, QZ_boolean_subtract_c, false, nullptr)) {
    if (TWEntityExists(hollow)) (void)QZ_ENTITY_delete(1, &hollow);
    return TW_E_FAIL;
  }
  std::map<int, int> byName;
  for (int f : TWTopologyOf(r.body, TWFaceClass)) {
    KrMMonikerName name{};
    if (KrMGetMoniker(f, &name) == 0 && name.kind == KrMMonikerLateral && name.extra == r.featureId)
      byName[name.value] = f;
  }
  for (int name : {kTopName, kStartName, kEndName}) {
    auto outer = byName.find(name), hollowFace = byName.find(kHollowName + name);
    if (outer == byName.end() || hollowFace == byName.end() || PairWithHollow(outer->second, hollowFace->second, faceMap))
      return TW_E_FAIL;
  }
  return 0;
}

// The cut's outline is imprinted on the flat it lies on: the flat's pieces (one sheet-metal id,
// one plane) join again. 0 or 0x80004005.
int JoinFlatPieces(int body, const Plane &plane) {
  std::vector<QZ_tag_t> seams;
  const auto onPlane = [&](int face, TWSMID *id) {
    Plane own;
    return TWSMGetSMID(face, id) == 0 && TWGetFacePlane(face, &own) &&
           Distance(plane, own.point) < tw::kLinearTolerance &&
           std::fabs(TWDot(TWAsVector(plane.normal), TWAsVector(own.normal))) > 1 - tw::kDotTolerance;
  };
  for (int e : TWTopologyOf(body, TWEdgeClass)) {
    const std::vector<int> faces = TWTopologyOf(e, TWFaceClass);
    TWSMID a{}, b{};
    if (faces.size() == 2 && onPlane(faces[0], &a) && onPlane(faces[1], &b) && TWSMIsSameSMID(&a, &b))
      seams.push_back(e);
  }
  if (seams.empty()) return 0;
  return QZ_TOPOL_delete_redundant_2(static_cast<int>(seams.size()), seams.data()) ? TW_E_FAIL : 0;
}

// An outer flat the gusset stands on, with the line of the gusset's top that runs into it.
struct OuterFlat {
  Plane far, near;
  SectionLine line;
};

// The kernel ends the formed radius's fills in the hollow square to their edges, and those edges
// run slanting into the outer flats: each fill's end stands proud of its flat by up to r. Nothing
// of the part lies beyond an outer flat's plane around the gusset's strike point, so whatever
// does there is cut away and the rounds end on the flats. `from` places the gusset's width along
// the bend axis from its top line. 0 or 0x80004005.
int TrimBeyondOuterFlats(const KrMSingleGussetRequest &r, const std::vector<OuterFlat> &flats, double from,
                         double radius, double t) {
  for (const OuterFlat &flat : flats) {
    TWPoint3 at{};
    if (!Meet(flat.far, flat.line.c, flat.line.d, &at)) return TW_E_FAIL;
    TWVector3 out = TWAsVector(flat.far.normal);
    if (TWDot(out, flat.far.point - flat.near.point) < 0) out = -1.0 * out;
    // The hollow's edges meet the flat up to t / sin of the top line's slant from the point.
    const double slant = std::fabs(TWDot(out, TWAsVector(flat.line.d)));
    if (slant < kTrimSlant) continue;
    const double across = 2 * (t / slant + 2 * radius + t), along = r.params->width + 4 * radius + 2 * t;
    const TWPoint3 middle = at + (from + 0.5 * r.params->width - TWDot(r.direction, at - flat.line.c)) * r.direction;
    const QZ_AXIS2_sf_t basis{{{middle.x, middle.y, middle.z}},
                              {{out.x, out.y, out.z}},
                              {{r.direction.x, r.direction.y, r.direction.z}}};
    QZ_tag_t block = 0;
    if (QZ_BODY_create_solid_block(along, across, 2 * radius + t, &basis, &block)) return TW_E_FAIL;
    QZ_BODY_boolean_o_t options;
    if (QZ_BODY_boolean_o_m(&options)) return TW_E_FAIL;
    options.function = QZ_boolean_subtract_c;
    int n = 0;
    TWKernelArray<QZ_tag_t> bodies;
    const QZ_error_t err = QZ_BODY_boolean(r.body, 1, &block, &options, &n, bodies.out());
    // A fill that ends inside the sheet leaves nothing to cut.
    if (err != QZ_ERROR_no_errors && err != QZ_ERROR_no_change) {
      if (TWEntityExists(block)) (void)QZ_ENTITY_delete(1, &block);
      return TW_E_FAIL;
    }
    if (n > 1) return TW_E_FAIL;
    if (err == QZ_ERROR_no_errors && JoinFlatPieces(r.body, flat.far)) return TW_E_FAIL;
  }
  return 0;
}

// ---- a gusset from a drawn profile -------------------------------------------------------------

// One edge of a drawn profile: a line from a to b, or an arc from a to b of the circle about
// centre through mid.
struct ProfileEdge {
  TWPoint3 a{0, 0, 0}, b{0, 0, 0}, mid{0, 0, 0};
  bool arc = false;
  TWPoint3 centre{0, 0, 0};
  double radius = 0.0;
};

// The edges of the profile in order along its open chain; false for a closed or branching
// profile or an edge that is neither a line nor a circle.
bool ProfileEdges(int wire, std::vector<ProfileEdge> *edges) {
  edges->clear();
  int open = 0, first = 0, second = 0;
  if (TWisOpenWire(wire, &open, &first, &second) != 0 || !open || !first) return false;
  std::vector<int> used;
  int vertex = first;
  for (;;) {
    int next = 0;
    for (int e : TWTopologyOf(vertex, TWEdgeClass)) {
      if (std::find(used.begin(), used.end(), e) != used.end()) continue;
      if (next) return false;  // a branch
      next = e;
    }
    if (!next) break;
    used.push_back(next);
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    QZ_tag_t ends[2] = {0, 0};
    double a[3], b[3], mid[3];
    if (QZ_EDGE_ask_curve(next, &curve) || QZ_ENTITY_ask_class(curve, &klass) ||
        (klass != QZ_CLASS_line && klass != QZ_CLASS_circle) || QZ_EDGE_ask_vertices(next, ends) || !ends[0] ||
        !ends[1] || TWSMGetEdgeMidPoint(next, mid))
      return false;
    const int far = ends[0] == vertex ? ends[1] : ends[0];
    if (TWGetVertexPointChecked(vertex, a) != 0 || TWGetVertexPointChecked(far, b) != 0) return false;
    ProfileEdge edge{TWPointFrom(a), TWPointFrom(b), TWPointFrom(mid)};
    if (klass == QZ_CLASS_circle) {
      QZ_CIRCLE_sf_t circle{};
      if (QZ_CIRCLE_ask(curve, &circle)) return false;
      edge.arc = true;
      edge.centre = TWPointFrom(circle.basis_set.location);
      edge.radius = circle.radius;
    }
    edges->push_back(edge);
    vertex = far;
  }
  return !edges->empty();
}

// A line (p along d) or a circle (about p, radius r) in the section plane, square to a.
struct Carrier {
  bool circle = false;
  TWPoint3 p{0, 0, 0};
  TWDirection3 d{0, 0, 0};
  double r = 0.0;
};

// Where two carriers of the plane square to a meet, the crossing nearest to near; false when
// they do not meet.
bool Cross(const Carrier &x, const Carrier &y, const TWDirection3 &a, const TWPoint3 &near, TWPoint3 *at) {
  std::vector<TWPoint3> found;
  if (!x.circle && !y.circle) {
    const TWVector3 n = TWCross(x.d, y.d);
    const double den = TWDot(n, n);
    if (den < tw::kDotTolerance) return false;
    found.push_back(x.p + (TWDot(TWCross(y.p - x.p, TWAsVector(y.d)), n) / den) * x.d);
  } else if (x.circle != y.circle) {
    const Carrier &line = x.circle ? y : x, &circle = x.circle ? x : y;
    const TWVector3 w = line.p - circle.p;
    const double half = TWDot(line.d, w), c = TWDot(w, w) - circle.r * circle.r, disc = half * half - c;
    if (disc < -tw::kPointTolerance) return false;
    const double root = std::sqrt(std::max(0.0, disc));
    for (double s : {-half - root, -half + root}) found.push_back(line.p + s * line.d);
  } else {
    const TWVector3 between = y.p - x.p;
    const double d = TWLength(between);
    if (d < tw::kPointTolerance) return false;
    const TWVector3 u = between / d, v = TWCross(TWAsVector(a), u);
    const double along = (d * d + x.r * x.r - y.r * y.r) / (2 * d), h2 = x.r * x.r - along * along;
    if (h2 < -tw::kPointTolerance) return false;
    const double h = std::sqrt(std::max(0.0, h2));
    for (double side : {-1.0, 1.0}) found.push_back(x.p + along * u + side * h * v);
  }
  *at = found.front();
  for (const TWPoint3 &f : found)
    if (TWDistance(f, near) < TWDistance(*at, near)) *at = f;
  return true;
}

// The line where the flange plane meets the section plane through q (square to a).
Carrier FlangeLine(const Plane &plane, const TWDirection3 &a, const TWPoint3 &q) {
  return {false, q - TWDot(plane.normal, q - plane.point) * plane.normal, TWUnit(TWCross(a, plane.normal)), 0.0};
}

// The bulge of the arc of the circle (centre, radius) from x to y on the side of `side`, turning
// about a: the sagitta over the half chord, positive when the arc lies to the right of the chord.
double BulgeOf(const TWPoint3 &x, const TWPoint3 &y, const TWPoint3 &centre, double radius, const TWPoint3 &side,
               const TWDirection3 &a) {
  const TWVector3 chord = y - x;
  const TWVector3 right = TWUnitVector(TWCross(chord, TWAsVector(a)));
  const TWPoint3 middle = TWMidpoint(x, y);
  const double sense = TWDot(side - middle, right) >= 0 ? 1.0 : -1.0;
  const TWPoint3 top = centre + sense * radius * right;
  return sense * TWDot(top - middle, sense * right) / (0.5 * TWLength(chord));
}

// The rib of a drawn profile, grown to the part by the rib tool: kind 1, extended, to next, the
// gusset's width thick on its thickness side.
int GrowProfileRib(const KrMSingleGussetRequest &r) {
  const KrMGussetParams &p = *r.params;
  const int side = p.thicknessSide == 1 ? 1 : p.thicknessSide == 2 ? 2 : 0;
  const int material = p.materialSide == 1 ? 0 : 1;
  return KrMCreateRibBody(p.noNaming ? 0 : r.owner, p.noNaming ? -1 : r.featureId, KrMRibKind, 1, r.body,
                          r.sectionWire, TWAsVector(r.direction), side, material, p.width, 0, kKrMGussetFeatureType,
                          nullptr, nullptr, nullptr, nullptr)
             ? 0
             : TW_E_FAIL;
}

// Where the rib of a drawn profile starts along the section plane's normal: on the thickness
// side, or astride the plane.
double ProfileRibStart(const KrMGussetParams &p) {
  return p.thicknessSide == 1 ? -p.width : p.thicknessSide == 2 ? 0.0 : -0.5 * p.width;
}

// Whether two faces run the thickness apart: parallel planes t apart, or cylinders about one axis
// whose radii differ by t.
bool ThicknessApart(int f, int g, double t) {
  Plane fp, gp;
  if (TWGetFacePlane(f, &fp) && TWGetFacePlane(g, &gp))
    return std::fabs(std::fabs(TWDot(fp.normal, gp.normal)) - 1) < tw::kDotTolerance &&
           std::fabs(Distance(fp, gp.point) - t) < tw::kPointTolerance;
  QZ_tag_t surfaces[2] = {0, 0};
  QZ_class_t classes[2] = {0, 0};
  QZ_CYL_sf_t cyl[2] = {};
  const int faces[2] = {f, g};
  for (int k = 0; k < 2; ++k)
    if (QZ_FACE_ask_surf(faces[k], &surfaces[k]) || QZ_ENTITY_ask_class(surfaces[k], &classes[k]) ||
        classes[k] != QZ_CLASS_cyl || QZ_CYL_ask(surfaces[k], &cyl[k]))
      return false;
  const TWDirection3 axis = TWUnit(TWVectorFrom(cyl[0].basis_set.axis));
  const TWVector3 apart = TWPointFrom(cyl[1].basis_set.location) - TWPointFrom(cyl[0].basis_set.location);
  return std::fabs(std::fabs(TWDot(axis, TWUnit(TWVectorFrom(cyl[1].basis_set.axis)))) - 1) < tw::kDotTolerance &&
         TWLength(apart - TWDot(axis, apart) * axis) < tw::kPointTolerance &&
         std::fabs(std::fabs(cyl[0].radius - cyl[1].radius) - t) < tw::kPointTolerance;
}

// The hollow of a gusset from a drawn profile of lines and arcs: each edge moved the thickness
// towards the bend, the first and last carried on to the far flange planes, closed by their corner;
// width w - 2t inside the rib's (less where the taper turns the sides), cut from the part. Each
// hollow face is paired with the rib face it runs beside, the thickness away. 0, or 0x80004005.
// The drawn profile's edges in order and the planes of the flanges it stands on, those of the
// flange its first edge starts towards first. 0 or 0x80004005.
int ProfileFlats(const KrMSingleGussetRequest &r, int bendFace, std::vector<ProfileEdge> *edges, Plane *near1,
                 Plane *far1, Plane *near2, Plane *far2) {
  KrMGussetFlange f1, f2;
  TAG_LIST shared;
  if (!bendFace || !ProfileEdges(r.sectionWire, edges) || KrMGetBendAdjacentPlanarFaces(bendFace, &f1, &f2, &shared))
    return TW_E_FAIL;
  const TWPoint3 start = edges->front().a;
  // The profile's ends may lie on the sheet: its middle tells the rib's side of each flange.
  TWVector3 sum = TWVectorFrom(start);
  for (const ProfileEdge &e : *edges) sum += TWVectorFrom(e.b);
  const TWPoint3 middle = TWPoint3{0, 0, 0} + sum / static_cast<double>(edges->size() + 1);
  if (FlangePlanes(f1.face, middle, near1, far1) || FlangePlanes(f2.face, middle, near2, far2)) return TW_E_FAIL;
  if (Distance(*near2, start) < Distance(*near1, start)) {
    std::swap(*near1, *near2);
    std::swap(*far1, *far2);
  }
  return 0;
}

// The outer flats a drawn profile's gusset stands on, each with the straight end edge running
// into it; an end edge that is an arc meets its flat square (the arc's own tangent) and is left
// out. 0 or 0x80004005.
int ProfileOuterFlats(const KrMSingleGussetRequest &r, int bendFace, std::vector<OuterFlat> *flats) {
  std::vector<ProfileEdge> edges;
  Plane near1, far1, near2, far2;
  if (ProfileFlats(r, bendFace, &edges, &near1, &far1, &near2, &far2)) return TW_E_FAIL;
  flats->clear();
  const ProfileEdge &first = edges.front(), &last = edges.back();
  if (!first.arc) flats->push_back({far1, near1, {first.a, TWUnit(first.b - first.a)}});
  if (!last.arc) flats->push_back({far2, near2, {last.a, TWUnit(last.b - last.a)}});
  return 0;
}

int CutProfileHollow(const KrMSingleGussetRequest &r, int bendFace, double t, double taper,
                     std::map<int, int> *faceMap) {
  std::vector<ProfileEdge> edges;
  Plane near1, far1, near2, far2;
  if (ProfileFlats(r, bendFace, &edges, &near1, &far1, &near2, &far2)) return TW_E_FAIL;
  const TWPoint3 start = edges.front().a, end = edges.back().b;
  const TWDirection3 &a = r.direction;
  TWPoint3 nearCorner{}, farCorner{};
  if (!Corner(near1, near2, start, a, &nearCorner) || !Corner(far1, far2, start, a, &farCorner)) return TW_E_FAIL;
  // Each edge moved the thickness towards the bend: a line sideways, an arc to the concentric
  // circle nearer the bend's side.
  const size_t n = edges.size();
  std::vector<Carrier> moved(n);
  for (size_t i = 0; i < n; ++i) {
    const ProfileEdge &e = edges[i];
    if (e.arc) {
      const bool inward = TWDot(e.centre - e.mid, nearCorner - e.mid) > 0;
      moved[i] = {true, e.centre, {0, 0, 0}, e.radius + (inward ? -t : t)};
      if (!(moved[i].r > tw::kPointTolerance)) return TW_E_FAIL;
      continue;
    }
    const TWDirection3 along = TWUnit(e.b - e.a);
    TWVector3 towards = TWCross(a, along);
    if (TWDot(towards, nearCorner - e.a) < 0) towards = -towards;
    moved[i] = {false, e.a + t * TWUnitVector(towards), along, 0.0};
  }
  // Corners: the first and last edges carried on to the far flange planes, the others where
  // neighbours meet; each crossing the one nearest the profile's own corner.
  std::vector<TWPoint3> polygon{farCorner}, crossing;
  std::vector<int> names{0};
  TWPoint3 at{};
  if (!Cross(FlangeLine(far1, a, start), moved[0], a, start, &at)) return TW_E_FAIL;
  crossing.push_back(at);
  for (size_t i = 1; i < n; ++i) {
    if (!Cross(moved[i - 1], moved[i], a, edges[i].a, &at)) return TW_E_FAIL;
    crossing.push_back(at);
  }
  if (!Cross(moved[n - 1], FlangeLine(far2, a, end), a, end, &at)) return TW_E_FAIL;
  crossing.push_back(at);
  std::vector<double> bulges{0.0};
  for (size_t i = 0; i < n; ++i) {
    polygon.push_back(crossing[i]);
    names.push_back(n == 1 || i == 0 ? kTopName : kEndName + static_cast<int>(i));
    const ProfileEdge &e = edges[i];
    const TWPoint3 side = e.arc ? moved[i].p + moved[i].r * TWUnitVector(e.mid - e.centre) : e.mid;
    bulges.push_back(e.arc ? BulgeOf(crossing[i], crossing[i + 1], moved[i].p, moved[i].r, side, a) : 0.0);
  }
  polygon.push_back(crossing[n]);
  names.push_back(0);
  bulges.push_back(0.0);
  int hollow = 0;
  const double gap = HollowSideGap(t, taper);
  if (PolygonPrism(polygon, names, a, ProfileRibStart(*r.params) + gap, r.params->width - 2 * gap, r.featureId,
                   kHollowName, &hollow, bulges))
    return TW_E_FAIL;
  if (TaperHollowSides(hollow, taper, *r.params, r.featureId)) {
    (void)QZ_ENTITY_delete(1, &hollow);
    return TW_E_FAIL;
  }
  // The rib's faces stand clear of the hollow: those named for the feature afterwards are the hollow's.
  TAG_LIST ribFaces, all;
  if (KrMGetGussetFeatureFaces(r.body, r.featureId, &ribFaces, nullptr, false) < 0) {
    (void)QZ_ENTITY_delete(1, &hollow);
    return TW_E_FAIL;
  }
  if (KrMBeadBoolean(r.body, {hollow}, QZ_boolean_subtract_c, false, nullptr)) {
    if (TWEntityExists(hollow)) (void)QZ_ENTITY_delete(1, &hollow);
    return TW_E_FAIL;
  }
  if (KrMGetGussetFeatureFaces(r.body, r.featureId, &all, nullptr, false) < 0) return TW_E_FAIL;
  std::vector<int> outer, inner;
  for (int f : all.to_vector()) (ribFaces.find(f) >= 0 ? outer : inner).push_back(f);
  for (int h : inner) {
    int beside = 0;
    for (int f : outer) {
      if (!ThicknessApart(f, h, t)) continue;
      if (beside) return TW_E_FAIL;
      beside = f;
    }
    if (!beside || PairWithHollow(beside, h, faceMap)) return TW_E_FAIL;
  }
  return 0;
}

// ---- markers --------------------------------------------------------------------------------

int SetTemporaryAttributesOnGussetRibFaces(const TAG_LIST &faces, int value) {
  const int def = KrMGetThickenTrackAttdef();
  if (!def) return TW_E_FAIL;
  for (int f : faces.to_vector()) {
    QZ_tag_t a = 0;
    const int ints[2] = {value, f};
    if (int err = QZ_ATTRIB_create_empty(f, def, &a)) return err;
    if (int err = QZ_ATTRIB_set_ints(a, 0, 2, ints)) return err;
  }
  return 0;
}

int GetGussetRibFacesBasedOnTemporaryAttributes(const TAG_LIST &faces, TAG_LIST *others, TAG_LIST *first,
                                                TAG_LIST *free) {
  const int def = KrMGetThickenTrackAttdef();
  for (int f : faces.to_vector()) {
    TWKernelArray<QZ_tag_t> attributes;
    if (int err = QZ_ENTITY_ask_attribs(f, def, attributes.count_out(), attributes.out())) return err;
    if (attributes.count() == 0) continue;
    TWKernelArray<int> values;
    if (int err = QZ_ATTRIB_ask_ints(attributes[0], 0, values.count_out(), values.out())) return err;
    if (values.count() != 2) return kMarkerFailure;
    switch (values[0]) {
      case kFreeFaces: free->add(f); break;
      case kOtherSideFaces: others->add(f); break;
      case kFirstSideFace: first->add(f); break;
      default: return kMarkerFailure;
    }
  }
  return 0;
}

void RemoveMarkers(int body) {
  const int def = KrMGetThickenTrackAttdef();
  for (int f : TWTopologyOf(body, TWFaceClass)) {
    int n = 0;
    (void)QZ_ENTITY_delete_attribs(f, def, &n);
  }
}

void DropDead(TAG_LIST *list) {
  for (int f : list->to_vector())
    if (!TWEntityExists(f)) list->remove(f);
}

}  // namespace

int KrMRoundGussetEdges(int body, const TAG_LIST &edges, int owner, int featureId, int featureType, double radius,
                        TAG_LIST *roundFaces) {
  RoundOptions options{18410, 18420, 18430, QZ_LOGICAL_true, 18441, 18451, 18460, 18471, tw::kPointTolerance, 0.0};
  KrMSetDefaultRoundOverflowOptions(&options);
  TAG_LIST lists[1] = {edges};
  const double kinds[1] = {1.0}, radii[1] = {radius};
  int error = 0, warning = 0;
  TAG_LIST made;
  const int status = KrMApiRound(owner, 1, lists, kinds, radii, 0, nullptr, 0, nullptr, &options, body, &error,
                                 &warning, featureId, static_cast<unsigned>(featureType), kKrMGussetFeatureType, 0,
                                 nullptr, 0, nullptr, nullptr, &made, nullptr, nullptr, nullptr);
  if (status < 0) return status;
  DropDead(&made);
  if (int placed = TWSMPlaceSMAttrOnDeformRounds(&made, 1)) return placed;
  if (roundFaces) roundFaces->add(made);
  return status;
}

int ApplyFormedRadius(int body, int owner, int featureId, int featureType, double thickness, const TAG_LIST &edges,
                      const KrMGussetParams &params, TAG_LIST *inside, TAG_LIST *outside, TAG_LIST *all,
                      int *errorNumber) {
  TAG_LIST concave, convex;
  int lastQuery = 0;
  for (int e : edges.to_vector()) {
    int kind = 0;
    lastQuery = TWFindEdgeConvexity(e, &kind);
    if (lastQuery) continue;
    if (kind == kConcave) concave.add(e);
    if (kind == kConvex) convex.add(e);
  }
  const bool fullRound = params.shape == kKrMGussetFullRound;
  // A formed radius no larger than the smallest size rounds nothing the kernel can hold: one of 1e-6
  // or 1e-5 was built, and the part could then not be laid flat.
  if (!fullRound && params.formedRadius > 0 && params.formedRadius <= tw::kSmallestSize) {
    SetError(errorNumber, kKrMGussetErrFormedRadius);
    return TW_E_FAIL;
  }
  if (!(params.formedRadius > 0 || fullRound)) return 0;
  int status = 0;
  struct Set {
    TAG_LIST *edges;
    double radius;
    int error;
    TAG_LIST *out;
  } sets[2] = {{&concave, fullRound ? params.width * 0.5 - thickness : params.formedRadius, kKrMGussetErrFormedRadius,
                inside},
               {&convex, fullRound ? params.width * 0.5 : params.formedRadius, kKrMGussetErrFormedRadiusConvex,
                outside}};
  for (Set &s : sets) {
    if (s.edges->valid_count() == 0) continue;
    TAG_LIST made;
    status = KrMRoundGussetEdges(body, *s.edges, owner, featureId, featureType, s.radius, &made);
    if (status < 0) {
      SetError(errorNumber, s.error);
      return status;
    }
    if (params.shape == kKrMGussetFormedRadius && made.valid_count() != s.edges->valid_count()) {
      SetError(errorNumber, kKrMGussetErrFormedRadius);
      return TW_E_FAIL;
    }
    if (fullRound && s.out == outside)
      for (int e : s.edges->to_vector())
        if (TWEntityExists(e)) {
          SetError(errorNumber, kKrMGussetErrFormedRadiusConvex);
          return TW_E_FAIL;
        }
    s.out->add(made);
    all->add(made);
  }
  return lastQuery ? TW_E_FAIL : status;
}

int GetExternalEdges(const TAG_LIST &referenceFaces, const TAG_LIST &faces, TAG_LIST *edges) {
  for (int f : faces.to_vector()) {
    if (!TWEntityExists(f)) continue;
    TWKernelArray<QZ_tag_t> own;
    if (int err = QZ_FACE_ask_edges(f, own.count_out(), own.out())) return err;
    for (QZ_tag_t e : own) {
      TWKernelArray<QZ_tag_t> sides;
      if (int err = QZ_EDGE_ask_faces(e, sides.count_out(), sides.out())) return err;
      int inReference = 0;
      for (QZ_tag_t g : sides) inReference += referenceFaces.find(g) >= 0 ? 1 : 0;
      if (inReference <= 1) edges->add(e);
    }
  }
  return 0;
}

int InferOffsetCapFacesTopologicallyForGusset(TAG_LIST *capFaces) {
  const std::vector<int> caps = capFaces->to_vector();
  if (caps.empty()) return 0;
  // The faces the naming holds together with the first cap: those of the feature it belongs to.
  KrMMonikerName name{};
  QZ_tag_t body = 0;
  TAG_LIST associated;
  if (KrMGetMoniker(caps.front(), &name) || QZ_FACE_ask_body(caps.front(), &body) ||
      KrMMNKRGetAllFacesOfFeatureWithOid(body, name.extra, &associated) < 0)
    return TW_E_FAIL;
  TAG_LIST grown = *capFaces;
  for (int f : associated.to_vector()) {
    if (capFaces->find(f) >= 0) continue;
    TAG_LIST one, shared;
    one.add(f);
    if (FindCommonEdges(one, grown, &shared)) return TW_E_FAIL;
    if (shared.valid_count() > 1) grown.add(f);
  }
  *capFaces = grown;
  return 0;
}

int TWCreateSingleGusset(const KrMSingleGussetRequest &r) {
  KrMBooleanFeatureStopWatch stopWatch;
  KrMGussetParams &params = *r.params;
  const bool atBend = params.kind == kKrMGussetAtBend;
  double t = 0.0;
  if (TWSMGetPartThickness(r.body, &t) || !(t > 0)) return Fail("thickness");
  if (!atBend && params.taperAngle > tw::kLinearTolerance && !KrMGussetMultiSegmentTaperSwitch()) {
    TWKernelArray<QZ_tag_t> edges;
    if (QZ_BODY_ask_edges(r.sectionWire, edges.count_out(), edges.out())) return Fail("profile edges");
    if (edges.count() > 1) {
      SetError(r.errorNumber, kKrMGussetErrTaperProfile);
      return Fail("tapered profile");
    }
  }
  const int ribError = atBend ? kKrMGussetErrRib : kKrMGussetErrRibUser;
  // At a bend the rib is the prism between the section line and the flanges it stands on; a drawn
  // profile grows its rib through the rib tool.
  GussetFrame frame;
  if (atBend ? FrameOf(r, params.bendFace, &frame) || UniteRib(r, frame) : GrowProfileRib(r)) {
    SetError(r.errorNumber, ribError);
    return Fail("rib");
  }
  TAG_LIST ribFaces;
  if (KrMGetGussetFeatureFaces(r.body, r.featureId, &ribFaces, r.excluded, false) < 0 ||
      (ribFaces.valid_count() == 0 && !params.noNaming)) {
    SetError(r.errorNumber, ribError);
    return Fail("rib faces");
  }
  TAG_LIST first, others, free;
  for (int f : ribFaces.to_vector()) {
    if (!HasBendNeighbour(f)) {
      free.add(f);
    } else if (first.valid_count() == 0) {
      first.add(f);
    } else {
      others.add(f);
    }
  }
  if (!atBend) {
    if (first.valid_count() == 0 || others.valid_count() == 0 || free.valid_count() == 0) {
      SetError(r.errorNumber, params.shape == kKrMGussetFullRound ? kKrMGussetErrFormedRadiusConvex
                                                                  : kKrMGussetErrProfileGroups);
      return Fail("profile rib faces");
    }
    int layer = 0;
    for (int f : TWTopologyOf(first.to_vector().front(), TWFaceClass))
      if (TWSMGetSMLayer(f, &layer) >= 0 && layer != 0) break;
    // What the profile stands on: the bend, the flanges its top line reaches and the points there.
    (void)InferGussetInfoForUserDrawnProfileOV(ribFaces, first, free, KrMGussetPlane{r.point, r.direction}, &params,
                                               layer, r.flange1, r.flange2, r.point1, r.point2);
  }
  if (SetTemporaryAttributesOnGussetRibFaces(others, kOtherSideFaces) ||
      SetTemporaryAttributesOnGussetRibFaces(first, kFirstSideFace) ||
      SetTemporaryAttributesOnGussetRibFaces(free, kFreeFaces))
    return Fail("markers");
  TAG_LIST sides = others, all;
  sides.add(first);
  all = sides;
  all.add(free);
  // The taper turns the sides about the top: its plane and outward normal.
  const int topFace = free.valid_count() ? free.to_vector().front() : 0;
  CTWScratchEntity taperSurface;
  TWDirection3 taperDirection{0, 0, 0};
  if (!topFace || GetTaperPlane(topFace, taperSurface.Out(), &taperDirection)) return Fail("taper plane");

  TAG_LIST formed;
  if (KrMGussetMultiSegmentTaperSwitch())
    (void)ApplyGussetTaperForUserDefinedProfileWithMoreThan1Segment(r.body, topFace, taperSurface.Get(), taperDirection,
                                                                    params, r.featureType, r.errorNumber, sides,
                                                                    formed, &all, free);
  // A top of several faces has no one hinge: its sides stay square.
  if (free.valid_count() != 1) sides.purge();
  if (ApplyGussetTaper(r.body, topFace, taperSurface.Get(), taperDirection, params, r.featureType, r.errorNumber,
                       sides, formed, &all))
    return Fail("taper");
  const double taper = sides.valid_count() ? params.taperAngle : 0.0;
  // The hollow: the gusset's faces become a wall of the sheet's thickness, open through the sheet.
  std::map<int, int> faceMap;
  if (atBend ? CutHollow(r, frame, t, taper, &faceMap) : CutProfileHollow(r, params.bendFace, t, taper, &faceMap)) {
    SetError(r.errorNumber, kKrMGussetErrThinWall);
    return Fail("hollow");
  }
  TAG_LIST sources, inner;
  for (const auto &[source, made] : faceMap) sources.add(source), inner.add(made);

  TAG_LIST featureFaces;
  if (int status = KrMGetGussetFeatureFaces(r.body, r.featureId, &featureFaces, r.excluded, false); status < 0)
    return status;
  if (KrMPlaceSheetMetalAttributesOnGussetFaces(featureFaces, faceMap)) return Fail("layer pairs");

  // The formed radius goes on once both skins exist, a full round included: the hollow is cut as
  // a prism and would not follow rounds made on the rib before it.
  {
    TAG_LIST markedOthers, markedFirst, markedFree, edges;
    if (GetGussetRibFacesBasedOnTemporaryAttributes(featureFaces, &markedOthers, &markedFirst, &markedFree) ||
        FindCommonEdges(markedOthers, markedFree, &edges) || FindCommonEdges(markedFirst, markedFree, &edges))
      return Fail("marked groups");
    const int concave = inner.valid_count();
    if (int status = ApplyFormedRadius(r.body, r.owner, r.featureId, r.featureType, t, edges, params, &inner, &sources,
                                       &formed, r.errorNumber);
        status < 0)
      return status;
    const double fill = params.shape == kKrMGussetFullRound ? params.width * 0.5 - t : params.formedRadius;
    if (inner.valid_count() > concave) {
      std::vector<OuterFlat> flats;
      if (atBend)
        flats = {{frame.far1, frame.near1, frame.line}, {frame.far2, frame.near2, frame.line}};
      const double from = atBend ? frame.from : ProfileRibStart(params);
      if ((!atBend && ProfileOuterFlats(r, params.bendFace, &flats)) || TrimBeyondOuterFlats(r, flats, from, fill, t)) {
        SetError(r.errorNumber, kKrMGussetErrFormedRadius);
        return Fail("rounds beyond the flats");
      }
    }
  }
  RemoveMarkers(r.body);
  if (int status = KrMGetGussetFeatureFaces(r.body, r.featureId, &featureFaces, r.excluded, false); status < 0)
    return status;
  const struct {
    double radius;
    TAG_LIST *reference;
    int error;
  } rounds[2] = {{params.roundRadius1, &inner, kKrMGussetErrRound1}, {params.roundRadius2, &sources, kKrMGussetErrRound2}};
  for (const auto &round : rounds) {
    if (round.radius == 0.0) continue;
    // As the formed radius: a round of 1e-5 was built and the part could not be laid flat.
    if (round.radius <= tw::kSmallestSize) {
      SetError(r.errorNumber, round.error);
      return TW_E_FAIL;
    }
    DropDead(round.reference);
    TAG_LIST edges;
    if (GetExternalEdges(featureFaces, *round.reference, &edges)) return Fail("external edges");
    if (edges.valid_count() == 0) continue;
    if (int status = KrMRoundGussetEdges(r.body, edges, r.owner, r.featureId, r.featureType, round.radius, nullptr);
        status < 0) {
      SetError(r.errorNumber, round.error);
      return status;
    }
  }
  return 0;
}
