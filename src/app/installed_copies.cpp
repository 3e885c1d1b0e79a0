/*
 * Keeps, for each destination, a published picture of its installed copies, filled in by one
 * worker thread that takes tasks from a queue. The public calls only change shared state and queue
 * work under the mutex; run() takes a task out, and the slow listing, hashing or removing happens
 * with the mutex released. A listing can queue a hash task and a removal queues a listing, both at
 * the front. Each listing gets a new number, and results are published only while their number is
 * still the destination's latest.
 */
#include "app/installed_copies.h"

#include <chrono>
#include <exception>
#include <utility>

#include "files/files.h"

namespace zarnith {

namespace {


// A value outside the enum's range falls into the last slot, so the result can index the
// per-destination arrays without a further check.
std::size_t indexOf(Destination destination) {
    const int index = static_cast<int>(destination);
    return index >= 0 && index < kDestinationCount ? static_cast<std::size_t>(index) : kDestinationCount - 1;
}

} // namespace

InstalledCopies::InstalledCopies(ListFunction list, RemoveFunction remove)
    : listFunction(list ? std::move(list) : ListFunction(listInstalled)),
      removeFunction(remove ? std::move(remove) : RemoveFunction([](const Launcher& launcher, const std::string& instance) {
          return removeZarnith(launcher, instance);
      })) {
    thread = std::thread([this] { run(); });
}

InstalledCopies::~InstalledCopies() {
    {
        std::lock_guard lock(mutex);
        // Set under the mutex so that the worker can't test its wait condition, miss this change
        // and then sleep through the notification.
        stopping = true;
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

// The caller must hold the mutex. The worker and waitIdle() sleep on the same condition variable,
// so waking just one could pick the wrong sleeper.
void InstalledCopies::changed() {
    ++published.generation;
    wake.notify_all();
}

void InstalledCopies::list(const Launcher& launcher) {
    const std::size_t d = indexOf(launcher.destination);
    std::lock_guard lock(mutex);
    // Outdates whatever is queued or running for this destination: if listing 1 is still running
    // when this hands out 2, its result is dropped. The number must rise even when the folder is
    // not found, or a late result would refill the cleared entry.
    listings[d] = ++nextListing;
    DestinationCopies& copies = published.destinations[d];
    if (!launcher.found) {
        copies = DestinationCopies{};
        copies.folder = launcher.folder;
        changed();
        return;
    }
    // What was known stays on show until the new listing replaces it.
    copies.stage = DestinationCopies::Stage::Listing;
    copies.folder = launcher.folder;
    tasks.push_back(Task{Task::Kind::List, launcher, {}, listings[d]});
    changed();
}

void InstalledCopies::check(Destination destination) {
    const std::size_t d = indexOf(destination);
    std::lock_guard lock(mutex);
    // The flag stays set, so later listings queue their own hashing in runList(). A request made
    // while a listing is under way therefore needs no task here.
    if (wanted[d])
        return;
    wanted[d] = true;
    DestinationCopies& copies = published.destinations[d];
    if (copies.stage != DestinationCopies::Stage::Listed || copies.copies.empty())
        return;
    copies.stage = DestinationCopies::Stage::Checking;
    Task task;
    task.kind = Task::Kind::Hash;
    task.launcher.destination = destination;
    // The task carries no rows: runHash() reads them from the published state, and this number
    // tells it whether they are still the ones meant.
    task.listing = listings[d];
    tasks.push_back(std::move(task));
    changed();
}

bool InstalledCopies::remove(const Launcher& launcher, const std::string& instance) {
    std::lock_guard lock(mutex);
    if (published.removal && !published.removal->finished)
        return false;
    RemovalReport report;
    report.destination = launcher.destination;
    report.instance = instance;
    published.removal = std::move(report);
    tasks.push_back(Task{Task::Kind::Remove, launcher, instance, 0});
    changed();
    return true;
}

InstalledCopies::State InstalledCopies::state() const {
    std::lock_guard lock(mutex);
    return published;
}

std::uint64_t InstalledCopies::generation() const {
    std::lock_guard lock(mutex);
    return published.generation;
}

bool InstalledCopies::busy() const {
    std::lock_guard lock(mutex);
    // A running task has already left the queue, so an empty queue alone doesn't mean idle.
    return working || !tasks.empty();
}

bool InstalledCopies::waitIdle(double seconds) const {
    std::unique_lock lock(mutex);
    // Also returns true once the object is stopping, even with tasks left in the queue.
    return wake.wait_for(lock, std::chrono::duration<double>(seconds),
                         [this] { return stopping || (!working && tasks.empty()); });
}

void InstalledCopies::run() {
    std::unique_lock lock(mutex);
    while (true) {
        wake.wait(lock, [this] { return stopping || !tasks.empty(); });
        if (stopping)
            return;
        const Task task = std::move(tasks.front());
        tasks.pop_front();
        // Set before the lock is released; otherwise the last task would look finished as soon as
        // it left the queue.
        working = true;
        lock.unlock();
        // An exception must not escape the thread (it would end the process); the only one
        // expected is running out of memory, after which the destination shows nothing.
        try {
            switch (task.kind) {
            case Task::Kind::List:
                runList(task);
                break;
            case Task::Kind::Hash:
                runHash(task);
                break;
            case Task::Kind::Remove:
                runRemove(task);
                break;
            }
        } catch (const std::exception&) {
        }
        lock.lock();
        working = false;
        // Needed even when the task returned early without publishing, since waitIdle() must see
        // that working has dropped.
        changed();
    }
}

void InstalledCopies::runList(const Task& task) {
    const std::size_t d = indexOf(task.launcher.destination);
    {
        std::lock_guard lock(mutex);
        if (task.listing != listings[d] || stopping)
            return; // a newer listing of the same destination is queued
    }
    Installed installed = listFunction(task.launcher);

    std::lock_guard lock(mutex);
    // Checked again because list() may have been called while the folder was being read without
    // the lock.
    if (task.listing != listings[d])
        return;
    DestinationCopies& copies = published.destinations[d];
    copies.stage = DestinationCopies::Stage::Listed;
    copies.copies.clear();
    for (InstalledCopy& copy : installed.copies)
        copies.copies.push_back(CopyRow{std::move(copy), {}, false});
    copies.skipped = std::move(installed.skipped);
    if (wanted[d] && !copies.copies.empty()) {
        copies.stage = DestinationCopies::Stage::Checking;
        Task hash;
        hash.kind = Task::Kind::Hash;
        hash.launcher.destination = task.launcher.destination;
        hash.listing = task.listing;
        // Goes ahead of waiting tasks and keeps this listing's number, so a newer listing cancels
        // it.
        tasks.push_front(std::move(hash));
    }
    changed();
}

void InstalledCopies::runHash(const Task& task) {
    const std::size_t d = indexOf(task.launcher.destination);
    std::vector<ModCopy> files;
    {
        std::lock_guard lock(mutex);
        if (task.listing != listings[d])
            return;
        // The rows are copied so that files can be hashed without holding up state().
        for (const CopyRow& row : published.destinations[d].copies)
            files.push_back(row.copy.copy);
    }
    std::vector<std::string> digests(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        {
            std::lock_guard lock(mutex);
            // Tested before each file, so stopping or a newer listing waits for one digest at
            // most, not for the whole set.
            if (stopping || task.listing != listings[d])
                return;
        }
        // A file that is unreadable or larger than the limit keeps an empty digest but is still
        // marked checked below, so it doesn't stay pending.
        if (files[i].readable() && files[i].size <= kMaxReleaseBytes)
            digests[i] = fileSha256(pathFromUtf8(files[i].path)).value_or("");
    }

    std::lock_guard lock(mutex);
    // An unchanged number means the rows were not replaced meanwhile, so digest i still belongs to
    // row i.
    if (task.listing != listings[d])
        return;
    DestinationCopies& copies = published.destinations[d];
    for (std::size_t i = 0; i < copies.copies.size() && i < digests.size(); ++i) {
        copies.copies[i].sha256 = std::move(digests[i]);
        copies.copies[i].checked = true;
    }
    copies.stage = DestinationCopies::Stage::Checked;
    changed();
}

void InstalledCopies::runRemove(const Task& task) {
    Removal removal = removeFunction(task.launcher, task.instance);

    const std::size_t d = indexOf(task.launcher.destination);
    std::lock_guard lock(mutex);
    if (published.removal) {
        published.removal->removal = std::move(removal);
        published.removal->finished = true;
    }
    // What is left is listed afresh, before anything else that waits.
    listings[d] = ++nextListing;
    published.destinations[d].stage = DestinationCopies::Stage::Listing;
    tasks.push_front(Task{Task::Kind::List, task.launcher, {}, listings[d]});
    changed();
}

} // namespace zarnith
