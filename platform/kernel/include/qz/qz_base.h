/* Basic types, tokens, error codes, memory, session and entity functions of the QZ_ kernel.
 * Every function returns 0 on success or an error code; arrays handed back are allocated
 * with QZ_MEMORY_alloc and released by the caller with QZ_MEMORY_free. Array out-arguments
 * may be NULL when only the count is wanted. */
#ifndef QZ_QZ_BASE_H
#define QZ_QZ_BASE_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif

typedef int QZ_tag_t;
typedef int QZ_error_t;
typedef int QZ_logical_t;
typedef int QZ_class_t;

enum { QZ_LOGICAL_false = 0, QZ_LOGICAL_true = 1 };
#define QZ_ENTITY_null 0

/* Error codes. Tags are never reused, so a tag that once named an entity and one that never
 * did both answer QZ_ERROR_not_an_entity. */
enum {
  QZ_ERROR_no_errors = 0,
  QZ_ERROR_bad_argument = 3,         /* missing out-pointer, bad count, bad index */
  QZ_ERROR_not_an_entity = 22,       /* null, unknown or deleted tag */
  QZ_ERROR_wrong_class = 25,         /* a live entity of another class than the call needs */
  QZ_ERROR_bad_field = 30,           /* attribute field index or type does not match the definition */
  QZ_ERROR_bad_owner = 31,           /* attribute definition does not allow that owner class */
  QZ_ERROR_not_found = 901,          /* an owner or filter enquiry found nothing */
  QZ_ERROR_not_on_surface = 915,     /* a position is not on the curve or surface */
  QZ_ERROR_modelling_failure = 926,  /* the modeller could not build the result */
  QZ_ERROR_memory_full = 967,
  QZ_ERROR_file_failure = 968,       /* a transmit file could not be written or read */
  QZ_ERROR_exception = 970,          /* an internal failure was caught inside the kernel */
  QZ_ERROR_different_partitions = 1086,
  QZ_ERROR_not_perpendicular = 5027, /* basis set: reference direction not square to the axis */
  QZ_ERROR_bad_basis = 5028,         /* basis set: zero or non-unit direction */
  QZ_ERROR_bad_size = 5029,          /* zero or negative dimension */
  QZ_ERROR_bad_body_type = 5030,
  QZ_ERROR_not_connected = 5031      /* curves, edges or faces do not form one connected piece */
};

/* Entity classes. */
enum {
  QZ_CLASS_point = 2001, QZ_CLASS_curve = 2002, QZ_CLASS_surf = 2003,
  QZ_CLASS_transf = 2101, QZ_CLASS_attdef = 2201, QZ_CLASS_attrib = 2202,
  QZ_CLASS_partition = 2301, QZ_CLASS_pmark = 2302,
  QZ_CLASS_line = 3001, QZ_CLASS_circle = 3002, QZ_CLASS_ellipse = 3003, QZ_CLASS_bcurve = 3004,
  QZ_CLASS_icurve = 3005, QZ_CLASS_fcurve = 3006, QZ_CLASS_spcurve = 3007, QZ_CLASS_offset_curve = 3008,
  QZ_CLASS_trcurve = 3009,
  QZ_CLASS_plane = 4001, QZ_CLASS_cyl = 4002, QZ_CLASS_cone = 4003, QZ_CLASS_sphere = 4004,
  QZ_CLASS_torus = 4005, QZ_CLASS_bsurf = 4006, QZ_CLASS_offset = 4007, QZ_CLASS_swept = 4008,
  QZ_CLASS_spun = 4009, QZ_CLASS_blendsf = 4010, QZ_CLASS_fsurf = 4011,
  QZ_CLASS_vertex = 5001, QZ_CLASS_edge = 5002, QZ_CLASS_loop = 5003, QZ_CLASS_face = 5004,
  QZ_CLASS_shell = 5005, QZ_CLASS_body = 5006, QZ_CLASS_part = 5007, QZ_CLASS_assembly = 5008,
  QZ_CLASS_instance = 5009, QZ_CLASS_fin = 5010, QZ_CLASS_region = 5011, QZ_CLASS_group = 5012
};

