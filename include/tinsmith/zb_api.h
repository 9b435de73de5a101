/* Tinsmith exported interface: every function the host calls, with the records it passes.
 *
 * Conventions shared by all exports:
 *   - kernel tags and plain integers are int32_t, reals are double, byte outs hold 0 or 1;
 *   - the status is 0 on success and 900 on any failure of the library; a failure of the
 *     kernel's own session calls (error handler, argument checking) returns the kernel's code;
 *   - every out pointer is required unless its declaration's comment calls it optional: a null
 *     required one answers 900 before any work is done;
 *   - an export that fails leaves the model as it was: no entity, attribute or change it made
 *     survives, in the part or outside it;
 *   - an identifier array is a pointer followed by its uint32_t count; a count of 0 fails;
 *   - arrays handed back are C-runtime memory released through ZB_api_FreeTWMemory or the
 *     matching free export, unless a comment names the kernel's allocator;
 *   - a TWSMSyncData handed back belongs to the host, which releases it through
 *     ZBFreeSyncData of tinsmith/zb_platform.h; a TWSMSyncCornerData through
 *     ZBFreeSyncCornerData.
 *
 * The header is valid C99 and C++. Exports whose arguments are C++ types (ordered integer
 * sets, tag lists, references) are declared for C++ callers only.
 *
 * What a host must know before the first call:
 *   - 900 is one answer for every failure: bad input, a geometry the feature cannot make, and
 *     an export whose feature is not built yet (those are marked "not built yet" below). The
 *     model is left as it was in each case.
 *   - Profiles handed to feature exports carry a segment id on each edge, set through
 *     ZB_SetSegmentId of tinsmith/zb_platform.h; an unnamed profile answers 900.
 *   - Bodies. Most feature exports change the part body they are given in place and keep its
 *     tag; where a tag may change the body is passed by address (int32_t *body) and the
 *     export writes the tag to read afterwards. The tab
 *     makes the profile sheet itself the part. ZB_api_get_flat_pattern_curves (with make-flat)
 *     and ZB_api_FlattenAsSolid also change the body given: they leave it flat; no export
 *     hands back a flattened copy.
 *   - computeVersion selects the variant of a feature's algorithm. A host records the version
 *     a feature was first built with and passes that same version on every rebuild, so that
 *     old models rebuild as they were made; new features take the newest: 7 for flanges, 4 for
 *     unbend and rebend (the demo's versions). Each export's comment names the versions whose
 *     results differ.
 *   - Angles are in radians; lengths in the kernel's model units.
 */
#ifndef TINSMITH_ZB_API_H
#define TINSMITH_ZB_API_H

#include <stddef.h>
#include <stdint.h>

#if defined(__cplusplus) && __cplusplus >= 201103L
#define ZB_API_STATIC_ASSERT(cond, name) static_assert(cond, #name)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define ZB_API_STATIC_ASSERT(cond, name) _Static_assert(cond, #name)
#else
#define ZB_API_STATIC_ASSERT(cond, name) typedef char zb_api_assert_##name[(cond) ? 1 : -1]
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Records -------------------------------------------------------------------------- */

/* Records the library fills and the host only holds or releases. */
typedef struct TWSMSyncData TWSMSyncData;
typedef struct TWSMSyncCornerData TWSMSyncCornerData;

/* Request records of the history-free bend and corner operations; their layouts belong to
 * those operations. */
typedef struct TWSTSMRemoveBendData TWSTSMRemoveBendData;
typedef struct TWSTSMRecreateBendData TWSTSMRecreateBendData;
typedef struct TWSTSMBendCPFData TWSTSMBendCPFData;
typedef struct TWSTSMCornerRemoveRecord TWSTSMCornerRemoveRecord;
typedef struct TWSTSMCornerRecreateRecord TWSTSMCornerRecreateRecord;

/* Sheet-metal id of a face or bend; same layout as the attribute services' id. */
typedef struct ZB_SheetMetalId {
    int32_t word0;
    int32_t word1;
} ZB_SheetMetalId;
ZB_API_STATIC_ASSERT(sizeof(ZB_SheetMetalId) == 8, sheet_metal_id_is_two_words);

/* Line record of the 3-D geometry library (curve type code 3). */
typedef struct ZB_GLineRecord {
    double geometry[6]; /* root point and direction of the line */
    double startParam;
    double endParam;
} ZB_GLineRecord;
ZB_API_STATIC_ASSERT(sizeof(ZB_GLineRecord) == 64, line_record_is_64_bytes);

/* Flange request, received by value. Packed on 4-byte boundaries: each double follows the
 * preceding field directly. */
#pragma pack(push, 4)
typedef struct TWSMFlangeParams {
    int32_t body; /* in/out: the new bend may replace the part body */
    int32_t profile;
    int32_t sideFace;
    int32_t edge;
    double thickness;
    int32_t positionCode;
    double bendRadius;
    double neutralFactor;
    double bendAngle;
    int32_t reliefType;
    double reliefWidth;
    double reliefDepth;
    int32_t extentCode;
    int32_t offsetCode;
    double offset;
    int32_t secondNamingTag;
    uint32_t computeVersion;
    int32_t extendRelief;
    int32_t wantSyncData;
    TWSMSyncData **syncData; /* with wantSyncData: a new record is stored here (null again when
                                the flange fails); without: the record it designates is filled */
} TWSMFlangeParams;
#pragma pack(pop)
ZB_API_STATIC_ASSERT(sizeof(TWSMFlangeParams) == 104 + sizeof(void *), flange_params_packed_by_4);

