#include "sim/Trace.h"

#include <cstdio>
#include <cstring>

namespace cardsim {

namespace {

// A value as the trace shows it: ports and bytes in upper-case hex, doubles as %g; what the
// call only writes back is not shown.
bool Show(std::string& text, driver::Role role, const driver::Value& value) {
  char shown[32];
  int length = 0;
  switch (role) {
    case driver::Role::Card:
      length = std::snprintf(shown, sizeof shown, "%d", static_cast<int>(value.integer));
      break;
    case driver::Role::Number:
    case driver::Role::Groups:
    case driver::Role::SizeInOut:
      length = std::snprintf(shown, sizeof shown, "%u", static_cast<unsigned>(value.integer));
      break;
    case driver::Role::Real:
      length = std::snprintf(shown, sizeof shown, "%g", value.real);
      break;
    case driver::Role::Port:
      length = std::snprintf(shown, sizeof shown, "0x%X", static_cast<unsigned>(value.integer));
      break;
    case driver::Role::Byte:
      length = std::snprintf(shown, sizeof shown, "0x%02X", static_cast<unsigned>(value.integer));
      break;
    case driver::Role::Out:
    case driver::Role::NameBytes:
    case driver::Role::GroupBytes:
      return false;
  }
  text.append(shown, static_cast<std::size_t>(length));
  return true;
}

}  // namespace

void Trace::Stop() {
  on_ = false;
  text_.clear();
  text_.shrink_to_fit();
}

void Trace::Add(const driver::Description& operation, const driver::Values& inputs) {
  text_ += operation.name;
  text_ += '(';
  const char* separator = "";
  for (std::size_t i = 0; i < operation.parameters.size(); ++i) {
    const std::size_t before = text_.size();
    text_ += separator;
    if (Show(text_, operation.parameters[i].role, inputs[i])) {
      separator = ", ";
    } else {
      text_.resize(before);
    }
  }
  text_ += ")\n";
}

std::size_t Trace::Take(char* buffer, std::size_t size) {
  const std::size_t length = text_.size();
  if (length > size) return length;
  if (length > 0) std::memcpy(buffer, text_.data(), length);
  text_.clear();
  return length;
}

}  // namespace cardsim
