/*
 * Reads and writes the sheet-metal marks that entities carry as kernel attributes: a row of
 * integers in field 0 and a row of doubles in field 1, at the fixed positions below. The
 * TWSMFABAttr accessors all go through GetValues and SetValues. Entity-level functions first find
 * a mark with FirstFab or HasKind, and body-level look-ups let the kernel pick marks by id or
 * kind. Results follow two conventions: accessors return 0 for success, while presence tests and
 * list builders return 1. New ids come from a process-wide counter that a body's stored count can
 * push forward.
 */
#include "moniker/fab_accessors.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "math/status_codes.h"
#include "moniker/sm_attribute_defs.h"
#include "taglist/tag_list.h"

namespace {

constexpr int kFail = TW_E_FAIL;
constexpr int kInvalidArg = static_cast<int>(0x80070057u);

// Integer positions.
constexpr int kVersion = 0, kId = 1, kProps = 3, kLayer = 4, kOtherId = 5, kType = 7, kFace1Id = 8, kFace2Id = 10,
              kGroupId = 12;
// Double positions.
constexpr int kTmat = 0, kRefoldMat = 14, kRadius = 32, kBendAngle = 33, kNF = 34, kCone = 35, kDRS = 46,
              kNeutDRSGeomId = 65;
// A cone is three triples, an angle and a radius, 3 * 3 + 2 = 11 doubles; a DRS record is a
// surface number, four points and two vectors, 1 + 12 + 6 = 19. The blocks therefore touch: the
// cone fills 35 to 45, the DRS record 46 to 64, and the geometry id follows at 65. Changing a
// count means moving what comes after it.
constexpr int kConeCount = 11, kDRSCount = 19;

// Copies the whole integer field into a vector that outlives the kernel's array. On an error
// values keeps what it held.
int ReadInts(int attribute, std::vector<int> *values) {
  int n = 0;
  int *data = nullptr;
  const int err = QZ_ATTRIB_ask_ints(attribute, 0, &n, &data);
  if (err != QZ_ERROR_no_errors) return err;
  values->assign(data, data + n);
  QZ_MEMORY_free(data);
  return 0;
}

// Takes the field number because the two users differ: a FAB mark has its doubles in field 1, the
// parent sub-transform attribute in field 0.
int ReadDoubles(int attribute, int field, std::vector<double> *values) {
  int n = 0;
  double *data = nullptr;
  const int err = QZ_ATTRIB_ask_doubles(attribute, field, &n, &data);
  if (err != QZ_ERROR_no_errors) return err;
  values->assign(data, data + n);
  QZ_MEMORY_free(data);
  return 0;
}

// A mark's field as the kernel hands it back, read and written where it lies: a copy of it would
// be a second allocation for each of the thousands of look-ups an operation makes.
template <typename T>
struct FieldValues {
  int n = 0;
  T *data = nullptr;
  FieldValues() = default;
  // Not copyable, because two holders would free the same kernel array.
  FieldValues(const FieldValues &) = delete;
  FieldValues &operator=(const FieldValues &) = delete;
  ~FieldValues() { QZ_MEMORY_free(data); }
};
// Words are field 0 of a mark, doubles field 1.
int AskField(int attribute, FieldValues<int> *v) { return QZ_ATTRIB_ask_ints(attribute, 0, &v->n, &v->data); }
int AskField(int attribute, FieldValues<double> *v) { return QZ_ATTRIB_ask_doubles(attribute, 1, &v->n, &v->data); }
// These overloads choose the field by value type, so one template serves both: int leads to field
// 0, double to field 1.
int AskNth(int attribute, int index, int *value) { return QZ_ATTRIB_ask_nth_int(attribute, 0, index, value); }
int AskNth(int attribute, int index, double *value) { return QZ_ATTRIB_ask_nth_double(attribute, 1, index, value); }
int SetField(int attribute, int n, const int *values) { return QZ_ATTRIB_set_ints(attribute, 0, n, values); }
int SetField(int attribute, int n, const double *values) { return QZ_ATTRIB_set_doubles(attribute, 1, n, values); }

template <typename T>
int GetValues(const int *attribute, int index, int count, T *out) {
  if (!attribute || !out) return kInvalidArg;
  // A field is one or two values of a long mark: read them where they lie. Any refusal (a short
  // mark, no mark) is answered by reading the whole, which reports it as it always did.
  if (count > 0 && count <= 2 && index >= 0) {
    // Values are gathered here first, so out stays untouched when the second read fails and an id
    // is handed over as a whole pair or not at all.
    T values[2] = {};
    bool read = true;
    for (int i = 0; i < count && read; ++i) read = AskNth(*attribute, index + i, &values[i]) == QZ_ERROR_no_errors;
    if (read) {
      std::copy_n(values, count, out);
      return 0;
    }
  }
  FieldValues<T> v;
  const int err = AskField(*attribute, &v);
  if (err) return err;
  // The range must lie wholly inside the field. A refold transform needs doubles 14 to 27, so a
  // mark holding only 20 of them is refused (20 < 14 + 14) and out is not written.
  if (v.n < index + count) return kFail;
  std::copy_n(v.data + index, count, out);
  return 0;
}

// Changes part of a field by reading all of it, patching count values in the kernel's array and
// sending all n back, so the neighbouring values and the length are kept. It cannot lengthen a
// field: a range past the end is refused before anything is written.
template <typename T>
int SetValues(const int *attribute, int index, int count, const T *in) {
  if (!attribute || !in) return kInvalidArg;
  FieldValues<T> v;
  const int err = AskField(*attribute, &v);
  if (err) return err;
  if (v.n < index + count) return kFail;
  std::copy_n(in, count, v.data + index);
  return SetField(*attribute, v.n, v.data);
}

int GetInts(const int *attribute, int index, int count, int *out) { return GetValues(attribute, index, count, out); }
int SetInts(const int *attribute, int index, int count, const int *in) { return SetValues(attribute, index, count, in); }
int GetDoubles(const int *attribute, int index, int count, double *out) { return GetValues(attribute, index, count, out); }
int SetDoubles(const int *attribute, int index, int count, const double *in) {
  return SetValues(attribute, index, count, in);
}

// An id is two successive words. The caller's id is assigned only after both were read, so a
// failed call leaves it as it was.
int GetId(const int *attribute, int index, TWSMID *id) {
  if (!id) return kInvalidArg;
  int w[2];
  const int err = GetInts(attribute, index, 2, w);
  if (!err) *id = TWSMID{w[0], w[1]};
  return err;
}

int SetId(const int *attribute, int index, const TWSMID *id) {
  if (!id) return kInvalidArg;
  const int w[2] = {id->word0, id->word1};
  return SetInts(attribute, index, 2, w);
}

// A transform is longer than the two values GetValues reads singly, so this fetches the whole
// double field. Decoding waits for success, which leaves the caller's transform alone on a
// failure.
int GetTmat(const int *attribute, int index, TWTmat *t) {
  if (!t) return kInvalidArg;
  double d[kTWSMTmatDoubleCount];
  const int err = GetDoubles(attribute, index, kTWSMTmatDoubleCount, d);
  if (!err) TWSMDecodeTmat(d, t);
  return err;
}

int SetTmat(const int *attribute, int index, const TWTmat *t) {
  if (!t) return kInvalidArg;
  double d[kTWSMTmatDoubleCount];
  TWSMEncodeTmat(t, d);
  return SetDoubles(attribute, index, kTWSMTmatDoubleCount, d);
}

// A kind that cannot be read comes back as 0, just like a stored 0. Callers that need the kernel's
// error use TWSMFABAttrGetAttribType instead.
int TypeOf(int attribute) {
  int type = 0;
  return QZ_ATTRIB_ask_nth_int(attribute, 0, kType, &type) == QZ_ERROR_no_errors ? type : 0;
}

// First FAB attribute whose kind passes the test. An entity mostly holds one mark or none: its
// first one answers without the kernel handing back (and the walk copying) the whole list.
template <typename Pred>
int HasKind(int entity, int *attribute, Pred pred) {
  // Cleared up front, so each later return of 0 also leaves a null tag with the caller.
  if (attribute) *attribute = 0;
  const int def = TWGetSMFABAttributeDef();
  if (!def || !entity) return 0;
  int first = 0;
  const bool firstRead = QZ_ENTITY_ask_first_attrib(entity, def, &first) == QZ_ERROR_no_errors;
  if (firstRead) {
    // The read succeeded and found nothing, so there is no list worth asking for.
    if (!first) return 0;
    if (pred(TypeOf(first))) {
      if (attribute) *attribute = first;
      return 1;
    }
  }
  // A face mostly holds one mark: counted first, the list is asked for only when there are more.
  // Read in place: the list is walked once, so a copy of it is an allocation for nothing.
  int n = 0;
  // When the first mark was read and failed the test, a list of fewer than two can hold nothing
  // new. When that read itself failed, the count is skipped and the full list is tried, with no
  // mark passed over.
  if (firstRead && (QZ_ENTITY_ask_attribs(entity, def, &n, nullptr) != QZ_ERROR_no_errors || n < 2)) return 0;
  int *all = nullptr;
  if (QZ_ENTITY_ask_attribs(entity, def, &n, &all) != QZ_ERROR_no_errors) return 0;
  int found = 0;
  for (int i = 0; i < n && !found; ++i) {
    const int a = all[i];
    if (firstRead && a == first) continue;  // asked above
    if (pred(TypeOf(a))) found = a;
  }
  QZ_MEMORY_free(all);
  if (found && attribute) *attribute = found;
  return found ? 1 : 0;
}

// Gives the first mark whatever its kind, or 0 for a null entity, a missing definition or a kernel
// error. The getters and setters built on it do not test the kind, so on an entity with several
// marks they reach only the first.
int FirstFab(int entity) {
  const int def = TWGetSMFABAttributeDef();
  int first = 0;
  if (!def || !entity || QZ_ENTITY_ask_first_attrib(entity, def, &first) != QZ_ERROR_no_errors) return 0;
  return first;
}

// The kernel reports a body without marks as not found. That becomes 1 with out unchanged, so
// callers treat an unmarked body as success with nothing to do, and 0 is kept for a null body, a
// missing definition or a real failure.
int PartFabAttributes(int body, std::vector<int> *out) {
  const int def = TWGetSMFABAttributeDef();
  if (!def || !body) return 0;
  int n = 0;
  int *attribs = nullptr;
  const int err = QZ_PART_ask_all_attribs(body, def, &n, &attribs);
  if (err == QZ_ERROR_not_found) return 1;
  if (err != QZ_ERROR_no_errors) return 0;
  out->assign(attribs, attribs + n);
  QZ_MEMORY_free(attribs);
  return 1;
}

// Appends the owners (or the attributes) of the body's FAB attributes whose id at index is id.
// The kernel compares the id's two words itself: reading each mark's fields through the API
// cost more than the rest of a look-up, and the unbend looks ids up hundreds of times.
int CollectById(int body, const TWSMID &id, int index, bool wantOwners, bool bendsOnly, TAG_LIST *out) {
  // The index is the position of the id's first word. With kId the filters compare words 1 and 2
  // of each mark with word0 and word1; with kGroupId they compare words 12 and 13. Both must
  // match.
  if (!out) return 0;
  const int def = TWGetSMFABAttributeDef();
  if (!def || !body) return 0;
  // A mark too short to hold the words at index (a deform face has no GroupId) fails the filter.
  const QZ_ATTRIB_int_filter_t filters[2] = {{0, index, QZ_LOGICAL_true, id.word0},
                                             {0, index + 1, QZ_LOGICAL_true, id.word1}};
  int n = 0;
  int *found = nullptr;
  const int err = QZ_PART_ask_attribs_filter(body, def, 2, filters, &n, &found);
  // No match is an answer rather than a failure, so the list simply gains nothing.
  if (err == QZ_ERROR_not_found) return 1;
  if (err != QZ_ERROR_no_errors) return 0;
  // Read in place: the answer is released on every path below.
  const auto release = [found](int result) {
    QZ_MEMORY_free(found);
    return result;
  };
  if (TWSMIsSMIDNull(id)) return release(1);  // a null id names no face: "nothing" is not "everything"
  for (int i = 0; i < n; ++i) {
    const int a = found[i];
    if (bendsOnly) {
      const int type = TypeOf(a);
      // The kernel's filters cover only the two id words, so the kind is checked here, at the cost
      // of one more read for each match.
      if (type != TWSMFABBend && type != TWSMFABDeformBend && type != TWSMFABDeformWeb) continue;
    }
    if (wantOwners) {
      int owner = 0;
      if (QZ_ATTRIB_ask_owner(a, &owner) != QZ_ERROR_no_errors) return release(0);
      out->add(owner);
    } else {
      out->add(a);
    }
  }
  return release(1);
}

// The first word of the last id handed out in this process. It only grows: by one for each new id,
// or by a jump to a body's higher stored count. Starting from 0, the first id is {1, 0}.
int gProcessLastId = 0;

}  // namespace

