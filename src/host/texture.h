#pragma once

#include <memory>
#include <span>
#include <string>

struct SDL_Renderer;
struct SDL_Texture;

namespace zarnith {

struct Fonts;

// A picture decoded to 8-bit RGBA, which needs no renderer and so may be made on any thread.
// Empty with `error` set when decoding failed.
struct DecodedPicture {
    struct Free {
        void operator()(unsigned char* pixels) const;
    };
    std::unique_ptr<unsigned char, Free> pixels;
    int width = 0;
    int height = 0;
    std::string error;

    // Decodes a JPEG or PNG; the error texts are those of `Texture::decode`.
    static DecodedPicture decode(std::span<const unsigned char> bytes);
};

// Owns one SDL texture. It must be released while the renderer that made it still exists.
class Texture {
public:
    Texture() = default;
    ~Texture();
    Texture(Texture&& other) noexcept;
    Texture& operator=(Texture&& other) noexcept;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Decodes a JPEG or PNG into an RGBA texture with linear filtering. On failure the
    // result is empty and `error` says why.
    static Texture decode(SDL_Renderer* renderer, std::span<const unsigned char> bytes,
                          std::string& error);
    // The first half of `decode`: reads only the picture's size and makes a blank texture of
    // that size with the format and filtering `decode` gives it. Fails like `decode`, except
    // that a picture whose header reads well but whose data is damaged is found only by `fill`.
    static Texture prepare(SDL_Renderer* renderer, std::span<const unsigned char> bytes,
                           std::string& error);
    // The second half: decodes `bytes`, the same that `prepare` was given, into this texture.
    // On failure the texture keeps its blank pixels and `error` says why.
    bool fill(std::span<const unsigned char> bytes, std::string& error);
    // `fill` with the picture already decoded (from the bytes `prepare` was given); it is used up.
    bool fill(DecodedPicture picture, std::string& error);

    bool empty() const { return handle == nullptr; }
    // Destroys the SDL texture now (the host does this before destroying the renderer).
    void reset();

    SDL_Texture* handle = nullptr;
    int width = 0;
    int height = 0;
};

// Non-owning pointers into the Host. Rows 0 to 3 of `marks` and `home`/`done` are never null,
// though the textures may be empty; row 4 (another folder) is all null.
struct Assets {
    const Fonts* fonts = nullptr;
    const Texture* home = nullptr;
    const Texture* done = nullptr;
    const Texture* marks[5][3] = {};
};

// The mark of one launcher to draw into a box `boxWidth` pixels wide: the smallest usable mark
// at least that wide, else the largest usable one; null when none is usable.
const Texture* chooseMark(const Texture* const (&marks)[3], float boxWidth);

} // namespace zarnith
