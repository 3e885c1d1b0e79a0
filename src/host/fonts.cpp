#include "host/fonts.h"

#include <filesystem>
#include <system_error>

#include <SDL3/SDL.h>
#include <imgui.h>

#include "catalog/catalog.h"
#include "host/host.h"
#include "host/resources.h"

namespace zarnith {

namespace {

// Counts only regular files (symbolic links followed); any error counts as absent.
void addIfPresent(std::vector<SystemFont>& fonts, const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error))
        fonts.push_back({path, 0});
}

// Takes the first path that counts and looks no further.
void addFirstPresent(std::vector<SystemFont>& fonts, const std::string& root,
                     std::initializer_list<const char*> paths) {
    for (const char* path : paths) {
        const std::size_t before = fonts.size();
        addIfPresent(fonts, root + path);
        if (fonts.size() > before)
            return;
    }
}

} // namespace

bool needsCjkFallback(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = byte(i);
        if (lead < 0xC0) {
            i += 1;
            continue;
        }
        if (lead < 0xE0) { // two-byte sequences stay below U+0800
            i += 2;
            continue;
        }
        const std::size_t length = lead < 0xF0 ? 3 : 4;
        if (i + 3 <= text.size()) {
            char32_t cp;
            if (length == 3) {
                cp = (char32_t(lead & 0x0F) << 12) | (char32_t(byte(i + 1) & 0x3F) << 6) |
                     char32_t(byte(i + 2) & 0x3F);
            } else {
                cp = (char32_t(lead & 0x07) << 18) | (char32_t(byte(i + 1) & 0x3F) << 12) |
                     (char32_t(byte(i + 2) & 0x3F) << 6);
                if (i + 3 < text.size())
                    cp |= char32_t(byte(i + 3) & 0x3F);
            }
            if (cp > 0x07FF && !(cp >= 0x2000 && cp <= 0x206F))
                return true;
        }
        i += length;
    }
    return false;
}

std::vector<SystemFont> fallbackFonts(bool wantCjk) {
    return fallbackFontsUnder(std::string(), wantCjk);
}

std::vector<SystemFont> fallbackFontsUnder(const std::string& root, bool wantCjk) {
    std::vector<SystemFont> fonts;
    addFirstPresent(fonts, root, {
                            "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                            "/usr/share/fonts/dejavu/DejaVuSans.ttf",
                            "/usr/share/fonts/TTF/DejaVuSans.ttf",
                            "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                            "/usr/share/fonts/noto/NotoSans-Regular.ttf",
                        });
    if (wantCjk) {
        addFirstPresent(fonts, root, {
                                "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                                "/usr/share/fonts/noto-cjk/NotoSansCJK-Regular.ttc",
                                "/usr/share/fonts/google-noto-cjk/NotoSansCJK-Regular.ttc",
                                "/usr/share/fonts/opentype/noto/NotoSansCJKsc-Regular.otf",
                            });
    }
    return fonts;
}

namespace {

constexpr float kPixelScale = 1.2f;
constexpr float kNotoScale = 1.362f;

// The atlas never frees or writes the embedded data (FontDataOwnedByAtlas is false).
ImFont* addEmbedded(const unsigned char* data, std::size_t size, bool pixel) {
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;
    if (pixel) {
        config.PixelSnapH = true;
        config.PixelSnapV = true;
        config.OversampleH = 1;
    }
    return ImGui::GetIO().Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(data),
                                                      static_cast<int>(size), 0.0f, &config);
}

// The Chinese subset comes right after each face's own font, before any system font: Chinese texts
// then look the same on every machine, while the system fonts still draw what neither embedded
// font has (a folder's name). Only its source is set up here; glyphs are made when first drawn.
void mergeCjkSubset(ImFont* target) {
    ImFontConfig config;
    config.MergeMode = true;
    config.DstFont = target;
    config.FontDataOwnedByAtlas = false;
    ImGui::GetIO().Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(res::kCjkSubset),
                                               static_cast<int>(res::kCjkSubsetSize), 0.0f, &config);
}

void mergeSystemFonts(ImFont* target, const std::vector<SystemFont>& systemFonts) {
    for (const SystemFont& systemFont : systemFonts) {
        ImFontConfig config;
        config.MergeMode = true;
        config.DstFont = target;
        config.FontNo = static_cast<ImU32>(systemFont.faceIndex);
        if (!ImGui::GetIO().Fonts->AddFontFromFileTTF(systemFont.path.c_str(), 0.0f, &config))
            SDL_Log("Fallback font not loaded: %s", systemFont.path.c_str());
    }
}

} // namespace

bool Host::loadFonts(std::string& error) {
    const char* home = SDL_GetUserFolder(SDL_FOLDER_HOME);
    const std::vector<SystemFont> systemFonts = fallbackFonts(needsCjkFallback(home ? home : ""));

    // Added first, Noto Sans Regular is Dear ImGui's default font.
    // A merge goes into the font added last, so each face takes its merges before the next face.
    const auto add = [&](Face& face, const unsigned char* data, std::size_t size, bool pixel, float scale,
                         bool withSystemFonts) {
        face = {addEmbedded(data, size, pixel), scale};
        if (!face.font)
            return;
        mergeCjkSubset(face.font);
        if (withSystemFonts)
            mergeSystemFonts(face.font, systemFonts);
    };
    add(fonts.regular, res::kNotoRegular, res::kNotoRegularSize, false, kNotoScale, true);
    add(fonts.bold, res::kNotoBold, res::kNotoBoldSize, false, kNotoScale, true);
    add(fonts.extraBold, res::kNotoExtraBold, res::kNotoExtraBoldSize, false, kNotoScale, false);
    add(fonts.pixel, res::kPixelifyRegular, res::kPixelifyRegularSize, true, kPixelScale, false);
    add(fonts.pixelMedium, res::kPixelifyMedium, res::kPixelifyMediumSize, true, kPixelScale, false);

    for (const Face* face : {&fonts.pixel, &fonts.pixelMedium, &fonts.regular, &fonts.bold, &fonts.extraBold}) {
        if (!face->font) {
            // TRANSLATORS: after "Cannot start: ".
            error = catalog::tr("an embedded font could not be loaded");
            return false;
        }
    }
    return true;
}

} // namespace zarnith