// Lays a transform out as 14 doubles: 0 to 8 the matrix row by row, 9 to 11 the translation, 12
// the scale, 13 the flags. For example m[1][2] goes to 3 * 1 + 2 = 5. Stored marks depend on this
// order, and TWSMDecodeTmat has to mirror it.
void TWSMEncodeTmat(const TWTmat *t, double out[14]) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out[3 * r + c] = t->matrix.m[r][c];
  for (int i = 0; i < 3; ++i) out[9 + i] = t->translation[i];
  out[12] = t->scale;
  // Three yes-or-no flags share one double as a sum of bits: rotate and shear without reflect give
  // 1 + 4 = 5. Any non-zero flag counts as set, so it is read back as 1.
  out[13] = (t->rotate ? 1 : 0) + (t->reflect ? 2 : 0) + (t->shear ? 4 : 0);
}

void TWSMDecodeTmat(const double in[14], TWTmat *t) {
  *t = TWTmat{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) t->matrix.m[r][c] = in[3 * r + c];
  for (int i = 0; i < 3; ++i) t->translation[i] = in[9 + i];
  t->scale = in[12];
  // Rounded rather than cut off, so a value stored slightly under 5 still reads as 5. Then 5 & 1
  // and 5 & 4 set rotate and shear, while 5 & 2 is 0 and leaves reflect clear.
  const int flags = static_cast<int>(std::lround(in[13]));
  t->rotate = (flags & 1) ? 1 : 0;
  t->reflect = (flags & 2) ? 1 : 0;
  t->shear = (flags & 4) ? 1 : 0;
}

