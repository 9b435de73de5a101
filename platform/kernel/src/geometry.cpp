// Geometry entities: creation, standard forms, evaluation and parameterisation, transforms,
// vectors and the construction geometry of parts.
#include "entities.h"
#include "geometry_access.h"
#include "input_checks.h"
#include "surface_project.h"

#include <BRep_Tool.hxx>
#include <ElCLib.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomLProp_SLProps.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_CartesianPoint.hxx>
#include <Geom_Circle.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Line.hxx>
#include <Geom_OffsetCurve.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Precision.hxx>
#include <TopLoc_Location.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <cmath>

namespace qzk {

namespace {
// Bounds the distance between a given position and its foot on the curve or surface. Positions
// further off have no parameter and are answered with QZ_ERROR_not_on_surface, for curves too.
constexpr double kOnGeometry = 1.0e-6;     // a position this close lies on a curve or surface
// Used scaled, never bare: unit_dir allows a length 1e3 times this away from 1 (1e-6), and to_ax2
// allows a dot product of 1e2 times this (1e-7) between axis and reference direction.
constexpr double kUnitTolerance = 1.0e-9;  // directions of basis sets

// Peels trims off until the basis curve is reached, so that class tests and casts see the line or
// circle itself. The limits of the trim are lost, so callers that need them must read them first.
// A null handle comes back null.
Handle(Geom_Curve) unwrap(Handle(Geom_Curve) c) {
  while (!c.IsNull() && c->IsKind(STANDARD_TYPE(Geom_TrimmedCurve))) c = Handle(Geom_TrimmedCurve)::DownCast(c)->BasisCurve();
  return c;
}
// The same peeling for surfaces: a rectangular trim of a cylinder gives the whole cylinder, with
// its full parameter range.
Handle(Geom_Surface) unwrap(Handle(Geom_Surface) f) {
  while (!f.IsNull() && f->IsKind(STANDARD_TYPE(Geom_RectangularTrimmedSurface)))
    f = Handle(Geom_RectangularTrimmedSurface)::DownCast(f)->BasisSurface();
  return f;
}
}  // namespace

// Answers 0 for a null curve, which callers turn into a fallback or an error. Otherwise there is
// always a class: a curve of a kind not tested for, such as a hyperbola, ends as QZ_CLASS_fcurve.
// A trimmed circle counts as a circle, because the trim is taken off first; the class
// QZ_CLASS_trcurve is given by add_geometry alone.
int curve_class(const Handle(Geom_Curve) &c0) {
  Handle(Geom_Curve) c = unwrap(c0);
  if (c.IsNull()) return 0;
  if (c->IsKind(STANDARD_TYPE(Geom_Line))) return QZ_CLASS_line;
  if (c->IsKind(STANDARD_TYPE(Geom_Circle))) return QZ_CLASS_circle;
  if (c->IsKind(STANDARD_TYPE(Geom_Ellipse))) return QZ_CLASS_ellipse;
  // A Bezier curve has no class of its own and counts as a B-curve. QZ_BCURVE_ask relies on this
  // pairing and converts the Bezier form when it is asked for.
  if (c->IsKind(STANDARD_TYPE(Geom_BSplineCurve)) || c->IsKind(STANDARD_TYPE(Geom_BezierCurve))) return QZ_CLASS_bcurve;
  if (c->IsKind(STANDARD_TYPE(Geom_OffsetCurve))) return QZ_CLASS_offset_curve;
  return QZ_CLASS_fcurve;
}

// Follows the same scheme as curve_class: 0 for null, the class of the untrimmed surface, and
// QZ_CLASS_fsurf for kinds not tested for. The order of the tests does not matter, as none of the
// tested OpenCASCADE classes derives from another.
int surf_class(const Handle(Geom_Surface) &f0) {
  Handle(Geom_Surface) f = unwrap(f0);
  if (f.IsNull()) return 0;
  if (f->IsKind(STANDARD_TYPE(Geom_Plane))) return QZ_CLASS_plane;
  if (f->IsKind(STANDARD_TYPE(Geom_CylindricalSurface))) return QZ_CLASS_cyl;
  if (f->IsKind(STANDARD_TYPE(Geom_ConicalSurface))) return QZ_CLASS_cone;
  if (f->IsKind(STANDARD_TYPE(Geom_SphericalSurface))) return QZ_CLASS_sphere;
  if (f->IsKind(STANDARD_TYPE(Geom_ToroidalSurface))) return QZ_CLASS_torus;
  if (f->IsKind(STANDARD_TYPE(Geom_BSplineSurface)) || f->IsKind(STANDARD_TYPE(Geom_BezierSurface))) return QZ_CLASS_bsurf;
  if (f->IsKind(STANDARD_TYPE(Geom_OffsetSurface))) return QZ_CLASS_offset;
  if (f->IsKind(STANDARD_TYPE(Geom_SurfaceOfLinearExtrusion))) return QZ_CLASS_swept;
  if (f->IsKind(STANDARD_TYPE(Geom_SurfaceOfRevolution))) return QZ_CLASS_spun;
  return QZ_CLASS_fsurf;
}

// The class does not depend on where the geometry is placed: it is read from the unplaced
// geometry, as placing it would copy it.
int geometry_class_of_face(const TopoView &v, int i) {
  // This form of BRep_Tool::Surface hands the location back separately instead of applying it. The
  // location is then dropped, since moving a plane leaves it a plane.
  TopLoc_Location loc;
  int c = surf_class(BRep_Tool::Surface(v.face_shapes[i], loc));
  // A face without surface makes surf_class answer 0; it is reported as QZ_CLASS_fsurf, so the
  // result is never 0.
  return c ? c : QZ_CLASS_fsurf;
}

// The edge's twin of geometry_class_of_face. An edge without a 3D curve, such as the degenerated
// edge at a sphere's pole, is reported as QZ_CLASS_fcurve. The range a to b is needed by the call
// and not used.
int geometry_class_of_edge(const TopoView &v, int i) {
  TopLoc_Location loc;
  double a, b;
  int c = curve_class(BRep_Tool::Curve(v.edge_shapes[i], loc, a, b));
  return c ? c : QZ_CLASS_fcurve;
}

// Finds the curve behind a tag in one of two places. A slot with index >= 0 stands for the curve
// of an edge of the owning body and is read from the body's view; otherwise the slot carries its
// own GeomData. On success *curve is not null, so callers use it without a test.
QZ_error_t get_curve(const Session &s, QZ_tag_t tag, Handle(Geom_Curve) *curve) {
  const Slot *sl;
  if (QZ_error_t e = need(s, tag, QZ_CLASS_curve, &sl)) return e;
  if (sl->index >= 0) {
    // The body is reached through the owner on every call, so the curve is read from the view that
    // the body has now. The edge's curve comes placed (its location applied) and without trims,
    // while a curve with its own data keeps its trim, which QZ_TRCURVE_ask depends on.
    const BodyData *bd = body_data(s, sl->owner);
    if (!bd) return QZ_ERROR_not_an_entity;
    double a, b;
    *curve = unwrap(BRep_Tool::Curve(bd->view->edge_shapes[bd->index_of(tag, *sl)], a, b));
  } else {
    *curve = Handle(Geom_Curve)::DownCast(data_of<GeomData>(sl)->geom);
  }
  // Null here means an edge without a 3D curve, or geometry that is no curve: the cast gives null
  // instead of failing.
  return curve->IsNull() ? QZ_ERROR_wrong_class : QZ_ERROR_no_errors;
}

// Works as get_curve does, on the faces of the owning body or on the slot's own data. The same
// promise holds: no error means a surface that is not null.
QZ_error_t get_surface(const Session &s, QZ_tag_t tag, Handle(Geom_Surface) *surf) {
  const Slot *sl;
  if (QZ_error_t e = need(s, tag, QZ_CLASS_surf, &sl)) return e;
  if (sl->index >= 0) {
    const BodyData *bd = body_data(s, sl->owner);
    if (!bd) return QZ_ERROR_not_an_entity;
    *surf = unwrap(BRep_Tool::Surface(bd->view->face_shapes[bd->index_of(tag, *sl)]));
  } else {
    *surf = Handle(Geom_Surface)::DownCast(data_of<GeomData>(sl)->geom);
  }
  return surf->IsNull() ? QZ_ERROR_wrong_class : QZ_ERROR_no_errors;
}

// For a slot with index >= 0 the point is the position of a vertex of the owning body, with the
// vertex's location applied. Otherwise it is the Geom_CartesianPoint that add_geometry filed under
// QZ_CLASS_point.
QZ_error_t get_point(const Session &s, QZ_tag_t tag, gp_Pnt *point) {
  const Slot *sl;
  if (QZ_error_t e = need(s, tag, QZ_CLASS_point, &sl)) return e;
  if (sl->index >= 0) {
    const BodyData *bd = body_data(s, sl->owner);
    if (!bd) return QZ_ERROR_not_an_entity;
    *point = BRep_Tool::Pnt(bd->view->vertex_shapes[bd->index_of(tag, *sl)]);
  } else {
    *point = Handle(Geom_CartesianPoint)::DownCast(data_of<GeomData>(sl)->geom)->Pnt();
  }
  return QZ_ERROR_no_errors;
}

// Copies the transform out, so the caller may change its copy without touching the stored entity.
// Transforms always carry their own data; there is no body case as for points, curves and
// surfaces.
QZ_error_t get_transf(const Session &s, QZ_tag_t tag, gp_Trsf *trsf) {
  const Slot *sl;
  if (QZ_error_t e = need(s, tag, QZ_CLASS_transf, &sl)) return e;
  *trsf = data_of<TransfData>(sl)->trsf;
  return QZ_ERROR_no_errors;
}

Handle(Geom_Geometry) make_point(const gp_Pnt &p) { return new Geom_CartesianPoint(p); }

// Files the geometry as a new entity in the current partition and answers its tag. The handle must
// not be null, and it is shared, not copied: callers that pass geometry still used elsewhere copy
// it first, as the trimmed curve functions do with the basis curve.
QZ_tag_t add_geometry(Session &s, const Handle(Geom_Geometry) &g, bool keep_trimmed) {
  auto d = std::make_shared<GeomData>();
  d->geom = g;
  Slot sl;
  // The tests go from special to general, because a trimmed curve is a Geom_Curve as well. With
  // keep_trimmed a trimmed circle gets QZ_CLASS_trcurve; without it curve_class looks through the
  // trim and the answer is QZ_CLASS_circle. What is neither point nor curve is taken for a
  // surface.
  if (g->IsKind(STANDARD_TYPE(Geom_CartesianPoint))) sl.cls = QZ_CLASS_point;
  else if (keep_trimmed && g->IsKind(STANDARD_TYPE(Geom_TrimmedCurve))) sl.cls = QZ_CLASS_trcurve;
  else if (g->IsKind(STANDARD_TYPE(Geom_Curve))) sl.cls = curve_class(Handle(Geom_Curve)::DownCast(g));
  else sl.cls = surf_class(Handle(Geom_Surface)::DownCast(g));
  sl.partition = s.current_partition;
  sl.data = d;
  return s.add(sl);
}

QZ_VECTOR_t vec(const gp_XYZ &p) { return QZ_VECTOR_t{{p.X(), p.Y(), p.Z()}}; }
gp_Pnt pnt(const QZ_VECTOR_t &v) { return gp_Pnt(v.coord[0], v.coord[1], v.coord[2]); }
static gp_XYZ xyz(const QZ_VECTOR_t &v) { return gp_XYZ(v.coord[0], v.coord[1], v.coord[2]); }

// Lines and planes have parameter ranges that OpenCASCADE gives as about -2e100 to 2e100. These
// are cut to the size box, while a bound already inside it stays as it is. Only the low end is
// raised and only the high end lowered.
void clamp_range(double &a, double &b) {
  a = std::max(a, -kSizeBox);
  b = std::min(b, kSizeBox);
}

// Turns a caller's direction into a gp_Dir, which normalises it. The length has to be tested
// first, because gp_Dir raises an exception for a vector of almost no length.
static QZ_error_t unit_dir(const Session &s, const QZ_VECTOR_t &v, gp_Dir *d) {
  gp_XYZ x = xyz(v);
  double m = x.Modulus();
  // Written as a negated >= so that a NaN length is refused too. An infinite component gives an
  // infinite length, which passes this comparison and is caught by finite_vector.
  if (!(m >= Precision::Confusion()) || !finite_vector(v)) return QZ_ERROR_bad_basis;
  // Only with argument checking on must the vector be a unit vector, to within 1e-6. A length of
  // 1.0005 is then refused; with checking off it is normalised without complaint.
  if (s.check_arguments && std::fabs(m - 1.0) > kUnitTolerance * 1e3) return QZ_ERROR_bad_basis;
  *d = gp_Dir(x);
  return QZ_ERROR_no_errors;
}

// Builds the right-handed frame of a standard form: the location as origin, the axis as Z and the
// reference direction as X. A null basis set means the default frame, at the origin with Z and X
// along the model's axes.
QZ_error_t to_ax2(const Session &s, const QZ_AXIS2_sf_t *b, gp_Ax2 *ax) {
  if (!b) {
    *ax = gp_Ax2();
    return QZ_ERROR_no_errors;
  }
  if (!good_frame(b)) return QZ_ERROR_bad_basis;
  gp_Dir z, x;
  if (QZ_error_t e = unit_dir(s, b->axis, &z)) return e;
  if (QZ_error_t e = unit_dir(s, b->ref_direction, &x)) return e;
  // gp_Ax2 would bend an X that is not square to Z into place by itself, and raises when the two
  // are parallel. Testing here limits that correction to a dot product of 1e-7 and keeps parallel
  // directions away from the constructor.
  if (std::fabs(z.Dot(x)) > kUnitTolerance * 1e2) return QZ_ERROR_not_perpendicular;
  *ax = gp_Ax2(pnt(b->location), z, x);
  return QZ_ERROR_no_errors;
}

// Only location, Z and X are handed out. The Y direction is left for the reader to take as Z × X,
// so a left-handed frame has to be turned into a right-handed one before it comes here, where the
// difference matters.
QZ_AXIS2_sf_t from_ax3(const gp_Ax3 &ax) {
  return QZ_AXIS2_sf_t{vec(ax.Location().XYZ()), vec(ax.Direction().XYZ()), vec(ax.XDirection().XYZ())};
}

}  // namespace qzk

