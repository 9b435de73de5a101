// Calls every export of the host interface with hostile arguments on a part made through the
// exports (a small tab, the flanged tray, the tray unbent to its flat, the tray with its corners
// closed, a hem and a chained contour flange, or the tray with a dimple, a louver, a bead and a
// gusset), and checks after each call: no crash; no call longer than the time limit (a hang fails the run); a failure leaves the
// part's volume, tags and attributes as they were and no new entity alive; no negative status
// reaches the host; a success leaves a valid part; no attribute of the part holds a number that
// is not finite. Successes on garbage are counted and listed, not failed: many queries answer
// "no" to a dead tag by contract; with --strict one of a feature export (one that builds or edits
// the part) that changed the model is a fault, a wrong success.
//
//   fuzz_exports [--part tab|tray|flat|features|formed] [--seed N] [--calls N] [--call-limit SECONDS] [--strict]
//                [--verbose]
//
// Arguments are made per parameter kind from a table (dead tag, tag 0, a tag of the wrong
// class, NaN, infinities, negative and huge counts with arrays of that length, zeroed records,
// null out pointers). Most calls make one argument hostile and the rest sound, so the hostile
// one reaches the export's inner work; the others are hostile throughout. An array is never
// shorter than its count: such a call is outside the C contract.
#include <qz/qz.h>

#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <unistd.h>

#include "feature_tray.h"
#include "formed_tray.h"
#include "model_snapshot.h"
#include "moniker/sm_attribute_defs.h"
#include "sm_parts.h"
#include "taglist/tag_list.h"
#include "tinsmith/zb_api.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kHugeCount = 1 << 16;
constexpr size_t kOutSlots = 64;       // room behind an out pointer: the largest fixed out is 16
constexpr size_t kRecordBytes = 4096;  // a zeroed opaque record

// ---- the model the calls work on ------------------------------------------------------------

enum class PartKind { Tab, Tray, Flat, Features, Formed };

struct Fixture {
  PartKind kind = PartKind::Tab;
  QZ_tag_t body = 0, top = 0, bottom = 0, side = 0, edge = 0, vertex = 0, bend = 0;
  QZ_tag_t wire = 0, curve = 0, partition = 0, attdef = 0, attribute = 0, dead = 0;
  QZ_tag_t firstTag = 0;  // everything above it belongs to the fixture or to later calls
  QZ_tag_t mark = 0;      // the session as built: a changed part goes back to it
  ZB_SheetMetalId topId{};
};

using snap::Listed;

// The height of a face lying flat in z (its box 1e-7 thick at most: a face a feature has cut
// keeps a box a little wider than its plane), else NaN.
double FaceHeight(QZ_tag_t face) {
  QZ_BOX_t box{};
  QZ_TOPOL_find_box(face, &box);
  return std::fabs(box.coord[5] - box.coord[2]) < 1e-7 ? std::round(box.coord[2] * 1e6) / 1e6 : kNaN;
}

// The flanged tray, unbent whole from its bottom face for the flat; or with the newer features, or
// with the formed ones.
QZ_tag_t MakeBentPart(PartKind kind) {
  if (kind == PartKind::Features) {
    const featuretray::FeatureTray tray = featuretray::MakeFeatureTray();
    if (tray.status) std::fprintf(stderr, "fuzz_exports: the feature tray stopped at %d\n", tray.status);
    return tray.status ? 0 : tray.body;
  }
  if (kind == PartKind::Formed) {
    const formedtray::FormedTray tray = formedtray::MakeFormedTray();
    if (tray.status) std::fprintf(stderr, "fuzz_exports: the formed tray stopped at %d\n", tray.status);
    return tray.status ? 0 : tray.body;
  }
  smparts::FlangedTray tray = smparts::MakeFlangedTray();
  if (tray.status || !tray.body) return 0;
  if (kind == PartKind::Flat &&
      ZB_api_unbend(tray.body, tray.bottom, 2.0, tray.bends.data(), static_cast<uint32_t>(tray.bends.size()), 4, 1, 0,
                    0))
    return 0;
  return tray.body;
}

bool Build(Fixture *f) {
  f->firstTag = snap::HighestTag();
  f->body = f->kind == PartKind::Tab ? snap::MakeTab(20, 10, 2) : MakeBentPart(f->kind);
  if (!f->body) return false;
  for (QZ_tag_t face : Listed(QZ_BODY_ask_faces, f->body)) {
    const double z = FaceHeight(face);
    if (z == 2.0) f->top = face;
    else if (z == 0.0) f->bottom = face;
    else f->side = face;
  }
  const std::vector<QZ_tag_t> edges = Listed(QZ_FACE_ask_edges, f->top);
  const std::vector<QZ_tag_t> vertices = Listed(QZ_BODY_ask_vertices, f->body);
  if (!f->top || !f->bottom || !f->side || edges.empty() || vertices.empty()) {
    std::fprintf(stderr, "fuzz_exports: the part has no top (%d), bottom (%d) or side (%d) face\n", f->top, f->bottom,
                 f->side);
    return false;
  }
  f->edge = edges.front();
  f->vertex = vertices.front();
  int32_t *bends = nullptr, count = 0;
  if (ZB_api_TWSMGetAllBends(f->body, &bends, &count) == 0 && count > 0) f->bend = bends[0];
  std::free(bends);
  if (f->kind != PartKind::Tab && !f->bend) return false;
  const QZ_LINE_sf_t sf[2] = {{{{{0, 0, 5}}, {{1, 0, 0}}}}, {{{{1, 0, 5}}, {{0, 1, 0}}}}};
  QZ_tag_t lines[2] = {0, 0};
  for (int i = 0; i < 2; ++i)
    if (QZ_LINE_create(&sf[i], &lines[i]) != QZ_ERROR_no_errors) return false;
  const QZ_INTERVAL_t bounds[2] = {{{0, 1}}, {{0, 1}}};
  if (QZ_CURVE_make_wire_body(2, lines, bounds, &f->wire) != QZ_ERROR_no_errors) return false;
  if (QZ_LINE_create(&sf[0], &f->curve) != QZ_ERROR_no_errors) return false;
  QZ_SESSION_ask_curr_partition(&f->partition);
  f->attdef = TWGetSMFABAttributeDef();
  int32_t attribute = 0;
  ZB_api_TWSMGetFABAttributeTag(f->top, &attribute);
  f->attribute = attribute;
  ZB_api_FABAttrGetId(f->top, &f->topId);
  f->dead = snap::HighestTag();
  // The bent parts take seconds to make: a changed one goes back to this mark instead.
  if (f->kind != PartKind::Tab && QZ_PARTITION_make_pmark(f->partition, &f->mark) != QZ_ERROR_no_errors) return false;
  if (!f->attdef || !f->attribute) std::fprintf(stderr, "fuzz_exports: the top face %d carries no attribute\n", f->top);
  return f->attdef && f->attribute;
}

