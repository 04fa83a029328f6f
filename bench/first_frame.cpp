/*
 * Reads one pixel at the centre of a window over its own X connection, polling every half
 * millisecond until that pixel is no longer black or the deadline passes.
 */
#include "bench/first_frame.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <thread>

namespace bench {

FrameWatch::FrameWatch(const std::string& display_name) : display_(XOpenDisplay(display_name.c_str())) {}

FrameWatch::~FrameWatch() {
    if (display_ != nullptr) XCloseDisplay(display_);
}

bool FrameWatch::drawn(unsigned long window) {
    XWindowAttributes attributes{};
    // A window that is not yet viewable counts as undrawn, so the wait keeps polling.
    if (!XGetWindowAttributes(display_, window, &attributes) || attributes.map_state != IsViewable) return false;
    XImage* image = XGetImage(display_, window, attributes.width / 2, attributes.height / 2, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    // Only the low 24 colour bits count, so a pixel of 0xFF000000 still reads as black.
    return (pixel & 0xFFFFFF) != 0;
}

bool FrameWatch::wait_for_first_frame(unsigned long window, std::chrono::milliseconds timeout) {
    auto until = std::chrono::steady_clock::now() + timeout;
    while (!drawn(window)) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

}  // namespace bench
