/*
 * Converts text between UTF-16 and UTF-8 and manages length-prefixed UTF-16 strings. Each
 * conversion uses one loop both to measure and to write: a character is decoded to a code point,
 * its output length is added up, and it is stored only when an output size was given. A caller can
 * therefore measure with size 0, allocate and call again with the same input. A system string
 * points just past its length prefix, so it must be released by the function here and not by a
 * plain free.
 */
#include "os/os.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool KnownCodePage(unsigned code_page) {
  return code_page == kTWOsCodePageDefault || code_page == kTWOsCodePageUtf8;
}

// Number of input units: `count`, or up to and including the terminator when count is -1.
template <typename T>
int InputCount(const T *text, int count) {
  if (count >= 0) return count;
  int n = 0;
  while (text[n] != 0) ++n;
  // The terminator counts as input, so "abc" gives 4 and the converted text comes out terminated.
  // With an explicit count the output has a terminator only if the input units include one.
  return n + 1;
}

int Utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

void PutUtf8(char32_t c, char *out) {
  switch (Utf8Length(c)) {
    case 1: out[0] = static_cast<char>(c); break;
    case 2:
      // U+00E9 gives 0xC0 | 0x03 = 0xC3, then 0x80 | 0x29 = 0xA9.
      out[0] = static_cast<char>(0xC0 | (c >> 6));
      out[1] = static_cast<char>(0x80 | (c & 0x3F));
      break;
    case 3:
      out[0] = static_cast<char>(0xE0 | (c >> 12));
      out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out[2] = static_cast<char>(0x80 | (c & 0x3F));
      break;
    default:
      out[0] = static_cast<char>(0xF0 | (c >> 18));
      out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out[3] = static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one UTF-8 character of at most `avail` bytes; sets *used. Malformed, overlong and
// surrogate encodings give U+FFFD over one byte so decoding always moves on.
char32_t DecodeUtf8(const unsigned char *s, int avail, int *used) {
  const unsigned char b = s[0];
  *used = 1;
  if (b < 0x80) return b;
  int extra;
  char32_t c, min;
  // C0 and C1 could only begin overlong forms, so two-byte leads start at C2. min is the smallest
  // code point that needs this many bytes.
  if (b >= 0xC2 && b <= 0xDF) { extra = 1; c = b & 0x1F; min = 0x80; }
  else if (b >= 0xE0 && b <= 0xEF) { extra = 2; c = b & 0x0F; min = 0x800; }
  else if (b >= 0xF0 && b <= 0xF4) { extra = 3; c = b & 0x07; min = 0x10000; }
  else return kReplacement;
  // Stops before reading past the input: a three-byte lead has extra 2, so with avail 2 it is one
  // byte short.
  if (extra >= avail) return kReplacement;
  for (int i = 1; i <= extra; ++i) {
    if ((s[i] & 0xC0) != 0x80) return kReplacement;
    c = (c << 6) | (s[i] & 0x3F);
  }
  // The lead byte cannot rule these out: E0 80 80 decodes to 0, below 0x800, and ED A0 80 to the
  // surrogate D800.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kReplacement;
  *used = extra + 1;
  return c;
}

}  // namespace

int TWOsWideToNarrow(unsigned code_page, const char16_t *text, int count, char *out, int out_size) {
  if (!text || !KnownCodePage(code_page) || count < -1 || out_size < 0) return 0;
  if (out_size > 0 && !out) return 0;
  const int n = InputCount(text, count);
  int written = 0;
  for (int i = 0; i < n; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600; the extra increment then skips the low
      // half.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    const int len = Utf8Length(c);
    if (out_size > 0) {
      // A character is written whole or not at all. On overflow the result is 0, though earlier
      // characters are already in out.
      if (written + len > out_size) return 0;
      PutUtf8(c, out + written);
    }
    written += len;
  }
  return written;
}

int TWOsNarrowToWide(unsigned code_page, const char *text, int count, char16_t *out, int out_size) {
  if (!text || !KnownCodePage(code_page) || count < -1 || out_size < 0) return 0;
  if (out_size > 0 && !out) return 0;
  const int n = InputCount(text, count);
  const auto *s = reinterpret_cast<const unsigned char *>(text);
  int written = 0;
  for (int i = 0; i < n;) {
    int used = 1;
    const char32_t c = DecodeUtf8(s + i, n - i, &used);
    // used is at least 1, so the loop ends on malformed input too.
    i += used;
    const int len = c >= 0x10000 ? 2 : 1;
    if (out_size > 0) {
      if (written + len > out_size) return 0;
      if (len == 2) {
        // For U+1F600 the remainder is 0xF600: its upper bits 0x3D give D83D and its lower ten
        // bits 0x200 give DE00.
        out[written] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        out[written + 1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        out[written] = static_cast<char16_t>(c);
      }
    }
    written += len;
  }
  return written;
}

const char *TWOsNextNarrowChar(const char *p) {
  if (!p || *p == 0) return p;
  // The look-ahead stops at the terminator, so the decoder cannot read beyond it.
  int avail = 1;
  while (avail < 4 && p[avail] != 0) ++avail;
  int used = 1;
  DecodeUtf8(reinterpret_cast<const unsigned char *>(p), avail, &used);
  return p + used;
}

// The length sits in the 4 bytes in front of the text, as system strings keep it.
TWOsSysString TWOsSysAllocStringLen(const char16_t *text, uint32_t length) {
  // Keeps the byte count within the 32-bit prefix: at most 2147483643 characters, or 4294967286
  // bytes.
  if (length > (UINT32_MAX - 8) / 2) return nullptr;
  auto *block = static_cast<uint32_t *>(std::malloc(sizeof(uint32_t) + 2 * (std::size_t)length + 2));
  if (!block) return nullptr;
  // The prefix counts bytes without the terminator, so three characters store 6.
  block[0] = length * 2;
  auto *s = reinterpret_cast<char16_t *>(block + 1);
  if (text) std::memcpy(s, text, 2 * (std::size_t)length);
  else std::memset(s, 0, 2 * (std::size_t)length);
  s[length] = 0;
  return s;
}

TWOsSysString TWOsSysAllocString(const char16_t *text) {
  uint32_t n = 0;
  if (text) while (text[n] != 0) ++n;
  return TWOsSysAllocStringLen(text, n);
}

uint32_t TWOsSysStringLength(TWOsSysString s) {
  // Reading the prefix instead of scanning also counts zeros inside the text.
  return s ? reinterpret_cast<const uint32_t *>(s)[-1] / 2 : 0;
}

void TWOsSysFreeString(TWOsSysString s) {
  // malloc returned the address of the prefix, so that is what free must get.
  if (s) std::free(reinterpret_cast<uint32_t *>(s) - 1);
}