// Deletes every body and free curve made since the fixture was begun (the fixture's own and
// whatever successful calls left) and builds it again.
bool Rebuild(Fixture *f) {
  if (f->mark) return QZ_PMARK_goto(f->mark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) == QZ_ERROR_no_errors;
  const QZ_tag_t now = snap::HighestTag();
  for (QZ_tag_t t = f->firstTag + 1; t < now; ++t) {
    QZ_class_t klass = 0;
    if (QZ_ENTITY_ask_class(t, &klass) != QZ_ERROR_no_errors) continue;
    if (klass == QZ_CLASS_body || klass == QZ_CLASS_line) (void)QZ_ENTITY_delete(1, &t);  // attached ones refuse
  }
  const PartKind kind = f->kind;
  *f = Fixture{};
  f->kind = kind;
  return Build(f);
}

// ---- arguments ------------------------------------------------------------------------------

// Owns what the arguments of one call point at.
class Arena {
 public:
  template <class T>
  T *Make(size_t n) {
    auto holder = std::make_unique<Holder<T>>(n);
    T *p = holder->items.get();
    holders_.push_back(std::move(holder));
    return p;
  }
  void *Zeroed(size_t bytes) { return Make<unsigned char>(bytes); }

 private:
  struct Base {
    virtual ~Base() = default;
  };
  template <class T>
  struct Holder : Base {
    explicit Holder(size_t n) : items(new T[n]()) {}
    std::unique_ptr<T[]> items;
  };
  std::vector<std::unique_ptr<Base>> holders_;
};

struct Value {
  double d;
  bool hostile;
  const char *label;
};

const std::vector<Value> &Doubles() {
  static const std::vector<Value> v = {
      {1, false, "1"},         {2, false, "2"},         {0.5, false, "0.5"},     {90, false, "90"},
      {0.25, false, "0.25"},   {kNaN, true, "NaN"},     {kInf, true, "inf"},     {-kInf, true, "-inf"},
      {0, true, "0"},          {-1, true, "-1"},        {1e300, true, "1e300"}, {-1e300, true, "-1e300"},
      {5e-324, true, "denormal"},
  };
  return v;
}

struct IntValue {
  int64_t v;
  bool hostile;
};

const std::vector<IntValue> &Ints() {
  static const std::vector<IntValue> v = {{0, false},  {1, false},       {2, false},       {3, false},
                                          {44, false}, {-1, true},       {INT_MAX, true},  {INT_MIN, true},
                                          {100000, true}};
  return v;
}

// One call's arguments: the choices, the labels for the report and what must be released.
struct Call {
  Arena arena;
  std::mt19937 *rng = nullptr;
  const Fixture *fx = nullptr;
  std::vector<std::string> tokens;
  int target = -1;  // the one hostile parameter; -1: each may be
  std::map<int, int64_t> counts;  // per count group
  std::vector<std::string> labels;
  bool garbage = false;
  std::vector<std::pair<void **, bool>> handedOut;  // (address, kernel memory)

  // Counts are chosen before any argument is made, since an array may come before its count.
  void ChooseCounts(const bool *isUnsigned) {
    for (size_t i = 0; i < tokens.size(); ++i)
      if (tokens[i][0] == 'n' && !counts.count(GroupOf(tokens[i])))
        counts[GroupOf(tokens[i])] = Count(isUnsigned[i], Hostile(i));
  }
  static int GroupOf(const std::string &token) { return token.size() > 1 ? std::atoi(token.c_str() + 1) : 0; }

  bool Hostile(size_t i) {
    if (target >= 0) return static_cast<size_t>(target) == i;
    return std::uniform_int_distribution<int>(0, 1)(*rng) == 1;
  }
  size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(*rng); }
  void Label(const std::string &text, bool hostile) {
    labels.push_back(text);
    garbage = garbage || hostile;
  }

  std::vector<std::pair<QZ_tag_t, const char *>> GoodTags() const {
    std::vector<std::pair<QZ_tag_t, const char *>> good = {
        {fx->body, "body"}, {fx->top, "top"},       {fx->bottom, "bottom"}, {fx->side, "side"},
        {fx->edge, "edge"}, {fx->vertex, "vertex"}, {fx->wire, "wire"}};
    if (fx->bend) good.emplace_back(fx->bend, "bend");
    return good;
  }
  std::vector<std::pair<QZ_tag_t, const char *>> BadTags() const {
    return {{0, "tag 0"},         {fx->dead, "dead"},          {-1, "-1"},
            {INT_MAX, "INT_MAX"}, {1, "1"},                    {fx->partition, "partition"},
            {fx->attdef, "attdef"}, {fx->attribute, "attribute"}, {fx->curve, "curve"}};
  }
  QZ_tag_t Tag(bool hostile, std::string *label) {
    const auto pool = hostile ? BadTags() : GoodTags();
    const auto &[tag, name] = pool[Pick(pool.size())];
    *label = name;
    return tag;
  }
  int64_t Int(bool hostile) {
    std::vector<IntValue> pool;
    for (const IntValue &v : Ints())
      if (v.hostile == hostile) pool.push_back(v);
    return pool[Pick(pool.size())].v;
  }
  Value Double(bool hostile) {
    std::vector<Value> pool;
    for (const Value &v : Doubles())
      if (v.hostile == hostile) pool.push_back(v);
    return pool[Pick(pool.size())];
  }
  int64_t Count(bool isUnsigned, bool hostile) {
    // A negative unsigned count would need an array of four thousand million entries.
    static const int64_t good[] = {1, 2, 3};
    const std::vector<int64_t> bad = isUnsigned ? std::vector<int64_t>{0, kHugeCount}
                                                : std::vector<int64_t>{0, -1, INT_MIN, kHugeCount};
    return hostile ? bad[Pick(bad.size())] : good[Pick(3)];
  }
  // Tags for an array of n entries; a huge one repeats a few so that lists stay short.
  int32_t *Tags(int64_t n, bool hostile) {
    const size_t size = static_cast<size_t>(std::max<int64_t>(n, 1));
    int32_t *array = arena.Make<int32_t>(size);
    std::string ignored;
    for (size_t i = 0; i < size; ++i) array[i] = i < 8 ? Tag(hostile, &ignored) : array[i % 8];
    return array;
  }
  // The identity matrix (also a unit direction and a plane); a hostile one has one bad entry.
  double *DoubleArray(bool hostile, std::string *label) {
    static const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double *a = arena.Make<double>(16);
    std::memcpy(a, identity, sizeof identity);
    *label = "doubles";
    if (hostile) {
      const size_t at = Pick(3);
      const Value v = Double(true);
      a[at] = v.d;
      *label = "doubles[" + std::to_string(at) + "]=" + v.label;
    }
    return a;
  }
};

