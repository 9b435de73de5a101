/* Tinsmith exported interface: every function the host calls, with the records it passes.
 * docs/host-guide.md walks through the calls in the order a host makes them.
 *
 * The part. A sheet-metal part is one solid body of kernel faces; the faces of the sheet's two
 * sides are its layers (1 and 2, each face with a twin on the other layer), the faces across
 * the thickness its side faces, and each bend is a pair of cylindrical (or, deformed, general)
 * faces, an outer one of radius R + T and an inner one of radius R. Every layer and bend face
 * carries a face-and-bend attribute: a sheet-metal id, its twin's id, its layer and, on a bend,
 * radius, angle, neutral factor and props (0x4 the outer face, 0x2 the inner, 0x80 unfolded).
 *
 * Angles are in radians. Two conventions, each export keeping the one it was made with:
 *   - the included angle, between the two flats of a bend: pi is flat, pi/2 a right angle, and
 *     a bend that turns the sheet through a leaves the included angle pi - a. Taken by
 *     ZB_api_create_flange (bendAngle), ZB_api_DirectAngleEdit and ZB_api_ChangeBendAngle
 *     (angle), and written by ZB_api_FABAttrSetBendAngle and the bend-attribute placers;
 *   - the turn, the angle the sheet is bent through: 0 is flat. Taken by ZB_api_insert_bend,
 *     ZB_api_jog and ZB_api_CreateBendFromTab (bendAngle, angle); the contour flanges take no
 *     angle, their bends turning as the profile turns.
 * The bend queries report the included angle of every bend, whatever export made it:
 * ZB_api_GetBendParms, ZB_api_FindBendAngle, ZB_api_FABAttrGetBendAngle and
 * ZB_api_ComputeAngleFromBend. A bend that turned 60 degrees reads 2pi/3, folded, unbent or
 * rebent.
 * Radii: every bendRadius (and radius) an export takes is the bend's inner radius R, the
 * radius of its inner face, except ZB_api_CreateBendFromTab, which takes the outer radius
 * R + T. GetBendParms reports the radius of the face asked: R + T on the outer face, R on the
 * inner. Lengths are in the kernel's model units.
 *
 * Statuses. 0 is success and 900 any failure the library detects: bad input, a geometry the
 * feature cannot make, and an export whose feature is not built yet (marked "not built yet"
 * below). The model is then left as it was. Kernel codes and the geometry library's numbers
 * never reach the host, with two exceptions: an export answers the kernel's code (QZ_ERROR_*,
 * a positive value below 900) when the kernel's own session calls around it (error handler,
 * argument checking) fail, and ZB_CreateWireBodyFromGLine passes on the kernel's code of the
 * line or wire it could not make. Three exports answer otherwise, as their comments say:
 * ZB_api_getFeatureAlgorithmVersion (-1 for a null out), ZB_api_isFaceHavingGraphicBendAttrib
 * (the answer itself) and ZB_api_DeleteMultipleFABAttributes (its answer in *result).
 *
 * Conventions shared by all exports:
 *   - kernel tags and plain integers are int32_t, reals are double, byte outs hold 0 or 1;
 *   - every out pointer is required unless its export's comment calls it optional: a null
 *     required one answers 900 before any work is done (ZB_api_getFeatureAlgorithmVersion
 *     answers -1, as its comment says);
 *   - an export that fails leaves the model as it was: no entity, attribute or change it made
 *     survives, in the part or outside it;
 *   - an identifier array is a pointer followed by its uint32_t count, and a count of 0 fails;
 *     the older exports that count with an int32_t say so (ZB_api_TokenizeEntities,
 *     ZB_api_CheckUnfoldBendChaining, the attribute pairers, ZB_api_FindValidFlangeEdge);
 *   - arrays handed back are C-runtime memory, the host's to release through
 *     ZB_api_FreeTWMemory or the matching free export, unless a comment names the kernel's
 *     allocator (QZ_MEMORY_free); kernel entities handed back (wire bodies, curves,
 *     transforms) are the host's to delete;
 *   - a TWSMSyncData handed back belongs to the host, which releases it through
 *     ZBFreeSyncData of tinsmith/zb_platform.h; a TWSMSyncCornerData through
 *     ZBFreeSyncCornerData;
 *   - the library prints nothing on standard output; its rare failure messages go to
 *     standard error.
 *
 * Profiles and segment ids. A profile whose edges become faces of the part (the wire of a
 * flange or a contour flange) carries a segment id on each edge, set through ZB_SetSegmentId
 * of tinsmith/zb_platform.h: the faces swept from an edge are named after it. Name every edge
 * of such a profile. ZB_api_create_flange (compute version 1 on) and the secondary and
 * chained contour flanges (version 2 on) refuse a profile whose end edges are unnamed (900);
 * ZB_api_base_contour_flange names the unnamed edges of its profile itself, 1, 2, ... from
 * the profile's start. The profiles of the tabs, insert bend, jog and normal cutout are lines
 * or regions the feature cuts or extrudes: they need no segment ids, the exports name the
 * faces they make themselves.
 *
 * Bodies. Most feature exports change the part body they are given in place and keep its
 * tag; where a tag may change the body is passed by address (int32_t *body) and the export
 * writes the tag to read afterwards. The tab makes the profile sheet itself the part.
 * ZB_api_get_flat_pattern_curves (with make-flat) and ZB_api_FlattenAsSolid also change the
 * body given: they leave it flat; no export hands back a flattened copy. Faces keep their tags
 * through a feature where they survive; ZB_api_unbend and ZB_api_rebend replace the bend faces
 * they are given (ask ZB_api_TWSMGetAllBends again afterwards).
 *
 * computeVersion selects the variant of a feature's algorithm. A host records the version a
 * feature was first built with and passes that same version on every rebuild, so that old
 * models rebuild as they were made; new features take the newest: 7 for flanges, 4 for unbend
 * and rebend (the demo's versions). Each export's comment names the versions whose results
 * differ.
 *
 * The header is valid C99 and C++. Exports whose arguments are C++ types (ordered integer
 * sets, tag lists, references) are declared for C++ callers only.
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

/* The removal of a bend without history (ZB_api_TWSTSMRemoveBend). */
struct TWSTSMRemoveBendData {
    int32_t sheetBody;      /* out, written on success: the sheet holding copies of the bend's
                             * faces, their bend attributes naming the cut faces */
    int32_t sheetPartition; /* the partition the sheet is moved into */
    int32_t unused[6];      /* not read */
    int32_t body;           /* the part body (required) */
    int32_t operation;      /* the toolkit operation of the edit, also the interaction (required) */
    int32_t feature;        /* the toolkit feature of the bend (required) */
    int32_t mappingData;    /* the toolkit mapping data that receives the (plane, cut face) entries */
};
ZB_API_STATIC_ASSERT(offsetof(TWSTSMRemoveBendData, sheetPartition) == 4, remove_bend_partition_at_4);
ZB_API_STATIC_ASSERT(offsetof(TWSTSMRemoveBendData, body) == 32, remove_bend_body_at_32);
ZB_API_STATIC_ASSERT(offsetof(TWSTSMRemoveBendData, operation) == 36, remove_bend_operation_at_36);
ZB_API_STATIC_ASSERT(offsetof(TWSTSMRemoveBendData, feature) == 40, remove_bend_feature_at_40);
ZB_API_STATIC_ASSERT(offsetof(TWSTSMRemoveBendData, mappingData) == 44, remove_bend_mapping_at_44);

/* The closed corner of the history-free corner operations: a toolkit feature of the part whose
 * topologies are the corner's faces and whose unders hold its bends
 * (ZB_api_TWSTSMCloseCornerCPFConstruction's syncFeatureRecord). */
typedef struct TWSTSMCornerFeatureRecord {
    int32_t body;        /* the working body (required) */
    int32_t feature;     /* the toolkit feature of the corner (required) */
    int32_t interaction; /* the toolkit interaction (an operation) holding the feature (required) */
} TWSTSMCornerFeatureRecord;

/* The removal of a closed corner without history (ZB_api_TWSTSMRemoveCloseCorner). */
struct TWSTSMCornerRemoveRecord {
    int32_t sheetBody;   /* out, written on success: the sheet copy of the corner's faces, its
                          * bends and their neighbours */
    int32_t partition;   /* the working partition the sheet is moved into */
    int32_t body;        /* the working body (required) */
    int32_t feature;     /* the toolkit feature of the corner (required) */
    int32_t interaction; /* the toolkit interaction holding the feature (required) */
    int32_t mappingData; /* the toolkit mapping data that receives (connector plane, bend)
                          * entries; 0: none */
};
ZB_API_STATIC_ASSERT(offsetof(TWSTSMCornerRemoveRecord, partition) == 4, remove_corner_partition_at_4);
ZB_API_STATIC_ASSERT(offsetof(TWSTSMCornerRemoveRecord, body) == 8, remove_corner_body_at_8);
ZB_API_STATIC_ASSERT(offsetof(TWSTSMCornerRemoveRecord, feature) == 12, remove_corner_feature_at_12);
ZB_API_STATIC_ASSERT(offsetof(TWSTSMCornerRemoveRecord, interaction) == 16, remove_corner_interaction_at_16);
ZB_API_STATIC_ASSERT(offsetof(TWSTSMCornerRemoveRecord, mappingData) == 20, remove_corner_mapping_at_20);

