#include "sim/files/RecordingReader.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <span>
#include <utility>

#include "driver/Operations.h"
#include "recording/Format.h"
#include "sim/files/FileText.h"
#include "sim/files/FlatObject.h"
#include "sim/files/Words.h"

namespace cardsim::replay {

namespace {

using Kind = FlatObject::Kind;

struct Problem {
  std::string text;
};

// Reads the fields of one line, or keeps the first problem found.
class LineFields {
 public:
  explicit LineFields(const FlatObject& object) : object_(object), next_(object.begin()) {}

  std::optional<Problem> problem;

  bool Has(std::string_view name) const { return object_.Find(name) != nullptr; }

  std::int64_t Integer(std::string_view name, std::int64_t min, std::int64_t max) {
    const FlatObject::Field* field = Find(name);
    if (field == nullptr) return 0;
    std::int64_t value = 0;
    const std::string_view text = field->value;
    const bool parsed =
        field->kind == Kind::Integer &&
        std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc();
    if (field->kind != Kind::Integer) {
      Fail(Quoted(name) + " must be an integer");
    } else if (!parsed || value < min || value > max) {
      Fail(Quoted(name) + " is outside " + std::to_string(min) + ".." + std::to_string(max));
    } else {
      return value;
    }
    return 0;
  }

  std::int64_t Word(std::string_view name) { return Integer(name, 0, 0xFFFFFFFF); }

  // A number, or a string naming a double JSON has no number for.
  double Number(std::string_view name) {
    const FlatObject::Field* field = Find(name);
    if (field == nullptr) return 0;
    const std::string_view text = field->value;
    if (field->kind == Kind::String) {
      if (const std::optional<double> value = recording::NonFiniteValue(text)) return *value;
    } else if (field->kind == Kind::Integer || field->kind == Kind::Real) {
      double value = 0;
      if (std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc())
        return value;
    }
    Fail(Quoted(name) + " must be a number, or \"" + std::string(recording::kNotANumber) +
         "\", \"" + std::string(recording::kInfinity) + "\" or \"" +
         std::string(recording::kMinusInfinity) + "\"");
    return 0;
  }

  std::string Text(std::string_view name) { return std::string(View(name)); }

  // A string, valid as long as the line.
  std::string_view View(std::string_view name) {
    const FlatObject::Field* field = Find(name);
    if (field == nullptr) return {};
    if (field->kind != Kind::String) {
      Fail(Quoted(name) + " must be a string");
      return {};
    }
    return field->value;
  }

