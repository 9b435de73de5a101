/*
 * Registers on the edges of a swept or lofted body byte strings that identify each by the section
 * edges it came from. The naming call has the classifier gather the source edges of an edge's new
 * faces and compare them by position: same ends, a shared vertex, or the far end of a strip of
 * four-sided faces. The outcome decides which ids go into a moniker list and a segment list, which
 * are then packed and filed. Where that gives no name, the sources of the adjacent faces can serve
 * instead. The record must match the body as it stands, since faces are looked up by tag.
 */
#include "surfacing/swept_surface_naming.h"

#include <qz/qz.h>

#include <algorithm>
#include <cstring>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "kernelaccess/face_normals.h"
#include "loft/naming_transfer.h"
#include "loft/track_record.h"
#include "math/tolerances.h"
#include "moniker/moniker_table.h"
#include "moniker/monikers.h"
#include "taglist/tag_list.h"

namespace {

constexpr unsigned char kVersionByte = 1;
constexpr unsigned char kMonikerKind = 2, kSegmentKind = 1;
constexpr unsigned char kZeroIdentifier[16] = {};
// Surface-data pairs read from a vertex at most.
constexpr int kSurfaceDataCapacity = 10;
// Points of the swept body and of its sections are one within the measured-point tolerance.
constexpr double kSamePoint = tw::kMeasuredPointTolerance;
// The edge opposite a given one in a four-sided face, when there is none.
constexpr int kNoOppositeEdge = 9999;

// Writes the kind byte and then the value, low byte first, whatever the byte order of the machine.
// The token code for role 6 and index 3 is 774, so under the moniker kind it becomes 2, 6, 3, 0,
// 0.
void AppendValue(std::vector<unsigned char> *bytes, unsigned char kind, std::int32_t value) {
  bytes->push_back(kind);
  const std::uint32_t u = static_cast<std::uint32_t>(value);
  for (int k = 0; k < 4; ++k) bytes->push_back(static_cast<unsigned char>((u >> (8 * k)) & 0xff));
}

struct Ends {
  TWPoint3 a, b;
};
bool EdgeEnds(int edge, Ends *e) {
  double s[3], t[3];
  if (!TW_EDGE_ask_end_points(edge, s, t)) return false;
  e->a = TWPointFrom(s), e->b = TWPointFrom(t);
  return true;
}
bool Same(const TWPoint3 &p, const TWPoint3 &q) { return TWDistance(p, q) <= kSamePoint; }
// The ends may match in either order, because a swept edge can run against the direction of its
// source edge.
bool SameEnds(const Ends &x, const Ends &y) {
  return (Same(x.a, y.a) && Same(x.b, y.b)) || (Same(x.a, y.b) && Same(x.b, y.a));
}
bool VertexAt(int vertex, TWPoint3 *p) {
  double xyz[3];
  // The walks can hand over vertex 0, which is refused here before the kernel is asked.
  if (!vertex || TWGetVertexPointChecked(vertex, xyz)) return false;
  *p = TWPointFrom(xyz);
  return true;
}

bool InSets(int id, int setCount, const KrMEdgeSet *sets) {
  for (int s = 0; s < setCount; ++s)
    for (int i = 0; i < sets[s].count; ++i)
      if (sets[s].edges[i] == id) return true;
  return false;
}

// A failed query gives an empty list, so callers cannot tell it from an edge without faces.
std::vector<int> FacesOf(int edge) {
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_EDGE_ask_faces(edge, faces.count_out(), faces.out())) return {};
  return faces.take();
}

bool IsNewFace(const KrMLoftSweepTrackRecord &record, int face) {
  for (int i = 0; i < record.count; ++i)
    if (record.newFaces[i] == face) return true;
  return false;
}
// The source edges the record gives the face, each once.
TAG_LIST SourcesOf(const KrMLoftSweepTrackRecord &record, int face) {
  TAG_LIST sources;
  for (int i = 0; i < record.count; ++i)
    if (record.newFaces[i] == face)
      for (int k = 0; k < record.originCounts[i]; ++k) sources.add(record.origins[i][k]);
  return sources;
}