/* The constraint request of the history-free bend edit (ZB_api_TWSTSMBendCPFConstruction). */
struct TWSTSMBendCPFData {
    int32_t unused0[2];        /* not read */
    int32_t hasNeutralFactor;  /* non-zero: neutralFactor and radiusRelation are given */
    int32_t unused1;           /* not read */
    double neutralFactor;      /* the bend's new neutral factor */
    int32_t fullLength;        /* non-zero: full-length constraints for every bend */
    int32_t radiusRelation;    /* the host's radius relation (read with hasNeutralFactor) */
    int32_t context;           /* must not be 0 */
    int32_t interaction;       /* the toolkit interaction (an operation: its type is read) */
    int32_t feature;           /* the toolkit feature holding the bends */
};
ZB_API_STATIC_ASSERT(offsetof(TWSTSMBendCPFData, hasNeutralFactor) == 8, bend_cpf_flag_at_8);
ZB_API_STATIC_ASSERT(offsetof(TWSTSMBendCPFData, neutralFactor) == 16, bend_cpf_factor_at_16);
ZB_API_STATIC_ASSERT(offsetof(TWSTSMBendCPFData, fullLength) == 24, bend_cpf_full_length_at_24);
ZB_API_STATIC_ASSERT(offsetof(TWSTSMBendCPFData, radiusRelation) == 28, bend_cpf_radius_at_28);
ZB_API_STATIC_ASSERT(offsetof(TWSTSMBendCPFData, context) == 32, bend_cpf_context_at_32);
ZB_API_STATIC_ASSERT(offsetof(TWSTSMBendCPFData, interaction) == 36, bend_cpf_interaction_at_36);
ZB_API_STATIC_ASSERT(offsetof(TWSTSMBendCPFData, feature) == 40, bend_cpf_feature_at_40);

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
    int32_t shape; /* code: 4 takes formedRadius (0: sharp), 3 a full round */
    double formedRadius;
    int32_t roundType; /* code: 5 takes both round radii, 0 none */
    double roundRadius1;
    double roundRadius2;
    int32_t patternType; /* code: 0 one gusset at offset, 6 fit, 7 count and spacing, 8 fill;
                          * 44 means no pattern and no offset */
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

/* *isThicknessEdge: 1 when the edge has exactly two faces of which exactly one carries a
 * face-and-bend attribute (where a layer or bend face meets a side face across the
 * thickness), else 0. 900 for edge 0. */
int32_t ZB_api_isThicknessEdge(int32_t edge, int32_t *isThicknessEdge);
/* The faces of the edge that carry no face-and-bend attribute (side faces across the
 * thickness): *face1 and *face2 are set to 0 first and each is written when found. 900 for
 * edge 0 or a failed query. */
int32_t ZB_api_getThicknessFacesOfEdge(int32_t edge, int32_t *face1, int32_t *face2);
/* *otherEdge: the edge's counterpart on the other layer. 900 when there is none. */
int32_t ZB_api_getOtherNonThicknessEdge(int32_t edge, int32_t *otherEdge);
/* *otherFace: the layer face's twin on the other layer (0 first). 900 when there is none. */
int32_t ZB_api_getOtherNonThicknessFace(int32_t face, int32_t *otherFace);
/* (*x, *y, *z): the unit normal of the planar face as the face is oriented (out of the
 * solid). 900 for a face that is not planar. */
int32_t ZB_api_getNormalToFace(int32_t face, double *x, double *y, double *z);
/* *isOpen: 1 when wireBody is one open chain of edges. end1 and end2: optional, its two
 * free end vertices, written only when both are given. 900 for a body that is no wire. */
int32_t ZB_api_isWireOpen(int32_t wireBody, int32_t *isOpen, int32_t *end1, int32_t *end2);
/* *isSheetMetal: 1 when the body carries the sheet-metal part attribute, else 0; never 900
 * for a body that is not one. */
int32_t ZB_api_isSheetMetalPart(int32_t body, uint8_t *isSheetMetal);
/* *thickness: the sheet thickness the part attribute records. 900 for a body without one. */
int32_t ZB_api_getPartThickness(int32_t body, double *thickness);
/* *version: the compute version the feature that made the entity was built with.
 * Other statuses: -1 for a null version (the one export that answers so). */
int32_t ZB_api_getFeatureAlgorithmVersion(int32_t entity, int32_t *version);
/* *version: the compute version of the feature with the host's featureId; -1 for a null
 * version, as above. */
int32_t ZB_api_getFeatureAlgorithmVersionFromFeatureId(int32_t featureId, int32_t *version);
/* The edge of the body a secondary contour flange's profile (an open wire) attaches to: the
 * edge through the profile's start vertex on which the flange can be built, the profile's
 * plane normal being direction (three doubles, any length); the New form with reverse 1 takes
 * the profile's other end. connectEdge: required in both (900 without it). 0 with no edge
 * written when body or profile is 0. */
int32_t ZB_api_getValidContourFlangeConnectEdge(int32_t body, int32_t profile,
                                                const double direction[3], int32_t *connectEdge);
int32_t ZB_api_getValidContourFlangeConnectEdgeNew(int32_t body, int32_t profile,
                                                   const double direction[3], int32_t reverse,
                                                   int32_t *connectEdge);
/* Marks the start and end vertices of an open profile wire (the free ends of its first and
 * last edges; a one-edge profile's by its curve's sense) for the contour flange that follows.
 * 900 for a profile that is not an open wire. */
int32_t ZB_api_AttributeProfileStartEndVertices(int32_t profile);
/* Names entities for the chained contour flange: each of the count entities (count is an
 * int32_t here, unlike the uint32_t identifier counts; 0 or less does nothing and answers 0)
 * loses the token it carried and, unless it equals skipEntity (0 skips none), carries
 * {entity, tokens[i]} afterwards. tokens: count host values, one per entity. 900 when an
 * entity cannot carry the token; the tokens placed before stay. */
int32_t ZB_api_TokenizeEntities(const int32_t *entities, int32_t count, const int32_t *tokens,
                                int32_t skipEntity);
/* Marks the start of the bead path wireBody for ZB_api_create_bead: the free end of its start
 * segment (the edge with startSegmentId) and that edge; an open path must also hold its end
 * segment (endSegmentId). A one-edge path may carry one id for both. scratchCount: unused
 * (sizes scratch space only). 900 when a segment is missing or the wire has no edges. */
int32_t ZB_api_BeadPostProcessWire(int32_t wireBody, uint32_t scratchCount,
                                   int32_t startSegmentId, int32_t endSegmentId);
/* *isBend: non-zero when the entity (a face) carries a bend attribute, else 0; never 900 for
 * an entity that does not. */
int32_t ZB_api_isBendEntity(int32_t entity, int32_t *isBend);
/* *isUnfolded: 1 when the bend face's bend is unbent (flat), else 0. 900 for a face without a
 * bend attribute. */
int32_t ZB_api_isBendUnfolded(int32_t bend, int32_t *isUnfolded);
/* The recorded values of the bend face: *radius the radius of this face (R + T on the outer
 * face, R on the inner), *neutralFactor, *angle the included angle (radians; see the angle
 * paragraph at the top), props (optional) the face's props (0x4 outer, 0x2 inner, 0x80
 * unfolded) and extra (optional) the attribute's kind. 900 for bend 0 or a face without a bend
 * attribute. */
int32_t ZB_api_GetBendParms(int32_t bend, double *radius, double *neutralFactor, double *angle,
                            int32_t *props, int32_t *extra);
/* *angle: the included angle of the bend face (radians), as recorded; a bend recorded without
 * one is measured on its cylinder and the measure recorded. 900 for a face without a bend
 * attribute. */
int32_t ZB_api_FindBendAngle(int32_t bend, double *angle);
/* *face: the layer face next to the bend on referenceFace's side (the reference face itself
 * when it touches the bend). 900 when there is none. */
int32_t ZB_api_FindNeighbourRefFaceForBend(int32_t referenceFace, int32_t bend, int32_t *face);
/* bends: the two bends whose ends meet at cornerEdge. 900 when there are not two. */
int32_t ZB_api_FindBendsFromCornerEdge(int32_t cornerEdge, int32_t bends[2]);
/* bends: the two bends whose ends meet at cornerEdge, as ZB_api_FindBendsFromCornerEdge; face
 * and vertex (optional): the corner's base face and the corner edge's vertex on it. */
int32_t ZB_api_TWSMFindBendsFromCornerEdge2New(int32_t cornerEdge, int32_t bends[2],
                                               int32_t *face, int32_t *vertex);
/* *cornerEdge: the corner edge between the two flange faces (faces[0], faces[1]), of a two-bend
 * corner, or a three-bend corner with threeBendCorner non-zero. *edges: a C-runtime array of
 * *edgeCount tags, the edges that make up the corner; edges and edgeCount optional (both or
 * neither). 900 when the faces make no such corner. */
int32_t ZB_api_FindCornerEdge(const int32_t faces[2], int32_t threeBendCorner,
                              int32_t *cornerEdge, int32_t **edges, int32_t *edgeCount);
/* *edge: the edge of the body a flange can be built on along the line from (x1, y1, z1) to
 * (x2, y2, z2), the flange's plane normal being (vx, vy, vz), among the edges of the
 * faceCount faces (an int32_t count; 0 gives no candidates). *edge is set to 0 first; 900 when
 * the query fails (*edge then holds what it had found, 0 for nothing). */
int32_t ZB_api_FindValidFlangeEdge(int32_t body, const int32_t *faces, int32_t faceCount,
                                   double x1, double y1, double z1, double x2, double y2,
                                   double z2, double vx, double vy, double vz, int32_t *edge);
/* *edge: the body's first edge whose segment id is segmentId, 0 when none (status 0). 900 when
 * the body's edges cannot be asked. */
int32_t ZB_api_FindEdgeWithThisSegId(int32_t body, int32_t segmentId, int32_t *edge);
/* *answer 1 when the edge can take a corner break: a straight, sharp edge of a sheet-metal part on
 * no layer face, between two side faces that are no bends; else 0. 900 for a null answer or an
 * edge whose faces cannot be asked. */
int32_t ZB_api_IsEdgeValidForBreak(int32_t edge, int32_t *answer);
/* *convexity: 1 smooth, 2 convex, 3 concave, 0 another kind. 900, *convexity not written, for
 * an edge without exactly two faces or one whose faces give no nearest point for its middle. */
int32_t ZB_api_FindEdgeConvexity(int32_t edge, int32_t *convexity);
/* *isLinear: 1 when the edge's curve is a straight line, else 0. 900 for edge 0. */
int32_t ZB_api_IsLinearEdge(int32_t edge, int32_t *isLinear);
/* *radius: the radius recorded on the face's face-and-bend attribute; for a face without one,
 * the radius of its cylinder, or 0 for a face on another surface. 900 for a tag that is no live
 * face. */
int32_t ZB_api_TWSMFABGetRadius(int32_t face, double *radius);
/* *otherFace: the face of the body's other layer facing the layer face across the sheet.
 * thickness (optional): the distance between them; found (optional): 1. 900 when there is
 * none. */