  std::string Bytes(std::string_view name) {
    const FlatObject::Field* field = Find(name);
    std::string bytes;
    if (field == nullptr) return bytes;
    const std::string_view text = field->value;
    const auto digit = [](char c) { return c >= 'A' ? c - 'A' + 10 : c - '0'; };
    const bool hex = field->kind == Kind::String && text.size() % 2 == 0 &&
                     std::all_of(text.begin(), text.end(), [](char c) {
                       return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
                     });
    if (!hex) {
      Fail(Quoted(name) + " must be pairs of upper-case hexadecimal digits");
      return bytes;
    }
    bytes.resize(text.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<char>(digit(text[2 * i]) * 16 + digit(text[2 * i + 1]));
    return bytes;
  }

  // Every field is one of `known`.
  void OnlyThese(std::span<const std::string_view> known) {
    // Each field read was one of them, and each was read once.
    if (problem || read_ == object_.size()) return;
    for (const FlatObject::Field& field : object_) {
      if (std::none_of(known.begin(), known.end(), [&](std::string_view name) {
            return FlatObject::SameKey(name, field.key);
          })) {
        Fail("unknown field " + Quoted(field.key));
        return;
      }
    }
  }

  void Fail(std::string text) {
    if (!problem) problem = Problem{std::move(text)};
  }

 private:
  // Each field is read once, most often in the order the writer wrote them.
  const FlatObject::Field* Find(std::string_view name) {
    if (problem) return nullptr;
    const FlatObject::Field* field = next_ != object_.end() && FlatObject::SameKey(next_->key, name)
                                         ? next_
                                         : object_.Find(name);
    if (field == nullptr) {
      Fail("the line needs " + Quoted(name));
      return nullptr;
    }
    next_ = field + 1;
    ++read_;
    return field;
  }

  const FlatObject& object_;
  const FlatObject::Field* next_;
  std::size_t read_ = 0;
};

void ReadHeader(LineFields& fields, RecordingHeader& header) {
  using namespace recording::header;  // NOLINT(google-build-using-namespace): the header's names
  if (fields.Text(kFormat) != recording::kFormatName) {
    fields.Fail("the first line must name the format \"" + std::string(recording::kFormatName) +
                "\"");
    return;
  }
  if (fields.Integer(kVersion, 0, 0x7FFFFFFF) != recording::kFormatVersion && !fields.problem) {
    fields.Fail("version " + std::to_string(recording::kFormatVersion) +
                " is the one this bank reads");
  }
  header.started = fields.Text(kStarted);
  for (const std::string_view name : kFields) {
    if (name == kFormat || name == kVersion || !fields.Has(name)) continue;
    header.texts.emplace_back(name, name == kStarted ? header.started : fields.Text(name));
    if (name == kStarted) continue;
    std::string* const kept = name == kClock     ? &header.clock
                              : name == kTalwdm  ? &header.talwdm
                              : name == kKevra32 ? &header.kevra32
                                                 : nullptr;
    std::string text = fields.Text(name);
    if (kept != nullptr) *kept = std::move(text);
  }
  fields.OnlyThese(kFields);
}

// The fields every call's line begins with, before its parameters' values in.
constexpr std::string_view kLeadingFields[] = {recording::call::kOp, recording::call::kThread,
                                               recording::call::kCallUs,
                                               recording::call::kReturnUs};

// The fields a call's line holds, in the order the recorder writes them.
struct Layout {
  std::vector<std::string> owned;
  std::vector<std::string_view> known;
};

Layout LayoutOf(const driver::Description& operation) {
  Layout layout;
  const auto add = [&](std::string name) { layout.owned.push_back(std::move(name)); };
  for (const std::string_view name : kLeadingFields) add(std::string(name));
  for (const driver::Parameter& parameter : operation.parameters)
    if (recording::PassesIn(parameter.role)) add(recording::InputField(parameter));
  if (operation.result != driver::ResultKind::None) add(std::string(recording::call::kResult));
  for (const driver::Parameter& parameter : operation.parameters)
    if (recording::WritesBack(parameter.role)) add(std::string(parameter.name));
  if (operation.call == driver::Call::Waits) add(std::string(recording::call::kLastError));
  layout.known.assign(layout.owned.begin(), layout.owned.end());
  return layout;
}

// Each operation's layout, in driver::kOperations' order. A read event points to the operation's
// entry there, as a recorded one does (event.operation == &kDescription<WaitForIRQ>).
const std::vector<Layout>& Layouts() {
  static const std::vector<Layout> layouts = [] {
    std::vector<Layout> made;
    for (const driver::Description& operation : driver::kOperations)
      made.push_back(LayoutOf(operation));
    return made;
  }();
  return layouts;
}

// A buffer holds as many bytes as its call's other fields say, and no more than the format's
// bound.
void CheckBytes(const driver::Description& operation, const recording::Event& event,
                LineFields& fields) {
  using driver::Role;
  const std::uint64_t length = recording::BufferLength(event);
  const std::size_t held = event.bytes->size();
  if (held == length && held <= recording::kLongestBuffer) return;
  std::string buffer;
  std::string says;
  for (const driver::Parameter& parameter : operation.parameters) {
    if (parameter.role == Role::NameBytes || parameter.role == Role::GroupBytes)
      buffer = Quoted(parameter.name);
    if (parameter.role == Role::SizeInOut) {
      says = "the smaller of " + Quoted(parameter.name) + " and " +
             Quoted(recording::InputField(parameter)) + " is " + std::to_string(length);
    }
    if (parameter.role == Role::Groups)
      says = Quoted(parameter.name) + " says " + std::to_string(length) + " (3 a group)";
  }
  if (held > recording::kLongestBuffer) {
    fields.Fail(buffer + " holds more than " + std::to_string(recording::kLongestBuffer) +
                " bytes");
  } else {
    fields.Fail(buffer + " holds " + std::to_string(held) + " bytes; " + says);
  }
}

// Reads the fields of a call of `operation` into `event`; the problem is kept in `fields`.
void ReadCall(const driver::Description& operation, const Layout& layout, LineFields& fields,
              recording::Event& event) {
  using driver::Role;
  event.operation = &operation;
  event.thread = static_cast<std::uint32_t>(fields.Word(recording::call::kThread));
  event.callUs = fields.Integer(recording::call::kCallUs, 0, INT64_MAX);
  event.returnUs = fields.Integer(recording::call::kReturnUs, 0, INT64_MAX);
  if (!fields.problem && event.returnUs < event.callUs)
    fields.Fail("'return_us' comes before 'call_us'");

  const auto& parameters = operation.parameters;
  std::size_t inputField = std::size(kLeadingFields);
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (!recording::PassesIn(parameters[i].role)) continue;
    const std::string_view name = layout.known[inputField++];
    switch (parameters[i].role) {
      case Role::Card:
        event.inputs[i].integer = fields.Integer(name, INT32_MIN, INT32_MAX);
        break;
      case Role::Byte:
        event.inputs[i].integer = fields.Integer(name, 0, 0xFF);
        break;
      case Role::Real:
        event.inputs[i].real = fields.Number(name);
        break;
      default:
        event.inputs[i].integer = fields.Word(name);
        break;
    }
  }
  switch (operation.result) {
    case driver::ResultKind::Integer:
      event.result.integer = fields.Word(recording::call::kResult);
      break;
    case driver::ResultKind::Real:
      event.result.real = fields.Number(recording::call::kResult);
      break;
    case driver::ResultKind::None:
      break;
  }
  // What the call wrote back; none where the caller passed a null pointer.
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const Role role = parameters[i].role;
    const std::string_view name = parameters[i].name;
    if (!recording::WritesBack(role) || !fields.Has(name)) continue;
    if (role == Role::NameBytes || role == Role::GroupBytes) {
      event.bytes = fields.Bytes(name);
    } else {
      event.outputs[i] = fields.Word(name);
    }
  }
  if (!fields.problem && event.bytes) CheckBytes(operation, event, fields);
  // A wait's layout ends in the last error, which only a failed one holds.
  std::span<const std::string_view> known = layout.known;
  if (recording::KeepsLastError(operation, event.result.integer)) {
    event.lastError = static_cast<std::uint32_t>(fields.Word(recording::call::kLastError));
  } else if (operation.call == driver::Call::Waits) {
    known = known.first(known.size() - 1);
  }
  fields.OnlyThese(known);
}

// One line after the header: a call, or a note of the recorder's own.
void ReadLine(const FlatObject& object, std::uint32_t line, LineFields& fields,
              const CallTaker& take, RecordingLines& lines) {
  if (object.Find(recording::note::kText) != nullptr) {
    constexpr std::string_view kKnown[] = {recording::note::kText, recording::note::kAtUs};
    PlacedNote placed{
        {fields.Text(recording::note::kText), fields.Integer(recording::note::kAtUs, 0, INT64_MAX)},
        line};
    fields.OnlyThese(kKnown);
    if (!fields.problem) lines.notes.push_back(std::move(placed));
    return;
  }
  const std::string_view op = fields.View(recording::call::kOp);
  if (fields.problem) return;
  const auto operation =
      std::find_if(std::begin(driver::kOperations), std::end(driver::kOperations),
                   [&](const driver::Description& known) { return known.name == op; });
  if (operation == std::end(driver::kOperations)) {
    fields.Fail("unknown operation " + Quoted(op));
    return;
  }
  recording::Event event;
  ReadCall(*operation, Layouts()[driver::IndexOf(*operation)], fields, event);
  if (fields.problem) return;
  std::string problem = take(event, line);
  if (!problem.empty()) fields.Fail(std::move(problem));
}

// Reads a recording line by line, as the lines come.
class LineReader {
 public:
  LineReader(std::string_view source, const CallTaker& take) : source_(source), take_(take) {}

