#include "sim/Trace.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace cardsim {

void Trace::Stop() {
  on_ = false;
  text_.clear();
  text_.shrink_to_fit();
}

void Trace::Add(const char* format, ...) {
  if (!on_) return;
  char line[128];  // the longest line, two doubles as %g, is far shorter
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (length < 0) return;
  text_.append(line, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof line - 1));
  text_ += '\n';
}

std::size_t Trace::Take(char* buffer, std::size_t size) {
  const std::size_t length = text_.size();
  if (length > size) return length;
  if (length > 0) std::memcpy(buffer, text_.data(), length);
  text_.clear();
  return length;
}

}  // namespace cardsim
