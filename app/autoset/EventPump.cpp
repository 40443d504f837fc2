/*
 * Sleeps in Qt's event loop between a wait's looks at its clock, with a repeating timer bounding
 * each sleep.
 */
#include "EventPump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <utility>

namespace vireo {

namespace {

constexpr int KEEP_ALIVE_MS = 50;

}  // namespace

EventPump::EventPump(std::function<bool()> ending) : ending_(std::move(ending)) {
    keepAlive_.setInterval(KEEP_ALIVE_MS);
    keepAlive_.start();
}

bool EventPump::Yield() {
    if (ending_ && ending_()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // Asked again because the events just processed may have ended the program.
    return !(ending_ && ending_());
}

}  // namespace vireo