// The edge two vertices share (0 when none).
int EdgeBetween(int v1, int v2) {
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_VERTEX_ask_oriented_edges(v1, edges.count_out(), edges.out(), nullptr)) return 0;
  // When several edges join the same two vertices, as two arcs of a circle do, the first one
  // listed is returned.
  for (QZ_tag_t e : edges) {
    QZ_tag_t ends[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(e, ends) == 0 && ((ends[0] == v1 && ends[1] == v2) || (ends[0] == v2 && ends[1] == v1)))
      return e;
  }
  return 0;
}
// The edge of a four-vertex face opposite the edge; 9999 when there is none.
int OppositeEdge(int face, int edge) {
  TWKernelArray<QZ_tag_t> vertices;
  QZ_tag_t ends[2] = {0, 0};
  if (QZ_FACE_ask_vertices(face, vertices.count_out(), vertices.out()) || vertices.count() != 4 ||
      QZ_EDGE_ask_vertices(edge, ends))
    return kNoOppositeEdge;
  // Vertices 1, 2, 3, 4 and an edge from 1 to 2 leave 3 and 4. An edge that is closed or not of
  // this face leaves another number and has no opposite.
  std::vector<int> off;
  for (QZ_tag_t v : vertices)
    if (v != ends[0] && v != ends[1]) off.push_back(v);
  if (off.size() != 2) return kNoOppositeEdge;
  const int e = EdgeBetween(off[0], off[1]);
  return e ? e : kNoOppositeEdge;
}

// The far edge of the strip of four-sided faces that starts across the edge; 0 when no walk.
int StripFarEdge(int edge, const TAG_LIST &caps) {
  std::vector<int> faces = FacesOf(edge);
  int face = 0;
  if (faces.size() == 1) face = faces[0];
  // Between two faces the walk needs a cap on one side to know which way to go; with no cap there
  // is no walk and 0 is returned. With caps on both sides the loop ends at once on the starting
  // edge.
  if (faces.size() == 2) {
    const bool capA = caps.find(faces[0]) >= 0, capB = caps.find(faces[1]) >= 0;
    if (capA) face = faces[1];
    else if (capB) face = faces[0];
  }
  if (!face) return 0;
  int current = edge;
  // The bound ends the walk on a ring of four-sided faces, which never reaches a cap or a border.
  for (int guard = 0; guard < 10000; ++guard) {
    if (caps.find(face) >= 0) return current;
    const int far = OppositeEdge(face, current);
    // A face that is not four-sided stops the strip at the edge it was entered by, which may be
    // the starting edge itself. The classifier therefore discards a far edge equal to the edge it
    // asked about.
    if (far == kNoOppositeEdge) return current;
    const std::vector<int> next = FacesOf(far);
    if (next.size() != 2) return far;
    const int other = next[0] == face ? next[1] : next[0];
    if (caps.find(other) >= 0) return far;
    current = far, face = other;
  }
  return current;
}

bool ShareFace(int e1, int e2) {
  const std::vector<int> a = FacesOf(e1), b = FacesOf(e2);
  for (int f : a)
    if (std::find(b.begin(), b.end(), f) != b.end()) return true;
  return false;
}
// From the vertex, along edges that share no face with the edge before, as far as it goes.
int WalkFrom(int vertex, int edge) {
  int v = vertex, previous = edge;
  for (int guard = 0; guard < 10000; ++guard) {
    TWKernelArray<QZ_tag_t> edges;
    if (QZ_VERTEX_ask_oriented_edges(v, edges.count_out(), edges.out(), nullptr)) return v;
    int next = 0;
    // Where four faces meet at a vertex, the two side edges each share a face with the edge walked
    // in on, so the one left is the edge straight ahead.
    for (QZ_tag_t e : edges)
      if (e != previous && !ShareFace(e, previous)) {
        next = e;
        break;
      }
    if (!next) return v;
    QZ_tag_t ends[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(next, ends)) return v;
    const int other = ends[0] == v ? ends[1] : ends[0];
    // Coming back to the starting vertex closes the loop and ends the walk there; a missing end
    // vertex ends it at the last good one.
    if (!other || other == vertex) return other ? other : v;
    v = other, previous = next;
  }
  return v;
}

}  // namespace

// The monikers come before the segments, and list order is kept. A moniker list of 1 and 500 with
// no segments gives eleven bytes: 1, then 2, 1, 0, 0, 0, then 2, 244, 1, 0, 0.
std::vector<unsigned char> KrMSweptSurfaceBindBytes(const KrMIdList &monikers, const KrMIdList &segments) {
  std::vector<unsigned char> bytes{kVersionByte};
  for (KrMIdList::Position p = monikers.GetHeadPosition(); p; p = p->next) AppendValue(&bytes, kMonikerKind, p->value);
  for (KrMIdList::Position p = segments.GetHeadPosition(); p; p = p->next) AppendValue(&bytes, kSegmentKind, p->value);
  return bytes;
}

