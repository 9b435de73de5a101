// A table of requests an export must refuse, each run against one part: 900, and the part and the
// session as they were (the part's volume, its topology by tag and every attribute on it, and no
// new entity alive).
#pragma once

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model_snapshot.h"

namespace refusals {

struct Row {
  std::string name;
  std::function<int32_t()> call;
};

inline void ExpectRefused(QZ_tag_t body, const std::vector<Row> &rows) {
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    const snap::Part before = snap::Take(body);
    const QZ_tag_t since = snap::HighestTag();
    EXPECT_EQ(r.call(), 900);
    EXPECT_EQ(snap::Diff(before, snap::Take(body)), "");
    EXPECT_EQ(snap::AliveSince(since), std::vector<QZ_tag_t>{});
  }
}

}  // namespace refusals
