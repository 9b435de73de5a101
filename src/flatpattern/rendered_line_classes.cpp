#include "flatpattern/rendered_line_classes.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <unordered_map>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/points_lines_arcs.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal/sm_queries.h"

namespace {

enum FaceSide { kUnknown = 0, kSheet = 1, kFormed = 2 };

// Beyond the plane: farther than the linear tolerance, on the side its normal points to.
bool Beyond(const TWPoint3 &p, const TWSMLayerPlane &plane, bool *onPlane) {
  double n[3];
  TWNormaliseVector(n, plane.normal);
  const double d = (p.x - plane.origin[0]) * n[0] + (p.y - plane.origin[1]) * n[1] + (p.z - plane.origin[2]) * n[2];
  if (onPlane) *onPlane = std::fabs(d) <= tw::kLinearTolerance;
  return d > tw::kLinearTolerance;
}

bool FacePoints(int face, std::vector<TWPoint3> *points) {
  TWKernelArray<QZ_tag_t> vertices;
  if (QZ_FACE_ask_vertices(face, vertices.count_out(), vertices.out()) != QZ_ERROR_no_errors) return false;
  for (QZ_tag_t v : vertices) {
    QZ_tag_t point = 0;
    QZ_POINT_sf_t sf{};
    if (QZ_VERTEX_ask_point(v, &point) != QZ_ERROR_no_errors || QZ_POINT_ask(point, &sf) != QZ_ERROR_no_errors)
      return false;
    points->push_back({sf.position.coord[0], sf.position.coord[1], sf.position.coord[2]});
  }
  const bool vertexFree = points->empty();
  TAG_LIST edges;
  if (!query_topology(face, TWEdgeClass, &edges)) return false;
  for (int i = 0; i < edges.count(); ++i) {
    // A face bounded by closed edges only: their end points stand in for vertices.
    if (vertexFree) {
      double s[3], e[3];
      if (!TW_EDGE_ask_end_points(edges[i], s, e)) return false;
      points->push_back({s[0], s[1], s[2]});
      if (!TWSMArePointsCoincident({s[0], s[1], s[2]}, {e[0], e[1], e[2]})) points->push_back({e[0], e[1], e[2]});
    }
    // A curved edge can leave the sheet between ends that lie on its layers (a circular bead's
    // section on the blank's side face): its middle says so.
    if (TWVYIsLinearEdge(edges[i])) continue;
    double m[3];
    if (TWSMGetEdgeMidPoint(edges[i], m) != 0) return false;
    points->push_back({m[0], m[1], m[2]});
  }
  return true;
}

// A face with points on both layer planes runs across the thickness: a side face of the blank.
bool ReachesBothLayers(int face, const TWSMLayerPlane &top, const TWSMLayerPlane &bottom, bool *reaches) {
  std::vector<TWPoint3> points;
  if (!FacePoints(face, &points)) return false;
  bool onTop = false, onBottom = false;
  for (const TWPoint3 &p : points) {
    bool on = false;
    Beyond(p, top, &on);
    onTop = onTop || on;
    Beyond(p, bottom, &on);
    onBottom = onBottom || on;
  }
  *reaches = onTop && onBottom;
  return true;
}

int SurfaceClass(int face) {
  QZ_tag_t surf = 0;
  QZ_class_t cls = 0;
  if (QZ_FACE_ask_surf(face, &surf) != QZ_ERROR_no_errors || !surf) return 0;
  return QZ_ENTITY_ask_class(surf, &cls) == QZ_ERROR_no_errors ? cls : 0;
}

int LoopTypeOfEdgeOnFace(int edge, int face) {
  int fin = 0, type = 0;
  QZ_tag_t loop = 0;
  if (TWSMGetFinOfEdgeOnFace(edge, face, &fin) != 0 || QZ_FIN_ask_loop(fin, &loop) != QZ_ERROR_no_errors ||
      QZ_LOOP_ask_type(loop, &type) != QZ_ERROR_no_errors)
    return 0;
  return type;
}

// The first line of each tag in map order.
using LineIndex = std::unordered_map<int, const CVHLLine *>;
LineIndex IndexLines(const CVHLEntityItem &item) {
  LineIndex lines;
  for (const auto &[key, line] : item.lines) lines.emplace(key.tag, line.get());
  return lines;
}

// Class 3: the edge between a sheet face and a formed region. On an inner loop of the sheet face
// the whole loop is the rim of a formed region; elsewhere it is a plain line.
bool ClassifyInnerLoopOfEdge(CVHLSegment *segment, const TWSMSharedCurve &curve, int side, int edge,
                             const LineIndex &lines, const TWSMLayerPlane *top, TWSMClassifiedPieces *out) {
  int sheetFace = 0;
  if (!TWSMGetSMFaceOrBendOfEdge(edge, &sheetFace) || !sheetFace) return false;
  TWKernelArray<QZ_tag_t> fins;
  if (QZ_EDGE_ask_fins(edge, fins.count_out(), fins.out()) != QZ_ERROR_no_errors) return false;
  QZ_tag_t loop = 0;
  for (QZ_tag_t fin : fins) {
    QZ_tag_t l = 0, f = 0;
    if (QZ_FIN_ask_loop(fin, &l) == QZ_ERROR_no_errors && QZ_LOOP_ask_face(l, &f) == QZ_ERROR_no_errors &&
        f == sheetFace) {
      loop = l;
      break;
    }
  }
  int type = 0;
  if (!loop || QZ_LOOP_ask_type(loop, &type) != QZ_ERROR_no_errors) return false;
  if (type != QZ_LOOP_type_inner_c) {
    out->Append(segment, curve, TWSM_CLASS_PLAIN, 0);
    return true;
  }
  out->Append(segment, curve, TWSM_CLASS_FORMED, side);
  TWKernelArray<QZ_tag_t> loopFins;
  if (QZ_LOOP_ask_fins(loop, loopFins.count_out(), loopFins.out()) != QZ_ERROR_no_errors) return false;
  for (QZ_tag_t fin : loopFins) {
    QZ_tag_t other = 0;
    if (QZ_FIN_ask_edge(fin, &other) != QZ_ERROR_no_errors) return false;
    if (other == edge) continue;
    auto it = lines.find(other);
    if (it == lines.end()) return false;
    const CVHLLine &line = *it->second;
    TWSMSharedCurve whole = TWSMMakeSharedCurve();
    if (!whole) return false;
    int degenerate = 0;
    if (line.ProjectToView(top, whole.get(), &degenerate, 0) < 0) return false;
    if (degenerate) continue;
    for (const auto &s : line.segments) {
      if (s->flags & TWVHL_SEG_INVISIBLE) continue;
      auto at = out->positions.find(s.get());
      if (at != out->positions.end()) {
        out->pieces[at->second].pieceClass = TWSM_CLASS_FORMED;
        out->pieces[at->second].side = side;
      } else {
        out->Append(s.get(), whole, TWSM_CLASS_FORMED, side);
      }
    }
  }
  return true;
}

// A circle or ellipse seen edge-on: its projection has no area and is reported degenerate, yet
// it covers a segment of the view, the stretch its points sweep. That segment is a line of the
// blank's outline where a formed feature raises a side face with a curved section.
TWSMSharedCurve ProjectEdgeOnConic(const CVHLLine &line, const TWSMLayerPlane &view) {
  if (line.curve.kind != TWG_CURVE_CONIC_ARC || !line.curve.curve) return nullptr;
  const TWGConic &c = *static_cast<const TWGConic *>(line.curve.curve);
  const TWVector3 x = TWUnitVector(TWVectorFrom(view.xdir));
  const TWVector3 y = TWCross(TWUnitVector(TWVectorFrom(view.normal)), x);
  const TWVector3 minor = TWCross(TWVectorFrom(c.axis), TWVectorFrom(c.xaxis));
  auto at = [&](const double p[3], double q[2]) {
    const TWVector3 d = TWPointFrom(p) - TWPointFrom(view.origin);
    q[0] = TWDot(d, x);
    q[1] = TWDot(d, y);
  };
  // The point at t is centre + cos t u + sin t v; seen edge-on u and v lie along one direction.
  double centre[2], u[2], v[2];
  at(c.centre, centre);
  for (int k = 0; k < 2; ++k) {
    const TWVector3 &dir = k == 0 ? x : y;
    u[k] = c.radius * TWDot(TWVectorFrom(c.xaxis), dir);
    v[k] = c.radius * c.ratio * TWDot(minor, dir);
  }
  const double lu = std::hypot(u[0], u[1]), lv = std::hypot(v[0], v[1]);
  if (std::max(lu, lv) <= tw::kLinearTolerance) return nullptr;
  const double d[2] = {lu >= lv ? u[0] / lu : v[0] / lv, lu >= lv ? u[1] / lu : v[1] / lv};
  const double a = u[0] * d[0] + u[1] * d[1], b = v[0] * d[0] + v[1] * d[1];
  // Along d the point is at a cos t + b sin t: its extremes are the ends and the turning points
  // a sin t = b cos t inside the range.
  auto along = [&](double t) { return a * std::cos(t) + b * std::sin(t); };
  double lo = std::min(along(c.t0), along(c.t1)), hi = std::max(along(c.t0), along(c.t1));
  const double turn = std::atan2(b, a);
  for (int k = -4; k <= 4; ++k) {
    const double t = turn + k * tw::kPi;
    if (t > c.t0 && t < c.t1) lo = std::min(lo, along(t)), hi = std::max(hi, along(t));
  }
  if (hi - lo <= tw::kLinearTolerance) return nullptr;
  TWSMSharedCurve out = TWSMMakeSharedCurve();
  if (!out) return nullptr;
  out->curve = new (std::nothrow) TWG2DLine{{centre[0] + lo * d[0], centre[1] + lo * d[1]}, {d[0], d[1]}, 0.0, hi - lo};
  if (!out->curve) return nullptr;
  out->type = TWG_2D_LINE;
  return out;
}

}  // namespace

