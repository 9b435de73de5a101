/*
 * Runs face deletion and offsets through the toolkit, and carries a modelling tolerance from a
 * body's attribute to an interaction. TWGRLSetTWGRLToleranceAttribute stores a tolerance, given or
 * worked out from the body's edges, and TWGRLSetGRLModellingTolerance reads it back and sets it as
 * an option. Both reach the attribute through the definition cached in g_tolerance_attdef. The
 * default is not stored, so a body without the attribute stands for the default.
 */
#include "relations/grl_modelling.h"

#include <qz/qz.h>

#include <cmath>
#include <iterator>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "relations/grl_plates.h"
#include "taglist/tag_list.h"

namespace {

// The looser tolerance a body with imprecise edges may need.
constexpr double kLooseTolerance = 2e-5;
// The answer of the tolerance-attribute calls for bad entities or a missing definition.
constexpr int kBadInput = 3;

// Tag of the tolerance attribute's definition, 0 until it is found or made. It can go stale, so
// read it through TWGRLGetTWGRLToleranceAttributeAttdef, which tests it first.
int g_tolerance_attdef = 0;

bool SameTolerance(double a, double b) { return std::fabs(a - b) <= tw::kLengthTolerance; }

// The cached tag still names the definition: a session restart leaves it naming nothing. (The
// kernel never hands a tag out twice, so a live definition under the tag is this one.)
bool NamesToleranceDefinition(int attdef) {
  QZ_logical_t alive = QZ_LOGICAL_false;
  QZ_class_t c = 0;
  return attdef && QZ_ENTITY_is(attdef, &alive) == QZ_ERROR_no_errors && alive &&
         QZ_ENTITY_ask_class(attdef, &c) == QZ_ERROR_no_errors && c == QZ_CLASS_attdef;
}

// Sum over the blends the kernel finds among the faces at the tolerance of their face counts.
int BlendFaceCount(const std::vector<QZ_tag_t> &faces, double tolerance) {
  QZ_FACE_identify_blends_o_t options{};
  options.o_t_version = 4;
  options.token_1 = 22220;
  options.token_2 = 8600;
  options.flag = QZ_LOGICAL_true;
  options.tolerance = tolerance;
  options.token_3 = 24160;
  options.token_4 = 24330;
  CTWResultRecord<QZ_FACE_identify_blends_r_t, QZ_FACE_identify_blends_r_f> results;
  const QZ_error_t e = QZ_FACE_identify_blends(static_cast<int>(faces.size()), faces.data(),
                                               QZ_identify_blends_of_faces_c, &options, results.Out());
  // A failed call is traced and counts as 0 faces. Two blends of 3 and 2 faces give 5.
  int sum = 0;
  if (!e)
    for (int i = 0; i < results->n_blends; ++i) sum += results->blends[i].n_faces;
  else
    TWTraceError(0, 0, e, nullptr, __FILE__, __LINE__, __func__);
  return sum;
}

}  // namespace

int TW_GRL_delete_faces(int count, const int *faces, int interaction, int body) {
  if (!count || !faces || !interaction || !body) return TW_GRL_MISSING();
  GRL::ResultType r = GRL::kResultOk;
  GRL::DeleteFaces(interaction, TWGRLArrayOf(faces, count), body, &r);
  return TW_GRL_CHECKED(r);
}

int TW_GRL_MakeOffset(int body, const TWGRLTagSet &first, const TWGRLTagSet &second, double distance, int interaction,
                      int options) {
  // Written so that a NaN distance is refused too.
  if (!interaction || !(distance >= tw::kLengthTolerance)) return TW_GRL_MISSING();
  GRL::ResultType r = GRL::kResultOk;
  // With no options given, a set is made here with a maximum deviation of 0.0. Options the caller
  // passes are used unchanged.
  if (!options) {
    options = GRL::CreateMakeOffsetOptions(interaction, &r);
    if (r) return TW_GRL_CHECKED(r);
    GRL::MakeOffsetOptionsSetMaxDeviation(interaction, options, 0.0, &r);
    if (r) return TW_GRL_CHECKED(r);
  }
  GRL::Array<double> distances;
  distances.Add(distance);
  GRL::Array<GRL::Array<int>> moved, held;
  moved.Add(TWGRLArrayOf(first));
  held.Add(TWGRLArrayOf(second));
  GRL::MakeOffset(interaction, body, moved, held, distances, options, &r);
  return TW_GRL_CHECKED(r);
}

