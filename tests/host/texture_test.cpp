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
#include <tuple>
#include <vector>

namespace zarnith {
namespace {

// Draws into a surface in memory, so no window is needed. Textures made in a test body are locals
// and go out of scope before `TearDown` destroys the renderer they belong to.
class TextureTest : public ::testing::Test {
protected:
    // The surface comes first because the renderer draws into it. A failed assertion here skips
    // the test body, but `TearDown` still runs, which is why it checks both pointers.
    void SetUp() override {
        target = SDL_CreateSurface(256, 256, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(target, nullptr) << SDL_GetError();
        renderer = SDL_CreateSoftwareRenderer(target);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        // The renderer goes before the surface it draws into.
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (target)
            SDL_DestroySurface(target);
    }

    // Copies the texture 1:1 over a transparent target (no blending) and reads the pixel.
    SDL_Color pixelAt(const Texture& texture, int x, int y) {
        // The texture has to fit the 256 by 256 target, as anything beyond it is clipped. Turning
        // blending off copies alpha as it is stored, and that blend mode stays set on the texture
        // afterwards, even though the parameter is const.
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
        SDL_RenderClear(renderer);
        SDL_SetTextureBlendMode(texture.handle, SDL_BLENDMODE_NONE);
        const SDL_FRect whole{0, 0, float(texture.width), float(texture.height)};
        EXPECT_TRUE(SDL_RenderTexture(renderer, texture.handle, &whole, &whole)) << SDL_GetError();
        // The surface returned is a new one that the caller destroys. If reading fails, the colour
        // stays all zeros and the expectation above it reports the cause.
        SDL_Surface* read = SDL_RenderReadPixels(renderer, nullptr);
        EXPECT_NE(read, nullptr) << SDL_GetError();
        SDL_Color colour{};
        if (read) {
            SDL_ReadSurfacePixel(read, x, y, &colour.r, &colour.g, &colour.b, &colour.a);
            SDL_DestroySurface(read);
        }
        return colour;
    }

    // Makes a square texture without uploading pixels, so its content must not be relied on. That
    // is enough for the ownership and choice tests, which look at handles and sizes.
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
    // Width, then height.
    int size[2];
    int channels; // as stored in the file
};

// The expected sizes and channel counts are written out by hand, so replacing a picture means
// updating its row. The second index of `platformMark` picks the side: 0, 1 and 2 stand for 32, 64
// and 128. The spans refer to the embedded bytes without copying them.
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
        // Reads the header without decoding the pixels. It reports the channels stored in the
        // file, which the texture cannot show once it has been expanded to RGBA.
        ASSERT_EQ(stbi_info_from_memory(picture.bytes.data(), int(picture.bytes.size()), &w, &h, &channels), 1)
            << picture.name;
        EXPECT_EQ(channels, picture.channels) << picture.name;

