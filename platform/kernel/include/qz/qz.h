/* The QZ_ modelling kernel: a C API over OpenCASCADE. No OpenCASCADE type appears here. */
#ifndef QZ_QZ_H
#define QZ_QZ_H
#ifdef __cplusplus
extern "C" {
#endif

typedef int QZ_tag_t;
typedef int QZ_error_t;

/* Version of the kernel stand-in as major, minor and build numbers. */
QZ_error_t QZ_SESSION_ask_kernel_version(int *major, int *minor, int *build);

#ifdef __cplusplus
}
#endif
#endif
