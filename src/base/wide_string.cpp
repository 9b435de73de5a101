#include "base/wide_string.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>

namespace {

// Every empty string points at this text; written with 0 again on every reset.
char16_t g_empty_text[1];
// The narrow copy of an empty string, and the fallback when memory for a copy is short.
char g_empty_narrow[1];

// Longest text whose byte size still fits a signed 32-bit count.
constexpr int64_t kMaxLength = 0x3FFFFFFE;
constexpr char16_t kDigits[] = u"1234567890";
constexpr char16_t kWildcardSpecials[] = u"*?#[\\";

int Len16(const char16_t *t) {
  if (!t) return 0;
  int n = 0;
  while (t[n] != 0) ++n;
  return n;
}

bool Contains(const char16_t *set, int n, char16_t c) {
  for (int i = 0; i < n; ++i)
    if (set[i] == c) return true;
  return false;
}

bool InRange(const void *begin, std::size_t bytes, const void *p) {
  const auto b = reinterpret_cast<uintptr_t>(begin), x = reinterpret_cast<uintptr_t>(p);
  return begin && p && x >= b && x < b + bytes;
}

void MakeEmpty(TWWideString *s) {
  g_empty_text[0] = 0;
  s->text = g_empty_text;
  s->narrow = nullptr;
  s->system_string = nullptr;
  s->length = 0;
  s->capacity = 0;
}

void FreeText(TWWideString *s) {
  if (s->text && s->text != g_empty_text && s->text != s->fixed_buffer) std::free(s->text);
}

void FreeNarrow(char *narrow) {
  if (narrow && narrow != g_empty_narrow) std::free(narrow);
}

void BecomeEmpty(TWWideString *s) {
  TWWideString_release(s);
  MakeEmpty(s);
}

// Ensures room for `needed` characters: always through the growth step when `always`, else
// only when the capacity is short. False (and the string empty) when memory cannot be had.
bool Grow(TWWideString *s, int64_t needed, bool always) {
  if (needed > kMaxLength) {
    BecomeEmpty(s);
    return false;
  }
  // The capacity test below is the answer.
  if (always || s->capacity < needed) (void)TWWideString_reserve(s, static_cast<int>(needed));
  return s->capacity >= needed;
}

// A heap copy of `n` characters when they lie in the string's own buffer, which growth may free.
char16_t *DupIfOwn(const TWWideString *s, const char16_t *src, int n) {
  if (n <= 0 || !InRange(s->text, 2 * (std::size_t)s->capacity + 2, src)) return nullptr;
  auto *dup = static_cast<char16_t *>(std::malloc(2 * (std::size_t)n));
  if (dup) std::memcpy(dup, src, 2 * (std::size_t)n);
  return dup;
}

// Replaces the text by n characters of src. The system string is detached first so that a
// source inside it survives until the copy is made.
void Store(TWWideString *s, const char16_t *src, int n, int64_t total, bool always) {
  char16_t *dup = DupIfOwn(s, src, n);
  if (n > 0 && !dup && InRange(s->text, 2 * (std::size_t)s->capacity + 2, src)) {
    BecomeEmpty(s);
    return;
  }
  if (dup) src = dup;
  TWOsSysString sys = s->system_string;
  s->system_string = nullptr;
  TWWideString_drop_caches(s);
  if (Grow(s, total > n ? total : n, always)) {
    if (n > 0) std::memmove(s->text, src, 2 * (std::size_t)n);
    s->text[n] = 0;
    s->length = n;
  }
  TWOsSysFreeString(sys);
  std::free(dup);
}

void StoreOrEmpty(TWWideString *s, const char16_t *src, int n) {
  if (n <= 0) BecomeEmpty(s);
  else Store(s, src, n, n, false);
}

void AppendUnits(TWWideString *s, const char16_t *src, int n) {
  if (n <= 0) return;
  char16_t *dup = DupIfOwn(s, src, n);
  if (!dup && InRange(s->text, 2 * (std::size_t)s->capacity + 2, src)) {
    BecomeEmpty(s);
    return;
  }
  if (dup) src = dup;
  TWWideString_drop_caches(s);
  if (Grow(s, (int64_t)s->length + n, false)) {
    std::memcpy(s->text + s->length, src, 2 * (std::size_t)n);
    s->length += n;
    s->text[s->length] = 0;
  }
  std::free(dup);
}

// Builds own text + pieces in one exact allocation, then installs the result (in the fixed
// buffer when it fits). Sources stay valid while the result is built apart.
template <typename Piece>
void AppendPieces(TWWideString *s, int n, Piece piece) {
  int64_t total = s->length;
  for (int i = 0; i < n; ++i) {
    const char16_t *p;
    int len;
    piece(i, &p, &len);
    total += len;
  }
  TWWideString built;
  if (total > kMaxLength || !Grow(&built, total, true)) {
    BecomeEmpty(s);
    return;
  }
  std::memcpy(built.text, s->text, 2 * (std::size_t)s->length);
  int at = s->length;
  for (int i = 0; i < n; ++i) {
    const char16_t *p;
    int len;
    piece(i, &p, &len);
    if (len > 0) std::memcpy(built.text + at, p, 2 * (std::size_t)len);
    at += len;
  }
  built.text[at] = 0;
  TWWideString_drop_caches(s);
  FreeText(s);
  if (s->fixed_buffer && s->fixed_buffer_size >= total + 1) {
    std::memcpy(s->fixed_buffer, built.text, 2 * (std::size_t)(at + 1));
    s->text = s->fixed_buffer;
    s->capacity = s->fixed_buffer_size - 1;
  } else {
    s->text = built.text;
    s->capacity = built.capacity;
    built.text = g_empty_text;
  }
  s->length = at;
}

// Converts one narrow character (at most two UTF-8 bytes) to one UTF-16 unit.
bool NarrowCharToWide(const char *nc, unsigned code_page, char16_t *out) {
  if (!nc) return false;
  const auto lead = static_cast<unsigned char>(nc[0]);
  // Only a two-byte lead lets the second byte be read; a single byte may be all there is.
  const int count = (lead >= 0xC2 && lead <= 0xDF) ? 2 : 1;
  char16_t buf[2];
  if (TWOsNarrowToWide(code_page, nc, count, buf, 2) != 1 || buf[0] == 0xFFFD) return false;
  *out = buf[0];
  return true;
}

void MakeNarrow(TWWideString *s, unsigned code_page) {
  s->narrow = g_empty_narrow;
  if (s->length == 0) return;
  const int need = TWOsWideToNarrow(code_page, s->text, -1, nullptr, 0);
  if (need <= 0) return;
  auto *buf = static_cast<char *>(std::malloc(need));
  if (!buf) return;
  if (TWOsWideToNarrow(code_page, s->text, -1, buf, need) != need) {
    std::free(buf);
    return;
  }
  s->narrow = buf;
}

wint_t Lower(char16_t c) { return std::towlower(c); }

bool EqualUnits(const char16_t *a, const char16_t *b, int n, bool ignore_case) {
  for (int i = 0; i < n; ++i) {
    if (ignore_case ? Lower(a[i]) != Lower(b[i]) : a[i] != b[i]) return false;
  }
  return true;
}

// UTF-16 -> wchar_t (code points) for the C runtime's collation; null when memory is short.
wchar_t *ToWchar(const char16_t *t, int n, bool lower) {
  auto *w = static_cast<wchar_t *>(std::malloc(sizeof(wchar_t) * ((std::size_t)n + 1)));
  if (!w) return nullptr;
  int k = 0;
  for (int i = 0; i < n; ++i) {
    char32_t c = t[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (t[i + 1] - 0xDC00);
      ++i;
    }
    w[k++] = static_cast<wchar_t>(lower ? std::towlower(c) : c);
  }
  w[k] = 0;
  return w;
}

int CompareUnits(const char16_t *a, int la, const char16_t *b, int lb, bool ignore_case) {
  const int n = la < lb ? la : lb;
  for (int i = 0; i < n; ++i) {
    const wint_t x = ignore_case ? Lower(a[i]) : a[i], y = ignore_case ? Lower(b[i]) : b[i];
    if (x != y) return x < y ? -1 : 1;
  }
  return la == lb ? 0 : (la < lb ? -1 : 1);
}

int Collate(const char16_t *a, int la, const char16_t *b, int lb, bool nocase) {
  wchar_t *wa = ToWchar(a, la, nocase), *wb = ToWchar(b, lb, nocase);
  const int r = (wa && wb) ? std::wcscoll(wa, wb) : CompareUnits(a, la, b, lb, nocase);
  std::free(wa);
  std::free(wb);
  return r;
}

int CollateStrings(const TWWideString *a, const TWWideString *b, int n, bool nocase) {
  int la = Len16(a->text), lb = Len16(b->text);
  if (n >= 0) {
    if (la > n) la = n;
    if (lb > n) lb = n;
  }
  return Collate(a->text, la, b->text, lb, nocase);
}

int IsAsciiChar(wint_t c) { return c < 0x80; }

}  // namespace

