/*
 * Starts an Xvfb server for tests and talks to it over xcb as a small client. The server side
 * tries display numbers in turn and accepts one only when its lock file names the forked child;
 * one such server can be kept for the whole process. The client connects and interns its atoms on
 * construction, then works in blocking round trips, so each answer is the server's state at that
 * moment. Keys and clicks are built as events and pass through Send to the window itself, while
 * placing and raising go through Configure. Without a connection the window queries return empty
 * or zero values.
 */
#include "XDisplay.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace vireo::harness {

namespace {

namespace fs = std::filesystem;

// The bound is exclusive: starting from 90, the numbers 90 to 149 are tried.
constexpr int LAST_DISPLAY_OFFSET = 60;
// With the 50 ms pause below, a server gets about 5 seconds to come up before its number is given
// up.
constexpr int SOCKET_WAITS = 100;
constexpr auto SOCKET_WAIT = std::chrono::milliseconds(50);
constexpr uint8_t LEFT_BUTTON = 1;
constexpr int SHIFTED_LEVEL = 1;  // the keyboard mapping's second column
constexpr uint8_t SCREEN_DEPTH = 24;
constexpr uint32_t RGB_BITS = 0xFFFFFF;

template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

// xcb hands out replies and errors as malloc memory that the caller must free. A null reply is
// fine here, since unique_ptr does not call its deleter for null.
template <typename Reply>
ReplyPointer<Reply> Owned(Reply* reply) {
    return ReplyPointer<Reply>(reply, &std::free);
}

// The process id an X server wrote into its lock file, or -1.
pid_t LockOwner(const std::string& lock) {
    std::ifstream file(lock);
    long owner = -1;
    // A missing file or one without a number yet fails the extraction and gives -1, which equals
    // no child's pid, so the caller keeps waiting.
    return file >> owner ? static_cast<pid_t>(owner) : -1;
}

}  // namespace

bool Xvfb::Start(int firstNumber, int width, int height) {
    // For the default size this gives "1280x1024x24"; Screenshot accepts only this depth of 24.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    for (int number = firstNumber; number < firstNumber + LAST_DISPLAY_OFFSET; ++number) {
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        // Only a quick filter that spares a pointless start: a number can still be taken between
        // this check and the fork, which the lock owner test below settles.
        if (fs::exists(lock) || fs::exists(socket)) continue;
        std::string display = ":";
        display += std::to_string(number);
        const pid_t child = fork();
        if (child == 0) {
            execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            // Reached when Xvfb could not be executed. The parent sees the child end in its wait
            // loop and goes on to the next number.
            _exit(127);
        }
        if (child < 0) return false;
        for (int wait = 0; wait < SOCKET_WAITS; ++wait) {
            // Another test may have started a server on the same number a moment earlier: the
            // display is ours only when the lock holds our server's id.
            if (fs::exists(socket) && LockOwner(lock) == child) {
                // Set only once the server is confirmed, so after a failed Start the destructor
                // has nothing to stop.
                server_ = child;
                display_ = display;
                return true;
            }
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child) break;  // another server took the number
            std::this_thread::sleep_for(SOCKET_WAIT);
        }
        if (server_ != child) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }
    return false;
}

void Xvfb::Stop() {
    // Makes a second call harmless: an explicit Stop resets server_, and the destructor's call
    // then returns here instead of signalling a pid that may belong to another process.
    if (server_ <= 0) return;
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
    server_ = -1;
}

namespace {

// Its destructor stops the server when the test program exits normally.
std::unique_ptr<Xvfb> sharedServer;

}  // namespace

