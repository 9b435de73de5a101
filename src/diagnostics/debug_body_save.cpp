/*
 * Gives diagnostic output about kernel bodies and assemblies: transmit files, display names and a
 * text table of counts. Saves are gated by a debug switch and go through one routine, so the named
 * wrappers differ only in the switch they pass and whether they return the answer. Display names
 * come from an attribute when the entity has one, otherwise from topology counts or from a walk
 * over assembly instances. The statistics writer gathers its counts before it prints the table, so
 * a failed count query leaves the caller's file untouched. No state is kept between calls.
 */
#include "diagnostics/debug_body_save.h"

#include <qz/qz.h>

#include <cstdio>

#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "base/common.h"
#include "base/debug_switches.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/wide_string.h"
#include "diagnostics/body_check.h"
#include "diagnostics/kernel_call_names.h"
#include "diagnostics/report_files.h"
#include "os/os.h"

// Returns 1 both for a finished save and for a switch that is off, so the answer cannot tell a
// caller whether a file exists. An empty cleaned name or a path that cannot be built gives 0
// before the kernel is called.
int TWSaveBodyIfDebugSwitch(int body, int switchId, const char *name) {
  if (TWGetDebugSwitchValue(switchId) == 0) return 1;
  // The name becomes one file inside the private temporary folder, whatever it holds.
  const std::string safe = TWMakeSafeDebugFileName(name ? name : "body", kTWOsMaxTempFileNameLength);
  char key[260];
  if (safe.empty() || !TWBuildTempPath(safe.c_str(), key, sizeof key)) return 0;
  QZ_PART_transmit_o_t options;
  // The defaults must be filled in before the three assignments below, which override single
  // fields; in the other order the defaults could replace them.
  TWInitReportTransmitOptions(&options);
  options.transmit_user_fields = QZ_LOGICAL_true;
  options.transmit_version = 0;
  options.transmit_nmnl_geom = QZ_LOGICAL_false;
  return QZ_PART_transmit(1, &body, key, &options) == 0 ? 1 : 0;
}

void TW_BODY_save_to_file(int body, const char *name) {
  (void)TWSaveBodyIfDebugSwitch(body, 3, name);  // a debug save never changes the caller's answer
}

int TW_BODY_save_atp_input_file(int body, const char *name) { return TWSaveBodyIfDebugSwitch(body, 5, name); }

int TW_TAG_LIST_save_to_file(TAG_LIST * /*bodies*/, const char * /*name*/) {
  return 1;
}

void TWGetBodyEntityCounts(int body, int *type, int *faces, int *edges, int *vertices) {
  // Each answer is written only when its query succeeds; otherwise the caller's value stays.
  auto count = [body](QZ_error_t (*ask)(QZ_tag_t, int *, QZ_tag_t **), int *out) {
    // The count goes into a local first, so a failing query cannot leave a half-made answer in the
    // caller's variable. The null array argument means only the number is asked for, with no tag
    // list to free. A null out skips the query altogether.
    int n = 0;
    if (out && ask(body, &n, nullptr) == QZ_ERROR_no_errors) *out = n;
  };
  int bodyType = 0;
  if (type && QZ_BODY_ask_type(body, &bodyType) == QZ_ERROR_no_errors) *type = bodyType;
  count(QZ_BODY_ask_faces, faces);
  count(QZ_BODY_ask_edges, edges);
  count(QZ_BODY_ask_vertices, vertices);
}

// Tries the name attribute first for an entity of any class, then the body form, and treats
// whatever is left as an assembly. On 0 the text in name is not to be used, since the body branch
// may already have put "Body_" there.
int TWGetBodyDisplayName(int entity, TWWideString *name) {
  QZ_tag_t def = 0, attrib = 0;
  if (QZ_ATTDEF_find("RMB/ZIRA_NAME", &def) == 0 && def != 0 && QZ_ENTITY_ask_first_attrib(entity, def, &attrib) == 0 &&
      attrib != 0) {
    TWKernelArray<char> text;
    // Once the attribute is found there is no falling back to counts: an unreadable string ends
    // with 0, while a null string gives an empty name and 1.
    if (QZ_ATTRIB_ask_string(attrib, 0, text.out()) != 0) return 0;
    TWWideString_assign_narrow(name, text ? text.get() : "");
    return 1;
  }
  QZ_class_t klass = 0;
  if (QZ_ENTITY_ask_class(entity, &klass) == 0 && klass == QZ_CLASS_body) {
    TWWideString_assign_narrow(name, "Body_");
    int type = 0, faces = 0, edges = 0, vertices = 0;
    TWGetBodyEntityCounts(entity, nullptr, &faces, &edges, &vertices);
    // The type is asked here and not through TWGetBodyEntityCounts because that function hides
    // kernel errors, and a failure here must return 0. The other counts keep their initial 0 when
    // their query fails. A cube with 6 faces, 12 edges and 8 vertices gets a name ending in
    // "_Faces6_Edges12_Vertices8".
    if (QZ_BODY_ask_type(entity, &type) != 0) return 0;
    TWWideString counts;
    TWWideString_format(&counts, u"BodyType%d_Faces%d_Edges%d_Vertices%d", type, faces, edges, vertices);
    TWWideString_append_string(name, &counts);
    return 1;
  }
  int parts = 0, instances = 0;
  if (TWCountAssemblyPartsAndInstances(entity, &parts, &instances) != 0) return 0;
  TWWideString counts;
  TWWideString_format(&counts, u"Parts%d_Instances%d", parts, instances);
  // This branch appends without assigning first, so text the caller already put in name stays in
  // front of the counts.
  TWWideString_append_string(name, &counts);
  return 1;
}