typedef struct QZ_VECTOR_s { double coord[3]; } QZ_VECTOR_t;
typedef struct QZ_INTERVAL_s { double value[2]; } QZ_INTERVAL_t;
typedef struct QZ_UV_s { double param[2]; } QZ_UV_t;
/* u low, v low, u high, v high */
typedef struct QZ_UVBOX_s { double param[4]; } QZ_UVBOX_t;
/* x low, y low, z low, x high, y high, z high */
typedef struct QZ_BOX_s { double coord[6]; } QZ_BOX_t;
typedef struct QZ_AXIS1_sf_s { QZ_VECTOR_t location; QZ_VECTOR_t axis; } QZ_AXIS1_sf_t;
typedef struct QZ_AXIS2_sf_s { QZ_VECTOR_t location; QZ_VECTOR_t axis; QZ_VECTOR_t ref_direction; } QZ_AXIS2_sf_t;

/* ---- memory ---- */
QZ_error_t QZ_MEMORY_alloc(size_t n_bytes, void **memory);
/* Releases memory from QZ_MEMORY_alloc or from any array the kernel returned; NULL is fine,
 * a pointer the kernel did not hand out answers QZ_ERROR_bad_argument. */
QZ_error_t QZ_MEMORY_free(void *memory);

/* ---- session ---- */
/* The session starts by itself on the first call; QZ_SESSION_stop discards every entity. */
QZ_error_t QZ_SESSION_start(void);
QZ_error_t QZ_SESSION_stop(void);
QZ_error_t QZ_SESSION_is_running(QZ_logical_t *running);

enum { QZ_smp_off = 21010, QZ_smp_on = 21011 };
typedef struct QZ_SESSION_smp_s {
  int state;     /* QZ_smp_off or QZ_smp_on */
  int n_threads; /* threads the kernel may use when on */
} QZ_SESSION_smp_t;
QZ_error_t QZ_SESSION_ask_smp(QZ_SESSION_smp_t *smp);
QZ_error_t QZ_SESSION_set_smp(const QZ_SESSION_smp_t *smp);

/* Version of the kernel stand-in as major, minor and build numbers. */
QZ_error_t QZ_SESSION_ask_kernel_version(int *major, int *minor, int *build);
QZ_error_t QZ_SESSION_ask_check_arguments(QZ_logical_t *check);
QZ_error_t QZ_SESSION_set_check_arguments(QZ_logical_t check);
/* General topology allows non-manifold results of the operations that honour it. */
QZ_error_t QZ_SESSION_ask_general_topology(QZ_logical_t *general);
QZ_error_t QZ_SESSION_set_general_topology(QZ_logical_t general);
QZ_error_t QZ_SESSION_ask_check_self_int(QZ_logical_t *check);
QZ_error_t QZ_SESSION_set_check_self_int(QZ_logical_t check);
/* Graphical output: the line renderer (QZ_TOPOL_render_line) reports each segment it draws by
 * opening it, outputting its contents and closing it, through these session-wide functions. A
 * function that cannot go on sets *failure (-1011 when it cannot allocate); the renderer then
 * stops and fails. Entries left NULL are not called. */
typedef void (*QZ_GO_segment_f_t)(int segment_type, int n_tags, const QZ_tag_t *tags, int n_geom,
                                  const double *geom, int n_lntp, const int *lntp, int *failure);
typedef struct QZ_SESSION_callbacks_s {
  QZ_GO_segment_f_t go_open_segment;
  QZ_GO_segment_f_t go_output_segment;
  QZ_GO_segment_f_t go_close_segment;
} QZ_SESSION_callbacks_t;
QZ_error_t QZ_SESSION_ask_callbacks(QZ_SESSION_callbacks_t *callbacks);
QZ_error_t QZ_SESSION_register_callbacks(const QZ_SESSION_callbacks_t *callbacks);
/* Linear precision of the session (distances below it are zero). */
QZ_error_t QZ_SESSION_ask_precision(double *precision);
QZ_error_t QZ_SESSION_ask_angle_precision(double *precision);

