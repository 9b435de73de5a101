// Markers a lofted flange puts on its sheet by position (section ends, side edges, the thickness
// reference edge), and the names and roles of the thickened flange's faces: offset faces named
// after their sources, caps, side faces with their contour bind data, the created fillets' bind
// data from their neighbours, and the side of the bends each planar face lies on.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "contourflange/contour_naming.h"
#include "diagnostics/services.h"
#include "kernelaccess/face_normals.h"
#include "loft/lofted_flange_steps.h"
#include "math/status_codes.h"
#include "moniker/fab_accessors.h"
#include "moniker/lofted_face_names.h"
#include "moniker/monikers.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/patch_face_split.h"
#include "sheetmetal/points_lines_arcs.h"

namespace {

constexpr char kFilletBindFunction[] = "KrMLoftedFlangeBpFun";
// These two bytes open each fillet record, ahead of the neighbours' name components.
constexpr unsigned char kFilletRecordHead[2] = {1, 245};
constexpr int kContourKind = 2;

bool VertexPosition(int vertex, TWPoint3 *p) {
  double xyz[3];
  if (TWGetVertexPoint(vertex, xyz)) {
    TWPrintMessage("TW_VERTEX_ask_position");
    return false;
  }
  *p = TWPointFrom(xyz);
  return true;
}

// Only status 0 counts as success here; any other value is reported and turned into false, so
// callers can simply give up.
bool Put(int entity, int marker) {
  if (KrMSMPutAttribute(entity, marker) == 0) return true;
  TWPrintMessage("KrMSMPutAttribute");
  return false;
}

bool EdgeEnds(int edge, TWPoint3 *a, TWPoint3 *b, bool *twoVertices) {
  QZ_tag_t v[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, v) != QZ_ERROR_no_errors) return false;
  *twoVertices = v[0] && v[1] && v[0] != v[1];
  // An edge that is a ring, or that closes on a single vertex, has no two ends to compare. The
  // call still succeeds, but a and b are left unset, so *twoVertices must be read before them.
  if (!*twoVertices) return true;
  return VertexPosition(v[0], a) && VertexPosition(v[1], b);
}

// Both pairings are tried because the direction of a kernel edge need not follow the order in
// which the caller names the points.
bool JoinsPoints(const TWPoint3 &a, const TWPoint3 &b, const TWPoint3 &p, const TWPoint3 &q) {
  return (TWSMArePointsCoincident(a, p) && TWSMArePointsCoincident(b, q)) ||
         (TWSMArePointsCoincident(a, q) && TWSMArePointsCoincident(b, p));
}

bool InList(const TAG_LIST &list, int tag) { return list.find(tag) >= 0; }

bool FaceNeighbours(int face, std::vector<int> *faces) {
  bool ok = false;
  *faces = TWTopologyOf(face, QZ_CLASS_face, &ok);
  return ok;
}

// Writes the low byte first whatever the machine's byte order: 258 becomes 2, 1, 0, 0. The cast to
// unsigned keeps the shifts well defined for negative values.
void AppendWords(std::vector<unsigned char> *bytes, int32_t word) {
  const auto w = static_cast<uint32_t>(word);
  for (int i = 0; i < 4; ++i) bytes->push_back(static_cast<unsigned char>((w >> (8 * i)) & 0xFF));
}

// The chain of faces from the start face, each step to the first adjacent face not excluded and
// not yet in it.
bool GrowFaceChain(int start, const std::vector<const TAG_LIST *> &excluded, TAG_LIST *chain) {
  // The start face is added without a test against the exclusions, so callers have to check it
  // first.
  int face = start;
  while (face) {
    chain->add(face);
    std::vector<int> next;
    if (!FaceNeighbours(face, &next)) return false;
    face = 0;
    // The walk does not branch: it takes one neighbour and stops at a dead end, even if an earlier
    // face had other free neighbours. Since no face is entered twice, it must end.
    for (int f : next) {
      if (InList(*chain, f)) continue;
      if (std::any_of(excluded.begin(), excluded.end(), [&](const TAG_LIST *l) { return InList(*l, f); })) continue;
      face = f;
      break;
    }
  }
  return true;
}

}  // namespace

// ---- marking by position ----------------------------------------------------------------------