/* Start or end treatment of a normal cutout. */
typedef struct TWTreatmentRequest {
    int32_t type; /* 173 draft, 174 crown, 44 none */
    double draftAngle;
    int32_t draftSide;
    int32_t crownFlags;
    int32_t crownSide;
    uint32_t crownValue;
    double secondCrownValue;
    int32_t crownEndCode;
} TWTreatmentRequest;
ZB_API_STATIC_ASSERT(sizeof(TWTreatmentRequest) == 48, treatment_request_natural_layout);

/* Gusset request; every double on an 8-byte boundary. */
typedef struct TWGussetRequest {
    int32_t featureId;
    int32_t computeValue;
    int32_t kind;
    double size;
    double width;
    double taperAngle;
    int32_t shape; /* code: 4 takes formedRadius */
    double formedRadius;
    int32_t roundType; /* code: 5 takes both round radii */
    double roundRadius1;
    double roundRadius2;
    int32_t patternType; /* code: 44 means no pattern and no offset */
    double offset;
    int32_t patternCount;
    double patternSpacing;
    int32_t thicknessSide;
    int32_t materialSide;
    int32_t body;
    int32_t entityCount;
    const int32_t *entities;
    int32_t extraEntity;
    int32_t sectionWire;
    double sectionOrigin[3];
    double sectionNormal[3];
} TWGussetRequest;
ZB_API_STATIC_ASSERT(sizeof(TWGussetRequest) == 192, gusset_request_is_192_bytes);

/* One cross section of a lofted flange; consecutive in an array. 128 bytes with 4-byte
 * pointers, 136 with 8-byte pointers (the edge-id pointer widens the record). */
typedef struct TWLoftedFlangeSectionRequest {
    int32_t kind; /* 48 wire section, 49 edge-chain section */
    int32_t wireBody;   /* kind 48 */
    int32_t segmentId;  /* kind 48 */
    double point[3];
    int32_t edgeCount;        /* kind 49 */
    const int32_t *edges;     /* kind 49 */
    int32_t edgeValue;        /* kind 49: copied into the section */
    double startPoint[3];     /* kind 48: where the wire's start vertex lies */
    double direction[3];
    double planeOrigin[3];
} TWLoftedFlangeSectionRequest;
ZB_API_STATIC_ASSERT(sizeof(TWLoftedFlangeSectionRequest) == 120 + 2 * sizeof(void *),
                     lofted_section_request_layout);

/* ---- Sheet-metal queries -------------------------------------------------------------- */

int32_t ZB_api_isThicknessEdge(int32_t edge, int32_t *isThicknessEdge);
int32_t ZB_api_getThicknessFacesOfEdge(int32_t edge, int32_t *face1, int32_t *face2);
int32_t ZB_api_getOtherNonThicknessEdge(int32_t edge, int32_t *otherEdge);
int32_t ZB_api_getOtherNonThicknessFace(int32_t face, int32_t *otherFace);
int32_t ZB_api_getNormalToFace(int32_t face, double *x, double *y, double *z);
/* end1 and end2: optional, written only when both are given. */
int32_t ZB_api_isWireOpen(int32_t wireBody, int32_t *isOpen, int32_t *end1, int32_t *end2);
int32_t ZB_api_isSheetMetalPart(int32_t body, uint8_t *isSheetMetal);
int32_t ZB_api_getPartThickness(int32_t body, double *thickness);
/* -1 for a null out pointer. */
/* Not built yet: feature algorithm versions. */
int32_t ZB_api_getFeatureAlgorithmVersion(int32_t entity, int32_t *version);
/* Not built yet: feature algorithm versions. */
int32_t ZB_api_getFeatureAlgorithmVersionFromFeatureId(int32_t featureId, int32_t *version);
/* connectEdge: required in both (900 without it). */
int32_t ZB_api_getValidContourFlangeConnectEdge(int32_t body, int32_t profile,
                                                const double direction[3], int32_t *connectEdge);
int32_t ZB_api_getValidContourFlangeConnectEdgeNew(int32_t body, int32_t profile,
                                                   const double direction[3], int32_t reverse,
                                                   int32_t *connectEdge);
int32_t ZB_api_AttributeProfileStartEndVertices(int32_t profile);
int32_t ZB_api_TokenizeEntities(const int32_t *entities, int32_t count, const int32_t *tokens,
                                int32_t skipEntity);
/* Not built yet: beads. */
int32_t ZB_api_BeadPostProcessWire(int32_t wireBody, uint32_t scratchCount,
                                   int32_t startSegmentId, int32_t endSegmentId);
int32_t ZB_api_isBendEntity(int32_t entity, int32_t *isBend);
int32_t ZB_api_isBendUnfolded(int32_t bend, int32_t *isUnfolded);
/* props and extra: optional. */
int32_t ZB_api_GetBendParms(int32_t bend, double *radius, double *neutralFactor, double *angle,
                            int32_t *props, int32_t *extra);
int32_t ZB_api_FindBendAngle(int32_t bend, double *angle);
int32_t ZB_api_FindNeighbourRefFaceForBend(int32_t referenceFace, int32_t bend, int32_t *face);
int32_t ZB_api_FindBendsFromCornerEdge(int32_t cornerEdge, int32_t bends[2]);
/* face and vertex: optional. */
int32_t ZB_api_TWSMFindBendsFromCornerEdge2New(int32_t cornerEdge, int32_t bends[2],
                                               int32_t *face, int32_t *vertex);
/* *edges: C-runtime array of *edgeCount tags; edges and edgeCount optional (both or neither). */
int32_t ZB_api_FindCornerEdge(const int32_t faces[2], int32_t threeBendCorner,
                              int32_t *cornerEdge, int32_t **edges, int32_t *edgeCount);
