#include "install/files.h"

#include <cstdio>
#include <fstream>
#include <system_error>

namespace zarnith {

namespace fs = std::filesystem;

bool readFile(const fs::path& path, std::string& out, std::string& error)
{
    // stdio rather than a stream: a stream reports a read error (a folder opened as a file)
    // by throwing.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "couldn't open " + utf8FromPath(path);
        return false;
    }
    std::string bytes;
    char chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.append(chunk, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = "couldn't open " + utf8FromPath(path);
        return false;
    }
    out = std::move(bytes);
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
