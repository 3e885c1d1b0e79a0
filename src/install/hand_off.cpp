#include "launchers/launch.h"

#include <filesystem>
#include <mutex>

#include "files/files.h"
#include "install/job.h"
#include "net/urls.h"

namespace zarnith {

bool InstallJob::handOff(catalog::Message&)
{
    std::string file;
    {
        std::lock_guard lock(mutex);
        file = packFile;
    }

    // Opening is a convenience: whatever happens here, the package is ready and the
    // outcome screen explains how to import it.
    bool result = false;
    if (context.openResult && !file.empty()) {
        const std::filesystem::path path = pathFromUtf8(file);
        if (context.choice.destination == Destination::ModrinthApp) {
            result = launch::openInModrinthApp(file);
            if (!result && context.openUrl)
                result = context.openUrl(fileUrl(path));
        } else if (context.openUrl) {
            result = context.openUrl(fileUrl(path.parent_path()));
        }
    }

    std::lock_guard lock(mutex);
    opened = result;
    return true;
}

} // namespace zarnith