int32_t ZB_api_FindValidFlangeEdge(int32_t body, const int32_t *faces, int32_t faceCount,
                                   double x1, double y1, double z1, double x2, double y2,
                                   double z2, double vx, double vy, double vz, int32_t *edge);
int32_t ZB_api_FindEdgeWithThisSegId(int32_t body, int32_t segmentId, int32_t *edge);
/* *answer 1 when the edge can take a corner break: a straight, sharp edge of a sheet-metal part on
 * no layer face, between two side faces that are no bends; else 0. 900 for a null answer or an
 * edge whose faces cannot be asked. */
int32_t ZB_api_IsEdgeValidForBreak(int32_t edge, int32_t *answer);
int32_t ZB_api_FindEdgeConvexity(int32_t edge, int32_t *convexity);
int32_t ZB_api_IsLinearEdge(int32_t edge, int32_t *isLinear);
/* Not built yet: bend radius edits. */
int32_t ZB_api_TWSMFABGetRadius(int32_t face, double *radius);
/* thickness and found: optional. */
int32_t ZB_api_TWSMPickOtherLayerFaceNew(int32_t body, int32_t face, int32_t *otherFace,
                                         double *thickness, int32_t *found);
/* found: optional. */
int32_t ZB_api_TWSMFindCorrespondingRipEdgeOnOtherLayer(int32_t ripEdge, int32_t *otherEdge,
                                                        int32_t *found);
int32_t ZB_api_TWSMFindCorrespondingFaceOnOtherLayer(int32_t face, int32_t *otherFace);
/* *faces and *edges: C-runtime arrays. */
/* Not built yet: conversion to sheet metal. */
int32_t ZB_api_FindUnknownFaceList(int32_t body, int32_t **faces, int32_t **edges,
                                   int32_t *faceCount, int32_t *edgeCount);
/* *bends: C-runtime array. */
int32_t ZB_api_TWSMGetAllBends(int32_t body, int32_t **bends, int32_t *bendCount);
/* notWritten: optional, never written. */
int32_t ZB_api_CheckUnfoldBendChaining(int32_t referenceFace, int32_t bendCount,
                                       const int32_t *bendIds, int32_t *notWritten);
/* faces: the strip of the tab that becomes the bend, folded by the deformed-bend update; a
 * refused or failed call leaves the part as it was. */
int32_t ZB_api_CreateBendFromTab(int32_t body, int32_t tabFace, int32_t faceCount,
                                 const int32_t *faces, double radius, double angle,
                                 double neutralFactor, double thickness, int32_t a, int32_t b);

/* ---- Attribute placement, layers and tags --------------------------------------------- */

/* Faces only, in all three. attribute: optional. */
int32_t ZB_api_PlaceSMFaceAttribute(int32_t face, int32_t *attribute);
int32_t ZB_api_PlaceSMDeformFaceAttribute(int32_t face, int32_t *attribute);
int32_t ZB_api_PlaceSMBendAttribute(int32_t bendFace, int32_t *attribute);
/* The two arrays come without their lengths. result: optional. */
int32_t ZB_api_PlaceSMBendAttrsOnBothLayers(const int32_t *layer1Faces, const int32_t *layer2Faces,
                                            double angle, double neutralFactor, int32_t *result);
int32_t ZB_api_PlaceSMBendAttrsOnBothFaces(int32_t count, const int32_t *layer1Faces,
                                           const int32_t *layer2Faces, double angle,
                                           double neutralFactor);
int32_t ZB_api_PlaceSMFaceAttrsOnBothFaces(int32_t count, const int32_t *layer1Faces,
                                           const int32_t *layer2Faces);
int32_t ZB_api_GetSMLayer(int32_t face, int32_t *layer);
/* layer: 1 or 2, or 0 for a deform face. */
int32_t ZB_api_SetSMLayer(int32_t face, int32_t layer, int32_t writeFlag);
int32_t ZB_api_TWSMSetSMNeutralFactor(int32_t entity, double neutralFactor);
int32_t ZB_api_TWSMGetFABAttributeTag(int32_t entity, int32_t *attribute);
/* The transform in the math library's 4 x 4 form. */
int32_t ZB_api_TWSMGetSMTmat(int32_t entity, double matrix[16]);
int32_t ZB_api_TWSMSetSMTmat(int32_t entity, const double matrix[16]);
int32_t ZB_api_TWSMResetRefoldMatrix(int32_t bendCount, const int32_t *bendIds, double thickness);
/* Not built yet: recognition of common bend regions. */
int32_t ZB_api_GlobalRecognizeCommonBendRegions(int32_t body, int32_t unused);
int32_t ZB_api_MaintainHoleForFlatPattern(int32_t body);
/* Not built yet: registration of part attributes. */
int32_t ZB_api_RegisterPartAttributes(void);

/* ---- Face-and-bend attribute fields --------------------------------------------------- */

int32_t ZB_api_FABAttrSetBendRadius(int32_t entity, double radius);
int32_t ZB_api_FABAttrGetBendRadius(int32_t entity, double *radius);
int32_t ZB_api_FABAttrSetBendAngle(int32_t entity, double angle);
int32_t ZB_api_FABAttrGetBendAngle(int32_t entity, double *angle);
int32_t ZB_api_FABAttrSetProps(int32_t entity, int32_t props);
int32_t ZB_api_FABAttrGetProps(int32_t entity, int32_t *props);
int32_t ZB_api_FABAttrGetId(int32_t entity, ZB_SheetMetalId *id);
int32_t ZB_api_FABAttrSetId(int32_t entity, ZB_SheetMetalId id);
int32_t ZB_api_FABAttrGetFace1Id(int32_t entity, ZB_SheetMetalId *id);
int32_t ZB_api_FABAttrSetFace1Id(int32_t entity, ZB_SheetMetalId id);
int32_t ZB_api_FABAttrGetFace2Id(int32_t entity, ZB_SheetMetalId *id);
int32_t ZB_api_FABAttrSetFace2Id(int32_t entity, ZB_SheetMetalId id);
int32_t ZB_api_FABAttrGetOtherId(int32_t entity, ZB_SheetMetalId *id);
int32_t ZB_api_FABAttrSetOtherId(int32_t entity, ZB_SheetMetalId id);

