/*
 * Records a body's state as plain data and reports how two records differ. Take gathers the
 * volume, the topology tags and a text line for each attribute found, and Diff words the first
 * difference, or returns an empty string. Since those records hold tags, they suit one body before
 * and after an operation; FacesByPlace keys faces by position instead, for models built
 * separately. HighestTag and AliveSince bracket an operation to find the entities it left behind.
 */
#include "model_snapshot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "tinsmith/zb_api.h"

namespace snap {

// A failed enquiry gives an empty vector, which the caller cannot tell from a genuinely empty
// answer.
std::vector<QZ_tag_t> Listed(QZ_error_t (*enquiry)(QZ_tag_t, int *, QZ_tag_t **), QZ_tag_t entity) {
  int n = 0;
  QZ_tag_t *tags = nullptr;
  std::vector<QZ_tag_t> out;
  if (enquiry(entity, &n, &tags) == QZ_ERROR_no_errors) out.assign(tags, tags + n);
  QZ_MEMORY_free(tags);
  return out;
}

namespace {

// Appends one field as its raw bytes in memory order, or " ?" when the query fails. A 4-byte
// integer 5 reads " [5,0,0,0,]" on a little-endian machine.
template <class T>
void Field(std::ostringstream &line, QZ_error_t (*ask)(QZ_tag_t, int, int *, T **), QZ_tag_t attrib, int field) {
  int n = 0;
  T *values = nullptr;
  if (ask(attrib, field, &n, &values) != QZ_ERROR_no_errors) {
    line << " ?";
    return;
  }
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(values);
  // Bytes, not values: a NaN written over a NaN still compares equal.
  line << " [";
  for (size_t i = 0; i < n * sizeof(T); ++i) line << static_cast<int>(bytes[i]) << ',';
  line << ']';
  QZ_MEMORY_free(values);
}

// The attribute's definition and fields, after its owner's and its own tag when withTags.
std::string Describe(QZ_tag_t owner, QZ_tag_t attrib, bool withTags = true) {
  std::ostringstream line;
  QZ_tag_t def = 0;
  QZ_ATTRIB_ask_attdef(attrib, &def);
  // Zeroed first, so a definition that cannot be read has no name and no fields, and is described
  // as "?".
  QZ_ATTDEF_sf_t sf{};
  QZ_ATTDEF_ask(def, &sf);
  if (withTags) line << owner << ' ' << attrib << ' ';
  line << (sf.name ? sf.name : "?");
  for (int f = 0; f < sf.n_fields; ++f) {
    switch (sf.field_types[f]) {
      case QZ_ATTRIB_field_integer_c: Field(line, QZ_ATTRIB_ask_ints, attrib, f); break;
      case QZ_ATTRIB_field_double_c: Field(line, QZ_ATTRIB_ask_doubles, attrib, f); break;
      case QZ_ATTRIB_field_vector_c: Field(line, QZ_ATTRIB_ask_vectors, attrib, f); break;
      case QZ_ATTRIB_field_axis_c: Field(line, QZ_ATTRIB_ask_axes, attrib, f); break;
      case QZ_ATTRIB_field_string_c: {
        char *text = nullptr;
        if (QZ_ATTRIB_ask_string(attrib, f, &text) == QZ_ERROR_no_errors && text) line << " \"" << text << '"';
        QZ_MEMORY_free(text);
        break;
      }
      default: line << " ?";
    }
  }
  // The kernel's arrays are freed after the loop, which still reads field_types; the casts are
  // there because the struct declares them const.
  QZ_MEMORY_free(const_cast<QZ_class_t *>(sf.owner_types));
  QZ_MEMORY_free(const_cast<int *>(sf.field_types));
  return line.str();
}

void AddAttributes(QZ_tag_t owner, std::vector<std::string> *lines) {
  // The lambda captures nothing, so it converts to the plain function pointer Listed takes, with 0
  // fixed as the definition.
  for (QZ_tag_t a : Listed([](QZ_tag_t e, int *n, QZ_tag_t **t) { return QZ_ENTITY_ask_attribs(e, 0, n, t); }, owner))
    lines->push_back(Describe(owner, a));
}

// Gives an empty string when the lists match. If one list merely continues the other, no position
// is named: {1, 2} against {1, 2, 3} reports just the counts 2 and 3.
template <class T>
std::string First(const char *what, const std::vector<T> &a, const std::vector<T> &b) {
  if (a == b) return {};
  std::ostringstream out;
  out << what << " differ (" << a.size() << " before, " << b.size() << " after)";
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (!(a[i] == b[i])) {
      out << "; first at " << i << ": " << a[i] << " / " << b[i];
      break;
    }
  return out.str();
}

}  // namespace

// Leaving out the tags and sorting the lines makes the result independent of which attribute
// entities hold the data and in what order they were attached.
std::vector<std::string> AttributesOf(QZ_tag_t owner) {
  std::vector<std::string> lines;
  for (QZ_tag_t a : Listed([](QZ_tag_t e, int *n, QZ_tag_t **t) { return QZ_ENTITY_ask_attribs(e, 0, n, t); }, owner))
    lines.push_back(Describe(owner, a, false));
  std::sort(lines.begin(), lines.end());
  return lines;
}

Part Take(QZ_tag_t body) {
  Part p;
  p.body = body;
  QZ_logical_t is = QZ_LOGICAL_false;
  p.alive = QZ_ENTITY_is(body, &is) == QZ_ERROR_no_errors && is;
  // A dead body keeps empty lists, so nothing further is asked about a tag that names no entity.
  if (!p.alive) return p;
  QZ_TOPOL_eval_mass_props(1, &body, 1.0, nullptr, &p.volume, nullptr, nullptr, nullptr, nullptr);
  // The lists keep the kernel's order, so the same faces listed in another order count as a
  // difference.
  p.faces = Listed(QZ_BODY_ask_faces, body);
  p.edges = Listed(QZ_BODY_ask_edges, body);
  p.vertices = Listed(QZ_BODY_ask_vertices, body);
  AddAttributes(body, &p.attributes);
  for (const auto *tags : {&p.faces, &p.edges, &p.vertices})
    for (QZ_tag_t t : *tags) AddAttributes(t, &p.attributes);
  return p;
}

std::string Diff(const Part &before, const Part &after) {
  if (before.alive != after.alive) return after.alive ? "the part came to life" : "the part is gone";
  // Bit equality: the volume of the same shape is computed the same way.
  if (!(before.volume == after.volume) && !(before.volume != before.volume && after.volume != after.volume)) {
    char text[96];
    std::snprintf(text, sizeof text, "volume %.17g before, %.17g after", before.volume, after.volume);
    return text;
  }
  for (const std::string &d : {First("faces", before.faces, after.faces), First("edges", before.edges, after.edges),
                               First("vertices", before.vertices, after.vertices),
                               First("attributes", before.attributes, after.attributes)})
    if (!d.empty()) return d;
  return {};
}

// Makes a throwaway point to learn the tag now being issued, relying on tags being handed out in
// rising order. It returns 0 when no point can be made.
QZ_tag_t HighestTag() {
  const QZ_POINT_sf_t origin{{{0, 0, 0}}};
  QZ_tag_t point = 0;
  if (QZ_POINT_create(&origin, &point) != QZ_ERROR_no_errors) return 0;
  QZ_ENTITY_delete(1, &point);
  return point;
}

std::vector<QZ_tag_t> AliveSince(QZ_tag_t since) {
  const QZ_tag_t now = HighestTag();
  std::vector<QZ_tag_t> alive;
  // Both bounds are deleted marker points and are left out: since = 100 and now = 105 checks 101
  // to 104. If the new marker fails, now is 0 and the loop does not run.
  for (QZ_tag_t t = since + 1; t < now; ++t) {
    QZ_logical_t is = QZ_LOGICAL_false;
    QZ_class_t klass = 0;
    if (QZ_ENTITY_is(t, &is) != QZ_ERROR_no_errors || !is) continue;
    // Attribute definitions are passed over, since one made on first use is meant to outlast the
    // operation.
    if (QZ_ENTITY_ask_class(t, &klass) == QZ_ERROR_no_errors && klass == QZ_CLASS_attdef) continue;
    alive.push_back(t);
  }
  return alive;
}

QZ_tag_t MakeTab(double w, double d, double thickness) {
  QZ_tag_t profile = 0;
  if (QZ_BODY_create_sheet_rectangle(w, d, nullptr, &profile) != QZ_ERROR_no_errors) return 0;
  if (ZB_api_create_tab(profile, 0, 0, 1, thickness, 1) != 0) {
    QZ_ENTITY_delete(1, &profile);
    return 0;
  }
  return profile;  // the profile became the plate
}

namespace {

// An attribute as two models made apart can share it: its definition, and for a persistent name
// its kind (the other fields hold the session's counts and tags, different in each model).
std::string Comparable(const std::string &line) {
  const std::string name = "Tinsmith/Moniker [";
  // Keeps the name and the first byte of the first field: "Tinsmith/Moniker [5,0,0,0,] [7,"
  // becomes "Tinsmith/Moniker [5]".
  if (line.compare(0, name.size(), name) == 0) return line.substr(0, line.find(',')) + "]";
  return line.substr(0, line.find(' '));
}

}  // namespace

std::map<std::vector<long>, std::vector<std::string>> FacesByPlace(QZ_tag_t body) {
  std::map<std::vector<long>, std::vector<std::string>> out;
  for (QZ_tag_t face : Listed(QZ_BODY_ask_faces, body)) {
    QZ_BOX_t b{};
    QZ_TOPOL_find_box(face, &b);
    std::vector<long> key;
    // Box coordinates become whole millionths, so 2.0 gives 2000000 and tiny numeric noise usually
    // rounds away to the same key.
    for (double c : b.coord) key.push_back(std::lround(c * 1e6));
    std::vector<std::string> lines;
    for (const std::string &line : AttributesOf(face)) lines.push_back(Comparable(line));
    for (QZ_tag_t edge : Listed(QZ_FACE_ask_edges, face))
      for (const std::string &line : AttributesOf(edge)) lines.push_back("edge " + Comparable(line));
    std::sort(lines.begin(), lines.end());
    // Faces with the same box share one slot, so their lines are appended and not overwritten.
    std::vector<std::string> &slot = out[key];
    slot.insert(slot.end(), lines.begin(), lines.end());
  }
  return out;
}

}  // namespace snap
