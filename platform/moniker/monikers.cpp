/*
 * Keeps names and bind data as kernel attributes on faces and edges, and names what a feature left
 * unnamed. A name is written by KrMReplaceMonikerName, which leaves one per entity, or copied from
 * another entity; bind data goes through FileBindData, which adds a record beside earlier ones. A
 * bag carries an edge's name across a blend: make it while the edge exists, name the face from it
 * or its cookie, then release it. KrMCompleteFeatureMonikers belongs after the feature's own
 * naming, since it fills only gaps. Bags, the completion serial and the refresh count are
 * process-wide and not stored on the body.
 */
#include "moniker/monikers.h"

#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>

#include "moniker/sm_attribute_defs.h"

namespace {

constexpr int kFailed = -1;

int gCacheGeneration = 0;

// A snapshot taken when the bag is made, so it outlives the edge. The name is meaningful only when
// named is true.
struct EdgeBag {
  int edge;
  int featureId;
  bool named;
  KrMMonikerName name;
};
std::map<int, EdgeBag> gBags;
int gLastBag = 0;
// Shared by every path that gives a completion name, so two entities named in one session do not
// get the same serial.
int gCompletionSerial = 0;

// Copies the kernel's array into a vector and frees it. An empty result means no attribute, no
// definition or a failed query; callers cannot tell these apart.
std::vector<int> AttribsOf(int entity, int def) {
  std::vector<int> out;
  int n = 0;
  int *attribs = nullptr;
  if (!def || QZ_ENTITY_ask_attribs(entity, def, &n, &attribs) != QZ_ERROR_no_errors) return out;
  out.assign(attribs, attribs + n);
  QZ_MEMORY_free(attribs);
  return out;
}

// Whether the entity carries an attribute of the definition, asked without copying the list out.
bool HasAttrib(int entity, int def) {
  int first = 0;
  return def && QZ_ENTITY_ask_first_attrib(entity, def, &first) == QZ_ERROR_no_errors && first;
}

int IdentifierOf(int entity) {
  int id = 0;
  return QZ_ENTITY_ask_identifier(entity, &id) == QZ_ERROR_no_errors ? id : 0;
}

// The flag is only ever cleared, never set, so a caller can start it at true, run several queries
// and test it once at the end.
std::vector<int> Topology(int body, QZ_error_t (*ask)(QZ_tag_t, int *, QZ_tag_t **), bool *ok) {
  std::vector<int> out;
  int n = 0;
  int *tags = nullptr;
  if (ask(body, &n, &tags) != QZ_ERROR_no_errors) {
    *ok = false;
    return out;
  }
  out.assign(tags, tags + n);
  QZ_MEMORY_free(tags);
  return out;
}

// Copies every attribute of the definition from one entity to another, field by field.
int CopyAttribs(int from, int to, int def) {
  QZ_ATTDEF_sf_t sf{};
  if (QZ_ATTDEF_ask(def, &sf) != QZ_ERROR_no_errors) return kFailed;
  // The field types are copied out before the kernel's arrays are released, because the loop below
  // still needs them for each attribute.
  std::vector<int> types(sf.field_types, sf.field_types + sf.n_fields);
  QZ_MEMORY_free(const_cast<int *>(sf.field_types));
  QZ_MEMORY_free(const_cast<QZ_class_t *>(sf.owner_types));
  for (int source : AttribsOf(from, def)) {
    int copy = 0;
    if (QZ_ATTRIB_create_empty(to, def, &copy) != QZ_ERROR_no_errors) return kFailed;
    int err = 0;
    // Integer and string fields are copied; a field of another type stays empty in the copy. The
    // first error ends the loop.
    for (int f = 0; f < static_cast<int>(types.size()) && !err; ++f) {
      if (types[f] == QZ_ATTRIB_field_integer_c) {
        int n = 0;
        int *v = nullptr;
        err = QZ_ATTRIB_ask_ints(source, f, &n, &v);
        if (!err && n > 0) err = QZ_ATTRIB_set_ints(copy, f, n, v);
        QZ_MEMORY_free(v);
      } else if (types[f] == QZ_ATTRIB_field_string_c) {
        char *s = nullptr;
        err = QZ_ATTRIB_ask_string(source, f, &s);
        if (!err && s) err = QZ_ATTRIB_set_string(copy, f, s);
        QZ_MEMORY_free(s);
      }
    }
    if (err) {
      // The half-filled copy is removed so that readers do not meet an attribute with fields
      // missing.
      QZ_ENTITY_delete(1, &copy);
      return kFailed;
    }
  }
  return 0;
}

}  // namespace

