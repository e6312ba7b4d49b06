# The release stamp: the file RELEASE-STAMP at the top of a source tarball,
# which scripts/release.sh writes when it packs a commit. It carries what a
# tarball lacks without git's history: the commit, its time, the files of
# its tree with their modes, and the commit object itself, so that the
# unpacked tarball makes the same release (release.sh) and the same package
# dates (the helpers below). Lines, up to "object:", then the commit object:
#   commit <id>
#   time <seconds since 1970, the commit's>
#   files:
#   <mode> blob <id><TAB><path>    (git ls-tree -r, one line a file)
#   object:
#   <the commit object, as git cat-file commit prints it>
# The helpers serve the DOS zip (TarvoDosZip.cmake) and the Debian
# changelog (TarvoPackageFiles.cmake), which run as cmake -P scripts.
include_guard(GLOBAL)

# The stamp's lines before the commit object, as a list; empty without a
# stamp.
function(tarvo_stamp_head out source_dir)
  set(head "")
  if(EXISTS "${source_dir}/RELEASE-STAMP")
    file(READ "${source_dir}/RELEASE-STAMP" stamp)
    string(FIND "${stamp}" "\nobject:\n" end)
    if(end LESS 0)
      message(FATAL_ERROR "${source_dir}/RELEASE-STAMP has no line \"object:\"")
    endif()
    string(SUBSTRING "${stamp}" 0 ${end} stamp)
    string(REPLACE ";" "\\;" stamp "${stamp}")
    string(REPLACE "\n" ";" head "${stamp}")
  endif()
  set(${out} "${head}" PARENT_SCOPE)
endfunction()

# tarvo_source_epoch(OUT SOURCE_DIR): the time of the source, in seconds:
# SOURCE_DATE_EPOCH when set (scripts/release.sh sets it), else the stamp's
# time, else the last commit's, else now. Every date of a package comes
# from it, so that they agree with each other and with the files' times.
function(tarvo_source_epoch out source_dir)
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  if(epoch STREQUAL "")
    tarvo_stamp_head(head "${source_dir}")
    foreach(line IN LISTS head)
      if(line MATCHES "^time ([0-9]+)$")
        set(epoch "${CMAKE_MATCH_1}")
      endif()
    endforeach()
  endif()
  if(epoch STREQUAL "")
    execute_process(COMMAND git -C "${source_dir}" log -1 --format=%ct
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE result ERROR_QUIET)
    if(NOT result EQUAL 0)
      string(TIMESTAMP epoch "%s" UTC)
    endif()
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a count of seconds: ${epoch}")
  endif()
  set(${out} "${epoch}" PARENT_SCOPE)
endfunction()

# tarvo_source_files(OUT SOURCE_DIR): the files of the source, as a list of
# "MODE PATH" (MODE 100644 or 100755): the stamp's, else those git tracks
# (a checkout, with its changes not committed), with the stamp itself when
# there is one. Anything else in the folder (build/, dist/) is not source.
function(tarvo_source_files out source_dir)
  set(files "")
  tarvo_stamp_head(head "${source_dir}")
  if(head)
    foreach(line IN LISTS head)
      if(line MATCHES "^([0-9]+) blob [0-9a-f]+\t(.+)$")
        list(APPEND files "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
      endif()
    endforeach()
    list(APPEND files "100644 RELEASE-STAMP")
  else()
    execute_process(COMMAND git -C "${source_dir}" ls-files -s
                    OUTPUT_VARIABLE listing RESULT_VARIABLE result ERROR_QUIET)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${source_dir} has no RELEASE-STAMP and is no git checkout: "
                          "which of its files are the source is not known")
    endif()
    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" listing "${listing}")
    foreach(line IN LISTS listing)
      if(line MATCHES "^([0-9]+) [0-9a-f]+ [0-9]+\t(.+)$")
        list(APPEND files "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
      endif()
    endforeach()
  endif()
  foreach(file IN LISTS files)
    if(NOT file MATCHES "^100(644|755) ")
      message(FATAL_ERROR "the source has a file that is neither plain nor a "
                          "program (a link?), which a zip does not keep: ${file}")
    endif()
  endforeach()
  if(NOT files)
    message(FATAL_ERROR "${source_dir}: no source files found")
  endif()
  set(${out} "${files}" PARENT_SCOPE)
endfunction()