        std::string error;
        const Texture texture = Texture::decode(renderer, picture.bytes, error);
        ASSERT_FALSE(texture.empty()) << picture.name << ": " << error;
        EXPECT_EQ(error, "") << picture.name;
        EXPECT_EQ(texture.width, picture.size[0]) << picture.name;
        EXPECT_EQ(texture.height, picture.size[1]) << picture.name;
        // Starts at the value that is not expected, so a query that wrote nothing could not pass
        // the check below.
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
    // The reference comes straight from the decoder. Asking for four channels makes it fill in
    // alpha 255 for a picture stored with three.
    stbi_uc* expected = stbi_load_from_memory(res::platformMark(0, 2).data(), int(res::platformMark(0, 2).size()),
                                              &w, &h, &n, 4);
    ASSERT_NE(expected, nullptr);
    // The first `std::pair` fixes the element type, which lets the rest be bare braces. The points
    // are two opposite corners and three places inside the 128 by 128 mark.
    for (const auto& [x, y] : {std::pair{0, 0}, {5, 120}, {64, 20}, {64, 64}, {127, 127}}) {
        const SDL_Color got = pixelAt(mark, x, y);
        // Offset of the pixel in tightly packed rows: for (5, 120) at width 128 it is (120 * 128 +
        // 5) * 4 = 61460.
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

// Every pixel of every embedded picture, uploaded by `decode` and by SDL's own surface upload
// (what the program did before), read back from a software renderer as large as the art.
TEST(TextureUpload, MatchesSdlsSurfaceUploadPixelForPixel) {
    // The target must be at least as large as the largest embedded picture in both directions, or
    // the part outside would go uncompared.
    SDL_Surface* target = SDL_CreateSurface(1920, 960, SDL_PIXELFORMAT_XRGB8888);
    ASSERT_NE(target, nullptr) << SDL_GetError();
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    // Draws over a fixed opaque background with the blend mode each texture already has. A
    // difference in alpha or blend mode therefore shows up as a difference in colour, although the
    // target itself stores no alpha.
    const auto readBack = [&](SDL_Texture* texture, int w, int h) {
        SDL_SetRenderDrawColor(renderer, 0x17, 0x16, 0x15, 0xFF);
        SDL_RenderClear(renderer);
        const SDL_FRect whole{0, 0, float(w), float(h)};
        EXPECT_TRUE(SDL_RenderTexture(renderer, texture, &whole, &whole)) << SDL_GetError();
        SDL_Surface* read = SDL_RenderReadPixels(renderer, nullptr);
        std::vector<unsigned char> bytes;
        if (read) {
            for (int y = 0; y < h; ++y) {
                // Rows are stepped by `pitch`, which follows the width of the target and not of
                // the picture. For a 32 by 32 mark this keeps 32 pieces of 128 bytes, 4096 in all,
                // from the top left corner.
                const auto* row = static_cast<const unsigned char*>(read->pixels) + std::ptrdiff_t(y) * read->pitch;
                bytes.insert(bytes.end(), row, row + w * 4);
            }
            SDL_DestroySurface(read);
        }
        return bytes;
    };
    for (const Picture& picture : embeddedPictures()) {
        SCOPED_TRACE(picture.name);
        std::string error;
        const Texture texture = Texture::decode(renderer, picture.bytes, error);
        ASSERT_FALSE(texture.empty()) << error;

        int w = 0, h = 0, n = 0;
        stbi_uc* pixels = stbi_load_from_memory(picture.bytes.data(), int(picture.bytes.size()), &w, &h, &n, 4);
        ASSERT_NE(pixels, nullptr);
        // The surface borrows `pixels` instead of copying them, so the buffer has to stay alive
        // until the surface is destroyed at the end of the loop body.
        SDL_Surface* surface = SDL_CreateSurfaceFrom(w, h, SDL_PIXELFORMAT_RGBA32, pixels, w * 4);
        SDL_Texture* reference = SDL_CreateTextureFromSurface(renderer, surface);
        ASSERT_NE(reference, nullptr) << SDL_GetError();
        EXPECT_EQ(texture.handle->format, reference->format);

        const std::vector<unsigned char> got = readBack(texture.handle, w, h);
        const std::vector<unsigned char> want = readBack(reference, w, h);
        // A failed read gives an empty vector, and two empty vectors would compare equal. The size
        // check keeps that from passing as a match.
        EXPECT_EQ(got.size(), std::size_t(w) * h * 4);
        EXPECT_TRUE(got == want);
        SDL_DestroyTexture(reference);
        SDL_DestroySurface(surface);
        stbi_image_free(pixels);
    }
    // Each `texture` was a local of the loop body and is gone by now, so nothing still refers to
    // the renderer.
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(target);
}

// The host makes its textures with `prepare` and decodes them when first drawn.
TEST_F(TextureTest, PreparedTexturesHaveTheirSizeAndStayBlankUntilFilled) {
    const std::span<const unsigned char> prismBytes = res::platformMark(3, 2);
    std::string error;
    Texture prism = Texture::prepare(renderer, prismBytes, error);
    ASSERT_FALSE(prism.empty()) << error;
    EXPECT_EQ(prism.width, 128);
    EXPECT_EQ(prism.height, 128);
    SDL_ScaleMode mode = SDL_SCALEMODE_NEAREST;
    EXPECT_TRUE(SDL_GetTextureScaleMode(prism.handle, &mode));
    EXPECT_EQ(mode, SDL_SCALEMODE_LINEAR);
    // The centre is read before and after filling. Alpha 0 here and above 0 further down shows
    // that `fill` supplied the pixels and `prepare` did not.
    const SDL_Color blank = pixelAt(prism, 64, 64);
    EXPECT_EQ(blank.a, 0);

    // `fill` is handed the encoded bytes again and must leave the same pixels as `decode` does in
    // one step.
    ASSERT_TRUE(prism.fill(prismBytes, error)) << error;
    const Texture decoded = Texture::decode(renderer, prismBytes, error);
    for (const auto& [x, y] : {std::pair{0, 0}, {64, 64}, {30, 100}, {127, 127}}) {
        const SDL_Color a = pixelAt(prism, x, y), b = pixelAt(decoded, x, y);
        EXPECT_EQ(std::tie(a.r, a.g, a.b, a.a), std::tie(b.r, b.g, b.b, b.a)) << x << "," << y;
    }
    EXPECT_GT(pixelAt(prism, 64, 64).a, 0);

    // Damage after the header shows only when filling; the texture keeps its size.
    const std::span<const unsigned char> curse = res::platformMark(1, 2);
    // Half the file still contains the header, so the size can be read, but the pixel data breaks
    // off.
    const std::span<const unsigned char> cut = curse.first(curse.size() / 2);
    Texture damaged = Texture::prepare(renderer, cut, error);
    ASSERT_FALSE(damaged.empty()) << error;
    EXPECT_FALSE(damaged.fill(cut, error));
    // With a start position of 0, `rfind` can match at the beginning alone: it returns 0 when the
    // text starts with the prefix and `npos` otherwise.
    EXPECT_EQ(error.rfind("image decoding failed: ", 0), 0u) << error;
    EXPECT_EQ(damaged.width, 128);
    // Bytes of another size than the prepared texture are refused.
    EXPECT_FALSE(damaged.fill(res::platformMark(1, 0), error));
    EXPECT_EQ(error.rfind("image decoding failed: ", 0), 0u) << error;
}

TEST_F(TextureTest, FailuresLeaveTheTextureEmptyWithAReason) {
    const unsigned char garbage[] = "this is not a picture at all";
    const std::span<const unsigned char> png = res::platformMark(1, 2);
    const std::span<const unsigned char> cut = png.first(png.size() / 2);
    const struct {
        const char* name;
        // Given per case so that one row can pass null. Its picture is intact, so decoding
        // succeeds and the failure comes from the upload.
        SDL_Renderer* renderer;
        std::span<const unsigned char> bytes;
        // A trailing space marks a message that goes on with a reason, which the loop then
        // requires. The prefix must not be empty, because `back()` is called on it.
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

    // The source must give up its handle and sizes, or two objects would own the same SDL texture.
    Texture second(std::move(first));
    EXPECT_EQ(first.handle, nullptr);
    EXPECT_EQ(first.width, 0);
    EXPECT_EQ(first.height, 0);
    EXPECT_EQ(second.handle, handle);
    EXPECT_EQ(second.width, 32);

    // Moving through a reference gives the same self-assignment as naming `second` twice, which
    // compilers tend to warn about.
    Texture& alias = second;
    second = std::move(alias); // self-assignment keeps the texture
    EXPECT_EQ(second.handle, handle);
    float w = 0, h = 0;
    // An equal pointer alone would not show that the texture survived. SDL answering for it does.
    EXPECT_TRUE(SDL_GetTextureSize(handle, &w, &h));

    Texture third = blank(64);
    // Kept because the assignment below overwrites `third.handle`, and the old pointer is needed
    // to ask SDL about it.
    SDL_Texture* replaced = third.handle;
    third = std::move(second); // the old texture of `third` is destroyed
    EXPECT_EQ(third.handle, handle);
    EXPECT_EQ(third.width, 32);
    EXPECT_EQ(second.handle, nullptr);
    // No texture may be created between the destruction and this query, as a new one could reuse
    // the address and make the old pointer look valid.
    EXPECT_FALSE(SDL_GetTextureSize(replaced, &w, &h)); // SDL no longer knows it
    third.reset();
    EXPECT_FALSE(SDL_GetTextureSize(handle, &w, &h));
    EXPECT_TRUE(third.empty());
}

TEST_F(TextureTest, MarkChoiceForABox) {
    // `none` is default constructed and stands for a mark that failed to decode.
    Texture small = blank(32), medium = blank(64), large = blank(128), none;
    struct Case {
        const char* name;
        // Ordered from small to large, with null allowed for a mark that does not exist.
        const Texture* marks[3];
        float box;
        const Texture* expected;
    };
    // Together the rows fix the rule: take the smallest usable mark at least as wide as the box,
    // or else the largest usable one. For a box of 40, the 32 is too narrow and the 64 is chosen;
    // without the 64 it is the 128, and with the 32 alone it is the 32. An exact fit counts as
    // wide enough.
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
    // Compares addresses, so the result has to be one of the textures passed in, or null when none
    // is usable.
    for (const Case& c : cases)
        EXPECT_EQ(chooseMark(c.marks, c.box), c.expected) << c.name;
}

// Comparing `data()` with the array's address shows that the span refers to the embedded bytes
// themselves.
TEST(PlatformMark, IndexesByDestinationAndSize) {
    EXPECT_EQ(res::platformMark(0, 0).data(), res::kMinecraft32);
    EXPECT_EQ(res::platformMark(0, 0).size(), res::kMinecraft32Size);
    EXPECT_EQ(res::platformMark(1, 1).data(), res::kCurseForge64);
    EXPECT_EQ(res::platformMark(2, 2).data(), res::kModrinth128);
    EXPECT_EQ(res::platformMark(3, 1).data(), res::kPrism64);
    EXPECT_EQ(res::platformMark(3, 1).size(), res::kPrism64Size);
    // One step outside each end of both ranges, 0 to 3 and 0 to 2. The answer is an empty span,
    // which `Texture::decode` turns into an error message.
    for (const auto& [platform, size] : {std::pair{-1, 0}, {4, 0}, {0, -1}, {0, 3}})
        EXPECT_TRUE(res::platformMark(platform, size).empty()) << platform << "," << size;
}

} // namespace
} // namespace zarnith
