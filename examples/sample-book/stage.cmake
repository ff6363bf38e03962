# Converts the readable book source into the book's own encodings:
#   *.txt (settings and contents files): UTF-8 with LF -> UTF-16LE, mark FF FE, CR LF line ends;
#   *.htm, *.html (pages) and *.inc (texts movies load): UTF-8 -> windows-1251;
#   *.movie (movie descriptions): built by lumiread-swf into the .swf of the same name;
#   every other file is copied as it is.
# Usage: cmake -DSOURCE_DIR=<book root> -DSTAGE_DIR=<output folder> [-DSWF_TOOL=<lumiread-swf>] -P stage.cmake
# The output folder is emptied first, so files removed from the source do not linger.
cmake_minimum_required(VERSION 3.25)

foreach(var SOURCE_DIR STAGE_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "stage.cmake: ${var} is not set")
  endif()
endforeach()
find_program(ICONV iconv REQUIRED)
find_program(SED sed REQUIRED)

file(REMOVE_RECURSE "${STAGE_DIR}")
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
foreach(rel IN LISTS files)
  set(in "${SOURCE_DIR}/${rel}")
  set(out "${STAGE_DIR}/${rel}")
  get_filename_component(dir "${out}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  string(TOLOWER "${rel}" lower)
  if(lower MATCHES "\\.txt$")
    # sed drops any UTF-8 mark or CR already there, then starts the text with U+FEFF
    # (which iconv writes as FF FE) and ends every line with CR LF.
    execute_process(
      COMMAND "${SED}" -e "1s/^\\xEF\\xBB\\xBF//" -e "s/\\r$//" -e "1s/^/\\xEF\\xBB\\xBF/" -e "s/$/\\r/" "${in}"
      COMMAND "${ICONV}" -f UTF-8 -t UTF-16LE
      OUTPUT_FILE "${out}"
      RESULTS_VARIABLE results)
  elseif(lower MATCHES "\\.movie$")
    if(NOT SWF_TOOL)
      message(FATAL_ERROR "stage.cmake: ${rel} is a movie description: set SWF_TOOL to lumiread-swf")
    endif()
    string(REGEX REPLACE "\\.[^.]*$" ".swf" out "${out}")
    execute_process(COMMAND "${SWF_TOOL}" "${in}" "${out}" RESULTS_VARIABLE results)
  elseif(lower MATCHES "\\.(html?|inc)$")
    execute_process(COMMAND "${ICONV}" -f UTF-8 -t WINDOWS-1251 "${in}" OUTPUT_FILE "${out}" RESULTS_VARIABLE results)
  else()
    file(COPY_FILE "${in}" "${out}")
    set(results 0)
  endif()
  foreach(result IN LISTS results)
    if(NOT result EQUAL 0)
      file(REMOVE "${out}")
      message(FATAL_ERROR "stage.cmake: cannot convert ${rel} (a character without a place in the target encoding, or a mistake in a movie description?)")
    endif()
  endforeach()
endforeach()
