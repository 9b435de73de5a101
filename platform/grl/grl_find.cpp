// The relation search: which pairs of geometry types each find type takes, and the search itself,
// which compares the surfaces of faces and planes as the model holds them (after the placing
// instance's transform) and keeps what it finds as found relations of the interaction.
#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "grl/grl.h"
#include "grl/grl_state.h"

namespace grlx {
namespace {

using Vec = std::array<double, 3>;

Vec Sub(const Vec &a, const Vec &b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec Scale(const Vec &a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double Dot(const Vec &a, const Vec &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec Cross(const Vec &a, const Vec &b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Length(const Vec &a) { return std::sqrt(Dot(a, a)); }
Vec Unit(const Vec &a) {
  const double l = Length(a);
  return l > 0.0 ? Scale(a, 1.0 / l) : a;
}
Vec Of(const QZ_VECTOR_t &v) { return {v.coord[0], v.coord[1], v.coord[2]}; }

// The geometry types the search knows; every other type names no surface the kernel makes.
enum : int { kPlane = 0, kCylinder = 1, kCone = 2, kSphere = 3, kTorus = 4, kLastGeometryType = 12, kNoSurface = -1 };

// A surface where the search sees it. axis is a plane's normal (a face's outward one) or the
// axis of a surface of revolution; location is on the plane or the axis (a sphere's centre).
struct Placed {
  int entity = 0;
  int instance = 0;
  int type = kNoSurface;
  Vec location{}, axis{};
  double radius = 0.0, minor = 0.0, semiAngle = 0.0;
  std::vector<Vec> vertices;  // a face's, for the exact symmetry match
};

struct Transform {
  bool identity = true;
  std::array<double, 16> m{};
  Vec Point(const Vec &p) const {
    if (identity) return p;
    return {m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3], m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7],
            m[8] * p[0] + m[9] * p[1] + m[10] * p[2] + m[11]};
  }
  Vec Direction(const Vec &d) const {
    if (identity) return d;
    return Unit({m[0] * d[0] + m[1] * d[1] + m[2] * d[2], m[4] * d[0] + m[5] * d[1] + m[6] * d[2],
                 m[8] * d[0] + m[9] * d[1] + m[10] * d[2]});
  }
};

// An instance places the topology of its own body; anything else stands where it is.
Transform PlacementOf(const State &st, int entity, int instance) {
  Transform t;
  auto in = st.instances.find(instance);
  if (in == st.instances.end() || !IsTopology(entity) || BodyOfTopology(entity) != in->second.body) return t;
  t.identity = false;
  t.m = in->second.transform;
  return t;
}

// The surface of a face or a geometry entity; false for anything without a surface the search
// knows (its type stays kNoSurface).
bool ReadSurface(int entity, Placed *p) {
  QZ_tag_t surf = entity;
  QZ_logical_t sense = QZ_LOGICAL_true;
  const bool face = IsClass(entity, QZ_CLASS_face);
  if (face && (QZ_FACE_ask_oriented_surf(entity, &surf, &sense) || !surf)) return false;
  QZ_class_t c = 0;
  if (QZ_ENTITY_ask_class(surf, &c)) return false;
  const double flip = sense ? 1.0 : -1.0;
  auto frame = [&](const QZ_AXIS2_sf_t &b) {
    p->location = Of(b.location);
    p->axis = Unit(Of(b.axis));
  };
  switch (c) {
    case QZ_CLASS_plane: {
      QZ_PLANE_sf_t sf{};
      if (QZ_PLANE_ask(surf, &sf)) return false;
      frame(sf.basis_set);
      p->axis = Scale(p->axis, flip);
      p->type = kPlane;
      break;
    }
    case QZ_CLASS_cyl: {
      QZ_CYL_sf_t sf{};
      if (QZ_CYL_ask(surf, &sf)) return false;
      frame(sf.basis_set);
      p->radius = sf.radius;
      p->type = kCylinder;
      break;
    }
    case QZ_CLASS_cone: {
      QZ_CONE_sf_t sf{};
      if (QZ_CONE_ask(surf, &sf)) return false;
      frame(sf.basis_set);
      // Kept by its apex and half angle, which do not depend on where the frame sits on the axis.
      p->location = Sub(p->location, Scale(p->axis, sf.radius / std::tan(sf.semi_angle)));
      p->semiAngle = sf.semi_angle;
      p->type = kCone;
      break;
    }
    case QZ_CLASS_sphere: {
      QZ_SPHERE_sf_t sf{};
      if (QZ_SPHERE_ask(surf, &sf)) return false;
      frame(sf.basis_set);
      p->radius = sf.radius;
      p->type = kSphere;
      break;
    }
    case QZ_CLASS_torus: {
      QZ_TORUS_sf_t sf{};
      if (QZ_TORUS_ask(surf, &sf)) return false;
      frame(sf.basis_set);
      p->radius = sf.major_radius;
      p->minor = sf.minor_radius;
      p->type = kTorus;
      break;
    }
    default:
      return false;
  }
  if (face) {
    int n = 0;
    QZ_tag_t *vertices = nullptr;
    if (QZ_FACE_ask_vertices(entity, &n, &vertices)) return false;
    for (int i = 0; i < n; ++i) {
      QZ_tag_t point = 0;
      QZ_POINT_sf_t sf{};
      if (!QZ_VERTEX_ask_point(vertices[i], &point) && point && !QZ_POINT_ask(point, &sf))
        p->vertices.push_back(Of(sf.position));
    }
    (void)QZ_MEMORY_free(vertices);  // a release the kernel refuses has no one to tell
  }
  return true;
}

Placed Place(const State &st, int entity, int instance) {
  Placed p;
  p.entity = entity;
  p.instance = instance;
  if (!ReadSurface(entity, &p)) {
    p.type = kNoSurface;
    return p;
  }
  const Transform t = PlacementOf(st, entity, instance);
  p.location = t.Point(p.location);
  p.axis = t.Direction(p.axis);
  for (Vec &v : p.vertices) v = t.Point(v);
  return p;
}

// The mirror image of a placed surface in a plane (point q, unit normal n).
Placed Mirror(const Placed &a, const Vec &q, const Vec &n) {
  auto point = [&](const Vec &p) { return Sub(p, Scale(n, 2.0 * Dot(Sub(p, q), n))); };
  auto direction = [&](const Vec &d) { return Sub(d, Scale(n, 2.0 * Dot(d, n))); };
  Placed m = a;
  m.location = point(a.location);
  m.axis = direction(a.axis);
  for (Vec &v : m.vertices) v = point(v);
  return m;
}


class Matcher {
 public:
  explicit Matcher(double tolerance) : tol_(tolerance) {}

  bool Parallel(const Vec &a, const Vec &b) const { return Length(Cross(a, b)) <= tol_; }
  bool Perpendicular(const Vec &a, const Vec &b) const { return std::fabs(Dot(a, b)) <= tol_; }
  bool Same(double a, double b) const { return std::fabs(a - b) <= tol_; }
  bool SamePoint(const Vec &a, const Vec &b) const { return Length(Sub(a, b)) <= tol_; }
  double FromLine(const Placed &line, const Vec &p) const { return Length(Cross(Sub(p, line.location), line.axis)); }
  double FromPlane(const Placed &plane, const Vec &p) const { return Dot(Sub(p, plane.location), plane.axis); }

  bool Coplanar(const Placed &a, const Placed &b) const {
    return a.type == kPlane && b.type == kPlane && Parallel(a.axis, b.axis) && Same(FromPlane(a, b.location), 0.0);
  }
  bool Coaxial(const Placed &a, const Placed &b) const {
    if (a.type == kSphere && b.type == kSphere) return SamePoint(a.location, b.location);
    if (a.type == kSphere) return Same(FromLine(b, a.location), 0.0);
    if (b.type == kSphere) return Same(FromLine(a, b.location), 0.0);
    return Parallel(a.axis, b.axis) && Same(FromLine(a, b.location), 0.0);
  }
  // A plane with an axis: parallel when the axis runs along the plane.
  bool ParallelTo(const Placed &a, const Placed &b) const {
    return (a.type == kPlane) == (b.type == kPlane) ? Parallel(a.axis, b.axis) : Perpendicular(a.axis, b.axis);
  }
  bool PerpendicularTo(const Placed &a, const Placed &b) const {
    return (a.type == kPlane) == (b.type == kPlane) ? Perpendicular(a.axis, b.axis) : Parallel(a.axis, b.axis);
  }
  bool EqualRadius(const Placed &a, const Placed &b) const { return Same(Radius(a), Radius(b)); }
  // Touching along a line or at a point: a plane at a radius from an axis along it or from a
  // centre; round surfaces at the sum or (not being coaxial) the difference of their radii.
  bool Tangent(const Placed &a, const Placed &b) const {
    if (a.type == kPlane || b.type == kPlane) {
      const Placed &plane = a.type == kPlane ? a : b;
      const Placed &round = a.type == kPlane ? b : a;
      if (round.type == kCylinder && !Perpendicular(plane.axis, round.axis)) return false;
      return Same(std::fabs(FromPlane(plane, round.location)), round.radius);
    }
    double d = 0.0;
    if (a.type == kCylinder && b.type == kCylinder) {
      if (!Parallel(a.axis, b.axis)) return false;
      d = FromLine(a, b.location);
    } else if (a.type == kCylinder) {
      d = FromLine(a, b.location);
    } else if (b.type == kCylinder) {
      d = FromLine(b, a.location);
    } else {
      d = Length(Sub(a.location, b.location));
    }
    return Same(d, a.radius + b.radius) || (d > tol_ && Same(d, std::fabs(a.radius - b.radius)));
  }
  // The same surface once a is mirrored; exact also asks for the same boundary corners.
  bool Mirrored(const Placed &image, const Placed &b, bool exact) const {
    if (image.type != b.type) return false;
    bool same = false;
    switch (b.type) {
      case kPlane: same = Coplanar(image, b); break;
      case kCylinder: same = Coaxial(image, b) && Same(image.radius, b.radius); break;
      case kCone:
        same = SamePoint(image.location, b.location) && Parallel(image.axis, b.axis) &&
               Dot(image.axis, b.axis) > 0.0 && Same(image.semiAngle, b.semiAngle);
        break;
      case kSphere: same = SamePoint(image.location, b.location) && Same(image.radius, b.radius); break;
      case kTorus:
        same = SamePoint(image.location, b.location) && Parallel(image.axis, b.axis) && Same(image.radius, b.radius) &&
               Same(image.minor, b.minor);
        break;
      default: break;
    }
    if (!same || !exact) return same;
    if (image.vertices.size() != b.vertices.size()) return false;
    for (const Vec &v : image.vertices) {
      bool met = false;
      for (const Vec &w : b.vertices) met = met || SamePoint(v, w);
      if (!met) return false;
    }
    return true;
  }

 private:
  static double Radius(const Placed &p) { return p.type == kTorus ? p.minor : p.radius; }
  double tol_;
};

struct Side {
  int entity = 0;
  int instance = 0;
  auto operator<=>(const Side &) const = default;
};

class Search {
 public:
  Search(State &st) : st_(st), match_(st.tolerance) {
    for (int r : st.find.symmetryPlanes) {
      const Reference &ref = st.references.at(r);
      Placed p = Place(st, ref.entity, ref.instance);
      if (p.type == kPlane) symmetryPlanes_.push_back(p);
    }
  }

  void Compare(const Placed &a, const Placed &b) {
    if (a.type == kNoSurface || b.type == kNoSurface) return;
    if (a.entity == b.entity && a.instance == b.instance) return;
    for (const auto &[type, pairs] : st_.find.pairs) {
      if (!pairs.count({a.type, b.type})) continue;
      switch (type) {
        case GRL::kFindCoplanar:
          if (match_.Coplanar(a, b)) Keep(type, a, b, 0, Dot(a.axis, b.axis) > 0.0 ? 1.0 : -1.0);
          break;
        case GRL::kFindCoaxial:
          if (match_.Coaxial(a, b)) Keep(type, a, b, 0, 1.0);
          break;
        case GRL::kFindParallel:
          if (match_.ParallelTo(a, b)) Keep(type, a, b, 0, 1.0);
          break;
        case GRL::kFindPerpendicular:
          if (match_.PerpendicularTo(a, b)) Keep(type, a, b, 0, 1.0);
          break;
        case GRL::kFindEqualRadius:
          if (match_.EqualRadius(a, b)) Keep(type, a, b, 0, 1.0);
          break;
        case GRL::kFindTangent:
          if (match_.Tangent(a, b)) Keep(type, a, b, 0, 1.0);
          break;
        case GRL::kFindSymmetric:
          for (const Placed &plane : symmetryPlanes_) {
            if (plane.entity == a.entity || plane.entity == b.entity) continue;
            const Placed image = Mirror(a, plane.location, plane.axis);
            if (match_.Mirrored(image, b, st_.find.symmetryMatchExact))
              Keep(type, a, b, plane.entity, a.type == kPlane && Dot(image.axis, b.axis) < 0.0 ? -1.0 : 1.0);
          }
          break;
        default:
          break;  // the other find types find nothing
      }
    }
  }

 private:
  // One relation per find type, pair of sides (either order) and symmetry plane.
  void Keep(int type, const Placed &a, const Placed &b, int plane, double sense) {
    Side sa{a.entity, a.instance}, sb{b.entity, b.instance};
    if (sb < sa) std::swap(sa, sb);
    if (!kept_.insert({type, sa, sb, plane}).second) return;
    Relation rel;
    rel.type = type;
    rel.value = sense;
    auto reference = [&](int entity, int instance) {
      const int h = NewHandle();
      st_.references[h] = Reference{entity, instance};
      rel.references.push_back(h);
    };
    reference(a.entity, a.instance);
    reference(b.entity, b.instance);
    if (plane) reference(plane, 0);
    const int h = NewHandle();
    st_.relations[h] = std::move(rel);
    st_.found.push_back(h);
    st_.foundOnly.insert(h);
  }

  State &st_;
  Matcher match_;
  std::vector<Placed> symmetryPlanes_;
  std::set<std::tuple<int, Side, Side, int>> kept_;
};

// The faces of a body.
std::vector<int> FacesOf(int body) {
  int n = 0;
  QZ_tag_t *faces = nullptr;
  std::vector<int> v;
  if (QZ_BODY_ask_faces(body, &n, &faces)) return v;
  v.assign(faces, faces + n);
  (void)QZ_MEMORY_free(faces);  // a release the kernel refuses has no one to tell
  return v;
}

}  // namespace

ResultType TakesFindPair(GRL::FindRelationType type, GRL::FindGeometryType first, GRL::FindGeometryType second) {
  if (type < 0 || first < 0 || second < 0 || first > kLastGeometryType || second > kLastGeometryType)
    return GRL::kResultBadArgument;
  auto in = [](int g, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), g) != set.end(); };
  auto both = [&](std::initializer_list<int> set) { return in(first, set) && in(second, set); };
  bool takes = false;
  switch (type) {
    case GRL::kFindCoplanar: takes = first == kPlane && second == kPlane; break;
    case GRL::kFindCoaxial: takes = both({kCylinder, kCone, kSphere, kTorus}); break;
    case GRL::kFindParallel:
    case GRL::kFindPerpendicular: takes = both({kPlane, kCylinder, kCone, kTorus}); break;
    case GRL::kFindEqualRadius: takes = both({kCylinder, kSphere, kTorus}); break;
    case GRL::kFindTangent: takes = both({kPlane, kCylinder, kSphere}) && !(first == kPlane && second == kPlane); break;
    case GRL::kFindSymmetric: takes = first == second && first <= kTorus; break;
    default: break;
  }
  return takes ? GRL::kResultOk : GRL::kResultPairRefused;
}

}  // namespace grlx

