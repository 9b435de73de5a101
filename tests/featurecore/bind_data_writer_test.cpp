// The word writer of bind data: little-endian words at a running index.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "featurecore/bind_data_writer.h"

namespace bind_data_writer_test {

namespace {

TEST(BindDataWriter, WritesLittleEndianWordsAndAdvances) {
  unsigned char buffer[12];
  std::fill(std::begin(buffer), std::end(buffer), 0xAA);
  int index = 0;
  KrMAppendIntToByteBuffer(buffer, &index, 1);
  KrMAppendIntToByteBuffer(buffer, &index, -1);
  EXPECT_EQ(index, 8);
  const std::vector<unsigned char> written(buffer, buffer + 8);
  EXPECT_EQ(written, (std::vector<unsigned char>{0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  // A word goes at the running index and leaves the bytes before and after it alone.
  index = 6;
  KrMAppendIntToByteBuffer(buffer, &index, 0x12345678);
  EXPECT_EQ(index, 10);
  EXPECT_EQ(std::vector<unsigned char>(buffer + 4, buffer + 12),
            (std::vector<unsigned char>{0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12, 0xAA, 0xAA}));
}

}  // namespace

}  // namespace bind_data_writer_test