  // One line, without its '\n'; `ended` when the '\n' followed. False once the reading ends.
  bool Line(std::string_view content, bool ended) {
    ++line_;
    if (content.size() > recording::kLongestLine) {
      return Fail("the line is longer than " + std::to_string(recording::kLongestLine) + " bytes");
    }
    std::string problem;
    if (content.find_first_not_of(" \t\r") == std::string_view::npos) {
      problem =
          line_ == 1 ? "the file is empty; a recording starts with its header" : "an empty line";
    } else {
      problem = object_.Parse(content);
    }
    // A crash or a full disk may have cut the last line short: the recording ends before it.
    if (!problem.empty() && !ended && line_ > 1) {
      lines_.warnings.push_back(At("the last line is cut short; the recording ends at line " +
                                   std::to_string(line_ - 1)));
      return false;
    }
    if (problem.empty()) {
      LineFields fields(object_);
      if (line_ == 1) {
        ReadHeader(fields, lines_.header);
      } else {
        ReadLine(object_, line_, fields, take_, lines_);
      }
      if (fields.problem) problem = std::move(fields.problem->text);
    }
    return problem.empty() || Fail(problem);
  }

  // The lines of `text` that end in '\n'; the bytes they took.
  std::size_t Lines(std::string_view text, bool& going) {
    std::size_t start = 0;
    for (std::size_t newline = 0;
         going && (newline = text.find('\n', start)) != std::string_view::npos;
         start = newline + 1) {
      going = Line(text.substr(start, newline - start), true);
    }
    return start;
  }