/* ---- Marker attributes and attribute tests -------------------------------------------- */

int32_t ZB_api_TWSMPostRipReliefAttribute(int32_t face);
int32_t ZB_api_TWSMPostPanelRectReliefAttribute(int32_t face);
int32_t ZB_api_TWSMPostPanelCornerAttribute(int32_t face);
int32_t ZB_api_TWSMPostPanelCornerDoglegAttribute(int32_t face);
int32_t ZB_api_HasSMFaceAttribute(int32_t entity, int32_t *has);
int32_t ZB_api_HasSMDeformFaceAttribute(int32_t entity, uint8_t *has);
int32_t ZB_api_HasSMDeformBendAttribute(int32_t entity, int32_t *has);
int32_t ZB_api_HasSMDeformWebAttribute(int32_t entity, int32_t *has);
int32_t ZB_api_HasRipReliefAttribute(int32_t face, int32_t *has);
int32_t ZB_api_HasPanelRectReliefAttribute(int32_t face, int32_t *has);
int32_t ZB_api_HasPanelCornerAttribute(int32_t face, int32_t *has);
int32_t ZB_api_HasPanelCornerDoglegAttribute(int32_t face, int32_t *has);
/* Not built yet: validation of planar sheet-metal faces. */
int32_t ZB_api_IsValidPlanarSMFace(int32_t face, uint8_t *isValid);
/* Returns the answer itself (1 or 0), not a status. */
int32_t ZB_api_isFaceHavingGraphicBendAttrib(const int32_t *face);

/* ---- Geometry added to an unfold ------------------------------------------------------ */

int32_t ZB_api_AddGeometryToUnfold(int32_t body, double value, const int32_t *entities,
                                   const int32_t *faces, int32_t count);
/* The four arrays are C-runtime memory; intervals hold two doubles per curve. */
int32_t ZB_api_GetAddedUnfoldedGeometry(int32_t body, double value, int32_t **curves,
                                        double **intervals, int32_t **faces,
                                        int32_t **inputFaces, int32_t *count);
int32_t ZB_api_DeleteAddedUnfoldedGeometry(int32_t body);
int32_t ZB_api_SetAddedGeometry(int32_t carrierFace, int32_t sourceEntity, int32_t inputFace,
                                int32_t storedGeometry, const double *interval, int32_t layer);
/* The five arrays are C-runtime memory; intervals hold two doubles per item. */
int32_t ZB_api_GetAddedGeometry(int32_t face, int32_t **sourceEntities, int32_t **inputFaces,
                                int32_t **storedGeometries, double **intervals,
                                int32_t **layers, int32_t *count);

/* ---- History-free bend operations ----------------------------------------------------- */

/* toolkitArray: the toolkit's integer array, owned by the host. */
/* Not built yet: history-free bend editing. */
int32_t ZB_api_TWSTSMBendCPFConstruction(TWSTSMBendCPFData *syncFeatureRecord, int32_t value,
                                         void *toolkitArray);
/* Not built yet: history-free bend editing. */
int32_t ZB_api_TWSTSMRemoveBend(TWSTSMRemoveBendData *request);
/* Not built yet: history-free bend editing. */
int32_t ZB_api_TWSTSMRecreateBend(TWSTSMRecreateBendData *request);

/* ---- Flat-pattern curves, graphic bends, wires and the free exports ------------------- */

/* The flat pattern as plane curves (kernel curves, their intervals, kinds and codes) and the
 * transform placing their plane in model space. It changes the body given: with option 1
 * (make-flat) a folded part is flattened in place; a part that is already unbent is cleaned up
 * in place, losing its bend faces, so that it can no longer be rebent. A host that keeps the
 * folded or unbent part asks on a copy. detailCode: optional. The host sets *count to 0
 * first. The four arrays are C-runtime memory released through
 * ZB_api_free_flat_pattern_curves_memory; the kernel curves and *transform stay with the host. */
int32_t ZB_api_get_flat_pattern_curves(int32_t body, int32_t referenceEdge,
                                       int32_t referenceVertex, int32_t option,
                                       int32_t *detailCode, int32_t **curves, double **intervals,
                                       int32_t **kinds, int32_t **codes, int32_t *count,
                                       int32_t *transform);
int32_t ZB_api_free_flat_pattern_curves_memory(void **curves, void **intervals, void **kinds,
                                               void **codes);
/* *pointCounts and *points are released through ZB_api_freeBendCurvesData. fromOtherLayer:
 * optional. */
int32_t ZB_api_getGraphicBendDataFromFace(const int32_t *face, int32_t useOtherLayer,
                                          int32_t *fromOtherLayer, int32_t *count,
                                          int32_t **pointCounts, double **points);
int32_t ZB_api_freeBendCurvesData(void **pointCounts, void **points);
int32_t ZB_api_FreeTWMemory(void **memory);
int32_t ZB_CreateWireBodyFromGLine(const ZB_GLineRecord *line, int32_t *wireBody);

/* ---- Hot and construction edge geometry ----------------------------------------------- */

