/*
 * Answers questions about a sheet-metal corner by walking from a given edge or face across shared
 * vertices and faces to its bend, side edge, inner edge or axis. The walks classify edges as
 * straight, mold or thickness, and take a vertex where several mold edges meet as the mark of the
 * corner. No state is kept between calls. Where several candidates fit, the order of the kernel's
 * lists decides, so changing a loop's direction or its stop condition can change the answer.
 */
#include "closecorner/corner_topology_queries.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "closecorner/corner_topology.h"
#include "diagnostics/services.h"
#include "featurecore/edge_chains.h"
#include "math/tolerances.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/plane_face_queries.h"
#include "sheetmetal/sm_face_bend.h"
#include "unfold/edge_bend_angle.h"

using namespace twcc;

namespace {

// Where the design's sources put these queries; the failure lines name it.
constexpr const char *kSource = "Dadirezu\\clcorner\\DEV\\SRC\\clcorner";

// The line is the caller's, handed down through the list helpers, so the message points at the
// query step that failed and not at the helper.
void Complain(const char *call, int line) { TWPrintMessage("Error: %s in %s: %d\n", call, kSource, line); }

bool Straight(int e) { return TWVYIsLinearEdge(e) != 0; }
bool Mold(int e) { return TWSMIsMoldEdge(e) != 0; }
bool Thickness(int e) { return TWIsThicknessEdge(e) != 0; }
bool IsBend(int f) { return TWSMHasSMBendAttribute(f, nullptr) != 0; }
bool Contains(const std::vector<int> &v, int t) { return std::find(v.begin(), v.end(), t) != v.end(); }

// The face across the edge from its sheet-metal face; 0 when there is none.
int FaceAcross(int edge) {
  const int sm = TWSMFindSheetMetalFace(edge);
  return sm ? TWSMGetOtherFaceOfEdge(edge, sm) : 0;
}

// The lists a query walks; false (with the failing call printed) when the kernel refuses.
bool Ends(int edge, int v[2], int line) {
  if (EdgeVertices(edge, v)) return true;
  Complain("QZ_EDGE_ask_vertices", line);
  return false;
}
bool EdgesAt(int vertex, std::vector<int> *edges, int line) {
  TAG_LIST l;
  if (!Related(vertex, TWEdgeClass, &l)) {
    Complain("QZ_VERTEX_ask_oriented_edges", line);
    return false;
  }
  *edges = l.to_vector();
  return true;
}
bool FacesOf(int edge, std::vector<int> *faces, int line) {
  TAG_LIST l;
  if (!Related(edge, TWFaceClass, &l)) {
    Complain("QZ_EDGE_ask_faces", line);
    return false;
  }
  *faces = l.to_vector();
  return true;
}
bool Topology(int entity, int wanted, std::vector<int> *out, int line) {
  TAG_LIST l;
  if (!Related(entity, wanted, &l)) {
    Complain("query_topology", line);
    return false;
  }
  *out = l.to_vector();
  return true;
}

int OtherEnd(int edge, int vertex) {
  // Gives 0 when the ends cannot be read. A vertex that is not on the edge yields the start
  // vertex, so pass one of the edge's own ends.
  int v[2] = {0, 0};
  if (!EdgeVertices(edge, v)) return 0;
  return v[0] == vertex ? v[1] : v[0];
}

// A vertex where more than one mold edge meets (of straight ones only, when asked): a bend's corner.
bool MoldMeeting(int vertex, bool straightOnly = false) {
  // With one straight and one curved mold edge at the vertex the count is 2 and the answer true;
  // with straightOnly it is 1 and the answer false.
  int n = 0;
  for (int e : Related(vertex, TWEdgeClass).to_vector()) n += Mold(e) && (!straightOnly || Straight(e)) ? 1 : 0;
  return n > 1;
}
bool HasMoldMeetingEnd(int edge, bool straightOnly = false) {
  int v[2] = {0, 0};
  return EdgeVertices(edge, v) && ((v[0] && MoldMeeting(v[0], straightOnly)) || (v[1] && MoldMeeting(v[1], straightOnly)));
}

// Some straight edge of one of the faces belongs to a sheet-metal face.
bool TouchesSheetByStraightEdge(const std::vector<int> &faces) {
  for (int f : faces)
    for (int e : Related(f, TWEdgeClass).to_vector())
      if (Straight(e) && TWSMFindSheetMetalFace(e)) return true;
  return false;
}

// The edge's smooth chain: the edges reached across vertices where the next edge leaves in the
// opposite direction (within the smooth-chain tolerance).
std::vector<int> SmoothChain(int edge) {
  // The chain is also the work list: edges appended below are visited later by the same loop, and
  // the Contains test keeps each edge in once, which ends the walk on closed loops. It is indexed
  // because push_back may move the storage. The result is in order of discovery, not in order
  // along the curve.
  std::vector<int> chain{edge};
  for (std::size_t i = 0; i < chain.size(); ++i) {
    int v[2] = {0, 0};
    if (!EdgeVertices(chain[i], v)) continue;
    for (int vertex : v) {
      double a[3];
      if (!vertex || TWSMGetEdgeTangentAwayFromVertex(chain[i], vertex, a) != 0) continue;
      for (int next : Related(vertex, TWEdgeClass).to_vector()) {
        double b[3];
        if (Contains(chain, next) || TWSMGetEdgeTangentAwayFromVertex(next, vertex, b) != 0) continue;
        // Directions (1,0,0) and (-1,0,0) give a dot product of -1 and a cross product of length
        // 0, so the edge joins. Two edges leaving in the same direction also have a zero cross
        // product, and only the sign of the dot product keeps them out.
        const TWVector3 ua = Unit(Vec(a)), ub = Unit(Vec(b));
        // Directions away from the shared vertex that are opposite: the chain runs on smoothly.
        if (TWDot(ua, ub) < 0 && TWLength(TWCross(ua, ub)) < tw::kMeasuredDirectionTolerance) chain.push_back(next);
      }
    }
  }
  return chain;
}

// The bend face among the edge's faces: the first not planar with a bend attribute.
int BendFaceOf(int edge) {
  for (int f : Related(edge, TWFaceClass).to_vector())
    if (!TWVYIsPlanar(f) && IsBend(f)) return f;
  return 0;
}

}  // namespace

