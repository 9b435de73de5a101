/*
 * Writes bodies to temporary transmit files for debugging and builds readable names for them. Both
 * single-body save functions go through one shared routine and differ only in the switch number
 * they pass; that switch is read before the name, path or kernel is touched. The naming and
 * counting functions depend on no switch and only query the kernel.
 */
#include "core/debug_body_save.h"

#include <qz/qz.h>

#include <string>

#include "core/debug_switches.h"
#include "core/kernel_call_names.h"
#include "core/problem_report.h"
#include "core/wide_string.h"
#include "os/os.h"

// Returns 1 when the switch is off as well as after a completed save; 0 means a requested save
// failed on its file name, path or transmit call.
int TWSaveBodyIfDebugSwitch(int body, int switchId, const char *name) {
  if (TWGetDebugSwitchValue(switchId) == 0) return 1;
  // The name becomes one file inside the private temporary folder, whatever it holds.
  const std::string safe = TWMakeSafeDebugFileName(name ? name : "body", kTWOsMaxTempFileNameLength);
  char key[260];
  if (safe.empty() || !TWBuildTempPath(safe.c_str(), key, sizeof key)) return 0;
  QZ_PART_transmit_o_t options;
  TWInitReportTransmitOptions(&options);
  options.transmit_user_fields = QZ_LOGICAL_true;
  options.transmit_version = 0;
  options.transmit_nmnl_geom = QZ_LOGICAL_false;
  return QZ_PART_transmit(1, &body, key, &options) == 0 ? 1 : 0;
}

int TW_BODY_save_to_file(int body, const char *name) { return TWSaveBodyIfDebugSwitch(body, 3, name); }

int TW_BODY_save_atp_input_file(int body, const char *name) { return TWSaveBodyIfDebugSwitch(body, 5, name); }

int TW_TAG_LIST_save_to_file(TAG_LIST *bodies, const char *name) {
  (void)bodies;
  (void)name;
  return 1;
}

// A null output pointer skips its query. The null array arguments ask for counts without the
// entity lists.
void TWGetBodyEntityCounts(int body, int *type, int *faces, int *edges, int *vertices) {
  if (type) QZ_BODY_ask_type(body, type);
  if (faces) QZ_BODY_ask_faces(body, faces, nullptr);
  if (edges) QZ_BODY_ask_edges(body, edges, nullptr);
  if (vertices) QZ_BODY_ask_vertices(body, vertices, nullptr);
}

// A stored name wins, even an empty one. Otherwise a plain block's label ends in
// Faces6_Edges12_Vertices8, after its type number.
int TWGetBodyDisplayName(int entity, TWWideString *name) {
  QZ_tag_t def = 0, attrib = 0;
  if (QZ_ATTDEF_find("RMB/ZIRA_NAME", &def) == 0 && def != 0 && QZ_ENTITY_ask_first_attrib(entity, def, &attrib) == 0 &&
      attrib != 0) {
    char *text = nullptr;
    // A name attribute that cannot be read ends in 0, with no fallback to the counts.
    if (QZ_ATTRIB_ask_string(attrib, 0, &text) != 0) return 0;
    TWWideString_assign_narrow(name, text ? text : "");
    QZ_MEMORY_free(text);
    return 1;
  }
  QZ_class_t klass = 0;
  if (QZ_ENTITY_ask_class(entity, &klass) == 0 && klass == QZ_CLASS_body) {
    TWWideString_assign_narrow(name, "Body_");
    int type = 0, faces = 0, edges = 0, vertices = 0;
    QZ_BODY_ask_faces(entity, &faces, nullptr);
    QZ_BODY_ask_edges(entity, &edges, nullptr);
    QZ_BODY_ask_vertices(entity, &vertices, nullptr);
    if (QZ_BODY_ask_type(entity, &type) != 0) return 0;
    TWWideString counts;
    TWWideString_format(&counts, u"BodyType%d_Faces%d_Edges%d_Vertices%d", type, faces, edges, vertices);
    TWWideString_append_string(name, &counts);
    return 1;
  }
  // Assemblies are not modelled by this kernel.
  return 0;
}