// These accessors tie a field to its position and width. A getter that fails leaves the caller's
// value as it was. The unnamed last argument of the setters is ignored: the mark is written at
// once whatever is passed.
int TWSMFABAttrGetVersion(int *a, int *v) { return GetInts(a, kVersion, 1, v); }
int TWSMFABAttrSetVersion(int *a, int v, int) { return SetInts(a, kVersion, 1, &v); }
int TWSMFABAttrGetId(int *a, TWSMID *v) { return GetId(a, kId, v); }
int TWSMFABAttrSetId(int *a, const TWSMID *v, int) { return SetId(a, kId, v); }
int TWSMFABAttrGetOtherId(int *a, TWSMID *v) { return GetId(a, kOtherId, v); }
int TWSMFABAttrSetOtherId(int *a, const TWSMID *v, int) { return SetId(a, kOtherId, v); }
int TWSMFABAttrGetFace1Id(int *a, TWSMID *v) { return GetId(a, kFace1Id, v); }
int TWSMFABAttrSetFace1Id(int *a, const TWSMID *v, int) { return SetId(a, kFace1Id, v); }
int TWSMFABAttrGetFace2Id(int *a, TWSMID *v) { return GetId(a, kFace2Id, v); }
int TWSMFABAttrSetFace2Id(int *a, const TWSMID *v, int) { return SetId(a, kFace2Id, v); }
int TWSMFABAttrGetGroupId(int *a, TWSMID *v) { return GetId(a, kGroupId, v); }
int TWSMFABAttrSetGroupId(int *a, const TWSMID *v, int) { return SetId(a, kGroupId, v); }
int TWSMFABAttrGetProps(int *a, int *v) { return GetInts(a, kProps, 1, v); }
int TWSMFABAttrSetProps(int *a, int v, int) { return SetInts(a, kProps, 1, &v); }
int TWSMFABAttrGetLayer(int *a, int *v) { return GetInts(a, kLayer, 1, v); }
int TWSMFABAttrSetLayer(int *a, int v, int) { return SetInts(a, kLayer, 1, &v); }
int TWSMFABAttrGetAttribType(int *a, int *v) { return GetInts(a, kType, 1, v); }
int TWSMFABAttrSetAttribType(int *a, int v, int) { return SetInts(a, kType, 1, &v); }
// From here the values lie in the double field, whose positions are counted separately: double 32
// has nothing to do with the integer words.
int TWSMFABAttrGetRadius(int *a, double *v) { return GetDoubles(a, kRadius, 1, v); }
int TWSMFABAttrSetRadius(int *a, double v, int) { return SetDoubles(a, kRadius, 1, &v); }
int TWSMFABAttrGetBendAngle(int *a, double *v) { return GetDoubles(a, kBendAngle, 1, v); }
int TWSMFABAttrSetBendAngle(int *a, double v, int) { return SetDoubles(a, kBendAngle, 1, &v); }
int TWSMFABAttrGetNF(int *a, double *v) { return GetDoubles(a, kNF, 1, v); }
int TWSMFABAttrSetNF(int *a, double v, int) { return SetDoubles(a, kNF, 1, &v); }
int TWSMFABAttrGetTmat(int *a, TWTmat *v) { return GetTmat(a, kTmat, v); }
int TWSMFABAttrSetTmat(int *a, const TWTmat *v, int) { return SetTmat(a, kTmat, v); }
int TWSMFABAttrGetRefoldMat(int *a, TWTmat *v) { return GetTmat(a, kRefoldMat, v); }
int TWSMFABAttrSetRefoldMat(int *a, const TWTmat *v, int) { return SetTmat(a, kRefoldMat, v); }

