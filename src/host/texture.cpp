/*
 * Turns JPEG or PNG bytes into SDL textures in two steps: a blank texture sized from the picture's
 * header, then the pixels uploaded into it. Texture::decode runs both in one call. A caller can
 * also run prepare, decode the pixels separately through DecodedPicture, which touches no
 * renderer, and hand the result to fill. The texture format chosen in the first step decides
 * whether the second must reorder the channels before uploading.
 */
#include "host/texture.h"

#include <climits>
#include <cstring>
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

// Leaves the source empty, so its destructor doesn't destroy the texture a second time.
Texture::Texture(Texture&& other) noexcept
    : handle(std::exchange(other.handle, nullptr)),
      width(std::exchange(other.width, 0)),
      height(std::exchange(other.height, 0)) {}

Texture& Texture::operator=(Texture&& other) noexcept {
    // Without this test, a self-move would destroy the texture and then keep nothing.
    if (this != &other) {
        reset();
        handle = std::exchange(other.handle, nullptr);
        width = std::exchange(other.width, 0);
        height = std::exchange(other.height, 0);
    }
    return *this;
}

// Clears the handle as well, so a second call, or the destructor after an early reset, does
// nothing.
void Texture::reset() {
    if (handle)
        SDL_DestroyTexture(handle);
    handle = nullptr;
    width = 0;
    height = 0;
}

namespace {

// Whether `format` is 32 bits a pixel with 8 bits for each of red, green, blue and alpha.
bool eightBitRgba(SDL_PixelFormat format) {
    const SDL_PixelFormatDetails* details = SDL_GetPixelFormatDetails(format);
    // Formats with an unused byte instead of alpha, such as XRGB8888, have 0 alpha bits and fail
    // here.
    return details && details->bytes_per_pixel == 4 && details->Rbits == 8 && details->Gbits == 8 &&
           details->Bbits == 8 && details->Abits == 8;
}

// The texture format SDL_CreateTextureFromSurface picks for an RGBA picture: RGBA itself where
// the renderer takes it, otherwise its first format with alpha (ARGB8888 for the software
// renderer). Uploading in that format spares SDL a converted copy of every picture.
SDL_PixelFormat textureFormat(SDL_Renderer* renderer) {
    const auto* formats = static_cast<const SDL_PixelFormat*>(SDL_GetPointerProperty(
        SDL_GetRendererProperties(renderer), SDL_PROP_RENDERER_TEXTURE_FORMATS_POINTER, nullptr));
    if (!formats)
        return SDL_PIXELFORMAT_RGBA32;
    // Two passes, so RGBA32 wins even when the renderer lists another suitable format before it.
    // The list ends with SDL_PIXELFORMAT_UNKNOWN.
    for (const SDL_PixelFormat* f = formats; *f != SDL_PIXELFORMAT_UNKNOWN; ++f)
        if (*f == SDL_PIXELFORMAT_RGBA32)
            return *f;
    for (const SDL_PixelFormat* f = formats; *f != SDL_PIXELFORMAT_UNKNOWN; ++f)
        if (eightBitRgba(*f))
            return *f;
    return SDL_PIXELFORMAT_RGBA32; // SDL converts on upload
}

// Rewrites RGBA bytes in place as pixels of `format`, one of the eightBitRgba formats.
void repack(unsigned char* pixels, std::size_t count, SDL_PixelFormat format) {
    // fill calls this only after eightBitRgba accepted the format, so the details exist.
    const SDL_PixelFormatDetails* details = SDL_GetPixelFormatDetails(format);
    const int r = details->Rshift, g = details->Gshift, b = details->Bshift, a = details->Ashift;
    for (std::size_t i = 0; i < count; ++i) {
        unsigned char* p = pixels + i * 4;
        // For ARGB8888 the shifts are r 16, g 8, b 0 and a 24: bytes 11 22 33 44 (hex) become
        // 0x44112233. All four bytes are read before the copy overwrites them, which makes working
        // in place possible.
        const Uint32 value = Uint32(p[0]) << r | Uint32(p[1]) << g | Uint32(p[2]) << b | Uint32(p[3]) << a;
        std::memcpy(p, &value, 4); // native byte order, as SDL reads packed pixels
    }
}

} // namespace