int TW_GRL_SetModellingTolerance(int interaction, double tolerance) {
  GRL::ResultType r = GRL::kResultOk;
  GRL::OptionSetModellingTolerance(interaction, tolerance, &r);
  return r;
}

int TW_GRL_GetModellingTolerance(int interaction, double *tolerance) {
  GRL::ResultType r = GRL::kResultOk;
  const double t = GRL::OptionGetModellingTolerance(interaction, &r);
  // A failed enquiry stores 0.0, so the caller does not pick up a value that was not read.
  if (tolerance) *tolerance = r ? 0.0 : t;
  return r;
}

int TWGRLSetGRLModellingTolerance(int interaction, int count, const int *entities) {
  const double tolerance = TWGRLGetTWGRLToleranceFromAttribute(count, entities);
  // For the default nothing is set, and the interaction keeps the tolerance it already has.
  if (SameTolerance(tolerance, TW_GRL_DEFAULT_TOLERANCE)) return 0;
  GRL::ResultType r = GRL::kResultOk;
  GRL::OptionSetModellingTolerance(interaction, tolerance, &r);
  return TW_GRL_CHECKED(r);
}

int TWGRLGetTWGRLToleranceAttributeAttdef() {
  if (NamesToleranceDefinition(g_tolerance_attdef)) return g_tolerance_attdef;
  // Clearing the cache first means that a failure below leaves 0 behind and the next call tries
  // again.
  g_tolerance_attdef = 0;
  QZ_tag_t attdef = 0;
  QZ_error_t e = QZ_ATTDEF_find(TW_GRL_TOLERANCE_ATTRIBUTE_NAME, &attdef);
  // No error with a zero tag means that the name is not defined yet, so the definition is made.
  if (!e && !attdef) {
    const QZ_class_t owners[] = {QZ_CLASS_body, QZ_CLASS_face, QZ_CLASS_edge, QZ_CLASS_vertex};
    const int fields[] = {QZ_ATTRIB_field_double_c};
    QZ_ATTDEF_sf_t sf{};
    sf.name = TW_GRL_TOLERANCE_ATTRIBUTE_NAME;
    sf.attdef_class = QZ_ATTDEF_class_04_c;
    sf.n_owner_types = static_cast<int>(std::size(owners));
    sf.owner_types = owners;
    sf.n_fields = 1;
    sf.field_types = fields;
    e = QZ_ATTDEF_create(&sf, &attdef);
  }
  if (e) {
    TWTraceError(0, 0, e, nullptr, __FILE__, __LINE__, __func__);
    return 0;
  }
  g_tolerance_attdef = attdef;
  return attdef;
}

int ValidateInputTopologies(const int *entities, int count) {
  for (int i = 0; i < count; ++i) {
    QZ_class_t c = 0;
    // A null list with a count above 0 is traced as a bad argument, while a count of 0 passes with
    // nothing read. The trace carries the kernel's error where there is one, but the answer is
    // kBadInput either way.
    const QZ_error_t e = entities ? QZ_ENTITY_ask_class(entities[i], &c) : QZ_ERROR_bad_argument;
    if (e || c != QZ_CLASS_body) {
      TWTraceError(0, 0, e ? e : kBadInput, nullptr, __FILE__, __LINE__, __func__);
      return kBadInput;
    }
  }
  return 0;
}

double TWGRLGetTWGRLToleranceFromAttribute(int count, const int *entities) {
  // An early return hands this back, so a failure gives the default, or the value read so far once
  // an attribute has been taken.
  double tolerance = TW_GRL_DEFAULT_TOLERANCE;
  const int attdef = TWGRLGetTWGRLToleranceAttributeAttdef();
  if (!attdef || !entities) return tolerance;
  TAG_LIST bodies;
  for (int i = 0; i < count; ++i) {
    const int body = TW_GRL_get_body_of_entity(entities[i]);
    if (!body) return tolerance;
    bodies.add(body);
  }
  const std::vector<int> list = bodies.to_vector();
  if (ValidateInputTopologies(list.data(), static_cast<int>(list.size()))) return tolerance;
  for (int body : list) {
    TWKernelArray<QZ_tag_t> attribs;
    if (QZ_error_t e = QZ_ENTITY_ask_attribs(body, attdef, attribs.count_out(), attribs.out())) {
      TWTraceError(0, 0, e, nullptr, __FILE__, __LINE__, __func__);
      return tolerance;
    }
    for (QZ_tag_t attrib : attribs) {
      TWKernelArray<double> values;
      const QZ_error_t e = QZ_ATTRIB_ask_doubles(attrib, 0, values.count_out(), values.out());
      // The writer stores two doubles, {0.0, tolerance}, so another count is not its layout, and
      // the value wanted is at index 1.
      if (e || values.count() != 2) {
        if (e) TWTraceError(0, 0, e, nullptr, __FILE__, __LINE__, __func__);
        return tolerance;
      }
      // The last value that differs wins, not the largest, and a body without the attribute leaves
      // the earlier value standing.
      if (!SameTolerance(values[1], tolerance)) tolerance = values[1];
    }
  }
  return tolerance;
}

