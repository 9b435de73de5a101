/*
 * Reads two vectors from an entity's first close-corner attribute, writing neither output unless
 * every lookup succeeds.
 */
#include "closecorner/corner_vectors.h"

#include <qz/qz.h>

#include "base/kernel_array.h"
#include "moniker/sm_attribute_defs.h"

bool TWSMGetCloseCornerVectors(int entity, TWVector3 *first, TWVector3 *second) {
  const int def = TWGetSMCloseCornerAttributeDef();
  QZ_tag_t attribute = 0;
  if (!def || QZ_ENTITY_ask_first_attrib(entity, def, &attribute) || !attribute) return false;
  TWKernelArray<double> d;
  // Checking the count first keeps d[5] in range; with ten doubles, the last four are ignored.
  if (QZ_ATTRIB_ask_doubles(attribute, 1, d.count_out(), d.out()) || (d.count() != 6 && d.count() != 10)) return false;
  *first = TWMathMakeVector(d[0], d[1], d[2]);
  *second = TWMathMakeVector(d[3], d[4], d[5]);
  return true;
}
