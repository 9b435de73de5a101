/* Partitions, partition marks, transmit files and body checks of the QZ_ kernel. */
#ifndef QZ_QZ_PART_H
#define QZ_QZ_PART_H
#include "qz_base.h"
#ifdef __cplusplus
extern "C" {
#endif

/* ---- partitions ----
 * Bodies, free geometry and transforms live in the partition that was current when they were
 * made; attribute definitions and partitions themselves belong to the session and are never
 * rolled back. The session starts with one partition, current. */
QZ_error_t QZ_PARTITION_create_empty(QZ_tag_t *partition);
QZ_error_t QZ_PARTITION_set_current(QZ_tag_t partition);
QZ_error_t QZ_SESSION_ask_curr_partition(QZ_tag_t *partition);
QZ_error_t QZ_PARTITION_is(QZ_tag_t entity, QZ_logical_t *is_partition);
QZ_error_t QZ_PARTITION_ask_bodies(QZ_tag_t partition, int *n_bodies, QZ_tag_t **bodies);
/* Moves a body with everything it owns into another partition. */
QZ_error_t QZ_BODY_change_partition(QZ_tag_t body, QZ_tag_t partition);

/* ---- partition marks ----
 * A mark remembers the whole state of its partition; going to it restores bodies, tags,
 * attributes and construction geometry exactly as they were, and deletes the marks made
 * after it. */
QZ_error_t QZ_PARTITION_make_pmark(QZ_tag_t partition, QZ_tag_t *pmark);
/* The partition's current mark (0 when none) and whether nothing changed since it. */
QZ_error_t QZ_PARTITION_ask_pmark(QZ_tag_t partition, QZ_tag_t *pmark, QZ_logical_t *is_at_pmark);
QZ_error_t QZ_PMARK_ask_partition(QZ_tag_t pmark, QZ_tag_t *partition);
/* Seen from after the roll-back: new entities came back, deleted ones are gone, modified ones
 * were changed back. Any of the array pairs may be NULL. */
QZ_error_t QZ_PMARK_goto(QZ_tag_t pmark, int *n_new, QZ_tag_t **new_entities, int *n_mod, QZ_tag_t **mod_entities,
                         int *n_del, QZ_tag_t **del_entities);
QZ_error_t QZ_PMARK_delete(QZ_tag_t pmark);

/* ---- transmit ---- */
enum { QZ_transmit_format_text_c = 18220, QZ_transmit_format_binary_c = 18222 };
typedef struct QZ_PART_transmit_o_s {
  int o_t_version; /* 3 */
  int format;      /* QZ_transmit_format_text_c (BREP text) or QZ_transmit_format_binary_c */
  QZ_logical_t transmit_user_fields;
  int transmit_version;
  QZ_logical_t transmit_nmnl_geom;
  int transmit_deltas;
} QZ_PART_transmit_o_t;
/* Writes the bodies to the file (one compound). Attributes are not written. */
QZ_error_t QZ_PART_transmit(int n_parts, const QZ_tag_t *parts, const char *path, const QZ_PART_transmit_o_t *options);
/* Reads a file written by QZ_PART_transmit back as new bodies in the current partition. */
QZ_error_t QZ_PART_receive(const char *path, const QZ_PART_transmit_o_t *options, int *n_parts, QZ_tag_t **parts);

/* ---- partition transmit ---- */
enum { QZ_PARTITION_xmt_deltas_no_c = 18230, QZ_PARTITION_xmt_deltas_yes_c = 18231 };
typedef struct QZ_PARTITION_transmit_o_s {
  int o_t_version;                   /* 5 */
  int format;                        /* QZ_transmit_format_text_c or QZ_transmit_format_binary_c */
  QZ_logical_t transmit_user_fields; /* accepted: attributes are not written */
  int transmit_deltas;               /* accepted: marks are not written */
  int transmit_version;
  QZ_logical_t transmit_nmnl_geom;
  int reserved[4];
} QZ_PARTITION_transmit_o_t;
/* Writes every body of the partition to the file (one compound; an empty partition writes an
 * empty compound). NULL options write BREP text. */
QZ_error_t QZ_PARTITION_transmit(QZ_tag_t partition, const char *path, const QZ_PARTITION_transmit_o_t *options);
enum { QZ_PARTITION_rcv_deltas_no_c = 18240, QZ_PARTITION_rcv_deltas_later_c = 18241 };
typedef struct QZ_PARTITION_receive_o_s {
  int o_t_version;                   /* 1 */
  int format;                        /* as written */
  QZ_logical_t receive_user_fields;  /* accepted, not used */
  int receive_deltas;                /* accepted, not used */
  QZ_logical_t receive_prev_version_deltas;
} QZ_PARTITION_receive_o_t;
/* Reads a file written by QZ_PARTITION_transmit (or QZ_PART_transmit) into a new partition,
 * whose bodies are the file's; the current partition does not change. */
QZ_error_t QZ_PARTITION_receive(const char *path, const QZ_PARTITION_receive_o_t *options, QZ_tag_t *partition);
/* Moves everything of `other` (bodies, free geometry, transforms) into `partition` and deletes
 * `other` with its marks. When `other` was current, `partition` becomes current. */
QZ_error_t QZ_PARTITION_merge(QZ_tag_t partition, QZ_tag_t other);

/* ---- body check ---- */
enum {
  QZ_check_state_ok_c = 13800,
  QZ_check_state_bad_geom_c = 13820,      /* missing or invalid curve or surface */
  QZ_check_state_self_int_c = 13821,      /* self-intersecting loop */
  QZ_check_state_bad_vertex_c = 13822,
  QZ_check_state_bad_edge_c = 13823,      /* edge precision, same-parameter, range */
  QZ_check_state_bad_loop_c = 13824,      /* loop not closed or badly ordered */
  QZ_check_state_bad_shell_c = 13825,     /* shell not closed or not connected */
  QZ_check_state_bad_orient_c = 13826,    /* face or shell oriented the wrong way */
  QZ_check_state_other_c = 13827
};
typedef struct QZ_BODY_check_o_s {
  int o_t_version; /* 2 */
  int max_faults;  /* 0: no limit */
  int geom, bgeom, mesh, topology, size_box, fa_x, loops, fa_fa, sh, corrupt, nmnl_geom; /* accepted, not used */
} QZ_BODY_check_o_t;
typedef struct QZ_check_fault_s {
  int state;          /* QZ_check_state_*_c */
  QZ_tag_t entity_1;  /* the faulty entity (the body when no smaller one can be named) */
  QZ_tag_t entity_2;
  QZ_VECTOR_t point;
} QZ_check_fault_t;
/* Runs OpenCASCADE's analyser over the body; faults is kernel memory.
 * Test support: arming QZ_TEST_fail_next("QZ_BODY_check:fault", state) makes the next check of a
 * live body answer one fault of that state naming the body (the call itself succeeds). */
QZ_error_t QZ_BODY_check(QZ_tag_t body, const QZ_BODY_check_o_t *options, int *n_faults, QZ_check_fault_t **faults);

#ifdef __cplusplus
}
#endif
#endif