bool StartSharedXvfb() {
    if (sharedServer) return true;
    // Kept in a local until it runs, so a failed start leaves sharedServer empty and a later call
    // tries again.
    auto server = std::make_unique<Xvfb>();
    if (!server->Start()) return false;
    // Qt reads both variables when the application object is created, so this has to run before
    // that. Child processes started later inherit them.
    setenv("DISPLAY", server->Display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    sharedServer = std::move(server);
    return true;
}

Xvfb* SharedXvfb() {
    return sharedServer.get();
}

XClient::XClient(const std::string& display) {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display.c_str(), &screenNumber);
    // xcb_connect returns an object even on failure, which must be checked this way and still be
    // disconnected. connection_ then stays null, and Connected reports false.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    connection_ = connection;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // The screen number comes from the display name: ":90" gives 0 and needs no step, ":90.1"
    // gives 1 and takes one.
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    root_ = screens.data->root;
    netWmName_ = Atom("_NET_WM_NAME");
    windowType_ = Atom("_NET_WM_WINDOW_TYPE");
    dialogType_ = Atom("_NET_WM_WINDOW_TYPE_DIALOG");
}

XClient::~XClient() {
    if (connection_) xcb_disconnect(connection_);
}

// Interned, not only looked up: the client connects before the program has created its atoms.
uint32_t XClient::Atom(const char* name) {
    auto reply = Owned(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : static_cast<uint32_t>(XCB_ATOM_NONE);
}

std::string XClient::Title(uint32_t window) {
    // The UTF-8 title first; Qt also sets the legacy one.
    for (uint32_t property : {netWmName_, static_cast<uint32_t>(XCB_ATOM_WM_NAME)}) {
        // The length 256 counts 4-byte units, so up to 1024 bytes of title are read. The value has
        // no terminating zero, hence the string built from pointer and length.
        auto reply = Owned(xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr));
        if (reply && xcb_get_property_value_length(reply.get()) > 0)
            return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                               static_cast<size_t>(xcb_get_property_value_length(reply.get())));
    }
    return std::string();
}

bool XClient::IsDialog(uint32_t window) {
    auto reply = Owned(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, windowType_, XCB_ATOM_ATOM, 0, 16), nullptr));
    if (!reply) return false;
    const auto* types = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 8 bytes are two atoms. A window may list several types, and one
    // match is enough; a window without the property gives a count of 0 and so false.
    const int count = xcb_get_property_value_length(reply.get()) / static_cast<int>(sizeof(uint32_t));
    for (int i = 0; i < count; ++i)
        if (types[i] == dialogType_) return true;
    return false;
}

TopLevel XClient::Window(uint32_t id) {
    TopLevel window;
    if (!connection_) return window;
    auto attributes = Owned(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, id), nullptr));
    auto geometry = Owned(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, id), nullptr));
    if (!attributes || !geometry) return window;  // gone meanwhile
    // Filled in only after both replies arrived, so id 0 tells the callers that the window no
    // longer exists.
    window.id = id;
    window.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    window.x = geometry->x;
    window.y = geometry->y;
    window.width = geometry->width;
    window.height = geometry->height;
    window.title = Title(id);
    window.dialog = IsDialog(id);
    return window;
}

std::vector<TopLevel> XClient::TopLevels() {
    std::vector<TopLevel> windows;
    if (!connection_) return windows;
    auto tree = Owned(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
    if (!tree) return windows;
    // The list points into the reply, so tree has to live until the loop ends. The server gives
    // the children bottom first, an order that Viewable and FindViewable keep.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const TopLevel window = Window(children[i]);
        // Drops windows destroyed between the tree query and their own query.
        if (window.id != 0) windows.push_back(window);
    }
    return windows;
}

std::vector<TopLevel> XClient::Viewable(const std::string& prefix) {
    std::vector<TopLevel> found;
    for (const TopLevel& window : TopLevels())
        if (window.viewable && window.title.rfind(prefix, 0) == 0) found.push_back(window);
    return found;
}

TopLevel XClient::FindViewable(const std::string& prefix) {
    const std::vector<TopLevel> found = Viewable(prefix);
    // The front is the lowest in the stack, so of several matching windows the one on top is not
    // the one returned. An empty prefix matches every viewable window.
    return found.empty() ? TopLevel{} : found.front();
}

