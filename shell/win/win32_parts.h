// The pieces the Win32 backend is made of (Windows only).
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "shell/icon_image.h"
#include "shell/shell_error.h"

namespace shell::win32 {

// --- Scaling -------------------------------------------------------------

inline constexpr UINT kBaseDpi = 96;

// Asks for per-monitor DPI awareness, in the best form the system offers.
// A system that offers none, or refuses, leaves the process as it was.
void request_per_monitor_dpi_awareness();

// The primary monitor's DPI, or kBaseDpi when it cannot be had.
UINT primary_monitor_dpi();

// The DPI of the monitor a window is on, or `fallback` on systems that
// cannot tell.
UINT window_dpi(HWND window, UINT fallback);

// Logical units to physical pixels at `dpi`, rounded.
int to_pixels(double logical, UINT dpi);

// The outer size of a window whose client area is `width` × `height` pixels.
SIZE frame_size_for_client(int width, int height, DWORD style, DWORD ex_style, UINT dpi);

// --- The data folder -----------------------------------------------------

// The per-user known folder for local application data.
std::variant<std::filesystem::path, ShellError> local_data_folder();

// --- The window icon -----------------------------------------------------

// A native icon from straight-alpha RGBA pixels; nothing when the image is
// malformed or the system refuses. The caller destroys the icon.
HICON make_icon(const IconImage& image);

}  // namespace shell::win32
