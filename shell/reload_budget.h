// How often a page whose process failed is loaded again: at most kReloads
// times in any kPeriod, so that a page that ends its own process at once
// cannot keep the window reloading.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace shell {

class ReloadBudget {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kReloads = 3;
    static constexpr std::chrono::seconds kPeriod{60};

    // Takes one reload at `now`; false, and nothing taken, when kReloads were
    // taken within the kPeriod before it.
    bool take(Clock::time_point now) {
        while (!taken_.empty() && now - taken_.front() >= kPeriod) taken_.pop_front();
        if (taken_.size() >= static_cast<std::size_t>(kReloads)) return false;
        taken_.push_back(now);
        return true;
    }

    // Reloads taken within the last kPeriod.
    std::size_t taken() const { return taken_.size(); }

private:
    std::deque<Clock::time_point> taken_;
};

}  // namespace shell