Texture Texture::decode(SDL_Renderer* renderer, std::span<const unsigned char> bytes,
                        std::string& error) {
    Texture result = prepare(renderer, bytes, error);
    // A failed fill would leave a blank texture, so it is destroyed and the caller gets an empty
    // one.
    if (!result.empty() && !result.fill(bytes, error))
        result.reset();
    return result;
}

Texture Texture::prepare(SDL_Renderer* renderer, std::span<const unsigned char> bytes,
                         std::string& error) {
    Texture result;
    // stb_image takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        error = "image data is empty or too large";
        return result;
    }
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels)) {
        const char* reason = stbi_failure_reason();
        error = std::string("image decoding failed: ") + (reason ? reason : "unknown error");
        return result;
    }
    SDL_Texture* texture = SDL_CreateTexture(renderer, textureFormat(renderer), SDL_TEXTUREACCESS_STATIC,
                                             width, height);
    if (!texture) {
        error = std::string("texture upload failed: ") + SDL_GetError();
        return result;
    }
    SDL_SetTextureScaleMode(texture, SDL_SCALEMODE_LINEAR);
    // From here the result owns the texture and its destructor releases it.
    result.handle = texture;
    result.width = width;
    result.height = height;
    return result;
}

void DecodedPicture::Free::operator()(unsigned char* pixels) const {
    // stb_image allocated these pixels, so its own function has to free them.
    stbi_image_free(pixels);
}

DecodedPicture DecodedPicture::decode(std::span<const unsigned char> bytes) {
    DecodedPicture result;
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        result.error = "image data is empty or too large";
        return result;
    }
    int channels = 0;
    // The final 4 asks for four channels whatever the file holds; a JPEG, which has no alpha,
    // comes out opaque. fill relies on this for its 4 bytes a pixel.
    result.pixels.reset(stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &result.width,
                                              &result.height, &channels, 4));
    if (!result.pixels) {
        const char* reason = stbi_failure_reason();
        result.error = std::string("image decoding failed: ") + (reason ? reason : "unknown error");
    }
    return result;
}

bool Texture::fill(std::span<const unsigned char> bytes, std::string& error) {
    if (!handle) {
        error = "image data is empty or too large";
        return false;
    }
    // A decoding failure travels inside the picture, and the other overload copies it to `error`.
    return fill(DecodedPicture::decode(bytes), error);
}

bool Texture::fill(DecodedPicture picture, std::string& error) {
    if (!handle) {
        error = "image data is empty or too large";
        return false;
    }
    if (!picture.pixels) {
        error = picture.error;
        return false;
    }
    const int w = picture.width, h = picture.height;
    const SDL_PixelFormat format = handle->format;
    // The upload below covers the whole texture, so a smaller picture would be read past its end.
    if (w != width || h != height) {
        error = "image decoding failed: the picture does not match its texture";
        return false;
    }
    if (format != SDL_PIXELFORMAT_RGBA32 && !eightBitRgba(format)) {
        error = "texture upload failed: the texture does not hold 8-bit RGBA";
        return false;
    }
    // RGBA32 names the byte order in memory, which is already the order stb_image writes.
    if (format != SDL_PIXELFORMAT_RGBA32)
        repack(picture.pixels.get(), static_cast<std::size_t>(w) * static_cast<std::size_t>(h), format);
    // Rows are packed without padding, so one row is w * 4 bytes.
    if (!SDL_UpdateTexture(handle, nullptr, picture.pixels.get(), w * 4)) {
        error = std::string("texture upload failed: ") + SDL_GetError();
        return false;
    }
    return true;
}

// Relies on the marks being ordered from narrow to wide. With widths 32, 64 and 128, a box of 40
// gets 64 and a box of 200 falls through to 128; if the 64 is empty, the box of 40 gets 128.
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