/* Not built yet: hot and construction edges. */
int32_t ZB_KrMGetHotEdgeGeometry(int32_t edge, double bendRadius, double thickness,
                                 double neutralFactor, double bendAngle, int32_t i1, int32_t i2,
                                 int32_t i3, double d1, int32_t *wireBody);
/* Not built yet: hot and construction edges. */
int32_t ZB_KrMGetConstructionEdgeGeometry(int32_t edge, double bendRadius, double thickness,
                                          double neutralFactor, double bendAngle, int32_t i1,
                                          int32_t i2, int32_t i3, double d1, int32_t *wireBody);

/* ---- Tabs and flanges ----------------------------------------------------------------- */

/* The profile (a planar sheet body) becomes the part in place: the same tag is the solid tab
 * afterwards. thickness: positive; (x, y, z): along the profile's normal, either sense: the
 * side the material grows to. */
int32_t ZB_api_create_tab(int32_t profile, double x, double y, double z, double thickness,
                          int32_t newPart);
int32_t ZB_api_sec_tab_closed_profile(int32_t *body, int32_t profile, int32_t sketchFace,
                                      double x, double y, double z, double thickness);
int32_t ZB_api_sec_tab_open_profile(int32_t *body, int32_t profile, int32_t sketchFace, double x,
                                    double y, double z, double thickness, int32_t value,
                                    int32_t computeVersion);
/* profileCount: 1. The profile sheet does not survive the call: it becomes the part (value 1, a
 * new part) or is deleted, also when the call fails. syncData: optional; a new record on
 * success, null on failure. */
int32_t ZB_api_createSyncTab(int32_t profileCount, int32_t profile, double x, double y, double z,
                             double thickness, int32_t value, TWSMSyncData **syncData);
/* A flange along params.edge (an edge of the part's side face params.sideFace), from an open
 * wire profile drawn in the flange's plane with its ends on the edge's line; each profile edge
 * needs a segment id (zb_platform.h). The part changes in place under the tag the host holds
 * (params comes by value: nothing is written back into it). params.syncData: optional.
 *   bendAngle: the included angle between base and flange, not the angle bent through: pi/2
 *     is a right-angle flange, 2pi/3 (120 degrees) an obtuse one bent through 60 degrees, and
 *     below pi/2 the flange is acute.
 *   bendRadius: the inner radius (a value not above 1e-8 is built as 2e-6); neutralFactor K:
 *     the bend's flat length is (R + K * T) * (pi - bendAngle).
 *   positionCode: where the flange stands against the edge; measured on a 90 degree flange up
 *     a tab's top edge, drawn 25 high in the side face's plane from the bottom face's plane (T 2,
 *     R 8): the flange is 25 high in each case, and
 *       1  the profile is the flange's outer face: the flange lies inside the part's outline,
 *          its outer face in the side face's plane, the base cut back for the bend;
 *       9  the flange stands outside the outline, its outer face R + T beyond the side face,
 *          and the part keeps all its length, its face running into the bend (the demo's tray);
 *          the profile is moved by f = setback - (T / cos a + T * tan a), a = pi/2 - bendAngle,
 *          along the side face's normal (along the profile's normal, times sin(pi - bendAngle),
 *          for an acute flange). At 90 degrees f = setback - T and the leg is as drawn; an
 *          obtuse flange's leg comes out longer than drawn, by f * -cos(bendAngle): 27.31 for
 *          25 drawn at 120 degrees with R 8 and T 2;
 *       other codes (2, 3): the profile is the flange's inner face, its outer face T beyond the
 *          side face, the base cut back for the bend.
 *   computeVersion: 1 builds the older bend for every position; from 2 on the newer bend and
 *     reliefs, except position 9 (and position 2 with a zero radius), which keep the older.
 *   reliefType: 51, 52 or 53 (51 rectangular, 52 round); extentCode 54, 55 and 142 add end caps;
 *   offsetCode: 44 none, else params.offset along the side face's outward normal (1 reverses). */
int32_t ZB_api_create_flange(TWSMFlangeParams params);

/* ---- Unbend, rebend and flatten ------------------------------------------------------- */

/* Unbend and rebend change the body in place and keep its tag: the bends listed (a bend face of
 * each; the demo passes the outer ones) are laid flat about stationaryFace, which stays
 * where it is. The flat length of a bend is (R + K * T) * (pi - included angle). complete 1
 * also completes the names of the faces made. A rebend takes the bends back. */
int32_t ZB_api_unbend(int32_t body, int32_t stationaryFace, double thickness,
                      const int32_t *bendIds, uint32_t bendCount, int32_t computeVersion,
                      int32_t complete, int32_t optionFlag, int32_t optionValue);
int32_t ZB_api_rebend(const int32_t *bendIds, uint32_t bendCount, int32_t stationaryEntity,
                      double thickness, int32_t body, int32_t computeVersion, int32_t complete,
                      int32_t optionFlag, int32_t optionValue);
/* Flattens the body given in place (the tag stays) into its flat solid, laid on the frame of
 * the reference edge and vertex, then cleans it on the options; no copy is made, so a host that
 * keeps its folded part flattens a copy of its own. The fourth, fifth and last arguments are
 * not read. Treatment types: 39 round, 41 chamfer,
 * 44 none; removeRipRelief and simplify: 26 all, 44 none. */
int32_t ZB_api_FlattenAsSolid(int32_t body, int32_t referenceEdge, int32_t referenceVertex,
                              int32_t unused1, int32_t unused2, int32_t version, int32_t outerType,
                              int32_t innerType, double outerValue, double innerValue,
                              int32_t removeRipRelief, int32_t simplify, double minArcLength,
                              double devTol, int32_t placeFlat, int32_t keepDeformWebHoles,
                              int32_t unused3);