int TagThisVertexSo(int body, const TWPoint3 &position, int marker) {
  std::vector<int> vertices;
  if (TWAskKernelList(QZ_BODY_ask_vertices, body, &vertices) != QZ_ERROR_no_errors) return 0;
  for (int v : vertices) {
    TWPoint3 p;
    if (!VertexPosition(v, &p)) return 0;
    // Only the first coincident vertex is marked; finding none is a failure, not an empty success.
    if (TWSMArePointsCoincident(p, position)) return Put(v, marker) ? 1 : 0;
  }
  TWPrintMessage("Unable to find the vertex corresponding to the incoming position ");
  return 0;
}

int TagTheseVerticesSo(int body, const TWPoint3 &a, int markerA, const TWPoint3 &b, int markerB) {
  std::vector<int> vertices;
  if (TWAskKernelList(QZ_BODY_ask_vertices, body, &vertices) != QZ_ERROR_no_errors) return 0;
  bool foundA = false, foundB = false;
  for (int v : vertices) {
    if (foundA && foundB) break;
    TWPoint3 p;
    if (!VertexPosition(v, &p)) return 0;
    // One vertex takes at most one of the two markers. If a and b coincide, the first vertex there
    // gets markerA and a second, distinct vertex is needed for markerB, else the call returns 0.
    if (!foundA && TWSMArePointsCoincident(p, a)) {
      if (!Put(v, markerA)) return 0;
      foundA = true;
    } else if (!foundB && TWSMArePointsCoincident(p, b)) {
      if (!Put(v, markerB)) return 0;
      foundB = true;
    }
  }
  // On failure one of the two vertices may already carry its marker.
  if (foundA && foundB) return 1;
  TWPrintMessage("Unable to find the vertices corresponding to the incoming positions ");
  return 0;
}

int TagStartAndEndEdge(int sheet, const TWPoint3 &startI, const TWPoint3 &otherI, const TWPoint3 &startJ,
                       const TWPoint3 &otherJ) {
  std::vector<int> edges;
  if (TWAskKernelList(QZ_BODY_ask_edges, sheet, &edges) != QZ_ERROR_no_errors) return 0;
  int startEdge = 0, endEdge = 0;
  for (int e : edges) {
    if (startEdge && endEdge) break;
    TWPoint3 a, b;
    bool two = false;
    // An edge without two distinct vertices ends the call with 0 if it is met before both side
    // edges are found.
    if (!EdgeEnds(e, &a, &b, &two) || !two) return 0;
    // The edges are told apart by their end points alone: the start side joins the two start
    // points, the other side the two remaining ends. The shape in between is not looked at.
    if (!startEdge && JoinsPoints(a, b, startI, startJ)) startEdge = e;
    else if (!endEdge && JoinsPoints(a, b, otherI, otherJ)) endEdge = e;
  }
  if (!startEdge || !endEdge) return 0;
  // Markers are put only once both edges are known, so an unsuccessful search leaves the sheet
  // unmarked.
  return Put(startEdge, kKrMLoftStartSideEdge) && Put(endEdge, kKrMLoftOtherSideEdge) ? 1 : 0;
}

int KrMMarkThicknessDirReferenceEdge(int sheet, const TWPoint3 &p, const TWPoint3 &q, int developable,
                                     const TWPoint3 &reference) {
  std::vector<int> edges;
  if (TWAskKernelList(QZ_BODY_ask_edges, sheet, &edges) != QZ_ERROR_no_errors) return 0;
  for (int e : edges) {
    TWPoint3 a, b;
    bool two = false;
    if (!EdgeEnds(e, &a, &b, &two) || !two) return 0;
    // An edge joining p and q is preferred, whatever its shape, and the first one found ends the
    // search.
    if (JoinsPoints(a, b, p, q)) return Put(e, kKrMLoftThicknessReferenceEdge) ? 1 : 0;
  }
  // A developable sheet must have the edge from p to q. Otherwise a second pass accepts the first
  // edge that is not straight and has an end at the reference point.
  if (developable) return 0;
  for (int e : edges) {
    if (TWVYIsLinearEdge(e)) continue;
    TWPoint3 a, b;
    bool two = false;
    if (!EdgeEnds(e, &a, &b, &two) || !two) return 0;
    if (TWSMArePointsCoincident(a, reference) || TWSMArePointsCoincident(b, reference))
      return Put(e, kKrMLoftThicknessReferenceEdge) ? 1 : 0;
  }
  return 0;
}