int GroupOf(const std::string &token) { return Call::GroupOf(token); }

template <class T>
concept Complete = requires { sizeof(T); };

template <class T>
struct Gen;

// Integers: a tag, a plain value, or the count of an array group made beforehand.
template <class T>
  requires std::is_integral_v<T>
struct Gen<T> {
  static T Make(Call &c, size_t i) {
    const std::string &k = c.tokens[i];
    const bool hostile = c.Hostile(i);
    if (k == "t") {
      std::string label;
      const T tag = static_cast<T>(c.Tag(hostile, &label));
      c.Label(label, hostile);
      return tag;
    }
    if (k[0] == 'n') {
      const int64_t n = c.counts.at(GroupOf(k));
      c.Label("n=" + std::to_string(n), n <= 0 || n == kHugeCount);
      return static_cast<T>(n);
    }
    const int64_t v = c.Int(hostile);
    c.Label(std::to_string(static_cast<T>(v)), hostile);
    return static_cast<T>(v);
  }
};

template <>
struct Gen<double> {
  static double Make(Call &c, size_t i) {
    const Value v = c.Double(c.Hostile(i));
    c.Label(v.label, v.hostile);
    return v.d;
  }
};

// Pointers: arrays in, out slots, returned arrays, records and the free exports' addresses.
template <class P>
  requires std::is_pointer_v<P>
struct Gen<P> {
  using T = std::remove_pointer_t<P>;
  using U = std::remove_const_t<T>;
  static P Make(Call &c, size_t i) {
    const std::string &k = c.tokens[i];
    const bool hostile = c.Hostile(i);
    if constexpr (std::is_same_v<U, int32_t>) {
      if (k[0] == 'a') {
        const int64_t n = c.counts.at(GroupOf(k));
        c.Label(std::string(hostile ? "bad" : "good") + " tags", hostile);
        return c.Tags(n, hostile);
      }
      if (k == "x") {
        if (hostile && c.Pick(2) == 0) return c.Label("null", true), nullptr;
        c.Label(std::string(hostile ? "bad" : "good") + " tags", hostile);
        return c.Tags(4, hostile);
      }
      if (k == "b") {
        if (hostile && c.Pick(2) == 0) return c.Label("null", true), nullptr;
        int32_t *slot = c.arena.Make<int32_t>(1);
        std::string label;
        *slot = c.Tag(hostile, &label);
        c.Label("&" + label, hostile);
        return slot;
      }
    }
    if constexpr (std::is_same_v<U, double>) {
      if (k == "p") {
        if (hostile && c.Pick(2) == 0) return c.Label("null", true), nullptr;
        std::string label;
        double *a = c.DoubleArray(hostile, &label);
        c.Label(label, hostile);
        return a;
      }
    }
    if constexpr (std::is_same_v<U, TWGussetRequest>) return Gusset(c, hostile);
    if constexpr (std::is_same_v<U, TWLoftedFlangeSectionRequest>) return Sections(c, k, hostile);
    if constexpr (std::is_same_v<U, TWTreatmentRequest>) return Treatment(c, hostile);
    if constexpr (std::is_same_v<U, ZB_GLineRecord>) return Line(c, hostile);
    if constexpr (std::is_pointer_v<U>) {
      // An address the export writes an array to, or reads one from to release it.
      U *slot = c.arena.Make<U>(1);
      if (k == "r" || k == "k") {
        if (hostile) return c.Label("null", true), nullptr;
        c.handedOut.emplace_back(reinterpret_cast<void **>(slot), k == "k");
        return c.Label("out array", false), slot;
      }
      if (k == "f") {
        if (hostile) {
          if (c.Pick(2) == 0) return c.Label("null", true), nullptr;
          return c.Label("&null", true), slot;
        }
        *slot = static_cast<U>(std::malloc(16));
        c.handedOut.emplace_back(reinterpret_cast<void **>(slot), false);  // released if the export did not
        return c.Label("&block", false), slot;
      }
      // A sync-data address: null or the address of a null record pointer.
      if (hostile) return c.Label("null", true), nullptr;
      return c.Label("&null", false), slot;
    }
    if (k == "v") {
      if (hostile) return c.Label("null", true), nullptr;
      return c.Label("zeroed record", false), static_cast<P>(c.arena.Zeroed(kRecordBytes));
    }
    if constexpr (Complete<U> && !std::is_const_v<T>) {
      if (k == "o") {
        if (hostile) return c.Label("null", true), nullptr;
        return c.Label("out", false), c.arena.template Make<U>(kOutSlots);
      }
    }
    std::fprintf(stderr, "no generator for token %s\n", k.c_str());
    std::abort();
  }

