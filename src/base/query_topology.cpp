/*
 * Finds the entities of one class that are connected to a given entity. query_topology asks the
 * entity's class and picks the step for it; a step either asks the kernel directly or walks
 * through intermediate entities, handing the output list on to the steps of their classes. Steps
 * return 1 for success and 0 for failure, and messages are printed from the innermost failure
 * outwards. The list must start empty, because some steps read its count to decide whether new
 * tags need a duplicate check. A failure partway leaves the tags already added in the list.
 */
#include "base/query_topology.h"

#include <qz/qz.h>

#include <algorithm>
#include <cstdio>
#include <span>
#include <vector>

#include "base/kernel_array.h"
#include "diagnostics/services.h"

namespace {

// The steps call each other, so they are declared first. The recursion ends because each chain of
// steps reaches a direct kernel enquiry for the wanted class: the loops of a vertex go from vertex
// to edge to fin, and QZ_FIN_ask_loop answers there.
int query_vertex_topology(int vertex, int wanted, TAG_LIST *out);
int query_edge_topology(int edge, int wanted, TAG_LIST *out);
int query_loop_topology(int loop, int wanted, TAG_LIST *out);
int query_face_topology(int face, int wanted, TAG_LIST *out);
int query_shell_topology(int shell, int wanted, TAG_LIST *out);
int query_body_topology(int body, int wanted, TAG_LIST *out);
int query_fin_topology(int fin, int wanted, TAG_LIST *out);
int query_region_topology(int region, int wanted, TAG_LIST *out);

using ListEnquiry = QZ_error_t (*)(QZ_tag_t, int *, QZ_tag_t **);
using OneEnquiry = QZ_error_t (*)(QZ_tag_t, QZ_tag_t *);
using Step = int (*)(int, int, TAG_LIST *);

// Outcome of a kernel enquiry: a failed release of the kernel's array fails the step too,
// but without a message of its own.
enum Asked { kAsked, kKernelFailed, kFreeFailed };

// A kernel answer copied out before its release: in place while it is as short as most lists a
// vertex, edge, loop or face gives, so that the copy is no second allocation.
class Tags {
 public:
  // A list of 32 tags is kept in held_, one of 33 in many_. data() repeats the same test on n_ to
  // choose the storage, so the two conditions must change together. An empty kernel answer simply
  // sets n_ to 0.
  void assign(const int *from, const int *to) {
    n_ = static_cast<int>(to - from);
    many_.clear();
    if (n_ <= kHeld) std::copy(from, to, held_);
    else many_.assign(from, to);
  }
  int size() const { return n_; }
  const int *data() const { return n_ <= kHeld ? held_ : many_.data(); }
  const int *begin() const { return data(); }
  const int *end() const { return data() + n_; }
  operator std::span<const int>() const { return {data(), static_cast<std::size_t>(n_)}; }