int TWSMCountMoldEdgesAtVertex(int vertex) {
  int n = 0;
  for (int e : Related(vertex, TWEdgeClass).to_vector()) n += Mold(e) ? 1 : 0;
  return n;
}

// Walks from the thickness edge over a bend arc to the far vertex, takes the side edge there, and
// sorts the faces around both into corner and side faces. The caller's lists are added to, not
// cleared, and only after the last check, so a failure leaves them untouched. A failing angle or
// radius query passes its own status on.
int TWSMCheckCloseCornerThicknessEdge(int edge, TAG_LIST *faces, TAG_LIST *sideFaces) {
  if (!faces || !sideFaces || !Straight(edge) || Mold(edge) || !Thickness(edge)) return TW_E_FAIL;
  int ends[2] = {0, 0};
  if (!Ends(edge, ends, __LINE__)) return TW_E_FAIL;
  // The bend arc at each end: a curved edge with a bend face.
  int arcs[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    std::vector<int> at;
    if (!ends[i] || !EdgesAt(ends[i], &at, __LINE__)) continue;
    for (int e : at) {
      if (arcs[i] || Straight(e)) continue;
      std::vector<int> fs;
      // Unreadable faces end the whole check, while an end whose edges cannot be listed is merely
      // passed over, as the other end may still supply the arc.
      if (!FacesOf(e, &fs, __LINE__)) return TW_E_FAIL;
      if (std::any_of(fs.begin(), fs.end(), IsBend)) arcs[i] = e;
    }
  }
  // The arc whose far vertex is where mold edges meet, with the side edge there.
  int arc = 0, side = 0;
  // The start vertex's arc has priority; the other is tried only when no side edge was found. If
  // several edges at the far vertex qualify, the last one listed is taken.
  for (int i = 0; i < 2 && !side; ++i) {
    if (!arcs[i]) continue;
    const int far = OtherEnd(arcs[i], ends[i]);
    std::vector<int> at;
    if (!far || !EdgesAt(far, &at, __LINE__) || TWSMCountMoldEdgesAtVertex(far) < 2) continue;
    for (int e : at)
      if (Straight(e) && !Mold(e) && !Thickness(e)) side = e;
    if (side) arc = arcs[i];
  }
  if (!side) return TW_E_FAIL;
  std::vector<int> corner, sides;
  // The face across the edge goes in first because the later test on corner.front() asks whether
  // that face also borders the side edge.
  if (const int across = FaceAcross(edge)) corner.push_back(across);
  std::vector<int> arcFaces, sideEdgeFaces;
  if (!FacesOf(arc, &arcFaces, __LINE__) || !FacesOf(side, &sideEdgeFaces, __LINE__)) return TW_E_FAIL;
  for (int f : arcFaces)
    if (!IsBend(f) && !Contains(corner, f)) corner.push_back(f);
  // The side faces are what the corner list has not claimed: with side edge faces A and B and
  // corner faces A and C, only B is added.
  for (int f : sideEdgeFaces) {
    if (Contains(corner, f)) continue;
    if (!TWVYIsPlanar(f)) return TW_E_FAIL;
    sides.push_back(f);
  }
  if (!TouchesSheetByStraightEdge(corner)) return TW_E_FAIL;
  // The bends at the side edge's ends must be readable.
  int sideEnds[2] = {0, 0};
  if (!Ends(side, sideEnds, __LINE__)) return TW_E_FAIL;
  for (int v : sideEnds) {
    std::vector<int> at, curved;
    if (!v || !EdgesAt(v, &at, __LINE__)) return TW_E_FAIL;
    for (int e : at)
      if (!Straight(e)) curved.push_back(e);
    if (curved.size() < 2) return TW_E_FAIL;
    // Only the first two curved edges are tried, and their values are dropped: what counts is that
    // both can be had. Any nonzero angle status fails, but only a negative radius status does.
    for (int i = 0; i < 2; ++i) {
      double angle = 0, radius = 0;
      if (const int st = TWSMGetEdgeBendAngle(curved[i], &angle); st != 0) return st;
      const int bend = BendFaceOf(curved[i]);
      if (!bend) return TW_E_FAIL;
      if (const int st = TWSMGetCylinderFaceRadius(bend, &radius); st < 0) return st;
    }
  }
  if (corner.empty() || !Contains(sideEdgeFaces, corner.front())) return TW_E_FAIL;
  if (!TouchesSheetByStraightEdge(sides)) return TW_E_FAIL;
  // No other straight free edge of those planar faces may end where mold edges meet.
  for (const std::vector<int> *group : {&corner, &sides})
    for (int f : *group) {
      if (!TWVYIsPlanar(f)) continue;
      // The side edge is exempt because its own end was chosen for having at least two mold edges.
      for (int e : Related(f, TWEdgeClass).to_vector())
        if (e != side && Straight(e) && !Mold(e) && !Thickness(e) && HasMoldMeetingEnd(e)) return TW_E_FAIL;
    }
  for (int f : corner) faces->add(f);
  for (int f : sides) sideFaces->add(f);
  return TW_OK;
}