using namespace qzk;

namespace {

// Fetches the geometry of a tag as one particular OpenCASCADE class, for the functions that read
// standard forms. The slot's class decides between get_curve and get_surface, and the downcast
// then tests the exact kind.
template <class G>
QZ_error_t ask_typed(const Session &s, QZ_tag_t tag, Handle(G) *g) {
  const Slot *sl = s.find(tag);
  if (!sl) return QZ_ERROR_not_an_entity;
  Handle(Geom_Geometry) any;
  if (is_curve_class(sl->cls)) {
    Handle(Geom_Curve) c;
    if (QZ_error_t e = get_curve(s, tag, &c)) return e;
    any = c;
  } else if (is_surf_class(sl->cls)) {
    Handle(Geom_Surface) f;
    if (QZ_error_t e = get_surface(s, tag, &f)) return e;
    any = f;
  }
  *g = Handle(G)::DownCast(any);
  return g->IsNull() ? QZ_ERROR_wrong_class : QZ_ERROR_no_errors;
}

// keep_trimmed is read once make has run: makers of trimmed curves set it.
template <class F>
QZ_error_t create_geom(const char *fn, QZ_tag_t *out, const bool &keep_trimmed, F &&make) {
  // The common frame of the creating functions: the result tag is set to 0 before anything can
  // fail inside, make builds the geometry, and only a successful make is filed. After an error
  // from make the caller therefore finds 0 in *out.
  return run_change(fn, [&](Session &s) -> QZ_error_t {
    if (!out) return QZ_ERROR_bad_argument;
    *out = 0;
    Handle(Geom_Geometry) g;
    if (QZ_error_t e = make(s, &g)) return e;
    *out = add_geometry(s, g, keep_trimmed);
    return QZ_ERROR_no_errors;
  });
}
template <class F>
QZ_error_t create_geom(const char *fn, QZ_tag_t *out, F &&make) {
  // Handed on by reference, as the other overload wants it. Geometry made this way never becomes a
  // QZ_CLASS_trcurve.
  static const bool kPlain = false;
  return create_geom(fn, out, kPlain, std::forward<F>(make));
}

}  // namespace

extern "C" QZ_error_t QZ_POINT_create(const QZ_POINT_sf_t *sf, QZ_tag_t *point) {
  // A null sf is let through here and refused in the lambda, which answers it after *point has
  // been set to 0. The other creating functions split their checks in the same way.
  if (sf && !finite_vector(sf->position)) return refuse(__func__, QZ_ERROR_bad_argument);
  return create_geom(__func__, point, [&](Session &, Handle(Geom_Geometry) *g) -> QZ_error_t {
    if (!sf) return QZ_ERROR_bad_argument;
    *g = make_point(pnt(sf->position));
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_POINT_ask(QZ_tag_t point, QZ_POINT_sf_t *sf) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!sf) return QZ_ERROR_bad_argument;
    gp_Pnt p;
    if (QZ_error_t e = get_point(s, point, &p)) return e;
    sf->position = vec(p.XYZ());
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_LINE_create(const QZ_LINE_sf_t *sf, QZ_tag_t *line) {
  // The axis is tested as a whole before anything is built; unit_dir then looks at the direction
  // alone, for length and, with argument checking on, for being a unit vector.
  if (sf && !good_axis(sf->basis_set)) return refuse(__func__, QZ_ERROR_bad_basis);
  return create_geom(__func__, line, [&](Session &s, Handle(Geom_Geometry) *g) -> QZ_error_t {
    if (!sf) return QZ_ERROR_bad_argument;
    gp_Dir d;
    if (QZ_error_t e = unit_dir(s, sf->basis_set.axis, &d)) return e;
    *g = new Geom_Line(pnt(sf->basis_set.location), d);
    return QZ_ERROR_no_errors;
  });
}

// Answers the placed line when the tag is the curve of a body's edge. The location is then the
// origin of that placed line and need not be a vertex of the edge.
extern "C" QZ_error_t QZ_LINE_ask(QZ_tag_t line, QZ_LINE_sf_t *sf) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!sf) return QZ_ERROR_bad_argument;
    Handle(Geom_Line) l;
    if (QZ_error_t e = ask_typed(s, line, &l)) return e;
    sf->basis_set = QZ_AXIS1_sf_t{vec(l->Position().Location().XYZ()), vec(l->Position().Direction().XYZ())};
    return QZ_ERROR_no_errors;
  });
}