namespace GRL {

using namespace grlx;

void FindGeometricRelations(int interaction, Array<Array<int>> from, Array<Array<int>> to, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    std::vector<std::vector<Placed>> fromSets, toSets;
    auto placeAll = [&](const Array<Array<int>> &sets, std::vector<std::vector<Placed>> *out) -> ResultType {
      for (int i = 0; i < sets.GetSize(); ++i) {
        out->emplace_back();
        for (int e : ToVector(sets[i])) {
          QZ_logical_t alive = QZ_LOGICAL_false;
          if (QZ_ENTITY_is(e, &alive) || !alive) return kResultBadArgument;
          // Bodies name whose faces follow; only faces and geometry are compared.
          if (!IsClass(e, QZ_CLASS_body)) out->back().push_back(Place(st, e, 0));
        }
      }
      return kResultOk;
    };
    if (ResultType r = placeAll(from, &fromSets)) return r;
    if (ResultType r = placeAll(to, &toSets)) return r;
    if (fromSets.empty() && toSets.empty()) {
      // From the selection against every face of the selected entities' bodies, each body's
      // faces placed as its first selected entity is.
      std::vector<Placed> selected, faces;
      std::map<int, int> bodies;  // body -> instance
      for (int r : st.selections) {
        const Reference &ref = st.references.at(r);
        selected.push_back(Place(st, ref.entity, ref.instance));
        if (const int body = IsClass(ref.entity, QZ_CLASS_body) ? ref.entity : BodyOfTopology(ref.entity))
          bodies.emplace(body, ref.instance);
      }
      for (const auto &[body, instance] : bodies)
        for (int f : FacesOf(body)) faces.push_back(Place(st, f, instance));
      fromSets.push_back(std::move(selected));
      toSets.push_back(std::move(faces));
    }
    // The principal planes are there to be related to from every set.
    std::vector<Placed> principal;
    for (int r : st.find.principalPlanes) {
      const Reference &ref = st.references.at(r);
      principal.push_back(Place(st, ref.entity, ref.instance));
    }
    Search search(st);
    for (const auto &a : fromSets)
      for (const Placed &p : a) {
        for (const auto &b : toSets)
          for (const Placed &q : b) search.Compare(p, q);
        for (const Placed &q : principal) search.Compare(p, q);
      }
    return kResultOk;
  });
}

}  // namespace GRL