uint8_t XClient::KeyCode(uint32_t keysym, bool& shifted) {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const uint8_t first = setup->min_keycode;
    const uint8_t count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    auto mapping = Owned(xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, first, count), nullptr));
    if (!mapping) return 0;
    // One row of perCode keysyms for each keycode, starting at the lowest. With 7 per key and a
    // first code of 8, keycode 38 has its plain keysym at index 30 * 7 = 210 and its shifted one
    // at 211.
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perCode = mapping->keysyms_per_keycode;
    // The plain level of any key first, then the shifted one.
    for (int column = 0; column < std::min(perCode, SHIFTED_LEVEL + 1); ++column)
        for (int code = 0; code < count; ++code)
            if (keysyms[code * perCode + column] == keysym) {
                shifted = column == SHIFTED_LEVEL;
                return static_cast<uint8_t>(first + code);
            }
    return 0;
}

// The event must be a full 32-byte X event, since xcb copies that many bytes. The checked request
// waits for the server's verdict: true means the server accepted the event, not that the program
// has handled it yet.
bool XClient::Send(uint32_t window, uint32_t mask, const void* event) {
    // An empty mask delivers the event to the client that created the window: the program.
    xcb_void_cookie_t cookie =
        xcb_send_event_checked(connection_, 0, window, mask, static_cast<const char*>(event));
    auto error = Owned(xcb_request_check(connection_, cookie));
    return !error;
}

bool XClient::PressKey(uint32_t window, uint32_t keysym, uint16_t modifiers) {
    if (!connection_) return false;
    bool shifted = false;
    const uint8_t code = KeyCode(keysym, shifted);
    // X keycodes start at 8, so 0 is free to mean that no key gives the keysym.
    if (code == 0) return false;
    xcb_key_press_event_t event{};
    event.detail = code;
    // An "A" found on the shifted level and sent with MODIFIER_ALT gives 8 | 1 = 9.
    event.state = static_cast<uint16_t>(modifiers | (shifted ? MODIFIER_SHIFT : 0));
    event.time = XCB_CURRENT_TIME;
    event.root = root_;
    event.event = window;
    event.child = XCB_NONE;
    event.same_screen = 1;
    // The press alone: it is what a box or list acts on. A release sent right behind it was seen
    // to answer the next message box as well when the program ran slowly (sanitizer build).
    event.response_type = XCB_KEY_PRESS;
    return Send(window, XCB_EVENT_MASK_NO_EVENT, &event);
}