 private:
  static constexpr int kHeld = 32;
  // Left uninitialised; readers must stay within the first n_ items.
  int held_[kHeld];
  int n_ = 0;
  std::vector<int> many_;
};

Asked ask_list(ListEnquiry enquiry, int entity, Tags *tags) {
  TWKernelArray<QZ_tag_t> arr;
  if (enquiry(entity, arr.count_out(), arr.out()) != QZ_ERROR_no_errors) return kKernelFailed;
  // The copy has to come before the release, which invalidates the kernel's memory. After
  // kFreeFailed the tags are therefore filled, but callers treat the step as failed and do not use
  // them.
  tags->assign(arr.begin(), arr.end());
  // A refused release fails the step; the owner tries once more on the way out, so the array
  // does not leak.
  return arr.reset() == QZ_ERROR_no_errors ? kAsked : kFreeFailed;
}

int fail(const char *message) {
  TWPrintMessage("%s", message);
  return 0;
}

// Meant for outcomes other than kAsked: it returns 0 whatever it is given, and the outcome decides
// only whether the message is printed.
int fail_on(Asked asked, const char *message) { return asked == kKernelFailed ? fail(message) : 0; }

void add(TAG_LIST *out, int tag, bool unique) {
  if (unique) out->add(tag);
  else out->add_no_check(tag);
}

bool unsupported_wanted(int wanted) { return wanted < TWVertexClass || wanted > TWRegionClass || (wanted >= 5007 && wanted <= 5009); }

// The opening checks of every step: a wanted class outside the topology and a class asked of
// itself (where the step does not answer neighbours).
bool refuse(int own_class, int wanted, bool neighbours) {
  // fail returns 0, so the comma operator turns the answer into true, meaning that the step must
  // stop. Because these checks run before each switch, a step's default branch can stand for the
  // classes left over, such as the body in the vertex step or the regions in the body step.
  if (unsupported_wanted(wanted)) return fail("Enquiry for unsupported topology"), true;
  if (wanted == own_class && !neighbours) return fail("Unsupported query"), true;
  return false;
}

// A list enquiry whose answer is added to the output.
int add_list(ListEnquiry enquiry, int entity, TAG_LIST *out, bool unique, const char *message) {
  Tags tags;
  Asked asked = ask_list(enquiry, entity, &tags);
  if (asked != kAsked) return fail_on(asked, message);
  // An empty kernel answer makes this call return 0 although nothing failed, so its result is not
  // passed on as the step's.
  TWAddArrayToTagList(tags.size(), tags.data(), out, unique);
  return 1;
}

// A single-entity enquiry whose answer is added to the output.
int add_one(OneEnquiry enquiry, int entity, TAG_LIST *out, bool unique, const char *message) {
  QZ_tag_t tag = 0;
  if (enquiry(entity, &tag) != QZ_ERROR_no_errors) return fail(message);
  add(out, tag, unique);
  return 1;
}

// Each of the tags gives its entities of the wanted class through the step of its class.
int through(std::span<const int> tags, Step step, int wanted, TAG_LIST *out, const char *message) {
  // Stops at the first tag whose step fails and prints the message after the step's own. No tags
  // at all counts as success with nothing added.
  for (int t : tags)
    if (!step(t, wanted, out)) return fail(message);
  return 1;
}

int through_list(ListEnquiry enquiry, int entity, const char *ask_message, Step step, int wanted, TAG_LIST *out,
                 const char *step_message) {
  Tags tags;
  Asked asked = ask_list(enquiry, entity, &tags);
  // The two messages tell apart a failed enquiry and a failed step further down. By the time the
  // steps run, the kernel's array is already released and only the copy is walked.
  if (asked != kAsked) return fail_on(asked, ask_message);
  return through(tags, step, wanted, out, step_message);
}

int through_one(OneEnquiry enquiry, int entity, const char *ask_message, Step step, int wanted, TAG_LIST *out,
                const char *step_message) {
  QZ_tag_t tag = 0;
  if (enquiry(entity, &tag) != QZ_ERROR_no_errors) return fail(ask_message);
  return through(std::span<const int>(&tag, 1), step, wanted, out, step_message);
}

// Gives the four-argument kernel call the three-argument shape that ask_list takes; the last
// output is declined with a null pointer.
QZ_error_t vertex_edges(QZ_tag_t vertex, int *n, QZ_tag_t **edges) {
  return QZ_VERTEX_ask_oriented_edges(vertex, n, edges, nullptr);
}
QZ_error_t shell_faces(QZ_tag_t shell, int *n, QZ_tag_t **faces) {
  return QZ_SHELL_ask_oriented_faces(shell, n, faces, nullptr);
}

// The vertex's distinct edges, in the kernel's order.
int distinct_vertex_edges(int vertex, TAG_LIST *edges) {
  Tags tags;
  Asked asked = ask_list(vertex_edges, vertex, &tags);
  if (asked != kAsked) return fail_on(asked, "Failed to get edges of vertex");
  edges->purge();
  // The check drops repeats, so a kernel answer of 7, 9, 7 leaves 7, 9.
  TWAddArrayToTagList(tags.size(), tags.data(), edges, 1);
  return 1;
}

int query_vertex_topology(int vertex, int wanted, TAG_LIST *out) {
  if (refuse(TWVertexClass, wanted, false)) return 0;
  switch (wanted) {
    case TWEdgeClass: {
      TAG_LIST edges;
      if (!distinct_vertex_edges(vertex, &edges)) return 0;
      TWAppendTagList(out, &edges, 0);
      return 1;
    }
    case TWLoopClass:
    case TWFinClass: {
      TAG_LIST edges;
      if (!distinct_vertex_edges(vertex, &edges)) return 0;
      // The edge step adds fins without a check, so walking distinct edges is what keeps one
      // edge's fins from going in twice. The vector that to_vector() gives outlives the call,
      // which keeps the span over it valid.
      return through(edges.to_vector(), query_edge_topology, wanted, out, "Failed to get topology from edge");
    }
    case TWFaceClass:
      return add_list(QZ_VERTEX_ask_faces, vertex, out, false, "Failed to get faces of vertex");
    case TWShellClass:
      return add_list(QZ_VERTEX_ask_shells, vertex, out, false, "Failed to get shells of vertex");
    case TWRegionClass:
      return through_list(QZ_VERTEX_ask_shells, vertex, "Failed to get shells of vertex", query_shell_topology, wanted,
                          out, "Failed to get topology from shell");
    default:
      return add_one(QZ_VERTEX_ask_body, vertex, out, false, "Failed to get body from vertex");
  }
}

// The edge's vertices as the kernel counts them: none for a ring edge, one for a closed edge.
int edge_vertices(int edge, std::vector<int> *vertices) {
  QZ_tag_t v[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, v) != QZ_ERROR_no_errors) return fail("Failed to get vertices of edge");
  vertices->clear();
  if (v[0]) vertices->push_back(v[0]);
  // A closed edge reported as {12, 12} leaves the single vertex 12, and a ring edge reported as
  // {0, 0} leaves an empty list, which is still a success.
  if (v[1] && v[1] != v[0]) vertices->push_back(v[1]);
  return 1;
}

