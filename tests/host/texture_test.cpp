// Decoding the embedded pictures into textures of a real (software) SDL renderer, the
// failures, moving, and the choice of a launcher mark for a box.

#include "host/resources.h"
#include "host/texture.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <climits>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zarnith {
namespace {

class TextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        target = SDL_CreateSurface(256, 256, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(target, nullptr) << SDL_GetError();
        renderer = SDL_CreateSoftwareRenderer(target);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (target)
            SDL_DestroySurface(target);
    }

    // Copies the texture 1:1 over a transparent target (no blending) and reads the pixel.
    SDL_Color pixelAt(const Texture& texture, int x, int y) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
        SDL_RenderClear(renderer);
        SDL_SetTextureBlendMode(texture.handle, SDL_BLENDMODE_NONE);
        const SDL_FRect whole{0, 0, float(texture.width), float(texture.height)};
        EXPECT_TRUE(SDL_RenderTexture(renderer, texture.handle, &whole, &whole)) << SDL_GetError();
        SDL_Surface* read = SDL_RenderReadPixels(renderer, nullptr);
        EXPECT_NE(read, nullptr) << SDL_GetError();
        SDL_Color colour{};
        if (read) {
            SDL_ReadSurfacePixel(read, x, y, &colour.r, &colour.g, &colour.b, &colour.a);
            SDL_DestroySurface(read);
        }
        return colour;
    }

    Texture blank(int side) {
        Texture texture;
        texture.handle = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, side, side);
        EXPECT_NE(texture.handle, nullptr) << SDL_GetError();
        texture.width = side;
        texture.height = side;
        return texture;
    }

    SDL_Surface* target = nullptr;
    SDL_Renderer* renderer = nullptr;
};

struct Picture {
    const char* name;
    std::span<const unsigned char> bytes;
    int size[2];
    int channels; // as stored in the file
};

std::vector<Picture> embeddedPictures() {
    using res::platformMark;
    return {
        {"home art", {res::kArtHome, res::kArtHomeSize}, {1920, 960}, 3},
        {"done art", {res::kArtDone, res::kArtDoneSize}, {1920, 900}, 3},
        {"icon", {res::kIcon, res::kIconSize}, {256, 256}, 4},
        {"minecraft 32", platformMark(0, 0), {32, 32}, 3},
        {"minecraft 64", platformMark(0, 1), {64, 64}, 3},
        {"minecraft 128", platformMark(0, 2), {128, 128}, 3},
        {"curseforge 32", platformMark(1, 0), {32, 32}, 4},
        {"curseforge 64", platformMark(1, 1), {64, 64}, 4},
        {"curseforge 128", platformMark(1, 2), {128, 128}, 4},
        {"modrinth 32", platformMark(2, 0), {32, 32}, 4},
        {"modrinth 64", platformMark(2, 1), {64, 64}, 4},
        {"modrinth 128", platformMark(2, 2), {128, 128}, 4},
        {"prism 32", platformMark(3, 0), {32, 32}, 4},
        {"prism 64", platformMark(3, 1), {64, 64}, 4},
        {"prism 128", platformMark(3, 2), {128, 128}, 4},
    };
}

TEST_F(TextureTest, EveryEmbeddedPictureDecodesAtItsSize) {
    for (const Picture& picture : embeddedPictures()) {
        int w = 0, h = 0, channels = 0;
        ASSERT_EQ(stbi_info_from_memory(picture.bytes.data(), int(picture.bytes.size()), &w, &h, &channels), 1)
            << picture.name;
        EXPECT_EQ(channels, picture.channels) << picture.name;

        std::string error;
        const Texture texture = Texture::decode(renderer, picture.bytes, error);
        ASSERT_FALSE(texture.empty()) << picture.name << ": " << error;
        EXPECT_EQ(error, "") << picture.name;
        EXPECT_EQ(texture.width, picture.size[0]) << picture.name;
        EXPECT_EQ(texture.height, picture.size[1]) << picture.name;
        SDL_ScaleMode mode = SDL_SCALEMODE_NEAREST;
        EXPECT_TRUE(SDL_GetTextureScaleMode(texture.handle, &mode));
        EXPECT_EQ(mode, SDL_SCALEMODE_LINEAR) << picture.name;
    }
}

TEST_F(TextureTest, RgbMarksBecomeOpaqueRgbaWithRedFirst) {
    std::string error;
    const Texture mark = Texture::decode(renderer, res::platformMark(0, 2), error);
    ASSERT_FALSE(mark.empty()) << error;
    int w = 0, h = 0, n = 0;
    stbi_uc* expected = stbi_load_from_memory(res::platformMark(0, 2).data(), int(res::platformMark(0, 2).size()),
                                              &w, &h, &n, 4);
    ASSERT_NE(expected, nullptr);
    for (const auto& [x, y] : {std::pair{0, 0}, {5, 120}, {64, 20}, {64, 64}, {127, 127}}) {
        const SDL_Color got = pixelAt(mark, x, y);
        const stbi_uc* want = expected + (y * w + x) * 4;
        EXPECT_EQ(got.a, 255) << x << "," << y;
        EXPECT_EQ(got.r, want[0]) << x << "," << y;
        EXPECT_EQ(got.g, want[1]) << x << "," << y;
        EXPECT_EQ(got.b, want[2]) << x << "," << y;
    }
    stbi_image_free(expected);

    // A mark with transparency keeps it.
    const Texture prism = Texture::decode(renderer, res::platformMark(3, 2), error);
    ASSERT_FALSE(prism.empty()) << error;
    EXPECT_EQ(pixelAt(prism, 0, 0).a, 0);
}