// ---- Construction and destruction -------------------------------------------------------------

TWWideString::TWWideString() { TWWideString_construct(this); }
TWWideString::TWWideString(const TWWideString &other) { TWWideString_construct_copy(this, &other); }
TWWideString::TWWideString(const char16_t *t) { TWWideString_construct_text(this, t, 0, -1); }
TWWideString::TWWideString(const char *t) { TWWideString_construct_narrow(this, t, 0, kTWOsCodePageDefault); }
TWWideString &TWWideString::operator=(const TWWideString &other) {
  TWWideString_assign_string(this, &other);
  return *this;
}
TWWideString::~TWWideString() { TWWideString_destroy(this); }

void TWWideString_construct(TWWideString *s) { TWWideString_init_empty_all(s); }

void TWWideString_construct_copy(TWWideString *s, const TWWideString *other) {
  TWWideString_construct(s);
  if (other && other->length > 0) Store(s, other->text, other->length, other->length, false);
}

void TWWideString_construct_narrow(TWWideString *s, const char *text, int reserve, unsigned code_page) {
  TWWideString_construct(s);
  if (reserve != 0 || (text && *text)) TWWideString_set_narrow(s, text, reserve, code_page);
}

void TWWideString_construct_text(TWWideString *s, const char16_t *text, int reserve, int count) {
  TWWideString_construct(s);
  if (reserve != 0 || (text && *text)) TWWideString_set_text(s, text, reserve, count);
}

void TWWideString_destroy(TWWideString *s) { TWWideString_release(s); }

void TWWideString_delete_object(TWWideString *s, unsigned flags) {
  if (flags & 1u) delete s;
  else TWWideString_release(s);
}

void TWWideString_init_empty(TWWideString *s) { MakeEmpty(s); }

void TWWideString_init_empty_all(TWWideString *s) {
  MakeEmpty(s);
  s->fixed_buffer = nullptr;
  s->fixed_buffer_size = 0;
}

void TWWideString_release(TWWideString *s) {
  FreeText(s);
  FreeNarrow(s->narrow);
  TWOsSysFreeString(s->system_string);
  s->text = nullptr;
  s->narrow = nullptr;
  s->system_string = nullptr;
}

void TWWideString_clear(TWWideString *s) { BecomeEmpty(s); }

void TWWideString_set_fixed_buffer(TWWideString *s, char16_t *buffer, int size) {
  if (size <= 0) buffer = nullptr;
  if (s->text == s->fixed_buffer && s->text && buffer != s->fixed_buffer) {
    // The text lives in the buffer being forgotten: it must move to memory the string owns,
    // or a later growth would free the caller's buffer.
    auto *heap = static_cast<char16_t *>(std::malloc(2 * (std::size_t)s->length + 2));
    if (heap) {
      std::memcpy(heap, s->text, 2 * (std::size_t)s->length + 2);
      s->text = heap;
      s->capacity = s->length;
    } else {
      MakeEmpty(s);
    }
  }
  s->fixed_buffer = buffer;
  s->fixed_buffer_size = buffer ? size : 0;
}

