/*
 * Runs the release check on a thread of its own and lets others poll a snapshot of it. The worker
 * publishes in two steps under the mutex: first the outcome of the release list, then the
 * installer's version and address if a signed update list names one. `done` follows on every way
 * out, so a poller can see Ready or Failed while the update fields are still empty. The atomic
 * `stop` is how the destructor asks the worker to end early.
 */
#include "release/release_check.h"

#include <exception>
#include <utility>

#include "net/failure_text.h"
#include "net/http.h"
#include "net/urls.h"
#include "release/json_document.h"
#include "release/latest_release.h"
#include "release/list_signature.h"
#include "release/untrusted_text.h"

namespace zarnith {

namespace {

constexpr std::uint64_t kMaxUpdateListBytes = 1048576; // a few lines of JSON; 1 MiB is plenty

} // namespace

ReleaseCheck::ReleaseCheck(ManifestSource source, std::string updateListUrl)
    : source(std::move(source)), updateListUrl(std::move(updateListUrl))
{
    // In this body `source` and `updateListUrl` are the parameters, already moved from. The lambda
    // captures `this`, so run() works on the members, which have all been constructed by now.
    thread = std::thread([this] { run(); });
}

ReleaseCheck::~ReleaseCheck()
{
    // Set before joining, or join would wait for the transfers to finish by themselves. The worker
    // uses the members until join returns.
    stop = true;
    if (thread.joinable())
        thread.join();
}

ReleaseCheck::Result ReleaseCheck::result() const
{
    // One lock covers the whole copy, so the fields belong to the same moment. The values are
    // matched by position and must keep the order in which Result declares its members.
    std::lock_guard lock(mutex);
    return {state, release, releases, error, updateVersion, updateUrl, done, keptAt, fromKeptList};
}

void ReleaseCheck::run()
{
    // Declared outside the try block, so it is destroyed after the locks taken inside it and in
    // the handler are released. Locking the same mutex while one of them was still held would
    // deadlock.
    struct Done {
        ReleaseCheck& check;
        ~Done()
        {
            std::lock_guard lock(check.mutex);
            check.done = true;
        }
    } markDone{*this};
    // An exception must not escape the thread (it would end the process); the
    // only one expected here is running out of memory.
    try {
        // Failed unless the switch says otherwise: only Found changes it, and the other outcomes
        // just choose the message.
        State outcome = State::Failed;
        catalog::Message message;
        LatestRelease latest = fetchLatestRelease(source, [this] { return stop.load(); });
        switch (latest.outcome) {
        case LatestRelease::Outcome::Found:
            outcome = State::Ready;
            break;
        case LatestRelease::Outcome::NotRead:
            message = net::withDetail(net::failureSentence(latest.response), net::failureDetail(latest.response));
            break;
        case LatestRelease::Outcome::Refused:
        case LatestRelease::Outcome::Unusable:
            message = std::move(latest.error);
            break;
        case LatestRelease::Outcome::NoneForProfile:
            message = catalog::msg("no version of ZARNITH is available right now");
            break;
        }
        std::optional<ReleaseFile> picked = std::move(latest.release);
        std::shared_ptr<const std::vector<ReleaseFile>> list;
        // A list with nothing for this profile was still read, so it is published even though the
        // state becomes Failed. For the other outcomes the pointer stays null.
        if (latest.outcome == LatestRelease::Outcome::Found || latest.outcome == LatestRelease::Outcome::NoneForProfile)
            list = std::make_shared<const std::vector<ReleaseFile>>(std::move(latest.releases));

        {
            // Everything was prepared before locking, so pollers wait only for a few assignments.
            std::lock_guard lock(mutex);
            state = outcome;
            release = std::move(picked);
            releases = std::move(list);
            keptAt = latest.keptAt;
            fromKeptList = latest.fromKeptList;
            error = outcome == State::Ready ? catalog::Message() : std::move(message);
            updateVersion.clear();
            updateUrl.clear();
        }

        // The release outcome is already published. Each return from here on leaves it untouched
        // and merely announces no update.
        if (updateListUrl.empty() || stop)
            return;
        net::Options options;
        options.maxBytes = kMaxUpdateListBytes;
        options.cancelled = [this] { return stop.load(); };
        std::string updateText;
        if (!net::getText(updateListUrl, updateText, options).ok)
            return;
        // Only a signed update list may announce an installer: a forged one would send the
        // player to a download of its own choosing.
        if (checkListSignature(updateListUrl, updateText, source.seen.get(), options.cancelled).outcome !=
            ListSignature::Outcome::Verified)
            return;
        std::string ignored;
        std::optional<InstallerRelease> installer = parseInstallerRelease(updateText, ignored, source.trustedHost);
        if (!installer)
            return;
        std::lock_guard lock(mutex);
        updateVersion = std::move(installer->version);
        // This can be empty while updateVersion is set, when the list has no acceptable Linux
        // address.
        updateUrl = std::move(installer->linuxUrl);
    } catch (const std::exception& e) {
        std::lock_guard lock(mutex);
        // An exception during the update step must not undo a result already published: Ready
        // stays Ready, and only a check without an outcome becomes Failed.
        if (state == State::Checking) {
            state = State::Failed;
            error = catalog::msg("the release check stopped: %1$s", e.what());
        }
    }
}

std::optional<InstallerRelease> parseInstallerRelease(std::string_view text, std::string& error,
                                                      std::string_view trustedHost)
{
    const nlohmann::json document = parseJsonDocument(text);
    if (document.is_discarded() || !document.is_object()) {
        error = "not valid JSON";
        return std::nullopt;
    }

    auto version = document.find("version");
    if (version == document.end() || !version->is_string()) {
        error = "no version";
        return std::nullopt;
    }
    InstallerRelease installer;
    installer.version = version->get<std::string>();
    // The version is shown to the user: a plain version name, nothing a screen could trip on.
    if (!isSafeName(installer.version) || installer.version.front() < '0' || installer.version.front() > '9') {
        error = "no version";
        return std::nullopt;
    }

    auto files = document.find("files");
    // Only the version is required. Without "files" the result is still a success, with both
    // addresses empty.
    if (files == document.end() || !files->is_object())
        return installer;
    // Any lapse gives an empty string, so a bad entry for one platform doesn't cost the other its
    // address.
    auto trustedUrl = [&](const char* platform) -> std::string {
        auto entry = files->find(platform);
        if (entry == files->end() || !entry->is_object())
            return {};
        auto url = entry->find("url");
        if (url == entry->end() || !url->is_string())
            return {};
        const std::string& text = url->get_ref<const std::string&>();
        return isUrlText(text) && isTrustedUrl(text, {trustedHost}, false) ? text : std::string();
    };
    installer.windowsUrl = trustedUrl("windows");
    installer.linuxUrl = trustedUrl("linux");
    return installer;
}

} // namespace zarnith
