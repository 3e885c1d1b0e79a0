#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "installed/copies.h"
#include "installed/installed.h"
#include "launchers/launchers.h"
#include "installed/removal.h"

namespace zarnith {

// One copy as the window knows it.
struct CopyRow {
    InstalledCopy copy;
    std::string sha256;   // empty until checked, and when the file can't be read
    bool checked = false; // its digest has been looked for
};

// What is known of one destination's copies.
struct DestinationCopies {
    enum class Stage {
        Unknown,  // never listed (the folder is not found)
        Listing,  // the listing is under way
        Listed,   // names, sizes and versions are known
        Checking, // the digests are being computed
        Checked,  // every copy's digest has been looked for
    };
    Stage stage = Stage::Unknown;
    std::string folder; // the folder the copies were listed in
    std::vector<CopyRow> copies;
    std::vector<Skipped> skipped;
};

// A removal asked of the worker and, once it has run, what it did.
struct RemovalReport {
    Destination destination = Destination::OtherFolder;
    std::string instance;
    bool finished = false;
    Removal removal;
};

// The copies of ZARNITH in the launchers' folders, found on a worker thread so that the window
// never waits for a disk. Listing (names, sizes, versions) is cheap and done for every folder
// given; digests are computed only for a destination asked about with check(). Removals run on
// the same worker, so a listing never sees half a removal.
//
// Every operation is for the main thread; the worker publishes under a lock and the main thread
// copies what it needs (state()). The destructor stops the worker after the task at hand and
// joins it.
class InstalledCopies {
public:
    using ListFunction = std::function<Installed(const Launcher&)>;
    using RemoveFunction = std::function<Removal(const Launcher&, const std::string&)>;

    // Empty functions mean listInstalled and removeZarnith.
    explicit InstalledCopies(ListFunction list = {}, RemoveFunction remove = {});
    ~InstalledCopies();
    InstalledCopies(const InstalledCopies&) = delete;
    InstalledCopies& operator=(const InstalledCopies&) = delete;

    // Lists the launcher's folder again, replacing what was known of its destination. A folder
    // that is not found holds nothing and needs no worker.
    void list(const Launcher& launcher);
    // Computes the digests of the destination's copies once they are listed; nothing more
    // when they are already known.
    void check(Destination destination);
    // Removes ZARNITH from the launcher's folder (one instance of the launchers that keep
    // several), then lists the folder again. One removal at a time: false while one is pending.
    bool remove(const Launcher& launcher, const std::string& instance);

    struct State {
        std::array<DestinationCopies, kDestinationCount> destinations;
        std::optional<RemovalReport> removal; // the last removal asked for
        std::uint64_t generation = 0;         // changes whenever anything above does
    };
    State state() const;
    std::uint64_t generation() const;
    // The worker has something to do.
    bool busy() const;
    // Waits until the worker has nothing left to do, at most `seconds`; true when idle.
    bool waitIdle(double seconds) const;

private:
    struct Task {
        enum class Kind { List, Hash, Remove };
        Kind kind = Kind::List;
        Launcher launcher;
        std::string instance;
        std::uint64_t listing = 0; // Hash: the listing whose copies are hashed
    };

    void run();
    void runList(const Task& task);
    void runHash(const Task& task);
    void runRemove(const Task& task);
    void changed(); // under the lock: a new generation, and wakes waitIdle

    ListFunction listFunction;
    RemoveFunction removeFunction;
    mutable std::mutex mutex;
    mutable std::condition_variable wake;
    std::deque<Task> tasks;
    bool working = false;
    bool stopping = false;
    State published;
    std::array<bool, kDestinationCount> wanted{};          // check() asked for the destination
    std::array<std::uint64_t, kDestinationCount> listings{}; // the last listing asked for each
    std::uint64_t nextListing = 0;
    std::thread thread; // last, so it starts after everything it uses exists
};

} // namespace zarnith
