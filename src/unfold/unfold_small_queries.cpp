/*
 * Classifies a face by its surface, and passes zeroed point arrays through untyped pointers.
 */
#include "unfold/unfold_small_queries.h"

#include <qz/qz.h>

#include <cstdio>
#include <new>

int TWSMIsConicalFace(int face) {
  QZ_tag_t surface = 0;
  QZ_class_t klass = 0;
  return QZ_FACE_ask_surf(face, &surface) == QZ_ERROR_no_errors && surface &&
                 QZ_ENTITY_ask_class(surface, &klass) == QZ_ERROR_no_errors && klass == QZ_CLASS_cone
             ? 1
             : 0;
}

int TWSMNewPointArray(int count, void **array) {
  if (!array || count <= 0) return 0;
  // The trailing () zeroes every coordinate; nothrow makes failed allocation return null.
  double(*points)[3] = new (std::nothrow) double[static_cast<std::size_t>(count)][3]();
  if (!points) {
    std::printf("Unable to new\n ");
    return 0;
  }
  *array = points;
  return 1;
}

void TWSMDeletePointArray(void **array) {
  if (!array) return;
  // delete[] needs the element type new[] used, hence the cast; a null array is a no-op.
  delete[] static_cast<double(*)[3]>(*array);
  *array = nullptr;
}
