// The waits' yield to Qt's event loop: processes pending events once, sleeping until at least one
// arrives instead of spinning. A short keep-alive timer guarantees that the wait looks at its
// clock regularly even when nothing else happens (for example when the capture timer is off).
#pragma once

#include <QTimer>
#include <functional>

namespace vireo {

class EventPump {
public:
    // `ending` tells whether the program is ending; the pump then stops yielding.
    explicit EventPump(std::function<bool()> ending);

    // Processes pending events once; false once the program is ending.
    bool Yield();

private:
    std::function<bool()> ending_;
    QTimer keepAlive_;
};

}  // namespace vireo