void TWWideString_drop_caches(TWWideString *s) {
  FreeNarrow(s->narrow);
  TWOsSysFreeString(s->system_string);
  s->narrow = nullptr;
  s->system_string = nullptr;
}

// ---- Basic access ------------------------------------------------------------------------------

int TWWideString_length(const TWWideString *s) { return s->length; }
int TWWideString_byte_size(const TWWideString *s) { return 2 * s->length + 2; }
char16_t *TWWideString_end(const TWWideString *s) { return s->text + s->length; }

int TWWideString_char_at(const TWWideString *s, int index, char16_t *out) {
  if (index < 0 || index >= s->length) return 0;
  if (out) *out = s->text[index];
  return 1;
}

int TWWideString_narrow_char_at(const TWWideString *s, int index, char out[2], unsigned code_page) {
  if (index < 0 || index >= s->length || !out) return 0;
  char buf[4];
  const int k = TWOsWideToNarrow(code_page, s->text + index, 1, buf, 4);
  if (k < 1 || k > 2) return 0;
  out[0] = buf[0];
  out[1] = k == 2 ? buf[1] : 0;
  return 1;
}

const char *TWWideString_narrow_c_str(TWWideString *s) {
  if (!s->narrow) MakeNarrow(s, kTWOsCodePageDefault);
  return s->narrow;
}

int TWWideString_required_narrow_length(const TWWideString *s, unsigned code_page) {
  return TWOsWideToNarrow(code_page, s->text, -1, nullptr, 0);
}

int TWWideString_copy_narrow_to(const TWWideString *s, char *buffer, int size, unsigned code_page) {
  if (!buffer || size <= 0) return 0;
  if (s->narrow) {
    const std::size_t n = std::strlen(s->narrow);
    if (n < (std::size_t)size) {
      std::memcpy(buffer, s->narrow, n + 1);
      return 1;
    }
  } else if (TWOsWideToNarrow(code_page, s->text, -1, buffer, size) > 0) {
    return 1;
  }
  buffer[0] = 0;
  return 0;
}

int TWWideString_copy_to(const TWWideString *s, char16_t *buffer, int size_bytes) {
  if (!buffer) return 0;
  if (size_bytes >= 2 * s->length + 2) {
    std::memcpy(buffer, s->text, 2 * (std::size_t)s->length + 2);
    return 1;
  }
  if (size_bytes >= 2) buffer[0] = 0;
  return 0;
}

// ---- Assignment and growth ---------------------------------------------------------------------

int TWWideString_reserve(TWWideString *s, int n) {
  TWWideString_drop_caches(s);
  if (n < s->length) n = s->length;
  char16_t *target;
  if (s->fixed_buffer && (int64_t)s->fixed_buffer_size >= (int64_t)n + 1) {
    target = s->fixed_buffer;
    n = s->fixed_buffer_size - 1;
  } else {
    target = static_cast<char16_t *>(std::malloc(2 * (std::size_t)n + 2));
    if (!target) {
      BecomeEmpty(s);
      return 0;
    }
  }
  if (target != s->text) {
    std::memcpy(target, s->text, 2 * (std::size_t)s->length + 2);
    FreeText(s);
  }
  s->text = target;
  s->capacity = n;
  return n;
}

void TWWideString_assign_string(TWWideString *s, const TWWideString *other) {
  if (other == s) return;
  if (!other || other->length == 0) BecomeEmpty(s);
  else Store(s, other->text, other->length, other->length, false);
}

void TWWideString_assign_text(TWWideString *s, const char16_t *text) {
  if (text == s->text) return;
  StoreOrEmpty(s, text, Len16(text));
}

void TWWideString_assign_narrow(TWWideString *s, const char *text) {
  if (text && text == s->narrow) return;
  if (!text || !*text) BecomeEmpty(s);
  else TWWideString_set_narrow(s, text, 0, kTWOsCodePageDefault);
}

void TWWideString_set_text(TWWideString *s, const char16_t *text, int reserve, int count) {
  int n = Len16(text);
  if (count >= 0 && count < n) n = count;  // any negative count means all
  Store(s, text, n, reserve, reserve != 0);
}

void TWWideString_set_narrow(TWWideString *s, const char *text, int reserve, unsigned code_page) {
  // Detached first: the source may be the narrow copy itself.
  char *old_narrow = s->narrow;
  s->narrow = nullptr;
  TWWideString_drop_caches(s);
  int n = text ? TWOsNarrowToWide(code_page, text, -1, nullptr, 0) - 1 : 0;
  if (n < 0) n = 0;
  if (Grow(s, reserve > n ? reserve : n, reserve != 0)) {
    if (n > 0) TWOsNarrowToWide(code_page, text, -1, s->text, s->capacity + 1);
    s->text[n] = 0;
    s->length = n;
  }
  FreeNarrow(old_narrow);
}

int TWIsWidePointerInside(const char16_t *text, const char16_t *p) {
  return text && p && InRange(text, 2 * (std::size_t)Len16(text) + 2, p) ? 1 : 0;
}

int TWIsNarrowPointerInside(const char *text, const char *p) {
  return text && p && InRange(text, std::strlen(text) + 1, p) ? 1 : 0;
}

// ---- Appending and building --------------------------------------------------------------------

void TWWideString_append_string(TWWideString *s, const TWWideString *other) {
  if (other) AppendUnits(s, other->text, other->length);
}

void TWWideString_append_text(TWWideString *s, const char16_t *text) { AppendUnits(s, text, Len16(text)); }

void TWWideString_append_text_count(TWWideString *s, const char16_t *text, int count) {
  if (count == 0) return;
  int n = Len16(text);
  if (count > 0 && count < n) n = count;
  AppendUnits(s, text, n);
}

