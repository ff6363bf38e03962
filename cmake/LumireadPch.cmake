# Precompiled headers for the heavy third-party headers (GoogleTest, Qt), so that a
# build parses them once per kind of target rather than once per source. Each kind has one
# host target that builds the header with exactly the flags of its users (GCC refuses a
# precompiled header made with other -O, -g or -fPIC/-fPIE settings), and every user reuses
# it. Sources still include what they use: scripts/lint parses each source without these
# headers, and CMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them.

# ccache caches a compilation that uses a precompiled header only with this sloppiness.
foreach(lang C CXX)
  if(CMAKE_${lang}_COMPILER_LAUNCHER MATCHES "ccache" AND NOT CMAKE_${lang}_COMPILER_LAUNCHER MATCHES "SLOPPINESS")
    set(CMAKE_${lang}_COMPILER_LAUNCHER
        ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros ${CMAKE_${lang}_COMPILER_LAUNCHER})
  endif()
endforeach()

# What most users include. A header few of them include (GoogleMock, JSON, QtTest) costs the
# others more to load than it saves its own users, and QtTest reads per-target macros.
set(LUMIREAD_PCH_GTEST <gtest/gtest.h> <filesystem> <fstream> <functional> <memory> <optional>
    <string> <vector>)
set(LUMIREAD_PCH_QT <QApplication> <QDialog> <QEventLoop> <QLabel> <QLineEdit> <QMessageBox>
    <QPushButton> <QTimer> <QTreeWidget> <QVBoxLayout> <QWebEnginePage> <QWebEngineProfile>
    <QWebEngineView>)

# lumiread_pch_host(NAME FLAVOUR): the object library NAME that builds the precompiled header
# of FLAVOUR (test, test_qt or library_qt).
function(lumiread_pch_host name flavour)
  set(source ${PROJECT_BINARY_DIR}/pch/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Builds the precompiled header of ${name}.\n")
  add_library(${name} OBJECT ${source})
  target_compile_options(${name} PRIVATE ${LUMIREAD_WARNINGS})
  if(flavour MATCHES "^test")
    find_package(GTest REQUIRED)
    target_link_libraries(${name} PRIVATE GTest::gtest)
    # Test programs are executables (-fPIE), the host an object library (-fPIC by default).
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${name} PRIVATE -fPIE ${LUMIREAD_TEST_OPTIONS})
    target_compile_definitions(${name} PRIVATE ${LUMIREAD_TEST_DEFINITIONS})
    set(headers ${LUMIREAD_PCH_GTEST})
  endif()
  if(flavour MATCHES "qt$")
    find_package(Qt6 REQUIRED COMPONENTS Widgets WebEngineWidgets)
    target_link_libraries(${name} PRIVATE Qt6::Widgets Qt6::WebEngineWidgets)
    list(APPEND headers ${LUMIREAD_PCH_QT})
  endif()
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# lumiread_uses_web_engine(OUT DEPS...): OUT is true when one of DEPS is the web engine's
# widgets or a project library marked (below) as using them. The Qt header is built with the
# web engine's macros, and GCC refuses it to sources with another set (only Widgets, say).
function(lumiread_uses_web_engine out)
  set(uses FALSE)
  foreach(dep IN LISTS ARGN)
    if(dep STREQUAL "Qt6::WebEngineWidgets")
      set(uses TRUE)
    elseif(TARGET ${dep})
      get_target_property(marked ${dep} LUMIREAD_WEB_ENGINE)
      if(marked)
        set(uses TRUE)
      endif()
    endif()
  endforeach()
  set(${out} ${uses} PARENT_SCOPE)
endfunction()

# lumiread_use_pch(TARGET FLAVOUR): TARGET reuses the precompiled header of FLAVOUR.
function(lumiread_use_pch target flavour)
  if(flavour MATCHES "qt$")
    set_target_properties(${target} PROPERTIES LUMIREAD_WEB_ENGINE ON)
  endif()
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
    return()
  endif()
  set(host lumiread_pch_${flavour})
  if(NOT TARGET ${host})
    lumiread_pch_host(${host} ${flavour})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${host})
endfunction()