// This id lives among the doubles, so it is converted on the way in and rounded on the way out. A
// double holds a 32-bit integer exactly, so nothing is lost.
int TWSMFABAttrGetNeutDRSGeomId(int *a, int *v) {
  if (!v) return kInvalidArg;
  double d = 0.0;
  const int err = GetDoubles(a, kNeutDRSGeomId, 1, &d);
  if (!err) *v = static_cast<int>(std::lround(d));
  return err;
}
int TWSMFABAttrSetNeutDRSGeomId(int *a, int v, int) {
  const double d = v;
  return SetDoubles(a, kNeutDRSGeomId, 1, &d);
}

// Within the block the apex is at 0 to 2, the axis at 3 to 5, the base at 6 to 8, then the half
// angle and the base radius. The y of the axis is thus double 35 + 4 = 39 of the mark. The
// caller's record is filled only after the read succeeded.
int TWSMFABAttrGetConeData(int *a, TWSMConeData *v) {
  if (!v) return kInvalidArg;
  double d[kConeCount];
  const int err = GetDoubles(a, kCone, kConeCount, d);
  if (err) return err;
  for (int i = 0; i < 3; ++i) {
    v->apex[i] = d[i];
    v->axis[i] = d[3 + i];
    v->base[i] = d[6 + i];
  }
  v->halfAngle = d[9];
  v->baseRadius = d[10];
  return 0;
}
// Uses the getter's layout and sends the block in one call. Setting it piece by piece would read
// and rewrite the mark's whole double field for every piece.
int TWSMFABAttrSetConeData(int *a, const TWSMConeData *v, int) {
  if (!v) return kInvalidArg;
  double d[kConeCount];
  for (int i = 0; i < 3; ++i) {
    d[i] = v->apex[i];
    d[3 + i] = v->axis[i];
    d[6 + i] = v->base[i];
  }
  d[9] = v->halfAngle;
  d[10] = v->baseRadius;
  return SetDoubles(a, kCone, kConeCount, d);
}

// The surface number comes first, the four points fill 1 to 12 and the two vectors 13 to 18. The z
// of point 2 is at 1 + 6 + 2 = 9 and the x of vector 1 at 13 + 3 = 16.
int TWSMFABAttrGetDRSData(int *a, TWSMDRSData *v) {
  if (!v) return kInvalidArg;
  double d[kDRSCount];
  const int err = GetDoubles(a, kDRS, kDRSCount, d);
  if (err) return err;
  v->surface = static_cast<int>(std::lround(d[0]));
  for (int p = 0; p < 4; ++p)
    for (int i = 0; i < 3; ++i) v->points[p][i] = d[1 + 3 * p + i];
  for (int p = 0; p < 2; ++p)
    for (int i = 0; i < 3; ++i) v->vectors[p][i] = d[13 + 3 * p + i];
  return 0;
}
// The offsets must stay the same as in TWSMFABAttrGetDRSData, since the block carries no
// description of its own layout.
int TWSMFABAttrSetDRSData(int *a, const TWSMDRSData *v, int) {
  if (!v) return kInvalidArg;
  double d[kDRSCount];
  d[0] = v->surface;
  for (int p = 0; p < 4; ++p)
    for (int i = 0; i < 3; ++i) d[1 + 3 * p + i] = v->points[p][i];
  for (int p = 0; p < 2; ++p)
    for (int i = 0; i < 3; ++i) d[13 + 3 * p + i] = v->vectors[p][i];
  return SetDoubles(a, kDRS, kDRSCount, d);
}