void TWWideString_append_narrow(TWWideString *s, const char *text) {
  if (!text || !*text) return;
  char *old_narrow = s->narrow;  // the source may be the narrow copy
  s->narrow = nullptr;
  TWWideString_drop_caches(s);
  const int n = TWOsNarrowToWide(kTWOsCodePageDefault, text, -1, nullptr, 0) - 1;
  if (n > 0 && Grow(s, (int64_t)s->length + n, false)) {
    TWOsNarrowToWide(kTWOsCodePageDefault, text, -1, s->text + s->length, s->capacity - s->length + 1);
    s->length += n;
    s->text[s->length] = 0;
  }
  FreeNarrow(old_narrow);
}

void TWWideString_append_strings(TWWideString *s, int n, const TWWideString *const *strings) {
  if (n <= 0 || !strings) return;
  const int own = s->length;
  AppendPieces(s, n, [&](int i, const char16_t **p, int *len) {
    const TWWideString *x = strings[i];
    *p = x ? x->text : nullptr;
    *len = !x ? 0 : x == s ? own : x->length;
  });
}

void TWWideString_append_texts(TWWideString *s, int n, const char16_t *const *texts) {
  if (n <= 0 || !texts) return;
  AppendPieces(s, n, [&](int i, const char16_t **p, int *len) {
    *p = texts[i];
    *len = Len16(texts[i]);
  });
}

void TWWideString_append_narrows(TWWideString *s, int n, const char *const *texts) {
  if (n <= 0 || !texts) return;
  char *old_narrow = s->narrow;  // a source may be the narrow copy
  s->narrow = nullptr;
  int64_t total = s->length;
  for (int i = 0; i < n; ++i)
    if (texts[i]) total += (int64_t)std::strlen(texts[i]);
  if (Grow(s, total, true)) {
    for (int i = 0; i < n; ++i) TWWideString_append_narrow(s, texts[i]);
  }
  FreeNarrow(old_narrow);
}

TWWideString TWWideString_concat(const TWWideString *a, const TWWideString *b) {
  TWWideString r;
  TWWideString_set_text(&r, a->text, a->length + b->length, -1);
  TWWideString_append_string(&r, b);
  return r;
}

TWWideString TWWideString_concat_narrow(const TWWideString *a, const char *b) {
  TWWideString r;
  const int64_t total = (int64_t)a->length + (b ? (int64_t)std::strlen(b) : 0);
  if (total > kMaxLength) return r;
  TWWideString_set_text(&r, a->text, static_cast<int>(total), -1);
  TWWideString_append_narrow(&r, b);
  return r;
}

TWWideString TWWideString_concat_narrow_first(const char *a, const TWWideString *b) {
  TWWideString r;
  const int64_t total = (a ? (int64_t)std::strlen(a) : 0) + b->length;
  if (total > kMaxLength) return r;
  TWWideString_set_narrow(&r, a, static_cast<int>(total), kTWOsCodePageDefault);
  TWWideString_append_string(&r, b);
  return r;
}

namespace {

void AppendPadded(TWWideString *out, const char16_t *text, int n, int width, bool left) {
  for (int i = n; !left && i < width; ++i) AppendUnits(out, u" ", 1);
  AppendUnits(out, text, n);
  for (int i = n; left && i < width; ++i) AppendUnits(out, u" ", 1);
}

// Wide printf with the conventions of wide formatted output: %s, %ls and %c take wide
// arguments, %hs, %S and %hc narrow ones. Numbers go through the narrow C formatter.
void FormatInto(TWWideString *out, const char16_t *f, va_list ap) {
  if (!f) return;
  while (*f) {
    if (*f != u'%') {
      const char16_t *run = f;
      while (*f && *f != u'%') ++f;
      AppendUnits(out, run, static_cast<int>(f - run));
      continue;
    }
    const char16_t *spec_start = f++;
    char spec[64];
    int k = 0;
    spec[k++] = '%';
    bool left = false;
    while (*f && *f < 0x80 && std::strchr("-+ 0#", static_cast<char>(*f))) {
      if (*f == u'-') left = true;
      if (k < 40) spec[k++] = static_cast<char>(*f);
      ++f;
    }
    int width = -1, precision = -1;
    if (*f == u'*') {
      width = va_arg(ap, int);
      if (width < 0) { left = true; width = -width; }
      ++f;
    } else if (*f >= u'0' && *f <= u'9') {
      width = 0;
      for (; *f >= u'0' && *f <= u'9'; ++f)
        if (width < 100000) width = width * 10 + (*f - u'0');
    }
    if (*f == u'.') {
      ++f;
      precision = 0;
      if (*f == u'*') {
        precision = va_arg(ap, int);
        ++f;
      } else {
        for (; *f >= u'0' && *f <= u'9'; ++f)
          if (precision < 100000) precision = precision * 10 + (*f - u'0');
      }
    }
    // Length modifiers: h, hh, l, ll, j, z, t, L.
    char len[3] = {0, 0, 0};
    if (*f == u'h' || *f == u'l') {
      len[0] = static_cast<char>(*f++);
      if (*f == len[0]) len[1] = static_cast<char>(*f++);
    } else if (*f == u'j' || *f == u'z' || *f == u't' || *f == u'L') {
      len[0] = static_cast<char>(*f++);
    }
    const char16_t conv = *f;
    if (conv == 0) {
      AppendUnits(out, spec_start, Len16(spec_start));
      break;
    }
    ++f;
    if (left && width < 0) width = 0;
    const bool wide_arg = conv == u's' || conv == u'c' ? len[0] != 'h' : false;
    if (conv == u'%') {
      AppendUnits(out, u"%", 1);
    } else if (conv == u's' || conv == u'S') {
      TWWideString text;
      if (conv == u's' && wide_arg) {
        const char16_t *a = va_arg(ap, const char16_t *);
        TWWideString_assign_text(&text, a ? a : u"(null)");
      } else {
        const char *a = va_arg(ap, const char *);
        TWWideString_assign_narrow(&text, a ? a : "(null)");
      }
      const int n = precision >= 0 && precision < text.length ? precision : text.length;
      AppendPadded(out, text.text, n, width, left);
    } else if (conv == u'c' || conv == u'C') {
      const int v = va_arg(ap, int);
      char16_t c = static_cast<char16_t>(v);
      if ((conv == u'c' && !wide_arg) || conv == u'C') {
        const char nc[2] = {static_cast<char>(v), 0};
        if (!NarrowCharToWide(nc, kTWOsCodePageDefault, &c)) c = 0xFFFD;
      }
      AppendPadded(out, &c, 1, width, left);
    } else if (conv == u'n') {
      (void)va_arg(ap, void *);  // never written: a format must not store through an argument
    } else if (conv < 0x80 && std::strchr("diouxXfFeEgGaAp", static_cast<char>(conv))) {
      if (width >= 0) k += std::snprintf(spec + k, sizeof spec - k, "%d", width);
      if (precision >= 0) k += std::snprintf(spec + k, sizeof spec - k, ".%d", precision);
      for (char c : len)
        if (c) spec[k++] = c;
      spec[k++] = static_cast<char>(conv);
      spec[k] = 0;
      auto emit = [&](auto v) {
        const int need = std::snprintf(nullptr, 0, spec, v);
        if (need < 0) return;
        char small[128];
        char *buf = need < (int)sizeof small ? small : static_cast<char *>(std::malloc((std::size_t)need + 1));
        if (!buf) return;
        std::snprintf(buf, (std::size_t)need + 1, spec, v);
        TWWideString_append_narrow(out, buf);
        if (buf != small) std::free(buf);
      };
      // The argument is taken in the type the conversion names.
      if (std::strchr("fFeEgGaA", static_cast<char>(conv))) {
        if (len[0] == 'L') emit(va_arg(ap, long double));
        else emit(va_arg(ap, double));
      } else if (conv == u'p') {
        emit(va_arg(ap, void *));
      } else if (len[0] == 'l' && len[1] == 'l') {
        emit(va_arg(ap, long long));
      } else if (len[0] == 'l' || len[0] == 'j' || len[0] == 'z' || len[0] == 't') {
        emit(va_arg(ap, long));
      } else {
        emit(va_arg(ap, int));
      }
    } else {
      AppendUnits(out, spec_start, static_cast<int>(f - spec_start));
    }
  }
}

}  // namespace