  static const TWGussetRequest *Gusset(Call &c, bool hostile) {
    if (hostile && c.Pick(3) == 0) return c.Label("null", true), nullptr;
    auto *r = c.arena.Make<TWGussetRequest>(1);
    if (hostile && c.Pick(2) == 0) return c.Label("zeroed gusset", true), r;
    *r = TWGussetRequest{};
    r->body = c.fx->body;
    r->size = 5, r->width = 2, r->taperAngle = 10, r->formedRadius = 1, r->roundRadius1 = 0.5, r->roundRadius2 = 0.5;
    r->patternType = 44, r->patternCount = 1, r->patternSpacing = 5;
    const int64_t n = c.Count(false, hostile && c.Pick(2) == 0);
    r->entityCount = static_cast<int32_t>(n);
    r->entities = n > 0 ? c.Tags(n, false) : nullptr;
    if (hostile) r->width = c.Double(true).d;
    r->sectionNormal[2] = 1;
    c.Label(hostile ? "bad gusset" : "gusset", hostile);
    return r;
  }
  static const TWLoftedFlangeSectionRequest *Sections(Call &c, const std::string &k, bool hostile) {
    const int64_t n = c.counts.at(GroupOf(k));
    const size_t size = static_cast<size_t>(std::max<int64_t>(n, 1));
    auto *s = c.arena.Make<TWLoftedFlangeSectionRequest>(size);
    const bool zeroed = hostile && c.Pick(2) == 0;
    for (size_t j = 0; j < size && !zeroed; ++j) {
      s[j].kind = j % 2 ? 49 : 48;
      s[j].wireBody = c.fx->wire;
      s[j].edgeCount = 2;
      s[j].edges = c.Tags(2, hostile);
      s[j].direction[2] = hostile ? c.Double(true).d : 1;
    }
    c.Label(zeroed ? "zeroed sections" : hostile ? "bad sections" : "sections", hostile);
    return s;
  }
  static const TWTreatmentRequest *Treatment(Call &c, bool hostile) {
    if (hostile && c.Pick(2) == 0) return c.Label("null", true), nullptr;
    auto *t = c.arena.Make<TWTreatmentRequest>(1);
    t->type = 44;
    if (hostile) t->type = static_cast<int32_t>(c.Int(true)), t->draftAngle = c.Double(true).d;
    c.Label(hostile ? "bad treatment" : "treatment", hostile);
    return t;
  }
  static const ZB_GLineRecord *Line(Call &c, bool hostile) {
    if (hostile && c.Pick(3) == 0) return c.Label("null", true), nullptr;
    auto *l = c.arena.Make<ZB_GLineRecord>(1);
    const double good[8] = {0, 0, 5, 1, 0, 0, 0, 3};
    std::memcpy(l, good, sizeof good);
    std::string label = "line";
    if (hostile) {
      const size_t at = c.Pick(8);
      const Value v = c.Double(true);
      (&l->geometry[0])[at] = v.d;
      label = "line[" + std::to_string(at) + "]=" + v.label;
    }
    c.Label(label, hostile);
    return l;
  }
};

template <>
struct Gen<TWSMFlangeParams> {
  static TWSMFlangeParams Make(Call &c, size_t i) {
    const bool hostile = c.Hostile(i);
    TWSMFlangeParams p{};
    if (hostile && c.Pick(2) == 0) return c.Label("zeroed flange", true), p;
    p.body = c.fx->body, p.profile = c.fx->wire, p.sideFace = c.fx->side, p.edge = c.fx->edge;
    p.thickness = 2, p.bendRadius = 1, p.neutralFactor = 0.5, p.bendAngle = 90, p.reliefWidth = 1, p.reliefDepth = 1;
    p.extentCode = 44, p.offsetCode = 44;
    std::string label = "flange";
    if (hostile) {
      // One number spoilt, so that it reaches the build with everything else sound; the neutral
      // factor also gets values that are finite but put the neutral layer outside the sheet.
      // The record is packed to 4 bytes, so its doubles are set by name: a double* to one of them
      // would be misaligned.
      static const char *names[] = {"thickness", "radius", "neutral factor", "angle", "relief width",
                                    "relief depth", "offset"};
      const size_t at = c.Pick(std::size(names));
      Value v = c.Double(true);
      static const Value outside[] = {{-1e308, true, "-1e308"}, {1.5, true, "1.5"}, {-0.1, true, "-0.1"}};
      if (at == 2 && c.Pick(2)) v = outside[c.Pick(std::size(outside))];
      switch (at) {
        case 0: p.thickness = v.d; break;
        case 1: p.bendRadius = v.d; break;
        case 2: p.neutralFactor = v.d; break;
        case 3: p.bendAngle = v.d; break;
        case 4: p.reliefWidth = v.d; break;
        case 5: p.reliefDepth = v.d; break;
        default: p.offset = v.d; break;
      }
      label = std::string("flange ") + names[at] + "=" + v.label;
      if (c.Pick(4) == 0) {
        std::string ignored;
        p.edge = c.Tag(true, &ignored);
        label += ", bad edge";
      }
    }
    p.syncData = c.Pick(2) ? c.arena.Make<TWSMSyncData *>(1) : nullptr;
    c.Label(label, hostile);
    return p;
  }
};

template <>
struct Gen<ZB_SheetMetalId> {
  static ZB_SheetMetalId Make(Call &c, size_t i) {
    const bool hostile = c.Hostile(i);
    c.Label(hostile ? "bad id" : "top's id", hostile);
    if (!hostile) return c.fx->topId;
    return c.Pick(2) ? ZB_SheetMetalId{0, 0} : ZB_SheetMetalId{INT_MAX, -1};
  }
};

template <>
struct Gen<std::set<int32_t>> {
  static std::set<int32_t> Make(Call &c, size_t i) {
    const bool hostile = c.Hostile(i);
    c.Label(hostile ? "bad set" : "face set", hostile);
    if (!hostile) return {c.fx->top, c.fx->side};
    std::string ignored;
    return c.Pick(2) ? std::set<int32_t>{} : std::set<int32_t>{c.Tag(true, &ignored), c.Tag(true, &ignored)};
  }
};

template <class R>
  requires std::is_reference_v<R>
struct Gen<R> {
  static R Make(Call &c, size_t) {
    c.Label("out", false);
    return *c.arena.Make<std::remove_reference_t<R>>(1);
  }
};

// ---- the table of exports -------------------------------------------------------------------

// kStatus: 0 or a positive status. kAnswer: 1 or 0, never a change. kMinusOneForNull: -1 for a
// null out, else a status. kLibraryStatus: the C++ helpers answer the library's own (negative)
// status codes.
enum Semantics { kStatus, kAnswer, kMinusOneForNull, kLibraryStatus };

struct Export {
  std::string name;
  std::vector<std::string> tokens;
  Semantics semantics = kStatus;
  std::function<int32_t(Call &)> call;
};

std::vector<std::string> Split(const char *tokens) {
  std::vector<std::string> out;
  std::string word;
  for (const char *p = tokens;; ++p) {
    if (*p == ' ' || *p == '\0') {
      if (!word.empty()) out.push_back(word);
      word.clear();
      if (!*p) break;
    } else {
      word += *p;
    }
  }
  return out;
}

template <class R, class... A, size_t... I>
int32_t Invoke(R (*fn)(A...), Call &c, std::index_sequence<I...>) {
  // Braces: the arguments are made left to right, so the counts' labels come in order.
  std::tuple<A...> args{Gen<std::remove_cv_t<A>>::Make(c, I)...};
  if constexpr (std::is_void_v<R>) {
    std::apply(fn, args);
    return 0;
  } else {
    return static_cast<int32_t>(std::apply(fn, args));
  }
}