// ---- presence and tags --------------------------------------------------------------------

int TWSMHasSMFaceAttribute(int e, int *a) {
  // The test looks at all the entity's marks when the first one is of another kind. The matching
  // tag goes to a when the caller gives one.
  return HasKind(e, a, [](int t) { return t == TWSMFABFace; });
}
int TWSMHasSMBendAttribute(int e, int *a) {
  return HasKind(e, a, [](int t) { return t == TWSMFABBend; });
}
int TWSMHasSMDeformFaceAttribute(int e, int *a) {
  return HasKind(e, a, [](int t) { return t == TWSMFABDeformFace; });
}
int TWSMHasSMDeformBendAttribute(int e, int *a) {
  return HasKind(e, a, [](int t) { return t == TWSMFABDeformBend; });
}
int TWSMHasSMDeformWebAttribute(int e, int *a) {
  return HasKind(e, a, [](int t) { return t == TWSMFABDeformWeb; });
}
// Accepts plain faces and bends but none of the deform kinds, and returns whichever mark matches
// first.
int TWSMHasSMLayerFaceAttribute(int e, int *a) {
  return HasKind(e, a, [](int t) { return t == TWSMFABFace || t == TWSMFABBend; });
}
// Unlike the Has functions, the tag getters require somewhere to put the tag, so 0 can also mean
// that a was null.
int TWGetSMFaceAttributeTag(int e, int *a) { return a ? TWSMHasSMFaceAttribute(e, a) : 0; }
int TWGetSMBendAttributeTag(int e, int *a) { return a ? TWSMHasSMBendAttribute(e, a) : 0; }
int TWSMGetFABAttributeTag(int e, int *a) {
  // A range test, which relies on the kinds being numbered without gaps from TWSMFABFace to
  // TWSMFABDeformWeb. A kind added outside that range would not be found here.
  return HasKind(e, a, [](int t) { return t >= TWSMFABFace && t <= TWSMFABDeformWeb; });
}

// Asks the kernel once for the owners of all marks of one kind, so that many Has calls need no
// further queries. The answer is a snapshot: marks placed or removed later do not show in it. A
// body without such marks counts as read, with an empty set, while a null body, a missing
// definition or a kernel error returns before read_ is set.
TWSMFABKindSet::TWSMFABKindSet(int body, int kind) : kind_(kind) {
  const int def = TWGetSMFABAttributeDef();
  if (!def || !body) return;
  const QZ_ATTRIB_int_filter_t filter{0, kType, QZ_LOGICAL_true, kind};
  int n = 0;
  int *owners = nullptr;
  const int err = QZ_PART_ask_attrib_owners(body, def, 1, &filter, &n, &owners);
  if (err != QZ_ERROR_not_found && err != QZ_ERROR_no_errors) return;
  if (owners) {
    owners_.assign(owners, owners + n);
    QZ_MEMORY_free(owners);
  }
  // Has uses a binary search, which needs the owners in order.
  std::sort(owners_.begin(), owners_.end());
  read_ = true;
}

bool TWSMFABKindSet::Has(int entity) const {
  if (read_) return std::binary_search(owners_.begin(), owners_.end(), entity);
  // Without a snapshot the entity itself is asked, which answers the same question at the price of
  // kernel calls each time.
  return HasKind(entity, nullptr, [&](int t) { return t == kind_; }) != 0;
}

// ---- sheet-metal ids ------------------------------------------------------------------------

int TWGetNewSMID(TWSMID *id) {
  // Refuses once the counter stands at the largest int, because one more step would overflow.
  if (!id || gProcessLastId == 0x7fffffff) return 0;
  *id = TWSMID{++gProcessLastId, 0};
  return 1;
}

// Brings the process count up to the body's before taking an id, then stores the new number on the
// body. With the process at 4 and the body at 10 the id is {11, 0} and the body keeps 11; with the
// process at 20 and the body at 10 it is {21, 0}.
int TWGetNewSMIDForBody(int body, TWSMID *id) {
  if (!id) return 0;
  const int def = TWGetSMIdCounterAttributeDef();
  int counter = 0;
  int last = 0;
  if (def && body) {
    // A failed look-up is handled like a missing counter: last stays 0 and a counter is created
    // further down.
    if (QZ_ENTITY_ask_first_attrib(body, def, &counter) != QZ_ERROR_no_errors) counter = 0;
    if (counter) QZ_ATTRIB_ask_nth_int(counter, 0, 0, &last);
  }
  // The part's own count keeps ids unique on the part even when the process count restarted.
  if (last > gProcessLastId) gProcessLastId = last;
  if (!TWGetNewSMID(id)) return 0;
  if (def && body) {
    if (!counter && QZ_ATTRIB_create_empty(body, def, &counter) != QZ_ERROR_no_errors) return 1;
    QZ_ATTRIB_set_ints(counter, 0, 1, &id->word0);
  }
  return 1;
}

