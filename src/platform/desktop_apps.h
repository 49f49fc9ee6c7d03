#pragma once
// Whether another app is installed on this desktop: a desktop entry "<id>.desktop" in one of the
// XDG application folders ($XDG_DATA_HOME/applications, by default ~/.local/share/applications,
// then each of $XDG_DATA_DIRS/applications, by default /usr/local/share:/usr/share).
#include <optional>
#include <string>
#include <vector>

namespace fw {

// A plain desktop-file id: not empty, no "/" and no "..".
bool IsPlainDesktopId(const std::string& id);

// The application folders in the order they are searched, from the environment.
std::vector<std::string> XdgApplicationFolders();

// true or false; nullopt (logged) when the check failed: an id that is not plain, a folder that
// could not be searched for a reason other than the entry not being there.
std::optional<bool> DesktopEntryInstalled(const std::string& id, const std::vector<std::string>& folders);

}  // namespace fw