// Keeps those edges of the smooth chain that lie on the face across the edge. The first curved one
// ending where mold edges meet is held back as the corner arc; later ones of that kind stay in.
int TWSMGetCornerFaceEdgeChain(int edge, TAG_LIST *chain) {
  const int D = FaceAcross(edge);
  if (!chain || !D) return TW_E_FAIL;
  std::vector<int> onD;
  int cornerArc = 0;
  for (int e : SmoothChain(edge)) {
    if (!TWSMIsEdgeOfEntity(D, e)) continue;
    if (!cornerArc && !Straight(e) && HasMoldMeetingEnd(e)) cornerArc = e;
    else onD.push_back(e);
  }
  TAG_LIST remaining;
  for (int e : onD) remaining.add(e);
  // The walk collected the edges in order of discovery, so they have to be put in sequence before
  // they are handed out.
  TWOrderEdgesIntoChain(&remaining, chain, true, tw::kPointTolerance);
  return TW_OK;
}

int TWSMGetInnerThicknessEdgeOfCorner(int edge, int *innerEdge) {
  const int sm = TWSMFindSheetMetalFace(edge);
  if (!innerEdge || !sm) return TW_E_FAIL;
  TAG_LIST neighbours;
  if (!TWSMGetAdjacentFaces(sm, &neighbours)) {
    Complain("query_topology", __LINE__);
    return TW_E_FAIL;
  }
  for (int f : neighbours.to_vector()) {
    // The first neighbour to pass these tests settles the result. An outer bend means the inner
    // edge is the counterpart on the other layer, an inner bend means it is the given edge, and a
    // bend marked as neither fails without trying further neighbours.
    if (TWVYIsPlanar(f) || !IsBend(f) || !TWSMIsCornerBendOfEdge(edge, f)) continue;
    int props = 0;
    if (TWSMGetSMProps(f, &props) != 0) return TW_E_FAIL;
    if (props & TWSMFABPropOuter) return TWSMGetOtherLayerEdge(&edge, innerEdge) == 0 ? TW_OK : TW_E_FAIL;
    if (props & TWSMFABPropInner) {
      *innerEdge = edge;
      return TW_OK;
    }
    return TW_E_FAIL;
  }
  return TW_E_FAIL;
}

