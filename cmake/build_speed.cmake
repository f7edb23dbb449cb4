# Build speed on small machines: the Qt and standard headers nearly every source uses are
# compiled once and reused by all targets, and each target's sources compile in batches
# (unity build; -DCMAKE_UNITY_BUILD=OFF compiles them one by one).

if(NOT DEFINED CMAKE_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON CACHE BOOL "Compile each target's sources in batches")
endif()
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)

set(R5_PRECOMPILED_HEADERS
  <QApplication> <QByteArray> <QComboBox> <QDate> <QDateTime> <QDir> <QFile> <QFileInfo>
  <QHash> <QImage> <QLabel> <QLineEdit> <QLocale> <QMessageBox> <QPainter> <QPointer>
  <QRegularExpression> <QString> <QStringList> <QTableView> <QTimer> <QVariant> <QWidget>
  <algorithm> <functional> <map> <memory> <optional> <stdexcept> <string> <vector>)

# A precompiled header is used only where every macro defined at its making is defined alike.
# Qt's QT_*_LIB definitions differ per target, so the headers are made in targets of their own
# that take only Qt's include folders: r5_pch for the product, r5_test_pch (the same plus
# GoogleTest) for the tests.
function(r5_add_pch_target name)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/${name}.cpp
       CONTENT "// Owner of shared precompiled headers.\n")
  add_library(${name} OBJECT ${CMAKE_BINARY_DIR}/${name}.cpp)
  foreach(qt Core Gui Widgets)
    target_include_directories(${name} SYSTEM PRIVATE
      $<TARGET_PROPERTY:Qt6::${qt},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  target_compile_definitions(${name} PRIVATE $<$<NOT:$<CONFIG:Debug>>:QT_NO_DEBUG>)
  target_precompile_headers(${name} PRIVATE ${ARGN})
endfunction()

r5_add_pch_target(r5_pch ${R5_PRECOMPILED_HEADERS})
r5_add_pch_target(r5_test_pch ${R5_PRECOMPILED_HEADERS} <gtest/gtest.h>)
target_link_libraries(r5_test_pch PRIVATE GTest::gtest)

function(r5_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    r5_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Called once every target exists. Targets without Qt (r5-host) keep their own headers.
function(r5_share_precompiled_headers)
  r5_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$"
       OR target MATCHES "^r5(_test)?_pch$")
      continue()
    endif()
    # clang refuses a header precompiled with another symbol visibility.
    get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
    if(visibility AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      continue()
    endif()
    get_target_property(libs ${target} LINK_LIBRARIES)
    if(libs MATCHES "(^|;)(GTest::|r5_test_)")
      target_precompile_headers(${target} REUSE_FROM r5_test_pch)
    elseif(libs MATCHES "(^|;)(r5_|Qt6::)")
      target_precompile_headers(${target} REUSE_FROM r5_pch)
    endif()
  endforeach()
endfunction()