int32_t ZB_api_TWSMPickOtherLayerFaceNew(int32_t body, int32_t face, int32_t *otherFace,
                                         double *thickness, int32_t *found);
/* *otherEdge: ripEdge's counterpart on the other layer; found (optional): 1. 900 when
 * there is none. */
int32_t ZB_api_TWSMFindCorrespondingRipEdgeOnOtherLayer(int32_t ripEdge, int32_t *otherEdge,
                                                        int32_t *found);
/* *otherFace: the layer face's twin on the other layer. 900 when it cannot be found. */
int32_t ZB_api_TWSMFindCorrespondingFaceOnOtherLayer(int32_t face, int32_t *otherFace);
/* The faces and edges of a body that are not yet sheet metal: *faces (*faceCount tags) and
 * *edges (*edgeCount tags), C-runtime arrays. */
int32_t ZB_api_FindUnknownFaceList(int32_t body, int32_t **faces, int32_t **edges,
                                   int32_t *faceCount, int32_t *edgeCount);
/* Every face of the body that carries a bend (or deformed-bend) attribute: the faces of both
 * layers, an outer and an inner face per bend (more where a bend face is split), in the
 * body's face order. *bends: a C-runtime array of *bendCount tags, null when there are none;
 * the host frees it with ZB_api_FreeTWMemory. A bend's outer face is the one whose props
 * (ZB_api_GetBendParms) hold 0x4. After ZB_api_unbend or ZB_api_rebend ask again: both replace
 * the bend faces. 900 when the body's faces cannot be asked. */
int32_t ZB_api_TWSMGetAllBends(int32_t body, int32_t **bends, int32_t *bendCount);
/* Checks that the bendCount bends bendIds (an int32_t count) chain to referenceFace through the
 * part: 0, or 900 when one does not. notWritten: unused, never written. */
int32_t ZB_api_CheckUnfoldBendChaining(int32_t referenceFace, int32_t bendCount,
                                       const int32_t *bendIds, int32_t *notWritten);
/* A bend made from a flat strip of a tab of the part body (a tab made by ZB_api_create_tab
 * whose strip was marked by imprinting its top and bottom faces): the faceCount strip faces (faces,
 * lying flat in the tab next to the layer face tabFace, across the strip from the web that
 * moves) become a bend of outer radius radius (R + T, at least 2e-6 above thickness) that turns
 * the web through angle (the turn, radians, at least 2e-3: a smaller turn could not be laid
 * flat); thickness the part's (900 when more than 1e-8 off it). neutralFactor is replaced by the
 * one the strip's width gives when the strip has a measurable width (width = (R + neutralFactor * T) *
 * angle, R the inner radius). namingId: passed to the bend update as its naming argument;
 * unused: not read. The part changes in place; a refused or failed call leaves it as it was
 * (900). The bend reports its included angle, pi - angle. */
int32_t ZB_api_CreateBendFromTab(int32_t body, int32_t tabFace, int32_t faceCount,
                                 const int32_t *faces, double radius, double angle,
                                 double neutralFactor, double thickness, int32_t namingId,
                                 int32_t unused);

/* ---- Attribute placement, layers and tags --------------------------------------------- */

/* The three placers put a new face-and-bend attribute of their kind (a layer face's, a
 * deformed face's, a bend face's) on the face (bendFace), which must be a face, and hand back
 * its tag.
 * attribute: optional, the new attribute's tag. 900 when it cannot be placed. */
int32_t ZB_api_PlaceSMFaceAttribute(int32_t face, int32_t *attribute);
int32_t ZB_api_PlaceSMDeformFaceAttribute(int32_t face, int32_t *attribute);
int32_t ZB_api_PlaceSMBendAttribute(int32_t bendFace, int32_t *attribute);
/* Always 900, changing nothing: the two face arrays come without their lengths, so no face can
 * be read safely. layer1Faces, layer2Faces, angle, neutralFactor and result are unused; a host
 * pairs bend faces with ZB_api_PlaceSMBendAttrsOnBothFaces. */
int32_t ZB_api_PlaceSMBendAttrsOnBothLayers(const int32_t *layer1Faces, const int32_t *layer2Faces,
                                            double angle, double neutralFactor, int32_t *result);
/* Pairs count faces of layer 1 (layer1Faces) with their twins (layer2Faces, same order; count
 * an int32_t, 0 or less fails): bend attributes with angle (the included angle, radians) and
 * neutralFactor, each face naming the other as its twin; the Faces form places face
 * attributes. 900 for a count of 0 or a face that cannot take one. */
int32_t ZB_api_PlaceSMBendAttrsOnBothFaces(int32_t count, const int32_t *layer1Faces,
                                           const int32_t *layer2Faces, double angle,
                                           double neutralFactor);
int32_t ZB_api_PlaceSMFaceAttrsOnBothFaces(int32_t count, const int32_t *layer1Faces,
                                           const int32_t *layer2Faces);
/* *layer: the layer recorded on the face's attribute (1 or 2, 0 for a deformed face). 900 for
 * a face without one. */
int32_t ZB_api_GetSMLayer(int32_t face, int32_t *layer);
/* Records the layer on the face's attribute: layer 1 or 2, or 0 for a deformed face; writeFlag:
 * passed to the attribute's setter (1 writes). 900 for another layer or a tag that is no
 * face. */
int32_t ZB_api_SetSMLayer(int32_t face, int32_t layer, int32_t writeFlag);
/* Records neutralFactor (0 to 1) on the entity's bend attribute. 900 for entity 0. */
int32_t ZB_api_TWSMSetSMNeutralFactor(int32_t entity, double neutralFactor);
/* *attribute: the tag of the face-and-bend attribute the entity (a face) carries, whatever its
 * kind. 900 when it carries none. */
int32_t ZB_api_TWSMGetFABAttributeTag(int32_t entity, int32_t *attribute);
/* The unfold transform recorded on the entity's (a layer face's) attribute, in the math
 * library's 4 x 4 form: Get writes matrix, Set records it (a matrix that is no rigid transform
 * answers 900). 900 when the entity carries no transform. */
int32_t ZB_api_TWSMGetSMTmat(int32_t entity, double matrix[16]);
int32_t ZB_api_TWSMSetSMTmat(int32_t entity, const double matrix[16]);
/* Resets the refold transforms of what lies beyond the first of the bendCount bends (bendIds,
 * an int32_t count) on its Face2 side, for the sheet's thickness. 900 for a count of 0 or no
 * bendIds. */
int32_t ZB_api_TWSMResetRefoldMatrix(int32_t bendCount, const int32_t *bendIds, double thickness);
/* Finds the bends of the body that share one bend region. unused: not read. */
int32_t ZB_api_GlobalRecognizeCommonBendRegions(int32_t body, int32_t unused);
/* Marks the body's holes so that the flat pattern keeps them. 900 when a hole cannot be
 * marked. */
int32_t ZB_api_MaintainHoleForFlatPattern(int32_t body);
/* Registers the part attributes with the kernel (no arguments). */
int32_t ZB_api_RegisterPartAttributes(void);

/* ---- Face-and-bend attribute fields --------------------------------------------------- */

/* Read and write one field of the face-and-bend attribute that entity (a face, not an
 * attribute tag) carries: the radius (radius, of this face: R + T outer, R inner), the angle
 * (angle, the included angle in radians) and the props (props: 0x4 outer, 0x2 inner, 0x80
 * unfolded) of a bend attribute; the ids (id: its own, Face1's and Face2's, the flats on each
 * side, and its twin's OtherId) of an attribute of any kind. A getter writes its out only
 * when the face carries such an attribute; a setter writes nothing on a face without one;
 * neither reports it (status 0). 900 for a null out, or a radius or angle that is not a
 * finite length or angle. */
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

/* Put a marker on the face: a rip relief's, a panel's rectangular relief's, a panel corner's,
 * a panel corner dogleg's. Always 0; a marker that cannot be placed is not reported. */
int32_t ZB_api_TWSMPostRipReliefAttribute(int32_t face);
int32_t ZB_api_TWSMPostPanelRectReliefAttribute(int32_t face);
int32_t ZB_api_TWSMPostPanelCornerAttribute(int32_t face);
int32_t ZB_api_TWSMPostPanelCornerDoglegAttribute(int32_t face);
/* *has: non-zero when the entity (a face) carries the attribute asked: a layer face's, a
 * deformed face's (a byte, 1 or 0), a deformed bend's, a deformed web's face-and-bend
 * attribute, or the marker of a rip relief, panel rectangular relief, panel corner or panel
 * corner dogleg (face). Status 0 whatever the answer. */
int32_t ZB_api_HasSMFaceAttribute(int32_t entity, int32_t *has);
int32_t ZB_api_HasSMDeformFaceAttribute(int32_t entity, uint8_t *has);
int32_t ZB_api_HasSMDeformBendAttribute(int32_t entity, int32_t *has);
int32_t ZB_api_HasSMDeformWebAttribute(int32_t entity, int32_t *has);
int32_t ZB_api_HasRipReliefAttribute(int32_t face, int32_t *has);
int32_t ZB_api_HasPanelRectReliefAttribute(int32_t face, int32_t *has);
int32_t ZB_api_HasPanelCornerAttribute(int32_t face, int32_t *has);
int32_t ZB_api_HasPanelCornerDoglegAttribute(int32_t face, int32_t *has);
/* *isValid: 1 when the face is a planar sheet-metal face the features can build on. */
int32_t ZB_api_IsValidPlanarSMFace(int32_t face, uint8_t *isValid);
/* Returns the answer itself, not a status: 1 when *face is a live entity carrying a graphic
 * bend attribute, else 0 (also for a null face). */
int32_t ZB_api_isFaceHavingGraphicBendAttrib(const int32_t *face);

/* ---- Geometry added to an unfold ------------------------------------------------------ */

/* Host geometry carried through unbend and rebend: each of the count entities (curves, points
 * or transforms, an int32_t count) is stored on the faces of the body it lies on within
 * tolerance (model units), faces[i] naming the face the host drew entities[i] on. The host's
 * entities are left as they are; the records name the host's entity as their source (a trimmed
 * curve, not its basis). 900 for a body or face that is not live or an entity that is no
 * point, curve or transform. */
