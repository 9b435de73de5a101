/*
 * Serialises integers independently of the host's byte order.
 */
#include "featurecore/bind_data_writer.h"

void KrMAppendIntToByteBuffer(unsigned char *buffer, int *index, std::int32_t value) {
  const auto word = static_cast<std::uint32_t>(value);
  // 0x01020304 becomes 04 03 02 01.
  for (int b = 0; b < 4; ++b) buffer[*index + b] = static_cast<unsigned char>((word >> (8 * b)) & 0xFFu);
  *index += 4;
}
