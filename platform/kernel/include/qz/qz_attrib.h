/* Attribute definitions and attributes of the QZ_ kernel. */
#ifndef QZ_QZ_ATTRIB_H
#define QZ_QZ_ATTRIB_H
#include "qz_base.h"
#ifdef __cplusplus
extern "C" {
#endif

/* Field types. A field holds a whole array of its kind; a string field holds one string; a
 * vector is three doubles; an axis is a location and a direction (QZ_AXIS1_sf_t). */
enum {
  QZ_ATTRIB_field_integer_c = 5901, QZ_ATTRIB_field_double_c = 5902, QZ_ATTRIB_field_string_c = 5903,
  QZ_ATTRIB_field_vector_c = 5904, QZ_ATTRIB_field_axis_c = 5905
};

/* What happens to an attribute when its owner changes. */
enum {
  QZ_ATTDEF_split_copy_c = 5821,     /* every piece gets a copy */
  QZ_ATTDEF_split_keep_one_c = 5822, /* only the piece that keeps the owner's tag keeps it */
  QZ_ATTDEF_split_delete_c = 5823,   /* deleted from every piece */
  QZ_ATTDEF_merge_keep_all_c = 5831, /* the survivor carries the attributes of every merged entity */
  QZ_ATTDEF_merge_keep_one_c = 5832, /* the survivor keeps its own; the others' are deleted */
  QZ_ATTDEF_merge_delete_c = 5833,   /* all of them are deleted */
  QZ_ATTDEF_transform_keep_c = 5841, QZ_ATTDEF_transform_delete_c = 5842,
  QZ_ATTDEF_copy_keep_c = 5851,      /* a copied body carries copies */
  QZ_ATTDEF_copy_drop_c = 5852
};

/* Definition classes; each stands for a set of behaviours:
 *   5801 split copy, merge keep all, transform keep, copy keep (the usual one)
 *   5802 split delete, merge delete, transform keep, copy keep
 *   5803 split keep one, merge keep one, transform keep, copy keep
 *   5804 split copy, merge keep all, transform keep, copy keep (tolerances and the like)
 *   5805 split copy, merge keep all, transform delete, copy keep (position-dependent data)
 *   5806 split delete, merge delete, transform delete, copy drop (transient markers)
 * Non-zero behaviour fields of the record override the class. */
enum {
  QZ_ATTDEF_class_01_c = 5801, QZ_ATTDEF_class_02_c = 5802, QZ_ATTDEF_class_03_c = 5803,
  QZ_ATTDEF_class_04_c = 5804, QZ_ATTDEF_class_05_c = 5805, QZ_ATTDEF_class_06_c = 5806
};

typedef struct QZ_ATTDEF_sf_s {
  const char *name;          /* unique in the session */
  int attdef_class;          /* QZ_ATTDEF_class_*_c */
  int n_owner_types;         /* 0: any class may own it */
  const QZ_class_t *owner_types;
  int n_fields;
  const int *field_types;    /* QZ_ATTRIB_field_*_c */
  int split, merge, transform, copy; /* 0 or a QZ_ATTDEF_*_c behaviour */
} QZ_ATTDEF_sf_t;

/* The system definition of the no-merge marker on edges: empty, class 5801, owned by edges. */
#define QZ_ATTDEF_no_merge_name "RMB/ZIRA_EDGE_NO_MERGE"

QZ_error_t QZ_ATTDEF_create(const QZ_ATTDEF_sf_t *sf, QZ_tag_t *attdef);
/* attdef is 0 when no definition has the name. */
QZ_error_t QZ_ATTDEF_find(const char *name, QZ_tag_t *attdef);
/* Reads back class, field count and field types (owner_types and field_types are kernel
 * memory; name points into the kernel and stays valid while the definition lives). */
QZ_error_t QZ_ATTDEF_ask(QZ_tag_t attdef, QZ_ATTDEF_sf_t *sf);

QZ_error_t QZ_ATTRIB_create_empty(QZ_tag_t owner, QZ_tag_t attdef, QZ_tag_t *attrib);
QZ_error_t QZ_ATTRIB_ask_owner(QZ_tag_t attrib, QZ_tag_t *owner);
QZ_error_t QZ_ATTRIB_ask_attdef(QZ_tag_t attrib, QZ_tag_t *attdef);
QZ_error_t QZ_ATTRIB_set_ints(QZ_tag_t attrib, int field, int n_values, const int *values);
QZ_error_t QZ_ATTRIB_set_doubles(QZ_tag_t attrib, int field, int n_values, const double *values);
QZ_error_t QZ_ATTRIB_set_string(QZ_tag_t attrib, int field, const char *string);
QZ_error_t QZ_ATTRIB_set_vectors(QZ_tag_t attrib, int field, int n_values, const QZ_VECTOR_t *values);
QZ_error_t QZ_ATTRIB_set_axes(QZ_tag_t attrib, int field, int n_values, const QZ_AXIS1_sf_t *values);
QZ_error_t QZ_ATTRIB_ask_ints(QZ_tag_t attrib, int field, int *n_values, int **values);
QZ_error_t QZ_ATTRIB_ask_doubles(QZ_tag_t attrib, int field, int *n_values, double **values);
/* The string is kernel memory. */
QZ_error_t QZ_ATTRIB_ask_string(QZ_tag_t attrib, int field, char **string);
QZ_error_t QZ_ATTRIB_ask_vectors(QZ_tag_t attrib, int field, int *n_values, QZ_VECTOR_t **values);
QZ_error_t QZ_ATTRIB_ask_axes(QZ_tag_t attrib, int field, int *n_values, QZ_AXIS1_sf_t **values);
/* QZ_ERROR_bad_argument when the field has no value at that index. */
QZ_error_t QZ_ATTRIB_ask_nth_int(QZ_tag_t attrib, int field, int index, int *value);
QZ_error_t QZ_ATTRIB_ask_nth_double(QZ_tag_t attrib, int field, int index, double *value);

/* An entity's attributes of the definition (every definition when attdef is 0), in creation
 * order; a count of 0 is not an error. */
QZ_error_t QZ_ENTITY_ask_attribs(QZ_tag_t entity, QZ_tag_t attdef, int *n_attribs, QZ_tag_t **attribs);
/* attrib is 0 when there is none. */
QZ_error_t QZ_ENTITY_ask_first_attrib(QZ_tag_t entity, QZ_tag_t attdef, QZ_tag_t *attrib);
/* Deletes the entity's attributes of the definition (all when attdef is 0). */
QZ_error_t QZ_ENTITY_delete_attribs(QZ_tag_t entity, QZ_tag_t attdef, int *n_deleted);

/* The part is a body: its attributes are those of the body, its topology, attached geometry
 * and construction geometry, in creation order. */
QZ_error_t QZ_PART_ask_all_attribs(QZ_tag_t part, QZ_tag_t attdef, int *n_attribs, QZ_tag_t **attribs);
/* An integer filter keeps an attribute whose field holds an integer at index (equal to value
 * when has_value is true). */
typedef struct QZ_ATTRIB_int_filter_s {
  int field;
  int index;
  QZ_logical_t has_value;
  int value;
} QZ_ATTRIB_int_filter_t;
/* Owners of attributes of the definition that pass every filter, each once, in the order of
 * their first such attribute; QZ_ERROR_not_found when there is none. */
QZ_error_t QZ_PART_ask_attrib_owners(QZ_tag_t part, QZ_tag_t attdef, int n_filters,
                                     const QZ_ATTRIB_int_filter_t *filters, int *n_owners, QZ_tag_t **owners);
/* The attributes themselves that pass the filters; QZ_ERROR_not_found when there is none. */
QZ_error_t QZ_PART_ask_attribs_filter(QZ_tag_t part, QZ_tag_t attdef, int n_filters,
                                      const QZ_ATTRIB_int_filter_t *filters, int *n_attribs, QZ_tag_t **attribs);
/* The definitions that have attributes in the part. */
QZ_error_t QZ_PART_ask_all_attdefs(QZ_tag_t part, int *n_attdefs, QZ_tag_t **attdefs);
QZ_error_t QZ_PART_delete_attribs(QZ_tag_t part, QZ_tag_t attdef, int *n_deleted);

#ifdef __cplusplus
}
#endif
#endif