int32_t ZB_api_AddGeometryToUnfold(int32_t body, double tolerance, const int32_t *entities,
                                   const int32_t *faces, int32_t count);
/* The geometry added to the body, one item per entity the host added, in the body's present
 * state: *curves (curves, points and transforms alike: new kernel entities, the host's to
 * delete), *intervals (two doubles per item), *faces (the face carrying it now) and
 * *inputFaces (the face the host named), *count items; tolerance closes the gaps between the
 * pieces of a curve. The four arrays are C-runtime memory (ZB_api_FreeTWMemory), null with
 * *count 0 when there is none. */
int32_t ZB_api_GetAddedUnfoldedGeometry(int32_t body, double tolerance, int32_t **curves,
                                        double **intervals, int32_t **faces,
                                        int32_t **inputFaces, int32_t *count);
/* Removes the added geometry from every face of the body. */
int32_t ZB_api_DeleteAddedUnfoldedGeometry(int32_t body);
/* One stored piece of added geometry on carrierFace: the host's sourceEntity, the face it was
 * drawn on (inputFace), the geometry kept (storedGeometry), its interval (two doubles, optional)
 * and layer (0, 1 or 2). Set records one (carrier and input faces live faces, the source a live
 * point, curve or transform, the stored geometry of the same kind and, for a curve, an
 * increasing interval within its parameter range); Get hands back the face's pieces: the five
 * arrays (*sourceEntities, *inputFaces, *storedGeometries, *intervals with two doubles per item,
 * *layers) are C-runtime memory of *count items. */
int32_t ZB_api_SetAddedGeometry(int32_t carrierFace, int32_t sourceEntity, int32_t inputFace,
                                int32_t storedGeometry, const double *interval, int32_t layer);
int32_t ZB_api_GetAddedGeometry(int32_t face, int32_t **sourceEntities, int32_t **inputFaces,
                                int32_t **storedGeometries, double **intervals,
                                int32_t **layers, int32_t *count);

/* ---- History-free bend operations ----------------------------------------------------- */

/* The relations that keep each outer bend of the request's feature a bend (radius, tangency to
 * its flanges, full length, contour-flange corners, reliefs), anchored on connector geometry the
 * library attaches to the part. syncFeatureRecord: the request; value: not read; toolkitArray:
 * the host's GRL::Array<int> that receives the relations. This form cannot hand back the linear
 * equations between relation values: a host that needs them calls the C++ form below. 0; 900
 * for an incomplete request, a null array or a failed builder. */
int32_t ZB_api_TWSTSMBendCPFConstruction(TWSTSMBendCPFData *syncFeatureRecord, int32_t value,
                                         void *toolkitArray);
/* Removes the bend of the request's feature: the part keeps two flanges ending in cut faces laid
 * on the bend's connector planes, and the request's sheetBody gets the cached sheet of the bend.
 * 0; 900 for a request without body, operation or feature, a feature that is not the operation's
 * or whose faces are not the body's, or a failed cut, with the part and the toolkit as they
 * were. */
int32_t ZB_api_TWSTSMRemoveBend(TWSTSMRemoveBendData *request);
/* Puts the bend that ZB_api_TWSTSMRemoveBend took out back between its flanges, from the cached
 * sheet it handed back (the record's fields: the C++ part of this header). 0; 900 for a null
 * request, a sheet that is not one the removal made from this part, a relief change other than
 * kind 51, 52 or 53 with two finite sizes, or a failed rebuild, with the part as it was. */
int32_t ZB_api_TWSTSMRecreateBend(TWSTSMRecreateBendData *request);

/* ---- Flat-pattern curves, graphic bends, wires and the free exports ------------------- */

/* The flat pattern as plane curves and the transform placing their plane in model space, laid
 * on the frame of referenceEdge (an edge of a layer face) and referenceVertex (one of its
 * vertices). It changes the body given: with option 1 (make-flat) a folded part is flattened in
 * place; a part that is already unbent is cleaned up in place, losing its bend faces, so that
 * it can no longer be rebent. A host that keeps the folded or unbent part asks on a copy.
 * detailCode: optional, the flat pattern's detail code. The host sets *count to 0 first; per
 * curve: (*curves)[i] a new kernel curve, (*intervals)[2i..2i+1] its interval, (*kinds)[i] 9
 * visible, 10 hidden, 18 bend centre line, (*codes)[i] the flat pattern's code of its origin.
 * The four arrays are C-runtime memory released through
 * ZB_api_free_flat_pattern_curves_memory; the kernel curves and *transform (a new kernel
 * transform) stay with the host. option: 0 or 1; referenceVertex: required (900 without it). */
int32_t ZB_api_get_flat_pattern_curves(int32_t body, int32_t referenceEdge,
                                       int32_t referenceVertex, int32_t option,
                                       int32_t *detailCode, int32_t **curves, double **intervals,
                                       int32_t **kinds, int32_t **codes, int32_t *count,
                                       int32_t *transform);
/* Releases the four arrays of ZB_api_get_flat_pattern_curves (curves, intervals, kinds, codes,
 * each the address of the host's pointer) and clears the pointers; a null address or pointer
 * is passed over. */
int32_t ZB_api_free_flat_pattern_curves_memory(void **curves, void **intervals, void **kinds,
                                               void **codes);
/* The graphic bend lines of the face *face (of its twin on the other layer when it has none and
 * useOtherLayer is set) as polylines clipped to the face: *count polylines, (*pointCounts)[i]
 * points each, *points three doubles per point, all polylines in turn; both released through
 * ZB_api_freeBendCurvesData. fromOtherLayer: optional, 1 when the twin's lines were taken. A
 * face without lines gives *count 0 and status 0. The model is left as it was. */
int32_t ZB_api_getGraphicBendDataFromFace(const int32_t *face, int32_t useOtherLayer,
                                          int32_t *fromOtherLayer, int32_t *count,
                                          int32_t **pointCounts, double **points);
/* Releases the two arrays (pointCounts, points: the addresses of the host's pointers) and clears
 * the pointers; a null address or pointer is passed over. */
int32_t ZB_api_freeBendCurvesData(void **pointCounts, void **points);
/* Releases a C-runtime array an export handed back and clears the host's pointer: memory is
 * the address of that pointer; a null address or a null pointer does nothing. Always 0. */
int32_t ZB_api_FreeTWMemory(void **memory);
/* A wire body of one straight edge from the line record (root point, direction and the
 * parameters along it, scaled by the direction's length). *wireBody: the new wire, the host's
 * to delete; 0 on a failure. 900 for a null or infinite record or a zero direction. Other
 * statuses: the kernel's code when the line or wire cannot be made. */
int32_t ZB_CreateWireBodyFromGLine(const ZB_GLineRecord *line, int32_t *wireBody);

/* ---- Hot and construction edge geometry ----------------------------------------------- */

/* *wireBody: a new wire along the hot edge (or the construction edge) of a flange being placed
 * at the edge with inner radius bendRadius, thickness, neutralFactor and bendAngle (the
 * included angle): the line the flange's edge points give for its positionCode, its two
 * position options (firstOption, secondOption) and positionValue. The wire is the host's to
 * delete. */
int32_t ZB_KrMGetHotEdgeGeometry(int32_t edge, double bendRadius, double thickness,
                                 double neutralFactor, double bendAngle, int32_t positionCode,
                                 int32_t firstOption, int32_t secondOption, double positionValue,
                                 int32_t *wireBody);
int32_t ZB_KrMGetConstructionEdgeGeometry(int32_t edge, double bendRadius, double thickness,
                                          double neutralFactor, double bendAngle,
                                          int32_t positionCode, int32_t firstOption,
                                          int32_t secondOption, double positionValue,
                                          int32_t *wireBody);

/* ---- Tabs and flanges ----------------------------------------------------------------- */

/* The profile (a planar sheet body) becomes the part in place: the same tag is the solid tab
 * afterwards, with its sheet-metal attributes (the bottom layer 1). thickness: positive;
 * (x, y, z): along the profile's normal, either sense: the side the material grows to. newPart:
 * 1 makes a new part (the host's first feature). No segment ids are needed. 900 for a profile
 * that is not a planar sheet. */
int32_t ZB_api_create_tab(int32_t profile, double x, double y, double z, double thickness,
                          int32_t newPart);
/* A secondary tab joined to the part *body: the closed profile (a planar sheet) on the part's
 * layer face sketchFace is extruded by thickness along (x, y, z) and united with the part;
 * the open form extrudes the open profile wire, whose free ends are extended to the part,
 * extensionMode 2 turning the extension to the other side of the wire, and computeVersion as
 * the extrusion's (-1 for the closed form). *body: read and written, the part after the tab.
 * sketchFace: a live face of *body; profile: a live body. 900 also for an open profile whose
 * ends cannot be extended. */
int32_t ZB_api_sec_tab_closed_profile(int32_t *body, int32_t profile, int32_t sketchFace,
                                      double x, double y, double z, double thickness);
int32_t ZB_api_sec_tab_open_profile(int32_t *body, int32_t profile, int32_t sketchFace, double x,
                                    double y, double z, double thickness, int32_t extensionMode,
                                    int32_t computeVersion);
/* The history-free tab. profileCount: 1. The profile sheet does not survive the call: it
 * becomes the part (newPart 1, a new part) or is deleted, also when the call fails. (x, y, z)
 * and thickness as for ZB_api_create_tab. syncData: optional; a new record on success, null
 * on failure. */
int32_t ZB_api_createSyncTab(int32_t profileCount, int32_t profile, double x, double y, double z,
                             double thickness, int32_t newPart, TWSMSyncData **syncData);
