# The package's version, ZV_VERSION, from git, in a form that dpkg orders as the history
# goes, so that a newer build installs over an older one:
#   on a tag 1.2.0 (or v1.2.0)          1.2.0
#   7 commits after that tag            1.2.0+git7.HASH
#   no tag yet, 165 commits in all      PROJECT_VERSION+git165.HASH: the commits after the
#                                       project's version, which the first packages had;
#                                       the first tag must therefore be above it
#   a tarball made by git archive       as on git when a tag is there (packaging/
#                                       ArchiveVersion), else PROJECT_VERSION
#   no git and no such tarball          PROJECT_VERSION
# The package is the project's own, so the version has no Debian revision.
# -DZV_VERSION=... sets it by hand. ZV_SOURCE_DATE_EPOCH is the time of the sources:
# SOURCE_DATE_EPOCH when set, else the commit's time, else CMakeLists.txt's. Every time
# the package holds is that one, so that two builds of one commit give the same package.
set(ZV_VERSION "" CACHE STRING "The package's version; empty: from git")

# OUT: the output of git ARGS in the source folder, empty when git fails.
function(zv_git out)
  execute_process(COMMAND ${GIT_EXECUTABLE} ${ARGN} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE text RESULT_VARIABLE result OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT result EQUAL 0)
    set(text "")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The sources are a git checkout of their own, not an unpacked tarball inside another one.
set(zv_describe "")
set(zv_hash "")
set(zv_commit_time "")
set(zv_top "")
set(zv_count "")
find_package(Git QUIET)
if(GIT_EXECUTABLE)
  zv_git(zv_top rev-parse --show-toplevel)
endif()
file(REAL_PATH ${CMAKE_SOURCE_DIR} zv_source_dir)
if(zv_top)
  file(REAL_PATH ${zv_top} zv_top)
endif()
if(zv_top STREQUAL zv_source_dir)
  zv_git(zv_describe describe --tags --long --abbrev=10 --match "v[0-9]*" --match "[0-9]*")
  zv_git(zv_hash rev-parse HEAD)
  zv_git(zv_commit_time log -1 --format=%ct)
  zv_git(zv_count rev-list --count HEAD)
  # A commit, a checkout or a new tag configures anew, so the version follows the tree.
  zv_git(zv_git_dir rev-parse --absolute-git-dir)
  zv_git(zv_common_dir rev-parse --path-format=absolute --git-common-dir)
  foreach(file ${zv_git_dir}/HEAD ${zv_git_dir}/logs/HEAD ${zv_common_dir}/packed-refs
          ${zv_common_dir}/refs/tags)
    if(EXISTS ${file})
      set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    endif()
  endforeach()
else()
  # git archive fills in "DESCRIBE HASH TIME" (.gitattributes: export-subst).
  file(READ ${CMAKE_CURRENT_LIST_DIR}/ArchiveVersion zv_archive)
  if("${zv_archive}" MATCHES "^([^ ]*) ([0-9a-f]+) ([0-9]+)")
    set(zv_describe "${CMAKE_MATCH_1}")
    set(zv_hash "${CMAKE_MATCH_2}")
    set(zv_commit_time "${CMAKE_MATCH_3}")
  endif()
endif()

if(NOT ZV_VERSION AND zv_hash)
  string(SUBSTRING ${zv_hash} 0 10 zv_short)
  set(zv_tag "")
  set(zv_since 0)
  if("${zv_describe}" MATCHES "^v?(.+)-([0-9]+)-g[0-9a-f]+$")
    set(zv_tag ${CMAKE_MATCH_1})
    set(zv_since ${CMAKE_MATCH_2})
  elseif("${zv_describe}" MATCHES "^v?(.+)$")
    set(zv_tag ${CMAKE_MATCH_1})
  endif()
  if(zv_tag AND NOT zv_tag MATCHES "^[0-9][A-Za-z0-9.+~]*$")
    message(FATAL_ERROR "The tag ${zv_tag} is no Debian upstream version; give -DZV_VERSION")
  endif()
  if(NOT zv_tag AND zv_count)
    set(ZV_VERSION ${PROJECT_VERSION}+git${zv_count}.${zv_short})
  elseif(NOT zv_tag)
    set(ZV_VERSION ${PROJECT_VERSION})
  elseif(zv_since EQUAL 0)
    set(ZV_VERSION ${zv_tag})
  else()
    set(ZV_VERSION ${zv_tag}+git${zv_since}.${zv_short})
  endif()
endif()
if(NOT ZV_VERSION)
  set(ZV_VERSION ${PROJECT_VERSION})
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ZV_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
elseif(zv_commit_time)
  set(ZV_SOURCE_DATE_EPOCH ${zv_commit_time})
else()
  file(TIMESTAMP ${CMAKE_SOURCE_DIR}/CMakeLists.txt ZV_SOURCE_DATE_EPOCH "%s" UTC)
endif()
message(STATUS "Package version ${ZV_VERSION}, sources of ${ZV_SOURCE_DATE_EPOCH}")