int KrMReplaceMonikerName(int entity, int kind, int value, int extra) {
  const int def = KrMGetMonikerAttributeDef();
  if (!def) return kFailed;
  int n = 0;
  // Old names go before the new one is made, so the entity ends with a single name. If a later
  // step fails, it is left with none.
  if (QZ_ENTITY_delete_attribs(entity, def, &n) != QZ_ERROR_no_errors) return kFailed;
  int a = 0;
  if (QZ_ATTRIB_create_empty(entity, def, &a) != QZ_ERROR_no_errors) return kFailed;
  const int ints[3] = {kind, value, extra};
  if (QZ_ATTRIB_set_ints(a, 0, 3, ints) != QZ_ERROR_no_errors) {
    QZ_ENTITY_delete(1, &a);
    return kFailed;
  }
  return 0;
}

int KrMSetTopCapAttribute(int, int face, int capIndex, int) { return KrMReplaceMonikerName(face, KrMMonikerTopCap, capIndex, 0); }

int KrMSetBottomCapAttribute(int, int face, int capIndex, int) {
  return KrMReplaceMonikerName(face, KrMMonikerBottomCap, capIndex, 0);
}

// The value is the base's identifier, not its tag: a face swept from a base with identifier 57
// under id 9 is named {3, 57, 9}. The first failure stops the loop, and faces before it keep their
// new names.
int KrMSetLateralFaceAttributes(int, int count, const int *faces, const int *bases, int id) {
  if (count < 0 || (count > 0 && (!faces || !bases))) return kFailed;
  for (int i = 0; i < count; ++i)
    if (KrMReplaceMonikerName(faces[i], KrMMonikerLateral, IdentifierOf(bases[i]), id) != 0) return kFailed;
  return 0;
}

int KrMRelateFaceMonikers(int, int newFace, int baseFace, int namingTag, int, int) {
  return KrMReplaceMonikerName(newFace, KrMMonikerRelated, IdentifierOf(baseFace), namingTag);
}

namespace {

// Files the record, padded to whole words, with its length in bytes.
int FileBindData(int namingOwner, int entity, const char *bindFunction, int namingTag, int length, const void *record,
                 int body) {
  if (!entity || !bindFunction || !*bindFunction || !record || length < 1) return kFailed;
  const int def = KrMGetBindDataAttributeDef();
  if (!def) return kFailed;
  // Records are short and a flat names each of its faces with one: words on the stack when they fit.
  const std::size_t count = static_cast<std::size_t>((length + 3) / 4);
  // 64 words hold records of up to 256 bytes; a record of 257 bytes needs 65 words and goes to the
  // heap.
  std::array<int, 64> local{};
  std::vector<int> heap;
  if (count > local.size()) heap.resize(count);
  int *const words = heap.empty() ? local.data() : heap.data();
  const auto *bytes = static_cast<const unsigned char *>(record);
  for (std::size_t i = 0; i < count; ++i) {
    // Bytes are taken from the highest down, so the first byte ends lowest whatever the machine's
    // byte order. Five bytes 1, 2, 3, 4, 5 give two words, 0x04030201 and 0x00000005, as positions
    // past the length read as zero.
    std::uint32_t w = 0;
    for (int b = 3; b >= 0; --b) {
      const std::size_t at = 4 * i + static_cast<std::size_t>(b);
      w = (w << 8) | (at < static_cast<std::size_t>(length) ? bytes[at] : 0u);
    }
    words[i] = static_cast<int>(w);
  }
  // Earlier records are not deleted here, unlike an earlier name, so an entity can collect
  // several.
  int a = 0;
  if (QZ_ATTRIB_create_empty(entity, def, &a) != QZ_ERROR_no_errors) return kFailed;
  // The byte length is filed last because the word count alone cannot tell a padded record from a
  // full one. KrMGetBindData reads these four by position, so the order must match there.
  const int tags[4] = {namingOwner, namingTag, body, length};
  if (QZ_ATTRIB_set_string(a, 0, bindFunction) != QZ_ERROR_no_errors ||
      QZ_ATTRIB_set_ints(a, 1, static_cast<int>(count), words) != QZ_ERROR_no_errors ||
      QZ_ATTRIB_set_ints(a, 2, 4, tags) != QZ_ERROR_no_errors) {
    QZ_ENTITY_delete(1, &a);
    return kFailed;
  }
  return 0;
}

}  // namespace

