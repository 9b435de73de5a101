/*
 * Keeps strike-line records as kernel attributes, with seven integers in one field and six
 * coordinates in another. Writers pack a record once and create an attribute on each listed
 * entity; readers first collect the attribute tags of an entity or a whole body, then unpack them
 * one at a time. Setting a line does not look for earlier ones, so the readers and editors here
 * handle several per entity. The grouping call turns the stored copies back into one entry per
 * distinct record, with the entities that own it.
 */
#include "moniker/strike_lines.h"

#include <qz/qz.h>

#include "moniker/sm_attribute_defs.h"

#include <cstring>
#include <limits>
#include <tuple>

namespace {

constexpr int kWordsField = 0, kPointsField = 1;
constexpr int kDefinitionMissing = 919;
// A record of another length is not a strike line this library wrote: its readers pass it over.
constexpr int kWrongLength = -1;

// Words 0 to 3 are type, id, occurrence and kind, and 4 to 6 the tail; point1 fills doubles 0 to 2
// and point2 doubles 3 to 5. Read takes the same layout apart, so the two must change together.
void Pack(const KrStrikeLineInfo &info, int words[7], double points[6]) {
  const int w[7] = {info.featureType, info.featureId, info.occurrence, info.kind,
                    info.tail[0],     info.tail[1],   info.tail[2]};
  std::memcpy(words, w, sizeof w);
  std::memcpy(points, info.point1, 3 * sizeof(double));
  std::memcpy(points + 3, info.point2, 3 * sizeof(double));
}

}  // namespace

KrStrikeLineInfo::KrStrikeLineInfo() {
  for (int i = 0; i < 3; ++i) point1[i] = point2[i] = std::numeric_limits<double>::max();
}

KrStrikeLineInfo::KrStrikeLineInfo(const KrStrikeLineInfo &other) { CopyFrom(other); }

KrStrikeLineInfo &KrStrikeLineInfo::CopyFrom(const KrStrikeLineInfo &other) {
  // The self test is needed because memcpy must not be given overlapping ranges. A byte copy suits
  // the record only while its members are plain numbers; a member that owns memory would end up
  // shared.
  if (this != &other) std::memcpy(static_cast<void *>(this), &other, sizeof *this);
  return *this;
}

bool KrStrikeLineLess::operator()(const KrStrikeLineInfo &a, const KrStrikeLineInfo &b) const {
  auto key = [](const KrStrikeLineInfo &s) {
    // The casts order the first three words as unsigned, so -1 sorts after 5, while kind and tail
    // compare as signed. Coordinates compare exactly: two lines that differ in the last bit of one
    // coordinate are different keys.
    return std::make_tuple(static_cast<uint32_t>(s.featureType), static_cast<uint32_t>(s.featureId),
                           static_cast<uint32_t>(s.occurrence), s.kind, s.point1[0], s.point1[1], s.point1[2],
                           s.point2[0], s.point2[1], s.point2[2], s.tail[0], s.tail[1], s.tail[2]);
  };
  return key(a) < key(b);
}

int KrSetStrikeLineAttributesOnFaces(const TAG_LIST &faces, const KrStrikeLineInfo &info) {
  const int def = KrGetStrikeLineAttributeDef();
  if (!def) return kDefinitionMissing;
  int words[7];
  double points[6];
  Pack(info, words, points);
  // The first failure ends the loop, and entities handled before it keep their new attributes.
  for (int face : faces.to_vector()) {
    QZ_tag_t attribute = 0;
    if (QZ_error_t err = QZ_ATTRIB_create_empty(face, def, &attribute)) return err;
    QZ_error_t err = QZ_ATTRIB_set_ints(attribute, kWordsField, 7, words);
    if (!err) err = QZ_ATTRIB_set_doubles(attribute, kPointsField, 6, points);
    if (err) {
      (void)QZ_ENTITY_delete(1, &attribute);  // a half-written record must not be read back
      return err;
    }
  }
  return 0;
}

int KrSetStrikeLineAttributesOnEdges(const TAG_LIST &edges, const KrStrikeLineInfo &info) {
  return KrSetStrikeLineAttributesOnFaces(edges, info);
}

namespace {

// Every strike-line attribute of the entity; 0 or the kernel's code.
int AttributesOf(int entity, std::vector<QZ_tag_t> *out) {
  const int def = KrGetStrikeLineAttributeDef();
  if (!def) return kDefinitionMissing;
  int n = 0;
  QZ_tag_t *attributes = nullptr;
  const QZ_error_t err = QZ_ENTITY_ask_attribs(entity, def, &n, &attributes);
  // The tags are copied out because the kernel's array is freed next; on failure the caller's
  // vector is left as it was.
  if (!err) out->assign(attributes, attributes + n);
  QZ_MEMORY_free(attributes);
  return err;
}

// Checks both lengths before writing to info, so a record of another shape leaves it untouched and
// gives kWrongLength. The single exit frees both arrays whichever enquiry failed.
int Read(QZ_tag_t attribute, KrStrikeLineInfo *info) {
  int nw = 0, np = 0, *words = nullptr;
  double *points = nullptr;
  QZ_error_t err = QZ_ATTRIB_ask_ints(attribute, kWordsField, &nw, &words);
  if (!err) err = QZ_ATTRIB_ask_doubles(attribute, kPointsField, &np, &points);
  if (!err && nw == 7 && np == 6) {
    info->featureType = words[0], info->featureId = words[1], info->occurrence = words[2], info->kind = words[3];
    info->tail[0] = words[4], info->tail[1] = words[5], info->tail[2] = words[6];
    std::memcpy(info->point1, points, 3 * sizeof(double));
    std::memcpy(info->point2, points + 3, 3 * sizeof(double));
  } else if (!err) {
    err = kWrongLength;
  }
  QZ_MEMORY_free(words);
  QZ_MEMORY_free(points);
  return err;
}

}  // namespace