template <class R, class... A>
Export Entry(const char *name, R (*fn)(A...), const char *tokens, Semantics semantics = kStatus) {
  Export e{name, Split(tokens), semantics, {}};
  if (e.tokens.size() != sizeof...(A)) {
    std::fprintf(stderr, "%s: %zu tokens for %zu parameters\n", name, e.tokens.size(), sizeof...(A));
    std::abort();
  }
  e.call = [fn](Call &c) {
    static constexpr bool isUnsigned[] = {std::is_unsigned_v<std::remove_cvref_t<A>>..., false};
    c.ChooseCounts(isUnsigned);
    return Invoke(fn, c, std::index_sequence_for<A...>{});
  };
  return e;
}

#define E(fn, tokens, ...) Entry(#fn, &fn, tokens __VA_OPT__(, ) __VA_ARGS__)

std::vector<Export> Table() {
  using ParentTagReader = int (*)(int, int &);
  using ParentListReader = int (*)(int, TAG_LIST &);
  return {
      E(ZB_api_isThicknessEdge, "t o"),
      E(ZB_api_getThicknessFacesOfEdge, "t o o"),
      E(ZB_api_getOtherNonThicknessEdge, "t o"),
      E(ZB_api_getOtherNonThicknessFace, "t o"),
      E(ZB_api_getNormalToFace, "t o o o"),
      E(ZB_api_isWireOpen, "t o o o"),
      E(ZB_api_isSheetMetalPart, "t o"),
      E(ZB_api_getPartThickness, "t o"),
      E(ZB_api_getFeatureAlgorithmVersion, "t o", kMinusOneForNull),
      E(ZB_api_getFeatureAlgorithmVersionFromFeatureId, "i o", kMinusOneForNull),
      E(ZB_api_getValidContourFlangeConnectEdge, "t t p o"),
      E(ZB_api_getValidContourFlangeConnectEdgeNew, "t t p i o"),
      E(ZB_api_AttributeProfileStartEndVertices, "t"),
      E(ZB_api_TokenizeEntities, "a0 n0 a0 t"),
      E(ZB_api_BeadPostProcessWire, "t i i i"),
      E(ZB_api_isBendEntity, "t o"),
      E(ZB_api_isBendUnfolded, "t o"),
      E(ZB_api_GetBendParms, "t o o o o o"),
      E(ZB_api_FindBendAngle, "t o"),
      E(ZB_api_FindNeighbourRefFaceForBend, "t t o"),
      E(ZB_api_FindBendsFromCornerEdge, "t o"),
      E(ZB_api_TWSMFindBendsFromCornerEdge2New, "t o o o"),
      E(ZB_api_FindCornerEdge, "x i o r o"),
      E(ZB_api_FindValidFlangeEdge, "t a0 n0 d d d d d d d d d o"),
      E(ZB_api_FindEdgeWithThisSegId, "t i o"),
      E(ZB_api_IsEdgeValidForBreak, "t o"),
      E(ZB_api_FindEdgeConvexity, "t o"),
      E(ZB_api_IsLinearEdge, "t o"),
      E(ZB_api_TWSMFABGetRadius, "t o"),
      E(ZB_api_TWSMPickOtherLayerFaceNew, "t t o o o"),
      E(ZB_api_TWSMFindCorrespondingRipEdgeOnOtherLayer, "t o o"),
      E(ZB_api_TWSMFindCorrespondingFaceOnOtherLayer, "t o"),
      E(ZB_api_FindUnknownFaceList, "t r r o o"),
      E(ZB_api_TWSMGetAllBends, "t r o"),
      E(ZB_api_CheckUnfoldBendChaining, "t n0 a0 o"),
      E(ZB_api_CreateBendFromTab, "t t n0 a0 d d d d i i"),
      E(ZB_api_PlaceSMFaceAttribute, "t o"),
      E(ZB_api_PlaceSMDeformFaceAttribute, "t o"),
      E(ZB_api_PlaceSMBendAttribute, "t o"),
      E(ZB_api_PlaceSMBendAttrsOnBothLayers, "x x d d o"),
      E(ZB_api_PlaceSMBendAttrsOnBothFaces, "n0 a0 a0 d d"),
      E(ZB_api_PlaceSMFaceAttrsOnBothFaces, "n0 a0 a0"),
      E(ZB_api_GetSMLayer, "t o"),
      E(ZB_api_SetSMLayer, "t i i"),
      E(ZB_api_TWSMSetSMNeutralFactor, "t d"),
      E(ZB_api_TWSMGetFABAttributeTag, "t o"),
      E(ZB_api_TWSMGetSMTmat, "t o"),
      E(ZB_api_TWSMSetSMTmat, "t p"),
      E(ZB_api_TWSMResetRefoldMatrix, "n0 a0 d"),
      E(ZB_api_GlobalRecognizeCommonBendRegions, "t i"),
      E(ZB_api_MaintainHoleForFlatPattern, "t"),
      E(ZB_api_RegisterPartAttributes, ""),
      E(ZB_api_FABAttrSetBendRadius, "t d"),
      E(ZB_api_FABAttrGetBendRadius, "t o"),
      E(ZB_api_FABAttrSetBendAngle, "t d"),
      E(ZB_api_FABAttrGetBendAngle, "t o"),
      E(ZB_api_FABAttrSetProps, "t i"),
      E(ZB_api_FABAttrGetProps, "t o"),
      E(ZB_api_FABAttrGetId, "t o"),
      E(ZB_api_FABAttrSetId, "t I"),
      E(ZB_api_FABAttrGetFace1Id, "t o"),
      E(ZB_api_FABAttrSetFace1Id, "t I"),
      E(ZB_api_FABAttrGetFace2Id, "t o"),
      E(ZB_api_FABAttrSetFace2Id, "t I"),
      E(ZB_api_FABAttrGetOtherId, "t o"),
      E(ZB_api_FABAttrSetOtherId, "t I"),
      E(ZB_api_TWSMPostRipReliefAttribute, "t"),
      E(ZB_api_TWSMPostPanelRectReliefAttribute, "t"),
      E(ZB_api_TWSMPostPanelCornerAttribute, "t"),
      E(ZB_api_TWSMPostPanelCornerDoglegAttribute, "t"),
      E(ZB_api_HasSMFaceAttribute, "t o"),
      E(ZB_api_HasSMDeformFaceAttribute, "t o"),
      E(ZB_api_HasSMDeformBendAttribute, "t o"),
      E(ZB_api_HasSMDeformWebAttribute, "t o"),
      E(ZB_api_HasRipReliefAttribute, "t o"),
      E(ZB_api_HasPanelRectReliefAttribute, "t o"),
      E(ZB_api_HasPanelCornerAttribute, "t o"),
      E(ZB_api_HasPanelCornerDoglegAttribute, "t o"),
      E(ZB_api_IsValidPlanarSMFace, "t o"),
      E(ZB_api_isFaceHavingGraphicBendAttrib, "x", kAnswer),
      E(ZB_api_AddGeometryToUnfold, "t d a0 a0 n0"),
      E(ZB_api_GetAddedUnfoldedGeometry, "t d r r r r o"),
      E(ZB_api_DeleteAddedUnfoldedGeometry, "t"),
      E(ZB_api_SetAddedGeometry, "t t t t p i"),
      E(ZB_api_GetAddedGeometry, "t r r r r r o"),
      Entry("ZB_api_TWSTSMBendCPFConstruction",
            static_cast<int32_t (*)(TWSTSMBendCPFData *, int32_t, void *)>(&ZB_api_TWSTSMBendCPFConstruction), "v i v"),
      E(ZB_api_TWSTSMRemoveBend, "v"),
      E(ZB_api_TWSTSMRecreateBend, "v"),
      E(ZB_api_get_flat_pattern_curves, "t t t i o r r r r o o"),
      E(ZB_api_free_flat_pattern_curves_memory, "f f f f"),
      E(ZB_api_getGraphicBendDataFromFace, "x i o o r r"),
      E(ZB_api_freeBendCurvesData, "f f"),
      E(ZB_api_FreeTWMemory, "f"),
      E(ZB_CreateWireBodyFromGLine, "g o"),
      E(ZB_KrMGetHotEdgeGeometry, "t d d d d i i i d o"),
      E(ZB_KrMGetConstructionEdgeGeometry, "t d d d d i i i d o"),
      E(ZB_api_create_tab, "t d d d d i"),
      E(ZB_api_sec_tab_closed_profile, "b t t d d d d"),
      E(ZB_api_sec_tab_open_profile, "b t t d d d d i i"),
      E(ZB_api_createSyncTab, "i t d d d d i s"),
      E(ZB_api_create_flange, "F"),
      E(ZB_api_unbend, "t t d a0 n0 i i i i"),
      E(ZB_api_rebend, "a0 n0 t d t i i i i"),
      E(ZB_api_FlattenAsSolid, "t t i i i i i i d d i i d d i i i"),
      E(ZB_api_base_contour_flange, "t d d i d d d d i i i d i i i i i i i d d i i o i s"),
      E(ZB_api_secondary_contour_flange, "t t t d d i i d d d d i i d i d d i i i i i i i i d d i i i o i s"),
      E(ZB_api_chained_contour_flange,
        "t i i a0 n0 d d i i d d d d i i d i d d i i i i i i i i d d i i d i i d i o i s"),
      E(ZB_api_CreateHemFlange, "t a0 n0 i d d d d d i i d d i d i d i o i s"),
      E(ZB_api_insert_bend, "t i d d d d d d i i i i d d i i i i d i i s"),
      E(ZB_api_jog, "t i d d d d d d d i i i i i d d i i i i d i i s"),
      E(ZB_api_place_brkcnr, "t a0 n0 d i i"),
      E(ZB_api_close_corner, "t a0 n0 i d i o d d i i d i d d d d i s i"),
      E(ZB_api_TWSTSMCloseCornerCPFConstruction, "v v i"),
      E(ZB_api_TWSTSMRemoveCloseCorner, "v"),
      E(ZB_api_TWSTSMRecreateCorner, "v"),
      E(ZB_api_TWSMRemoveClosedCornerAtBends, "t o o"),
      E(ZBFreeSyncCornerData, "s"),
      E(ZB_api_create_DimpleDrawnCutout, "i t t p i d d i d d d i d i i i i"),
      E(ZB_api_place_louver, "t t p p p i d i d i i d d d"),
      E(ZB_api_create_bead, "t i t p d i d d d d i d d i i d i"),
      E(ZB_api_convert_to_SM, "t a0 n0 t o i d d d d i i i i"),
      E(ZB_api_EdgeRip, "t a0 n0 d i i"),
      E(ZB_api_GetGussetStartEdgeCandidates, "t o r"),
      E(ZB_api_CreateGusset, "G i"),
      E(ZB_api_GetGussetOriginAndAxis, "t t o o"),
      E(ZB_api_ResizeBendRadius, "t a0 n0 d i i"),
      E(ZB_api_ResizeBendRadius_FixedUnfoldedLength, "t i a0 n0 d i o"),
      E(ZB_api_DirectAngleEdit, "t i d d a0 n0 i i"),
      E(ZB_api_ChangeBendAngle, "t i d d a0 n0 i i"),
      E(ZB_api_DeleteMultipleFABAttributes, "t o"),
      E(ZB_api_ComputeAngleFromBend, "t o"),
      E(ZB_api_GetMoldEdges, "t o k"),
      E(ZB_api_create_normal_cutout, "b n0 a0 p i i n1 n2 a1 a2 p p i i d i i d d i d i T T i i"),
      E(ZB_api_place_loftfl, "b n0 L0 d d d i i i i d d i i i o i i d"),
      E(ZB_api_TWSMFindCloseCornerFaces, "t o o o o o o o o"),
      E(ZB_api_TWSMFindCornerEdgeFromFaces, "S o"),
      E(KrMAttachParentFaceTagAsTempAttrib, "t t", kLibraryStatus),
      Entry("KrMGetParentFaceTagFromTempAttrib(int&)", static_cast<ParentTagReader>(&KrMGetParentFaceTagFromTempAttrib),
            "t R", kLibraryStatus),
      Entry("KrMGetParentFaceTagFromTempAttrib(TAG_LIST&)",
            static_cast<ParentListReader>(&KrMGetParentFaceTagFromTempAttrib), "t R", kLibraryStatus),
      E(KrMCleanUpTempParentFaceAttribs, "t", kLibraryStatus),
  };
}