bool TWSMIsCornerBendOfEdge(int edge, int bend) {
  const int across = FaceAcross(edge);
  if (!across) return false;
  for (int v : Related(bend, TWVertexClass).to_vector()) {
    if (!MoldMeeting(v)) continue;
    for (int e : Related(v, TWEdgeClass).to_vector()) {
      if (Mold(e)) continue;
      int fs[2] = {0, 0};
      const std::vector<int> all = Related(e, TWFaceClass).to_vector();
      // A face slot that stays 0 cannot match, since the face across is known to be nonzero here.
      for (std::size_t i = 0; i < all.size() && i < 2; ++i) fs[i] = all[i];
      if (fs[0] == across || fs[1] == across) return true;
    }
  }
  return false;
}

// Goes from the face across the edge to its side edge, over a curved edge at one end of that to a
// second planar face, and then to a thickness edge touching the curve, whose inner edge is the
// answer. Both outputs are written together at the end.
int TWSMFindCornerSideEdgeAndInnerEdge(int edge, int *innerEdge, int *sideEdge) {
  const int X = FaceAcross(edge);
  if (!innerEdge || !sideEdge || !X) return TW_E_FAIL;
  std::vector<int> xEdges;
  if (!Topology(X, TWEdgeClass, &xEdges, __LINE__)) return TW_E_FAIL;
  int side = 0;
  for (int e : xEdges)
    if (!side && Straight(e) && !Mold(e) && !Thickness(e) && HasMoldMeetingEnd(e, true)) side = e;
  int ends[2] = {0, 0};
  if (!side || !Ends(side, ends, __LINE__)) return TW_E_FAIL;
  int arc = 0, P = 0;
  for (int v : ends) {
    std::vector<int> at;
    if (arc || !v || !EdgesAt(v, &at, __LINE__)) continue;
    for (int e : at) {
      if (arc || Straight(e)) continue;
      for (int f : Related(e, TWFaceClass).to_vector())
        if (f != X && TWVYIsPlanar(f)) {
          arc = e, P = f;
          break;
        }
    }
  }
  if (!arc) return TW_E_FAIL;
  int inner = 0;
  for (int T : Related(P, TWEdgeClass).to_vector()) {
    if (inner || !Straight(T) || !Thickness(T)) continue;
    int tv[2] = {0, 0};
    if (!EdgeVertices(T, tv)) continue;
    bool beside = false;
    // The thickness edge must share a vertex with the arc; other thickness edges of the same
    // planar face are passed over.
    for (int v : tv)
      if (v) beside = beside || Related(v, TWEdgeClass).find(arc) >= 0;
    // Going back to 0 after a failure lets the loop try the next thickness edge.
    if (beside && TWSMGetInnerThicknessEdgeOfCorner(T, &inner) != TW_OK) inner = 0;
  }
  if (!inner) return TW_E_FAIL;
  *sideEdge = side;
  *innerEdge = inner;
  return TW_OK;
}

