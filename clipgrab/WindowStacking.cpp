#include "WindowStacking.h"

#include <QWidget>
#include <QWindow>

#if VIREO_CLIPGRAB_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <utility>
#endif

namespace clipgrab {

#if VIREO_CLIPGRAB_XCB

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
using TreeReply = std::unique_ptr<xcb_query_tree_reply_t, FreeReply>;

TreeReply QueryTree(xcb_connection_t* connection, xcb_window_t window) {
    return TreeReply(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
}

// A window manager puts each window into a frame of its own; the root window stacks the frames.
// Deeper than this no window manager nests a window.
constexpr int MAX_NESTING = 16;

// The child of the root window that holds `window` (the window itself without a window manager),
// and that root; XCB_NONE when the window is gone.
std::pair<xcb_window_t, xcb_window_t> RootChild(xcb_connection_t* connection, xcb_window_t window) {
    for (int depth = 0; depth < MAX_NESTING; ++depth) {
        const TreeReply tree = QueryTree(connection, window);
        if (!tree) break;
        if (tree->parent == tree->root || tree->parent == XCB_NONE) return {window, tree->root};
        window = tree->parent;
    }
    return {XCB_NONE, XCB_NONE};
}

}  // namespace

std::optional<std::vector<QWidget*>> StackedBottomToTop(const std::vector<QWidget*>& windows) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return std::nullopt;

    // The requests go out on the toolkit's own connection, after every move and raise it has sent.
    std::vector<std::pair<xcb_window_t, QWidget*>> stacked;
    xcb_window_t root = XCB_NONE;
    for (QWidget* widget : windows) {
        const QWindow* handle = widget->windowHandle();
        if (!handle) return std::nullopt;
        const auto [child, itsRoot] = RootChild(connection, xcb_window_t(handle->winId()));
        if (child == XCB_NONE || (root != XCB_NONE && itsRoot != root)) return std::nullopt;
        root = itsRoot;
        stacked.emplace_back(child, widget);
    }
    if (root == XCB_NONE) return std::vector<QWidget*>();

    // The root's children come bottom to top.
    const TreeReply tree = QueryTree(connection, root);
    if (!tree) return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<QWidget*> ordered;
    for (int index = 0; index < count; ++index)
        for (const auto& [child, widget] : stacked)
            if (child == children[index]) ordered.push_back(widget);
    if (ordered.size() != windows.size()) return std::nullopt;
    return ordered;
}

#else

std::optional<std::vector<QWidget*>> StackedBottomToTop(const std::vector<QWidget*>&) {
    return std::nullopt;
}

#endif

}  // namespace clipgrab
