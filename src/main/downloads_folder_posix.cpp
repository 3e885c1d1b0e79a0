#include "main/downloads_folder.h"

#include <sys/stat.h>

#include <cstdlib>

#include <SDL3/SDL_filesystem.h>

#include "main/config.h"

namespace zarnith {

namespace {

// A real user-dirs.dirs is a few hundred bytes.
constexpr off_t kMaxUserDirsBytes = 65536;

// The file SDL reads the folder from, found the way SDL finds it; empty without a HOME.
std::string userDirsFile()
{
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config != '\0')
        return std::string(config) + "/user-dirs.dirs";
    if (const char* home = std::getenv("HOME"))
        return std::string(home) + "/.config/user-dirs.dirs";
    return {};
}

} // namespace

std::string findDownloadsFolder()
{
    // SDL opens and reads the file without looking at what it is: a FIFO there would block the
    // program for good, a huge file hold it for as long as reading takes. Anything but a small
    // regular file counts as no Downloads folder. (A missing one SDL handles itself.)
    const std::string file = userDirsFile();
    struct stat status = {};
    if (!file.empty() && stat(file.c_str(), &status) == 0
        && (!S_ISREG(status.st_mode) || status.st_size > kMaxUserDirsBytes))
        return {};
    const char* folder = SDL_GetUserFolder(SDL_FOLDER_DOWNLOADS);
    return folder ? trimTrailingSeparators(folder) : std::string();
}

} // namespace zarnith