// Walks depth first and adds to the lists as it goes, so after an error they keep what was found
// up to then. Both lists must be non-null; visits may be null. A sub-assembly is itself added as a
// part before its own contents.
int TWCollectAssemblyParts(int assembly, TAG_LIST *parts, TAG_LIST *instances, int *visits, bool recurse) {
  // Counted before the query, so an assembly whose instances cannot be read is counted too. A
  // sub-assembly instanced twice is walked twice: with recursion, a top assembly holding two
  // instances of one flat sub-assembly gives 3 visits.
  if (visits) ++*visits;
  int n = 0;
  TWKernelArray<QZ_tag_t> all;
  const int err = QZ_ASSEMBLY_ask_instances(assembly, &n, all.out());
  if (err) return err;
  for (int i = 0; i < n; ++i) {
    QZ_INSTANCE_sf_t sf{};
    // An instance that cannot be read is skipped and the walk goes on, whereas a failure to list
    // an assembly's instances, at any depth, ends the whole walk with that error.
    if (QZ_INSTANCE_ask(all[i], &sf) != 0) continue;
    parts->add(sf.part);
    instances->add(all[i]);
    QZ_class_t klass = 0;
    if (recurse && QZ_ENTITY_ask_class(sf.part, &klass) == 0 && klass == QZ_CLASS_assembly) {
      const int inner = TWCollectAssemblyParts(sf.part, parts, instances, visits, recurse);
      if (inner) return inner;
    }
  }
  return 0;
}

int TWCountAssemblyPartsAndInstances(int assembly, int *parts, int *instances) {
  TAG_LIST p, i;
  int visits = 0;
  // Without recursion a sub-assembly counts as one part, and its contents are not looked at. On an
  // error both outputs keep the caller's values.
  const int err = TWCollectAssemblyParts(assembly, &p, &i, &visits, false);
  if (err) return err;
  if (parts) *parts = p.valid_count();
  if (instances) *instances = i.valid_count();
  return 0;
}

namespace {

// Distinct geometry counted by kernel class.
struct ClassCounts {
  // Tags already seen, so geometry shared by several faces or edges is counted once. Three faces
  // on surfaces 10, 10 and 12, all planes, give 2 surfaces and 2 planes.
  std::set<int> tags;
  std::map<int, int> byClass;
  // False for a class the report has no line for.
  bool Add(int tag, std::initializer_list<int> known) {
    // A repeated tag answers true without another class query. That is sound because the caller
    // gives up at the first false, so a tag seen before was accepted then.
    if (!tags.insert(tag).second) return true;
    QZ_class_t klass = 0;
    if (QZ_ENTITY_ask_class(tag, &klass) != 0) return false;
    for (int k : known)
      if (k == klass) {
        ++byClass[klass];
        return true;
      }
    return false;
  }
  // Looks up with find so that asking for a class that never occurred gives 0 and adds no entry to
  // the map.
  int operator[](int klass) const {
    auto it = byClass.find(klass);
    return it == byClass.end() ? 0 : it->second;
  }
};

}  // namespace

