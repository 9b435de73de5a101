// Which kernel boolean and thicken a feature uses, by its type code and stored compute
// version, so that old models recompute as they were built; and the library's body booleans
// that run the chosen boolean.
#pragma once

#include <qz/qz_boolean.h>

// Boolean versions: 1 older, 2 newer. Thicken versions: 1 older, 3 newer. A null pointer counts
// as absent; version -1 means that no version is stored.
[[nodiscard]] int TWGetBooleanVersionForFeature(const int *featureType, const unsigned *computeVersion, int context);
[[nodiscard]] int TWGetThickenVersionForFeature(const int *featureType, const unsigned *computeVersion, int context);

// Result status of a failed newer boolean, returned as a status by the body booleans.
inline constexpr int TW_BOOLEAN_FAILED = QZ_boolean_result_failed_c;

struct QZ_BODY_boolean_o_s;
struct QZ_imprint_r_s;
struct QZ_BODY_identify_facesets_o_s;
struct QZ_BODY_identify_facesets_r_s;

// The library's body-boolean options: the kernel's defaults (version 14 with its trailing tokens)
// with the function, the merge of imprinted faces, disjoint results and the default tolerance set,
// the faces checked, no fence, no tracking.
[[nodiscard]] QZ_BODY_boolean_o_t TWBooleanOptions(int function, bool merge, bool allowDisjoint, double defaultTol);

// One-tool boolean with the library's fixed options (merge_imprinted on; off in the no-merge
// twin). 0 on success with *tool set to 0 (consumed) and the target holding the whole result,
// separate pieces included; else the kernel's code or 21653 and *tool left as it was. reportName
// (optional) names the problem report of the older boolean.
[[nodiscard]] int TW_BODY_boolean(int *tool, int *target, int function, const char *reportName, int booleanVersion,
                    bool *hasResult);
[[nodiscard]] int TW_BODY_boolean_no_merge(int *tool, int *target, int function, const char *reportName, int booleanVersion,
                             bool *hasResult);
// Several tools with the caller's options (null: defaults, unite). With version 2 the result
// bodies go to the caller (kernel memory); otherwise the older boolean fills them.
[[nodiscard]] int TW_QZ_BODY_boolean_by_version(int target, int toolCount, const int tools[], const QZ_BODY_boolean_o_s *options,
                                  int booleanVersion, int *resultCount, int **resultBodies);

// Result records of the imprints and of faceset identification: zeroed before the call, their
// kernel arrays released (and the record zeroed again) after it. The frees return 0.
void TWInitImprintResult(QZ_imprint_r_s *result);
[[nodiscard]] int TWFreeImprintResult(QZ_imprint_r_s *result);
// Option version 2, unite, no fence.
void TWInitIdentifyFacesetsOptions(QZ_BODY_identify_facesets_o_s *options);
void TWInitIdentifyFacesetsResult(QZ_BODY_identify_facesets_r_s *result);
[[nodiscard]] int TWFreeIdentifyFacesetsResult(QZ_BODY_identify_facesets_r_s *result);

// A subtraction request with extended data that is accepted and not carried out: the target is
// left as it was and 0 comes back. The caller that uses it tells the host afterwards, from the
// regions of the target, that the removal was not made.
[[nodiscard]] int TW_BODY_subtract_stub(int *tool, int *target, int function, const char *reportName, int booleanVersion,
                          bool *hasResult, const void *extendedData, int extendedCount, int *resultCount,
                          int **resultBodies);
