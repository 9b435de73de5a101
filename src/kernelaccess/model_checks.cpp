/*
 * Rolls a partition back to a mark, classifies an edge by the normals of its two faces, turns
 * 16-byte ids into text and back, and sorts numeric codes by fixed ranges. The rollback asks the
 * kernel for the new, modified and deleted entities when the log switch is on, then writes them to
 * a text file and saves the bodies among them. Both the rollback and the edge test stop at the
 * first kernel error and return its code. The two flags are plain statics without a lock, so
 * callers throughout the process share them.
 */
#include "kernelaccess/model_checks.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/common.h"
#include "base/debug_switches.h"
#include "base/kernel_array.h"
#include "base/wide_string.h"
#include "diagnostics/kernel_call_names.h"
#include "diagnostics/problem_report.h"
#include "diagnostics/report_files.h"
#include "kernelaccess/face_normals.h"

namespace {

bool rollbackLog = false;
bool moduleFlag = false;

}  // namespace

void TWSetRollbackLog(bool on) { rollbackLog = on; }
bool TWGetRollbackLog() { return rollbackLog; }

namespace {

const char *ClassLabel(int klass) {
  switch (klass) {
    case QZ_CLASS_body: return "Body";
    case QZ_CLASS_face: return "Face";
    case QZ_CLASS_edge: return "Edge";
    default: return "Other";
  }
}

// A null file drops the text lines, but bodies are still saved, under names such as
// Goto_NewBody_42 for kind New and tag 42.
void LogRollback(int n, const QZ_tag_t *entities, const char *kind, FILE *file) {
  if (file) std::fprintf(file, "%s Entities : %d\n", kind, n);
  for (int i = 0; i < n; ++i) {
    const QZ_class_t klass = TWReportEntityClass(entities[i]);
    if (klass == QZ_CLASS_body) {
      char name[64];
      std::snprintf(name, sizeof name, "Goto_%sBody_%d", kind, entities[i]);
      char path[260];
      if (TWBuildTempPath(name, path, sizeof path)) {
        TWTransmitReportBodies(1, &entities[i], path, false);
      }
    }
    if (file) std::fprintf(file, "\tTag : %d, Class (%d) : %s\n", entities[i], klass, ClassLabel(klass));
  }
}

}  // namespace