int query_edge_topology(int edge, int wanted, TAG_LIST *out) {
  if (refuse(TWEdgeClass, wanted, true)) return 0;
  switch (wanted) {
    case TWVertexClass: {
      std::vector<int> vertices;
      if (!edge_vertices(edge, &vertices)) return 0;
      TWAddArrayToTagList(static_cast<int>(vertices.size()), vertices.data(), out, 0);
      return 1;
    }
    case TWEdgeClass: {
      std::vector<int> vertices;
      if (!edge_vertices(edge, &vertices)) return 0;
      // Neighbours are the other edges at either end. Two edges can meet at both ends, hence the
      // checked add: if edge 5 has 5, 6, 7 around one vertex and 5, 7, 8 around the other, the
      // output is 6, 7, 8. A ring edge has no vertices and so no neighbours.
      for (int v : vertices) {
        TAG_LIST around;
        around.purge();
        if (!query_vertex_topology(v, TWEdgeClass, &around)) return fail("Failed to get topology from vertex");
        for (int e : around.to_vector())
          if (e != edge) out->add(e);
      }
      return 1;
    }
    case TWLoopClass:
      return through_list(QZ_EDGE_ask_fins, edge, "Failed to get fins of edge", query_fin_topology, wanted, out,
                          "Failed to get topology from fin");
    case TWFinClass:
      return add_list(QZ_EDGE_ask_fins, edge, out, false, "Failed to get fins of edge");
    case TWFaceClass: {
      TWEdgeFaces faces;
      if (faces.Ask(edge) != QZ_ERROR_no_errors) return fail("Failed to get faces of edge");
      // The check also works across calls: the face step gathers the faces of several edges into
      // one list, where a face met along two edges must appear once.
      TWAddArrayToTagList(faces.count(), faces.begin(), out, 1);
      return 1;
    }
    case TWShellClass:
      return add_list(QZ_EDGE_ask_shells, edge, out, false, "Failed to get shells of edge");
    case TWRegionClass:
      return through_list(QZ_EDGE_ask_shells, edge, "Failed to get shells of edge", query_shell_topology, wanted, out,
                          "Failed to get topology from shell");
    default:
      return add_one(QZ_EDGE_ask_body, edge, out, false, "Failed to get body from edge");
  }
}

int query_loop_topology(int loop, int wanted, TAG_LIST *out) {
  if (refuse(TWLoopClass, wanted, false)) return 0;
  switch (wanted) {
    case TWVertexClass:
      return add_list(QZ_LOOP_ask_vertices, loop, out, false, "Failed to get vertices of loop");
    case TWFaceClass:
      return add_one(QZ_LOOP_ask_face, loop, out, false, "Failed to get face from loop");
    case TWEdgeClass:
    case TWShellClass:
    case TWRegionClass:
      return through_one(QZ_LOOP_ask_face, loop, "Failed to get face from loop", query_face_topology, wanted, out,
                         "Failed to get topology from face");
    case TWFinClass:
      return add_list(QZ_LOOP_ask_fins, loop, out, false, "Failed to get fins of loop");
    default:
      return add_one(QZ_LOOP_ask_body, loop, out, false, "Failed to get body from loop");
  }
}

// The face's one or two shells, front first; both sides must have one.
int face_shells(int face, std::vector<int> *shells) {
  QZ_tag_t front = 0, back = 0;
  if (QZ_FACE_ask_shells(face, &front, &back) != QZ_ERROR_no_errors || !front || !back)
    return fail("Failed to get shells from face");
  shells->assign({front});
  // Shells 40 and 41 give both; 40 on both sides gives 40 once.
  if (back != front) shells->push_back(back);
  return 1;
}

