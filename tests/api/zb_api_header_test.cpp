// The exported header is a binary contract with the host: record layouts and export
// signatures are checked here without calling (or linking) any export. The platform headers
// are included in the same translation unit on purpose: the library's own sources see both,
// so the exported records must not collide with the platform's types.
#include "tinsmith/zb_api.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <type_traits>
#include <utility>

#include "geomlib/geomlib.h"
#include "moniker/sm_id.h"
#include "taglist/tag_list.h"

namespace zb_api_header_test {

namespace {

// decltype does not evaluate its operand, so each check below needs a declaration and never a
// definition. The comparison is exact: a changed parameter count, integer width, pointer depth or
// pointed-to const stops the build. Top-level const on a parameter is not part of a function type
// and goes unnoticed.
template <typename F, typename Expected>
constexpr bool kSameSignature = std::is_same_v<F, Expected>;

// ---- export signatures: one or more per family ------------------------------------------

static_assert(kSameSignature<decltype(&ZB_api_create_tab),
                             int32_t (*)(int32_t, double, double, double, double, int32_t)>);
// The record itself is the argument here, so its size and packing are part of the call. A host
// that lays it out differently passes wrong bytes even though this signature still matches; the
// layout table below covers that half.
static_assert(kSameSignature<decltype(&ZB_api_create_flange), int32_t (*)(TWSMFlangeParams)>);
// Only types are compared. The last four int32_t arguments could trade meanings without failing
// this check, so a reordering among equal types has to be carried to the host by hand.
static_assert(kSameSignature<decltype(&ZB_api_unbend),
                             int32_t (*)(int32_t, int32_t, double, const int32_t *, uint32_t,
                                         int32_t, int32_t, int32_t, int32_t)>);
// The array and its uint32_t count come first here, while the unbend export above takes two plain
// integers and a double before its array. The two argument lists are not interchangeable.
static_assert(kSameSignature<decltype(&ZB_api_rebend),
                             int32_t (*)(const int32_t *, uint32_t, int32_t, double, int32_t,
                                         int32_t, int32_t, int32_t, int32_t)>);
// The answer goes out through a uint8_t pointer, so the caller provides one byte. Widening it to
// int32_t would make the export write past a host's one-byte variable, and the build stops here
// first.
static_assert(kSameSignature<decltype(&ZB_api_isSheetMetalPart), int32_t (*)(int32_t, uint8_t *)>);
static_assert(kSameSignature<decltype(&ZB_api_getFeatureAlgorithmVersion),
                             int32_t (*)(int32_t, int32_t *)>);
static_assert(kSameSignature<decltype(&ZB_api_FindCornerEdge),
                             int32_t (*)(const int32_t *, int32_t, int32_t *, int32_t **, int32_t *)>);
// Nine doubles stand in a row between the count and the output pointer. Dropping or adding one
// moves everything after it, which this check catches; swapping two of them it cannot see.
static_assert(kSameSignature<decltype(&ZB_api_FindValidFlangeEdge),
                             int32_t (*)(int32_t, const int32_t *, int32_t, double, double, double,
                                         double, double, double, double, double, double,
                                         int32_t *)>);
// The id goes in by value and comes back through a pointer in the getter below, so its 8-byte size
// matters to both calls.
static_assert(kSameSignature<decltype(&ZB_api_FABAttrSetId), int32_t (*)(int32_t, ZB_SheetMetalId)>);
static_assert(kSameSignature<decltype(&ZB_api_FABAttrGetOtherId),
                             int32_t (*)(int32_t, ZB_SheetMetalId *)>);
// A double pointer carries no length, so how many doubles the caller must provide is not checked
// by this line.
static_assert(kSameSignature<decltype(&ZB_api_TWSMGetSMTmat), int32_t (*)(int32_t, double *)>);
static_assert(kSameSignature<decltype(&ZB_api_RegisterPartAttributes), int32_t (*)()>);
static_assert(kSameSignature<decltype(&ZB_api_isFaceHavingGraphicBendAttrib),
                             int32_t (*)(const int32_t *)>);
// Four of the outputs are pointers to pointers, arrays handed to the caller. The free export below
// takes four void ** to match, and a new array output here would need a matching argument there.
static_assert(kSameSignature<decltype(&ZB_api_get_flat_pattern_curves),
                             int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t *, int32_t **,
                                         double **, int32_t **, int32_t **, int32_t *, int32_t *)>);
// int32_t ** and double ** do not convert to void ** implicitly, so a C++ caller has to cast each
// of the four addresses.
static_assert(kSameSignature<decltype(&ZB_api_free_flat_pattern_curves_memory),
                             int32_t (*)(void **, void **, void **, void **)>);
static_assert(kSameSignature<decltype(&ZB_api_getGraphicBendDataFromFace),
                             int32_t (*)(const int32_t *, int32_t, int32_t *, int32_t *, int32_t **,
                                         double **)>);
static_assert(kSameSignature<decltype(&ZB_CreateWireBodyFromGLine),
                             int32_t (*)(const ZB_GLineRecord *, int32_t *)>);
static_assert(kSameSignature<decltype(&ZB_KrMGetHotEdgeGeometry),
                             int32_t (*)(int32_t, double, double, double, double, int32_t, int32_t,
                                         int32_t, double, int32_t *)>);
static_assert(kSameSignature<decltype(&ZB_api_createSyncTab),
                             int32_t (*)(int32_t, int32_t, double, double, double, double, int32_t,
                                         TWSMSyncData **)>);
static_assert(kSameSignature<decltype(&ZB_api_close_corner),
                             int32_t (*)(int32_t, const int32_t *, uint32_t, int32_t, double, int32_t,
                                         double *, double, double, int32_t, int32_t, double, int32_t,
                                         double, double, double, double, int32_t,
                                         TWSMSyncCornerData **, int32_t)>);
// The one export in this list that returns void, so a caller gets no status from it. Its argument
// has the same type as the corner data output of ZB_api_close_corner above.
static_assert(kSameSignature<decltype(&ZBFreeSyncCornerData), void (*)(TWSMSyncCornerData **)>);
static_assert(kSameSignature<decltype(&ZB_api_TWSTSMRemoveBend),
                             int32_t (*)(TWSTSMRemoveBendData *)>);
static_assert(kSameSignature<decltype(&ZB_api_CreateGusset),
                             int32_t (*)(const TWGussetRequest *, int32_t)>);
static_assert(kSameSignature<decltype(&ZB_api_GetMoldEdges),
                             int32_t (*)(int32_t, int32_t *, int32_t **)>);
static_assert(kSameSignature<decltype(&ZB_api_place_loftfl),
                             int32_t (*)(int32_t *, int32_t, const TWLoftedFlangeSectionRequest *,
                                         double, double, double, int32_t, int32_t, int32_t, int32_t,
                                         double, double, int32_t, int32_t, int32_t, int32_t *,
                                         int32_t, int32_t, double)>);
// The two uint8_t arguments sit between a double and the sync data output. They are one byte wide,
// unlike the int32_t codes before them, and the exact comparison keeps them so.
static_assert(kSameSignature<decltype(&ZB_api_insert_bend),
                             int32_t (*)(int32_t, int32_t, double, double, double, double, double,
                                         double, int32_t, int32_t, int32_t, int32_t, double, double,
                                         int32_t, int32_t, int32_t, int32_t, double, uint8_t, uint8_t,
                                         TWSMSyncData **)>);
// A std::set passed by value ties this export to C++ callers whose standard library has the same
// set layout; a plain C host cannot form the argument.
static_assert(kSameSignature<decltype(&ZB_api_TWSMFindCornerEdgeFromFaces),
                             int32_t (*)(std::set<int32_t>, int32_t *)>);
static_assert(kSameSignature<decltype(&ZB_api_TWSMFindCloseCornerFaces),
                             int32_t (*)(int32_t, int32_t *, int32_t *, int32_t *, int32_t *,
                                         std::pair<std::set<int32_t>, std::set<int32_t>> *,
                                         int32_t *, int32_t *, int32_t *)>);
// Both readers of the parent-face attribute must exist as overloads.
static_assert(std::is_same_v<decltype(static_cast<int (*)(int, int &)>(
                                 &KrMGetParentFaceTagFromTempAttrib)),
                             int (*)(int, int &)>);
// Taking the address of an overloaded name gives no single type, so the cast picks the overload.
// The cast is the real check: without a matching overload it does not compile, and once it
// compiles the comparison holds by itself.
static_assert(std::is_same_v<decltype(static_cast<int (*)(int, TAG_LIST &)>(
                                 &KrMGetParentFaceTagFromTempAttrib)),
                             int (*)(int, TAG_LIST &)>);

// Records cross the boundary by value or as raw bytes from a C host.
static_assert(std::is_standard_layout_v<TWSMFlangeParams> &&
              std::is_trivially_copyable_v<TWSMFlangeParams>);
// Standard layout is what makes offsetof well defined for the table below, and trivial copying is
// what lets the bytes be moved without running a constructor. Adding a virtual function or a
// std::string member would break one or both.
static_assert(std::is_standard_layout_v<TWGussetRequest> &&
              std::is_trivially_copyable_v<TWGussetRequest>);
static_assert(std::is_standard_layout_v<TWLoftedFlangeSectionRequest> &&
              std::is_trivially_copyable_v<TWLoftedFlangeSectionRequest>);
static_assert(std::is_standard_layout_v<TWTreatmentRequest> &&
              std::is_trivially_copyable_v<TWTreatmentRequest>);

// One row of the layout table: the offset or size the compiler produced beside the one written by
// hand. The text names the row when the two differ.
struct FieldLayout {
  const char *field;
  size_t actual;
  size_t expected;
};

// The stringised parts join into one literal, so ZB_FIELD(TWSMFlangeParams, edge, 12) gives the
// name "TWSMFlangeParams.edge", the compiler's offset and 12.
#define ZB_FIELD(rec, name, off) FieldLayout{#rec "." #name, offsetof(rec, name), off}
// Offsets alone miss a field appended at the end or changed tail padding, so each record also gets
// a size row. The last flange offset is 104 and the size 112, which leaves 8 bytes from syncData
// on.
#define ZB_SIZE(rec, size) FieldLayout{"sizeof " #rec, sizeof(rec), size}

// Offsets for a 64-bit host (8-byte pointers).
const FieldLayout kLayouts[] = {
    // Flange request: packed by 4, so doubles follow ints directly.
    ZB_FIELD(TWSMFlangeParams, body, 0), ZB_FIELD(TWSMFlangeParams, profile, 4),
    ZB_FIELD(TWSMFlangeParams, sideFace, 8), ZB_FIELD(TWSMFlangeParams, edge, 12),
    ZB_FIELD(TWSMFlangeParams, thickness, 16), ZB_FIELD(TWSMFlangeParams, positionCode, 24),
    ZB_FIELD(TWSMFlangeParams, bendRadius, 28), ZB_FIELD(TWSMFlangeParams, neutralFactor, 36),
    ZB_FIELD(TWSMFlangeParams, bendAngle, 44), ZB_FIELD(TWSMFlangeParams, reliefType, 52),
    ZB_FIELD(TWSMFlangeParams, reliefWidth, 56), ZB_FIELD(TWSMFlangeParams, reliefDepth, 64),
    ZB_FIELD(TWSMFlangeParams, extentCode, 72), ZB_FIELD(TWSMFlangeParams, offsetCode, 76),
    ZB_FIELD(TWSMFlangeParams, offset, 80), ZB_FIELD(TWSMFlangeParams, secondNamingTag, 88),
    ZB_FIELD(TWSMFlangeParams, computeVersion, 92), ZB_FIELD(TWSMFlangeParams, extendRelief, 96),
    ZB_FIELD(TWSMFlangeParams, wantSyncData, 100), ZB_FIELD(TWSMFlangeParams, syncData, 104),
    ZB_SIZE(TWSMFlangeParams, 112),
    // Gusset request: every double on an 8-byte boundary.
    ZB_FIELD(TWGussetRequest, featureId, 0), ZB_FIELD(TWGussetRequest, computeValue, 4),
    ZB_FIELD(TWGussetRequest, kind, 8), ZB_FIELD(TWGussetRequest, size, 16),
    ZB_FIELD(TWGussetRequest, width, 24), ZB_FIELD(TWGussetRequest, taperAngle, 32),
    ZB_FIELD(TWGussetRequest, shape, 40), ZB_FIELD(TWGussetRequest, formedRadius, 48),
    ZB_FIELD(TWGussetRequest, roundType, 56), ZB_FIELD(TWGussetRequest, roundRadius1, 64),
    ZB_FIELD(TWGussetRequest, roundRadius2, 72), ZB_FIELD(TWGussetRequest, patternType, 80),
    ZB_FIELD(TWGussetRequest, offset, 88), ZB_FIELD(TWGussetRequest, patternCount, 96),
    ZB_FIELD(TWGussetRequest, patternSpacing, 104), ZB_FIELD(TWGussetRequest, thicknessSide, 112),
    ZB_FIELD(TWGussetRequest, materialSide, 116), ZB_FIELD(TWGussetRequest, body, 120),
    ZB_FIELD(TWGussetRequest, entityCount, 124), ZB_FIELD(TWGussetRequest, entities, 128),
    ZB_FIELD(TWGussetRequest, extraEntity, 136), ZB_FIELD(TWGussetRequest, sectionWire, 140),
    ZB_FIELD(TWGussetRequest, sectionOrigin, 144), ZB_FIELD(TWGussetRequest, sectionNormal, 168),
    ZB_SIZE(TWGussetRequest, 192),
    // Lofted-flange section: each double on an 8-byte boundary.
    ZB_FIELD(TWLoftedFlangeSectionRequest, kind, 0),
    ZB_FIELD(TWLoftedFlangeSectionRequest, wireBody, 4),
    ZB_FIELD(TWLoftedFlangeSectionRequest, segmentId, 8),
    ZB_FIELD(TWLoftedFlangeSectionRequest, point, 16),
    ZB_FIELD(TWLoftedFlangeSectionRequest, edgeCount, 40),
    ZB_FIELD(TWLoftedFlangeSectionRequest, edges, 48),
    ZB_FIELD(TWLoftedFlangeSectionRequest, edgeValue, 56),
    ZB_FIELD(TWLoftedFlangeSectionRequest, startPoint, 64),
    ZB_FIELD(TWLoftedFlangeSectionRequest, direction, 88),
    ZB_FIELD(TWLoftedFlangeSectionRequest, planeOrigin, 112),
    ZB_SIZE(TWLoftedFlangeSectionRequest, 136),
    // Treatment request: natural alignment.
    ZB_FIELD(TWTreatmentRequest, type, 0), ZB_FIELD(TWTreatmentRequest, draftAngle, 8),
    ZB_FIELD(TWTreatmentRequest, draftSide, 16), ZB_FIELD(TWTreatmentRequest, crownFlags, 20),
    ZB_FIELD(TWTreatmentRequest, crownSide, 24), ZB_FIELD(TWTreatmentRequest, crownValue, 28),
    ZB_FIELD(TWTreatmentRequest, secondCrownValue, 32),
    ZB_FIELD(TWTreatmentRequest, crownEndCode, 40), ZB_SIZE(TWTreatmentRequest, 48),
    // Line record of the geometry library and the sheet-metal id.
    ZB_FIELD(ZB_GLineRecord, geometry, 0), ZB_FIELD(ZB_GLineRecord, startParam, 48),
    ZB_FIELD(ZB_GLineRecord, endParam, 56), ZB_SIZE(ZB_GLineRecord, 64),
    ZB_FIELD(ZB_SheetMetalId, word0, 0), ZB_FIELD(ZB_SheetMetalId, word1, 4),
    ZB_SIZE(ZB_SheetMetalId, 8),
};

#undef ZB_FIELD
#undef ZB_SIZE

// A packing change shows up as shifted rows. In the flange record positionCode starts at 24 and
// bendRadius is expected at 28; with 8-byte alignment the double would move to 32 and later fields
// would follow it.
TEST(ZbApiHeader, RecordLayoutsMatchTheHostContract) {
  // Records that hold pointers have other offsets when pointers are 4 bytes wide, so the expected
  // numbers do not apply there.
  if (sizeof(void *) != 8) GTEST_SKIP() << "offsets are tabulated for 8-byte pointers";
  // EXPECT lets the loop go on after a mismatch, so one run lists every row that moved.
  for (const FieldLayout &f : kLayouts) EXPECT_EQ(f.actual, f.expected) << f.field;
}

// The two types are compared with each other and not with fixed numbers, so this test needs no
// skip for the pointer size.
TEST(ZbApiHeader, SheetMetalIdMatchesTheAttributeServicesId) {
  // The id crosses by value into the attribute services, so both layouts must agree.
  EXPECT_EQ(sizeof(ZB_SheetMetalId), sizeof(TWSMID));
  // Equal sizes would still pass if the two words were swapped in one of the types; comparing
  // offsets by member name catches that.
  EXPECT_EQ(offsetof(ZB_SheetMetalId, word0), offsetof(TWSMID, word0));
  EXPECT_EQ(offsetof(ZB_SheetMetalId, word1), offsetof(TWSMID, word1));
}

}  // namespace

}  // namespace zb_api_header_test