TWSMSharedCurve TWSMMakeSharedCurve() {
  return TWSMSharedCurve(new (std::nothrow) TWG2DCurveHolder{}, [](TWG2DCurveHolder *h) {
    TWGRelease2DCurve(h);
    delete h;
  });
}

void TWSMClassifiedPieces::Append(CVHLSegment *s, TWSMSharedCurve curve, int32_t pieceClass, int32_t side) {
  positions.emplace(s, pieces.size());
  pieces.push_back({s, std::move(curve), pieceClass, side});
}

bool TWSMFaceLeavesSheet(int face, const TWSMLayerPlane *top, const TWSMLayerPlane *bottom, int *leaves, int *side) {
  if (!top || !bottom || !leaves || !side) return false;
  std::vector<TWPoint3> points;
  if (!FacePoints(face, &points)) return false;
  bool beyondTop = false, beyondBottom = false;
  for (const TWPoint3 &p : points) {
    if (beyondTop) {
      if (beyondBottom) break;
      beyondBottom = Beyond(p, *bottom, nullptr);
      continue;
    }
    bool onTop = false;
    beyondTop = Beyond(p, *top, &onTop);
    if (onTop) continue;
    if (!beyondBottom) beyondBottom = Beyond(p, *bottom, nullptr);
  }
  *leaves = beyondTop || beyondBottom ? 1 : 0;
  if (*leaves) *side = beyondTop && beyondBottom ? 0 : beyondTop ? 1 : 2;
  return true;
}

