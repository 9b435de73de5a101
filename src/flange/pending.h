// Flange functions that other folders call before this folder is built. Each one answers
// failure and does nothing else.
#pragma once

#include "math/tw_math.h"
#include "moniker/part_outcome.h"
#include "taglist/tag_list.h"

struct TWSMSyncData;

// The history-free tab.
[[nodiscard]] int api_create_tab_sync(int profileCount, int profile, const double direction[3], double thickness, int *body,
                        int value, TWSMSyncData *syncData);

// ---- the flange plate, offset, reliefs and end caps that the flange builder calls ----------

// Gap between the edge and the profile; false.
[[nodiscard]] bool TWSMMeasureProfileGap(int edge, int sideFace, int profile, double *gap);
// Plane normal of the profile oriented along the reference; 0.
[[nodiscard]] int TWSMGetProfilePlaneNormal(double out[3], const double reference[3], int *profile);
// The flange plate swept from the profile; 0x80004005.
[[nodiscard]] int TWSMCreateFlangePlateBody(int profile, const double profileNormal[3], const double sideNormal[3],
                                            int positionCode, double thickness, double bendAngle, TWTmat baseTmat,
                                            double setback, int *plate, int firstNamingTag, int secondNamingTag,
                                            int body);
// Moves the base of the flange to the offset; 0x80004005.
[[nodiscard]] int TWSMOffsetFlangeBase(int *body, int profile, int baseEdge, int sideFace, TWPoint3 A, TWPoint3 B,
                                       double thickness, int offsetCode, double offset, int *newBaseEdge,
                                       int *newSideFace, int *newBaseFace, int secondNamingTag, int featureType,
                                       unsigned computeVersion, int firstNamingTag, int segmentId1, int segmentId2);
// Relief tool bodies of the bend-relief wire; 0x80004005.
[[nodiscard]] int TWSMCreateBendReliefWire(int body, int referenceFace, int baseFace, int forceStart, int forceEnd,
                                           TWPoint3 *P1, TWPoint3 *P2, double thickness, int *status1, int *status2,
                                           int reliefType, double width, double depth, int secondNamingTag, int kind,
                                           int variant, TAG_LIST *reliefs, int discard, TAG_LIST *discards,
                                           double bendAngle, int firstNamingTag, int endReference1,
                                           int endReference2, int featureType, unsigned computeVersion,
                                           unsigned reliefVersion, int reach, int sourceEntity, int extend,
                                           int endSwap);
// One relief tool body beside the bend line; 0x80004005.
[[nodiscard]] int TWSMCreateBendRelief(int body, int sideFace, int baseFace, TWPoint3 *P1, TWPoint3 *P2,
                                       double thickness, int *C1, int *C2, int reliefType, double width, double depth,
                                       int secondNamingTag, int featureType, unsigned computeVersion, int sideCode,
                                       TAG_LIST *reliefs, double bendAngle, int syncFlag, int firstNamingTag,
                                       int sourceEntity, int endOverride, int segmentId1, int segmentId2,
                                       int extend);
// End-cap tool bodies against a neighbouring bend; 0x80004005.
[[nodiscard]] int TWSMCreateEndCapsOnPlanarFace(int body, int baseFace, int sideFace, TWPoint3 P1, TWPoint3 P2,
                                                double thickness, int secondNamingTag, int extentCode, TAG_LIST *caps,
                                                int firstNamingTag, int sourceEntity);