/* ---- Contour flanges and hem ---------------------------------------------------------- */

/* messageId and syncData: optional in all four. */

int32_t ZB_api_base_contour_flange(
    int32_t profile, double thickness, double bendRadius, int32_t extentSide, double x, double y,
    double z, double extentDistance, int32_t extentType, int32_t radiusSide, int32_t bodyOption,
    double neutralFactor, int32_t endExtensionCode, int32_t startEndCode, int32_t endEndCode,
    int32_t unused1, int32_t unused2, int32_t unused3, int32_t unused4, double startEndValue,
    double endEndValue, int32_t endFlag, int32_t computeVersion, int32_t *messageId,
    int32_t syncFlag, TWSMSyncData **syncData);
/* A contour flange from an open profile on one edge of a sheet-metal part; the profile is
 * consumed. Flange types 54, 55, 56, 142; end-extension codes other than 44 are not built yet
 * (900). syncFlag with syncData hands back the history-free data (freed on a failure). */
int32_t ZB_api_secondary_contour_flange(
    int32_t body, int32_t profile, int32_t connectEdge, double thickness, double bendRadius,
    int32_t extentParameter, int32_t extentSide, double x, double y, double z,
    double extentLength, int32_t extentType, int32_t bodyOption, double neutralFactor,
    int32_t reliefType, double reliefWidth, double reliefDepth, int32_t flangeType,
    int32_t endExtensionCode, int32_t startEndCode, int32_t endEndCode, int32_t unused1,
    int32_t unused2, int32_t unused3, int32_t unused4, double startEndValue, double endEndValue,
    int32_t endFlag, int32_t computeVersion, int32_t reliefOption, int32_t *messageId,
    int32_t syncFlag, TWSMSyncData **syncData);
/* One profile run round a chain of edges of a sheet-metal part: a flange on the connect edge
 * (where the profile touches the part) and one on every further chain edge, mitred where the
 * chain turns and square where it runs straight on; the profile is consumed. The host names
 * every chain edge (ZB_api_TokenizeEntities) first; the names are removed afterwards.
 * endExtensionCode: which free chain ends take the start and end codes and values (6 both, 29 the
 * chain start, 30 the chain end, 44 neither). dataModelCode 175 leaves the corners between the
 * flanges open; the codes that close them are not built yet (900). jointRadius: an existing bend at a joint counts when its radius is within 2e-6 of
 * it, or whatever its radius with keepJointBends. 0, or 900 with the part as it was. */
int32_t ZB_api_chained_contour_flange(
    int32_t body, int32_t profile, int32_t connectEdge, const int32_t *chainEdgeIds,
    uint32_t chainEdgeCount, double thickness, double bendRadius, int32_t extentParameter,
    int32_t extentSide, double x, double y, double z, double extentLength, int32_t extentType,
    int32_t bodyOption, double neutralFactor, int32_t reliefType, double reliefWidth,
    double reliefDepth, int32_t flangeType, int32_t endExtensionCode, int32_t startEndCode,
    int32_t endEndCode, int32_t unused1, int32_t unused2, int32_t unused3, int32_t unused4,
    double startEndValue, double endEndValue, int32_t endFlag, int32_t dataModelCode,
    double cornerSize, int32_t computeVersion, int32_t reliefOption, double jointRadius,
    int32_t keepJointBends, int32_t *messageId, int32_t syncFlag, TWSMSyncData **syncData);
/* Folds the edges back onto the part (one edge; a chain needs the chained contour flange):
 * hemType 207 flat, 208 open, 209 S-fold, 210 reverse S-fold, 211 curl, 212 closed loop, 213
 * loop; shape1..shape4 the first length, offset, second length and sweep (a curl's below
 * 2 pi - acos(R / (R + T)), where it would come down onto the part: 900); setbackMode 1 moves
 * the side face back by T + R, 2 by R; endExtensionCode 44 leaves the ends square. syncFlag
 * with syncData hands back the history-free data (freed on a failure). 0, or 900 with the part
 * as it was. */
int32_t ZB_api_CreateHemFlange(int32_t body, const int32_t *edgeIds, uint32_t edgeCount,
                               int32_t hemType, double bendRadius, double shape1, double shape2,
                               double shape3, double shape4, int32_t setbackMode,
                               int32_t reliefType, double reliefWidth, double reliefDepth,
                               int32_t endExtensionCode, double endValue, int32_t bodyOption,
                               double neutralFactor, int32_t computeVersion,
                               int32_t *messageId, int32_t syncFlag, TWSMSyncData **syncData);

/* ---- Inserted bend, jog and break corner ---------------------------------------------- */

/* syncData: optional. */

/* Folds the flat region of the part along the profile's first edge, a line on a layer face:
 * directionCode 7 bends towards (x, y, z), 8 away from it; sideCode 2 keeps the material on the
 * side of profile x direction in place, 1 the other side; positionCode 1 to 5 places the line in
 * the bend zone (3: its middle); bendMode 73 leaves the new bend unfolded; extentCode 10 limits
 * the bend to the profile edge; historyFree with syncData hands back an empty record (freed on a
 * failure). 0, or 900 with the part as it was. */
int32_t ZB_api_insert_bend(int32_t body, int32_t profile, double thickness, double bendRadius,
                           double bendAngle, double x, double y, double z, int32_t directionCode,
                           int32_t sideCode, int32_t positionCode, int32_t reliefType,
                           double reliefWidth, double reliefDepth, int32_t endCapOption,
                           int32_t bendMode, int32_t extentCode, int32_t unused, double neutralFactor,
                           uint8_t extendRelief, uint8_t historyFree, TWSMSyncData **syncData);