/* A flange along params.edge (an edge of the part's side face params.sideFace), from an open
 * wire profile drawn in the flange's plane with its ends on the edge's line; each profile edge
 * needs a segment id (zb_platform.h). The part changes in place under the tag the host holds
 * (params comes by value: nothing is written back into it). params.syncData: optional.
 *   bendAngle: the included angle between base and flange, not the angle bent through: pi/2
 *     is a right-angle flange, 2pi/3 (120 degrees) an obtuse one bent through 60 degrees, and
 *     below pi/2 the flange is acute.
 *   bendRadius: the inner radius (a value below 2e-6 is built as 2e-6); neutralFactor K:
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
 *   computeVersion: 0 reads no segment ids; 1 builds the older bend for every position; from 2
 *     on the newer bend and reliefs, except position 9 (and position 2 with a zero radius),
 *     which keep the older. From 1 on a profile whose end edges are unnamed answers 900.
 *   profile: may run past an end of the edge where the part ends there; a profile reaching past
 *     an end where the part turns into a bend (a wall's end edge drawn down beside the wall's
 *     bend) answers 900 with the part unchanged: no flat could hold that flange.
 *   reliefType: 51, 52 or 53 (51 rectangular, 52 round) with reliefWidth and reliefDepth;
 *     extentCode 54, 55 and 142 add end caps (13: none); extendRelief non-zero runs the reliefs
 *     through the part;
 *   offsetCode: 44 none, else params.offset along the side face's outward normal (1 reverses);
 *   thickness: the part's (read as the part's within 1e-8, 900 further off);
 *   secondNamingTag: the host's naming tag of the flange (0 for none);
 *   wantSyncData: non-zero asks for the history-free data in *syncData. */
int32_t ZB_api_create_flange(TWSMFlangeParams params);

/* ---- Unbend, rebend and flatten ------------------------------------------------------- */

/* Unbend and rebend change the body in place and keep its tag: the bends listed (bendIds, any
 * face of each bend, either layer, bendCount of them; the demo passes the outer ones) are laid
 * flat about stationaryFace (a layer face of the body), which stays where it is. The flat length
 * of a bend is (R + K * T) * (pi - included angle). thickness: the part's. The unbend deletes
 * the bend faces it is given and makes flat bend faces in their place: ask
 * ZB_api_TWSMGetAllBends again for the tags to rebend (the old tags answer 900). The rebend
 * takes those bends (bendIds) back about stationaryEntity (a face or edge of the body) and gives
 * the folded part back: the same volume, box and faces. Where two flanges of a chain meet in a
 * mitre, the flat leaves out the joint's plug, the flanges' material beyond the planes through
 * the crossing of the two bends' axes, each square to one axis (developed exactly, the two bends'
 * ends would overlap), so the flanges end square there; the rebend grows them back to the mitre
 * once both bends are folded. A mitre between bends of more
 * than a quarter turn is refused (900), as is a bend that a curved wall through the sheet crosses
 * off square to it (a cut not made square to the sheet: its flat could not be exact).
 * computeVersion: 4 for new parts.
 * complete: 1 also completes the names of the faces made. optionFlag: non-zero records the faces
 * made in the host's unbend-rebend face map optionValue; with 0, optionValue is unused. */
int32_t ZB_api_unbend(int32_t body, int32_t stationaryFace, double thickness,
                      const int32_t *bendIds, uint32_t bendCount, int32_t computeVersion,
                      int32_t complete, int32_t optionFlag, int32_t optionValue);
int32_t ZB_api_rebend(const int32_t *bendIds, uint32_t bendCount, int32_t stationaryEntity,
                      double thickness, int32_t body, int32_t computeVersion, int32_t complete,
                      int32_t optionFlag, int32_t optionValue);
/* Flattens the body given in place (the tag stays) into its flat solid, laid on the frame of
 * referenceEdge (an edge of the body) and referenceVertex (one of its vertices, required),
 * then cleans it on the options; no copy is made, so a host that keeps its folded part
 * flattens a copy of its own. version: the flat's compute version. Corner treatments:
 * outerType and innerType 39 round, 41 chamfer, 44 none, of size outerValue and innerValue;
 * removeRipRelief and simplify (B-curves simplified within devTol, arcs shorter than
 * minArcLength dropped): 26 all, 44 none; placeFlat non-zero lays the flat on the reference
 * frame; keepDeformWebHoles non-zero keeps the holes of deformed webs. unused1, unused2 and
 * unused3 are not read. */
int32_t ZB_api_FlattenAsSolid(int32_t body, int32_t referenceEdge, int32_t referenceVertex,
                              int32_t unused1, int32_t unused2, int32_t version, int32_t outerType,
                              int32_t innerType, double outerValue, double innerValue,
                              int32_t removeRipRelief, int32_t simplify, double minArcLength,
                              double devTol, int32_t placeFlat, int32_t keepDeformWebHoles,
                              int32_t unused3);

/* ---- Contour flanges and hem ---------------------------------------------------------- */

/* Shared by the contour flanges and the hem. A contour flange sweeps an open planar profile
 * wire along a run: its straight edges become walls, its corners bends of inner radius
 * bendRadius (the profile's arcs keep their own radii); no angle is given, each bend turns as
 * the profile turns. Name every profile edge (segment ids) first; the base contour flange
 * names unnamed edges itself, the others refuse an unnamed start edge from compute version 2
 * on.
 *   (x, y, z): the run direction, square to the profile's plane (any length): a profile that
 *     is no wire lying in one plane square to it answers 900 (a single straight profile: square
 *     to it); connectEdge and every chain edge must be live edges of the body;
 *   extentSide: 1 the run goes against (x, y, z), 2 along it, 3 half each way;
 *   extentType: 13 a finite run of extentDistance (extentLength), 14 the whole connect edge,
 *     64 and 65 from the connect edge's first or second end;
 *   radiusSide (base flange): where the material lies from the profile: 2 on the side of
 *     (x, y, z) x t, t the profile's direction at its start, 1 on the other side;
 *   endExtensionCode: which ends of the run take the start and end codes and values: 29 the
 *     start end, 30 the far end, 6 both, 44 neither; startEndCode and endEndCode 76 lay that end
 *     square to the part's side face, 77 along the layer, tilted by startEndValue and
 *     endEndValue (radians); endFlag 80 cuts the tilted ends into the swept sheet before it is
 *     thickened, other values section the solid;
 *   neutralFactor: the bends' K; bodyOption: passed to the flange body unread by the library's
 *     builds; unused1, unused2, unused3 and unused4 are not read;
 *   computeVersion: the feature's variant (the base flange reads it only history-free);
 *   messageId (optional): the host's message number of a known failure;
 *   syncFlag with syncData (optional): hands back the history-free data, a new record (null
 *     again on a failure).
 * Each answers 0, or 900 with the part as it was. */
/* The base contour flange: the profile (the part's first feature) becomes the part in place,
 * a solid of thickness. */
int32_t ZB_api_base_contour_flange(
    int32_t profile, double thickness, double bendRadius, int32_t extentSide, double x, double y,
    double z, double extentDistance, int32_t extentType, int32_t radiusSide, int32_t bodyOption,
    double neutralFactor, int32_t endExtensionCode, int32_t startEndCode, int32_t endEndCode,
    int32_t unused1, int32_t unused2, int32_t unused3, int32_t unused4, double startEndValue,
    double endEndValue, int32_t endFlag, int32_t computeVersion, int32_t *messageId,
    int32_t syncFlag, TWSMSyncData **syncData);
/* A contour flange of thickness from an open profile on one edge of a sheet-metal part body
 * (connectEdge, ZB_api_getValidContourFlangeConnectEdge; the profile starts on it); the profile
 * is consumed. extentParameter: the run's end condition (29 rounds the ends of extent types 64
 * and 65). flangeType 54, 55, 142 (end caps) or 56 (none); reliefType with reliefWidth and
 * reliefDepth the bend reliefs at the edge's ends, reliefOption non-zero applying the flange-
 * edge rule at every corner; end-extension codes other than 44 are not built yet (900). */
int32_t ZB_api_secondary_contour_flange(
    int32_t body, int32_t profile, int32_t connectEdge, double thickness, double bendRadius,
    int32_t extentParameter, int32_t extentSide, double x, double y, double z,
    double extentLength, int32_t extentType, int32_t bodyOption, double neutralFactor,
    int32_t reliefType, double reliefWidth, double reliefDepth, int32_t flangeType,
    int32_t endExtensionCode, int32_t startEndCode, int32_t endEndCode, int32_t unused1,
    int32_t unused2, int32_t unused3, int32_t unused4, double startEndValue, double endEndValue,
    int32_t endFlag, int32_t computeVersion, int32_t reliefOption, int32_t *messageId,
    int32_t syncFlag, TWSMSyncData **syncData);
/* One profile run round a chain of edges of a sheet-metal part body: a flange on connectEdge
 * (where the profile touches the part) and one on every further chain edge (chainEdgeIds,
 * chainEdgeCount), mitred where the chain turns and square where it runs straight on; the
 * profile is consumed. The host names every chain edge (ZB_api_TokenizeEntities) first; the
 * names are removed afterwards. extentSide: unused (the chain sets the run). dataModelCode 175
 * leaves the corners between the flanges open; the codes that close them (with cornerSize) are
 * not built yet (900). jointRadius: an existing bend at a joint counts when its radius is
 * within 2e-6 of it, or whatever its radius with keepJointBends. thickness, extentParameter,
 * reliefType, reliefWidth, reliefDepth, flangeType and reliefOption as for the secondary
 * contour flange. */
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
/* Folds the edges back onto the part (one edge, edgeIds and edgeCount, live edges of the body; a
 * chain needs the chained contour flange): hemType 207 flat, 208 open, 209 S-fold, 210 reverse
 * S-fold, 211 curl, 212 closed loop, 213 loop; bendRadius the hem's inner radius; shape1,
 * shape2, shape3 and shape4 the first length, offset, second length and sweep; setbackMode 1
 * moves the side face back by T + R, 2 by R; reliefType, reliefWidth and reliefDepth the reliefs
 * at the edge's ends; endExtensionCode 44 leaves the ends square, endValue their tilt;
 * bodyOption, neutralFactor, computeVersion (raised to 8), messageId (optional), syncFlag and
 * syncData (optional) as for the contour flanges. 0, or 900 with the part as it was. A hem no
 * flat can be laid out for is refused with 900 (T the thickness at the edge): a curl swept by
 * 2 pi - acos(R / (R + T)) - 1e-5 / sqrt((R + T)^2 - R^2) or more (its end within 1e-5 of the
 * part), a closed loop whose first length is not above R (its sweep within 1e-5 / T of three
 * quarters of a turn or past it: it lands under its own arc), a loop whose offset is below 1e-5
 * (a sharp reverse fold), a curl or loop swept by less than 1e-5 (no fold), an S-fold or reverse
 * S-fold whose first length is at most 1e-5 (two folds in one), and a reverse S-fold whose
 * offset + T / 2 is not short of R by more than 1e-5 (its folds touch): messageId 959 for the
 * last; the others leave messageId as it was, or make it 56 with syncFlag. */
