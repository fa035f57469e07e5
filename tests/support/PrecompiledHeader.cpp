// The compile unit of the tests' precompiled header (tests/support/CMakeLists.txt): the
// header is made beside it; it holds nothing of its own.