int query_face_topology(int face, int wanted, TAG_LIST *out) {
  if (refuse(TWFaceClass, wanted, true)) return 0;
  // Vertices and edges gathered over several faces stay free of duplicates: the first face
  // adds into the empty list as it comes, every later face adds uniquely.
  const bool unique = out->count() != 0;
  switch (wanted) {
    case TWVertexClass:
      return add_list(QZ_FACE_ask_vertices, face, out, unique, "Failed to get vertices of face");
    case TWEdgeClass:
      return add_list(QZ_FACE_ask_edges, face, out, unique, "Failed to get edges of face");
    case TWFaceClass: {
      // The neighbours are added below without a check, so they stay distinct only when the list
      // starts empty.
      if (out->count()) return fail("Re-entrancy not allowed here");
      Tags edges;
      Asked asked = ask_list(QZ_FACE_ask_edges, face, &edges);
      if (asked != kAsked) return fail_on(asked, "Failed to get edges of face");
      TAG_LIST across;
      // Gathering in a separate list lets the edge step remove repeats before the face itself is
      // dropped. For face 50 with edges between 50 and 51, 50 and 52, and 50 and 51 again, across
      // holds 50, 51, 52 and the output gets 51, 52.
      for (int e : edges)
        if (!query_edge_topology(e, TWFaceClass, &across)) return fail("Could not get faces from edge");
      for (int i = 0; i < across.count(); ++i)
        if (const int f = across[i]; f && f != face) out->add_no_check(f);
      return 1;
    }
    case TWLoopClass:
      return add_list(QZ_FACE_ask_loops, face, out, false, "Failed to get loops of face");
    case TWFinClass:
      return through_list(QZ_FACE_ask_loops, face, "Failed to get loops of face", query_loop_topology, wanted, out,
                          "Failed to get fins from loop");
    case TWShellClass: {
      std::vector<int> shells;
      if (!face_shells(face, &shells)) return 0;
      TWAddArrayToTagList(static_cast<int>(shells.size()), shells.data(), out, 0);
      return 1;
    }
    case TWRegionClass: {
      std::vector<int> shells;
      if (!face_shells(face, &shells)) return 0;
      for (int s : shells)
        if (!query_shell_topology(s, TWRegionClass, out)) return fail("Failed to get shells from face");
      return 1;
    }
    default:
      return add_one(QZ_FACE_ask_body, face, out, false, "Failed to get body from face");
  }
}

int query_shell_topology(int shell, int wanted, TAG_LIST *out) {
  if (refuse(TWShellClass, wanted, false)) return 0;
  switch (wanted) {
    case TWFaceClass:
      return add_list(shell_faces, shell, out, false, "Failed to get faces of shell");
    // The faces share one output list, so once it holds something the face step adds vertices and
    // edges with the check. An edge between two faces of the shell thus comes out once.
    case TWVertexClass:
    case TWEdgeClass:
    case TWLoopClass:
    case TWFinClass:
      return through_list(shell_faces, shell, "Failed to get faces of shell", query_face_topology, wanted, out,
                          "Failed to get topology from face");
    case TWRegionClass:
      // Added without a check: a walk over several shells gets one entry per shell, even where two
      // of them lie in the same region.
      return add_one(QZ_SHELL_ask_region, shell, out, false, "Failed to get region of shell");
    default:
      return add_one(QZ_SHELL_ask_body, shell, out, false, "Failed to get body from shell");
  }
}

int query_body_topology(int body, int wanted, TAG_LIST *out) {
  if (refuse(TWBodyClass, wanted, false)) return 0;
  switch (wanted) {
    case TWVertexClass: {
      Tags tags;
      // A failure here prints nothing itself; query_topology reports it.
      if (ask_list(QZ_BODY_ask_vertices, body, &tags) != kAsked) return 0;
      TWAddArrayToTagList(tags.size(), tags.data(), out, 0);
      return 1;
    }
    case TWEdgeClass:
      return add_list(QZ_BODY_ask_edges, body, out, false, "Failed to get edges of body");
    case TWLoopClass:
      return add_list(QZ_BODY_ask_loops, body, out, false, "Failed to get loops of body");
    case TWFaceClass:
      return add_list(QZ_BODY_ask_faces, body, out, false, "Failed to get faces of body");
    case TWShellClass:
      return add_list(QZ_BODY_ask_shells, body, out, false, "Failed to get shells of body");
    case TWFinClass:
      return add_list(QZ_BODY_ask_fins, body, out, false, "Failed to get fins of body");
    default:
      return add_list(QZ_BODY_ask_regions, body, out, false, "Failed to get regions of body");
  }
}

