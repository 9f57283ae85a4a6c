# Precompiled headers: the standard library, Qt, QCoro and JSON headers most sources include are
# parsed once per target instead of once per source file. Only outside headers go in, so a change
# to one of ours never rebuilds a precompiled header.
option(VESK_PRECOMPILED_HEADERS "Precompile the outside headers the sources share" ON)

set(VESK_PCH_CORE
  <algorithm> <chrono> <functional> <map> <memory> <optional> <string> <utility> <vector>
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject> <QPointer>
  <QSet> <QString> <QStringList> <QUrl> <QUuid>
  <QCoroTask> <nlohmann/json.hpp>)
set(VESK_PCH_WIDGETS
  <QHBoxLayout> <QLabel> <QPainter> <QPushButton> <QScrollArea> <QToolButton> <QVBoxLayout>
  <QWidget>)
set(VESK_PCH_TESTS <gtest/gtest.h> <QSignalSpy> <QTemporaryDir> <QTest>)

# vesk_precompile(<target> [WIDGETS] [TESTS])
function(vesk_precompile target)
  # GLib and X11 headers use names that Qt defines as macros ("signals", "slots"): the sources
  # that include them are compiled on their own, without the precompiled Qt headers and outside
  # the unity batches, where they would meet Qt's headers again.
  get_target_property(_sources ${target} SOURCES)
  foreach(_source IN LISTS _sources)
    if(_source MATCHES "\\.cpp$" AND EXISTS "${_source}")
      file(STRINGS "${_source}" _clashing REGEX "#include <(libsecret|glib|gio|xcb|X11)")
      if(_clashing)
        set_source_files_properties("${_source}" TARGET_DIRECTORY ${target}
                                    PROPERTIES SKIP_PRECOMPILE_HEADERS ON
                                               SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endif()
  endforeach()
  if(NOT VESK_PRECOMPILED_HEADERS)
    return()
  endif()
  cmake_parse_arguments(_pch "WIDGETS;TESTS" "" "" ${ARGN})
  set(_headers ${VESK_PCH_CORE})
  if(_pch_WIDGETS)
    list(APPEND _headers ${VESK_PCH_WIDGETS})
  endif()
  if(_pch_TESTS)
    list(APPEND _headers ${VESK_PCH_TESTS})
  endif()
  target_precompile_headers(${target} PRIVATE ${_headers})
endfunction()
