// When a window has drawn its first frame, seen from the X server: a mapped
// window of Xvfb that nothing has drawn in yet shows black where its client
// area is (no compositor, no background of its own), and every host here
// draws a light first frame (the toolkit's window background, or a white
// page).
#pragma once

#include <chrono>
#include <string>

typedef struct _XDisplay Display;

namespace bench {

class FrameWatch {
public:
    // Watches on a connection of its own to `display_name`.
    explicit FrameWatch(const std::string& display_name);
    ~FrameWatch();
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;

    bool ready() const { return display_ != nullptr; }

    // Waits until the middle of `window`'s client area is no longer black:
    // false when that has not happened within `timeout`.
    bool wait_for_first_frame(unsigned long window, std::chrono::milliseconds timeout);

private:
    bool drawn(unsigned long window);

    Display* display_ = nullptr;
};

}  // namespace bench