/* Jog: the part of the flat region beyond the straight profile line on a layer face is offset
 * by the height along (x, y, z) (directionCode 8 reverses it) with two bends of radius bendRadius
 * and angle bendAngle turning in opposite senses. The arguments are the fields of the host's
 * jog record in its order. offsetCode 99 measures the height without the thickness on a rising
 * jog; sideCode 2 keeps the material on the side of profile x direction in place; positionCode
 * 4, 5 or 9 (5 with the profile moved back first) places the first bend line; extentCode 10
 * limits the bend lines to the profile edge; computeVersion 0 builds the developed jog by
 * extending the cut faces, above 0 by the cut faces' slicing indices. A height too small for the
 * angle reduces the angle until the bends meet (refused history-free). historyFree with syncData
 * hands back an empty record (freed on a failure). 0, or 900 with the part as it was. */
int32_t ZB_api_jog(int32_t body, int32_t profile, double x, double y, double z, double thickness,
                   double bendRadius, double bendAngle, double offset, int32_t offsetCode,
                   int32_t directionCode, int32_t sideCode, int32_t positionCode, int32_t reliefType,
                   double reliefDim1, double reliefDim2, int32_t endCapOption, int32_t extentCode,
                   int32_t unused, uint32_t computeVersion, double neutralFactor,
                   uint8_t extendRelief, uint8_t historyFree, TWSMSyncData **syncData);
/* Break corner: chamfers (type 41, value the chamfer's leg from version 9 on, its setback
 * before) or rounds (type 39, value the radius) the valid corner edges across the thickness;
 * other edges are passed over, as is a corner too flat to chamfer. From version 10 on a corner
 * between a tab and a bend is treated in the flat and the bend folded again; until the refold
 * takes a flat bend carrying such a fill, that answers 900. 0, or 900 with the part as it was. */
int32_t ZB_api_place_brkcnr(int32_t body, const int32_t *cornerIds, uint32_t cornerCount,
                            double value, int32_t type, int32_t version);

/* ---- Close corner --------------------------------------------------------------------- */

/* Closes the corner at each corner edge (ZB_api_FindCornerEdge) in order. closureCode 103, 104 or
 * 105 (versions above 5: 104 plus one bit per edge, the last edge bit 0, a set bit closing with
 * 105); treatmentCode 44, 105, 106, 107 (circle of diameter *treatmentValue), 220, 221 (slot
 * angles), 222 (rectangle sides). *cornerSyncData is made when syncFlag is set; the host frees it
 * with ZBFreeSyncCornerData. treatmentValue and cornerSyncData: optional. 0, or 900 with the body
 * unchanged. */
int32_t ZB_api_close_corner(int32_t body, const int32_t *cornerEdgeIds, uint32_t cornerEdgeCount,
                            int32_t closureCode, double thickness, int32_t treatmentCode,
                            double *treatmentValue, double gap, double overlapRatio,
                            int32_t computeVersion, int32_t reliefOnly, double reliefOffset,
                            int32_t reliefAtCornerVertex, double slotAngle1, double slotAngle2,
                            double rectangleSide1, double rectangleSide2, int32_t syncFlag,
                            TWSMSyncCornerData **cornerSyncData, int32_t useCornerPatch);
/* syncFeatureRecord and relations: the toolkit's records, owned by the host. */
/* Not built yet: closed corners. */
int32_t ZB_api_TWSTSMCloseCornerCPFConstruction(void *syncFeatureRecord, void *relations,
                                                int32_t value);
/* Not built yet: closed corners. */
int32_t ZB_api_TWSTSMRemoveCloseCorner(TWSTSMCornerRemoveRecord *record);
/* Not built yet: closed corners. */
int32_t ZB_api_TWSTSMRecreateCorner(TWSTSMCornerRecreateRecord *record);
/* Not built yet: closed corners. */
int32_t ZB_api_TWSMRemoveClosedCornerAtBends(int32_t cornerEdge, int32_t *first, int32_t *last);
/* A null address or a null record does nothing; the host's pointer is cleared. */
void ZBFreeSyncCornerData(TWSMSyncCornerData **cornerSyncData);

/* ---- Formed features, conversion and rip ---------------------------------------------- */

/* Not built yet: dimples and drawn cutouts. */
int32_t ZB_api_create_DimpleDrawnCutout(int32_t dimple, int32_t body, int32_t profile,
                                        const double direction[3], int32_t profileSide,
                                        double thickness, double depth, int32_t reverse,
                                        double punchRadius, double dieRadius, double taperAngle,
                                        int32_t dimensionSide, double cornerRadius,
                                        int32_t depthReference, int32_t roundsCode,
                                        int32_t treatmentCode, int32_t computeVersion);
/* Not built yet: louvers. */
int32_t ZB_api_place_louver(int32_t body, int32_t wireBody, const double firstPoint[3],
                            const double secondPoint[3], const double direction[3],
                            int32_t louverType, double depth, int32_t depthDirection,
                            double height, int32_t heightDirection, int32_t louverRound,
                            double punchRadius, double dieRadius, double thickness);
/* Not built yet: beads. */
int32_t ZB_api_create_bead(int32_t body, int32_t pathCount, int32_t path,
                           const double direction[3], double thickness, int32_t sectionType,
                           double height, double bottomWidth, double sideAngle,
                           double sectionRadius, int32_t roundsCode, double punchRadius,
                           double dieRadius, int32_t directionCode, int32_t endType,
                           double punchLength, int32_t computeVersion);
/* thickness: optional. */
/* Not built yet: conversion to sheet metal. */
int32_t ZB_api_convert_to_SM(int32_t body, const int32_t *edgeIds, uint32_t edgeCount,
                             int32_t baseFace, double *thickness, int32_t reliefType,
                             double reliefDepth, double reliefWidth, double bendRadius,
                             double neutralFactor, int32_t i1, int32_t i2, int32_t i3,
                             int32_t i4);