bool KrEntityHasStrikeLineAttribute(int entity) {
  std::vector<QZ_tag_t> attributes;
  // A missing definition or a failed enquiry also reads as false here.
  return AttributesOf(entity, &attributes) == 0 && !attributes.empty();
}

int KrDeleteStrikeLineAttributes(int entity) {
  std::vector<QZ_tag_t> attributes;
  if (int err = AttributesOf(entity, &attributes)) return err;
  return attributes.empty() ? 0 : QZ_ENTITY_delete(static_cast<int>(attributes.size()), attributes.data());
}

int KrChangeIntFieldInStrikeLineAttributes(int entity, int field, int value) {
  std::vector<QZ_tag_t> attributes;
  if (int err = AttributesOf(entity, &attributes)) return err;
  for (QZ_tag_t a : attributes) {
    int nw = 0, *words = nullptr;
    QZ_error_t err = QZ_ATTRIB_ask_ints(a, kWordsField, &nw, &words);
    // The bound is the stored length, so with seven words fields 4 to 6 reach the tail and 7 is
    // refused. The test runs per attribute: an entity without strike lines gives 0 whatever the
    // field.
    if (!err && (field < 0 || field >= nw)) err = QZ_ERROR_bad_argument;
    if (!err) {
      // The field is written back whole, so the other words have to be carried along.
      std::vector<int> changed(words, words + nw);
      changed[static_cast<size_t>(field)] = value;
      err = QZ_ATTRIB_set_ints(a, kWordsField, nw, changed.data());
    }
    QZ_MEMORY_free(words);
    if (err) return err;
  }
  return 0;
}

int KrGetStrikeLineAttributes(int entity, std::vector<KrStrikeLineInfo> *lines) {
  lines->clear();
  std::vector<QZ_tag_t> attributes;
  if (int err = AttributesOf(entity, &attributes)) return err;
  for (QZ_tag_t a : attributes) {
    KrStrikeLineInfo info;
    const int read = Read(a, &info);
    if (read == kWrongLength) continue;
    // Lines read before the failure stay in the vector, unlike the grouping call, which empties
    // its result.
    if (read) return read;
    lines->push_back(info);
  }
  return 0;
}

namespace {

// Every strike-line attribute of the body's entities; 0, 919 without definition, else the kernel's
// code.
int AttributesOfBody(int body, std::vector<QZ_tag_t> *out) {
  const int def = KrGetStrikeLineAttributeDef();
  if (!def) return kDefinitionMissing;
  int n = 0;
  QZ_tag_t *attributes = nullptr;
  const QZ_error_t err = QZ_PART_ask_all_attribs(body, def, &n, &attributes);
  if (!err) out->assign(attributes, attributes + n);
  QZ_MEMORY_free(attributes);
  return err;
}

}  // namespace

int KrGetStrikeLineAttributesFromBodyInGroups(int body, KrStrikeLineGroups *groups) {
  groups->clear();
  std::vector<QZ_tag_t> attributes;
  int err = AttributesOfBody(body, &attributes);
  if (err) return err;
  const int n = static_cast<int>(attributes.size());
  for (int i = 0; i < n && !err; ++i) {
    QZ_tag_t owner = 0;
    KrStrikeLineInfo info;
    err = QZ_ATTRIB_ask_owner(attributes[i], &owner);
    // A failed owner enquiry is passed on as the read result, so the attribute is not read and the
    // error ends the loop below.
    const int read = err ? err : Read(attributes[i], &info);
    if (read == 0) {
      // Equal records meet in one group: the same line on edges 12 and 15 gives a single entry
      // with entities {12, 15}. The set keeps an entity once even if it carries the record twice.
      KrStrikeLineGroup &group = (*groups)[info];
      group.info = info;
      group.entities.insert(owner);
    } else if (read != kWrongLength) {
      err = read;
    }
  }
  // The caller gets all groups or none, not the part collected before the failure.
  if (err) groups->clear();
  return err;
}

int KrMoveStrikeLinePointsOfBody(int body, const KrStrikePointMoves &moves) {
  if (moves.empty()) return 0;
  std::vector<QZ_tag_t> attributes;
  int err = AttributesOfBody(body, &attributes);
  for (size_t i = 0; i < attributes.size() && !err; ++i) {
    int np = 0;
    double *points = nullptr;
    err = QZ_ATTRIB_ask_doubles(attributes[i], kPointsField, &np, &points);
    // Records with another number of coordinates are passed over, as in the readers.
    if (!err && np == 6) {
      double placed[6];
      bool changed = false;
      for (int k = 0; k < 2; ++k) {
        const std::array<double, 3> at{points[3 * k], points[3 * k + 1], points[3 * k + 2]};
        // Both ends are looked up separately and without tolerance, so keys must hold the
        // coordinates exactly as stored. A point is looked up once, from its old place: with moves
        // A to B and B to C, a point at A ends at B.
        const auto to = moves.find(at);
        const std::array<double, 3> &now = to == moves.end() ? at : to->second;
        changed = changed || to != moves.end();
        std::memcpy(placed + 3 * k, now.data(), sizeof placed / 2);
      }
      // Lines with neither end in moves are not written at all.
      if (changed) err = QZ_ATTRIB_set_doubles(attributes[i], kPointsField, 6, placed);
    }
    QZ_MEMORY_free(points);
  }
  return err;
}