int query_fin_topology(int fin, int wanted, TAG_LIST *out) {
  if (refuse(TWFinClass, wanted, false)) return 0;
  switch (wanted) {
    case TWEdgeClass:
      return add_one(QZ_FIN_ask_edge, fin, out, false, "Failed to get edge of fin");
    case TWVertexClass:
      return through_one(QZ_FIN_ask_edge, fin, "Failed to get edge of fin", query_edge_topology, wanted, out,
                         "Failed to get topology from edge");
    case TWLoopClass:
      // Both fins of an edge can lie in one loop. With fins 21 and 22 in loop 30, the first finds
      // the list empty and adds 30 plainly; the second finds one entry and adds with the check, so
      // 30 stays single.
      return add_one(QZ_FIN_ask_loop, fin, out, out->count() != 0, "Failed to get loop from fin");
    case TWFaceClass:
    case TWShellClass:
    case TWRegionClass:
      return through_one(QZ_FIN_ask_loop, fin, "Failed to get loop from fin", query_loop_topology, wanted, out,
                         "Failed to get topology from loop");
    default:
      return add_one(QZ_FIN_ask_body, fin, out, false, "Failed to get body from fin");
  }
}

int query_region_topology(int region, int wanted, TAG_LIST *out) {
  if (refuse(TWRegionClass, wanted, false)) return 0;
  switch (wanted) {
    case TWShellClass:
      return add_list(QZ_REGION_ask_shells, region, out, false, "Failed to get shells of region");
    case TWBodyClass:
      return add_one(QZ_REGION_ask_body, region, out, false, "Failed to get body of region");
    default:
      // Faces, loops, fins, edges and vertices are all reached through the shells. The list is
      // carried from shell to shell, so the face step's duplicate check for vertices and edges
      // spans the whole region.
      return through_list(QZ_REGION_ask_shells, region, "Failed to get shells of region", query_shell_topology,
                          wanted, out, "Failed to get topology from shell");
  }
}

}  // namespace

int query_topology(int entity, int wanted, TAG_LIST *out) {
  // A list with earlier contents would switch the steps that look at its count to checked adds
  // from the start, and would make the face neighbour query fail.
  if (out->count()) return fail("Input tag list is not empty");
  QZ_class_t klass = 0;
  if (QZ_ENTITY_ask_class(entity, &klass) != QZ_ERROR_no_errors) return fail("Could not get input entity's class");
  Step step = nullptr;
  switch (klass) {
    case TWVertexClass: step = query_vertex_topology; break;
    case TWEdgeClass: step = query_edge_topology; break;
    case TWLoopClass: step = query_loop_topology; break;
    case TWFaceClass: step = query_face_topology; break;
    case TWShellClass: step = query_shell_topology; break;
    case TWBodyClass: step = query_body_topology; break;
    case TWFinClass: step = query_fin_topology; break;
    case TWRegionClass: step = query_region_topology; break;
    default: return fail("Enquiry for unsupported entity");
  }
  if (!step(entity, wanted, out)) return fail("Failed to get topology");
  return 1;
}

// Read *ok to tell results apart: an empty vector with true means that there are no such entities,
// while after a failure the vector may hold the tags gathered before it.
std::vector<int> TWTopologyOf(int entity, int wanted, bool *ok) {
  TAG_LIST list;
  const bool done = query_topology(entity, wanted, &list) != 0;
  if (ok) *ok = done;
  return list.to_vector();
}

int TWAddArrayToTagList(int count, const int *tags, TAG_LIST *list, int check) {
  // The answer is that of the last add, as for adds one by one. A plain add goes in as one array,
  // so that the list makes its room once.
  if (count <= 0 || !tags) return 0;
  if (!check) {
    list->add_no_check(tags, count);
    // The array add gives no answer here, so the last tag supplies it: {4, 9} returns 1 and {4, 0}
    // returns 0.
    return tags[count - 1] != 0 ? 1 : 0;
  }
  int result = 0;
  for (int i = 0; i < count; ++i) result = list->add(tags[i]);
  return result;
}

void TWAppendTagList(TAG_LIST *target, TAG_LIST *source, int check) {
  // The walk uses the source's own cursor, so a caller in the middle of stepping through that list
  // loses its place. A zero tag ends the walk, and anything after it would not be copied.
  source->reset();
  for (int tag = source->next(); tag; tag = source->next()) {
    if (check) target->add(tag);
    else target->add_no_check(tag);
  }
}
