// Tangency data of a loft section: the direction the model leaves each section vertex in, one
// direction for every vertex of a planar section, and the faces the loft is to be tangent to along
// the section's edges (copied into single-face sheets the section owns, or read from the
// thicken-track attribute of the edges).
#include <qz/qz.h>

#include <algorithm>
#include <cmath>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "geomlib/geomlib_strings.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "loft/cross_section.h"
#include "loft/fin_chains.h"
#include "loft/path_ends.h"
#include "loft/position_queries.h"
#include "math/tolerances.h"
#include "moniker/material_services.h"

namespace {

bool PositionOf(int vertex, TWPoint3 *p) {
  double xyz[3];
  if (!vertex || TWGetVertexPointChecked(vertex, xyz)) return false;
  *p = TWPointFrom(xyz);
  return true;
}

// The face copied into a sheet of its own: that sheet's face, or 0.
int FaceCopy(int face) {
  const QZ_tag_t faces[1] = {static_cast<QZ_tag_t>(face)};
  QZ_tag_t body = 0, copy = 0;
  if (QZ_FACE_make_sheet_body(1, faces, &body) || QZ_BODY_ask_first_face(body, &copy)) {
    // A sheet that was made but whose face cannot be found would otherwise stay behind with no
    // owner.
    if (body) TWDeleteScratch(body);
    return 0;
  }
  return copy;
}

bool EdgeHasFaceIn(int edge, const TAG_LIST &faces) {
  TWKernelArray<QZ_tag_t> around;
  if (QZ_EDGE_ask_faces(edge, around.count_out(), around.out())) return false;
  for (QZ_tag_t f : around)
    if (faces.find(f) >= 0) return true;
  return false;
}

}  // namespace

// An edge without the attribute, or with an empty one, is an ordinary case and gives 0 silently;
// only a failure to read the values of an attribute that exists is traced.
int GetTangentFaceFromAttribute(int edge) {
  const int def = KrMGetThickenTrackAttdef();
  QZ_tag_t attrib = 0;
  if (!def || QZ_ENTITY_ask_first_attrib(edge, def, &attrib) || !attrib) return 0;
  TWKernelArray<int> values;
  if (QZ_ATTRIB_ask_ints(attrib, 0, values.count_out(), values.out())) {
    TWTraceError(0, 0, TW_E_FAIL, nullptr, __FILE__, __LINE__, "GetTangentFaceFromAttribute");
    return 0;
  }
  return values.count() > 0 ? values[0] : 0;
}

// The two lists run in parallel: edges[i] is the edge that carries faces[i]. Edges without a
// recorded face are left out, and a body whose edges cannot be read gives empty lists with TW_OK.
int KrMGetTangentFacesFromAttributes(std::vector<int> *faces, int *count, int body, std::vector<int> *edges) {
  faces->clear();
  edges->clear();
  *count = 0;
  TWKernelArray<QZ_tag_t> all;
  if (QZ_BODY_ask_edges(body, all.count_out(), all.out())) return TW_OK;
  for (QZ_tag_t e : all)
    if (const int face = GetTangentFaceFromAttribute(e)) {
      faces->push_back(face);
      edges->push_back(e);
    }
  *count = static_cast<int>(faces->size());
  return TW_OK;
}

// A face copy is owned through its sheet body, so the bodies must be deleted before the face list
// is cleared. Ownership then returns to 1, the state for copies; code that fills the list with
// model faces has to set it to 0 afterwards. Pointers handed out earlier are no longer valid.
void KrMLoftCrossSection::ReleaseTangencyData() {
  vertexDirections.clear();
  if (ownsTangentFaceBodies)
    for (int face : tangentFaces) {
      QZ_tag_t body = 0;
      if (face && QZ_FACE_ask_body(face, &body) == 0 && body) TWDeleteScratch(body);
    }
  tangentFaces.clear();
  tangentEdges.clear();
  ownsTangentFaceBodies = 1;
}