// Writes the create and ask functions of one standard form with a basis set. MAKE is pasted where
// ax, s, sf and the result pointer g are in scope, and may return an error itself; FILL is pasted
// where g is the typed handle and sf the form to fill. Both may be several statements, but a comma
// outside parentheses would split the macro argument.
#define QZ_CONIC_FUNCS(NAME, SF, GEOM, MAKE, FILL)                                            \
  extern "C" QZ_error_t NAME##_create(const SF *sf, QZ_tag_t *out) {                          \
    if (sf && !good_frame(&sf->basis_set)) return refuse(#NAME "_create", QZ_ERROR_bad_basis); \
    return create_geom(#NAME "_create", out, [&](Session &s, Handle(Geom_Geometry) *g) -> QZ_error_t { \
      if (!sf) return QZ_ERROR_bad_argument;                                                  \
      gp_Ax2 ax;                                                                              \
      if (QZ_error_t e = to_ax2(s, &sf->basis_set, &ax)) return e;                            \
      MAKE;                                                                                   \
      return QZ_ERROR_no_errors;                                                              \
    });                                                                                       \
  }                                                                                           \
  extern "C" QZ_error_t NAME##_ask(QZ_tag_t tag, SF *sf) {                                    \
    return run(#NAME "_ask", [&](Session &s) -> QZ_error_t {                                  \
      if (!sf) return QZ_ERROR_bad_argument;                                                  \
      Handle(GEOM) g;                                                                         \
      if (QZ_error_t e = ask_typed(s, tag, &g)) return e;                                     \
      FILL;                                                                                   \
      return QZ_ERROR_no_errors;                                                              \
    });                                                                                       \
  }

// Size rules of the forms below: radii must pass good_radius, and an ellipse needs R1 >= R2, equal
// being allowed, since Geom_Ellipse raises for a minor radius above the major. A cone takes radius
// 0, which puts its location at the apex, and a semi-angle of either sign strictly between 0 and a
// right angle, where it would turn into a cylinder or a plane.
QZ_CONIC_FUNCS(QZ_CIRCLE, QZ_CIRCLE_sf_t, Geom_Circle,
               if (!good_radius(sf->radius)) return QZ_ERROR_bad_size;
               *g = new Geom_Circle(ax, sf->radius),
               sf->basis_set = from_ax3(gp_Ax3(g->Position())); sf->radius = g->Radius())
QZ_CONIC_FUNCS(QZ_ELLIPSE, QZ_ELLIPSE_sf_t, Geom_Ellipse,
               if (!good_radius(sf->R1) || !good_radius(sf->R2)) return QZ_ERROR_bad_size;
               if (sf->R1 < sf->R2) return QZ_ERROR_bad_size;
               *g = new Geom_Ellipse(ax, sf->R1, sf->R2),
               sf->basis_set = from_ax3(gp_Ax3(g->Position())); sf->R1 = g->MajorRadius(); sf->R2 = g->MinorRadius())
// A left-handed frame's main direction is opposite the plane's surface normal (X × Y), which
// every face-normal query goes by: the plane reports the right-handed frame of the same X.
QZ_CONIC_FUNCS(QZ_PLANE, QZ_PLANE_sf_t, Geom_Plane, *g = new Geom_Plane(gp_Ax3(ax)),
               sf->basis_set = from_ax3(g->Position().Direct() ? g->Position() : gp_Ax3(g->Position().Ax2())))
QZ_CONIC_FUNCS(QZ_CYL, QZ_CYL_sf_t, Geom_CylindricalSurface,
               if (!good_radius(sf->radius)) return QZ_ERROR_bad_size;
               *g = new Geom_CylindricalSurface(gp_Ax3(ax), sf->radius),
               sf->basis_set = from_ax3(g->Position()); sf->radius = g->Radius())
QZ_CONIC_FUNCS(QZ_CONE, QZ_CONE_sf_t, Geom_ConicalSurface,
               if (!(sf->radius >= 0) || !std::isfinite(sf->radius) || !(std::fabs(sf->semi_angle) > 0 && std::fabs(sf->semi_angle) < M_PI / 2))
                 return QZ_ERROR_bad_size;
               *g = new Geom_ConicalSurface(gp_Ax3(ax), sf->semi_angle, sf->radius),
               sf->basis_set = from_ax3(g->Position()); sf->radius = g->RefRadius(); sf->semi_angle = g->SemiAngle())
QZ_CONIC_FUNCS(QZ_SPHERE, QZ_SPHERE_sf_t, Geom_SphericalSurface,
               if (!good_radius(sf->radius)) return QZ_ERROR_bad_size;
               *g = new Geom_SphericalSurface(gp_Ax3(ax), sf->radius),
               sf->basis_set = from_ax3(g->Position()); sf->radius = g->Radius())
QZ_CONIC_FUNCS(QZ_TORUS, QZ_TORUS_sf_t, Geom_ToroidalSurface,
               if (!good_radius(sf->major_radius) || !good_radius(sf->minor_radius)) return QZ_ERROR_bad_size;
               *g = new Geom_ToroidalSurface(gp_Ax3(ax), sf->major_radius, sf->minor_radius),
               sf->basis_set = from_ax3(g->Position()); sf->major_radius = g->MajorRadius();
               sf->minor_radius = g->MinorRadius())

// ---- trimmed curves ----
extern "C" QZ_error_t QZ_TRCURVE_create(const QZ_TRCURVE_sf_t *sf, QZ_tag_t *trcurve) {
  // Infinite parameters are refused as well as NaN: a trimmed curve has two real end points, which
  // QZ_TRCURVE_ask reports.
  if (sf && (!std::isfinite(sf->parm_1) || !std::isfinite(sf->parm_2))) return refuse(__func__, QZ_ERROR_bad_argument);
  const bool trimmed = true;
  return create_geom(__func__, trcurve, trimmed, [&](Session &s, Handle(Geom_Geometry) *g) -> QZ_error_t {
    // The parameters must rise by more than Precision::PConfusion. An empty or reversed interval
    // is refused rather than turned round; the negated comparison also covers a null sf in one
    // answer.
    if (!sf || !(sf->parm_2 > sf->parm_1 + Precision::PConfusion())) return QZ_ERROR_bad_argument;
    const Slot *bs;
    if (QZ_error_t e = need(s, sf->basis_curve, QZ_CLASS_curve, &bs)) return e;
    // A trim of a trim is not allowed: the basis must be a curve of another class, so that the
    // parameters always refer to an untrimmed curve's own range.
    if (bs->cls == QZ_CLASS_trcurve) return QZ_ERROR_wrong_class;
    Handle(Geom_Curve) basis;
    if (QZ_error_t e = get_curve(s, sf->basis_curve, &basis)) return e;
    const double a = basis->FirstParameter(), b = basis->LastParameter();
    // On a periodic curve the interval may lie anywhere as long as it is no longer than one
    // period: 5 to 7 is fine on a circle, as 2 <= 2π, though it runs over the seam at 2π. On other
    // curves both ends must lie in the curve's range, give or take the parameter tolerance.
    const bool within = basis->IsPeriodic() ? sf->parm_2 - sf->parm_1 <= basis->Period() + Precision::PConfusion()
                                            : sf->parm_1 >= a - Precision::PConfusion() &&
                                                  sf->parm_2 <= b + Precision::PConfusion();
    if (!within) return QZ_ERROR_bad_argument;
    *g = new Geom_TrimmedCurve(Handle(Geom_Curve)::DownCast(basis->Copy()), sf->parm_1, sf->parm_2);
    return QZ_ERROR_no_errors;
  });
}

// An asking function that goes through run_change, because the basis curve is filed as a new
// entity. Each successful call adds another copy of the basis curve, with a tag of its own.
extern "C" QZ_error_t QZ_TRCURVE_ask(QZ_tag_t trcurve, QZ_TRCURVE_sf_t *sf) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!sf) return QZ_ERROR_bad_argument;
    if (QZ_error_t e = need(s, trcurve, QZ_CLASS_trcurve, nullptr)) return e;
    Handle(Geom_Curve) c;
    if (QZ_error_t e = get_curve(s, trcurve, &c)) return e;
    Handle(Geom_TrimmedCurve) t = Handle(Geom_TrimmedCurve)::DownCast(c);
    if (t.IsNull()) return QZ_ERROR_wrong_class;
    sf->basis_curve = add_geometry(s, t->BasisCurve()->Copy());
    sf->parm_1 = t->FirstParameter();
    sf->parm_2 = t->LastParameter();
    sf->point_1 = vec(t->StartPoint().XYZ());
    sf->point_2 = vec(t->EndPoint().XYZ());
    return QZ_ERROR_no_errors;
  });
}