int KrMTagAllEdges(int body, int marker) {
  std::vector<int> edges;
  if (TWAskKernelList(QZ_BODY_ask_edges, body, &edges) != QZ_ERROR_no_errors) return 0;
  // The edges before a failing one keep the marker.
  for (int e : edges)
    if (!Put(e, marker)) return 0;
  return 1;
}

int KrMGetThicknessReferenceEdgeEnds(int body, TWPoint3 *p, TWPoint3 *q) {
  TAG_LIST marked;
  // Reads back the marker put by KrMMarkThicknessDirReferenceEdge, so the body must carry it;
  // without a marked edge the result is 0 and p and q stay unset. With several, the first is used.
  if (KrMSMFindEdgesWithAttributeValue(body, kKrMLoftThicknessReferenceEdge, &marked) < 0 || marked.count() == 0)
    return 0;
  double a[3], b[3];
  if (!TW_EDGE_ask_end_points(marked[0], a, b)) return 0;
  *p = TWPointFrom(a);
  *q = TWPointFrom(b);
  return 1;
}

// ---- naming -------------------------------------------------------------------------------------

int TWSMNameTheCreatedFillets(int sheet, int namingOwner, int featureId, int baseBody) {
  std::vector<int> faces;
  if (TWAskKernelList(QZ_BODY_ask_faces, sheet, &faces) != QZ_ERROR_no_errors) return 0;
  for (int face : faces) {
    // A face without a moniker is taken for a created fillet, so the other faces of the sheet must
    // have their names before this runs.
    if (KrMHasMoniker(face)) continue;
    std::vector<int> neighbours;
    // The record describes exactly two neighbours; a face with fewer or more makes the whole call
    // fail.
    if (!FaceNeighbours(face, &neighbours) || neighbours.size() != 2)
      return 0;
    // After the head, each neighbour adds a 32-bit component count and two 32-bit words per
    // component. With 1 and 2 components the record has 2 + (4 + 8) + (4 + 16) = 34 bytes.
    std::vector<unsigned char> record(kFilletRecordHead, kFilletRecordHead + 2);
    for (int n : neighbours) {
      std::vector<std::pair<int, int>> components;
      if (KrMMNKRGetFaceNameComponents(n, namingOwner, &components) < 0) return 0;
      AppendWords(&record, static_cast<int32_t>(components.size()));
      for (const auto &c : components) {
        AppendWords(&record, c.first);
        AppendWords(&record, c.second);
      }
    }
    static const unsigned char kNoIdentifier[16] = {};
    // A registration that fails leaves the fillet without its name: the flange fails with it.
    if (KrMMNKRCreateUnknownEntityAttribute(namingOwner, face, kFilletBindFunction, kNoIdentifier, featureId,
                                            static_cast<int>(record.size()), record.data(), 1, baseBody) < 0)
      return 0;
  }
  return 1;
}

int KrMNameThicknessFacePairs(int count, const int *sources, const int *offsets, int namingOwner, int featureId,
                              int baseBody) {
  for (int i = 0; i < count; ++i) {
    QZ_class_t klass = 0;
    if (QZ_ENTITY_ask_class(sources[i], &klass) != QZ_ERROR_no_errors) return 0;
    // The two arrays run in parallel and may also hold pairs that are not faces; those are passed
    // over.
    if (klass != QZ_CLASS_face) continue;
    // The offset face's present moniker has to go before it is named after its source.
    if (KrMRemoveMoniker(offsets[i], 1) != 0) return 0;
    if (KrMNameOffsetFaceAfterSource(namingOwner, sources[i], offsets[i], featureId, baseBody) != 0) return 0;
  }
  return 1;
}

int KrMListFacePairs(int count, const int *sources, const int *offsets, TAG_LIST *list) {
  for (int i = 0; i < count; ++i) {
    QZ_class_t a = 0, b = 0;
    if (QZ_ENTITY_ask_class(sources[i], &a) != QZ_ERROR_no_errors) return 0;
    if (a != QZ_CLASS_face) continue;
    // A source face must be paired with a face. Any other class means the arrays do not describe
    // layer pairs, and the call fails.
    if (QZ_ENTITY_ask_class(offsets[i], &b) != QZ_ERROR_no_errors || b != QZ_CLASS_face) return 0;
    list->add(sources[i]);
    list->add(offsets[i]);
  }
  return 1;
}