int KrMPostSweptSurfaceBindData(int feature, int edge, int featureId, const KrMIdList &monikers,
                                const KrMIdList &segments) {
  // Two empty lists are a failure, which is how the naming call learns that the sources it chose
  // carried no ids.
  if (monikers.GetCount() == 0 && segments.GetCount() == 0) return TW_E_FAIL;
  const std::vector<unsigned char> bytes = KrMSweptSurfaceBindBytes(monikers, segments);
  const int r = KrMMNKRCreateUnknownEntityAttribute(feature, edge, KrMSweptSurfaceBindFunc, kZeroIdentifier, featureId,
                                                    static_cast<int>(bytes.size()), bytes.data(), 1, 0);
  return r < 0 ? TW_E_FAIL : r;
}

// Results are added to the lists in out, which the caller supplies empty. A whole-edge match ends
// the search, while shared vertices are collected across sources and faces because two of them may
// be needed to name the edge.
int KrMClassifySweptEdge(int edge, const KrMLoftSweepTrackRecord &record, int setCount, const KrMEdgeSet *sets,
                         bool strips, const TAG_LIST *skip, const KrMSweptEdgeClass &out) {
  TAG_LIST caps = record.startCaps;
  caps.add(record.endCaps);
  const std::vector<int> faces = FacesOf(edge);
  Ends ends;
  if (faces.empty() || !EdgeEnds(edge, &ends)) return TW_E_FAIL;
  Ends far{};
  bool haveFar = false;
  TWPoint3 walked[2] = {};
  bool haveWalk = false;
  // The strip and the two vertex walks are worked out once, before the face loop, and only when
  // there are edge sets and strips are wanted.
  if (setCount > 0 && strips) {
    const int farEdge = StripFarEdge(edge, caps);
    haveFar = farEdge && farEdge != edge && EdgeEnds(farEdge, &far);
    QZ_tag_t v[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(edge, v) == 0 && v[0] && v[1])
      haveWalk = VertexAt(WalkFrom(v[0], edge), &walked[0]) && VertexAt(WalkFrom(v[1], edge), &walked[1]);
  }
  for (int face : faces) {
    if (!IsNewFace(record, face)) continue;
    const TAG_LIST sources = SourcesOf(record, face);
    // The set members of the face are gathered before its sources are compared, because they are
    // handed out only if one of those sources shares a vertex.
    TAG_LIST members;
    for (int s : sources.to_vector())
      if (InSets(s, setCount, sets)) members.add(s);
    for (int s : sources.to_vector()) {
      if ((skip && skip->find(s) >= 0) || InSets(s, setCount, sets)) continue;
      Ends se;
      if (!EdgeEnds(s, &se)) continue;
      if (SameEnds(se, ends)) {
        out.sameEnds->add(s);
        break;
      }
      QZ_tag_t sv[2] = {0, 0};
      (void)QZ_EDGE_ask_vertices(s, sv);
      // Gives the source's own vertex that lies on one of two points. It pairs se.a with sv[0] and
      // se.b with sv[1], so both kernel queries must report the ends in the same order. If the
      // vertices could not be read the answer is 0, which counts as not shared.
      auto share = [&](const TWPoint3 &a, const TWPoint3 &b) {
        if (Same(se.a, a) || Same(se.a, b)) return sv[0];
        if (Same(se.b, a) || Same(se.b, b)) return sv[1];
        return QZ_tag_t{0};
      };
      if (const QZ_tag_t v = share(ends.a, ends.b)) {
        out.sharedVertices->add(v);
        out.setMembers->add(members);
        continue;
      }
      if (haveFar && SameEnds(se, far)) {
        out.stripEnds->add(s);
        break;
      }
      // The ends of the walks are tried last, so a vertex directly on the edge takes precedence
      // for the same source.
      if (haveWalk)
        if (const QZ_tag_t v = share(walked[0], walked[1])) {
          out.sharedVertices->add(v);
          out.setMembers->add(members);
        }
    }
    if (out.sameEnds->valid_count() || out.stripEnds->valid_count()) break;
  }
  return TW_OK;
}

