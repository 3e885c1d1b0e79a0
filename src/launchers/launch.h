#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace zarnith::launch {

// Starts arguments[0] (looked up in PATH) with the given arguments, never through a shell.
// Waits up to `grace` for the child to end: true if it is still running then or exited with
// status 0. A child that keeps running is not waited for again.
bool spawn(const std::vector<std::string>& arguments, std::chrono::milliseconds grace = std::chrono::milliseconds(300));

// Starts the Modrinth App with the file: on Linux trying the native commands and then Flatpak,
// on Windows through the file type's association. True when one of them started.
bool openInModrinthApp(const std::string& file);

// Whether the Minecraft Launcher is running, found by its executable's name. There is no
// Minecraft Launcher for Linux that rewrites its profile list behind our back, so on Linux this
// always reports false.
bool minecraftLauncherRunning();

} // namespace zarnith::launch
