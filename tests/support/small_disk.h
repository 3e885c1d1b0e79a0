// A small tmpfs mounted over a folder: a real full disk and a real read-only folder, which
// permission bits cannot give when the tests run as root. Tests skip when mounting is not
// allowed.
//
//   zarnith::test::SmallDisk disk(temp / "disk");   // 64 KiB
//   if (!disk.mounted()) GTEST_SKIP() << disk.reason();
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace zarnith::test {

class SmallDisk {
public:
    explicit SmallDisk(const std::filesystem::path& where, const char* size = "64k") : mWhere(where)
    {
        std::filesystem::create_directories(where);
        mMounted = mount("zarnith-test", where.c_str(), "tmpfs", 0, ("size=" + std::string(size)).c_str()) == 0;
        if (!mMounted)
            mReason = std::string("can't mount a small tmpfs here: ") + std::strerror(errno);
    }
    ~SmallDisk()
    {
        if (mMounted)
            umount2(mWhere.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mMounted; }
    const std::string& reason() const { return mReason; }
    bool makeReadOnly() { return mount(nullptr, mWhere.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

private:
    std::filesystem::path mWhere;
    bool mMounted = false;
    std::string mReason;
};

} // namespace zarnith::test