namespace {

// The faces beside the marked side edges that are not layer faces of the pairs.
int CollectSideFaces(int body, const TAG_LIST &pairs, int marker, TAG_LIST *side) {
  TAG_LIST edges;
  if (KrMSMFindEdgesWithAttributeValue(body, marker, &edges) < 0 || edges.count() == 0) return 0;
  for (int i = 0; i < edges.count(); ++i) {
    std::vector<int> faces;
    // A side edge needs a face on both sides, so this works on the thickened body and fails on an
    // edge bordering a single face.
    if (TWAskKernelList(QZ_EDGE_ask_faces, edges[i], &faces) != QZ_ERROR_no_errors || faces.size() != 2) return 0;
    // The condition groups as (not in pairs 0, or in pairs 1): faces[1] is taken only when
    // faces[0] is a layer face and faces[1] is not; in the other cases faces[0] is.
    side->add(!InList(pairs, faces[0]) || InList(pairs, faces[1]) ? faces[0] : faces[1]);
  }
  return 1;
}

int CollectEndFaces(int body, int marker, const std::vector<const TAG_LIST *> &excluded, TAG_LIST *caps) {
  TAG_LIST vertices;
  // A missing marker is a failure; if several vertices carry it, only the first is used.
  if (KrMSMFindVerticesWithAttributeValue(body, marker, &vertices) < 0 || vertices.count() == 0) return 0;
  std::vector<int> faces;
  if (TWAskKernelList(QZ_VERTEX_ask_faces, vertices[0], &faces) != QZ_ERROR_no_errors) return 0;
  for (int f : faces) {
    if (std::any_of(excluded.begin(), excluded.end(), [&](const TAG_LIST *l) { return InList(*l, f); })) continue;
    // The first face at the vertex that is not excluded starts the chain. Layer and side faces
    // stay excluded while it grows, which keeps it from running off the end of the flange.
    std::vector<const TAG_LIST *> all = excluded;
    all.push_back(caps);
    return GrowFaceChain(f, all, caps) && caps->count() > 0 ? 1 : 0;
  }
  return 0;
}

}  // namespace

// These lists have to be filled before KrMCollectLoftedFlangeEndFaces is called, since it excludes
// them when it looks for the caps.
int KrMCollectLoftedFlangeSideFaces(int body, const TAG_LIST &pairs, TAG_LIST *startSide, TAG_LIST *otherSide) {
  return CollectSideFaces(body, pairs, kKrMLoftStartSideEdge, startSide) &&
                 CollectSideFaces(body, pairs, kKrMLoftOtherSideEdge, otherSide)
             ? 1
             : 0;
}

int KrMCollectLoftedFlangeEndFaces(int body, const TAG_LIST &pairs, const TAG_LIST &startSide,
                                   const TAG_LIST &otherSide, TAG_LIST *firstCaps, TAG_LIST *lastCaps) {
  return CollectEndFaces(body, kKrMLoftFirstStartVertex, {&pairs, &startSide, &otherSide}, firstCaps) &&
                 CollectEndFaces(body, kKrMLoftLastStartVertex, {&pairs, &startSide, &otherSide}, lastCaps)
             ? 1
             : 0;
}

int KrMFindFacesContainingPoint(int body, const TWPoint3 &point, TAG_LIST *list) {
  std::vector<int> faces;
  if (TWAskKernelList(QZ_BODY_ask_faces, body, &faces) != QZ_ERROR_no_errors) return 0;
  const QZ_VECTOR_t v = TWToKernel(point);
  for (int f : faces) {
    TWKernelArray<QZ_tag_t> topols;
    if (QZ_FACE_contains_vectors(f, nullptr, 1, &v, topols.out()) != QZ_ERROR_no_errors) return 0;
    // A non-null entry is the face itself or an edge or vertex of it, so a point on a shared edge
    // can bring in the faces on both sides.
    if (topols && topols[0]) list->add(f);
  }
  return 1;
}

