cmake_minimum_required(VERSION 3.25)
# Every file the unpacked package FOLDER's pages and readme point to is in the package: a
# relative link or picture of each page (href, src), and each path the readme names, a word with
# a backslash ("sim\scenarios\replay.toml", "record\") or a page or text of its own
# ("Manual.html", "LICENSE.txt"). A path that starts at a variable ("%CD%\scenarios\...") or a
# drive ("C:\...") is a command's, not the package's.
#   cmake -DFOLDER=... -P CheckLinks.cmake

set(faults "")

# TARGET, a path relative to the folder DIR of the file SOURCE, must name a file in the package,
# or a folder when it ends in a slash.
function(check_target source dir target)
  string(REGEX REPLACE "[#?].*" "" path "${target}")
  if(path STREQUAL "")
    return()
  endif()
  if(path MATCHES "/$")
    set(folderWanted TRUE)
  else()
    set(folderWanted FALSE)
  endif()
  cmake_path(APPEND FOLDER ${dir} ${path} OUTPUT_VARIABLE full)
  cmake_path(NORMAL_PATH full)
  cmake_path(IS_PREFIX FOLDER "${full}" NORMALIZE inside)
  if(NOT inside OR NOT EXISTS "${full}" OR (folderWanted AND NOT IS_DIRECTORY "${full}"))
    set(faults "${faults};${source} points to ${target}, which the package does not hold" PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE pages RELATIVE ${FOLDER} ${FOLDER}/*.html)
if(NOT pages)
  list(APPEND faults "the package holds no page")
endif()
foreach(page IN LISTS pages)
  file(READ ${FOLDER}/${page} html)
  cmake_path(GET page PARENT_PATH pageDir)
  string(REGEX MATCHALL "(href|src)=\"[^\"]*\"" links "${html}")
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^(href|src)=\"(.*)\"$" "\\2" target "${link}")
    # Another site's address, or a place on this page.
    if(target MATCHES "^[A-Za-z][A-Za-z0-9+.-]*:" OR target MATCHES "^#")
      continue()
    endif()
    check_target(${page} "${pageDir}" "${target}")
  endforeach()
endforeach()

set(readme README.txt)
if(EXISTS ${FOLDER}/${readme})
  file(READ ${FOLDER}/${readme} text)
  # Its backslashes stand in for a while: in a list, a word's last backslash would join it to
  # the next word.
  string(ASCII 1 backslash)
  string(REPLACE "\\" "${backslash}" text "${text}")
  string(REGEX MATCHALL "[^ \t\r\n]+" words "${text}")
  foreach(word IN LISTS words)
    string(REGEX REPLACE "^[\"'(]+" "" word "${word}")
    string(REGEX REPLACE "[\"'),.;:]+$" "" word "${word}")
    # The value of a variable set in a command ("CARDSIM_SCENARIO=%CD%\...").
    string(REGEX REPLACE "^[A-Za-z_][A-Za-z0-9_]*=" "" word "${word}")
    if(word MATCHES "^%" OR word MATCHES ":")
      continue()
    endif()
    if(word MATCHES "${backslash}" OR word MATCHES "\\.(html|txt)$")
      string(REPLACE "${backslash}" "/" target "${word}")
      check_target(${readme} "" "${target}")
    endif()
  endforeach()
endif()

list(REMOVE_ITEM faults "")
if(faults)
  list(REMOVE_DUPLICATES faults)
  list(JOIN faults "\n  " faults)
  message(FATAL_ERROR "The package's pages point to files it does not hold:\n  ${faults}")
endif()