TEST_F(TextureTest, FailuresLeaveTheTextureEmptyWithAReason) {
    const unsigned char garbage[] = "this is not a picture at all";
    const std::span<const unsigned char> png = res::platformMark(1, 2);
    const std::span<const unsigned char> cut = png.first(png.size() / 2);
    const struct {
        const char* name;
        SDL_Renderer* renderer;
        std::span<const unsigned char> bytes;
        std::string prefix;
    } cases[] = {
        {"empty", renderer, {}, "image data is empty or too large"},
        // Never read: the size alone is refused before decoding.
        {"too large", renderer, {garbage, std::size_t(INT_MAX) + 1}, "image data is empty or too large"},
        {"garbage", renderer, {garbage, sizeof garbage}, "image decoding failed: "},
        {"cut png", renderer, cut, "image decoding failed: "},
        {"no renderer", nullptr, png, "texture upload failed: "},
    };
    for (const auto& c : cases) {
        std::string error;
        const Texture texture = Texture::decode(c.renderer, c.bytes, error);
        EXPECT_TRUE(texture.empty()) << c.name;
        EXPECT_EQ(texture.width, 0) << c.name;
        EXPECT_EQ(texture.height, 0) << c.name;
        EXPECT_EQ(error.rfind(c.prefix, 0), 0u) << c.name << ": " << error;
        if (c.prefix.back() == ' ') { // the reason follows the prefix
            EXPECT_GT(error.size(), c.prefix.size()) << c.name << ": " << error;
        }
    }
}

TEST_F(TextureTest, MovingTransfersOwnership) {
    Texture first = blank(32);
    SDL_Texture* handle = first.handle;

    Texture second(std::move(first));
    EXPECT_EQ(first.handle, nullptr);
    EXPECT_EQ(first.width, 0);
    EXPECT_EQ(first.height, 0);
    EXPECT_EQ(second.handle, handle);
    EXPECT_EQ(second.width, 32);

    Texture& alias = second;
    second = std::move(alias); // self-assignment keeps the texture
    EXPECT_EQ(second.handle, handle);
    float w = 0, h = 0;
    EXPECT_TRUE(SDL_GetTextureSize(handle, &w, &h));

    Texture third = blank(64);
    SDL_Texture* replaced = third.handle;
    third = std::move(second); // the old texture of `third` is destroyed
    EXPECT_EQ(third.handle, handle);
    EXPECT_EQ(third.width, 32);
    EXPECT_EQ(second.handle, nullptr);
    EXPECT_FALSE(SDL_GetTextureSize(replaced, &w, &h)); // SDL no longer knows it
    third.reset();
    EXPECT_FALSE(SDL_GetTextureSize(handle, &w, &h));
    EXPECT_TRUE(third.empty());
}

TEST_F(TextureTest, MarkChoiceForABox) {
    Texture small = blank(32), medium = blank(64), large = blank(128), none;
    struct Case {
        const char* name;
        const Texture* marks[3];
        float box;
        const Texture* expected;
    };
    const Case cases[] = {
        {"20 wide, all present", {&small, &medium, &large}, 20, &small},
        {"32 wide, all present", {&small, &medium, &large}, 32, &small},
        {"40 wide, all present", {&small, &medium, &large}, 40, &medium},
        {"64 wide, all present", {&small, &medium, &large}, 64, &medium},
        {"200 wide, all present", {&small, &medium, &large}, 200, &large},
        {"only the 32 decoded, 20", {&small, &none, &none}, 20, &small},
        {"only the 32 decoded, 40", {&small, &none, &none}, 40, &small},
        {"only the 32 decoded, 200", {&small, &none, &none}, 200, &small},
        {"no 64, 40 wide", {&small, &none, &large}, 40, &large},
        {"no 32, 20 wide", {&none, &medium, &large}, 20, &medium},
        {"no 128, 200 wide", {&small, &medium, &none}, 200, &medium},
        {"null pointers count as missing", {nullptr, nullptr, &large}, 20, &large},
        {"nothing decoded", {&none, &none, &none}, 40, nullptr},
        {"another folder", {nullptr, nullptr, nullptr}, 40, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseMark(c.marks, c.box), c.expected) << c.name;
}

TEST(PlatformMark, IndexesByDestinationAndSize) {
    EXPECT_EQ(res::platformMark(0, 0).data(), res::kMinecraft32);
    EXPECT_EQ(res::platformMark(0, 0).size(), res::kMinecraft32Size);
    EXPECT_EQ(res::platformMark(1, 1).data(), res::kCurseForge64);
    EXPECT_EQ(res::platformMark(2, 2).data(), res::kModrinth128);
    EXPECT_EQ(res::platformMark(3, 1).data(), res::kPrism64);
    EXPECT_EQ(res::platformMark(3, 1).size(), res::kPrism64Size);
    for (const auto& [platform, size] : {std::pair{-1, 0}, {4, 0}, {0, -1}, {0, 3}})
        EXPECT_TRUE(res::platformMark(platform, size).empty()) << platform << "," << size;
}

} // namespace
} // namespace zarnith
