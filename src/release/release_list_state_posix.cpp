/*
 * Builds the record's path afresh on each call from environment variables, then the password
 * database, without creating any folder.
 */
#include "release/release_list_state.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "files/files.h"

namespace zarnith {

std::filesystem::path releaseListStatePath()
{
    std::filesystem::path state;
    // A relative or empty value falls through to the home folder.
    if (const char* env = std::getenv("XDG_STATE_HOME"); env && env[0] == '/') {
        state = pathFromUtf8(env);
    } else {
        std::filesystem::path home;
        if (const char* env = std::getenv("HOME"); env && *env) {
            home = pathFromUtf8(env);
        } else {
            long size = sysconf(_SC_GETPW_R_SIZE_MAX);
            // sysconf gives -1 when the system states no limit; the buffer is then 16384 bytes.
            std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
            passwd entry{};
            passwd* result = nullptr;
            if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir)
                home = pathFromUtf8(result->pw_dir);
        }
        if (home.empty())
            return {};
        state = home / ".local" / "state";
    }
    return state / "zarnith-installer" / "release-lists.json";
}

} // namespace zarnith