int32_t ZB_api_CreateHemFlange(int32_t body, const int32_t *edgeIds, uint32_t edgeCount,
                               int32_t hemType, double bendRadius, double shape1, double shape2,
                               double shape3, double shape4, int32_t setbackMode,
                               int32_t reliefType, double reliefWidth, double reliefDepth,
                               int32_t endExtensionCode, double endValue, int32_t bodyOption,
                               double neutralFactor, int32_t computeVersion,
                               int32_t *messageId, int32_t syncFlag, TWSMSyncData **syncData);

/* ---- Inserted bend, jog and break corner ---------------------------------------------- */

/* Folds the flat region of the part body along the profile's first edge, a line on a layer face
 * (no segment ids needed), through bendAngle: the turn (radians, in (0, pi]; pi/2 stands a
 * flange up), at inner radius bendRadius with neutralFactor, thickness the part's (900 when more than 1e-8
 * off it). directionCode
 * 7 bends towards (x, y, z), 8 away from it (no other code); sideCode 2 keeps the material on
 * the side of profile x direction in place, 1 the other side; positionCode 1 to 5 places the
 * line in the bend zone (3: its middle); reliefType, reliefWidth and reliefDepth the reliefs at
 * the line's ends (extendRelief non-zero runs them through); endCapOption: end caps of the
 * reliefs; bendMode 73 leaves the new bend unfolded; extentCode 10 limits the bend to the
 * profile edge; unused: not read; historyFree with syncData (optional) hands back an empty
 * record (freed on a failure). 0, or 900 with the part as it was. */
int32_t ZB_api_insert_bend(int32_t body, int32_t profile, double thickness, double bendRadius,
                           double bendAngle, double x, double y, double z, int32_t directionCode,
                           int32_t sideCode, int32_t positionCode, int32_t reliefType,
                           double reliefWidth, double reliefDepth, int32_t endCapOption,
                           int32_t bendMode, int32_t extentCode, int32_t unused, double neutralFactor,
                           uint8_t extendRelief, uint8_t historyFree, TWSMSyncData **syncData);
/* Jog on the part body: the part of the flat region beyond the straight profile line on a layer
 * face (no segment ids needed) is offset by the height offset along (x, y, z) (directionCode 8
 * reverses it; height above 0) with two bends of inner radius bendRadius that each turn through
 * bendAngle (the turn, radians, in (0, pi]), in opposite senses (directionCode 7 or 8, sideCode
 * 1 or 2); thickness and neutralFactor the part's. The arguments are
 * the fields of the host's jog record in its order. offsetCode 99 measures the height without
 * the thickness on a rising jog; sideCode 2 keeps the material on the side of profile x
 * direction in place; positionCode 4, 5 or 9 (5 with the profile moved back first) places the
 * first bend line; reliefType with reliefDim1 (width) and reliefDim2 (depth), endCapOption and
 * extendRelief the reliefs as for the inserted bend; extentCode 10 limits the bend lines to the
 * profile edge; unused: not read; computeVersion 0 builds the developed jog by extending the cut
 * faces, above 0 by the cut faces' slicing indices. A height too small for the angle reduces the
 * angle until the bends meet (refused history-free). historyFree with syncData (optional) hands
 * back an empty record (freed on a failure). 0, or 900 with the part as it was. */
int32_t ZB_api_jog(int32_t body, int32_t profile, double x, double y, double z, double thickness,
                   double bendRadius, double bendAngle, double offset, int32_t offsetCode,
                   int32_t directionCode, int32_t sideCode, int32_t positionCode, int32_t reliefType,
                   double reliefDim1, double reliefDim2, int32_t endCapOption, int32_t extentCode,
                   int32_t unused, uint32_t computeVersion, double neutralFactor,
                   uint8_t extendRelief, uint8_t historyFree, TWSMSyncData **syncData);
/* Break corner on the part body: chamfers (type 41, value the chamfer's leg from version 9 on,
 * its setback before) or rounds (type 39, value the radius; no other type, value above 0) the
 * corner edges cornerIds (cornerCount, live edges of the body; ZB_api_IsEdgeValidForBreak tells
 * a valid one) across the thickness; other
 * edges are passed over, as is a corner too flat to chamfer. From version 10 on a corner
 * between a tab and a bend is treated in the flat and the bend folded again; until the refold
 * takes a flat bend carrying such a fill, that answers 900. 0, or 900 with the part as it was. */
int32_t ZB_api_place_brkcnr(int32_t body, const int32_t *cornerIds, uint32_t cornerCount,
                            double value, int32_t type, int32_t version);

/* ---- Close corner --------------------------------------------------------------------- */

/* Closes the corner of the part body at each corner edge (cornerEdgeIds, cornerEdgeCount, live
 * edges of the body; ZB_api_FindCornerEdge) in order; a request with another code, a thickness
 * not above 0, a negative gap or a number that is not finite answers 900 with *cornerSyncData
 * null. closureCode 103, 104 or 105 (versions above 5: 104 plus one
 * bit per edge, the last edge bit 0, a set bit closing with 105); thickness the part's; gap
 * between the closed flanges; overlapRatio the share of the thickness one flange overlaps the
 * other; treatmentCode 44, 105, 106, 107 (circle of diameter *treatmentValue), 220, 221 (slot
 * angles slotAngle1 and slotAngle2, radians), 222 (rectangle sides rectangleSide1 and
 * rectangleSide2); reliefOnly non-zero cuts the relief without closing, reliefOffset and
 * reliefAtCornerVertex placing it; useCornerPatch non-zero fills the corner with a patch.
 * computeVersion: the corner's variant. *cornerSyncData is made when syncFlag is set; the host
 * frees it with ZBFreeSyncCornerData. treatmentValue and cornerSyncData: optional. 0, or 900
 * with the body unchanged. */
int32_t ZB_api_close_corner(int32_t body, const int32_t *cornerEdgeIds, uint32_t cornerEdgeCount,
                            int32_t closureCode, double thickness, int32_t treatmentCode,
                            double *treatmentValue, double gap, double overlapRatio,
                            int32_t computeVersion, int32_t reliefOnly, double reliefOffset,
                            int32_t reliefAtCornerVertex, double slotAngle1, double slotAngle2,
                            double rectangleSide1, double rectangleSide2, int32_t syncFlag,
                            TWSMSyncCornerData **cornerSyncData, int32_t useCornerPatch);
/* The relations that keep the gap of a two-bend closed corner: syncFeatureRecord points to a
 * TWSTSMCornerFeatureRecord, relations to the host's GRL::Array<int> that receives them; value
 * (the toolkit's mode) is not read. A three-bend corner, or a feature without the corner's
 * stored values, gets none. 0; 900 for a missing record, feature, interaction or array, a
 * feature that is not the interaction's or not on the body, or a failed search or relation. */
int32_t ZB_api_TWSTSMCloseCornerCPFConstruction(void *syncFeatureRecord, void *relations,
                                                int32_t value);
/* Takes the record's closed corner out of the part: record->sheetBody gets a sheet copy of its
 * faces in the working partition; a corner with a circular relief is cut away at its bends; the
 * stored values go from its edges. 0 (also when no edge holds stored values: nothing done); 900
 * for a missing record, body, feature or interaction, a feature that is not the interaction's or
 * not on the body, mapping data the interaction did not make, or a failed step, with the part and
 * the toolkit as they were. */
int32_t ZB_api_TWSTSMRemoveCloseCorner(TWSTSMCornerRemoveRecord *record);
/* Closes the corner between the bends of the stored sheet copy again with the stored values
 * (the record's fields: the C++ part of this header). The stored values are checked as
 * ZB_api_close_corner checks its request (closure and treatment codes, a finite gap and relief
 * sizes). 0; 900 for a missing record, body or stored sheet, values the close corner refuses, a
 * part without a measurable thickness or a failed closing, with the part as it was. */
int32_t ZB_api_TWSTSMRecreateCorner(TWSTSMCornerRecreateRecord *record);
/* Removes the two-bend closed corner at cornerEdge: the closure is cut away at the ends of its
 * bends and flanges. first and last hold two faces each, per side the new face beside the bend
 * and beside the flange (0 where none came). A concave corner whose flanges lie flat with the
 * base is left as it is (0). 0; 900 for an edge that is no closed-corner edge, bend ends that
 * are not parallel or a failed cut, with the part as it was. */
int32_t ZB_api_TWSMRemoveClosedCornerAtBends(int32_t cornerEdge, int32_t first[2], int32_t last[2]);
/* Releases the host's corner record (cornerSyncData: the address of its pointer) and clears the
 * pointer; a null address or a null record does nothing. */
void ZBFreeSyncCornerData(TWSMSyncCornerData **cornerSyncData);

/* ---- Formed features, conversion and rip ---------------------------------------------- */

/* A dimple (dimple non-zero) or drawn cutout in the part body from the closed profile, pressed
 * along direction (square to the sheet) by depth (above 0): profileSide the side of the profile
 * the punch lies on, reverse 1 the other sense (0 as given), punchRadius and dieRadius the round
 * edges, taperAngle the side walls' draft (radians; none when not above 1e-8), dimensionSide
 * whether the profile gives the outside (4) or the inside (5) of the wall, cornerRadius the
 * profile's rounds, depthReference 97 to add the thickness to the depth (else 0), roundsCode
 * 101 to round the punch and die edges (else 0), treatmentCode 111 to check the profile and
 * round its corners (else 0); thickness the part's; computeVersion the
 * feature's variant. 900 when the feature cannot be formed, also when its cup reaches a bend; the
 * part is then as it was. */