bool TWSMGetRenderedEdgeClass(int edge, const TWSMLayerPlane *top, const TWSMLayerPlane *bottom, int *edgeClass,
                              int *side) {
  if (!edgeClass || !side) return false;
  *edgeClass = 0;
  if (TWSMIsMoldEdge(edge) && TWVYIsLinearEdge(edge)) return true;
  TAG_LIST faces;
  if (!query_topology(edge, TWFaceClass, &faces) || faces.count() != 2) return false;
  const int f[2] = {faces[0], faces[1]};
  int s[2];
  for (int i = 0; i < 2; ++i)
    s[i] = TWSMHasSMFaceAttribute(f[i], nullptr) || TWSMHasSMBendAttribute(f[i], nullptr) ? kSheet : kUnknown;
  // An edge between two sheet faces, such as a flattened bend's tangent edge, is not drawn.
  if (s[0] == kSheet && s[1] == kSheet) return false;
  int rising[2] = {0, 0};
  bool raisedSide = false;
  for (int i = 0; i < 2; ++i) {
    if (s[i] != kUnknown) continue;
    int leaves = 0;
    if (!TWSMFaceLeavesSheet(f[i], top, bottom, &leaves, &rising[i])) return false;
    const bool deformed = TWSMHasSMDeformFaceAttribute(f[i], nullptr);
    if (leaves || deformed) s[i] = kFormed;
    *side = leaves ? rising[i] : 0;
    // A side face of the blank that a formed feature running out to the edge carries up with its
    // section: it leaves the sheet, yet it runs across the thickness and is no face of the feature.
    bool across = false;
    if (leaves && !deformed && !ReachesBothLayers(f[i], *top, *bottom, &across)) return false;
    raisedSide = raisedSide || across;
  }
  // Its lines with the sheet and with the feature's faces bound the blank.
  if (raisedSide) {
    *edgeClass = TWSM_CLASS_OUTER_LOOP;
    return true;
  }
  // A cut across the thickness that a formed face meets (a lance's side beside its flap) is the
  // formed region's rim, on the formed face's side.
  if ((s[0] == kFormed && s[1] == kUnknown) || (s[0] == kUnknown && s[1] == kFormed)) {
    *edgeClass = TWSM_CLASS_FORMED;
    *side = rising[s[0] == kFormed ? 0 : 1];
    return true;
  }
  if (s[0] == kFormed && s[1] == kFormed) {
    *edgeClass = TWSM_CLASS_FORMED;
    *side = rising[1] == rising[0] ? rising[1] : 0;
    return true;
  }
  if ((s[0] == kFormed && s[1] == kSheet) || (s[0] == kSheet && s[1] == kFormed)) {
    *edgeClass = TWSM_CLASS_SHEET_TO_FORMED;
    return true;
  }
  *edgeClass = TWSM_CLASS_PLAIN;
  const bool sheet0 = TWSMIsSheetMetalFace(f[0]), sheet1 = TWSMIsSheetMetalFace(f[1]);
  if (!sheet0 && !sheet1) {
    const int c0 = SurfaceClass(f[0]), c1 = SurfaceClass(f[1]);
    if ((c0 == QZ_CLASS_plane && c1 == QZ_CLASS_cyl) || (c0 == QZ_CLASS_cyl && c1 == QZ_CLASS_plane)) {
      *edgeClass = TWSM_CLASS_INNER_LOOP;
      return true;
    }
  }
  const int type = LoopTypeOfEdgeOnFace(edge, sheet1 ? f[1] : f[0]);
  if (type == QZ_LOOP_type_outer_c) *edgeClass = TWSM_CLASS_OUTER_LOOP;
  if (type == QZ_LOOP_type_inner_c || type == QZ_LOOP_type_winding_c) *edgeClass = TWSM_CLASS_INNER_LOOP;
  return true;
}