int TWDumpBodyStatistics(int body, FILE *file, int check) {
  // The file stays open and belongs to the caller on every return.
  if (!body || !file) return 0;
  double precision = 0.0;
  if (QZ_SESSION_ask_precision(&precision) != 0) return 0;
  TAG_LIST regions, shells, faces, loops, edges, vertices, fins;
  // A count that cannot be read makes no report; the caller learns that nothing was written.
  for (auto [klass, list] : {std::pair{QZ_CLASS_region, &regions}, std::pair{QZ_CLASS_shell, &shells},
                             std::pair{QZ_CLASS_face, &faces}, std::pair{QZ_CLASS_loop, &loops},
                             std::pair{QZ_CLASS_edge, &edges}, std::pair{QZ_CLASS_vertex, &vertices},
                             std::pair{QZ_CLASS_fin, &fins}})
    if (!query_topology(body, klass, list)) return 0;

  ClassCounts surfaces, curves;
  std::set<int> points;
  // Each class in these two lists needs its own row in the table below. That keeps the per-class
  // rows adding up to the distinct total; a class added here alone would be counted in the total
  // but shown nowhere.
  const std::initializer_list<int> surfaceClasses = {QZ_CLASS_plane, QZ_CLASS_cyl,    QZ_CLASS_cone,  QZ_CLASS_sphere,  QZ_CLASS_torus,
                               QZ_CLASS_bsurf, QZ_CLASS_offset, QZ_CLASS_swept, QZ_CLASS_spun, QZ_CLASS_blendsf,
                               QZ_CLASS_fsurf};
  const std::initializer_list<int> curveClasses = {QZ_CLASS_line,    QZ_CLASS_circle,       QZ_CLASS_ellipse, QZ_CLASS_bcurve, QZ_CLASS_icurve,
                             QZ_CLASS_fcurve,  QZ_CLASS_spcurve,      QZ_CLASS_offset_curve, QZ_CLASS_trcurve};
  for (int i = 0; i < faces.count(); ++i) {
    QZ_tag_t surf = 0;
    // The walk goes by position over the whole list, so zero tags are stepped over here and in the
    // two loops that follow.
    if (!faces[i]) continue;
    if (QZ_FACE_ask_surf(faces[i], &surf) != 0 || !surf || !surfaces.Add(surf, surfaceClasses)) return 0;
  }
  for (int i = 0; i < edges.count(); ++i) {
    QZ_tag_t curve = 0;
    if (!edges[i]) continue;
    if (QZ_EDGE_ask_curve(edges[i], &curve) != 0) return 0;
    // This kernel gives every edge a curve and has no separate fin curves, so an edge without
    // one cannot be a sound tolerant edge.
    if (!curve || !curves.Add(curve, curveClasses)) return 0;
  }
  for (int i = 0; i < vertices.count(); ++i) {
    QZ_tag_t point = 0;
    if (vertices[i] && QZ_VERTEX_ask_point(vertices[i], &point) == 0 && point) points.insert(point);
  }

  int faults = 0;
  if (check == 1) {
    const int result = TWCheckBodyDefault(body, 1);
    // Faults found by the check are a normal outcome and go into the closing line. Any other
    // nonzero result means the check itself did not complete, so its code is written in place of
    // the table and the answer is 0.
    if (result != 0 && result != TW_BODY_CHECK_FAULTS) {
      std::fprintf(file, "QZ_BODY_check returned %d", result);
      return 0;
    }
    faults = result == TW_BODY_CHECK_FAULTS;
  }
  const int edgeCount = edges.valid_count(), vertexCount = vertices.valid_count();
  // Every edge that passed the walk above is exact.
  const int tolerantEdges = 0, tolerantVertexCount = 0;
  const std::pair<int, const char *> lines[] = {
      {regions.valid_count(), "regions"},
      {shells.valid_count(), "shells"},
      {faces.valid_count(), "faces"},
      {loops.valid_count(), "loops"},
      {fins.valid_count(), "fins"},
      {edgeCount - tolerantEdges, "edges (exact)"},
      {tolerantEdges, "edges (tolerant)"},
      {vertexCount - tolerantVertexCount, "vertices (exact)"},
      {tolerantVertexCount, "vertices (tolerant)"},
      {static_cast<int>(surfaces.tags.size()), "surfaces"},
      {surfaces[QZ_CLASS_plane], "planes"},
      {surfaces[QZ_CLASS_cyl], "cylinders"},
      {surfaces[QZ_CLASS_cone], "cones"},
      {surfaces[QZ_CLASS_sphere], "spheres"},
      {surfaces[QZ_CLASS_torus], "torii"},
      {surfaces[QZ_CLASS_bsurf], "bsurfs"},
      {surfaces[QZ_CLASS_offset], "offsets"},
      {surfaces[QZ_CLASS_fsurf], "fsurfs"},
      {surfaces[QZ_CLASS_swept], "swepts"},
      {surfaces[QZ_CLASS_spun], "spuns"},
      {surfaces[QZ_CLASS_blendsf], "blendsfs"},
      {static_cast<int>(curves.tags.size()), "curves"},
      {curves[QZ_CLASS_line], "lines"},
      {curves[QZ_CLASS_circle], "circles"},
      {curves[QZ_CLASS_ellipse], "ellipses"},
      {curves[QZ_CLASS_bcurve], "bcurves"},
      {curves[QZ_CLASS_icurve], "icurves"},
      {curves[QZ_CLASS_fcurve], "fcurves"},
      {curves[QZ_CLASS_spcurve], "spcurves"},
      {curves[QZ_CLASS_trcurve], "trcurves"},
      {curves[QZ_CLASS_offset_curve], "cpcurves"},
      {static_cast<int>(points.size()), "points"},
  };
  for (const auto &[count, label] : lines) std::fprintf(file, "%-5d %s\n", count, label);
  std::fprintf(file, faults ? "body fails checks\n" : "body passes checks\n");
  return 1;
}