// ---- the run --------------------------------------------------------------------------------

// The exports that build or edit the part: garbage must never make one of them change it. (The
// attribute setters and the naming exports may, by contract: a null optional out, a flag of any
// value, an id written as given.)
bool IsFeatureExport(const std::string &name) {
  static const std::set<std::string> features = {
      "ZB_api_create_tab", "ZB_api_sec_tab_closed_profile", "ZB_api_sec_tab_open_profile", "ZB_api_createSyncTab",
      "ZB_api_create_flange", "ZB_api_unbend", "ZB_api_rebend", "ZB_api_FlattenAsSolid",
      "ZB_api_get_flat_pattern_curves", "ZB_api_base_contour_flange", "ZB_api_secondary_contour_flange",
      "ZB_api_chained_contour_flange", "ZB_api_CreateHemFlange", "ZB_api_insert_bend", "ZB_api_jog",
      "ZB_api_place_brkcnr", "ZB_api_close_corner", "ZB_api_ResizeBendRadius",
      "ZB_api_ResizeBendRadius_FixedUnfoldedLength", "ZB_api_DirectAngleEdit", "ZB_api_ChangeBendAngle",
      "ZB_api_CreateBendFromTab", "ZB_api_AddGeometryToUnfold", "ZB_api_SetAddedGeometry",
      "ZB_api_create_normal_cutout", "ZB_api_place_loftfl", "ZB_api_create_DimpleDrawnCutout",
      "ZB_api_place_louver", "ZB_api_create_bead", "ZB_api_CreateGusset", "ZB_api_convert_to_SM", "ZB_api_EdgeRip",
      "ZB_api_TWSTSMBendCPFConstruction", "ZB_api_TWSTSMRemoveBend",
      "ZB_api_TWSTSMRecreateBend", "ZB_api_TWSTSMCloseCornerCPFConstruction", "ZB_api_TWSTSMRemoveCloseCorner",
      "ZB_api_TWSTSMRecreateCorner", "ZB_api_TWSMRemoveClosedCornerAtBends"};
  return features.count(name) > 0;
}

