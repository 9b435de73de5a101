// Attributes copied from one entity onto another, as new attributes of the same definitions.
#pragma once

// Copies the entity's attributes onto the other as new attributes of the same definitions, those
// of definitions the other does not carry. 0, or 0x80004005 when an attribute cannot be read or made.
[[nodiscard]] int TWCopyAttributes(int from, int to);

// Copies each field of the attribute onto the other attribute, of the same definition, field by
// field as the definition types them; a field the first leaves empty stays as it is on the other.
// 0, or 0x80004005 when a field cannot be read or written.
[[nodiscard]] int TWCopyAttributeFields(int from, int to);
