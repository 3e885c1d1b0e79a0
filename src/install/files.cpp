#include "install/files.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace zarnith {

namespace fs = std::filesystem;

bool readFile(const fs::path& path, std::string& out, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "couldn't open " + utf8FromPath(path);
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) {
        // Opening a folder succeeds but reading it does not.
        out.clear();
        error = "couldn't open " + utf8FromPath(path);
        return false;
    }
    return true;
}

bool writeAtomic(const fs::path& target, std::string_view bytes, std::string& error)
{
    const fs::path parent = target.parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) {
            error = "couldn't create the folder " + utf8FromPath(parent) + " (" + ec.message() + ")";
            return false;
        }
    }

    fs::path temporary = target;
    temporary += ".zarnith-tmp";
    std::error_code ignored;
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (file)
            file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (file)
            file.flush();
        const bool written = static_cast<bool>(file);
        file.close();
        if (!written || file.fail()) {
            error = "couldn't write " + utf8FromPath(target) + " (is the disk full or the folder read-only?)";
            fs::remove(temporary, ignored);
            return false;
        }
    }

    std::error_code ec;
    fs::rename(temporary, target, ec);
    if (ec) {
        error = "couldn't replace " + utf8FromPath(target) + " (" + ec.message() + "; is it open in another program?)";
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
}

fs::path pathFromUtf8(std::string_view text)
{
    return fs::path(std::string(text));
}

std::string utf8FromPath(const fs::path& path)
{
    return path.native();
}

} // namespace zarnith
