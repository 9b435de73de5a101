// The moniker-table attribute: two integers {entity, token} with which the host names the
// profile entities a feature is built from; bind data carries the token on to the new faces.
#pragma once

// The definition, made on first use; 0 when it cannot be had.
int KrMMonikerTableGetAttribDef();
// 0 with the token (second integer) in *value and the first integer in *first (optional) when
// the entity carries the attribute; 1 when it carries none; 0x80004005 on a kernel failure or a
// missing definition.
int KrMGetMonikerTableAttribute(int entity, int *value, int *first);
// Deletes the entity's moniker-table and mark attributes; 0, or 0x80004005 when a definition is
// missing.
int TWSMDeleteMonikerTableAndMarkAttributes(int entity);

// The temporary surface-data attribute of a loft section's vertices: two integers {edge, role}
// telling which section edge leaves (4) or arrives at (5) the vertex, read by the naming of the
// surfaces lofted or swept from the section. The definition, made on first use; 0 when it
// cannot be had.
int TWGetTempSurfDataAttdef();
