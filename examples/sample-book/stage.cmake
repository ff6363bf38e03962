# Makes the sample book with lumiread-book (which converts the readable sources into the book's
# encodings and builds the movies) and unpacks it into a folder, so the book's own files can be
# looked at and used as they are.
# Usage: cmake -DSOURCE_DIR=<book root> -DBOOK=<out.vfs> -DBOOK_TOOL=<lumiread-book>
#              [-DSTAGE_DIR=<folder> -DVFS_TOOL=<lumiread-vfs>] -P stage.cmake
# The folder is emptied first, so files removed from the source do not linger.
cmake_minimum_required(VERSION 3.25)

foreach(var SOURCE_DIR BOOK BOOK_TOOL)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "stage.cmake: ${var} is not set")
  endif()
endforeach()

execute_process(COMMAND "${BOOK_TOOL}" make "${SOURCE_DIR}" "${BOOK}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "stage.cmake: lumiread-book make failed (its messages name the files)")
endif()
if(DEFINED STAGE_DIR)
  file(REMOVE_RECURSE "${STAGE_DIR}")
  execute_process(COMMAND "${VFS_TOOL}" extract "${BOOK}" "${STAGE_DIR}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "stage.cmake: cannot unpack ${BOOK} into ${STAGE_DIR}")
  endif()
endif()