int KrMRegisterBindData(int namingOwner, int entity, const char *bindFunction, const unsigned char *, int namingTag,
                        int length, const void *record, int, int body) {
  // A record is at least its version word and a whole number of words.
  if (length < 4 || length % 4 != 0) return kFailed;
  return FileBindData(namingOwner, entity, bindFunction, namingTag, length, record, body);
}

int KrMMNKRCreateUnknownEntityAttribute(int namingOwner, int entity, const char *bindFunction, const unsigned char *,
                                        int namingTag, int length, const void *record, int, int body) {
  return FileBindData(namingOwner, entity, bindFunction, namingTag, length, record, body);
}

std::vector<unsigned char> KrMBindDataRecord::Bytes() const {
  std::vector<unsigned char> out;
  for (int w : words)
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<unsigned char>((static_cast<std::uint32_t>(w) >> (8 * b)) & 0xFFu));
  // Cuts off the padding: a record filed with 5 bytes unpacks to 8 and is trimmed to 5. A negative
  // or too large length leaves all the words' bytes in place.
  if (byteLength >= 0 && static_cast<std::size_t>(byteLength) < out.size()) out.resize(static_cast<std::size_t>(byteLength));
  return out;
}

int KrMGetBindData(int entity, std::vector<KrMBindDataRecord> *records) {
  if (!records) return kFailed;
  // Cleared before anything can fail, so old content does not survive. After a failure part way,
  // the records read up to then remain in the vector.
  records->clear();
  const int def = KrMGetBindDataAttributeDef();
  if (!def) return kFailed;
  for (int a : AttribsOf(entity, def)) {
    KrMBindDataRecord r{};
    char *name = nullptr;
    int n = 0;
    int *words = nullptr;
    int m = 0;
    int *tags = nullptr;
    if (QZ_ATTRIB_ask_string(a, 0, &name) != QZ_ERROR_no_errors ||
        QZ_ATTRIB_ask_ints(a, 1, &n, &words) != QZ_ERROR_no_errors ||
        QZ_ATTRIB_ask_ints(a, 2, &m, &tags) != QZ_ERROR_no_errors) {
      QZ_MEMORY_free(name);
      QZ_MEMORY_free(words);
      return kFailed;
    }
    r.bindFunction = name ? name : "";
    r.words.assign(words, words + n);
    // The default for a record whose tag list has no fourth entry: its length is then taken as
    // whole words.
    r.byteLength = 4 * n;
    if (m >= 3) {
      r.namingOwner = tags[0];
      r.namingTag = tags[1];
      r.body = tags[2];
    }
    if (m >= 4) r.byteLength = tags[3];
    QZ_MEMORY_free(name);
    QZ_MEMORY_free(words);
    QZ_MEMORY_free(tags);
    records->push_back(r);
  }
  return 0;
}