void TWWideString_format(TWWideString *s, const char16_t *format, ...) {
  TWWideString built;
  va_list ap;
  va_start(ap, format);
  FormatInto(&built, format, ap);
  va_end(ap);
  StoreOrEmpty(s, built.text, built.length);
}

// ---- Editing -----------------------------------------------------------------------------------

int TWWideString_insert(TWWideString *s, int index, const TWWideString *other) {
  if (index < 0 || index > s->length) return 0;
  if (!other || other->length == 0) return 1;
  const int n = other->length;
  char16_t *dup = DupIfOwn(s, other->text, n);
  const char16_t *src = dup ? dup : other->text;
  if (!dup && other == s) {
    BecomeEmpty(s);
    return 1;
  }
  TWWideString_drop_caches(s);
  if (Grow(s, (int64_t)s->length + n, false)) {
    std::memmove(s->text + index + n, s->text + index, 2 * ((std::size_t)(s->length - index) + 1));
    std::memcpy(s->text + index, src, 2 * (std::size_t)n);
    s->length += n;
  }
  std::free(dup);
  return 1;
}

int TWWideString_delete(TWWideString *s, int index, int count) {
  if (index < 0 || index >= s->length) return 0;
  if (count <= 0) return 1;
  TWWideString_drop_caches(s);
  if (count >= s->length - index) {
    s->length = index;
  } else {
    std::memmove(s->text + index, s->text + index + count, 2 * (std::size_t)(s->length - index - count));
    s->length -= count;
  }
  s->text[s->length] = 0;
  return 1;
}

int TWWideString_set_char_at(TWWideString *s, int index, char16_t c) {
  if (index < 0 || index >= s->length) return 0;
  TWWideString_drop_caches(s);
  s->text[index] = c;
  return 1;
}

int TWWideString_set_narrow_char_at(TWWideString *s, int index, const char *narrow_char, unsigned code_page) {
  char16_t c;
  if (index < 0 || index >= s->length || !NarrowCharToWide(narrow_char, code_page, &c)) return 0;
  return TWWideString_set_char_at(s, index, c);
}

int TWWideString_map_chars(TWWideString *s, int index, TWCharMapping mapping) {
  if (!mapping || (index != -1 && (index < 0 || index >= s->length))) return 0;
  const int from = index == -1 ? 0 : index, to = index == -1 ? s->length : index + 1;
  if (from < to) TWWideString_drop_caches(s);
  for (int i = from; i < to; ++i) {
    const wint_t m = mapping(s->text[i]);
    if (m <= 0xFFFF) s->text[i] = static_cast<char16_t>(m);  // a mapping out of UTF-16 units is kept
  }
  return 1;
}

int TWWideString_make_upper(TWWideString *s, int index) { return TWWideString_map_chars(s, index, [](wint_t c) { return std::towupper(c); }); }
int TWWideString_make_lower(TWWideString *s, int index) { return TWWideString_map_chars(s, index, [](wint_t c) { return std::towlower(c); }); }

int TWWideString_replace_char(TWWideString *s, char16_t old_char, char16_t new_char) {
  if (old_char == new_char) return 0;
  TWWideString_drop_caches(s);
  int n = 0;
  for (int i = 0; i < s->length; ++i) {
    if (s->text[i] == old_char) {
      s->text[i] = new_char;
      ++n;
    }
  }
  return n;
}