char gLastCall[512] = "none";

#if !defined(__SANITIZE_ADDRESS__)
extern "C" void OnCrash(int signal) {
  const char prefix[] = "\nfuzz_exports: crashed in ";
  (void)!write(2, prefix, sizeof prefix - 1);
  (void)!write(2, gLastCall, std::strlen(gLastCall));
  (void)!write(2, "\n", 1);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}
#endif

struct Tally {
  int calls = 0, successes = 0, garbageSuccesses = 0, garbageChanges = 0;
  std::string example, changeExample;
};

std::string Describe(const Export &e, const Call &c) {
  std::string text = e.name + "(";
  for (size_t i = 0; i < c.labels.size(); ++i) text += (i ? ", " : "") + c.labels[i];
  return text + ")";
}

// The part after a success: alive, finite and positive volume, and a clean check.
std::string PartFault(QZ_tag_t body) {
  QZ_logical_t is = QZ_LOGICAL_false;
  if (QZ_ENTITY_is(body, &is) != QZ_ERROR_no_errors || !is) return {};  // a deleted part is no corrupt part
  const snap::Part p = snap::Take(body);
  if (!std::isfinite(p.volume) || p.volume <= 0) return "part volume " + std::to_string(p.volume);
  int n = 0;
  QZ_check_fault_t *faults = nullptr;
  const QZ_error_t error = QZ_BODY_check(body, nullptr, &n, &faults);
  QZ_MEMORY_free(faults);
  if (error != QZ_ERROR_no_errors || n != 0) return "part fails its check (" + std::to_string(n) + " faults)";
  return {};
}

// The first number stored in an attribute of the part or its topology that is not finite, in
// words; empty when there is none.
std::string NonFiniteAttribute(QZ_tag_t body) {
  std::vector<QZ_tag_t> owners{body};
  for (auto enquiry : {QZ_BODY_ask_faces, QZ_BODY_ask_edges, QZ_BODY_ask_vertices})
    for (QZ_tag_t t : Listed(enquiry, body)) owners.push_back(t);
  for (QZ_tag_t owner : owners)
    for (QZ_tag_t a : Listed([](QZ_tag_t e, int *n, QZ_tag_t **t) { return QZ_ENTITY_ask_attribs(e, 0, n, t); }, owner)) {
      QZ_tag_t def = 0;
      QZ_ATTDEF_sf_t sf{};
      if (QZ_ATTRIB_ask_attdef(a, &def) != QZ_ERROR_no_errors || QZ_ATTDEF_ask(def, &sf) != QZ_ERROR_no_errors) continue;
      std::string fault;
      for (int f = 0; f < sf.n_fields && fault.empty(); ++f) {
        int n = 0, per = 1;
        double *values = nullptr;
        QZ_error_t e = QZ_ERROR_no_errors;
        switch (sf.field_types[f]) {
          case QZ_ATTRIB_field_double_c: e = QZ_ATTRIB_ask_doubles(a, f, &n, &values); break;
          case QZ_ATTRIB_field_vector_c:
            e = QZ_ATTRIB_ask_vectors(a, f, &n, reinterpret_cast<QZ_VECTOR_t **>(&values)), per = 3;
            break;
          case QZ_ATTRIB_field_axis_c:
            e = QZ_ATTRIB_ask_axes(a, f, &n, reinterpret_cast<QZ_AXIS1_sf_t **>(&values)), per = 6;
            break;
          default: continue;
        }
        for (int i = 0; e == QZ_ERROR_no_errors && i < n * per && fault.empty(); ++i)
          if (!std::isfinite(values[i]))
            fault = std::string(sf.name ? sf.name : "?") + " on " + std::to_string(owner) + ", field " +
                    std::to_string(f) + ": " + std::to_string(values[i]);
        QZ_MEMORY_free(values);
      }
      QZ_MEMORY_free(const_cast<QZ_class_t *>(sf.owner_types));
      QZ_MEMORY_free(const_cast<int *>(sf.field_types));
      if (!fault.empty()) return fault;
    }
  return {};
}

// A call that does not return within the limit fails the run: an export must never run unbounded.
extern "C" void OnTimeLimit(int) {
  const char prefix[] = "\nfuzz_exports: time limit passed in ";
  (void)!write(2, prefix, sizeof prefix - 1);
  (void)!write(2, gLastCall, std::strlen(gLastCall));
  (void)!write(2, "\n", 1);
  _exit(3);
}

