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
endfunction()

# Headers nearly every test file parses: compiled once for all test programs.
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
  # The first test program compiles the headers; the others reuse them.
  get_property(owner GLOBAL PROPERTY QX_TEST_PCH_OWNER)
  if(owner)
    target_precompile_headers(${name} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${name} PRIVATE ${QX_TEST_PRECOMPILED_HEADERS})
    set_property(GLOBAL PROPERTY QX_TEST_PCH_OWNER ${name})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QX_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# qx_test_folder(FOLDER LIBS...): the test program FOLDER_tests of tests/FOLDER.
function(qx_test_folder folder)
  qx_test_program(${folder}_tests ${CMAKE_CURRENT_SOURCE_DIR}/${folder} ${ARGN})
endfunction()