/* ---- errors ---- */
typedef struct QZ_ERROR_sf_s {
  const char *function; /* the QZ_ function that failed */
  QZ_error_t code;
} QZ_ERROR_sf_t;
/* Called after a function failed, before it returns the code; its answer is ignored. */
typedef int (*QZ_ERROR_handler_f)(const QZ_ERROR_sf_t *error);
typedef struct QZ_ERROR_callbacks_s { QZ_ERROR_handler_f handler; } QZ_ERROR_callbacks_t;
QZ_error_t QZ_ERROR_ask_callbacks(QZ_ERROR_callbacks_t *callbacks);
QZ_error_t QZ_ERROR_register_callbacks(const QZ_ERROR_callbacks_t *callbacks);
/* The last failure of the session (code 0 when none). */
QZ_error_t QZ_ERROR_ask_last(QZ_ERROR_sf_t *error);
/* Report channels: QZ_REPORT_channel_last_error_c holds the failure QZ_ERROR_ask_last answers.
 * Clearing it sets that failure back to code 0; another channel answers QZ_ERROR_bad_argument. */
enum { QZ_REPORT_channel_last_error_c = 1 };
QZ_error_t QZ_REPORT_clear(int channel);

/* ---- entities ---- */
QZ_error_t QZ_ENTITY_ask_class(QZ_tag_t entity, QZ_class_t *klass);
/* Never fails: false for 0, unknown and deleted tags. */
QZ_error_t QZ_ENTITY_is(QZ_tag_t entity, QZ_logical_t *is_entity);
QZ_error_t QZ_ENTITY_is_topol(QZ_tag_t entity, QZ_logical_t *is_topol);
/* Deletes bodies (with their groups), assemblies (with their instances, never the parts they
 * place), groups (never their members), free geometry, transforms, attributes, partition
 * marks. Topology inside a body and geometry attached to it cannot be deleted on their own
 * (QZ_ERROR_wrong_class). */
QZ_error_t QZ_ENTITY_delete(int n_entities, const QZ_tag_t *entities);
/* Copies a body (with its attributes, as each definition's copy behaviour says), a geometry
 * (free or attached; the copy is free) or a transform. */
QZ_error_t QZ_ENTITY_copy(QZ_tag_t entity, QZ_tag_t *copy);
/* The identifier of an entity: unique in the session and kept through every change. */
QZ_error_t QZ_ENTITY_ask_identifier(QZ_tag_t entity, int *identifier);
QZ_error_t QZ_ENTITY_ask_partition(QZ_tag_t entity, QZ_tag_t *partition);
/* The entity of the part (a body) with that class and identifier; 0 when none. Class may be
 * a concrete class or one of QZ_CLASS_point, QZ_CLASS_curve, QZ_CLASS_surf. */
QZ_error_t QZ_PART_find_entity_by_ident(QZ_tag_t part, QZ_class_t klass, int identifier, QZ_tag_t *entity);

/* ---- topology tracking (shared by every operation that reports where entities went) ---- */
enum {
  QZ_TOPOL_track_create_c = 21500, /* products made from nothing in the originals */
  QZ_TOPOL_track_delete_c = 21501, /* originals that went away */
  QZ_TOPOL_track_derive_c = 21502, /* products made from the originals (offset, swept, thickened) */
  QZ_TOPOL_track_split_c = 21503,  /* one original became several products */
  QZ_TOPOL_track_merge_c = 21504   /* several originals became one product */
};
typedef struct QZ_TOPOL_track_record_s {
  int track;                 /* QZ_TOPOL_track_*_c */
  int n_original_topols;
  QZ_tag_t *original_topols; /* may name entities that no longer exist */
  int *original_classes;     /* class token of each original */
  int n_product_topols;
  QZ_tag_t *product_topols;
} QZ_TOPOL_track_record_t;
typedef struct QZ_TOPOL_track_r_s {
  int n_track_records;
  QZ_TOPOL_track_record_t *track_records;
} QZ_TOPOL_track_r_t;
/* Releases the arrays of a tracking result and zeroes it; NULL is fine. */
QZ_error_t QZ_TOPOL_track_r_f(QZ_TOPOL_track_r_t *tracking);

/* ---- test support ---- */
/* The next call of the named QZ_ function fails with the code before doing anything;
 * several functions may be armed at once. */
QZ_error_t QZ_TEST_fail_next(const char *function, QZ_error_t code);
/* The next n_passes calls of the named function run as usual and the one after fails with the
 * code; any name QZ_TEST_fail_next takes. */
QZ_error_t QZ_TEST_fail_after(const char *function, int n_passes, QZ_error_t code);
QZ_error_t QZ_TEST_clear_failures(void);
/* Arming the name "QZ_TEST:undo" makes the next change that succeeds fail with the code after it
 * made its edits, so that a test sees the failure undo them. */

#ifdef __cplusplus
}
#endif
#endif
