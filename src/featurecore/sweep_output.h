// Profiles become solids here: a planar profile sheet extruded along a direction or spun about an
// axis, with the new faces named for the host (lateral faces after the profile entities that
// made them, the two caps as top and bottom cap) and the working delete and keep markers carried
// from the profile to the solid; the revolve that prepares a profile first; and the thicken by
// version with the newer thicken's tracking turned into the older thicken's arrays.
//
// Results: 0, a kernel code, or the own codes below.
#pragma once

#include "math/tw_math.h"

#include <qz/qz.h>

// Own codes.
inline constexpr int TW_OPEN_PROFILE_OFF_AXIS = 51;
inline constexpr int TW_SWEEP_CHECK_FAILED = 914;
inline constexpr int TW_MISSING_OUTPUTS = 906;
inline constexpr int TW_THICKEN_CHECK_FAILED = 1075;
inline constexpr int TW_FACE_EDGES_UNKNOWN = 9999;
inline constexpr int TW_NO_PLANE_NORMAL = 19;

// Bits of the naming flags text (its first character).
enum : int { kTWSweepFlagTransferDM = 1, kTWSweepFlagEndCapDM = 2, kTWSweepFlagStartCapDM = 4 };

// Extrudes the profile (a sheet, changed in place into the solid) by distance along direction.
// Every output may be null; arrays not taken are released. With placeDeleteKeep the start cap
// gets an empty delete marker and the end cap an empty keep marker. capNaming names the profile
// faces top caps and the far faces bottom caps (the reverse without it). wrapperFlag is accepted
// for the callers and not used.
[[nodiscard]] int TW_SHEET_sweep(int profile, const TWVector3 &direction, double distance, int monikerContext, int id,
                                 int feature, int *endCap, int *startCap, int *lateralCount, int **laterals,
                                 int **bases, int *checkAnswer, bool placeDeleteKeep, bool capNaming, const char *flags,
                                 bool wrapperFlag);
// The same for callers that hold the direction as three doubles; null is refused.
[[nodiscard]] int TW_SHEET_sweep(int profile, const double direction[3], double distance, int monikerContext, int id,
                                 int feature, int *endCap, int *startCap, int *lateralCount, int **laterals,
                                 int **bases, int *checkAnswer, bool placeDeleteKeep, bool capNaming, const char *flags,
                                 bool wrapperFlag);
// Spins the profile in place about the axis by the angle (radians); a full turn (within 1e-11
// of 2 pi) names no caps.
[[nodiscard]] int TW_SHEET_spin(int profile, const double axisPoint[3], const double axisDirection[3], double angle,
                  int monikerContext, int id, int feature, int *endCap, int *startCap, int *lateralCount,
                  int **laterals, int **bases, int *checkAnswer, bool capNaming, const char *flags);
// Extent types of a revolve.
enum : int { kTWRevolveExtentFlip = 1, kTWRevolveExtentSymmetric = 3 };
// Spins the profile toward the side direction; an open wire profile must have both free ends on
// the axis and is first closed along it (51 otherwise).
[[nodiscard]] int TWRevolveProfile(int profile, double angle, const double sideDirection[3], const double axisPoint[3],
                     const double axisDirection[3], int extentType, int monikerContext, int id, int feature);

[[nodiscard]] int TWNameSweptFaces(int body, int lateralCount, const int *laterals, const int *bases, int profileFaceCount,
                     const int *profileFaces, int monikerContext, int id, int feature, int *endCap, int *startCap,
                     bool capNaming, const char *flags);
// Moves the delete markers of the profile entities to the faces swept from them; mark markers of
// the profile entities are dropped.
[[nodiscard]] int TWCarryDeleteAttributesToFaces(const int *bases, int count, const int *laterals);
// Gives each new face a design-model face attribute of kind 3 with its source's derived index.
void TWTransferDMFaceAttributes(int count, const int *newFaces, const int *sources);

// unit(axis x unit(p - axisPoint)) for the first vertex (or edge mid point) of the profile off
// the axis line; 19 when there is none.
[[nodiscard]] int TWGetRevolveProfilePlaneNormal(const double axisPoint[3], const double axisDirection[3], int profile,
                                   double normal[3]);
// The largest distance from the plane origin to a corner of the box around both entities,
// projected onto the plane.
[[nodiscard]] int TWGetPlanarRadiusOfTwoEntities(int entity1, int entity2, const double planeOrigin[3], const double planeNormal[3],
                                   double *radius);

// The options of the newer thicken as the thicken by version passes them.
QZ_BODY_thicken_o_t TWNewerThickenOptions(bool checkFaceFace);
// The options of a sweep of one profile along a path wire: the profile's frame turns with the
// path, analytic faces where they fit.
QZ_BODY_make_swept_body_2_o_t TWAlongPathSweepOptions(double tolerance);
// Thicken by version: version 3 runs the newer thicken and converts its tracking (face ->
// back face and edge -> side face pairs), any other the older thicken.
[[nodiscard]] int TW_QZ_BODY_thicken_by_version(int sheet, double front, double back, double tolerance, int flag,
                                  int thickenVersion, int *count, int **sources, int **products);
[[nodiscard]] int TW_QZ_BODY_thicken_simple_by_version(int sheet, double front, double back, double tolerance, int flag,
                                         int thickenVersion);
// One (source, product) pair per source and product of every derive, split and merge record, in
// kernel memory; values (optional) holds each source's per-source value.
[[nodiscard]] int TWGetQZBodyThickenOutputFromQZBodyThicken3(const QZ_TOPOL_track_r_t *tracking, int *count, int **sources,
                                               int **products, int **values);