int KrMHasMoniker(int entity) {
  return HasAttrib(entity, KrMGetMonikerAttributeDef()) || HasAttrib(entity, KrMGetBindDataAttributeDef());
}

bool KrMNamedEntitiesOf(int body, std::vector<int> *named) {
  named->clear();
  for (int def : {KrMGetMonikerAttributeDef(), KrMGetBindDataAttributeDef()}) {
    if (!def || !body) return false;
    int n = 0;
    int *owners = nullptr;
    const int err = QZ_PART_ask_attrib_owners(body, def, 0, nullptr, &n, &owners);
    // Not found means that no entity carries the definition, which is an ordinary answer and not a
    // failure.
    if (err != QZ_ERROR_not_found && err != QZ_ERROR_no_errors) return false;
    if (owners) {
      named->insert(named->end(), owners, owners + n);
      QZ_MEMORY_free(owners);
    }
  }
  // Sorted so that callers can search it by halves. Duplicates are kept: an entity with both a
  // name and bind data appears twice.
  std::sort(named->begin(), named->end());
  return true;
}

int KrMGetMoniker(int entity, KrMMonikerName *name) {
  const std::vector<int> a = AttribsOf(entity, KrMGetMonikerAttributeDef());
  if (a.empty() || !name) return kFailed;
  int n = 0;
  int *v = nullptr;
  if (QZ_ATTRIB_ask_ints(a.front(), 0, &n, &v) != QZ_ERROR_no_errors) return kFailed;
  // A name has exactly three integers; with another count the caller's struct is left unwritten.
  const bool ok = n == 3;
  if (ok) *name = KrMMonikerName{v[0], v[1], v[2]};
  QZ_MEMORY_free(v);
  return ok ? 0 : kFailed;
}

int KrMRemoveMoniker(int entity, int) {
  const int names = KrMGetMonikerAttributeDef();
  const int binds = KrMGetBindDataAttributeDef();
  // Both definitions are checked before the first deletion, so a missing one leaves the entity as
  // it was.
  if (!names || !binds) return kFailed;
  int n = 0;
  if (QZ_ENTITY_delete_attribs(entity, names, &n) != QZ_ERROR_no_errors) return kFailed;
  if (QZ_ENTITY_delete_attribs(entity, binds, &n) != QZ_ERROR_no_errors) return kFailed;
  return 0;
}

int KrMMNKRPrepareEntity(int entity, int flag) { return KrMRemoveMoniker(entity, flag); }

int KrMMNKRCopyMonikerAttribsFromEntityToEntity(int from, int to, int flag) {
  // Copying an entity to itself is refused because the target is cleared first, which would erase
  // the very name to be copied.
  if (!from || !to || from == to) return kFailed;
  if (KrMRemoveMoniker(to, flag) != 0) return kFailed;
  if (CopyAttribs(from, to, KrMGetMonikerAttributeDef()) != 0) return kFailed;
  return CopyAttribs(from, to, KrMGetBindDataAttributeDef());
}

int KrMCreateEdgeBlendedFaceAttributeBag(int, int, int edge, int featureId, int *bag, int) {
  if (!bag) return kFailed;
  *bag = 0;
  QZ_class_t klass = 0;
  if (QZ_ENTITY_ask_class(edge, &klass) != QZ_ERROR_no_errors || klass != QZ_CLASS_edge) return kFailed;
  EdgeBag b{edge, featureId, false, {}};
  // An edge without a name still gets a bag; the flag then sends the naming of the face to a
  // completion name.
  b.named = KrMGetMoniker(edge, &b.name) == 0;
  // The counter is raised before use, so the first handle is 1 and 0 stays free for none. Released
  // numbers are not handed out again, so an old handle does not come to mean a newer bag.
  gBags.emplace(++gLastBag, b);
  *bag = gLastBag;
  return 0;
}

int KrMMNKRReleaseBag(int *bag) {
  if (!bag) return kFailed;
  if (!*bag) return 0;
  if (gBags.erase(*bag) == 0) return kFailed;
  *bag = 0;
  return 0;
}

