#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "host/texture.h"

namespace zarnith {

// Decodes pictures on its own thread, in the order given, while the window and renderer start:
// the large art would otherwise be decoded by the first frame that shows it, in its way.
// Owned and driven by one thread; the destructor waits for the picture being decoded.
//
//     ArtDecoder decoder({homeBytes, doneBytes});
//     texture.fill(decoder.take(0), error); // waits for picture 0 if need be
class ArtDecoder {
public:
    explicit ArtDecoder(std::vector<std::span<const unsigned char>> pictures);
    ~ArtDecoder();
    ArtDecoder(const ArtDecoder&) = delete;
    ArtDecoder& operator=(const ArtDecoder&) = delete;

    // Picture `index`, decoded, once it is ready; each picture is handed out once (a second
    // take, or an index out of range, gives an empty picture with an error).
    DecodedPicture take(std::size_t index);

private:
    void decodeAll();

    const std::vector<std::span<const unsigned char>> pictures;
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<std::optional<DecodedPicture>> decoded; // guarded by mutex; set in order
    std::vector<bool> taken;                            // main thread only
    bool stopping = false;                              // guarded by mutex
    std::thread worker; // last, so that it starts after the members it uses exist
};

} // namespace zarnith
