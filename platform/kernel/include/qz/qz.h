/* The QZ_ modelling kernel: a C API over OpenCASCADE. No OpenCASCADE type appears here. */
#ifndef QZ_QZ_H
#define QZ_QZ_H
#ifdef __cplusplus
extern "C" {
#endif

typedef int QZ_tag_t;
typedef int QZ_error_t;

/* Multiprocessing state of the session. */
enum { QZ_smp_off = 21010, QZ_smp_on = 21011 };
typedef struct QZ_SESSION_smp_s {
  int state;     /* QZ_smp_off or QZ_smp_on */
  int n_threads; /* threads the kernel may use when on */
} QZ_SESSION_smp_t;
QZ_error_t QZ_SESSION_ask_smp(QZ_SESSION_smp_t *smp);

/* Version of the kernel stand-in as major, minor and build numbers. */
QZ_error_t QZ_SESSION_ask_kernel_version(int *major, int *minor, int *build);

#ifdef __cplusplus
}
#endif
#endif
