#pragma once

// Where this build of the installer gets its releases from, and how it names itself.
namespace zarnith {

inline constexpr const char* kDownloadHost = "downloads.zarnith.dev";
inline constexpr const char* kReleaseListUrl = "https://downloads.zarnith.dev/v1/downloads.json";
inline constexpr const char* kUpdateListUrl = "https://downloads.zarnith.dev/installer/latest.json";
// The minisign public keys that sign the release list and the update list: the current key and
// the next one (README, "How downloads are checked", says how they are rotated). Key ids
// E8247017ED122904 and AE36CC9C21E85428.
inline constexpr const char* kReleaseListKeys[] = {
    "RWQEKRLtF3Ak6AkUTKG9hLoDnLhIBDR77bkXvX9moCT0/ARt3hV96dwW",
    "RWQoVOghnMw2rv+mNaYCDtbclHvPQTrwAh3bHAVpktnxq/tiZUIjTu/A",
};
inline constexpr const char* kWebsiteUrl = "https://zarnith.dev";
inline constexpr const char* kAppId = "dev.zarnith.installer";
// The installer's own version (the project version in CMakeLists.txt).
inline constexpr const char* kInstallerVersion = "0.1.3";
// Fabric's public metadata service; ZARNITH_FABRIC_META_URL replaces it for tests and demos.
inline constexpr const char* kFabricMetaUrl = "https://meta.fabricmc.net";
// Mojang's metadata service, for the Java a Minecraft version needs; ZARNITH_MOJANG_META_URL
// replaces it for tests and demos.
inline constexpr const char* kMojangMetaUrl = "https://piston-meta.mojang.com";
inline constexpr const char* kMojangMetaHost = "piston-meta.mojang.com";

} // namespace zarnith
