# qx_layer_library(NAME DEPS...): a static library of the .cpp/.h/.ui files
# directly in the calling folder (subfolders add their own targets).
function(qx_layer_library name)
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
  if(NOT sources)
    # An empty layer still exists as a target so the layers above can link it.
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN})
  qx_use_precompiled_headers(${name} qx_layer_headers)
endfunction()

# qx_add_precompiled_headers(NAME HEADERS <header>... LINK <library>...): an
# empty library NAME that compiles HEADERS once, with the flags the LINK
# libraries bring; targets with those flags reuse them through
# qx_use_precompiled_headers. NAME adds no definitions of its own, since a
# definition missing where they are reused makes the compiler skip them.
# Nothing happens when QX_PCH is off.
function(qx_add_precompiled_headers name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "HEADERS;LINK")
  if(QX_PCH)
    add_library(${name} STATIC ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF)
    target_link_libraries(${name} PRIVATE ${arg_LINK})
    target_precompile_headers(${name} PRIVATE ${arg_HEADERS})
  endif()
endfunction()

function(qx_use_precompiled_headers target headers)
  if(QX_PCH)
    target_precompile_headers(${target} REUSE_FROM ${headers})
  endif()
endfunction()

# The Qt and standard headers most of the program's files parse.
set(QX_LAYER_PRECOMPILED_HEADERS
  <QByteArray> <QString> <QStringList> <QList> <QFile> <QFileInfo> <QDir>
  <QImage> <QColor> <QPainter> <QCoreApplication> <QThread> <QTimer> <QWidget>
  <algorithm> <array> <atomic> <cmath> <cstdint> <cstring> <functional>
  <memory> <mutex> <optional> <vector>)

# The same for nearly every test file, with GoogleTest.
set(QX_TEST_PRECOMPILED_HEADERS
  <gtest/gtest.h>
  <QByteArray> <QString> <QStringList> <QList> <QFile> <QFileInfo> <QDir>
  <QImage> <QColor> <QPainter> <QProcess> <QTimer> <QThread> <QCoreApplication>
  <QWidget> <QApplication>
  <functional> <memory> <random> <string> <vector>)

# qx_test_program(NAME DIR LIBS...): one GoogleTest executable NAME of every
# *_test.cpp and *_support.cpp file directly in DIR, linked with LIBS. A new
# test file joins by itself. Every program links the program's libraries, so a
# few large test programs build much faster than one per file; the files of one
# program keep their helpers in anonymous namespaces and their own suite names.
# CTest runs each test in a process of its own, offscreen.
function(qx_test_program name dir)
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${dir}/*_support.cpp)
  if(NOT tests)
    return()
  endif()
  add_executable(${name} ${tests} ${helpers})
  target_link_libraries(${name} PRIVATE qx_test_support ${ARGN})
  qx_use_precompiled_headers(${name} qx_test_headers)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QX_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# qx_test_folder(FOLDER LIBS...): the test program FOLDER_tests of tests/FOLDER.
function(qx_test_folder folder)
  qx_test_program(${folder}_tests ${CMAKE_CURRENT_SOURCE_DIR}/${folder} ${ARGN})
endfunction()