// This and the entity-level getters after it fold a missing mark, a null output and a kernel error
// into -1, so the caller cannot tell them apart.
int TWSMGetSMID(int entity, TWSMID *id) {
  int a = FirstFab(entity);
  if (!a || !id) return -1;
  return TWSMFABAttrGetId(&a, id) == 0 ? 0 : -1;
}
int TWSMGetOtherLayerSMID(int entity, TWSMID *id) {
  int a = FirstFab(entity);
  if (!a || !id) return -1;
  return TWSMFABAttrGetOtherId(&a, id) == 0 ? 0 : -1;
}
int TWSMGetSMLayer(int entity, int *layer) {
  int a = FirstFab(entity);
  if (!a || !layer) return -1;
  return TWSMFABAttrGetLayer(&a, layer) == 0 ? 0 : -1;
}
int TWSMGetSMProps(int entity, int *props) {
  int a = FirstFab(entity);
  if (!a || !props) return -1;
  return TWSMFABAttrGetProps(&a, props) == 0 ? 0 : -1;
}
int TWSMGetSMTmat(int entity, TWTmat *tmat) {
  int a = FirstFab(entity);
  if (!a || !tmat) return -1;
  return TWSMFABAttrGetTmat(&a, tmat) == 0 ? 0 : -1;
}

// Reads the second transform of the mark, doubles 14 to 27, where TWSMGetSMTmat reads 0 to 13.
int TWSMGetSMFoldMat(int entity, TWTmat *tmat) {
  int a = FirstFab(entity);
  if (!a || !tmat) return -1;
  return TWSMFABAttrGetRefoldMat(&a, tmat) == 0 ? 0 : -1;
}

// The setters write the entity's first face-and-bend attribute; -1 when it has none or the write
// fails (a null entity is an invalid argument).
int TWSMSetSMLayer(int entity, int layer, int writeFlag) {
  int a = FirstFab(entity);
  if (!a) return -1;
  return TWSMFABAttrSetLayer(&a, layer, writeFlag) == 0 ? 0 : -1;
}
int TWSMSetSMNeutralFactor(int entity, double neutralFactor) {
  if (!entity) return static_cast<int>(0x80070057);
  int a = FirstFab(entity);
  if (!a) return -1;
  return TWSMFABAttrSetNF(&a, neutralFactor, 1) == 0 ? 0 : -1;
}
int TWSMSetSMProps(int entity, int props) {
  int a = FirstFab(entity);
  if (!a) return -1;
  return TWSMFABAttrSetProps(&a, props, 1) == 0 ? 0 : -1;
}
int TWSMSetSMTmat(int entity, TWTmat tmat) {
  int a = FirstFab(entity);
  if (!a) return -1;
  return TWSMFABAttrSetTmat(&a, &tmat, 1) == 0 ? 0 : -1;
}

// Works for the three bend kinds, and finds such a mark even behind one of another kind. Returns 1
// when it has the data, 0 otherwise.
int TWSMGetBendParams(int bend, double *radius, double *nf, double *angle, int *props, int *kind) {
  int a = 0;
  if (!HasKind(bend, &a, [](int t) { return t == TWSMFABBend || t == TWSMFABDeformBend || t == TWSMFABDeformWeb; }))
    return 0;
  // All five values are read into locals before any output is written, so a failure leaves every
  // output alone. Null outputs are simply passed over.
  double r = 0, k = 0, ang = 0;
  int p = 0, type = 0;
  if (TWSMFABAttrGetRadius(&a, &r) || TWSMFABAttrGetNF(&a, &k) || TWSMFABAttrGetBendAngle(&a, &ang) ||
      TWSMFABAttrGetProps(&a, &p) || TWSMFABAttrGetAttribType(&a, &type))
    return 0;
  if (radius) *radius = r;
  if (nf) *nf = k;
  if (angle) *angle = ang;
  if (props) *props = p;
  if (kind) *kind = type;
  return 1;
}

// Extends the list with the owners of the matching marks and does not clear it first. An id that
// no mark carries gives 1 with nothing added, so callers have to look at the list, not just the
// result.
int TWSMConvertIDtoFace(int body, TWSMID id, TAG_LIST *entities) {
  return CollectById(body, id, kId, true, false, entities);
}
int TWSMConvertGroupIDToFace(int body, TWSMID groupId, TAG_LIST *entities) {
  return CollectById(body, groupId, kGroupId, true, false, entities);
}
int TWSMGetFABAttributeWithId(TWSMID id, int body, TAG_LIST *attributes) {
  return CollectById(body, id, kId, false, false, attributes);
}
// Collects the marks themselves rather than their owners, and keeps only those of the three bend
// kinds.
int TWSMGetBendAttributeWithId(TWSMID id, int body, TAG_LIST *attributes) {
  return CollectById(body, id, kId, false, true, attributes);
}

