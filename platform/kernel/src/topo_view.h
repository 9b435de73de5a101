// The kernel's view of an OpenCASCADE shape: the topology every enquiry answers from.
//
// OpenCASCADE keeps seam edges on periodic faces, degenerate edges at poles and apexes, and a
// vertex on every closed edge; the kernel's topology has none of them. The view hides seams
// and degenerate edges, splits a face's wire at its seams into winding loops, turns a closed
// edge whose vertex touches nothing else into a ring edge without vertices, and synthesises
// shells and regions (one void region outside, one solid region per solid, one void region
// inside each closed sheet shell, two shells per solid or closed-sheet boundary). A vertex held
// inside a face (an imprinted point) is an isolated-vertex loop of that face, not a body part of
// its own. It is built once per shape and never changes.
#pragma once

#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Vertex.hxx>

#include "flat_set.h"
#include "small_list.h"

#include <memory>
#include <vector>

namespace qzk {

struct TopoView {
  struct Fin {
    int loop = -1, face = -1, edge = -1;
    bool positive = true;  // runs along its edge
    int next = -1, prev = -1;
  };
  struct Loop {
    int face = -1;
    int type = 0;
    SmallList<int, 4> fins;
    int vertex = -1;  // the one vertex of an isolated-vertex loop (which has no fins)
  };
  struct Face {
    SmallList<int, 2> loops;
    int front_shell = -1, back_shell = -1;
  };
  struct Edge {
    SmallList<int, 2> fins;  // in face order
    int v[2] = {-1, -1};    // start, end; -1 when hidden (ring edge)
    int wire_shell = -1;    // shell of an edge that belongs to no face
  };
  struct Vertex {
    SmallList<int, 4> edges;
    SmallList<bool, 4> starts;  // the vertex is that edge's start
    int acorn_shell = -1;
    int loop = -1;  // isolated-vertex loop when the vertex lies inside a face
  };
  struct Shell {
    int region = 0;
    bool inside = false;  // faces the solid of a solid region
    std::vector<int> faces;
    std::vector<bool> orients;
    std::vector<int> edges, vertices;  // wire edges, acorn vertices
  };
  struct Region {
    bool solid = false;
    std::vector<int> shells;
  };

  int body_type = 0;
  std::vector<TopoDS_Face> face_shapes;      // oriented as used by the body
  std::vector<TopoDS_Edge> edge_shapes;      // forward
  std::vector<TopoDS_Vertex> vertex_shapes;
  std::vector<Face> faces;
  std::vector<Edge> edges;
  std::vector<Vertex> vertices;
  std::vector<Loop> loops;
  std::vector<Fin> fins;
  std::vector<Shell> shells;
  std::vector<Region> regions;  // regions[0] is the void outside

  using Index = FlatMap<const void *, int>;
  Index face_of, edge_of, vertex_of;  // by TShape

  // How each face's wires were walked (positions in their stored edge order), so that a later
  // view of a shape sharing the face need not walk them again; walk_begin[i] starts face i's record.
  std::vector<int> walks, walk_begin;

  // What each face holds as the view found it, shared with later views of shapes holding the same
  // face; null for a face holding other than wires, edges and vertices.
  struct FaceRecord;
  std::vector<std::shared_ptr<const FaceRecord>> face_records;

  int find_face(const TopoDS_Shape &s) const { return lookup(face_of, s); }
  int find_edge(const TopoDS_Shape &s) const { return lookup(edge_of, s); }
  int find_vertex(const TopoDS_Shape &s) const { return lookup(vertex_of, s); }

  // Whether each of the face's wires, in the order the face holds them, is its outer one.
  std::vector<bool> outer_wires(int face) const;
  // Edges of a face over all loops, each once, in fin order.
  std::vector<int> face_edges(int face) const;
  std::vector<int> face_vertices(int face) const;
  std::vector<int> loop_vertices(int loop) const;
  std::vector<int> edge_faces(int edge) const;
  std::vector<int> vertex_faces(int vertex) const;
  std::vector<int> edge_shells(int edge) const;
  std::vector<int> vertex_shells(int vertex) const;

 private:
  static int lookup(const Index &m, const TopoDS_Shape &s) {
    const int *i = m.find(s.TShape().get());
    return i ? *i : -1;
  }
};

// Faces the hints hold unchanged (the same sub-shape, placement and orientation) take the hints'
// walks of their wires; the view is the same as without hints. `like`, when given, is a view of
// about the size this one will have, by which its lists are sized beforehand. A face that only
// void cells bound takes the sense `senses` (or a hint) holds it in, not the cell's.
TopoView build_view(const TopoDS_Shape &shape, const std::vector<const TopoView *> &hints = {},
                    const TopoView *like = nullptr, const std::vector<TopoDS_Shape> *senses = nullptr);

// How many faces of the views built so far took their record, and their walks, from a face of a
// hint they grew from (for tests: that the shortcut is taken where it should be).
struct GrownCounts {
  long records = 0, walks = 0;
};
GrownCounts grown_counts();

}  // namespace qzk
