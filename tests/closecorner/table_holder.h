// A holder of the host's moniker table for the close-corner naming tests: it gives its token to
// the names it files.
#pragma once

#include <gtest/gtest.h>
#include <qz/qz.h>

#include "moniker/moniker_table.h"

// Gives the holder a moniker table {4, token}.
inline void GiveTable(QZ_tag_t holder, int token) {
  QZ_tag_t attribute = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(holder, KrMMonikerTableGetAttribDef(), &attribute), 0);
  const int table[2] = {4, token};
  ASSERT_EQ(QZ_ATTRIB_set_ints(attribute, 0, 2, table), 0);
}

inline bool HasTable(QZ_tag_t holder) {
  int value = 0;
  return KrMGetMonikerTableAttribute(holder, &value, nullptr) == 0;
}