// Splits the body's marks into faces and bends, appending to both lists. Layer 0 stands for every
// layer; with layer 2, a bend marked with layer 1 is left out. A body without marks gives 1 and
// leaves the lists as they were.
int TWSMFindFaceAndBendAttribLists(int body, int layer, TAG_LIST *faceAttributes, TAG_LIST *bendAttributes) {
  std::vector<int> attribs;
  if (!faceAttributes || !bendAttributes || !PartFabAttributes(body, &attribs)) return 0;
  for (int a : attribs) {
    const int type = TypeOf(a);
    // Tested before the layer is read, so a deform mark cannot make the call fail.
    if (type != TWSMFABFace && type != TWSMFABBend) continue;
    int l = 0;
    if (TWSMFABAttrGetLayer(&a, &l) != 0) return 0;
    if (layer != 0 && l != layer) continue;
    (type == TWSMFABFace ? faceAttributes : bendAttributes)->add(a);
  }
  return 1;
}

// Null outputs are skipped. The first error ends the reading and is returned, and outputs that
// come before it in the order below have by then been filled.
int TWSMGetDataFromFaceAttr(int attribute, TWSMID *id, TWSMID *otherId, int *layer, int *props, TWTmat *tmat,
                            TWTmat *refoldMat, int *type) {
  int a = attribute;
  int err = 0;
  if (!err && id) err = TWSMFABAttrGetId(&a, id);
  if (!err && otherId) err = TWSMFABAttrGetOtherId(&a, otherId);
  if (!err && layer) err = TWSMFABAttrGetLayer(&a, layer);
  if (!err && props) err = TWSMFABAttrGetProps(&a, props);
  if (!err && tmat) err = TWSMFABAttrGetTmat(&a, tmat);
  if (!err && refoldMat) err = TWSMFABAttrGetRefoldMat(&a, refoldMat);
  if (!err && type) err = TWSMFABAttrGetAttribType(&a, type);
  return err;
}

// The fields that bends share with faces are read by the face function, whose error also stops the
// bend-only fields from being read.
int TWSMGetDataFromBendAttr(int attribute, TWSMID *id, TWSMID *otherId, TWSMID *face1Id, TWSMID *face2Id,
                            int *layer, int *props, TWTmat *tmat, TWTmat *refoldMat, int *type, double *nf,
                            double *radius, double *angle) {
  int a = attribute;
  int err = TWSMGetDataFromFaceAttr(attribute, id, otherId, layer, props, tmat, refoldMat, type);
  if (!err && face1Id) err = TWSMFABAttrGetFace1Id(&a, face1Id);
  if (!err && face2Id) err = TWSMFABAttrGetFace2Id(&a, face2Id);
  if (!err && nf) err = TWSMFABAttrGetNF(&a, nf);
  if (!err && radius) err = TWSMFABAttrGetRadius(&a, radius);
  if (!err && angle) err = TWSMFABAttrGetBendAngle(&a, angle);
  return err;
}

// Gives an unmarked entity a copy of another's first mark, ids included, so a look-up by id then
// finds both owners.
int TWSMCopyFABAttribute(int from, int to) {
  if (!from || !to) return kInvalidArg;
  const int source = FirstFab(from);
  // A target that already has a mark is refused rather than given a second one.
  if (!source || FirstFab(to)) return kFail;
  std::vector<int> ints;
  std::vector<double> doubles;
  // Both fields are read before anything is created, so a source that cannot be read leaves the
  // target untouched.
  int err = ReadInts(source, &ints);
  if (!err) err = ReadDoubles(source, 1, &doubles);
  if (err) return err;
  int copy = 0;
  err = QZ_ATTRIB_create_empty(to, TWGetSMFABAttributeDef(), &copy);
  if (err) return err;
  err = QZ_ATTRIB_set_ints(copy, 0, static_cast<int>(ints.size()), ints.data());
  if (!err && !doubles.empty())
    err = QZ_ATTRIB_set_doubles(copy, 1, static_cast<int>(doubles.size()), doubles.data());
  // A partly filled copy is removed, so the target does not end up with a mark that lacks its
  // values.
  if (err) QZ_ENTITY_delete(1, &copy);
  return err;
}

// ---- parent sub-transform -------------------------------------------------------------------

int TWSMGetParentSubTmatAttrTag(int face, int *attribute) {
  // A result of 1 means that the look-up worked, not that the face has the attribute: a face
  // without one gives 1 and a null tag, so callers must test the tag too.
  if (!attribute) return 0;
  *attribute = 0;
  const int def = TWGetSMParentSubTmatAttributeDef();
  if (!def) return 0;
  return QZ_ENTITY_ask_first_attrib(face, def, attribute) == QZ_ERROR_no_errors ? 1 : 0;
}

// This attribute keeps its doubles in field 0, so GetDoubles, which looks in field 1, cannot be
// used.
int TWSMAttrGetParentSubTmat(int attribute, TWTmat *tmat) {
  if (!tmat) return kInvalidArg;
  std::vector<double> d;
  const int err = ReadDoubles(attribute, 0, &d);
  if (err) return err;
  // The decoder reads all 14 doubles without checking, so a shorter field has to be refused here.
  if (d.size() < static_cast<std::size_t>(kTWSMTmatDoubleCount)) return kFail;
  TWSMDecodeTmat(d.data(), tmat);
  return 0;
}

// The transform is all that the field holds, so it is set outright, without the read and patch
// that SetValues does.
int TWSMAttrSetParentSubTmat(int attribute, const TWTmat *tmat, int) {
  if (!tmat) return kInvalidArg;
  double d[kTWSMTmatDoubleCount];
  TWSMEncodeTmat(tmat, d);
  return QZ_ATTRIB_set_doubles(attribute, 0, kTWSMTmatDoubleCount, d);
}