bool XClient::Button(uint32_t window, int x, int y, uint8_t button) {
    if (!connection_) return false;
    // Qt places the press by its screen position too: the window's origin on the root.
    auto geometry =
        Owned(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    if (!geometry) return false;
    // Geometry is relative to the parent, so this holds for children of the root. A click at (20,
    // 30) in a window at (100, 50) lands at (120, 80) on the screen.
    const auto rootX = static_cast<int16_t>(geometry->x + x);
    const auto rootY = static_cast<int16_t>(geometry->y + y);
    xcb_motion_notify_event_t motion{};
    motion.response_type = XCB_MOTION_NOTIFY;
    motion.time = XCB_CURRENT_TIME;
    motion.root = root_;
    motion.event = window;
    motion.root_x = rootX;
    motion.root_y = rootY;
    motion.event_x = static_cast<int16_t>(x);
    motion.event_y = static_cast<int16_t>(y);
    motion.same_screen = 1;
    xcb_button_press_event_t press{};
    press.response_type = XCB_BUTTON_PRESS;
    press.detail = button;
    press.time = XCB_CURRENT_TIME;
    press.root = root_;
    press.event = window;
    press.root_x = rootX;
    press.root_y = rootY;
    press.event_x = static_cast<int16_t>(x);
    press.event_y = static_cast<int16_t>(y);
    press.same_screen = 1;
    xcb_button_release_event_t release = press;
    release.response_type = XCB_BUTTON_RELEASE;
    // The state field tells which buttons were down just before the event: none for the press,
    // this one for the release. Button 1 gives 256, button 3 would give 1024.
    release.state = static_cast<uint16_t>(XCB_BUTTON_MASK_1 << (button - 1));
    return Send(window, XCB_EVENT_MASK_NO_EVENT, &motion) && Send(window, XCB_EVENT_MASK_NO_EVENT, &press) &&
           Send(window, XCB_EVENT_MASK_NO_EVENT, &release);
}

bool XClient::Click(uint32_t window, int x, int y) {
    return Button(window, x, y, LEFT_BUTTON);
}

bool XClient::Type(uint32_t window, const std::string& text) {
    // Stops at the first character that is refused or has no key; those before it have already
    // been sent. Bytes outside ASCII are refused whether char is signed or not.
    for (char c : text) {
        // Printable ASCII characters are their own keysyms.
        if (c < ' ' || c > '~' || !PressKey(window, static_cast<uint8_t>(c))) return false;
    }
    return true;
}

// The values must follow the order of the mask's bits, lowest first, with one 32-bit value for
// each bit set.
bool XClient::Configure(uint32_t window, uint16_t mask, const uint32_t* values) {
    if (!connection_) return false;
    auto error = Owned(
        xcb_request_check(connection_, xcb_configure_window_checked(connection_, window, mask, values)));
    return !error;
}

bool XClient::Place(uint32_t window, int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    // A negative position survives the cast, because the server reads the low 16 bits as signed:
    // -5 becomes 0xFFFFFFFB and is -5 again there. A negative size would not, so it is refused
    // above.
    const uint32_t values[] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                               static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    return Configure(
        window,
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
        values);
}

bool XClient::Raise(uint32_t window) {
    const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
    return Configure(window, XCB_CONFIG_WINDOW_STACK_MODE, above);
}

bool XClient::Focus(uint32_t window) {
    if (!connection_) return false;
    // The server refuses a window that is not viewable, which gives false. If the window
    // disappears later, the focus reverts to PointerRoot, which InputFocus reports as 0.
    auto error = Owned(xcb_request_check(
        connection_,
        xcb_set_input_focus_checked(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME)));
    return !error;
}

uint32_t XClient::InputFocus() {
    if (!connection_) return 0;
    auto focus = Owned(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    // PointerRoot (1) and None (0) name no window.
    return focus && focus->focus != XCB_INPUT_FOCUS_POINTER_ROOT ? focus->focus : 0;
}

ScreenPixels XClient::Screenshot() {
    ScreenPixels screen;
    if (!connection_) return screen;
    auto geometry = Owned(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, root_), nullptr));
    if (!geometry) return screen;
    auto image = Owned(xcb_get_image_reply(connection_,
                                           xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, 0, 0,
                                                         geometry->width, geometry->height, ~0u),
                                           nullptr));
    // The private server's screen is 24 bits deep, kept in 32-bit pixels of the machine's order.
    const size_t count = size_t(geometry->width) * geometry->height;
    // The size check guards the copy below: 1280 x 1024 pixels must come as exactly 5242880 bytes.
    // Width and height are set only afterwards, so a refused image leaves the result empty.
    if (!image || image->depth != SCREEN_DEPTH ||
        size_t(xcb_get_image_data_length(image.get())) != count * sizeof(uint32_t))
        return screen;
    screen.width = geometry->width;
    screen.height = geometry->height;
    screen.pixels.resize(count);
    std::memcpy(screen.pixels.data(), xcb_get_image_data(image.get()), count * sizeof(uint32_t));
    // The top byte carries no colour at this depth; clearing it lets pixels be compared directly
    // with 0x00RRGGBB values.
    for (uint32_t& pixel : screen.pixels) pixel &= RGB_BITS;
    return screen;
}

}  // namespace vireo::harness