namespace {

// Each list holds pairs, a token code followed directly by its id, so the two must be appended
// together. A source with both kinds of id goes into both lists under the same code.
struct IdLists {
  KrMIdList monikers{KrMIdListNodesPerChunk};
  KrMIdList segments{KrMIdListNodesPerChunk};
  // Adds the source with the token code; false when it has neither id.
  bool Add(int source, int role, int index) {
    int segment = 0, moniker = 0;
    const bool hasSegment = KrMGetSegmentIdOfEntity(source, &segment) == 0 && segment != 0;
    const bool hasMoniker = KrMGetMonikerTableAttribute(source, &moniker, nullptr) == 0 && moniker != 0;
    if (!hasSegment && !hasMoniker) return false;
    const int code = KrMSweptTokenCode(role, index);
    if (hasSegment) segments.AddTail(code), segments.AddTail(segment);
    if (hasMoniker) monikers.AddTail(code), monikers.AddTail(moniker);
    return true;
  }
  void AddSurfaceData(int vertex, int role) {
    // The count goes in as the room in the arrays and comes back as the number of pairs read. Each
    // value becomes the index byte of the token code, which keeps its low eight bits.
    int count = kSurfaceDataCapacity;
    int edges[kSurfaceDataCapacity], values[kSurfaceDataCapacity];
    if (KrMGetTempSurfDataAttributes(vertex, &count, edges, values)) return;
    for (int i = 0; i < count; ++i) Add(edges[i], role, values[i]);
  }
  void AddMembers(const TAG_LIST &members) {
    for (int e : members.to_vector()) Add(e, KrMRoleSetMember, 0);
  }
};

}  // namespace

int KrMCreateMonikerAttributeForLoftSweptSurface(int, int feature, int featureId, int body,
                                                 const KrMLoftSweepTrackRecord *record, int setCount,
                                                 const KrMEdgeSet *sets, bool strips, int version, int type,
                                                 const TAG_LIST *skip) {
  if (!record) return TW_E_FAIL;
  const bool repeatFailures = version > 9 && type == 43;
  TWKernelArray<QZ_tag_t> edges;
  if (const int err = QZ_BODY_ask_edges(body, edges.count_out(), edges.out())) {
    TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "KrMCreateMonikerAttributeForLoftSweptSurface");
    return TW_OK;
  }
  for (QZ_tag_t edge : edges) {
    TAG_LIST sameEnds, shared, stripEnds, members;
    IdLists ids;
    const KrMSweptEdgeClass cls{&sameEnds, &shared, &stripEnds, &members};
    bool applied = false, single = false, singleNamed = false;
    if (KrMClassifySweptEdge(edge, *record, setCount, sets, strips, skip, cls) == TW_OK) {
      const std::vector<int> vertices = shared.to_vector();
      // The order of the tests is the order of preference: same ends, two shared vertices, strip
      // end, one shared vertex. Three or more shared vertices without a strip end fit no case and
      // go to the fallback.
      if (sameEnds.valid_count()) {
        applied = single = true;
        singleNamed = ids.Add(sameEnds.to_vector()[0], KrMRoleSameEnds, 0);
      } else if (vertices.size() == 2) {
        applied = true;
        ids.AddSurfaceData(vertices[0], KrMRoleFirstOfTwo);
        ids.AddSurfaceData(vertices[1], KrMRoleSecondOfTwo);
        ids.AddMembers(members);
      } else if (strips && stripEnds.valid_count()) {
        applied = single = true;
        singleNamed = ids.Add(stripEnds.to_vector()[0], KrMRoleStripEnd, 0);
      } else if (strips && vertices.size() == 1) {
        applied = true;
        ids.AddSurfaceData(vertices[0], KrMRoleSharedVertex);
        ids.AddMembers(members);
      }
      // A single source without ids goes straight to the fallback. The vertex cases are posted
      // even with empty lists; that post fails, and repeatFailures decides whether the edge gets
      // the fallback or stays unnamed.
      if (applied && (!single || singleNamed)) {
        const int r = KrMPostSweptSurfaceBindData(feature, edge, featureId, ids.monikers, ids.segments);
        if (r >= 0 || !repeatFailures) continue;
      }
    }
    // Nothing else named it: the sources of its faces.
    IdLists fallback;
    bool any = false;
    for (int face : FacesOf(edge)) {
      if (!IsNewFace(*record, face)) continue;
      for (int s : SourcesOf(*record, face).to_vector()) {
        any = true;
        fallback.Add(s, KrMRoleFaceSource, 0);
      }
    }
    // An edge touching no new face that has sources is passed over without error. With sources
    // present a failed post ends the call, and later edges are not reached.
    if (!any) continue;
    const int r = KrMPostSweptSurfaceBindData(feature, edge, featureId, fallback.monikers, fallback.segments);
    if (r < 0) return r;
  }
  return TW_OK;
}
