/*
 * Names the edges and faces of a surface body after the boundary entities that its edges lie on.
 * Edges are tested for overlap with the entities, the values found name the edge and are also
 * gathered for its face, and the remaining faces then take values from named neighbours, round by
 * round outwards. The map of named faces carries the values from one round to the next. Every name
 * goes through the same byte record and registration.
 */
#include "surfacing/boundary_naming.h"

#include <qz/qz.h>

#include <cstdint>
#include <algorithm>
#include <map>

#include "base/common.h"
#include "base/kernel_array.h"
#include "loft/path_ends.h"
#include "moniker/moniker_table.h"
#include "moniker/monikers.h"
#include "taglist/tag_list.h"

namespace {

constexpr unsigned char kVersionByte = 1;
constexpr unsigned char kTokenKind = 2;
constexpr std::int32_t kEdgeMark = -1, kFaceMark = -2;
constexpr unsigned char kZeroIdentifier[16] = {};
// Rounds of naming faces from their neighbours beyond the number of faces.
constexpr int kExtraRounds = 10;

// One token is the kind byte and the value's four bytes, lowest first, whatever the machine's byte
// order: 258 becomes 2, 2, 1, 0, 0. The unsigned copy keeps the shifts well defined for the
// negative marks.
void AppendValue(std::vector<unsigned char> *bytes, std::int32_t value) {
  bytes->push_back(kTokenKind);
  const std::uint32_t u = static_cast<std::uint32_t>(value);
  for (int k = 0; k < 4; ++k) bytes->push_back(static_cast<unsigned char>((u >> (8 * k)) & 0xff));
}

// Clears the moniker-table attributes of the body's edges and faces on scope exit.
struct ClearBodyTables {
  int body;
  ~ClearBodyTables() { KrMDeleteMonikerTableAttribsOfEdgesAndFaces(body); }
};

}  // namespace

std::vector<unsigned char> KrMBoundaryBindBytes(const KrMIdList &values, bool isEdge) {
  std::vector<unsigned char> bytes{kVersionByte};
  AppendValue(&bytes, isEdge ? kEdgeMark : kFaceMark);
  for (KrMIdList::Position p = values.GetHeadPosition(); p; p = p->next) AppendValue(&bytes, p->value);
  return bytes;
}

int KrMPostBoundaryBindData(int feature, int entity, int featureId, const KrMIdList &values, bool isEdge) {
  if (values.GetCount() == 0) return TW_E_FAIL;
  const std::vector<unsigned char> bytes = KrMBoundaryBindBytes(values, isEdge);
  (void)KrMMNKRPrepareEntity(entity, 1);
  const int r = KrMMNKRCreateUnknownEntityAttribute(feature, entity, KrMBoundaryBindFunc, kZeroIdentifier, featureId,
                                                    static_cast<int>(bytes.size()), bytes.data(), 1, 0);
  return r < 0 ? TW_E_FAIL : r;
}

int TW_BODY_CreateTokenBasedSurfaceBoundaryMonikerAttributes(int, int feature, int, int featureId, int body,
                                                             const TAG_LIST *boundary) {
  // Built before the first query, so that the early returns below clear the attributes too.
  ClearBodyTables clear{body};
  TWKernelArray<QZ_tag_t> faces;
  int err = QZ_BODY_ask_faces(body, faces.count_out(), faces.out());
  if (err) return err;
  const std::vector<int> entities = boundary ? boundary->to_vector() : std::vector<int>{};
  // The moniker-table values each named face was named with.
  std::map<int, std::vector<int>> named;
  for (QZ_tag_t face : faces) {
    TWKernelArray<QZ_tag_t> edges;
    if ((err = QZ_FACE_ask_edges(face, edges.count_out(), edges.out()))) return err;
    KrMIdList faceValues(KrMIdListNodesPerChunk);
    for (QZ_tag_t edge : edges) {
      KrMIdList edgeValues(KrMIdListNodesPerChunk);
      // The overlap test is tried with the arguments swapped only when the first order gave the
      // edge no value, so an entity is not entered twice for one edge.
      for (bool reversed : {false, true}) {
        for (int entity : entities) {
          unsigned char overlap = 0;
          if ((err = reversed ? TWDoEdgeAAndEdgeBOverlap(entity, edge, &overlap)
                              : TWDoEdgeAAndEdgeBOverlap(edge, entity, &overlap)))
            return err;
          if (!overlap) continue;
          int value = 0;
          const int got = KrMGetMonikerTableAttribute(entity, &value, nullptr);
          if (got != 0 && got != 1) return got;
          // A result of 1 passes over the entity; one other than 0 or 1 ends the naming.
          if (got == 1) continue;
          edgeValues.AddTail(value);
          faceValues.AddTail(value);
        }
        if (edgeValues.GetCount()) break;
      }
      if (edgeValues.GetCount() && (err = KrMPostBoundaryBindData(feature, edge, featureId, edgeValues, true)) < 0)
        return err;
    }
    if (!faceValues.GetCount()) continue;
    if ((err = KrMPostBoundaryBindData(feature, face, featureId, faceValues, false)) < 0) return err;
    std::vector<int> &kept = named[face];
    for (KrMIdList::Position p = faceValues.GetHeadPosition(); p; p = p->next) kept.push_back(p->value);
  }
  // Faces away from the boundary: named from the neighbours named in the round before.
  const int rounds = faces.count() + kExtraRounds;
  for (int round = 0; round < rounds && static_cast<int>(named.size()) < faces.count(); ++round) {
    // Names won in this round are kept apart until it ends, so the outcome does not hang on the
    // order of the faces. In a strip A, B, C with only A named, B is named in the first round and
    // C in the second.
    std::map<int, std::vector<int>> fresh;
    for (QZ_tag_t face : faces) {
      if (named.count(face)) continue;
      TWKernelArray<QZ_tag_t> edges;
      if ((err = QZ_FACE_ask_edges(face, edges.count_out(), edges.out()))) return err;
      KrMIdList values(KrMIdListNodesPerChunk);
      std::vector<int> seen;
      for (QZ_tag_t edge : edges) {
        TWKernelArray<QZ_tag_t> neighbours;
        if (QZ_EDGE_ask_faces(edge, neighbours.count_out(), neighbours.out())) continue;
        for (QZ_tag_t other : neighbours) {
          auto it = named.find(other);
          // A neighbour sharing several edges with the face gives its values once.
          if (other == face || it == named.end() || std::find(seen.begin(), seen.end(), other) != seen.end()) continue;
          seen.push_back(other);
          for (int v : it->second) values.AddTail(v);
        }
      }
      if (!values.GetCount()) continue;
      if ((err = KrMPostBoundaryBindData(feature, face, featureId, values, false)) < 0) return err;
      std::vector<int> &kept = fresh[face];
      for (KrMIdList::Position p = values.GetHeadPosition(); p; p = p->next) kept.push_back(p->value);
    }
    // A round that names nothing would repeat itself unchanged; faces with no path to a named one
    // stay unnamed, and the result is still 0.
    if (fresh.empty()) break;
    named.insert(fresh.begin(), fresh.end());
  }
  return TW_OK;
}