int TWWideString_replace_string(TWWideString *s, const char16_t *old_text, const char16_t *new_text) {
  const int old_len = Len16(old_text), new_len = Len16(new_text);
  if (old_len == 0 || !s->text) return 0;
  // The text may be a run of 0-separated segments up to its length; an occurrence never
  // spans a 0, so one left-to-right scan replaces within each segment.
  int count = 0;
  for (int i = 0; i + old_len <= s->length;) {
    if (EqualUnits(s->text + i, old_text, old_len, false)) {
      ++count;
      i += old_len;
    } else {
      ++i;
    }
  }
  if (count == 0) return 0;
  const int64_t total = (int64_t)s->length + (int64_t)(new_len - old_len) * count;
  if (total > kMaxLength) {
    BecomeEmpty(s);
    return 0;
  }
  // Built apart: the old or new text may lie in this string's buffer.
  auto *out = static_cast<char16_t *>(std::malloc(2 * (std::size_t)total + 2));
  if (!out) {
    BecomeEmpty(s);
    return 0;
  }
  int o = 0;
  for (int i = 0; i < s->length;) {
    if (i + old_len <= s->length && EqualUnits(s->text + i, old_text, old_len, false)) {
      if (new_len > 0) std::memcpy(out + o, new_text, 2 * (std::size_t)new_len);
      o += new_len;
      i += old_len;
    } else {
      out[o++] = s->text[i++];
    }
  }
  out[o] = 0;
  TWWideString_drop_caches(s);
  if (Grow(s, total, false)) {
    std::memcpy(s->text, out, 2 * (std::size_t)total + 2);
    s->length = Len16(s->text);  // the first segment
  }
  std::free(out);
  return count;
}

void TWWideString_trim_left(TWWideString *s) {
  int k = 0;
  while (k < s->length && std::iswspace(s->text[k])) ++k;
  if (k == 0) return;
  TWWideString_drop_caches(s);
  std::memmove(s->text, s->text + k, 2 * ((std::size_t)(s->length - k) + 1));
  s->length -= k;
}

void TWWideString_trim_right(TWWideString *s) {
  int n = s->length;
  while (n > 0 && std::iswspace(s->text[n - 1])) --n;
  if (n == s->length) return;
  TWWideString_drop_caches(s);
  s->length = n;
  s->text[n] = 0;
}

void TWWideString_truncate_narrow_size(TWWideString *s, int n, unsigned code_page) {
  if (!s->narrow) MakeNarrow(s, code_page);
  char *start = s->narrow;
  const int64_t budget = (int64_t)n - 1;  // bytes before the terminator
  int64_t pos = 0;
  // A multibyte character is kept only when all of its bytes fit the budget.
  while (start[pos] != 0 && pos + 1 < budget) {
    const int64_t next = TWOsNextNarrowChar(start + pos) - start;
    if (next > budget) break;
    pos = next;
  }
  if (start[pos] == 0) return;
  start[pos] = 0;
  TWOsSysFreeString(s->system_string);
  s->system_string = nullptr;
  const int k = TWOsNarrowToWide(code_page, start, -1, s->text, s->capacity + 1);
  s->length = k > 0 ? k - 1 : 0;
  s->text[s->length] = 0;
}

// ---- Sub-strings -------------------------------------------------------------------------------

TWWideString *TWWideString_left(const TWWideString *s, int n, TWWideString *out) {
  StoreOrEmpty(out, s->text, n < s->length ? n : s->length);
  return out;
}

TWWideString *TWWideString_right(const TWWideString *s, int n, TWWideString *out) {
  const int k = n < s->length ? n : s->length;
  StoreOrEmpty(out, s->text + s->length - (k > 0 ? k : 0), k);
  return out;
}

TWWideString *TWWideString_mid(const TWWideString *s, int index, int count, TWWideString *out) {
  if (index < 0 || index >= s->length || count < 0) StoreOrEmpty(out, nullptr, 0);
  else StoreOrEmpty(out, s->text + index, count < s->length - index ? count : s->length - index);
  return out;
}

// ---- Searches ----------------------------------------------------------------------------------

int TWWideString_find_char(const TWWideString *s, char16_t c, int start) {
  if (start < 0 || start >= s->length) return -1;
  for (int i = start; i < s->length; ++i)
    if (s->text[i] == c) return i;
  return -1;
}

int TWWideString_find_narrow_char(const TWWideString *s, const char *narrow_char, int start, unsigned code_page) {
  char16_t c;
  return NarrowCharToWide(narrow_char, code_page, &c) ? TWWideString_find_char(s, c, start) : -1;
}

int TWWideString_find_string(const TWWideString *s, const TWWideString *other, int start) {
  if (start < 0 || start >= s->length) return -1;
  const int m = other->length;
  for (int i = start; i + m <= s->length; ++i)
    if (EqualUnits(s->text + i, other->text, m, false)) return i;
  return -1;
}

int TWWideString_reverse_find_char(const TWWideString *s, char16_t c) {
  for (int i = s->length - 1; i >= 0; --i)
    if (s->text[i] == c) return i;
  return -1;
}

int TWWideString_reverse_find_narrow_char(const TWWideString *s, const char *narrow_char, unsigned code_page) {
  char16_t c;
  return NarrowCharToWide(narrow_char, code_page, &c) ? TWWideString_reverse_find_char(s, c) : -1;
}

int TWWideString_reverse_find_string(const TWWideString *s, const TWWideString *pattern) {
  const int m = pattern->length;
  if (m == 0) return -1;  // an empty pattern has no first character to look for
  for (int i = s->length - m; i >= 0; --i)
    if (EqualUnits(s->text + i, pattern->text, m, false)) return i;
  return -1;
}

int TWWideString_span_excluding(const TWWideString *s, const TWWideString *set, int start) {
  if (start < 0 || start >= s->length) return s->length;
  int i = start;
  while (i < s->length && !Contains(set->text, set->length, s->text[i])) ++i;
  return i - start;
}

int TWWideString_span_including(const TWWideString *s, const TWWideString *set, int start) {
  if (start < 0 || start >= s->length) return s->length;
  int i = start;
  while (i < s->length && Contains(set->text, set->length, s->text[i])) ++i;
  return i - start;
}

int TWWideString_starts_with(const TWWideString *s, const char16_t *text, int ignore_case) {
  if (!text) return 0;
  const int m = Len16(text);
  return s->length >= m && EqualUnits(s->text, text, m, (ignore_case & 0xFF) != 0) ? 1 : 0;
}