int KrMCollectFaceChainAtPoint(const TWPoint3 &point, int body, TAG_LIST *chain, const TAG_LIST &excluded) {
  std::vector<int> starts;
  int vertex = 0;
  // A non-zero status is a failure, while vertex 0 with a good status means that no vertex lies
  // there and the faces containing the point are used instead.
  if (KrMFindVertexAtPoint(body, point, &vertex)) return 0;
  if (vertex) {
    if (TWAskKernelList(QZ_VERTEX_ask_faces, vertex, &starts) != QZ_ERROR_no_errors) return 0;
  } else {
    TAG_LIST containing;
    if (!KrMFindFacesContainingPoint(body, point, &containing)) return 0;
    for (int i = 0; i < containing.count(); ++i) starts.push_back(containing[i]);
  }
  // Only the first start face not excluded is followed. If all of them are excluded, or there are
  // none, the result is 0.
  for (int f : starts) {
    if (InList(excluded, f)) continue;
    return GrowFaceChain(f, {&excluded}, chain) ? 1 : 0;
  }
  return 0;
}

// Works from the sections' reference points instead of vertex markers, and excludes only the layer
// faces, as no side faces are collected for closed sections.
int KrMCollectClosedSectionEndFaces(int body, const TAG_LIST &pairs, const KrMLoftedFlangeSection &first,
                                    const KrMLoftedFlangeSection &last, TAG_LIST *firstCaps, TAG_LIST *lastCaps) {
  return KrMCollectFaceChainAtPoint(first.referencePoint, body, firstCaps, pairs) &&
                 KrMCollectFaceChainAtPoint(last.referencePoint, body, lastCaps, pairs)
             ? 1
             : 0;
}

int KrMFindFaceAtPoint(const TWPoint3 &point, int body, int *face) {
  *face = 0;
  std::vector<int> faces;
  if (TWAskKernelList(QZ_BODY_ask_faces, body, &faces) != QZ_ERROR_no_errors) return 0;
  const QZ_VECTOR_t v = TWToKernel(point);
  for (int f : faces) {
    TWKernelArray<QZ_tag_t> topols;
    if (QZ_FACE_contains_vectors(f, nullptr, 1, &v, topols.out()) != QZ_ERROR_no_errors) return 0;
    if (!topols || !topols[0]) continue;
    QZ_class_t klass = 0;
    if (QZ_ENTITY_ask_class(topols[0], &klass) != QZ_ERROR_no_errors) return 0;
    // A hit inside the face returns that face at once.
    if (klass == QZ_CLASS_face) {
      *face = topols[0];
      return 1;
    }
    // On an edge or vertex several faces meet; the first one the kernel lists is returned, which
    // need not be the face being tested.
    std::vector<int> of;
    const bool ok = klass == QZ_CLASS_vertex ? TWAskKernelList(QZ_VERTEX_ask_faces, topols[0], &of) == 0
                                             : TWAskKernelList(QZ_EDGE_ask_faces, topols[0], &of) == 0;
    if (!ok || of.empty()) return 0;
    *face = of[0];
    return 1;
  }
  // A point off the body gives 0 like a failed query, with *face left at 0.
  return 0;
}

