/*
 * Attaches a zero-filled attribute to an entity and completes it in a fixed order. The creation
 * functions differ just in the KindShape they pass to Place, which sizes the fields, runs that
 * kind's defaults and then writes a new id and the type over them. The defaults functions all end
 * in WriteDefaults and take the address of an attribute tag, so they need an attribute that
 * already exists.
 */
#include "sheetmetal/fab_attribute.h"

#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "base/vector_values.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/kernel_error_report.h"

namespace {

constexpr int kFormatVersion = 100;

// What sets one kind apart: its type value, the lengths of its two fields, whether an entity with
// a face or bend attribute is refused, and the function that writes its defaults.
struct KindShape {
  int type;
  int nInts;
  int nDoubles;  // 0: field 1 is not written
  bool refuseAttributed;
  int (*defaults)(int *);
};

// An edge has its own body query; an entity of another class is asked as a face. 0 stands for a
// query that failed.
int BodyOf(int entity) {
  int klass = 0;
  int body = 0;
  if (QZ_ENTITY_ask_class(entity, &klass) != QZ_ERROR_no_errors) return 0;
  const int err = klass == QZ_CLASS_edge ? QZ_EDGE_ask_body(entity, &body) : QZ_FACE_ask_body(entity, &body);
  return err == QZ_ERROR_no_errors ? body : 0;
}

// Runs one step; a failure is traced and ends the creation.
bool Step(int code, int line) {
  if (code == 0) return true;
  TWReportVYError(code, __FILE__, line);
  return false;
}

PartOutcome Place(const KindShape &kind, int entity, int *attribute) {
  if (attribute) *attribute = 0;
  if (!entity || !attribute) return KrMSetOutcome(TW_E_INVALIDARG);
  if (kind.refuseAttributed && (TWSMHasSMBendAttribute(entity, nullptr) || TWSMHasSMFaceAttribute(entity, nullptr)))
    return KrMSetOutcome(TW_E_FAIL);
  const int def = TWGetSMFABAttributeDef();
  if (!def) return KrMSetOutcome(TW_E_FAIL);

  int a = 0;
  if (!Step(QZ_ATTRIB_create_empty(entity, def, &a), __LINE__)) return KrMSetOutcome(TW_E_FAIL);
  *attribute = a;
  // Both fields get their full length in zeros before the accessors write single values.
  const std::vector<int> ints(static_cast<std::size_t>(kind.nInts), 0);
  const std::vector<double> doubles(static_cast<std::size_t>(kind.nDoubles), 0.0);
  TWSMID id{};
  bool ok = Step(QZ_ATTRIB_set_ints(a, 0, kind.nInts, ints.data()), __LINE__) &&
            (kind.nDoubles == 0 || Step(QZ_ATTRIB_set_doubles(a, 1, kind.nDoubles, doubles.data()), __LINE__)) &&
            Step(kind.defaults(attribute), __LINE__);
  // The new id has to come after the defaults, which write a null id. Failing to get one is passed
  // to Step as TW_E_FAIL so that it is traced like the other failures.
  if (ok && !TWGetNewSMIDForBody(BodyOf(entity), &id)) ok = Step(TW_E_FAIL, __LINE__);
  ok = ok && Step(TWSMFABAttrSetId(attribute, &id, 1), __LINE__) &&
       Step(TWSMFABAttrSetAttribType(attribute, kind.type, 1), __LINE__);
  if (ok) return KrMSetOutcome(TW_OK);
  // A half-written attribute would read as a valid one with a null id: take it away again.
  TWDeleteScratch(a);
  *attribute = 0;
  return KrMSetOutcome(TW_E_FAIL);
}

// Writes the shared defaults; the transforms are skipped for the deform face.
int WriteDefaults(int *attribute, int layer, bool transforms) {
  TWTmat identity;
  TWInitIdentityTmat(&identity);
  const TWSMID null{0, 0};
  // After the first failure the remaining writes are skipped and that first code is returned.
  int err = TWSMFABAttrSetVersion(attribute, kFormatVersion, 1);
  if (!err) err = TWSMFABAttrSetId(attribute, &null, 1);
  if (!err) err = TWSMFABAttrSetProps(attribute, 0, 1);
  if (!err) err = TWSMFABAttrSetLayer(attribute, layer, 1);
  if (!err && transforms) err = TWSMFABAttrSetTmat(attribute, &identity, 1);
  if (!err) err = TWSMFABAttrSetOtherId(attribute, &null, 1);
  if (!err && transforms) err = TWSMFABAttrSetRefoldMat(attribute, &identity, 1);
  if (err) TWReportVYError(err, __FILE__, __LINE__);
  return err;
}

// Traces a code that WriteDefaults has already traced, now with the calling line, so the trace
// shows which defaults function the failure came through.
int ReportAgain(int err, int line) {
  if (err) TWReportVYError(err, __FILE__, line);
  return err;
}

const KindShape kFace{TWSMFABFace, kTWSMFaceIntCount, kTWSMFaceDoubleCount, true, TWSMSetFABFaceDefaults};
const KindShape kBend{TWSMFABBend, kTWSMBendIntCount, kTWSMBendDoubleCount, true, TWSMSetFABBendDefaults};
// The one kind that may go on an entity already attributed. It has no double field, and its
// defaults leave out both transforms.
const KindShape kDeformFace{TWSMFABDeformFace, kTWSMFaceIntCount, 0, false, TWSMSetFABDeformFaceDefaults};
const KindShape kDeformBend{TWSMFABDeformBend, kTWSMDeformIntCount, kTWSMBendDoubleCount, true,
                            TWSMSetFABDeformBendDefaults};
// Differs from the deform bend in the type value alone.
const KindShape kDeformWeb{TWSMFABDeformWeb, kTWSMDeformIntCount, kTWSMBendDoubleCount, true,
                           TWSMSetFABDeformBendDefaults};

}  // namespace

PartOutcome TWSMPlaceSMFaceAttribute(int entity, int *attribute) { return Place(kFace, entity, attribute); }
PartOutcome TWSMPlaceSMBendAttribute(int entity, int *attribute) { return Place(kBend, entity, attribute); }
PartOutcome TWSMPlaceSMDeformFaceAttribute(int entity, int *attribute) {
  return Place(kDeformFace, entity, attribute);
}
PartOutcome TWSMPlaceSMDeformBendAttribute(int entity, int *attribute) {
  return Place(kDeformBend, entity, attribute);
}
PartOutcome TWSMPlaceSMDeformWebAttribute(int entity, int *attribute) { return Place(kDeformWeb, entity, attribute); }

int TWSMSetFABFaceDefaults(int *attribute) { return WriteDefaults(attribute, 1, true); }
int TWSMSetFABBendDefaults(int *attribute) { return ReportAgain(TWSMSetFABFaceDefaults(attribute), __LINE__); }
int TWSMSetFABDeformBendDefaults(int *attribute) { return ReportAgain(TWSMSetFABFaceDefaults(attribute), __LINE__); }
int TWSMSetFABDeformFaceDefaults(int *attribute) { return WriteDefaults(attribute, 0, false); }