int32_t ZB_api_create_DimpleDrawnCutout(int32_t dimple, int32_t body, int32_t profile,
                                        const double direction[3], int32_t profileSide,
                                        double thickness, double depth, int32_t reverse,
                                        double punchRadius, double dieRadius, double taperAngle,
                                        int32_t dimensionSide, double cornerRadius,
                                        int32_t depthReference, int32_t roundsCode,
                                        int32_t treatmentCode, int32_t computeVersion);
/* A louver in the part body at the slit wireBody (one edge on a flat sheet face) from firstPoint
 * to secondPoint; direction the face's normal out of the material. louverType 94 lanced (a flap
 * hinged beside the slit), 93 formed (a hood with quarter-dome ends; the slit must be longer than
 * twice the depth); depth its extent across the slit (depthDirection 0 as drawn, 1 the other side
 * of it), height how far it rises (below the depth; heightDirection 0 along direction, 8 to the
 * other side of the sheet);
 * louverRound 95 with punchRadius and dieRadius rounds, 96 without; thickness the part's. 900
 * when the louver cannot be placed, also when it comes within 2e-5 of a bend; the part is then
 * as it was. */
int32_t ZB_api_place_louver(int32_t body, int32_t wireBody, const double firstPoint[3],
                            const double secondPoint[3], const double direction[3],
                            int32_t louverType, double depth, int32_t depthDirection,
                            double height, int32_t heightDirection, int32_t louverRound,
                            double punchRadius, double dieRadius, double thickness);
/* A bead in the part body along the path wire path (pathCount must be 1: the header carries one
 * path; a point body makes a point bead), pressed along direction (square to the sheet;
 * directionCode 7 as given, else reversed): sectionType 120 circular (sectionRadius), 121 U (bottomWidth, sideAngle in
 * radians from the pressing direction), 122 V (sideAngle, sectionRadius for the apex), of
 * height (above 1e-5); roundsCode 102 leaves every edge sharp, any other rounds with punchRadius and
 * dieRadius; endType 125 formed ends, 123 punched ends punchLength long, 124 punched ends of
 * the smallest length, where the path stops inside the face; thickness the part's;
 * computeVersion the feature's variant. Mark the path with ZB_api_BeadPostProcessWire first.
 * 900 when the bead cannot be formed; the part is then as it was. */
int32_t ZB_api_create_bead(int32_t body, int32_t pathCount, int32_t path,
                           const double direction[3], double thickness, int32_t sectionType,
                           double height, double bottomWidth, double sideAngle,
                           double sectionRadius, int32_t roundsCode, double punchRadius,
                           double dieRadius, int32_t directionCode, int32_t endType,
                           double punchLength, int32_t computeVersion);
/* Converts a solid body of even thickness into a sheet-metal part about baseFace, ripped along
 * the edges edgeIds (edgeCount, 0 for none): *thickness (optional) the thickness found, bends of
 * inner radius bendRadius and neutralFactor, reliefs of reliefType, reliefDepth and
 * reliefWidth; computeVersion, featureId; warningCode is not read (the conversion's warnings
 * cannot come back through it); recogniseOnly non-zero only recognises the sheet: layers,
 * thickness faces, bends and common bend regions attributed, the part marked and its faces owned
 * by featureId. With recogniseOnly 0 every sharp edge between two walls becomes a bend (inner
 * radius bendRadius, outer bendRadius + thickness) with its reliefs and corner patches, so that
 * the part unbends. 900, the body as it was, when recognition stops at a bend it cannot pair (walls
 * that meet at unripped corners), or when none of the bends it recognised could be made: the part
 * would be no sheet-metal part; also for a base face or rip edges not of the body, recogniseOnly
 * other than 0 or 1, or sizes that are not finite lengths. */
int32_t ZB_api_convert_to_SM(int32_t body, const int32_t *edgeIds, uint32_t edgeCount,
                             int32_t baseFace, double *thickness, int32_t reliefType,
                             double reliefDepth, double reliefWidth, double bendRadius,
                             double neutralFactor, int32_t computeVersion, int32_t featureId,
                             int32_t warningCode, int32_t recogniseOnly);
/* Rips the part body along the straight edges edgeIds (edgeCount), leaving gap between the
 * sides (at least 4e-5): a slot through the thickness along an edge inside a flat, the two walls
 * cut apart along a sharp edge between them. Curved edges and edges without their twin on the
 * other layer are passed over; computeVersion the rip's variant; namingId names the faces made.
 * 0, or 900 (the part unchanged), also for ids that are not edges of the body or a gap not above
 * 0. */
int32_t ZB_api_EdgeRip(int32_t body, const int32_t *edgeIds, uint32_t edgeCount, double gap,
                       int32_t computeVersion, int32_t namingId);
/* The edges of entity (a bend face) a gusset can start from: the ends of the bend, *edges a
 * C-runtime array of *count tags (null with status 0 when it cannot be allocated). 900 for an
 * entity that is not a cylinder or cone face. */
int32_t ZB_api_GetGussetStartEdgeCandidates(int32_t entity, int32_t *count, int32_t **edges);
/* A hollow gusset pressed across a bend as the request record describes it (kind 1: at the
 * bend face entities[0] from the start edge extraEntity), optionally patterned along the bend;
 * value is not read. 0, or 900 with the part as it was, also for a formed radius or round not
 * above 1e-5 or a single gusset reaching out of the part's box. */
int32_t ZB_api_CreateGusset(const TWGussetRequest *request, int32_t value);
/* The origin (point: the start of the bend on its axis) and axis (direction: into the bend) of
 * a gusset at the bend face body starting from the edge entity. 900, nothing written, when the
 * picks do not make a bend face and a start edge. */
int32_t ZB_api_GetGussetOriginAndAxis(int32_t body, int32_t entity, double point[3],
                                      double direction[3]);

/* ---- Bend edits and other feature exports --------------------------------------------- */

/* A new inner radius for the bends bendIds (bendCount) of the part body, without unbending: of
 * each bend listed by its layer-1 face (a layer-2 face alone changes nothing; both faces of a
 * bend change it once) the inner face takes the radius and the outer face the radius plus the
 * sheet's thickness, the flanges staying where they are; the bend attributes read the new radii.
 * firstOption and secondOption are passed to the resize unchanged. 0; a face that is neither
 * cylindrical nor carries a readable bend radius answers 948 with the part as it was; any
 * other failure 900. */
int32_t ZB_api_ResizeBendRadius(int32_t body, const int32_t *bendIds, uint32_t bendCount,
                                double radius, int32_t firstOption, int32_t secondOption);
/* A new inner radius (value) for the bends bendIds (bendCount, any face of each) of the part
 * body while the flat pattern keeps its size: each bend is unbent, its flat zone re-cut to the
 * neutral length of the new radius (the flange beyond gives or takes the difference) and rebent;
 * the angle stays. stationaryEntity (a face or edge of the body) stays where it is. unused: not
 * read. noFarFace: optional; 1 when a bend is left with no face beyond it. The bend faces are
 * replaced (ask ZB_api_TWSMGetAllBends again). 0, or 900 with the part as it was. */
int32_t ZB_api_ResizeBendRadius_FixedUnfoldedLength(int32_t body, int32_t stationaryEntity,
                                                    const int32_t *bendIds, uint32_t bendCount,
                                                    double value, int32_t unused,
                                                    int32_t *noFarFace);
/* The two bend-angle edits of the part body: the bends bendIds (bendCount, any face of each)
 * take the new included angle angle (radians, pi is flat; the bend then turns pi - angle), and
 * stationaryEntity (a face or an edge of the body) stays where it is; thickness: the part's.
 * DirectAngleEdit edits the first listed bend keeping its neutral arc length (the radius
 * follows); ChangeBendAngle edits every listed bend keeping its radius (the flange beyond gives
 * or takes the length). computeVersion: the edit's variant (the direct edit always uses 1).
 * warningSeed: the starting value of the edit's warning slot (71004: no flange beyond a
 * closing bend; 4621: the edit clashes); warnings are not handed back through these exports.
 * angle must lie in (0, pi], thickness above 0, stationaryEntity and every bend live entities of
 * the body. The bend faces are replaced (ask ZB_api_TWSMGetAllBends again). 0, or 900 with the
 * part as it was. */
int32_t ZB_api_DirectAngleEdit(int32_t body, int32_t stationaryEntity, double thickness,
                               double angle, const int32_t *bendIds, uint32_t bendCount,
                               int32_t computeVersion, int32_t warningSeed);
int32_t ZB_api_ChangeBendAngle(int32_t body, int32_t stationaryEntity, double thickness,
                               double angle, const int32_t *bendIds, uint32_t bendCount,
                               int32_t computeVersion, int32_t warningSeed);
/* Every face of the body keeps only its last face-and-bend attribute. Answers the frame's status;
 * *result (required) is 1 when done, 0 when refused with the body as it was. */
int32_t ZB_api_DeleteMultipleFABAttributes(int32_t body, int32_t *result);
/* *angle: the included angle of bendFace (radians), measured from its geometry. 900 for a face
 * that is no bend. */
int32_t ZB_api_ComputeAngleFromBend(int32_t bendFace, double *angle);
/* The mold edges of the face (where it meets the bends beside it): *count edges. *edges: kernel
 * memory, released with the kernel's free (QZ_MEMORY_free); edges optional (the count alone).
 * 900 when the array cannot be allocated. */
int32_t ZB_api_GetMoldEdges(int32_t face, int32_t *count, int32_t **edges);
/* A normal cutout: the profileCount closed profiles (profiles, planar sheets in the plane
 * profilePlane: origin then normal) cut square to the sheet through the part *body (read and
 * written; 0 asks for a base feature). extensionMode: how open profiles are extended;
 * sheetMetalMode 1 cuts square to the sheet (the normal cutout). extentType 13 finite (distance
 * along side: 1 against the profile normal, 2 along it, 3 symmetric, 6 both), 14 through the
 * next, 15 from-to, 16 through all; secondExtent, secondSide and secondDistance the same for
 * the second direction. From-to limits: fromCount and toCount entities (fromEntity, toEntity:
 * faces or bodies) or planes (fromPlane, toPlane: origin then normal), offset by fromOffset and
 * toOffset (fromSide and toSide non-zero reverse the offset). startTreatment and endTreatment:
 * optional draft or crown of each end. computeVersion: the cutout's variant; oid: the host's
 * naming owner (-1 for none). 0, or 900 with the part as it was, also for a cut that takes
 * nothing away: limits that miss the part, one face as both limits, a profile no wider than
 * 1e-5. */