int KrMNameLoftedFlangeCapAndSideFaces(int body, int count, const int *sources, const int *offsets, int namingOwner,
                                       int featureId, int baseBody, TAG_LIST *firstCaps, TAG_LIST *lastCaps,
                                       bool closed, const KrMLoftedFlangeSection *first,
                                       const KrMLoftedFlangeSection *last) {
  // The chains grow straight into these lists, and a face already listed would be skipped as
  // visited, so leftovers from an earlier call must go.
  firstCaps->purge();
  lastCaps->purge();
  TAG_LIST pairs, startSide, otherSide;
  if (!KrMListFacePairs(count, sources, offsets, &pairs)) return 0;
  // All the faces are collected before the first one is named, so a failed search leaves no
  // partial naming. Closed sections need both end sections for their reference points.
  if (closed) {
    if (!first || !last || !KrMCollectClosedSectionEndFaces(body, pairs, *first, *last, firstCaps, lastCaps))
      return 0;
  } else if (!KrMCollectLoftedFlangeSideFaces(body, pairs, &startSide, &otherSide) ||
             !KrMCollectLoftedFlangeEndFaces(body, pairs, startSide, otherSide, firstCaps, lastCaps)) {
    return 0;
  }
  // The caps at the first section take the top role and those at the last section the bottom role.
  for (int i = 0; i < firstCaps->count(); ++i)
    if (KrMSetTopCapAttribute(namingOwner, (*firstCaps)[i], featureId, baseBody) != 0) return 0;
  for (int i = 0; i < lastCaps->count(); ++i)
    if (KrMSetBottomCapAttribute(namingOwner, (*lastCaps)[i], featureId, baseBody) != 0) return 0;
  if (closed) return 1;
  // Ties each list of side faces to the role in its bind data and to the marker put on the face,
  // so that one loop serves both sides.
  struct Side {
    const TAG_LIST *faces;
    int role, marker;
  };
  for (const Side &side : {Side{&startSide, kKrMLoftStartSideRole, kKrMLoftStartSideFace},
                           Side{&otherSide, kKrMLoftOtherSideRole, kKrMLoftOtherSideFace}}) {
    for (int i = 0; i < side.faces->count(); ++i) {
      const int f = (*side.faces)[i];
      // Here only a negative status is a failure, unlike the cap setters above, which must return
      // exactly 0.
      if (TWSMRegisterContourBindData(namingOwner, f, featureId, baseBody, kContourKind, side.role, 0, 0) < 0)
        return 0;
      if (!Put(f, side.marker)) return 0;
    }
  }
  return 1;
}

int KrMRecordLoftedFlangeFaceSides(int body) {
  std::vector<int> faces;
  if (TWAskKernelList(QZ_BODY_ask_faces, body, &faces) != QZ_ERROR_no_errors) return 0;
  // Planar layer faces take sides 1 and 2 alternately across the bends between them; faces met
  // across anything else keep the side they were reached with.
  std::vector<int> side(faces.size(), 0);
  // Gives -1 for a face outside the body's list, which the walk below then ignores.
  auto indexOf = [&](int f) {
    const auto it = std::find(faces.begin(), faces.end(), f);
    return it == faces.end() ? -1 : static_cast<int>(it - faces.begin());
  };
  auto isLayer = [](int f) { return TWSMHasSMFaceAttribute(f, nullptr) != 0; };
  auto isBend = [](int f) { return TWSMHasSMBendAttribute(f, nullptr) != 0; };
  // Each layer face not reached yet starts a group of its own at side 1, so sides are comparable
  // only within a group. For three flat faces joined by two bends, seeded at one end, the result
  // is 1, 2, 1.
  for (std::size_t seed = 0; seed < faces.size(); ++seed) {
    if (side[seed] || !isLayer(faces[seed])) continue;
    side[seed] = 1;
    // The braces make a queue with the seed as its one element; parentheses would make one of that
    // many zeros.
    std::deque<int> queue{static_cast<int>(seed)};
    while (!queue.empty()) {
      const int i = queue.front();
      queue.pop_front();
      std::vector<int> next;
      if (!FaceNeighbours(faces[i], &next)) return 0;
      for (int n : next) {
        int j = indexOf(n);
        if (j < 0) continue;
        if (isLayer(n)) {
          // The first side given stands. A face is queued only when it gets its side, so it enters
          // the queue once and the loop ends.
          if (!side[j]) {
            side[j] = side[i];
            queue.push_back(j);
          }
          continue;
        }
        // A neighbour that is neither layer nor bend, such as a cap, is not crossed.
        if (!isBend(n)) continue;
        // Across a bend: the layer faces on its other side take the other side.
        std::vector<int> beyond;
        if (!FaceNeighbours(n, &beyond)) return 0;
        for (int b : beyond) {
          const int k = indexOf(b);
          // The bend's neighbours include the face the walk came from, hence the test against i.
          if (k < 0 || k == i || side[k] || !isLayer(b)) continue;
          // Swaps the two values: 3 - 1 = 2 and 3 - 2 = 1.
          side[k] = 3 - side[i];
          queue.push_back(k);
        }
      }
    }
  }
  // Sides are written after the whole walk, so a failed neighbour query records none. Faces still
  // at 0, such as the bends themselves, get no side.
  for (std::size_t i = 0; i < faces.size(); ++i)
    if (side[i] && KrMMNKRSetFeatureFaceSide(faces[i], side[i]) != 0) return 0;
  return 1;
}