// Walks from the sheet's start vertex along the section edges and stores one direction per step,
// as many as there are edges. The pointer returned leads into vertexDirections and lasts only
// until that member changes. A result of 1 means that tangency is off or there is no sheet.
int KrMLoftCrossSection::GetSideEdgeDirections(int *count, const TWVector3 **directions) {
  if (!tangencyEnabled || !sheetBody) return 1;
  const int n = edges.count();
  vertexDirections.assign(static_cast<size_t>(n), TWVector3{0, 0, 0});
  TAG_LIST inside;
  bool single = false;
  if (int err = KrMGetFacesInsideEdgeList(&edges, &inside, &single, 0); err) return err;
  int vertex = sheetStartVertex, previous = 0;
  for (int i = 0; i < n; ++i) {
    TWKernelArray<QZ_tag_t> around;
    TWKernelArray<QZ_logical_t> orients;
    // A usable vertex has at least three edges: two of the section and one leading away from it.
    if (QZ_VERTEX_ask_oriented_edges(vertex, around.count_out(), around.out(), orients.out()) || around.count() < 3)
      return TW_E_FAIL;
    // The edges of a sheet need not run head to tail: after the first vertex the walk goes on
    // along the section edge it did not come by; at the first it takes the one that does not
    // start there (either, when both or neither do).
    int side = 0, next = 0, fallback = 0;
    for (int k = 0; k < around.count(); ++k) {
      const int e = around[k];
      if (edges.find(e) < 0) {
        // The side edge must belong neither to the section nor to a face inside it; an edge
        // bordering an inside face would give a direction within the section.
        if (!side && !EdgeHasFaceIn(e, inside)) side = e;
      } else if (e != previous) {
        if (!fallback) fallback = e;
        if (!orients[k] && !next && !previous) next = e;
      }
    }
    if (!next) next = fallback;
    if (!side) return TW_E_FAIL;
    QZ_VECTOR_t s, st, e, et;
    QZ_tag_t curve = 0;
    QZ_logical_t sense = 1;
    TWPoint3 at;
    if (QZ_EDGE_find_end_tangents(side, &s, &st, &e, &et) || QZ_EDGE_ask_oriented_curve(side, &curve, &sense) ||
        !PositionOf(vertex, &at))
      return TW_E_FAIL;
    TWVector3 d;
    // The direction runs along the side edge to the vertex and on past it. For an edge from z = 0
    // to z = 5 with both tangents +z and a true sense, a vertex at its start gets -z and one at
    // its end gets +z. A false sense flips both.
    if (TWDistance(at, TWPointFrom(s)) <= tw::kLinearTolerance)
      d = sense ? -TWVectorFrom(st) : TWVectorFrom(st);
    else
      d = sense ? TWVectorFrom(et) : -TWVectorFrom(et);
    vertexDirections[static_cast<size_t>(i)] = d;
    if (!next) return TW_E_FAIL;
    QZ_tag_t ends[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(next, ends)) return TW_E_FAIL;
    // Without this check, an edge not touching the vertex would make the next line jump to an
    // unrelated place.
    if (ends[0] != vertex && ends[1] != vertex) return TW_E_FAIL;
    vertex = ends[0] == vertex ? ends[1] : ends[0];
    previous = next;
  }
  *count = n;
  *directions = vertexDirections.data();
  return TW_OK;
}

// Gives the section normal, or its negative, to the vertices of the section except those in
// leaveOut. Entry i of the directions belongs to entry i of vertices. A straight section counts as
// planar; a point section fails, as does one whose curve cannot be made.
int KrMLoftCrossSection::SetPlanarVertexDirections(bool negate, int *count, const TWVector3 **directions,
                                                   const TAG_LIST *leaveOut, std::vector<int> *vertices) {
  if (!tangencyEnabled) return 1;
  TWGCurveString s;
  bool point = false;
  if (!MakeSectionCurve(&s, &point)) return TW_E_FAIL;
  const bool planar = !point && (s.planarity == TWG_STRING_PLANAR || s.planarity == TWG_STRING_STRAIGHT);
  // The planarity has been read by now, so the string can be released ahead of the failure return
  // and both outcomes free it.
  TWGReleaseCurveString(&s);
  if (!planar) return TW_E_FAIL;
  const TWVector3 direction = negate ? -normal : normal;
  vertices->clear();
  for (int i = 0; i < edges.count(); ++i) {
    QZ_tag_t ends[2] = {0, 0};
    if (!edges[i] || QZ_EDGE_ask_vertices(edges[i], ends)) continue;
    // Neighbouring edges share a vertex, so each is added once: a closed square offers eight edge
    // ends and yields four vertices, in order of first appearance.
    for (QZ_tag_t v : ends)
      if (v && std::find(vertices->begin(), vertices->end(), static_cast<int>(v)) == vertices->end() &&
          !(leaveOut && leaveOut->find(v) >= 0))
        vertices->push_back(v);
  }
  vertexDirections.assign(vertices->size(), direction);
  *count = static_cast<int>(vertexDirections.size());
  *directions = vertexDirections.data();
  return TW_OK;
}