void Release(Call &c) {
  for (auto [address, kernel] : c.handedOut) {
    if (!*address) continue;
    if (kernel) QZ_MEMORY_free(*address);
    else std::free(*address);
    *address = nullptr;
  }
}

}  // namespace

int main(int argc, char **argv) {
  unsigned seed = 1;
  long calls = 3000;
  unsigned callLimit = 60;
  bool verbose = false, strict = false;
  Fixture fx;
  const char *part = "tab";
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    else if (!std::strcmp(argv[i], "--calls") && i + 1 < argc) calls = std::strtol(argv[++i], nullptr, 10);
    else if (!std::strcmp(argv[i], "--call-limit") && i + 1 < argc)
      callLimit = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    else if (!std::strcmp(argv[i], "--part") && i + 1 < argc && !std::strcmp(argv[i + 1], "tab")) part = argv[++i];
    else if (!std::strcmp(argv[i], "--part") && i + 1 < argc && !std::strcmp(argv[i + 1], "tray"))
      part = argv[++i], fx.kind = PartKind::Tray;
    else if (!std::strcmp(argv[i], "--part") && i + 1 < argc && !std::strcmp(argv[i + 1], "flat"))
      part = argv[++i], fx.kind = PartKind::Flat;
    else if (!std::strcmp(argv[i], "--part") && i + 1 < argc && !std::strcmp(argv[i + 1], "features"))
      part = argv[++i], fx.kind = PartKind::Features;
    else if (!std::strcmp(argv[i], "--part") && i + 1 < argc && !std::strcmp(argv[i + 1], "formed"))
      part = argv[++i], fx.kind = PartKind::Formed;
    else if (!std::strcmp(argv[i], "--strict")) strict = true;
    else if (!std::strcmp(argv[i], "--verbose")) verbose = true;
    else {
      std::fprintf(stderr,
                   "usage: %s [--part tab|tray|flat|features|formed] [--seed N] [--calls N] [--call-limit SECONDS] [--strict] "
                   "[--verbose]\n",
                   argv[0]);
      return 2;
    }
  }
  std::signal(SIGALRM, OnTimeLimit);
#if !defined(__SANITIZE_ADDRESS__)
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL}) std::signal(s, OnCrash);
#endif

  if (!Build(&fx)) {
    std::fprintf(stderr, "fuzz_exports: the part could not be made\n");
    return 1;
  }
  const std::vector<Export> table = Table();
  std::mt19937 rng(seed);
  std::map<std::string, Tally> tallies;
  std::vector<std::string> faults;

  for (long n = 0; n < calls; ++n) {
    const Export &e = table[static_cast<size_t>(n) % table.size()];
    Call c;
    c.rng = &rng;
    c.fx = &fx;
    c.tokens = e.tokens;
    // Seven calls in ten aim at one parameter; the rest may spoil any of them.
    if (!e.tokens.empty() && std::uniform_int_distribution<int>(0, 9)(rng) < 7)
      c.target = std::uniform_int_distribution<int>(0, static_cast<int>(e.tokens.size()) - 1)(rng);

    const snap::Part before = snap::Take(fx.body);
    const QZ_tag_t since = snap::HighestTag();
    std::snprintf(gLastCall, sizeof gLastCall, "call %ld: %s", n, e.name.c_str());
    alarm(callLimit);
    const int32_t status = e.call(c);
    alarm(0);
    const std::string what = Describe(e, c);
    std::snprintf(gLastCall, sizeof gLastCall, "call %ld: %s", n, what.c_str());
    if (verbose) std::printf("%ld %s -> %d\n", n, what.c_str(), status);
    Release(c);

    const snap::Part after = snap::Take(fx.body);
    const std::vector<QZ_tag_t> born = snap::AliveSince(since);
    const std::string changed = snap::Diff(before, after);
    Tally &t = tallies[e.name];
    ++t.calls;
    const bool failed = e.semantics == kMinusOneForNull ? status > 0 : e.semantics != kAnswer && status != 0;
    if (e.semantics == kStatus && status < 0) faults.push_back(what + ": negative status " + std::to_string(status));
    if (e.semantics == kAnswer && (status != 0 && status != 1)) faults.push_back(what + ": answer " + std::to_string(status));
    if (failed || e.semantics == kAnswer) {
      if (!changed.empty()) faults.push_back(what + " -> " + std::to_string(status) + ": " + changed);
      if (!born.empty())
        faults.push_back(what + " -> " + std::to_string(status) + ": " + std::to_string(born.size()) +
                         " new entities alive, first " + std::to_string(born.front()));
    } else {
      ++t.successes;
      if (c.garbage) {
        ++t.garbageSuccesses;
        if (t.example.empty()) t.example = what;
        if (!changed.empty() || !born.empty()) {
          ++t.garbageChanges;
          if (t.changeExample.empty()) t.changeExample = what + ": " + (changed.empty() ? "new entities" : changed);
          if (strict && IsFeatureExport(e.name))
            faults.push_back(what + " -> 0 on garbage, a wrong success: " + (changed.empty() ? "new entities" : changed));
        }
      }
      const std::string corrupt = PartFault(fx.body);
      if (!corrupt.empty()) faults.push_back(what + " succeeded and left a corrupt part: " + corrupt);
    }
    const std::string nonFinite = NonFiniteAttribute(fx.body);
    if (!nonFinite.empty()) faults.push_back(what + " -> " + std::to_string(status) + ": stored " + nonFinite);
    if ((!changed.empty() || !born.empty()) && !Rebuild(&fx)) {
      std::fprintf(stderr, "fuzz_exports: the part could not be made again after %s\n", what.c_str());
      return 1;
    }
  }

  std::printf("fuzz_exports: %s, seed %u, %ld calls over %zu exports\n", part, seed, calls, table.size());
  std::printf("successes on garbage (by contract for most queries; listed for review):\n");
  for (const auto &[name, t] : tallies)
    if (t.garbageSuccesses)
      std::printf("  %-48s %4d of %4d calls, e.g. %s\n", name.c_str(), t.garbageSuccesses, t.calls, t.example.c_str());
  std::printf("of those, successes on garbage that changed the model:\n");
  for (const auto &[name, t] : tallies)
    if (t.garbageChanges)
      std::printf("  %-48s %4d, e.g. %s\n", name.c_str(), t.garbageChanges, t.changeExample.substr(0, 300).c_str());
  for (const std::string &f : faults) std::printf("FAULT %s\n", f.c_str());
  std::printf("fuzz_exports: %zu faults\n", faults.size());
  return faults.empty() ? 0 : 1;
}
