/*
 * Resets the edge itself first, then resets the other edges only at those of its vertices that are
 * loose; the first failure ends the work and leaves earlier resets in place.
 */
#include "loft/edge_precision.h"

#include <qz/qz.h>

#include <cstdio>

#include "core/common.h"

namespace {

bool ResetOne(int edge) {
  int state = QZ_reset_prec_ok_c;
  if (QZ_EDGE_reset_precision(edge, &state) == 0 && state == QZ_reset_prec_ok_c) return true;
  std::printf("KrMResetEdgePrecision : Failed to reset edge precision\n");
  return false;
}

}  // namespace

int KrMResetEdgePrecision(int edge) {
  QZ_tag_t vertices[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, vertices) != 0) return 0;
  if (!ResetOne(edge)) return 0;
  for (int k = 0; k < 2; ++k) {
    const QZ_tag_t vertex = vertices[k];
    // A missing vertex is skipped, and so is the second end of a closed edge, which is the vertex
    // already visited.
    if (!vertex || (k == 1 && vertex == vertices[0])) continue;
    double precision = 0;
    if (QZ_VERTEX_ask_precision(vertex, &precision) != 0) return 0;
    if (precision <= tw::kLinearTolerance) continue;
    int n = 0;
    QZ_tag_t *edges = nullptr;
    QZ_logical_t *orients = nullptr;
    if (QZ_VERTEX_ask_oriented_edges(vertex, &n, &edges, &orients) != 0) return 0;
    bool ok = true;
    for (int i = 0; i < n && ok; ++i)
      if (edges[i] != edge) ok = ResetOne(edges[i]);
    // Both arrays are freed before ok is tested, so the failure return does not leak them.
    QZ_MEMORY_free(edges);
    QZ_MEMORY_free(orients);
    if (!ok) return 0;
  }
  return 1;
}
