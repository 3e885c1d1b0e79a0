/*
 * A single worker decodes the pictures in order and signals after storing each one. take() waits
 * for its slot, moves the picture out and empties the slot. Decoding runs outside the mutex, so
 * collecting a finished picture needn't wait for the next.
 */
#include "host/art_decoder.h"

#include <utility>

namespace zarnith {

ArtDecoder::ArtDecoder(std::vector<std::span<const unsigned char>> pictures)
    : pictures(std::move(pictures)), decoded(this->pictures.size()), taken(this->pictures.size(), false),
      worker([this] { decodeAll(); }) {}

ArtDecoder::~ArtDecoder() {
    {
        const std::lock_guard lock(mutex);
        stopping = true; // the pictures not yet started are not wanted any more
    }
    worker.join();
}

void ArtDecoder::decodeAll() {
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        {
            const std::lock_guard lock(mutex);
            if (stopping)
                return;
        }
        DecodedPicture picture = DecodedPicture::decode(pictures[i]);
        {
            const std::lock_guard lock(mutex);
            decoded[i] = std::move(picture);
        }
        ready.notify_all();
    }
}

DecodedPicture ArtDecoder::take(std::size_t index) {
    // Checked before waiting: a slot emptied by an earlier take is never refilled, so waiting on
    // it again would block forever.
    if (index >= pictures.size() || taken[index]) {
        DecodedPicture none;
        none.error = "image decoding failed: no such picture, or it was handed out already";
        return none;
    }
    taken[index] = true;
    std::unique_lock lock(mutex);
    ready.wait(lock, [&] { return decoded[index].has_value(); });
    DecodedPicture picture = std::move(*decoded[index]);
    decoded[index].reset();
    return picture;
}

} // namespace zarnith
