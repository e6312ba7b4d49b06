# tarvo_fixed_zip(ZIP DIR EPOCH NAMES name... [PROGRAMS name...]
#                 [OPTIONS option...] [COMMENT text]): the zip ZIP of the
# files and folders NAMES in DIR, in that order, after every one of them is
# given the time EPOCH (seconds) and the permissions of a release: 0644,
# 0755 for folders and for the PROGRAMS. Its bytes then depend on the
# files' contents alone, not on when, where or by whom it is made. OPTIONS
# go to zip after -q -X -9 (no owner or Unix times); COMMENT becomes the
# zip's comment. zip writes local time: TZ=UTC makes it the same anywhere.
# For the cmake -P scripts that make the release's zips.
include_guard(GLOBAL)

function(tarvo_fixed_zip zip dir epoch)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "COMMENT" "NAMES;PROGRAMS;OPTIONS")
  foreach(program zip touch)
    find_program(TARVO_${program} ${program})
    if(NOT TARVO_${program})
      message(FATAL_ERROR "${program} is missing: bash scripts/setup.sh release installs it")
    endif()
  endforeach()
  file(CHMOD_RECURSE "${dir}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
       DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  foreach(program IN LISTS arg_PROGRAMS)
    file(CHMOD "${dir}/${program}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endforeach()
  # touch takes the names two hundred at a time, well within any limit.
  set(batch "")
  list(LENGTH arg_NAMES left)
  foreach(name IN LISTS arg_NAMES)
    list(APPEND batch "${name}")
    list(LENGTH batch count)
    math(EXPR left "${left} - 1")
    if(count EQUAL 200 OR left EQUAL 0)
      execute_process(COMMAND "${TARVO_touch}" -d "@${epoch}" -- ${batch}
                      WORKING_DIRECTORY "${dir}" RESULT_VARIABLE result)
      if(NOT result EQUAL 0)
        message(FATAL_ERROR "touch failed: ${result}")
      endif()
      set(batch "")
    endif()
  endforeach()
  set(comment_file "${zip}.comment")
  file(WRITE "${comment_file}" "${arg_COMMENT}")
  set(options ${arg_OPTIONS})
  if(DEFINED arg_COMMENT)
    list(APPEND options -z)
  endif()
  file(REMOVE "${zip}")  # zip adds to an archive that exists
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC LC_ALL=C
                          "${TARVO_zip}" -q -X -9 ${options} "${zip}" ${arg_NAMES}
                  WORKING_DIRECTORY "${dir}" INPUT_FILE "${comment_file}"
                  RESULT_VARIABLE result)
  file(REMOVE "${comment_file}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "zip ${zip} failed: ${result}")
  endif()
endfunction()

# tarvo_text_file(PATH TEXT): TEXT (UTF-8) written to PATH with CR LF line
# ends, as DOS and Windows users' editors want them.
function(tarvo_text_file path text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${path}" "${text}")
endfunction()
