// The main of a test program that runs Qt windows in its own process.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QThreadPool>

namespace vireo::test {

// The main of a test program of the windows: Qt's offscreen platform, and no printer to be found,
// whatever the machine has installed.
inline int RunWindowTests(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("CUPS_SERVER", "/nonexistent/vireo-test/cups.sock");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Qt draws and converts images on its thread pool; its threads are joined here, while the
    // application stands, and not in a race with the end of the process and its leak check.
    QThreadPool::globalInstance()->waitForDone();
    return result;
}

}  // namespace vireo::test