double GetTWGRLToleranceToSetInAttribute(int body) {
  TWKernelArray<QZ_tag_t> edges;
  double session = 0.0;
  if (QZ_BODY_ask_edges(body, edges.count_out(), edges.out()) || QZ_SESSION_ask_precision(&session))
    return TW_GRL_DEFAULT_TOLERANCE;
  std::vector<QZ_tag_t> faces;
  for (QZ_tag_t edge : edges) {
    double precision = 0.0;
    // A failure here ends the gathering, but the faces found so far are still judged.
    if (QZ_EDGE_ask_precision(edge, &precision)) break;
    // A larger precision means a looser edge. With a session precision of 1e-8, an edge at 1e-8 is
    // passed over and one at 3e-6 adds its faces.
    if (precision <= session) continue;
    TWKernelArray<QZ_tag_t> edgeFaces;
    if (QZ_EDGE_ask_faces(edge, edgeFaces.count_out(), edgeFaces.out())) break;
    faces.insert(faces.end(), edgeFaces.begin(), edgeFaces.end());
  }
  if (faces.empty()) return TW_GRL_DEFAULT_TOLERANCE;
  const int atDefault = BlendFaceCount(faces, TW_GRL_DEFAULT_TOLERANCE);
  const int atLoose = BlendFaceCount(faces, kLooseTolerance);
  // The looser value must find more blend faces to be chosen: 6 against 4 gives 2e-5, while 4
  // against 4 gives the default.
  return atLoose > atDefault ? kLooseTolerance : TW_GRL_DEFAULT_TOLERANCE;
}

int TWGRLSetTWGRLToleranceAttribute(int count, const int *bodies, const double *tolerances) {
  if (ValidateInputTopologies(bodies, count)) return kBadInput;
  const int attdef = TWGRLGetTWGRLToleranceAttributeAttdef();
  if (!attdef) return kBadInput;
  // All input is tested before the first body is touched, so a bad value changes no body. With a
  // null list each body's tolerance is worked out instead.
  if (tolerances)
    for (int i = 0; i < count; ++i)
      if (!std::isfinite(tolerances[i]) || tolerances[i] <= 0.0) return kBadInput;
  for (int i = 0; i < count; ++i) {
    const int body = bodies[i];
    const double tolerance = tolerances ? tolerances[i] : GetTWGRLToleranceToSetInAttribute(body);
    TWKernelArray<QZ_tag_t> old;
    QZ_error_t e = QZ_ENTITY_ask_attribs(body, attdef, old.count_out(), old.out());
    // Old attributes go first, so a body ends with at most one, and with none when the tolerance
    // is the default.
    if (!e && old.count() > 0) e = QZ_ENTITY_delete(old.count(), old.get());
    if (!e && !SameTolerance(tolerance, TW_GRL_DEFAULT_TOLERANCE)) {
      QZ_tag_t attrib = 0;
      const double values[2] = {0.0, tolerance};
      e = QZ_ATTRIB_create_empty(body, attdef, &attrib);
      if (!e) e = QZ_ATTRIB_set_doubles(attrib, 0, 2, values);
      TWKernelArray<double> back;
      // Reading the values back confirms that both were stored; another count is treated as a
      // failure.
      if (!e) e = QZ_ATTRIB_ask_doubles(attrib, 0, back.count_out(), back.out());
      if (!e && back.count() != 2) e = kBadInput;
    }
    if (e) {
      TWTraceError(0, 0, e, nullptr, __FILE__, __LINE__, __func__);
      // Bodies handled before this one keep their new state.
      return e;
    }
  }
  return 0;
}
