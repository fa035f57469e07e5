#pragma once

// Points this program's own import of a DLL's function at another function, so a benchmark can
// time the calls the program's code makes without changing that code.

namespace bench {

// The address the program imported, or null when it does not import `function` from `library`.
void* PatchImport(const char* library, const char* function, void* replacement);

}  // namespace bench