// ---- B-curves and B-surfaces ----

namespace {

// Tests one knot vector before it reaches OpenCASCADE, whose constructors raise on bad knots.
// Knots are distinct and strictly rising, and repeats are told by the multiplicities, each from 1
// to degree + 1.
QZ_error_t check_knots(int n_knots, const int *mult, const double *knot, int degree, int n_vertices, bool periodic) {
  if (n_knots < 2 || !mult || !knot || degree < 1) return QZ_ERROR_bad_argument;
  int sum = 0;
  for (int i = 0; i < n_knots; ++i) {
    if (mult[i] < 1 || mult[i] > degree + 1) return QZ_ERROR_bad_argument;
    if (i && !(knot[i] > knot[i - 1])) return QZ_ERROR_bad_argument;
    sum += mult[i];
  }
  // An open curve needs multiplicities adding up to vertices + degree + 1: a cubic with 4 vertices
  // and multiplicities 4, 4 gives 8 = 4 + 3 + 1. In a periodic one the last knot is the first one
  // again, so one end is left out: degree 2 with multiplicities 1, 1, 1, 1 needs 4 - 1 = 3
  // vertices.
  if (periodic ? sum - mult[0] != n_vertices : sum != n_vertices + degree + 1) return QZ_ERROR_bad_argument;
  return QZ_ERROR_no_errors;
}

// Copies an array into memory from kernel_alloc, because the local vectors it is filled from end
// with the asking function. T must be a plain type, as the bytes are copied without constructors.
template <class T>
T *kcopy(const T *src, size_t n) {
  T *p = static_cast<T *>(kernel_alloc(n * sizeof(T)));
  std::memcpy(p, src, n * sizeof(T));
  return p;
}

}  // namespace

// Vertices come as three numbers each, or four for a rational curve. The finite checks ahead of
// the session run only when pointer, count and dimension make the array's length known; the rest
// is refused in the lambda.
extern "C" QZ_error_t QZ_BCURVE_create(const QZ_BCURVE_sf_t *sf, QZ_tag_t *bcurve) {
  if (sf && sf->vertex && sf->n_vertices > 0 && (sf->vertex_dim == 3 || sf->vertex_dim == 4) &&
      !all_finite(sf->n_vertices * sf->vertex_dim, sf->vertex))
    return refuse(__func__, QZ_ERROR_bad_argument);
  if (sf && sf->knot && !all_finite(sf->n_knots, sf->knot)) return refuse(__func__, QZ_ERROR_bad_argument);
  return create_geom(__func__, bcurve, [&](Session &, Handle(Geom_Geometry) *g) -> QZ_error_t {
    if (!sf || !sf->vertex || sf->n_vertices < 2) return QZ_ERROR_bad_argument;
    int dim = sf->is_rational ? 4 : 3;
    // The dimension has to agree with the rational flag, since dim is the step through the vertex
    // array: a wrong one would read past its end or mix coordinates with weights.
    if (sf->vertex_dim != dim) return QZ_ERROR_bad_argument;
    if (QZ_error_t e = check_knots(sf->n_knots, sf->knot_mult, sf->knot, sf->degree, sf->n_vertices, sf->is_periodic))
      return e;
    TColgp_Array1OfPnt poles(1, sf->n_vertices);
    TColStd_Array1OfReal weights(1, sf->n_vertices);
    for (int i = 0; i < sf->n_vertices; ++i) {
      const double *v = sf->vertex + i * dim;
      // Rational vertices are given multiplied by their weight, while OpenCASCADE wants the plain
      // position: (2, 4, 6, 2) becomes the pole (1, 2, 3) with weight 2. A weight of zero or less
      // is refused before the division.
      double w = sf->is_rational ? v[3] : 1.0;
      if (!(w > 0)) return QZ_ERROR_bad_argument;
      poles(i + 1) = gp_Pnt(v[0] / w, v[1] / w, v[2] / w);
      weights(i + 1) = w;
    }
    TColStd_Array1OfReal knots(1, sf->n_knots);
    TColStd_Array1OfInteger mults(1, sf->n_knots);
    for (int i = 0; i < sf->n_knots; ++i) knots(i + 1) = sf->knot[i], mults(i + 1) = sf->knot_mult[i];
    if (sf->is_rational) *g = new Geom_BSplineCurve(poles, weights, knots, mults, sf->degree, sf->is_periodic != 0);
    else *g = new Geom_BSplineCurve(poles, knots, mults, sf->degree, sf->is_periodic != 0);
    return QZ_ERROR_no_errors;
  });
}

// Fills the form so that it can be given back to QZ_BCURVE_create: vertices multiplied by their
// weights again, and knots distinct with their multiplicities. The arrays are separate blocks from
// kernel_alloc.
extern "C" QZ_error_t QZ_BCURVE_ask(QZ_tag_t bcurve, QZ_BCURVE_sf_t *sf) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!sf) return QZ_ERROR_bad_argument;
    Handle(Geom_Curve) c;
    if (QZ_error_t e = get_curve(s, bcurve, &c)) return e;
    Handle(Geom_BSplineCurve) b = Handle(Geom_BSplineCurve)::DownCast(c);
    if (b.IsNull()) {
      Handle(Geom_BezierCurve) z = Handle(Geom_BezierCurve)::DownCast(c);
      if (z.IsNull()) return QZ_ERROR_wrong_class;
      TColStd_Array1OfReal k(1, 2);
      TColStd_Array1OfInteger m(1, 2);
      // A Bezier curve is the B-spline with the knots 0 and 1, both of multiplicity degree + 1.
      // For degree 3 that is 4 + 4 = 8 = 4 poles + 3 + 1, the sum that check_knots asks for.
      k(1) = 0, k(2) = 1, m(1) = m(2) = z->Degree() + 1;
      TColStd_Array1OfReal w(1, z->NbPoles());
      z->Weights(w);
      b = new Geom_BSplineCurve(z->Poles(), w, k, m, z->Degree());
    }
    // Cleared only after the curve is known to fit, so on an error the caller's structure stays as
    // it was. Afterwards every field not set below is zero.
    std::memset(sf, 0, sizeof(*sf));
    sf->degree = b->Degree();
    sf->n_vertices = b->NbPoles();
    sf->is_rational = b->IsRational() ? QZ_LOGICAL_true : QZ_LOGICAL_false;
    sf->vertex_dim = sf->is_rational ? 4 : 3;
    std::vector<double> v;
    for (int i = 1; i <= b->NbPoles(); ++i) {
      double w = b->Weight(i);
      gp_Pnt p = b->Pole(i);
      if (sf->is_rational) v.insert(v.end(), {p.X() * w, p.Y() * w, p.Z() * w, w});
      else v.insert(v.end(), {p.X(), p.Y(), p.Z()});
    }
    sf->vertex = kcopy(v.data(), v.size());
    sf->form = QZ_BCURVE_form_arbitrary_c;
    sf->n_knots = b->NbKnots();
    std::vector<int> m;
    std::vector<double> k;
    for (int i = 1; i <= b->NbKnots(); ++i) m.push_back(b->Multiplicity(i)), k.push_back(b->Knot(i));
    sf->knot_mult = kcopy(m.data(), m.size());
    sf->knot = kcopy(k.data(), k.size());
    sf->knot_type = QZ_knot_unset_c;
    sf->is_periodic = b->IsPeriodic() ? QZ_LOGICAL_true : QZ_LOGICAL_false;
    sf->is_closed = b->IsClosed() ? QZ_LOGICAL_true : QZ_LOGICAL_false;
    return QZ_ERROR_no_errors;
  });
}

