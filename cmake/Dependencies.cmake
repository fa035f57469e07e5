# Third-party pieces, all from Debian's packages (scripts/install-deps installs them).

# toml++, header-only in both builds. The cross build must not see the host's whole include
# folder, so it gets a folder of its own that holds only a link to the toml++ headers.
find_path(TOMLPLUSPLUS_HEADERS toml++/toml.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(tomlInclude ${CMAKE_BINARY_DIR}/third_party/include)
file(MAKE_DIRECTORY ${tomlInclude})
file(CREATE_LINK ${TOMLPLUSPLUS_HEADERS}/toml++ ${tomlInclude}/toml++ SYMBOLIC)
add_library(tomlplusplus_header_only INTERFACE)
target_include_directories(tomlplusplus_header_only SYSTEM INTERFACE ${tomlInclude})
target_compile_definitions(tomlplusplus_header_only INTERFACE TOML_HEADER_ONLY=1 TOML_EXCEPTIONS=0)

# nlohmann/json, header-only, the same way: a link to its headers in the same folder.
find_path(NLOHMANN_JSON_HEADERS nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(CREATE_LINK ${NLOHMANN_JSON_HEADERS}/nlohmann ${tomlInclude}/nlohmann SYMBOLIC)
add_library(nlohmann_json_header_only INTERFACE)
target_include_directories(nlohmann_json_header_only SYSTEM INTERFACE ${tomlInclude})

# Google Test, built from Debian's sources with whichever compiler this build uses.
find_path(GOOGLETEST_SOURCES CMakeLists.txt PATHS /usr/src/googletest NO_CMAKE_FIND_ROOT_PATH
          NO_DEFAULT_PATH REQUIRED)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${GOOGLETEST_SOURCES} ${CMAKE_BINARY_DIR}/third_party/googletest EXCLUDE_FROM_ALL SYSTEM)
if(WIN32)
  # Only in test programs, which keep line tables alone (tests/CMakeLists.txt).
  target_compile_options(gtest PRIVATE -g1)
  target_compile_options(gtest_main PRIVATE -g1)
endif()
include(GoogleTest)

if(NOT WIN32)
  find_package(benchmark REQUIRED)
endif()

# zlib, for recordings kept gzip-compressed: the recorder writes them, the bank's reader reads
# them. Linked statically on Windows (libz-mingw-w64-dev), so that no zlib DLL has to ship.
if(WIN32)
  set(ZLIB_USE_STATIC_LIBS ON)
endif()
find_package(ZLIB REQUIRED)

# dygraphs (libjs-dygraphs), the charting library of cardctl's report, inlined into each page
# it writes, so the page needs nothing beside it.
find_path(DYGRAPHS_FOLDER dygraph.min.js PATHS /usr/share/javascript/dygraphs
          NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH REQUIRED)
