#pragma once

// The panel's strings are 8-bit text in the ANSI code page; windows get UTF-16.

#include <cstddef>
#include <string>
#include <string_view>

namespace ui::win32 {

std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);

// Where byte `offset` of `text` falls in its UTF-16 form: what an edit control counts. An
// offset past the end stays as far past the end.
std::size_t WideOffset(std::string_view text, std::size_t offset);

}  // namespace ui::win32
