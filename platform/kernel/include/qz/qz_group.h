/* Groups of entities kept by a part of the QZ_ kernel. A group is an entity of its own class
 * (QZ_CLASS_group) owned by a part; it names entities of that part. Deleting a group leaves its
 * members; a part's groups die with it. The kernel's own operations make no groups. */
#ifndef QZ_QZ_GROUP_H
#define QZ_QZ_GROUP_H
#include "qz_base.h"
#ifdef __cplusplus
extern "C" {
#endif

/* The groups of the part (a body or an assembly), in the order they were made. */
QZ_error_t QZ_PART_ask_groups(QZ_tag_t part, int *n_groups, QZ_tag_t **groups);

#ifdef __cplusplus
}
#endif
#endif
