// Names of the edges of swept and lofted bodies: each edge is named by the section entities it
// came from or touches, as token codes (role and index) paired with the sections' moniker-table
// values and segment ids, filed as bind data under "LSSurfBndFunc".
#pragma once

#include <cstdint>
#include <vector>

#include "loft/naming_tables.h"

struct KrMLoftSweepTrackRecord;
class TAG_LIST;

inline constexpr const char *KrMSweptSurfaceBindFunc = "LSSurfBndFunc";

// Roles of a token code.
enum KrMSweptEdgeRole : int {
  KrMRoleSameEnds = 1,        // the edge has the two end points of a source edge
  KrMRoleStripEnd = 2,        // the source edge at the far end of a strip of four-sided faces
  KrMRoleSharedVertex = 3,    // surface data of the one vertex shared with the sources
  KrMRoleFirstOfTwo = 6,      // surface data of the first of two shared vertices
  KrMRoleSecondOfTwo = 7,     // ... of the second
  KrMRoleSetMember = 8,       // a source edge of the given edge sets (a sweep's path)
  KrMRoleFaceSource = 9,      // a source edge of a face of the edge, when nothing else named it
};
// Byte 0 the role, byte 1 the index.
[[nodiscard]] constexpr int KrMSweptTokenCode(int role, int index) { return (role & 0xff) | ((index & 0xff) << 8); }

// An edge set: its edges (the sweep passes its path).
struct KrMEdgeSet {
  int count;
  const int *edges;
};

// The bind data {1; 2, each moniker-list value; 1, each segment-list value}, five bytes a value.
[[nodiscard]] std::vector<unsigned char> KrMSweptSurfaceBindBytes(const KrMIdList &monikers, const KrMIdList &segments);
// Files it on the edge: the registration's non-negative result, or 0x80004005 when both lists are
// empty or the registration fails.
[[nodiscard]] int KrMPostSweptSurfaceBindData(int feature, int edge, int featureId, const KrMIdList &monikers,
                                              const KrMIdList &segments);

// What the sources of an edge's faces say about it.
struct KrMSweptEdgeClass {
  TAG_LIST *sameEnds;       // source edges with both of the edge's end points
  TAG_LIST *sharedVertices; // source vertices on an end of the edge (or of its walk)
  TAG_LIST *stripEnds;      // source edges with the end points of the strip's far edge
  TAG_LIST *setMembers;     // source edges in the edge sets, of a face that shared a vertex
};
// 0, or 0x80004005 when the edge has no faces or cannot be measured.
[[nodiscard]] int KrMClassifySweptEdge(int edge, const KrMLoftSweepTrackRecord &record, int setCount,
                                       const KrMEdgeSet *sets, bool strips, const TAG_LIST *skip,
                                       const KrMSweptEdgeClass &out);

// Names every edge of the body. context is not read; repeat failures fall back to the faces'
// sources only for version > 9 and type 43. 0, or the code of a failing fallback naming.
[[nodiscard]] int KrMCreateMonikerAttributeForLoftSweptSurface(int context, int feature, int featureId, int body,
                                                               const KrMLoftSweepTrackRecord *record, int setCount,
                                                               const KrMEdgeSet *sets, bool strips, int version,
                                                               int type, const TAG_LIST *skip);
