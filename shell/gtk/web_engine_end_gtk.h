// The end of the web engine when the last window has gone.
#pragma once

#include <glib-object.h>

#include <chrono>
#include <vector>

namespace shell {

// How long a page has to run its leaving handlers once its window was asked
// to close, and how long the web engine then has to write what the pages
// stored, before the process ends regardless.
inline constexpr std::chrono::milliseconds kPageCloseBound{5000};

// Releases the browsing profiles (the last references to them) and waits,
// until kPageCloseBound at the most, for the web engine's processes to end,
// so that the storage and cookies the pages left are in the data folder.
void finish_web_engine(std::vector<GObject*> contexts);

}  // namespace shell
