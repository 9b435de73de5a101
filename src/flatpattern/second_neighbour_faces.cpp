// The faces two steps from a face across its edges, as the recognition walks them, leaving out
// the thickness faces it has marked.
#include "base/common.h"
#include "flatpattern/recognition_layers.h"

int TWSMGetUnmarkedSecondNeighbourFaces(int face, TAG_LIST *out) {
  if (!out) return 0;
  TAG_LIST first;
  if (!TWSMGetUnmarkedNeighbourFaces(face, &first)) return 0;
  for (int f : first.to_vector())
    if (out->find(f) < 0) out->add(f);
  for (int n : first.to_vector()) {
    TAG_LIST second;
    if (!TWSMGetUnmarkedNeighbourFaces(n, &second)) return 0;
    for (int f : second.to_vector())
      if (out->find(f) < 0) out->add(f);
  }
  return 1;
}