  RecordingLines Finish() {
    if (line_ == 0) Line({}, true);
    return std::move(lines_);
  }

  bool Fail(std::string_view problem) {
    lines_.error = At(problem);
    return false;
  }

 private:
  std::string At(std::string_view what) const {
    return std::string(source_) + ":" + std::to_string(line_) + ": " + std::string(what);
  }

  std::string_view source_;
  const CallTaker& take_;
  RecordingLines lines_;
  FlatObject object_;
  std::uint32_t line_ = 0;
};

}  // namespace

RecordingLines ReadRecordingLines(std::string_view text, std::string_view source,
                                  const CallTaker& take) {
  LineReader reader(source, take);
  bool going = true;
  const std::size_t taken = reader.Lines(text, going);
  if (going && taken < text.size()) reader.Line(text.substr(taken), false);
  return reader.Finish();
}

RecordingLines ReadRecordingFileLines(const std::string& path, const CallTaker& take,
                                      const ReadSoFar& readSoFar) {
  std::string problem;
  files::InputFile file = files::InputFile::Open(path, problem);
  if (!file.IsOpen()) {
    RecordingLines lines;
    lines.error = std::move(problem);
    return lines;
  }
  return ReadRecordingFileLines(file, path, take, readSoFar);
}

RecordingLines ReadRecordingFileLines(files::InputFile& file, const std::string& path,
                                      const CallTaker& take, const ReadSoFar& readSoFar) {
  const auto refused = [&](std::string problem) {
    RecordingLines lines;
    lines.error = std::move(problem);
    return lines;
  };
  LineReader reader(path, take);
  const std::uintmax_t size = file.Size();
  std::uintmax_t read = 0;
  // A piece at a time, so that the text is never held whole; a line beyond the longest stops the
  // reading before the buffer grows past it.
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::string buffer(kPiece + recording::kLongestLine + 1, '\0');
  std::size_t held = 0;
  bool going = true;
  while (going) {
    const std::optional<std::size_t> got = file.Read(buffer.data() + held, kPiece);
    if (!got) return refused(file.Problem());
    if (*got == 0) break;
    read += *got;
    if (read > kMostFileBytes) return refused(TooLarge(path));
    held += *got;
    if (readSoFar) readSoFar(read, std::max(size, read));
    const std::size_t taken = reader.Lines(std::string_view(buffer.data(), held), going);
    std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(taken),
              buffer.begin() + static_cast<std::ptrdiff_t>(held), buffer.begin());
    held -= taken;
    if (going && held > recording::kLongestLine) going = reader.Line({buffer.data(), held}, true);
  }
  if (going && held > 0) reader.Line({buffer.data(), held}, false);
  return reader.Finish();
}

}  // namespace cardsim::replay
