/*
 * Any nonzero saved value turns the session option on again.
 */
#include "material/general_topology.h"

#include <qz/qz.h>

int KrMRestoreGeneralTopology(int saved) {
  return QZ_SESSION_set_general_topology(saved ? QZ_LOGICAL_true : QZ_LOGICAL_false);
}