int TWWideString_ends_with(const TWWideString *s, const char16_t *text, int ignore_case) {
  if (!text) return 0;
  const int m = Len16(text);
  return s->length >= m && EqualUnits(s->text + s->length - m, text, m, (ignore_case & 0xFF) != 0) ? 1 : 0;
}

namespace {

// Reads one single-character element of a wildcard pattern at *p (which must not be '*' or
// '?'). Returns false when the element has no effect (an empty set); *finish is set when the
// pattern ended inside the element, which completes the match.
bool ReadPatternSet(const char16_t *P, int pl, int *p, const char16_t **set, int *set_len, bool *negated,
                    bool *finish) {
  *negated = false;
  *finish = false;
  const char16_t c = P[*p];
  if (c == u'#') {
    *set = kDigits;
    *set_len = 10;
    ++*p;
    return true;
  }
  if (c == u'[') {
    if (++*p < pl && P[*p] == u'!') {
      *negated = true;
      ++*p;
    }
    if (*p >= pl) {
      *finish = true;
      return false;
    }
    int q = *p;
    while (q < pl && P[q] != u']') ++q;
    *set = P + *p;
    *set_len = q - *p;
    *p = q < pl ? q + 1 : pl;
    return *set_len > 0;
  }
  if (c == u'\\' && ++*p >= pl) {
    *finish = true;
    return false;
  }
  *set = P + *p;
  *set_len = 1;
  ++*p;
  return true;
}

// Length of the literal run from p up to the next special character or the pattern end.
int LiteralRun(const char16_t *P, int pl, int p) {
  int r = 0;
  while (p + r < pl && !Contains(kWildcardSpecials, 5, P[p + r])) ++r;
  return r;
}

int FindUnit(const char16_t *T, int tl, char16_t c, int from) {
  for (int i = from; i < tl; ++i)
    if (T[i] == c) return i;
  return -1;
}

// The star at P[*p]: absorbs following '*', '?' and '#', then takes the shortest run of the
// text up to the first place where the literal run after it matches (no backtracking).
// Returns 0 to go on, 1 when the star ends the pattern, -1 when the literal run is missing.
// *moved receives the number of text characters passed.
int MatchStar(const char16_t *T, int tl, const char16_t *P, int pl, int *t, int *p, int *moved) {
  ++*p;
  while (*p < pl && (P[*p] == u'*' || P[*p] == u'?' || P[*p] == u'#')) ++*p;
  *moved = 0;
  if (*p >= pl) return 1;
  const int r = LiteralRun(P, pl, *p);
  if (r == 0) return 0;
  for (int f = FindUnit(T, tl, P[*p], *t); f >= 0; f = FindUnit(T, tl, P[*p], f + 1)) {
    if (f + r > tl) return -1;
    if (EqualUnits(T + f, P + *p, r, false)) {
      *moved = f + r - *t;
      *t = f + r;
      *p += r;
      return 0;
    }
  }
  return -1;
}

enum class PatternStep { kNext, kDone, kShort, kMismatch };

// Matches one pattern element at *p against the text at *t. kDone: the pattern is satisfied
// from here on (a trailing star takes the rest of the text); kShort: the text ran out or a
// star's literal run is missing; kMismatch: the character is not accepted. *moved receives
// the number of text characters the element consumed.
PatternStep MatchElement(const char16_t *T, int tl, const char16_t *P, int pl, int *t, int *p, int *moved) {
  *moved = 0;
  if (P[*p] == u'*') {
    const int r = MatchStar(T, tl, P, pl, t, p, moved);
    if (r == 1) {
      *moved = tl - *t;
      *t = tl;
      return PatternStep::kDone;
    }
    return r < 0 ? PatternStep::kShort : PatternStep::kNext;
  }
  if (P[*p] == u'?') {
    ++*p;
    if (*t >= tl) return PatternStep::kShort;
    ++*t;
    *moved = 1;
    return PatternStep::kNext;
  }
  const char16_t *set;
  int set_len;
  bool negated, finish;
  if (!ReadPatternSet(P, pl, p, &set, &set_len, &negated, &finish))
    return finish ? PatternStep::kDone : PatternStep::kNext;
  if (*t >= tl) return PatternStep::kShort;
  if (Contains(set, set_len, T[*t]) == negated) return PatternStep::kMismatch;
  ++*t;
  *moved = 1;
  return PatternStep::kNext;
}

}  // namespace

int TWWideString_match(const TWWideString *s, const char16_t *pattern) {
  const char16_t *T = s->text, *P = pattern;
  if (!T) return P ? -1 : 0;
  if (!P) return 1;
  const int tl = s->length, pl = Len16(P);
  if (tl == 0) return pl == 0 ? 0 : -1;
  if (pl == 0) return 1;
  int t = 0, p = 0, moved;
  while (p < pl) {
    const PatternStep step = MatchElement(T, tl, P, pl, &t, &p, &moved);
    if (step == PatternStep::kShort) return -1;
    if (step == PatternStep::kMismatch) return 1;
    if (step == PatternStep::kDone) break;
  }
  return t >= tl ? 0 : 1;
}

int TWWideString_find_match(const TWWideString *s, const char16_t *pattern, int start, TWWideString *out) {
  if (out) BecomeEmpty(out);
  const char16_t *T = s->text, *P = pattern;
  if (!T || !P || start < 0 || start >= s->length) return -1;
  const int tl = s->length, pl = Len16(P);
  if (pl == 0) return start;
  int from = start, t = start, count = 0, p = 0, moved;
  while (p < pl) {
    const PatternStep step = MatchElement(T, tl, P, pl, &t, &p, &moved);
    if (step == PatternStep::kShort) return -1;
    if (step == PatternStep::kMismatch) {
      // Only a character mismatch tries the next start position.
      if (++from >= tl) return -1;
      t = from;
      count = 0;
      p = 0;
      continue;
    }
    count += moved;
    if (step == PatternStep::kDone) break;
  }
  if (out) TWWideString_mid(s, from, count, out);
  return from;
}

// ---- Character classes -------------------------------------------------------------------------

