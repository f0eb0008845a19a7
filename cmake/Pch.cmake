# Precompiled headers. Parsing the standard library, Qt and GoogleTest takes a
# large share of every source file's compile time. Targets compiled with the
# same flags form a family: its first target precompiles the family's headers
# and the others reuse that result, so each family's headers are parsed once
# per build. Only system headers go in: a project header in a precompiled
# header would let a file compile without including what it uses, and a
# change to it would rebuild everything.
#
# orvik_precompile(<target> <family>), family one of:
#   std      the standard library (the link, the simulator)
#   grafon   std and Qt's core and painting (the library)
#   widgets  grafon and Qt's widgets (the app's layers)
#   tests    widgets, QTest and GoogleTest (the test programs)

set(ORVIK_PCH_std
    <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib>
    <cstring> <ctime> <deque> <filesystem> <fstream> <functional> <limits> <map> <memory>
    <mutex> <optional> <set> <span> <string> <string_view> <system_error> <thread> <utility>
    <vector>)
set(ORVIK_PCH_grafon ${ORVIK_PCH_std}
    <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant>
    <QtGui/QColor> <QtGui/QFont> <QtGui/QFontMetrics> <QtGui/QImage> <QtGui/QPainter>
    <QtGui/QPen>)
set(ORVIK_PCH_widgets ${ORVIK_PCH_grafon}
    <QtCore/QPointer> <QtCore/QTimer> <QtGui/QKeyEvent> <QtGui/QMouseEvent>
    <QtWidgets/QApplication> <QtWidgets/QComboBox> <QtWidgets/QDialog>
    <QtWidgets/QHBoxLayout> <QtWidgets/QLabel> <QtWidgets/QLineEdit>
    <QtWidgets/QMessageBox> <QtWidgets/QPushButton> <QtWidgets/QTableWidget>
    <QtWidgets/QVBoxLayout> <QtWidgets/QWidget>)
set(ORVIK_PCH_tests ${ORVIK_PCH_widgets} <QtTest/QTest> <gtest/gtest.h>)

function(orvik_precompile target family)
  get_property(owner GLOBAL PROPERTY ORVIK_PCH_OWNER_${family})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${ORVIK_PCH_${family}})
    set_property(GLOBAL PROPERTY ORVIK_PCH_OWNER_${family} ${target})
  endif()
endfunction()