// The surface version of QZ_BCURVE_create. The two knot vectors are tested on their own, each
// against the vertex count of its direction, so one direction may be periodic while the other is
// open.
extern "C" QZ_error_t QZ_BSURF_create(const QZ_BSURF_sf_t *sf, QZ_tag_t *bsurf) {
  if (sf && sf->vertex && sf->n_u_vertices > 0 && sf->n_v_vertices > 0 && (sf->vertex_dim == 3 || sf->vertex_dim == 4) &&
      !all_finite(sf->n_u_vertices * sf->n_v_vertices * sf->vertex_dim, sf->vertex))
    return refuse(__func__, QZ_ERROR_bad_argument);
  if (sf && ((sf->u_knot && !all_finite(sf->n_u_knots, sf->u_knot)) || (sf->v_knot && !all_finite(sf->n_v_knots, sf->v_knot))))
    return refuse(__func__, QZ_ERROR_bad_argument);
  return create_geom(__func__, bsurf, [&](Session &, Handle(Geom_Geometry) *g) -> QZ_error_t {
    if (!sf || !sf->vertex || sf->n_u_vertices < 2 || sf->n_v_vertices < 2) return QZ_ERROR_bad_argument;
    int dim = sf->is_rational ? 4 : 3;
    if (sf->vertex_dim != dim) return QZ_ERROR_bad_argument;
    if (QZ_error_t e = check_knots(sf->n_u_knots, sf->u_knot_mult, sf->u_knot, sf->u_degree, sf->n_u_vertices,
                                   sf->is_u_periodic))
      return e;
    if (QZ_error_t e = check_knots(sf->n_v_knots, sf->v_knot_mult, sf->v_knot, sf->v_degree, sf->n_v_vertices,
                                   sf->is_v_periodic))
      return e;
    TColgp_Array2OfPnt poles(1, sf->n_u_vertices, 1, sf->n_v_vertices);
    TColStd_Array2OfReal weights(1, sf->n_u_vertices, 1, sf->n_v_vertices);
    // The vertex array runs through u first: vertex (i, j) is number j * n_u_vertices + i. With 3
    // vertices in u, i = 1 and j = 2 give number 7, which starts at double 28 when dim is 4.
    // QZ_BSURF_ask writes the same order.
    for (int j = 0; j < sf->n_v_vertices; ++j)
      for (int i = 0; i < sf->n_u_vertices; ++i) {
        const double *v = sf->vertex + (j * sf->n_u_vertices + i) * dim;
        double w = sf->is_rational ? v[3] : 1.0;
        if (!(w > 0)) return QZ_ERROR_bad_argument;
        poles(i + 1, j + 1) = gp_Pnt(v[0] / w, v[1] / w, v[2] / w);
        weights(i + 1, j + 1) = w;
      }
    TColStd_Array1OfReal uk(1, sf->n_u_knots), vk(1, sf->n_v_knots);
    TColStd_Array1OfInteger um(1, sf->n_u_knots), vm(1, sf->n_v_knots);
    for (int i = 0; i < sf->n_u_knots; ++i) uk(i + 1) = sf->u_knot[i], um(i + 1) = sf->u_knot_mult[i];
    for (int i = 0; i < sf->n_v_knots; ++i) vk(i + 1) = sf->v_knot[i], vm(i + 1) = sf->v_knot_mult[i];
    *g = new Geom_BSplineSurface(poles, weights, uk, vk, um, vm, sf->u_degree, sf->v_degree, sf->is_u_periodic != 0,
                                 sf->is_v_periodic != 0);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_BSURF_ask(QZ_tag_t bsurf, QZ_BSURF_sf_t *sf) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!sf) return QZ_ERROR_bad_argument;
    Handle(Geom_Surface) f;
    if (QZ_error_t e = get_surface(s, bsurf, &f)) return e;
    Handle(Geom_BSplineSurface) b = Handle(Geom_BSplineSurface)::DownCast(f);
    if (b.IsNull()) return QZ_ERROR_wrong_class;
    std::memset(sf, 0, sizeof(*sf));
    sf->u_degree = b->UDegree();
    sf->v_degree = b->VDegree();
    sf->n_u_vertices = b->NbUPoles();
    sf->n_v_vertices = b->NbVPoles();
    // One flag covers both directions: if the weights vary in either, all vertices are written
    // with four numbers.
    sf->is_rational = (b->IsURational() || b->IsVRational()) ? QZ_LOGICAL_true : QZ_LOGICAL_false;
    sf->vertex_dim = sf->is_rational ? 4 : 3;
    std::vector<double> v;
    for (int j = 1; j <= b->NbVPoles(); ++j)
      for (int i = 1; i <= b->NbUPoles(); ++i) {
        gp_Pnt p = b->Pole(i, j);
        double w = b->Weight(i, j);
        if (sf->is_rational) v.insert(v.end(), {p.X() * w, p.Y() * w, p.Z() * w, w});
        else v.insert(v.end(), {p.X(), p.Y(), p.Z()});
      }
    sf->vertex = kcopy(v.data(), v.size());
    sf->form = QZ_BCURVE_form_arbitrary_c;
    std::vector<int> um, vm;
    std::vector<double> uk, vk;
    for (int i = 1; i <= b->NbUKnots(); ++i) um.push_back(b->UMultiplicity(i)), uk.push_back(b->UKnot(i));
    for (int i = 1; i <= b->NbVKnots(); ++i) vm.push_back(b->VMultiplicity(i)), vk.push_back(b->VKnot(i));
    sf->n_u_knots = static_cast<int>(uk.size());
    sf->n_v_knots = static_cast<int>(vk.size());
    sf->u_knot_mult = kcopy(um.data(), um.size());
    sf->v_knot_mult = kcopy(vm.data(), vm.size());
    sf->u_knot = kcopy(uk.data(), uk.size());
    sf->v_knot = kcopy(vk.data(), vk.size());
    sf->u_knot_type = sf->v_knot_type = QZ_knot_unset_c;
    sf->is_u_periodic = b->IsUPeriodic();
    sf->is_v_periodic = b->IsVPeriodic();
    sf->is_u_closed = b->IsUClosed();
    sf->is_v_closed = b->IsVClosed();
    return QZ_ERROR_no_errors;
  });
}

// ---- curves ----

extern "C" QZ_error_t QZ_CURVE_eval(QZ_tag_t curve, double t, int n_derivs, QZ_VECTOR_t *p) {
  if (!std::isfinite(t)) return refuse(__func__, QZ_ERROR_bad_argument);
  return run(__func__, [&](Session &s) -> QZ_error_t {
    // The caller's array must hold n_derivs + 1 vectors: the position and then the derivatives in
    // rising order.
    if (!p || n_derivs < 0 || n_derivs > 3) return QZ_ERROR_bad_argument;
    Handle(Geom_Curve) c;
    if (QZ_error_t e = get_curve(s, curve, &c)) return e;
    // The position needs a call of its own, as DN takes orders from 1 up and raises for 0.
    p[0] = vec(c->Value(t).XYZ());
    for (int k = 1; k <= n_derivs; ++k) p[k] = vec(c->DN(t, k).XYZ());
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_CURVE_eval_with_tangent(QZ_tag_t curve, double t, int n_derivs, QZ_VECTOR_t *p,
                                                 QZ_VECTOR_t *tangent) {
  if (!std::isfinite(t)) return refuse(__func__, QZ_ERROR_bad_argument);
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!p || !tangent || n_derivs < 0 || n_derivs > 3) return QZ_ERROR_bad_argument;
    Handle(Geom_Curve) c;
    if (QZ_error_t e = get_curve(s, curve, &c)) return e;
    p[0] = vec(c->Value(t).XYZ());
    for (int k = 1; k <= n_derivs; ++k) p[k] = vec(c->DN(t, k).XYZ());
    gp_Vec d = c->DN(t, 1);
    // Where the first derivative vanishes, the next one that does not gives the direction. For
    // (t², t³) at t = 0 the first derivative is zero and the second is (2, 0), so the tangent is
    // (1, 0). Orders up to 3 are tried whatever n_derivs is; if all vanish there is no tangent,
    // though p has been filled by then.
    for (int k = 2; d.Magnitude() < Precision::Confusion() && k <= 3; ++k) d = c->DN(t, k);
    if (d.Magnitude() < Precision::Confusion()) return QZ_ERROR_modelling_failure;
    *tangent = vec(d.Normalized().XYZ());
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_CURVE_ask_interval(QZ_tag_t curve, QZ_INTERVAL_t *interval) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!interval) return QZ_ERROR_bad_argument;
    Handle(Geom_Curve) c;
    if (QZ_error_t e = get_curve(s, curve, &c)) return e;
    double a = c->FirstParameter(), b = c->LastParameter();
    // A line would otherwise report ends near 2e100, which callers could not evaluate or subtract
    // with any precision.
    clamp_range(a, b);
    *interval = QZ_INTERVAL_t{{a, b}};
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_CURVE_ask_param(QZ_tag_t curve, QZ_PARAM_sf_t *param) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!param) return QZ_ERROR_bad_argument;
    Handle(Geom_Curve) c;
    if (QZ_error_t e = get_curve(s, curve, &c)) return e;
    double a = c->FirstParameter(), b = c->LastParameter();
    clamp_range(a, b);
    param->range = QZ_INTERVAL_t{{a, b}};
    // Periodic and closed are separate answers: a B-curve may end where it starts and still not be
    // periodic, so that parameters beyond its ends do not wrap round.
    param->periodic = c->IsPeriodic() ? QZ_PARAM_periodic_yes_c : QZ_PARAM_periodic_no_c;
    param->closure = c->IsClosed() ? QZ_PARAM_closed_c : QZ_PARAM_open_c;
    return QZ_ERROR_no_errors;
  });
}

