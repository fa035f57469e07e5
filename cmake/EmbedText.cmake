# cmake -DOUT=FILE.cpp -DNAMES=a|b -DFILES=x|y -P EmbedText.cmake: a source that holds each file's
# text as `extern const char NAME[]`, for a program that writes it out whole. A source map's
# comment is left out: a browser would ask for the map.
string(REPLACE "|" ";" NAMES "${NAMES}")
string(REPLACE "|" ";" FILES "${FILES}")
set(source "// Made by cmake/EmbedText.cmake from the files it names; not to be edited.\n")
foreach(name file IN ZIP_LISTS NAMES FILES)
  file(READ "${file}" text)
  string(REGEX REPLACE "\n?/[/*]# sourceMappingURL=[^\n]*" "" text "${text}")
  # Inlined in a page's script or style element, it must not end that element.
  string(TOLOWER "${text}" lower)
  if(text MATCHES "\\)embedded\"" OR lower MATCHES "</script|</style|<!--")
    message(FATAL_ERROR "${file} holds what would end it early")
  endif()
  string(APPEND source "// ${file}\nextern const char ${name}[];\n"
         "const char ${name}[] = R\"embedded(${text})embedded\";\n")
endforeach()
file(WRITE "${OUT}.new" "${source}")
file(RENAME "${OUT}.new" "${OUT}")