int TWPmarkGoto(int pmark, int flags) {
  QZ_tag_t partition = 0;
  int err = QZ_PMARK_ask_partition(pmark, &partition);
  if (err) return err;
  QZ_tag_t current = 0;
  QZ_logical_t atMark = QZ_LOGICAL_false;
  err = QZ_PARTITION_ask_pmark(partition, &current, &atMark);
  if (err) return err;
  // With flags 0, a current mark that the model has moved on from still needs the goto below. With
  // bit 0 set, being the current mark is enough, and later changes stay in place.
  if (pmark == current && ((flags & 1) || atMark)) return 0;

  int nNew = 0, nMod = 0, nDel = 0;
  TWKernelArray<QZ_tag_t> created, modified, deleted;
  if (rollbackLog)
    err = QZ_PMARK_goto(pmark, &nNew, created.out(), &nMod, modified.out(), &nDel, deleted.out());
  else
    err = QZ_PMARK_goto(pmark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (err == 0 && rollbackLog) {
    char path[260];
    // Append mode gathers successive rollbacks in one file. If the path or the open fails, the
    // file is null, which LogRollback accepts, and the rollback's own status is unaffected.
    FILE *file = TWBuildTempPath("PmarkGoto.txt", path, sizeof path) ? std::fopen(path, "a+") : nullptr;
    LogRollback(nNew, created.get(), "New", file);
    LogRollback(nMod, modified.get(), "Modified", file);
    LogRollback(nDel, deleted.get(), "Deleted", file);
    if (file) std::fclose(file);
  }
  return err;
}

// Takes the sign of (n0 x n1) . t at the middle of the edge, with t along the first face's fin. On
// a box, a top normal (0,0,1) and a side normal (1,0,0) cross to (0,1,0); the top face's fin runs
// along (0,1,0) there, so the product is 1 and the edge convex. On an error the kind is left
// unwritten.
int TWFindEdgeConvexity(int edge, int *kind) {
  int nFaces = 0, nFins = 0;
  TWKernelArray<QZ_tag_t> faces, fins;
  int err = QZ_EDGE_ask_faces(edge, &nFaces, faces.out());
  if (err) return err;
  err = QZ_EDGE_ask_fins(edge, &nFins, fins.out());
  if (err) return err;
  // The rim of a sheet has one face and a non-manifold edge more than two, so there is no single
  // pair of normals to compare.
  if (nFaces != 2 || nFins != 2) return TW_NO_FIN_ON_FACE;
  const QZ_tag_t *f = faces.get();
  int fin = fins[0];
  int finFace = 0;
  err = TWGetFinFace(fin, &finFace);
  if (err) return err;
  // The normals are crossed in the order f[0], f[1], so the tangent has to follow the fin of f[0].
  // The other fin runs the opposite way and would swap convex and concave.
  if (finFace != f[0]) fin = fins[1];

  QZ_tag_t curve = 0;
  QZ_class_t curveClass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval;
  QZ_logical_t sense = QZ_LOGICAL_true;
  err = QZ_FIN_ask_geometry(fin, QZ_LOGICAL_true, &curve, &curveClass, ends, &interval, &sense);
  if (err) return err;
  QZ_VECTOR_t p, t;
  err = QZ_CURVE_eval_with_tangent(curve, 0.5 * (interval.value[0] + interval.value[1]), 0, &p, &t);
  if (err) return err;
  double tangent[3] = {t.coord[0], t.coord[1], t.coord[2]};
  // The curve may run against the fin; without this turn the sign test would give the opposite
  // kind.
  if (!sense) TWNegateVector3(tangent, tangent);
  const double position[3] = {p.coord[0], p.coord[1], p.coord[2]};

  // The midpoint lies on both faces, so each normal is the surface's own at that point: ranging
  // to the bounded face (its UV bounds, its edges) would only find the same place again. A
  // tolerant edge (a fitted arc some 1e-5 off its face's cylinder) has points the surface will
  // not parameterise; the surface's own nearest point is as good for a normal.
  double normals[2][3];
  for (int i = 0; i < 2; ++i)
    if (!TWGetFaceNormalAtPoint(f[i], position, normals[i])) return TW_NO_RANGE_ON_FACE;
  double c[3];
  TWCrossProductXYZ(c, normals[0], normals[1]);
  const double length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  // Tested before the sign, which means nothing for a cross product near zero. Opposed normals
  // have a near-zero product too, so they also come out as smooth.
  if (length <= tw::kParallelTolerance)
    *kind = TWConvexitySmooth;
  else
    *kind = (c[0] * tangent[0] + c[1] * tangent[1] + c[2] * tangent[2]) < 0 ? TWConvexityConcave : TWConvexityConvex;
  return 0;
}

// Returns the character count: 38 without a prefix, so the buffer needs 39 bytes plus the prefix's
// length. The first three groups are read in the machine's byte order: on a little-endian one,
// leading bytes 01 02 03 04 print as 04030201.
int TWFormatGuidText(const uint8_t id[16], const char *prefix, char *buffer) {
  uint32_t a;
  uint16_t b, c;
  std::memcpy(&a, id, 4);
  std::memcpy(&b, id + 4, 2);
  std::memcpy(&c, id + 6, 2);
  const uint8_t *d = id + 8;
  if (prefix)
    return std::sprintf(buffer, "%s{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", prefix, a, b, c, d[0], d[1],
                        d[2], d[3], d[4], d[5], d[6], d[7]);
  return std::sprintf(buffer, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", a, b, c, d[0], d[1], d[2], d[3],
                      d[4], d[5], d[6], d[7]);
}

// Expects the opening brace at index 0, so text written with a prefix must have it removed first.
// The last digit sits at index 36, hence the minimum of 37; the closing brace is not needed. Null
// or shorter text leaves the id untouched, and a group that does not read as hex becomes zero.
void TWParseGuidText(const char *text, uint8_t id[16]) {
  if (!text || std::strlen(text) < 37) return;
  unsigned a = 0, b = 0, c = 0, d[8] = {};
  std::sscanf(text + 1, "%08x", &a);
  std::sscanf(text + 10, "%04x", &b);
  std::sscanf(text + 15, "%04x", &c);
  // Offsets of the two-digit pairs; the step from 22 to 25 passes over the last dash.
  const int at[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) std::sscanf(text + at[i], "%02x", &d[i]);
  const uint32_t a32 = a;
  const uint16_t b16 = static_cast<uint16_t>(b), c16 = static_cast<uint16_t>(c);
  std::memcpy(id, &a32, 4);
  std::memcpy(id + 4, &b16, 2);
  std::memcpy(id + 6, &c16, 2);
  for (int i = 0; i < 8; ++i) id[8 + i] = static_cast<uint8_t>(d[i]);
}

int TWIsInRange(unsigned low, unsigned value, unsigned high) { return low <= value && value <= high ? 1 : 0; }

int TWIsListedCode(int code) {
  static const int ranges[][2] = {{126, 150},   {240, 241},   {251, 251},   {270, 275},   {291, 293},
                                  {370, 375},   {431, 435},   {575, 600},   {751, 800},   {814, 814},
                                  {840, 858},   {885, 900},   {980, 1000},  {2170, 2175}, {2301, 2301},
                                  {2390, 2399}, {2620, 2639}, {2789, 2799}, {3008, 3009}, {3201, 3249},
                                  {3501, 3515}, {3581, 3620}, {4110, 4121}, {4410, 4419}, {5181, 5200},
                                  {5209, 5210}};
  // Both ends count, so 150 is listed and 151 is not. A negative code turns into a huge unsigned
  // value, above the last range.
  for (const auto &r : ranges)
    if (TWIsInRange(static_cast<unsigned>(r[0]), static_cast<unsigned>(code), static_cast<unsigned>(r[1]))) return 1;
  return 0;
}

// Here 1 means no match, the reverse of TWIsListedCode. The codes written are themselves in that
// function's list, while the ones taken in are not.
int TWMapListedCode(int code, int *out) {
  if (code < 3150 || code > 3164) return 1;
  *out = code + 51;
  return 0;
}

void TWSetModuleFlag(bool on) { moduleFlag = on; }
bool TWGetModuleFlag() { return moduleFlag; }

// The list must hold a face once the switch is on. With the switch off, the name is left as it
// was.
int TWSaveFirstFaceAsSheet(const TAG_LIST &faces, int /*unused*/, int /*unused*/, TWWideString *name) {
  if (!TWGetDebugSwitchValue(SWITCH_SAVE_TEMP_FILES)) return 0;
  TWWideString local("FaceBody");
  if (name) TWWideString_assign_narrow(name, "FaceBody");
  char base[260] = {};
  TWGetProblemReportBasePath(name ? name : &local, base, sizeof base);
  const int face = faces[0];
  QZ_tag_t sheet = 0;
  // A face that yields no sheet leaves nothing to delete, and this debugging aid then answers 0
  // instead of the kernel's code.
  if (QZ_FACE_make_sheet_body(1, &face, &sheet) != 0) return 0;
  TWTransmitReportBodies(1, &sheet, base, false);
  return QZ_ENTITY_delete(1, &sheet);
}