namespace {
// Finds the parameter of a position by projecting it and accepts the foot only within kOnGeometry.
// For a periodic curve the parameter is brought into the first period, so a foot at -π/2 on a
// circle is answered as 3π/2.
QZ_error_t curve_param(const Handle(Geom_Curve) &c, const gp_Pnt &p, double *t) {
  CurveFoot foot;
  if (!nearest_on_curve(c, p, &foot) || foot.distance > kOnGeometry) return QZ_ERROR_not_on_surface;
  double u = foot.t;
  if (c->IsPeriodic()) u = ElCLib::InPeriod(u, c->FirstParameter(), c->FirstParameter() + c->Period());
  *t = u;
  return QZ_ERROR_no_errors;
}
}  // namespace

extern "C" QZ_error_t QZ_CURVE_parameterise_vector(QZ_tag_t curve, const QZ_VECTOR_t *position, double *t) {
  if (position && !finite_vector(*position)) return refuse(__func__, QZ_ERROR_bad_argument);
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!position || !t) return QZ_ERROR_bad_argument;
    Handle(Geom_Curve) c;
    if (QZ_error_t e = get_curve(s, curve, &c)) return e;
    return curve_param(c, pnt(*position), t);
  });
}

extern "C" QZ_error_t QZ_CURVE_find_length(QZ_tag_t curve, const QZ_INTERVAL_t *interval, double *length) {
  if (interval && !all_finite(2, interval->value)) return refuse(__func__, QZ_ERROR_bad_argument);
  return run(__func__, [&](Session &s) -> QZ_error_t {
    // A reversed interval is refused, while one of equal ends is allowed and has length 0.
    if (!interval || !length || interval->value[1] < interval->value[0]) return QZ_ERROR_bad_argument;
    Handle(Geom_Curve) c;
    if (QZ_error_t e = get_curve(s, curve, &c)) return e;
    // The length is integrated along the curve between the two parameters. On a periodic curve
    // they may run past the seam, as the intervals of QZ_CURVE_find_vector_interval do.
    GeomAdaptor_Curve a(c);
    *length = GCPnts_AbscissaPoint::Length(a, interval->value[0], interval->value[1]);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_CURVE_find_vector_interval(QZ_tag_t curve, const QZ_VECTOR_t *start, const QZ_VECTOR_t *end,
                                                    QZ_INTERVAL_t *interval) {
  if ((start && !finite_vector(*start)) || (end && !finite_vector(*end))) return refuse(__func__, QZ_ERROR_bad_argument);
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!start || !end || !interval) return QZ_ERROR_bad_argument;
    Handle(Geom_Curve) c;
    if (QZ_error_t e = get_curve(s, curve, &c)) return e;
    double a, b;
    if (QZ_error_t e = curve_param(c, pnt(*start), &a)) return e;
    if (QZ_error_t e = curve_param(c, pnt(*end), &b)) return e;
    // The interval runs from start to end in the curve's own direction, so an end at or before the
    // start is moved on by one period. On a circle, start 3π/2 and end π/2 give 3π/2 to 5π/2;
    // equal positions give a whole turn. A curve that is not periodic has no such way round, and
    // an end before the start is refused.
    if (c->IsPeriodic() && b <= a + Precision::PConfusion()) b += c->Period();
    if (b < a) return QZ_ERROR_bad_argument;
    *interval = QZ_INTERVAL_t{{a, b}};
    return QZ_ERROR_no_errors;
  });
}

// ---- surfaces ----

extern "C" QZ_error_t QZ_SURF_eval(QZ_tag_t surf, QZ_UV_t uv, int n_u_derivs, int n_v_derivs, QZ_logical_t,
                                   QZ_VECTOR_t *p) {
  if (!all_finite(2, uv.param)) return refuse(__func__, QZ_ERROR_bad_argument);
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!p || n_u_derivs < 0 || n_v_derivs < 0 || n_u_derivs > 3 || n_v_derivs > 3) return QZ_ERROR_bad_argument;
    Handle(Geom_Surface) f;
    if (QZ_error_t e = get_surface(s, surf, &f)) return e;
    // Derivatives are laid out with the u order running fastest: the one of order i in u and j in
    // v stands at j * (n_u_derivs + 1) + i. With 2 and 1 derivatives the array holds 3 * 2 = 6
    // vectors, and the first v derivative is number 3. The whole rectangle is written, so p needs
    // room for all of it.
    for (int j = 0; j <= n_v_derivs; ++j)
      for (int i = 0; i <= n_u_derivs; ++i)
        p[j * (n_u_derivs + 1) + i] = (i == 0 && j == 0) ? vec(f->Value(uv.param[0], uv.param[1]).XYZ())
                                                         : vec(f->DN(uv.param[0], uv.param[1], i, j).XYZ());
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_SURF_eval_with_normal(QZ_tag_t surf, QZ_UV_t uv, int n_u_derivs, int n_v_derivs,
                                               QZ_logical_t triangular, QZ_VECTOR_t *p, QZ_VECTOR_t *normal) {
  if (!normal) return QZ_ERROR_bad_argument;
  // Evaluates first through the plain function, outside run, so its checks of uv, p and the counts
  // hold here as well. If the surface then has no normal at uv, the error comes back with p
  // already filled.
  QZ_error_t e = QZ_SURF_eval(surf, uv, n_u_derivs, n_v_derivs, triangular, p);
  if (e) return e;
  return run(__func__, [&](Session &s) -> QZ_error_t {
    Handle(Geom_Surface) f;
    if (QZ_error_t e2 = get_surface(s, surf, &f)) return e2;
    GeomLProp_SLProps props(f, uv.param[0], uv.param[1], 1, Precision::Confusion());
    if (!props.IsNormalDefined()) return QZ_ERROR_modelling_failure;
    *normal = vec(props.Normal().XYZ());
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_SURF_eval_curvature(QZ_tag_t surf, QZ_UV_t uv, QZ_VECTOR_t *normal, QZ_VECTOR_t *d1,
                                             QZ_VECTOR_t *d2, double *k1, double *k2) {
  if (!all_finite(2, uv.param)) return refuse(__func__, QZ_ERROR_bad_argument);
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!normal || !d1 || !d2 || !k1 || !k2) return QZ_ERROR_bad_argument;
    Handle(Geom_Surface) f;
    if (QZ_error_t e = get_surface(s, surf, &f)) return e;
    GeomLProp_SLProps props(f, uv.param[0], uv.param[1], 2, Precision::Confusion());
    // Both tests must come before the values are read, as OpenCASCADE raises when asked for a
    // normal or a curvature that is not defined at the point.
    if (!props.IsNormalDefined() || !props.IsCurvatureDefined()) return QZ_ERROR_modelling_failure;
    gp_Dir n = props.Normal();
    *normal = vec(n.XYZ());
    // OpenCASCADE counts a surface bending towards its normal as positive; ours is the other way.
    double a = -props.MaxCurvature(), b = -props.MinCurvature();
    gp_Dir da, db;
    // At an umbilic point, as everywhere on a sphere or plane, the curvature is the same all round
    // and no direction stands out; OpenCASCADE raises when asked for them. A pair square to each
    // other in the tangent plane is made instead, from the u derivative where it has length.
    if (props.IsUmbilic()) {
      gp_Vec du = props.D1U();
      da = du.Magnitude() > Precision::Confusion() ? gp_Dir(du) : gp_Dir(gp_Vec(n).Crossed(gp_Vec(1, 0, 0)));
      db = n.Crossed(da);
    } else {
      props.CurvatureDirections(da, db);
    }
    // The change of sign turns the order round, so values and directions are swapped together to
    // keep k1 >= k2 with d1 belonging to k1. Curvatures of 0.5 and 0 from OpenCASCADE become -0.5
    // and 0, and leave as k1 = 0 and k2 = -0.5.
    if (a < b) std::swap(a, b), std::swap(da, db);
    *k1 = a, *k2 = b;
    *d1 = vec(da.XYZ()), *d2 = vec(db.XYZ());
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_SURF_parameterise_vector(QZ_tag_t surf, const QZ_VECTOR_t *position, QZ_UV_t *uv) {
  if (position && !finite_vector(*position)) return refuse(__func__, QZ_ERROR_bad_argument);
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!position || !uv) return QZ_ERROR_bad_argument;
    Handle(Geom_Surface) f;
    if (QZ_error_t e = get_surface(s, surf, &f)) return e;
    SurfaceFoot foot;
    // As for curves, the nearest point counts only within kOnGeometry; u and v are handed on as
    // the projection found them.
    if (!nearest_on_surface(f, pnt(*position), &foot) || foot.distance > kOnGeometry) return QZ_ERROR_not_on_surface;
    uv->param[0] = foot.u, uv->param[1] = foot.v;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_SURF_ask_uvbox(QZ_tag_t surf, QZ_UVBOX_t *uvbox) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!uvbox) return QZ_ERROR_bad_argument;
    Handle(Geom_Surface) f;
    if (QZ_error_t e = get_surface(s, surf, &f)) return e;
    double u0, u1, v0, v1;
    f->Bounds(u0, u1, v0, v1);
    clamp_range(u0, u1);
    clamp_range(v0, v1);
    *uvbox = QZ_UVBOX_t{{u0, v0, u1, v1}};
    return QZ_ERROR_no_errors;
  });
}