bool TWSMClassifyInnerLoopOfEdge(CVHLSegment *segment, const CVHLLine *line, const CVHLEntityItem *item,
                                 const TWSMSharedCurve &curve, const int *side, int edge, const TWSMLayerPlane *top,
                                 TWSMClassifiedPieces *out) {
  if (!segment || !line || !item || !side || !top || !out) return false;
  return ClassifyInnerLoopOfEdge(segment, curve, *side, edge, IndexLines(*item), top, out);
}

bool TWSMClassifyRenderedEdges(const CVHLEntityItem *item, const TWSMLayerPlane *top, const TWSMLayerPlane *bottom,
                               TWSMClassifiedPieces *out) {
  if (!item || !top || !bottom || !out) return false;
  const LineIndex lines = IndexLines(*item);
  for (const auto &[key, line] : item->lines) {
    const int tag = key.tag;
    if (!line->curve.curve) continue;  // a line type with nothing to draw
    TWSMSharedCurve whole = TWSMMakeSharedCurve();
    if (!whole) return false;
    int degenerate = 0;
    if (line->ProjectToView(top, whole.get(), &degenerate, 0) < 0) return false;
    if (TWSMIsMoldEdge(tag) && TWVYIsLinearEdge(tag)) continue;
    int edgeClass = TWSM_CLASS_PLAIN, side = 0;
    if (degenerate || !whole->curve) {
      // Seen end-on, or no geometry to draw; but an arc seen edge-on on the blank's outline
      // bounds it all the same.
      TWSMSharedCurve edgeOn = line->flags & TWVHL_LINE_NON_EDGE ? nullptr : ProjectEdgeOnConic(*line, *top);
      if (!edgeOn || !TWSMGetRenderedEdgeClass(tag, top, bottom, &edgeClass, &side) ||
          edgeClass != TWSM_CLASS_OUTER_LOOP)
        continue;
      whole = std::move(edgeOn);
    } else if (!(line->flags & TWVHL_LINE_NON_EDGE) && !TWSMGetRenderedEdgeClass(tag, top, bottom, &edgeClass, &side)) {
      continue;
    }
    const int n = static_cast<int>(line->segments.size());
    for (const auto &segment : line->segments) {
      CVHLSegment *s = segment.get();
      TWSMSharedCurve curve = whole;
      if (n > 1) {
        double t0 = -1.0, t1 = -1.0;
        if (s->GetProjectedParameters(top, *whole, n, &t0, &t1) != 0) continue;
        curve = TWSMMakeSharedCurve();
        if (!curve) return false;
        // A piece along the whole curve's direction, whichever end the segment starts from.
        if (t1 < t0) std::swap(t0, t1);
        if (TWGCut2DCurve(*whole, t0, t1, curve.get()) != TWG_OK) continue;
      }
      if (s->flags & TWVHL_SEG_INVISIBLE) continue;
      if (out->Contains(s)) continue;
      if (edgeClass == TWSM_CLASS_SHEET_TO_FORMED) {
        if (!ClassifyInnerLoopOfEdge(s, curve, side, tag, lines, top, out)) return false;
      } else {
        out->Append(s, curve, edgeClass, side);
      }
    }
  }
  return true;
}