int TWSMFindCornerBendAndFlange(int edge, int face, int *arcEdge, int *bend, int *flange) {
  if (!arcEdge || !bend || !flange) return TW_E_FAIL;
  int ends[2] = {0, 0};
  if (!Ends(edge, ends, __LINE__)) return TW_E_FAIL;
  int b = 0, fl = 0;
  for (int v : ends) {
    // The second end is visited while either answer is missing, and its mold edge may then replace
    // a flange picked at the first end before the bend was known.
    if (!v || (b && fl)) continue;
    const std::vector<int> at = Related(v, TWEdgeClass).to_vector();
    for (int e : at) {
      if (b || Straight(e) || Mold(e)) continue;
      const std::vector<int> fs = Related(e, TWFaceClass).to_vector();
      if (!Contains(fs, face)) continue;
      for (int f : fs) {
        if (TWVYIsPlanar(f) || !IsBend(f)) continue;
        int props = 0;
        if (TWSMGetSMProps(f, &props) != 0) return TW_E_FAIL;
        if (props & TWSMFABPropInner) {
          TAG_LIST others;
          if (!TWSMGetOtherLayerFaces(f, &others).Success() || others.count() == 0) return TW_E_FAIL;
          // An inner bend is exchanged for its face on the other layer, so the bend kept is the
          // outer one. A counterpart that borders this same edge is preferred; the first listed is
          // the fallback.
          b = others[0];
          for (int o : others.to_vector())
            if (Contains(fs, o)) {
              b = o;
              break;
            }
        } else if (props & TWSMFABPropOuter) {
          b = f;
        }
        break;
      }
    }
    // This has to follow the bend search, because the flange is judged by whether it adjoins the
    // bend. If it does not, the first face on its other layer is used. Only the first mold edge at
    // the vertex is considered.
    for (int e : at) {
      if (!Mold(e)) continue;
      const int sm = TWSMFindSheetMetalFace(e);
      TAG_LIST beside;
      if (sm && TWSMGetAdjacentFaces(sm, &beside) && b && beside.find(b) >= 0) {
        fl = sm;
      } else if (sm) {
        TAG_LIST others;
        if (TWSMGetOtherLayerFaces(sm, &others).Success() && others.count() > 0) fl = others[0];
      }
      break;
    }
  }
  if (!b || !fl) return TW_E_FAIL;
  for (int e : Related(b, TWEdgeClass).to_vector()) {
    if (Straight(e) || Mold(e)) continue;
    int v[2] = {0, 0};
    // The tests for nonzero tags keep two absent vertices from counting as a shared one.
    if (EdgeVertices(e, v) && ((v[0] && (v[0] == ends[0] || v[0] == ends[1])) || (v[1] && (v[1] == ends[0] || v[1] == ends[1])))) {
      *arcEdge = e;
      *bend = b;
      *flange = fl;
      return TW_OK;
    }
  }
  return TW_E_FAIL;
}

// Finds the corner vertex on a curved edge of the face, reads the axis of the cylindrical bend
// there, and turns it to point along the bend toward that vertex.
int TWSMGetCornerBendAxisDirection(int face, TWVector3 *direction) {
  if (!direction) return TW_E_FAIL;
  int V = 0, arc = 0;
  for (int e : Related(face, TWEdgeClass).to_vector()) {
    if (arc || Straight(e)) continue;
    int v[2] = {0, 0};
    if (!EdgeVertices(e, v)) return TW_E_FAIL;
    for (int end : v)
      if (!V && end && MoldMeeting(end)) V = end, arc = e;
  }
  if (!arc) return TW_E_FAIL;
  int bend = 0;
  QZ_CYL_sf_t cyl{};
  for (int f : Related(arc, TWFaceClass).to_vector()) {
    QZ_tag_t surf = 0;
    if (bend || TWVYIsPlanar(f) || !IsBend(f) || SurfaceClass(f) != QZ_CLASS_cyl) continue;
    if (QZ_FACE_ask_surf(f, &surf) != QZ_ERROR_no_errors || QZ_CYL_ask(surf, &cyl) != QZ_ERROR_no_errors)
      return TW_E_FAIL;
    bend = f;
  }
  if (!bend) return TW_E_FAIL;
  TWVector3 axis = Vec(cyl.basis_set.axis.coord);
  for (int e : Related(bend, TWEdgeClass).to_vector()) {
    if (!Straight(e)) continue;
    int v[2] = {0, 0};
    if (!EdgeVertices(e, v) || (v[0] != V && v[1] != V)) continue;
    TWPoint3 pv{}, pw{};
    if (!VertexPoint(V, &pv) || !VertexPoint(v[0] == V ? v[1] : v[0], &pw)) return TW_E_FAIL;
    // With the corner at (0,0,0) and the other end at (0,0,5), the unit difference is (0,0,-1); an
    // axis of (0,0,1) gives -1 and is reversed to (0,0,-1).
    if (TWDot(axis, Unit(pv - pw)) < 0) axis = -1.0 * axis;
    *direction = axis;
    return TW_OK;
  }
  return TW_E_FAIL;
}
