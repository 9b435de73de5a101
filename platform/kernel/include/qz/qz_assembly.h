/* Assemblies and instances of the QZ_ kernel. An assembly holds instances; an instance places
 * a part (a body or another assembly) in its assembly by a transform. Both live in the current
 * partition like bodies, so partition marks roll them back. */
#ifndef QZ_QZ_ASSEMBLY_H
#define QZ_QZ_ASSEMBLY_H
#include "qz_base.h"
#ifdef __cplusplus
extern "C" {
#endif

QZ_error_t QZ_ASSEMBLY_create_empty(QZ_tag_t *assembly);
/* transf 0 places the part as it is; otherwise the instance keeps its own copy of the
 * transform. An assembly may not contain itself, directly or through other assemblies. */
QZ_error_t QZ_ASSEMBLY_add_instance(QZ_tag_t assembly, QZ_tag_t part, QZ_tag_t transf, QZ_tag_t *instance);
/* In the order they were added. */
QZ_error_t QZ_ASSEMBLY_ask_instances(QZ_tag_t assembly, int *n_instances, QZ_tag_t **instances);

typedef struct QZ_INSTANCE_sf_s {
  QZ_tag_t assembly;
  QZ_tag_t part;
  QZ_tag_t transf; /* 0: no transform */
} QZ_INSTANCE_sf_t;
QZ_error_t QZ_INSTANCE_ask(QZ_tag_t instance, QZ_INSTANCE_sf_t *instance_sf);
/* The instances that place the part (a body or an assembly), in the order they were made. */
QZ_error_t QZ_PART_ask_ref_instances(QZ_tag_t part, int *n_instances, QZ_tag_t **instances);

#ifdef __cplusplus
}
#endif
#endif
