/*
 * Names faces that were changed in place and queues absorbed ones in one process-wide list until
 * they are taken. The update stops at the first tag that is no face, and faces before it keep the
 * names they got.
 */
#include "moniker/changed_faces.h"

#include <qz/qz.h>

#include <utility>

#include "moniker/monikers.h"

namespace {

std::vector<int> &Absorbed() {
  static std::vector<int> faces;
  return faces;
}

}  // namespace

int KrMUpdateChangedFaceNames(int, int count, const int *faces) {
  if (count < 0 || (count > 0 && !faces)) return -1;
  for (int i = 0; i < count; ++i) {
    QZ_class_t klass = 0;
    if (QZ_ENTITY_ask_class(faces[i], &klass) || klass != QZ_CLASS_face) return -1;
    if (!KrMHasMoniker(faces[i]) && KrMNameNewFace(faces[i], 0) != 0) return -1;
  }
  return 0;
}

int KrMNoteAbsorbedFace(int face) {
  if (!face) return -1;
  Absorbed().push_back(face);
  return 0;
}

std::vector<int> KrMTakeAbsorbedFaces() { return std::exchange(Absorbed(), {}); }