int TWWideString_test_chars(const TWWideString *s, int index, TWCharTest test) {
  if (!test) return 0;
  if (index >= 0 && index < s->length) return test(s->text[index]);
  if (index != -1 || s->length == 0) return 0;
  int r = 0;
  for (int i = 0; i < s->length; ++i)
    if ((r = test(s->text[i])) == 0) break;
  return r;
}

int TWWideString_is_alnum(const TWWideString *s, int index) { return TWWideString_test_chars(s, index, [](wint_t c) -> int { return std::iswalnum(c); }); }
int TWWideString_is_ascii(const TWWideString *s, int index) { return TWWideString_test_chars(s, index, IsAsciiChar); }
int TWWideString_is_alpha(const TWWideString *s, int index) { return TWWideString_test_chars(s, index, [](wint_t c) -> int { return std::iswalpha(c); }); }
int TWWideString_is_cntrl(const TWWideString *s, int index) { return TWWideString_test_chars(s, index, [](wint_t c) -> int { return std::iswcntrl(c); }); }
int TWWideString_is_digit(const TWWideString *s, int index) { return TWWideString_test_chars(s, index, [](wint_t c) -> int { return std::iswdigit(c); }); }
int TWWideString_is_graph(const TWWideString *s, int index) { return TWWideString_test_chars(s, index, [](wint_t c) -> int { return std::iswgraph(c); }); }
int TWWideString_is_lower(const TWWideString *s, int index) { return TWWideString_test_chars(s, index, [](wint_t c) -> int { return std::iswlower(c); }); }
int TWWideString_is_print(const TWWideString *s, int index) { return TWWideString_test_chars(s, index, [](wint_t c) -> int { return std::iswprint(c); }); }
int TWWideString_is_punct(const TWWideString *s, int index) { return TWWideString_test_chars(s, index, [](wint_t c) -> int { return std::iswpunct(c); }); }
int TWWideString_is_space(const TWWideString *s, int index) { return TWWideString_test_chars(s, index, [](wint_t c) -> int { return std::iswspace(c); }); }
int TWWideString_is_upper(const TWWideString *s, int index) { return TWWideString_test_chars(s, index, [](wint_t c) -> int { return std::iswupper(c); }); }
int TWWideString_is_xdigit(const TWWideString *s, int index) { return TWWideString_test_chars(s, index, [](wint_t c) -> int { return std::iswxdigit(c); }); }

// ---- Comparisons -------------------------------------------------------------------------------

int TWWideString_collate(const TWWideString *a, const TWWideString *b) { return CollateStrings(a, b, -1, false); }
int TWWideString_collate_nocase(const TWWideString *a, const TWWideString *b) { return CollateStrings(a, b, -1, true); }

int TWWideString_collate_prefix(const TWWideString *a, const TWWideString *b, int n) {
  return CollateStrings(a, b, n < 0 ? 0 : n, false);
}

int TWWideString_collate_nocase_prefix(const TWWideString *a, const TWWideString *b, int n) {
  return CollateStrings(a, b, n < 0 ? 0 : n, true);
}

int TWWideString_equals(const TWWideString *a, const TWWideString *b) { return TWWideString_collate(a, b) == 0; }

int TWWideString_equals_text(const TWWideString *a, const char16_t *b) {
  const char16_t *t = b ? b : u"";
  return Collate(a->text, Len16(a->text), t, Len16(t), false) == 0;
}

int TWWideString_differs(const TWWideString *a, const TWWideString *b) { return TWWideString_collate(a, b) != 0; }
int TWWideString_less(const TWWideString *a, const TWWideString *b) { return TWWideString_collate(a, b) < 0; }
int TWWideString_less_equal(const TWWideString *a, const TWWideString *b) { return TWWideString_collate(a, b) <= 0; }
int TWWideString_greater(const TWWideString *a, const TWWideString *b) { return TWWideString_collate(a, b) > 0; }
int TWWideString_greater_equal(const TWWideString *a, const TWWideString *b) { return TWWideString_collate(a, b) >= 0; }

int TWWideString_compare_text(const TWWideString *s, const char16_t *text, int ignore_case) {
  if (!s->text || !text) return !s->text && !text ? 0 : (!s->text ? -1 : 1);
  return CompareUnits(s->text, Len16(s->text), text, Len16(text), (ignore_case & 0xFF) != 0);
}

// ---- Splitting ---------------------------------------------------------------------------------

void TWWideString_next_token(const TWWideString *s, TWWideString *out, const char16_t *delimiters, int *position) {
  const int pos = *position;
  const int nd = Len16(delimiters);
  if (pos >= 0 && pos < s->length) {
    if (nd == 0) {
      StoreOrEmpty(out, s->text + pos, s->length - pos);
      return;
    }
    int k = 0;
    while (pos + k < s->length && !Contains(delimiters, nd, s->text[pos + k])) ++k;
    StoreOrEmpty(out, s->text + pos, k);
    *position = pos + k + 1;
    return;
  }
  *position = -1;
  StoreOrEmpty(out, nullptr, 0);
}

int TWWideString_split(const TWWideString *s, const char16_t *delimiters, std::vector<TWWideString> *out) {
  if (!delimiters || !*delimiters || !out) return 0;
  int position = 0;
  while (position >= 0 && position < s->length) {
    TWWideString token;
    TWWideString_next_token(s, &token, delimiters, &position);
    out->push_back(token);
  }
  return static_cast<int>(out->size());
}

// ---- C runtime forwarders ----------------------------------------------------------------------

const char16_t *TWWideStrChr(const char16_t *text, char16_t c) {
  for (;; ++text) {
    if (*text == c) return text;
    if (*text == 0) return nullptr;
  }
}

const char16_t *TWWideStrRChr(const char16_t *text, char16_t c) {
  const char16_t *last = nullptr;
  for (;; ++text) {
    if (*text == c) last = text;
    if (*text == 0) return last;
  }
}

const char16_t *TWWideStrStr(const char16_t *text, const char16_t *find) {
  const int m = Len16(find);
  for (; *text; ++text)
    if (EqualUnits(text, find, m, false)) return text;
  return m == 0 ? text : nullptr;
}