int32_t ZB_api_create_normal_cutout(
    int32_t *body, int32_t profileCount, const int32_t *profiles, const double profilePlane[6],
    int32_t extensionMode, int32_t sheetMetalMode, int32_t fromCount, int32_t toCount,
    const int32_t *fromEntity, const int32_t *toEntity, const double *fromPlane,
    const double *toPlane, int32_t extentType, int32_t side, double distance,
    int32_t secondExtent, int32_t secondSide, double secondDistance, double fromOffset,
    int32_t fromSide, double toOffset, int32_t toSide, const TWTreatmentRequest *startTreatment,
    const TWTreatmentRequest *endTreatment, int32_t computeVersion, int32_t oid);
/* A lofted flange between the sectionCount (at least 2) planar sections, all open or all
 * closed: a new part (baseFlange non-zero; *body receives it) or a flange on the part *body
 * (joined by a plain union when withBend is 0, else by a bend with reliefs of kind withBend and
 * sizes secondaryValue1 and secondaryValue2; secondaryCode 54, 55 or 142 adds end caps). The
 * section corners are rounded to bendRadius, the inner face's radius: a corner whose concave side
 * faces the material gets bendRadius + thickness on the section wire, one turning away gets
 * bendRadius; materialSide (1 or 2, others refused) says on which side of the sections the
 * material lies (a secondary flange takes it from the part). Each section's direction is the
 * normal of its plane (a wire section's wire lies in that plane) and a wire section's segmentId
 * names one of its edges; a flange joined by a bend takes relief sizes that are lengths above 1e-5 and the part's
 * thickness (900 when more than 1e-8 off it). Bends carry neutralFactor; reliefValue is handed to
 * the secondary flange's bend attributes; featureType 157 marks the relief step's special case;
 * featureId names the new faces; builderOption is the developable flag the builders start from.
 * divisionCount above 1 (up to 10000) draws that many division lines across each bend (graphic-bend attributes
 * holding divisionValue). The caller's wires of the first two sections are deleted on success.
 * status (optional): the feature error (436 an arc too tight for the thickness on the material
 * side, 952 no connect edge on the part, 166 sections that cannot be matched, 159 no start
 * vertex), 0 on success. 0, or 900 with the model as it was. */
int32_t ZB_api_place_loftfl(int32_t *body, int32_t sectionCount,
                            const TWLoftedFlangeSectionRequest *sections, double bendRadius,
                            double thickness, double neutralFactor, int32_t reliefValue,
                            int32_t materialSide, int32_t baseFlange, int32_t withBend,
                            double secondaryValue1, double secondaryValue2, int32_t secondaryCode,
                            int32_t featureType, int32_t featureId, int32_t *status,
                            int32_t builderOption, int32_t divisionCount, double divisionValue);

#ifdef __cplusplus
} /* extern "C" */

/* ---- C++ only: exports whose arguments are standard-library or tag-list types --------- */

#include <set>
#include <utility>

class TAG_LIST;
namespace GRL {
template <class T>
class Array;
struct IntegerDoublePair;
}  // namespace GRL

/* The re-creation request of a removed bend (ZB_api_TWSTSMRecreateBend). The two sets are the
 * host's ordered tag sets: the library only inserts, and what they held is kept. */
struct TWSTSMRecreateBendData {
    int32_t newFaceCount;          /* out: the new faces */
    int32_t neighbourCount;        /* out: the neighbours of the new faces, before the reliefs */
    std::set<int32_t> newFaces;    /* out: every new face */
    std::set<int32_t> neighbours;  /* out: the faces beside the new ones, then the bend's relief
                                    * faces and the thickness faces next to them */
    int32_t sheetBody;             /* the cached sheet the removal handed back */
    int32_t changeRelief;          /* non-zero: change the bend's relief after the rebuild */
    int32_t reliefKind;            /* 51, 52 or 53 */
    double reliefLength1;
    double reliefLength2;
    int32_t body;                  /* the part body */
};
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
/* This build's layout (the sets are this standard library's). */
static_assert(offsetof(TWSTSMRecreateBendData, newFaceCount) == 0, "recreate_bend_new_face_count_at_0");
static_assert(offsetof(TWSTSMRecreateBendData, neighbourCount) == 4, "recreate_bend_neighbour_count_at_4");
static_assert(offsetof(TWSTSMRecreateBendData, newFaces) == 8, "recreate_bend_new_faces_at_8");
static_assert(offsetof(TWSTSMRecreateBendData, neighbours) == 8 + sizeof(std::set<int32_t>),
              "recreate_bend_neighbours_follow");
static_assert(offsetof(TWSTSMRecreateBendData, sheetBody) == 8 + 2 * sizeof(std::set<int32_t>),
              "recreate_bend_sheet_follows");
static_assert(offsetof(TWSTSMRecreateBendData, changeRelief) == offsetof(TWSTSMRecreateBendData, sheetBody) + 4,
              "recreate_bend_change_relief_follows");
static_assert(offsetof(TWSTSMRecreateBendData, reliefKind) == offsetof(TWSTSMRecreateBendData, sheetBody) + 8,
              "recreate_bend_relief_kind_follows");
static_assert(offsetof(TWSTSMRecreateBendData, reliefLength1) % 8 == 0, "recreate_bend_lengths_aligned");
static_assert(offsetof(TWSTSMRecreateBendData, body) == offsetof(TWSTSMRecreateBendData, reliefLength2) + 8,
              "recreate_bend_body_follows");
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

/* The re-creation request of a removed closed corner (ZB_api_TWSTSMRecreateCorner). The three
 * sets are the host's ordered tag sets: the library only inserts, and what they held is kept. */
struct TWSTSMCornerRecreateRecord {
    int32_t cornerFaceCount;       /* out: the corner's faces */
    int32_t bendFaceCount;         /* out: its bends with their other-layer faces */
    int32_t sideFaceCount;         /* out: its side faces */
    std::set<int32_t> cornerFaces; /* out */
    std::set<int32_t> bendFaces;   /* out */
    std::set<int32_t> sideFaces;   /* out */
    int32_t storedEntity;          /* the sheet copy ZB_api_TWSTSMRemoveCloseCorner handed back */
    int32_t threeBend;             /* non-zero: a three-bend corner */
    int32_t closureCode;           /* the stored values of the corner */
    int32_t treatmentCode;
    int32_t version;
    double gap;
    double overlapRatio;
    double diameter;
    int32_t keepStepFaces;         /* zero: the closing may move the corner's step faces */
    double slotAngle1;
    double slotAngle2;
    double rectangleSide1;
    double rectangleSide2;
    double reliefOffset;
    int32_t reliefAtCornerVertex;
    int32_t reliefOnly;
    int32_t body;                  /* the part body */
};
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
/* This build's layout (the sets are this standard library's). */
static_assert(offsetof(TWSTSMCornerRecreateRecord, sideFaceCount) == 8, "recreate_corner_counts_first");
static_assert(offsetof(TWSTSMCornerRecreateRecord, cornerFaces) == 16, "recreate_corner_sets_at_16");
static_assert(offsetof(TWSTSMCornerRecreateRecord, storedEntity) == 16 + 3 * sizeof(std::set<int32_t>),
              "recreate_corner_stored_entity_follows");
static_assert(offsetof(TWSTSMCornerRecreateRecord, gap) % 8 == 0, "recreate_corner_doubles_aligned");
static_assert(offsetof(TWSTSMCornerRecreateRecord, body) == offsetof(TWSTSMCornerRecreateRecord, reliefOnly) + 4,
              "recreate_corner_body_last");
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

extern "C" {
/* The faces of the two-bend closed corner at cornerEdge: *kind (1 a relief edge, 0 a concave
 * corner edge), *baseFace, bends (the two outer bends) and flangeFaces (their flange faces),
 * the faces along each bend's end (added to the two sets), sideFaces and outerFaces (two each)
 * and cornerFaces (three). 0, or 900 when the edge is not such a corner edge. Host and library
 * share one standard library. sets, sideFaces, outerFaces and cornerFaces: optional. */
int32_t ZB_api_TWSMFindCloseCornerFaces(int32_t cornerEdge, int32_t *kind, int32_t *baseFace,
                                        int32_t bends[2], int32_t flangeFaces[2],
                                        std::pair<std::set<int32_t>, std::set<int32_t> > *sets,
                                        int32_t *sideFaces, int32_t *outerFaces, int32_t *cornerFaces);
/* *cornerEdge: the corner edge of the closed corner the faces belong to (0 when there is
 * none). */
int32_t ZB_api_TWSMFindCornerEdgeFromFaces(std::set<int32_t> faces, int32_t *cornerEdge);
}

/* The bend constraint set of syncFeatureRecord with its equations: relations are appended to
 * relations, and each linear equation between relation values (pairs (relation, coefficient),
 * then (0, constant), summing to zero) to equations. Both arrays are the host's and required.
 * 0, or 900. */
int32_t ZB_api_TWSTSMBendCPFConstruction(TWSTSMBendCPFData *syncFeatureRecord, GRL::Array<int> *relations,
                                         GRL::Array<GRL::Array<GRL::IntegerDoublePair> > *equations);

/* Parent-face temporary attributes: exported under C++ linkage because the reader is
 * overloaded. face and parentTag: the face and the tag of the face it came from; entity: the
 * face asked, parentTag (or parentTags) its recorded parents; part: the body whose temporary
 * parent attributes are removed. Each answers 0 or the kernel's code; the single reader answers 3
 * when the face records no parent (the list reader then answers 0 and adds nothing); the
 * clean-up always answers 0. */
int KrMAttachParentFaceTagAsTempAttrib(int face, int parentTag);
int KrMGetParentFaceTagFromTempAttrib(int entity, int &parentTag);
int KrMGetParentFaceTagFromTempAttrib(int entity, TAG_LIST &parentTags);
int KrMCleanUpTempParentFaceAttribs(int part);
#endif

#endif /* TINSMITH_ZB_API_H */
