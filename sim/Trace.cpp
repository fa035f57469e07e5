#include "sim/Trace.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace cardsim {

namespace {

// The head of a trace that dropped lines: "(N earlier lines dropped: ...)".
constexpr std::string_view kHeadStart = "(";
constexpr std::string_view kHeadRest = " earlier lines dropped: the trace keeps its newest ";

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
  start_ = 0;
  dropped_ = 0;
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
  Bound();
}

void Trace::Bound() {
  while (text_.size() - start_ > mostBytes_) {
    start_ = text_.find('\n', start_) + 1;
    ++dropped_;
  }
  // What is dropped goes once it is the larger part, so each byte moves at most once more.
  if (start_ > text_.size() - start_) {
    text_.erase(0, start_);
    start_ = 0;
  }
}

std::string Trace::Head() const {
  if (dropped_ == 0) return {};
  std::string head(kHeadStart);
  head.append(std::to_string(dropped_)).append(kHeadRest);
  return head.append(std::to_string(mostBytes_)).append(" bytes)\n");
}

std::size_t Trace::Take(char* buffer, std::size_t size) {
  const std::string head = Head();
  const std::size_t length = head.size() + text_.size() - start_;
  if (length > size) return length;
  if (length > 0) {
    std::copy(head.begin(), head.end(), buffer);
    std::copy(text_.begin() + static_cast<std::ptrdiff_t>(start_), text_.end(),
              buffer + head.size());
  }
  text_.clear();
  start_ = 0;
  dropped_ = 0;
  return length;
}

void Trace::GiveBack(std::string_view taken) {
  if (!on_) return;  // stopped meanwhile: dropped, as everything not taken
  if (taken.starts_with(kHeadStart)) {
    const std::size_t end = taken.find('\n');
    dropped_ +=
        std::strtoull(std::string(taken.substr(kHeadStart.size(), end)).c_str(), nullptr, 10);
    taken.remove_prefix(end == std::string_view::npos ? taken.size() : end + 1);
  }
  text_.replace(0, start_, taken);
  start_ = 0;
  Bound();
}

}  // namespace cardsim
