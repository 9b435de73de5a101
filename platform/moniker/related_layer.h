// The entities that belong with a sheet-metal face or edge: on its own layer the faces that carry
// its sheet-metal id, and for an edge between two sheet faces the edges the same two faces'
// counterparts share on each layer.
#pragma once

class TAG_LIST;

// Appends the faces of the entity's body that carry the entity's sheet-metal id (the entity's
// pieces on its layer). 0, or a negative status when the entity has no id or a query fails.
int TWSMGetRelatedLayerEntities(int entity, TAG_LIST *entities);
// For an edge between two faces with sheet-metal ids: the edges between faces of those two ids
// on the edge's layer (the edge among them) and between the faces of their other-layer ids. 0,
// or a negative status.
int TWSMGetAllRelatedLayerEdges(int edge, TAG_LIST *sameLayer, TAG_LIST *otherLayer);
