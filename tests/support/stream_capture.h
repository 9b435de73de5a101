// Captures what the process writes to one of its descriptors (1 or 2) while the object lives:
// the descriptor is pointed at a temporary file and restored by Text(), which hands back what
// was written. C stdio and C++ streams are flushed at both ends, so buffered text is counted.
#pragma once

#include <cstdio>
#include <iostream>
#include <string>

#include <unistd.h>

class CTWStreamCapture {
public:
  explicit CTWStreamCapture(int descriptor) : descriptor_(descriptor) {
    Flush();
    file_ = std::tmpfile();
    saved_ = ::dup(descriptor_);
    if (file_ && saved_ >= 0) ::dup2(::fileno(file_), descriptor_);
  }
  CTWStreamCapture(const CTWStreamCapture &) = delete;
  CTWStreamCapture &operator=(const CTWStreamCapture &) = delete;
  ~CTWStreamCapture() { (void)Text(); }

  // Restores the descriptor (once) and returns everything written to it meanwhile.
  std::string Text() {
    if (saved_ >= 0) {
      Flush();
      ::dup2(saved_, descriptor_);
      ::close(saved_);
      saved_ = -1;
      if (file_) {
        std::rewind(file_);
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text_.append(buffer, n);
        std::fclose(file_);
        file_ = nullptr;
      }
    }
    return text_;
  }

private:
  static void Flush() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
  }
  int descriptor_;
  int saved_ = -1;
  std::FILE *file_ = nullptr;
  std::string text_;
};
