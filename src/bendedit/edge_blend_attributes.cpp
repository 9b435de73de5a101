/*
 * The two setters each wrap one kernel blend call in a lambda and pass it to SetEdgeByEdge, which
 * builds the shared options once, walks the list and stops at the first refusal. The caller's
 * blended list is the record of progress: it grows after each accepted edge and is not rolled back
 * on failure. The work ends with blend records on the edges; no blend face is built here.
 */
#include "bendedit/edge_blend_attributes.h"

#include <cstdio>

#include "base/common.h"
#include "base/kernel_array.h"
#include "kernelaccess/kernel_wrappers_blend.h"
#include "diagnostics/services.h"

namespace {

QZ_blend_o_t BlendOptions() {
  QZ_blend_o_t o{};
  o.o_t_version = 1;
  o.properties = 0;
  o.propagate = 18410;
  o.vary = 18420;
  o.render_rib = 18430;
  o.draw_fix = QZ_LOGICAL_true;
  o.ov_smooth = 18441;
  o.ov_cliff = 18451;
  o.ov_cliff_end = 18460;
  o.ov_notch = 18471;
  o.tolerance = tw::kPointTolerance;
  o.aux_value = 0.0;
  return o;
}

// Records the blend on each edge of the list on its own, in list order (holes skipped), so that
// a refused edge leaves the ones before it blended and named in *blended.
template <class SetOne>
int SetEdgeByEdge(TAG_LIST *edges, TAG_LIST *blended, const char *failure, SetOne setOne) {
  const QZ_blend_o_t options = BlendOptions();
  // A null list counts as an empty one and gives 0.
  for (int i = 0; edges && i < edges->count(); ++i) {
    const QZ_tag_t edge = (*edges)[i];
    if (!edge) continue;
    int n = 0;
    TWKernelArray<QZ_tag_t> made;
    // Any nonzero kernel code ends the walk, before this edge's results can reach the blended
    // list.
    if (setOne(edge, options, &n, made.out())) {
      TWPrintMessage("%s", failure);
      return TW_E_FAIL;
    }
    if (blended) blended->add(made.get(), n);
  }
  return 0;
}

}  // namespace

int TWSMSetEdgeChamferAttributes(TAG_LIST *edges, double setback, TAG_LIST *blended) {
  return SetEdgeByEdge(edges, blended, "TWSMSetEdgeChamferAttributes: Failed in QZ_EDGE_set_blend_chamfer.\n",
                       [&](QZ_tag_t edge, const QZ_blend_o_t &options, int *n, QZ_tag_t **made) {
                         // The same setback goes in for both sides of the edge, which makes the
                         // chamfer symmetric.
                         return TW_QZ_EDGE_set_blend_chamfer(1, &edge, setback, setback, nullptr, &options, n, made);
                       });
}

int TWSMSetEdgeRoundAttributes(TAG_LIST *edges, double radius, TAG_LIST *blended) {
  return SetEdgeByEdge(edges, blended, "KrMBreakCornerFunction: Failed in QZ_EDGE_set_blend_constant.\n",
                       [&](QZ_tag_t edge, const QZ_blend_o_t &options, int *n, QZ_tag_t **made) {
                         return TW_QZ_EDGE_set_blend_constant(1, &edge, radius, &options, n, made);
                       });
}