int KrMSetBlendFaceNameFromBag(int face, int featureId, int bag) {
  const auto it = gBags.find(bag);
  if (it == gBags.end()) return kFailed;
  const EdgeBag &b = it->second;
  // The edge's kind and value are kept and only the feature id changes: edge {3, 57, 9} blended by
  // feature 12 gives face {3, 57, 12}. From an unnamed edge, each call takes a new serial, so two
  // faces made from one bag get different names.
  if (b.named) return KrMReplaceMonikerName(face, b.name.kind, b.name.value, featureId);
  return KrMReplaceMonikerName(face, KrMMonikerCompleted, ++gCompletionSerial, featureId);
}

int KrMMNKRGetBagCookie(int bag, int *cookie) {
  if (!cookie) return kFailed;
  *cookie = 0;
  if (!gBags.count(bag)) return kFailed;
  // A bag is read only through its cookie while it lives, so the handle serves as the cookie.
  *cookie = bag;
  return 0;
}

int KrMMNKRPostMonikerAttributeCookie(int face, int featureId, int cookie) {
  return KrMSetBlendFaceNameFromBag(face, featureId, cookie);
}

int KrMMNKRCreateEdgeBlendedPatchDefaultFaceAttribute(int, int face, int featureId, int) {
  QZ_class_t klass = 0;
  if (QZ_ENTITY_ask_class(face, &klass) != QZ_ERROR_no_errors || klass != QZ_CLASS_face) return kFailed;
  // The value is 0 for each patch, so all default patches of one feature share the name {6, 0,
  // featureId}.
  return KrMReplaceMonikerName(face, KrMMonikerBlendPatch, 0, featureId);
}

int KrMMNKRGetFaceMonikerIds(int face, int, int *count, int **ids) {
  if (!count || !ids) return kFailed;
  *count = 0;
  *ids = nullptr;
  // Count and pointer are already cleared here, so after a failure the result can still go to
  // KrMMNKRFreeMonikerIds, which ignores a null pointer.
  KrMMonikerName name{};
  if (KrMGetMoniker(face, &name) != 0) return kFailed;
  void *memory = nullptr;
  if (QZ_MEMORY_alloc(3 * sizeof(int), &memory) != QZ_ERROR_no_errors || !memory) return kFailed;
  int *out = static_cast<int *>(memory);
  out[0] = name.kind;
  out[1] = name.value;
  out[2] = name.extra;
  *ids = out;
  *count = 3;
  return 3;
}

void KrMMNKRFreeMonikerIds(int **ids) {
  if (!ids || !*ids) return;
  QZ_MEMORY_free(*ids);
  *ids = nullptr;
}

int KrMMNKRUpdateFaceMoniker(int, int face, int, int featureId, int, int) {
  QZ_class_t klass = 0;
  if (QZ_ENTITY_ask_class(face, &klass) != QZ_ERROR_no_errors || klass != QZ_CLASS_face) return kFailed;
  KrMMonikerName name{};
  // Only the name is looked at and bind data is left alone: a face that has bind data but no name
  // gets a completion name here, whereas KrMNameNewFace would leave it as it is.
  if (KrMGetMoniker(face, &name) == 0) return KrMReplaceMonikerName(face, name.kind, name.value, featureId);
  return KrMReplaceMonikerName(face, KrMMonikerCompleted, ++gCompletionSerial, featureId);
}

int KrMNameNewFace(int face, int) {
  // Bind data counts as a name here, so a face that carries only a bind record is not given a
  // completion name.
  if (KrMHasMoniker(face)) return 0;
  return KrMReplaceMonikerName(face, KrMMonikerCompleted, ++gCompletionSerial, 0);
}