// The faces come from one of three sources: the attributes of the wire's edges when there is no
// sheet, the sheet faces that the wire's edges touch when useSheet is off, and otherwise a walk
// round the section edges on the sheet. The returned pointers lead into the section's own lists
// and end with the next release. Returns that hand nothing out leave count at 0 and do not set
// faces.
int KrMLoftCrossSection::GetTangentFaces(int *count, const int **faces, const int **tangentEdgesOut, bool neighbour,
                                         int *side, const TAG_LIST *skip) {
  *count = 0;
  if (side) *side = 0;
  if (!tangencyEnabled) return 1;
  auto handOut = [&](int n) {
    *count = n;
    *faces = tangentFaces.data();
    if (tangentEdgesOut) *tangentEdgesOut = tangentEdges.empty() ? nullptr : tangentEdges.data();
    return TW_OK;
  };
  // Has to come before the lists are refilled, because it deletes the copies of the previous call
  // by way of the old list.
  ReleaseTangencyData();
  if (!sheetBody) {
    int n = 0;
    if (KrMGetTangentFacesFromAttributes(&tangentFaces, &n, wireBody, &tangentEdges)) {
      TWTraceError(0, 0, TW_E_FAIL, nullptr, __FILE__, __LINE__, "KrMLoftCrossSection::GetTangentFaces");
      return TW_OK;
    }
    ownsTangentFaceBodies = 0;  // model faces: never deleted with the section
    return handOut(n);
  }
  if (!useSheet) {
    if (!sheetStartVertex) return TW_OK;
    TWKernelArray<QZ_tag_t> wireEdges;
    if (QZ_BODY_ask_edges(wireBody, wireEdges.count_out(), wireEdges.out())) return TW_OK;
    // One slot per wire edge, in body order. An edge for which no single face is found keeps 0, so
    // the index still tells which edge a face belongs to.
    tangentFaces.assign(static_cast<size_t>(wireEdges.count()), 0);
    tangentEdges.assign(static_cast<size_t>(wireEdges.count()), 0);
    for (int i = 0; i < wireEdges.count(); ++i) {
      QZ_range_r_t range{};
      QZ_range_o_t options = KrMMinimumRangeOptions();
      if (QZ_TOPOL_range(wireEdges[i], sheetBody, &options, &range)) {
        TWTraceError(0, 0, TW_E_FAIL, nullptr, __FILE__, __LINE__, "KrMLoftCrossSection::GetTangentFaces");
        return TW_OK;
      }
      if (range.result != QZ_range_result_found_c || range.distance > tw::kMeasuredPointTolerance) continue;
      // The sheet was passed as the second entity, so end 1 is the face, edge or vertex of the
      // sheet that was hit.
      const int hit = range.end[1].entity;
      QZ_class_t cls = 0;
      if (!hit || QZ_ENTITY_ask_class(hit, &cls)) continue;
      std::vector<int> candidates;
      auto addFacesOf = [&](int edge) {
        TWKernelArray<QZ_tag_t> around;
        if (QZ_EDGE_ask_faces(edge, around.count_out(), around.out()) == 0)
          for (QZ_tag_t f : around)
            if (std::find(candidates.begin(), candidates.end(), static_cast<int>(f)) == candidates.end())
              candidates.push_back(f);
      };
      if (cls == QZ_CLASS_face) {
        candidates.push_back(hit);
      } else if (cls == QZ_CLASS_edge) {
        addFacesOf(hit);
      } else if (cls == QZ_CLASS_vertex) {
        // The nearest point may fall on a vertex even where the wire edge runs along a sheet edge.
        // Of the edges meeting there, only those that overlap the wire edge contribute faces.
        TWKernelArray<QZ_tag_t> at;
        TWKernelArray<QZ_logical_t> atOrients;
        if (QZ_VERTEX_ask_oriented_edges(hit, at.count_out(), at.out(), atOrients.out()) == 0)
          for (QZ_tag_t e : at) {
            unsigned char overlap = 0;
            if (TWDoEdgeAAndEdgeBOverlap(e, wireEdges[i], &overlap)) {
              TWTraceError(0, 0, TW_E_FAIL, nullptr, __FILE__, __LINE__, "KrMLoftCrossSection::GetTangentFaces");
              continue;
            }
            if (overlap) addFacesOf(e);
          }
      }
      // Two faces meeting at the edge that was hit leave the choice open, so the slot stays 0; a
      // boundary edge with one face is accepted.
      if (candidates.size() != 1) continue;
      tangentFaces[static_cast<size_t>(i)] = FaceCopy(candidates[0]);
      tangentEdges[static_cast<size_t>(i)] = wireEdges[i];
    }
    return handOut(wireEdges.count());
  }
  const int slots = edges.count();
  tangentFaces.assign(static_cast<size_t>(slots), 0);
  // Skipped edges take no slot, so a slot number no longer identifies its edge; the edges are
  // therefore recorded alongside the faces.
  const bool keepEdges = skip && skip->valid_count() > 0;
  if (keepEdges) tangentEdges.assign(static_cast<size_t>(slots), 0);
  TAG_LIST inside;
  bool single = false;
  if (KrMGetFacesInsideEdgeList(&edges, &inside, &single, 0)) {
    int n = 0;
    // Clears the slots sized above, which the attribute faces replace. It also sets ownership back
    // to 1, so the flag must be set to 0 after this call, or model faces would be deleted as
    // copies.
    ReleaseTangencyData();
    (void)KrMGetTangentFacesFromAttributes(&tangentFaces, &n, sheetBody, &tangentEdges);
    ownsTangentFaceBodies = 0;
    return handOut(n);
  }
  const int start = GetStartVertex();
  int vertex = start, counted = 0, previousEdge = 0;
  bool sideAsked = side != nullptr && !neighbour;
  // Every step moves on or counts a slot, so the walk ends within the slots the edges give.
  for (int step = 0; step <= slots; ++step) {
    TWKernelArray<QZ_tag_t> around;
    TWKernelArray<QZ_logical_t> orients;
    if (QZ_VERTEX_ask_oriented_edges(vertex, around.count_out(), around.out(), orients.out())) break;
    int chosen = 0, chosenFin = 0;
    for (int k = 0; k < around.count() && !chosen; ++k) {
      if (around[k] == previousEdge) continue;
      TWKernelArray<QZ_tag_t> fins;
      if (QZ_EDGE_ask_fins(around[k], fins.count_out(), fins.out())) continue;
      for (QZ_tag_t fin : fins) {
        QZ_tag_t loop = 0, face = 0;
        QZ_logical_t positive = 0;
        if (QZ_FIN_ask_loop(fin, &loop) || QZ_LOOP_ask_face(loop, &face) || QZ_FIN_is_positive(fin, &positive)) continue;
        // Picks the fin of an inside face that runs into the vertex: a positive fin on an edge
        // ending here, or a negative one on an edge starting here. Going on along that edge
        // therefore leads against the direction of the fins, which is why the lists are reversed
        // at the end.
        if (inside.find(face) >= 0 && (positive != 0) == (orients[k] == 0)) {
          chosen = around[k];
          chosenFin = fin;
          break;
        }
      }
    }
    if (!chosen) {
      ++counted;  // a vertex without a way on counts its slot and the walk ends there
      break;
    }
    bool skipped = false;
    if (skip)
      for (int s = 0; s < skip->count() && !skipped; ++s) {
        QZ_tag_t ends[2] = {0, 0};
        if (!(*skip)[s] || QZ_EDGE_ask_vertices(chosen, ends)) continue;
        for (QZ_tag_t v : ends) {
          int same = 0;
          if (v && TW_VERTEX_compare(v, (*skip)[s], &same) == 0 && same) skipped = true;
        }
      }
    if (!skipped) {
      int fin = chosenFin;
      if (neighbour) {
        // The next fin round the same edge leads to the face on its other side. If none is
        // returned, the inside face is used.
        QZ_tag_t other = 0;
        if (QZ_FIN_ask_next_of_edge(chosenFin, &other) == 0 && other) fin = other;
      }
      QZ_tag_t loop = 0, face = 0;
      if (QZ_FIN_ask_loop(fin, &loop) || QZ_LOOP_ask_face(loop, &face)) break;
      if (counted >= slots) return TW_E_FAIL;
      if (sideAsked) {
        QZ_VECTOR_t s, st, e, et;
        double n[3];
        if (QZ_EDGE_find_end_tangents(chosen, &s, &st, &e, &et) == 0 &&
            TWGetFaceNormalAtPosition(face, s.coord, n) == 0) {
          // The normal crossed with the edge's start tangent points to one side of the edge within
          // the face: normal +z and tangent +x give +y, so a section centre towards +y sets side
          // to 1. It is asked only for the first edge that is not skipped.
          const TWVector3 toCentre = centrePoint - TWPointFrom(s);
          *side = TWDot(TWUnitVector(TWCross(TWVectorFrom(n), TWVectorFrom(st))), TWUnitVector(toCentre)) > 0 ? 1 : 0;
        }
        sideAsked = false;
      }
      tangentFaces[static_cast<size_t>(counted)] = FaceCopy(face);
      if (keepEdges) tangentEdges[static_cast<size_t>(counted)] = chosen;
      ++counted;
    }
    QZ_tag_t ends[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(chosen, ends)) break;
    vertex = ends[0] == vertex ? ends[1] : ends[0];
    previousEdge = chosen;
    if (vertex == start) break;
  }
  // Only the counted part is turned round, and both lists alike, so that faces and edges still
  // pair up. Walking edges 3, 2, 1, 0 thus hands out 0, 1, 2, 3.
  std::reverse(tangentFaces.begin(), tangentFaces.begin() + counted);
  if (keepEdges) std::reverse(tangentEdges.begin(), tangentEdges.begin() + counted);
  return handOut(counted);
}