int TWSMPlaceParentSubTmatAttribute(int face, const TWTmat *tmat, int *attribute) {
  if (!tmat) return kInvalidArg;
  const int def = TWGetSMParentSubTmatAttributeDef();
  if (!def) return 919;
  int a = 0;
  int err = QZ_ATTRIB_create_empty(face, def, &a);
  if (err) return err;
  err = TWSMAttrSetParentSubTmat(a, tmat, 0);
  // The attribute is deleted when it cannot be filled, and its tag reaches the caller only after
  // the transform is in place.
  if (err) {
    QZ_ENTITY_delete(1, &a);
    return err;
  }
  if (attribute) *attribute = a;
  return 0;
}

// ---- sheet-metal part ----------------------------------------------------------------------

int TWSMPlaceSMPartAttribute(int body, double thickness) {
  const int def = TWGetSMPartAttributeDef();
  if (!def || !body) return 0;
  int a = 0;
  if (QZ_ENTITY_ask_first_attrib(body, def, &a) != QZ_ERROR_no_errors) return 0;
  // Remembers whether this call made the attribute. A failed write then deletes only a new one,
  // while a body that was already marked stays marked. Calling again on such a body updates its
  // thickness.
  const bool made = a == 0;
  if (made && QZ_ATTRIB_create_empty(body, def, &a) != QZ_ERROR_no_errors) return 0;
  if (QZ_ATTRIB_set_doubles(a, 0, 1, &thickness) != QZ_ERROR_no_errors) {
    if (made) QZ_ENTITY_delete(1, &a);
    return 0;
  }
  return 1;
}

// The result says whether the question could be answered, and flag holds the answer: an ordinary
// body gives 1 with flag 0.
int TWSMIsSheetMetalPart(int body, int *flag) {
  if (!flag) return 0;
  *flag = 0;
  const int def = TWGetSMPartAttributeDef();
  if (!def) return 0;
  int a = 0;
  if (QZ_ENTITY_ask_first_attrib(body, def, &a) != QZ_ERROR_no_errors) return 0;
  *flag = a ? 1 : 0;
  return 1;
}

// Here 0 is success, and a body without the sheet-metal attribute is a failure, since it has no
// thickness to give.
int TWSMGetPartThickness(int body, double *thickness) {
  const int def = TWGetSMPartAttributeDef();
  int a = 0;
  if (!thickness || !def || QZ_ENTITY_ask_first_attrib(body, def, &a) != QZ_ERROR_no_errors || !a) return kFail;
  return QZ_ATTRIB_ask_nth_double(a, 0, 0, thickness) == QZ_ERROR_no_errors ? 0 : kFail;
}

// ---- close corner ---------------------------------------------------------------------------

int TWSMHasCloseCornerAttribute(int entity, int *role) {
  const int def = TWGetSMCloseCornerAttributeDef();
  int a = 0;
  if (!def || QZ_ENTITY_ask_first_attrib(entity, def, &a) != QZ_ERROR_no_errors || !a) return 0;
  int r = 0;
  // The attribute's presence is what counts: a role that cannot be read is reported as 0 and the
  // result is still 1.
  if (QZ_ATTRIB_ask_nth_int(a, 0, 0, &r) != QZ_ERROR_no_errors) r = 0;
  if (role) *role = r;
  return 1;
}

// Asks the kernel about every pair, so 2 faces against 3 make 6 queries. The first error ends the
// search, with the edges of earlier pairs already in the list.
int TWSMFindCommonEdgesBetweenTagLists(const TAG_LIST &facesA, const TAG_LIST &facesB, TAG_LIST *edges) {
  if (!edges) return TW_E_INVALIDARG;
  const std::vector<int> second = facesB.to_vector();
  for (int a : facesA.to_vector()) {
    for (int b : second) {
      int n = 0;
      QZ_tag_t *common = nullptr;
      const int err = QZ_FACE_find_edges_common(a, b, &n, &common);
      if (err) return err;
      edges->add(common, n);
      QZ_MEMORY_free(common);
    }
  }
  return TW_OK;
}

// Carries a transform of the body over to its marks by changing the first transform of each; the
// refold transform is not touched. A body without marks succeeds with nothing to do.
int TWSMApplyTmatOnEntireModel(int body, const TWTmat *tmat) {
  std::vector<int> attribs;
  if (!tmat || !PartFabAttributes(body, &attribs)) return TW_E_FAIL;
  for (int a : attribs) {
    // A formed feature's face is marked without transforms: it is never developed on its own.
    if (TypeOf(a) == TWSMFABDeformFace) continue;
    TWTmat own;
    if (TWSMFABAttrGetTmat(&a, &own)) return TW_E_FAIL;
    // The given transform goes on the right of the mark's own. Transform products depend on order,
    // so swapping the two would give a different result.
    const TWTmat moved = TWMathTmatProduct(own, *tmat);
    if (TWSMFABAttrSetTmat(&a, &moved, 1)) return TW_E_FAIL;
  }
  return 0;
}

// Removes all of the entity's FAB marks, not just the first. A null entity gives 0, and the number
// of marks removed is not reported.
int TWSMDeleteSMFABAttribute(int entity) {
  int deleted = 0;
  return entity && QZ_ENTITY_delete_attribs(entity, TWGetSMFABAttributeDef(), &deleted) == QZ_ERROR_no_errors;
}
