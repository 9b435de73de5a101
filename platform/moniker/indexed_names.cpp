/*
 * Names a face through KrMReplaceMonikerName with the indexed kind, turning failures into -1.
 */
#include "moniker/indexed_names.h"

#include "moniker/monikers.h"

int KrMNameFaceByIndex(int, int face, int index, int namingFeatureId, int) {
  if (!face) return -1;
  return KrMReplaceMonikerName(face, KrMMonikerIndexed, index, namingFeatureId) == 0 ? 0 : -1;
}