/* Not built yet: rips. */
int32_t ZB_api_EdgeRip(int32_t body, const int32_t *edgeIds, uint32_t edgeCount, double gap,
                       int32_t computeVersion, int32_t namingId);
/* *edges: C-runtime array. */
/* Not built yet: gussets. */
int32_t ZB_api_GetGussetStartEdgeCandidates(int32_t entity, int32_t *count, int32_t **edges);
/* Not built yet: gussets. */
int32_t ZB_api_CreateGusset(const TWGussetRequest *request, int32_t value);
/* Not built yet: gussets. */
int32_t ZB_api_GetGussetOriginAndAxis(int32_t body, int32_t entity, double point[3],
                                      double direction[3]);

/* ---- Bend edits and other feature exports --------------------------------------------- */

/* Not built yet: bend radius edits. */
int32_t ZB_api_ResizeBendRadius(int32_t body, const int32_t *bendIds, uint32_t bendCount,
                                double radius, int32_t i1, int32_t i2);
/* out: optional; 1 when a bend is left with no face beyond it. */
int32_t ZB_api_ResizeBendRadius_FixedUnfoldedLength(int32_t body, int32_t i1,
                                                    const int32_t *bendIds, uint32_t bendCount,
                                                    double value, int32_t i2, int32_t *out);
/* The last int seeds the warning slot; warnings are not handed back through this export. */
int32_t ZB_api_DirectAngleEdit(int32_t body, int32_t i1, double d1, double d2,
                               const int32_t *bendIds, uint32_t bendCount, int32_t i2,
                               int32_t i3);
/* The last int seeds the warning slot; warnings are not handed back through this export. */
int32_t ZB_api_ChangeBendAngle(int32_t body, int32_t i1, double d1, double d2,
                               const int32_t *bendIds, uint32_t bendCount, int32_t i2,
                               int32_t i3);
/* Every face of the body keeps only its last face-and-bend attribute. Answers the frame's status;
 * *result (required) is 1 when done, 0 when refused with the body as it was. */
int32_t ZB_api_DeleteMultipleFABAttributes(int32_t body, int32_t *result);
int32_t ZB_api_ComputeAngleFromBend(int32_t bendFace, double *angle);
/* *edges: kernel memory, released with the kernel's free; edges optional (the count alone). */
int32_t ZB_api_GetMoldEdges(int32_t face, int32_t *count, int32_t **edges);
int32_t ZB_api_create_normal_cutout(
    int32_t *body, int32_t profileCount, const int32_t *profiles, const double profilePlane[6],
    int32_t i1, int32_t i2, int32_t fromCount, int32_t toCount, const int32_t *fromEntity,
    const int32_t *toEntity, const double *fromPlane, const double *toPlane, int32_t extentType,
    int32_t i3, double d1, int32_t i4, int32_t i5, double d2, double side1Value,
    int32_t side1Code, double side2Value, int32_t side2Code,
    const TWTreatmentRequest *startTreatment, const TWTreatmentRequest *endTreatment,
    int32_t i6, int32_t i7);
/* status: optional. */
/* Not built yet: lofted flanges. */
int32_t ZB_api_place_loftfl(int32_t *body, int32_t sectionCount,
                            const TWLoftedFlangeSectionRequest *sections, double bendRadius,
                            double thickness, double neutralFactor, int32_t reliefValue,
                            int32_t materialSide, int32_t baseFlange, int32_t withBend,
                            double d1, double d2, int32_t i1, int32_t featureType,
                            int32_t featureId, int32_t *status, int32_t i2,
                            int32_t divisionCount, double divisionValue);

#ifdef __cplusplus
} /* extern "C" */

/* ---- C++ only: exports whose arguments are standard-library or tag-list types --------- */

#include <set>
#include <utility>

class TAG_LIST;

extern "C" {
/* The faces of the two-bend closed corner at the corner edge: kind (1 a relief edge, 0 a concave
 * corner edge), base face, the two outer bends and their flange faces, the faces along each
 * bend's end (added to the two sets), side and outer faces (two each) and corner faces (three).
 * 0, or 900 when the edge is not such a corner edge. Host and library share one standard
 * library. sets, sideFaces, outerFaces and cornerFaces: optional. */
int32_t ZB_api_TWSMFindCloseCornerFaces(int32_t cornerEdge, int32_t *kind, int32_t *baseFace,
                                        int32_t bends[2], int32_t flangeFaces[2],
                                        std::pair<std::set<int32_t>, std::set<int32_t> > *sets,
                                        int32_t *sideFaces, int32_t *outerFaces, int32_t *cornerFaces);
/* The corner edge of the closed corner the faces belong to (0 when there is none). */
int32_t ZB_api_TWSMFindCornerEdgeFromFaces(std::set<int32_t> faces, int32_t *cornerEdge);
}

/* Parent-face temporary attributes: exported under C++ linkage because the reader is
 * overloaded. */
/* Not built yet: lofted flanges. */
int KrMAttachParentFaceTagAsTempAttrib(int face, int parentTag);
/* Not built yet: lofted flanges. */
int KrMGetParentFaceTagFromTempAttrib(int entity, int &parentTag);
/* Not built yet: lofted flanges. */
int KrMGetParentFaceTagFromTempAttrib(int entity, TAG_LIST &parentTags);
/* Not built yet: lofted flanges. */
int KrMCleanUpTempParentFaceAttribs(int part);
#endif

#endif /* TINSMITH_ZB_API_H */