int KrMAssociateFaceWithFeature(int face, int featureId) {
  const int def = KrMGetFeatureFaceAttributeDef();
  if (!def) return kFailed;
  QZ_class_t klass = 0;
  if (QZ_ENTITY_ask_class(face, &klass) != QZ_ERROR_no_errors || klass != QZ_CLASS_face) return kFailed;
  int n = 0;
  // The earlier association is deleted first, so a face belongs to one feature at a time and
  // KrMGetFaceFeature can read the first attribute it finds.
  if (QZ_ENTITY_delete_attribs(face, def, &n) != QZ_ERROR_no_errors) return kFailed;
  int a = 0;
  if (QZ_ATTRIB_create_empty(face, def, &a) != QZ_ERROR_no_errors) return kFailed;
  if (QZ_ATTRIB_set_ints(a, 0, 1, &featureId) != QZ_ERROR_no_errors) {
    QZ_ENTITY_delete(1, &a);
    return kFailed;
  }
  return 0;
}

int KrMGetFaceFeature(int face, int *featureId) {
  const std::vector<int> a = AttribsOf(face, KrMGetFeatureFaceAttributeDef());
  if (a.empty() || !featureId) return kFailed;
  int n = 0;
  int *v = nullptr;
  if (QZ_ATTRIB_ask_ints(a.front(), 0, &n, &v) != QZ_ERROR_no_errors) return kFailed;
  const bool ok = n == 1;
  if (ok) *featureId = v[0];
  QZ_MEMORY_free(v);
  return ok ? 0 : kFailed;
}

int KrMCompleteFeatureMonikers(int, int body, int, int, int, int) {
  bool ok = true;
  // One flag serves both queries. Faces come before edges in the list, so unnamed faces take the
  // lower serials.
  std::vector<int> entities = Topology(body, QZ_BODY_ask_faces, &ok);
  const std::vector<int> edges = Topology(body, QZ_BODY_ask_edges, &ok);
  if (!ok) return kFailed;
  entities.insert(entities.end(), edges.begin(), edges.end());
  // The definitions are looked up by name once (a lookup per entity cost as much as the test),
  // the second only when first needed: asking for it defines it. The names are asked of all the
  // entities in one call: a call each cost more than the rest of the completion on a large part.
  const int names = KrMGetMonikerAttributeDef();
  // One slot per entity in the same order: the tag of its first name attribute, or 0 when it has
  // none.
  std::vector<int> firstNames(entities.size(), 0);
  if (names && !entities.empty() &&
      QZ_ENTITY_ask_first_attribs(static_cast<int>(entities.size()), entities.data(), names, firstNames.data()))
    return kFailed;
  // -1 means not asked for yet, which keeps it apart from 0, a definition that cannot be had. With
  // 0 no bind data is found, and the entity is named.
  int binds = -1;
  for (std::size_t i = 0; i < entities.size(); ++i) {
    const int e = entities[i];
    if (firstNames[i]) continue;
    if (binds < 0) binds = KrMGetBindDataAttributeDef();
    // The bind test comes first, so a serial is used up only for an entity that gets named. With
    // the serial at 40, two unnamed faces and one unnamed edge become 41, 42 and 43.
    if (!HasAttrib(e, binds) && KrMReplaceMonikerName(e, KrMMonikerCompleted, ++gCompletionSerial, 0) != 0)
      return kFailed;
  }
  return 0;
}

// No names are held here; the call only raises the count that KrMMonikerCacheGeneration returns,
// so a changed count shows that a refresh took place.
int CacheEntityMonikerAttribs() {
  ++gCacheGeneration;
  return 0;
}

int KrMMonikerCacheGeneration() { return gCacheGeneration; }

int KrMDeleteTemporaryAttributesOnBody(int body) {
  const int defs[2] = {TWGetTemporarySMAttributeDef(), TWGetTemporarySMIndexAttributeDef()};
  for (int def : defs) {
    if (!def) return kFailed;
    int n = 0;
    // One call per definition clears the whole body, so its faces and edges need not be visited
    // one by one.
    if (QZ_PART_delete_attribs(body, def, &n) != QZ_ERROR_no_errors) return kFailed;
  }
  return 0;
}