// ---- transforms ----

namespace {
// Files a transform as an entity of its own, in the current partition like new geometry. It tests
// nothing: create_transf has passed the matrix through good_transf before.
QZ_error_t add_transf(Session &s, const gp_Trsf &t, QZ_tag_t *out) {
  auto d = std::make_shared<TransfData>();
  d->trsf = t;
  Slot sl;
  sl.cls = QZ_CLASS_transf;
  sl.partition = s.current_partition;
  sl.data = d;
  *out = s.add(sl);
  return QZ_ERROR_no_errors;
}

template <class F>
QZ_error_t create_transf(const char *fn, QZ_tag_t *out, F &&make) {
  // The counterpart of create_geom for transforms. The test of the finished transform stands here,
  // behind every maker, so that makers whose inputs are sound but whose result is not are covered
  // too.
  return run_change(fn, [&](Session &s) -> QZ_error_t {
    if (!out) return QZ_ERROR_bad_argument;
    *out = 0;
    gp_Trsf t;
    if (QZ_error_t e = make(s, &t)) return e;
    if (!good_transf(t)) return QZ_ERROR_bad_argument;
    return add_transf(s, t, out);
  });
}
}  // namespace

extern "C" QZ_error_t QZ_TRANSF_create(const QZ_TRANSF_sf_t *sf, QZ_tag_t *transf) {
  // NaN passes every comparison below and would be stored as the transform.
  if (sf && !all_finite(16, &sf->matrix[0][0])) return refuse(__func__, QZ_ERROR_bad_argument);
  return create_transf(__func__, transf, [&](Session &, gp_Trsf *t) -> QZ_error_t {
    if (!sf) return QZ_ERROR_bad_argument;
    const auto &m = sf->matrix;
    // The matrix acts on column vectors, with the translation in the last column, so the last row
    // must be 0, 0, 0, 1. A scale given through the last element is refused; it has to be in the
    // three columns.
    if (std::fabs(m[3][0]) + std::fabs(m[3][1]) + std::fabs(m[3][2]) > Precision::Confusion() ||
        std::fabs(m[3][3] - 1.0) > Precision::Confusion())
      return QZ_ERROR_bad_argument;
    // Only rotations, reflections and equal scales: the columns must be square to each other
    // and of one length.
    double len[3];
    for (int j = 0; j < 3; ++j) len[j] = std::sqrt(m[0][j] * m[0][j] + m[1][j] * m[1][j] + m[2][j] * m[2][j]);
    for (int j = 0; j < 3; ++j) {
      // The columns are compared with the first one relative to its length: scales of 2, 2 and 3
      // differ by 1 against an allowed 2e-7. The length test on each column also refuses a zero
      // matrix.
      if (std::fabs(len[j] - len[0]) > Precision::Confusion() * len[0] || len[j] < Precision::Confusion())
        return QZ_ERROR_bad_argument;
      // Takes the column pairs (0, 1), (1, 2) and (2, 0). The dot product grows with the square of
      // the scale, hence the limit times len[0] twice.
      int k = (j + 1) % 3;
      if (std::fabs(m[0][j] * m[0][k] + m[1][j] * m[1][k] + m[2][j] * m[2][k]) > Precision::Confusion() * len[0] * len[0])
        return QZ_ERROR_bad_argument;
    }
    try {
      t->SetValues(m[0][0], m[0][1], m[0][2], m[0][3], m[1][0], m[1][1], m[1][2], m[1][3], m[2][0], m[2][1], m[2][2],
                   m[2][3]);
    } catch (const Standard_Failure &) {
      return QZ_ERROR_bad_argument;  // not a rotation, reflection or equal scale
    }
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_TRANSF_ask(QZ_tag_t transf, QZ_TRANSF_sf_t *sf) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!sf) return QZ_ERROR_bad_argument;
    gp_Trsf t;
    if (QZ_error_t e = get_transf(s, transf, &t)) return e;
    // Value counts from 1 and has the scale already multiplied in, so the result is what
    // QZ_TRANSF_create accepts. gp_Trsf holds no last row; it is written by hand below.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 4; ++j) sf->matrix[i][j] = t.Value(i + 1, j + 1);
    sf->matrix[3][0] = sf->matrix[3][1] = sf->matrix[3][2] = 0.0;
    sf->matrix[3][3] = 1.0;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_TRANSF_create_translation(const QZ_VECTOR_t *translation, QZ_tag_t *transf) {
  if (translation && !good_vector(*translation)) return refuse(__func__, QZ_ERROR_bad_argument);
  return create_transf(__func__, transf, [&](Session &, gp_Trsf *t) -> QZ_error_t {
    if (!translation) return QZ_ERROR_bad_argument;
    t->SetTranslation(gp_Vec(xyz(*translation)));
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_TRANSF_create_rotation(const QZ_VECTOR_t *position, const QZ_VECTOR_t *axis, double angle,
                                                QZ_tag_t *transf) {
  return create_transf(__func__, transf, [&](Session &, gp_Trsf *t) -> QZ_error_t {
    if (!position || !axis || xyz(*axis).Modulus() < Precision::Confusion()) return QZ_ERROR_bad_argument;
    // The angle is in radians and turns right-handed about the axis through the position. The axis
    // need not be a unit vector, as gp_Dir normalises it once its length is known not to vanish.
    t->SetRotation(gp_Ax1(pnt(*position), gp_Dir(xyz(*axis))), angle);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_VECTOR_make_view_transf(const QZ_VECTOR_t *view_direction, QZ_tag_t *transf) {
  return create_transf(__func__, transf, [&](Session &, gp_Trsf *t) -> QZ_error_t {
    if (!view_direction || !good_vector(*view_direction) || xyz(*view_direction).Modulus() < Precision::Confusion())
      return QZ_ERROR_bad_argument;
    // The viewer looks down its -z: z points back at the viewer, x stays level where it can.
    const gp_Dir z(xyz(*view_direction).Reversed());
    // Looking straight up or down, the model's Z cannot serve as the up direction, since its cross
    // product with z would vanish; Y takes its place. For the direction (0, 0, -1), z is (0, 0, 1)
    // and x = Y × Z = (1, 0, 0), which gives the identity.
    const gp_Dir up = std::fabs(z.Z()) < 1 - Precision::Angular() ? gp_Dir(0, 0, 1) : gp_Dir(0, 1, 0);
    // Being square to the model's Z, x is level. For the direction (0, 1, 0), z is (0, -1, 0) and
    // x is (1, 0, 0), so the view's y comes out as the model's Z.
    const gp_Dir x = up.Crossed(z);
    const gp_Ax3 view(gp_Pnt(0, 0, 0), z, x);
    t->SetTransformation(view);  // model coordinates into the view's
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_TRANSF_create_reflection(const QZ_VECTOR_t *position, const QZ_VECTOR_t *normal,
                                                  QZ_tag_t *transf) {
  return create_transf(__func__, transf, [&](Session &, gp_Trsf *t) -> QZ_error_t {
    if (!position || !normal || !good_vector(*position) || !finite_vector(*normal) ||
        xyz(*normal).Modulus() < Precision::Confusion())
      return QZ_ERROR_bad_argument;
    // The gp_Ax2 form mirrors in the plane through the position square to the normal. The overload
    // for gp_Ax1 would mirror about a line, which is a half turn and no reflection.
    t->SetMirror(gp_Ax2(pnt(*position), gp_Dir(xyz(*normal))));
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_TRANSF_create_equal_scale(const QZ_VECTOR_t *position, double scale, QZ_tag_t *transf) {
  return create_transf(__func__, transf, [&](Session &, gp_Trsf *t) -> QZ_error_t {
    // Written so that zero, negative and NaN scales are all refused; a negative one would be a
    // point reflection. The position stays fixed: with centre (1, 0, 0) and scale 2, (3, 0, 0)
    // goes to (5, 0, 0).
    if (!position || !good_vector(*position) || !(scale > Precision::Confusion())) return QZ_ERROR_bad_argument;
    t->SetScale(pnt(*position), scale);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_TRANSF_transform(QZ_tag_t first, QZ_tag_t second, QZ_tag_t *transf) {
  return create_transf(__func__, transf, [&](Session &s, gp_Trsf *t) -> QZ_error_t {
    gp_Trsf a, b;
    if (QZ_error_t e = get_transf(s, first, &a)) return e;
    if (QZ_error_t e = get_transf(s, second, &b)) return e;
    *t = b;
    // Gives second times first, so that the first transform acts first on a point. Moving by (1,
    // 0, 0) and then turning 90° about Z takes the origin to (0, 1, 0); in the other order it
    // would end at (1, 0, 0).
    t->Multiply(a);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_VECTOR_transform(const QZ_VECTOR_t *vector, QZ_tag_t transf, QZ_VECTOR_t *transformed) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!vector || !transformed) return QZ_ERROR_bad_argument;
    gp_Trsf t;
    if (QZ_error_t e = get_transf(s, transf, &t)) return e;
    gp_XYZ p = xyz(*vector);
    // The vector is taken as a position, so the translation counts as well. The work is done on a
    // local copy, which lets vector and transformed be the same address.
    t.Transforms(p);
    *transformed = vec(p);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_GEOM_transform(QZ_tag_t geom, QZ_tag_t transf, double, QZ_tag_t *transformed) {
  // Passed to create_geom by reference and set inside the lambda, once the class of the geometry
  // is known. Without it a moved trimmed curve would be filed under the class of its basis curve.
  bool keep_trimmed = false;
  return create_geom(__func__, transformed, keep_trimmed, [&](Session &s, Handle(Geom_Geometry) *g) -> QZ_error_t {
    gp_Trsf t;
    if (QZ_error_t e = get_transf(s, transf, &t)) return e;
    const Slot *sl;
    if (QZ_error_t e = need(s, geom, 0, &sl)) return e;
    if (sl->cls == QZ_CLASS_point) {
      gp_Pnt p;
      if (QZ_error_t e = get_point(s, geom, &p)) return e;
      *g = make_point(p.Transformed(t));
    } else if (is_curve_class(sl->cls)) {
      Handle(Geom_Curve) c;
      if (QZ_error_t e = get_curve(s, geom, &c)) return e;
      *g = c->Transformed(t);
      keep_trimmed = sl->cls == QZ_CLASS_trcurve;
    } else if (is_surf_class(sl->cls)) {
      Handle(Geom_Surface) f;
      if (QZ_error_t e = get_surface(s, geom, &f)) return e;
      *g = f->Transformed(t);
    } else {
      return QZ_ERROR_wrong_class;
    }
    return QZ_ERROR_no_errors;
  });
}

// ---- vectors ----

extern "C" QZ_error_t QZ_VECTOR_normalise(const QZ_VECTOR_t *vector, QZ_VECTOR_t *unit) {
  return run(__func__, [&](Session &) -> QZ_error_t {
    if (!vector || !unit) return QZ_ERROR_bad_argument;
    gp_XYZ v = xyz(*vector);
    // Vectors shorter than Precision::Confusion (1e-7) count as having no direction, here and in
    // the other vector functions that divide by a length.
    if (v.Modulus() < Precision::Confusion()) return QZ_ERROR_bad_argument;
    *unit = vec(v / v.Modulus());
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_VECTOR_perpendicular(const QZ_VECTOR_t *vector1, const QZ_VECTOR_t *vector2,
                                              QZ_VECTOR_t *perp) {
  return run(__func__, [&](Session &) -> QZ_error_t {
    if (!vector1 || !perp) return QZ_ERROR_bad_argument;
    gp_XYZ a = xyz(*vector1);
    if (a.Modulus() < Precision::Confusion()) return QZ_ERROR_bad_argument;
    gp_XYZ p;
    if (vector2) p = a.Crossed(xyz(*vector2));
    // A gp_XYZ starts as zero, so a missing second vector ends here just as a parallel one does.
    // The limit scales with the first vector, as the cross product does.
    if (p.Modulus() < Precision::Confusion() * a.Modulus()) {
      // Any direction square to the first: cross it with the axis it is least aligned with.
      gp_XYZ u = std::fabs(a.X()) <= std::fabs(a.Y()) && std::fabs(a.X()) <= std::fabs(a.Z()) ? gp_XYZ(1, 0, 0)
                 : std::fabs(a.Y()) <= std::fabs(a.Z())                                        ? gp_XYZ(0, 1, 0)
                                                                                               : gp_XYZ(0, 0, 1);
      // The smallest component is at most 1/√3 of the length, so this product keeps at least 0.81
      // of it and the division below is sound. (1, 2, 3) is crossed with X, giving (0, 3, -2);
      // ties go to the earlier axis.
      p = a.Crossed(u);
    }
    *perp = vec(p / p.Modulus());
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_VECTOR_is_equal(const QZ_VECTOR_t *vector1, const QZ_VECTOR_t *vector2,
                                         QZ_logical_t *is_equal) {
  return run(__func__, [&](Session &) -> QZ_error_t {
    if (!vector1 || !vector2 || !is_equal) return QZ_ERROR_bad_argument;
    *is_equal = (xyz(*vector1) - xyz(*vector2)).Modulus() < Precision::Confusion();
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_VECTOR_is_parallel(const QZ_VECTOR_t *vector1, const QZ_VECTOR_t *vector2,
                                            QZ_logical_t *is_parallel) {
  return run(__func__, [&](Session &) -> QZ_error_t {
    if (!vector1 || !vector2 || !is_parallel) return QZ_ERROR_bad_argument;
    gp_XYZ a = xyz(*vector1), b = xyz(*vector2);
    if (a.Modulus() < Precision::Confusion() || b.Modulus() < Precision::Confusion()) return QZ_ERROR_bad_argument;
    *is_parallel = (a / a.Modulus()).Crossed(b / b.Modulus()).Modulus() < Precision::Angular();
    return QZ_ERROR_no_errors;
  });
}

// ---- construction geometry ----

namespace {
// Checks the part and the list, then lets `change` file each geometry in or out of a copy of
// the part's construction list.
template <class F>
QZ_error_t edit_construction(const char *fn, QZ_tag_t part, int n_geoms, const QZ_tag_t *geoms, F &&change) {
  return run_change(fn, [&](Session &s) -> QZ_error_t {
    const Slot *ps;
    if (QZ_error_t e = need(s, part, QZ_CLASS_body, &ps)) return e;
    if (n_geoms < 0 || (n_geoms && !geoms)) return QZ_ERROR_bad_argument;
    // The body's data is copied and the copy changed, so whoever still holds the old data sees an
    // unaltered list. The copy replaces it only after every geometry has been accepted.
    auto bd = std::make_shared<BodyData>(*data_of<BodyData>(ps));
    const QZ_tag_t partition = ps->partition;
    for (int i = 0; i < n_geoms; ++i) {
      // Looked up anew for each entry, so that a tag given twice is judged by what the first round
      // did to its slot.
      const Slot *g = s.find(geoms[i]);
      if (!g) return QZ_ERROR_not_an_entity;
      if (QZ_error_t e = change(s, *g, geoms[i], partition, bd->construction)) return e;
    }
    s.edit(part).data = bd;
    return QZ_ERROR_no_errors;
  });
}
}  // namespace

extern "C" QZ_error_t QZ_PART_add_geoms(QZ_tag_t part, int n_geoms, const QZ_tag_t *geoms) {
  return edit_construction(__func__, part, n_geoms, geoms,
                           [&](Session &s, const Slot &g, QZ_tag_t tag, QZ_tag_t partition,
                               std::vector<QZ_tag_t> &list) -> QZ_error_t {
                             // Only geometry with its own data can be filed: an index >= 0 marks
                             // geometry that belongs to a face, edge or vertex of a body.
                             if (!is_geom_class(g.cls) || g.index >= 0) return QZ_ERROR_wrong_class;
                             // Adding what is in the part already is no error and makes no second
                             // entry, so a tag repeated in the list counts once. This must come
                             // before the next test, which refuses any owner.
                             if (g.owner == part) return QZ_ERROR_no_errors;
                             if (g.owner) return QZ_ERROR_bad_argument;  // in another part already
                             Slot &e = s.edit(tag);
                             e.owner = part;
                             // The geometry moves to the part's partition, so that both are in the
                             // same one. Slot and list are changed together: the owner says where
                             // the geometry belongs, and the list is what QZ_PART_ask_geoms reads.
                             e.partition = partition;
                             list.push_back(tag);
                             return QZ_ERROR_no_errors;
                           });
}

extern "C" QZ_error_t QZ_PART_remove_geoms(QZ_tag_t part, int n_geoms, const QZ_tag_t *geoms) {
  return edit_construction(__func__, part, n_geoms, geoms,
                           [&](Session &s, const Slot &g, QZ_tag_t tag, QZ_tag_t,
                               std::vector<QZ_tag_t> &list) -> QZ_error_t {
                             // Unlike adding, removing is strict: geometry that is not in this
                             // part is an error, and so is the second mention of a tag in one
                             // list, as its owner is 0 by then.
                             if (g.owner != part || g.index >= 0) return QZ_ERROR_bad_argument;
                             // Without an owner the geometry lives on as an entity of its own
                             // under the same tag, in the partition it has, and may be added to a
                             // part again.
                             s.edit(tag).owner = 0;
                             list.erase(std::remove(list.begin(), list.end(), tag), list.end());
                             return QZ_ERROR_no_errors;
                           });
}

extern "C" QZ_error_t QZ_PART_ask_geoms(QZ_tag_t part, int *n_geoms, QZ_tag_t **geoms) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    const Slot *ps;
    if (QZ_error_t e = need(s, part, QZ_CLASS_body, &ps)) return e;
    // Answers the construction list alone, in the order it is held; the geometry of the body's
    // faces, edges and vertices is not part of it.
    return out_array(data_of<BodyData>(ps)->construction, n_geoms, geoms);
  });
}
