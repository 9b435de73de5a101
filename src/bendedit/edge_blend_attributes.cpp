#include "bendedit/edge_blend_attributes.h"

#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "kernelaccess/kernel_wrappers_blend.h"

namespace {

QZ_blend_o_t BlendOptions() {
  QZ_blend_o_t o{};
  o.o_t_version = 1;
  o.tolerance = tw::kPointTolerance;
  return o;
}

std::vector<QZ_tag_t> Edges(TAG_LIST *edges) {
  std::vector<QZ_tag_t> out;
  if (!edges) return out;
  for (int i = 0; i < edges->count(); ++i)
    if ((*edges)[i]) out.push_back((*edges)[i]);
  return out;
}

}  // namespace

int TWSMSetEdgeChamferAttributes(TAG_LIST *edges, double setback, TAG_LIST *blended) {
  const std::vector<QZ_tag_t> e = Edges(edges);
  if (e.empty()) return 0;
  const QZ_blend_o_t options = BlendOptions();
  int n = 0;
  TWKernelArray<QZ_tag_t> made;
  if (TW_QZ_EDGE_set_blend_chamfer(static_cast<int>(e.size()), e.data(), setback, setback, nullptr, &options, &n,
                                   made.out())) {
    std::printf("TWSMSetEdgeChamferAttributes: Failed in QZ_EDGE_set_blend_chamfer.\n");
    return TW_E_FAIL;
  }
  if (blended) blended->add(made.get(), n);
  return 0;
}

int TWSMSetEdgeRoundAttributes(TAG_LIST *edges, double radius, TAG_LIST *blended) {
  const std::vector<QZ_tag_t> e = Edges(edges);
  if (e.empty()) return 0;
  const QZ_blend_o_t options = BlendOptions();
  int n = 0;
  TWKernelArray<QZ_tag_t> made;
  if (TW_QZ_EDGE_set_blend_constant(static_cast<int>(e.size()), e.data(), radius, &options, &n, made.out())) {
    std::printf("KrMBreakCornerFunction: Failed in QZ_EDGE_set_blend_constant.\n");
    return TW_E_FAIL;
  }
  if (blended) blended->add(made.get(), n);
  return 0;
}
