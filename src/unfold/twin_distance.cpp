/*
 * Finds the matching face on the other layer, then measures the distance between the two.
 */
#include "unfold/twin_distance.h"

#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/other_layer_faces.h"

int TWSMGetDistanceToOtherLayerFace(int face, double *distance) {
  int twin = 0;
  // On failure *distance is left unwritten.
  if (TWSMFindCorrespondingFaceOnOtherLayer(face, &twin) != 0) return 0;
  *distance = TWSMGetTopolDistance(face, twin);
  return 1;
}
