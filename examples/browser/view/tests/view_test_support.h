#pragma once
// What the browser's window tests share: one offscreen application for the
// test program, the folder the screenshots go to, the engine program on the
// sample examples, and the wait for a search to end.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QTest>
#include <QTreeWidget>

#include "examples/applet/tests/applet_test_support.h"
#include "examples/browser/document/browser_document.h"
#include "platform/win32/messages.h"
#include "testsupport/built_programs.h"
#include "testsupport/process_tools.h"

namespace mv::examples::testing {

inline void EnsureQApplication() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "mv_example_browser_view_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's own globals may go first at exit.
    static auto* app = new QApplication(argc, argv);
    static_cast<void>(app);
}

inline std::filesystem::path ScreenshotFolder() {
    const char* binary = std::getenv("MV_BINARY_DIR");
    std::filesystem::path folder = std::filesystem::path(binary ? binary : ".") / "screenshots";
    std::filesystem::create_directories(folder);
    return folder;
}

// Registers the engine program and points it at the sample examples, with
// the user's files in `userRoot`. False when the registration failed.
inline bool UseSampleExamples(const std::filesystem::path& userRoot) {
    using applet::testing::WriteString;
    if (mv::testing::RunProgram({mv::testing::BuiltFile("PiloExampleEngine"), "/RegServer"}) != 0) return false;
    WriteString(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoIP", "UserPathRoot", userRoot.string() + "/");
    WriteString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\Application Data", "TenzoIP", "Data");
    const char* key = "SOFTWARE\\Merovance\\PiloExampleBrowser";
    WriteString(HKEY_LOCAL_MACHINE, key, "UserDictName", "PiloUserExamples.txt");
    WriteString(HKEY_LOCAL_MACHINE, key, "UserMemoName", "PiloExampleMemos.txt");
    WriteString(HKEY_LOCAL_MACHINE, key, "SysDictName", "PiloExamples.txt");
    return true;
}

// Pumps COM's and Qt's messages until the search has ended and the engine is
// ready for the next: it takes a new search once its worker has returned
// from the last call, a moment after the browser heard it.
inline bool PumpUntilSearchDone(const CPiloExampleBrowserDoc& document,
                                std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    using namespace std::chrono_literals;
    const auto pump = [] {
        MSG message;
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        else
            std::this_thread::sleep_for(1ms);
        QApplication::processEvents();
    };
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (document.IsSearching() && std::chrono::steady_clock::now() < deadline) pump();
    if (document.IsSearching()) return false;
    const auto settled = std::chrono::steady_clock::now() + 200ms;
    while (std::chrono::steady_clock::now() < settled) pump();
    return true;
}

// Drag events as Qt delivers them to a tree's viewport; each answers the
// action the tree took (none when it refused).
inline Qt::DropAction DragOver(QTreeWidget& tree, const QMimeData* data, const QPoint& at, bool ctrl) {
    QDragMoveEvent event(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                         ctrl ? Qt::ControlModifier : Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &event);
    return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
}

// Qt's drag keeps its target until the drag leaves.
inline void DragLeave(QTreeWidget& tree) {
    QDragLeaveEvent leave;
    QApplication::sendEvent(tree.viewport(), &leave);
}

// A drag coming in at the point, then over it.
inline Qt::DropAction DragEnterAndOver(QTreeWidget& tree, const QMimeData* data, const QPoint& at, bool ctrl) {
    DragLeave(tree);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                          ctrl ? Qt::ControlModifier : Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &enter);
    return DragOver(tree, data, at, ctrl);
}

inline QPoint PointOf(QTreeWidget& tree, QTreeWidgetItem* item) {
    tree.scrollToItem(item);
    return tree.visualItemRect(item).center();
}

// Comes in, moves over the item and drops; the posted commands run.
inline Qt::DropAction DropOn(QTreeWidget& tree, const QMimeData* data, QTreeWidgetItem* target, bool ctrl) {
    const QPoint at = PointOf(tree, target);
    DragEnterAndOver(tree, data, at, ctrl);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                    ctrl ? Qt::ControlModifier : Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &drop);
    QApplication::processEvents();
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

// Presses on the item and moves past the drag distance, as the user does,
// then lets the posted drag start run.
inline void PressAndDrag(QTreeWidget& tree, QTreeWidgetItem* item) {
    const QPoint at = PointOf(tree, item);
    const int distance = QApplication::startDragDistance();
    QTest::mousePress(tree.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseMove(tree.viewport(), at + QPoint(0, distance + 10));
    QTest::mouseMove(tree.viewport(), at + QPoint(0, 2 * distance + 20));
    QApplication::processEvents();
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, at);
}

}  // namespace mv::examples::testing
