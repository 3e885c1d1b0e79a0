#include "host/texture.h"

#include <climits>
#include <utility>

#include <SDL3/SDL.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

namespace zarnith {

Texture::~Texture() {
    reset();
}

Texture::Texture(Texture&& other) noexcept
    : handle(std::exchange(other.handle, nullptr)),
      width(std::exchange(other.width, 0)),
      height(std::exchange(other.height, 0)) {}

Texture& Texture::operator=(Texture&& other) noexcept {
    if (this != &other) {
        reset();
        handle = std::exchange(other.handle, nullptr);
        width = std::exchange(other.width, 0);
        height = std::exchange(other.height, 0);
    }
    return *this;
}

void Texture::reset() {
    if (handle)
        SDL_DestroyTexture(handle);
    handle = nullptr;
    width = 0;
    height = 0;
}

Texture Texture::decode(SDL_Renderer* renderer, std::span<const unsigned char> bytes,
                        std::string& error) {
    Texture result;
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        error = "image data is empty or too large";
        return result;
    }
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                            &height, &channels, 4);
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        error = std::string("image decoding failed: ") + (reason ? reason : "unknown error");
        return result;
    }
    // RGBA32 is red first in memory whatever the machine's byte order.
    SDL_Texture* texture = nullptr;
    if (SDL_Surface* surface =
            SDL_CreateSurfaceFrom(width, height, SDL_PIXELFORMAT_RGBA32, pixels, width * 4)) {
        texture = SDL_CreateTextureFromSurface(renderer, surface);
        SDL_DestroySurface(surface);
    }
    stbi_image_free(pixels);
    if (!texture) {
        error = std::string("texture upload failed: ") + SDL_GetError();
        return result;
    }
    SDL_SetTextureScaleMode(texture, SDL_SCALEMODE_LINEAR);
    result.handle = texture;
    result.width = width;
    result.height = height;
    return result;
}

const Texture* chooseMark(const Texture* const (&marks)[3], float boxWidth) {
    const Texture* last = nullptr;
    for (const Texture* mark : marks) {
        if (!mark || mark->empty())
            continue;
        if (static_cast<float>(mark->width) >= boxWidth)
            return mark;
        last = mark;
    }
    return last;
}

} // namespace zarnith
