// Reads a file's version resource the way Windows programs do
// (GetFileVersionInfo, VerQueryValue) and compares it with the expected
// values given on the command line.
//
//   version_check FILE VERSION NAME=VALUE...
//   e.g. version_check ZFLIT.DLL 1.7.2.0 FileDescription="zflit.dll v1.7"
//
// VERSION is checked as both the file and the product version of the fixed
// part; each NAME=VALUE against the string table of the file's first
// translation. Exit codes: 0 all match, 1 a mismatch, 2 usage.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: version_check FILE VERSION [NAME=VALUE...]\n");
        return 2;
    }
    unsigned parts[4];
    if (std::sscanf(argv[2], "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]) != 4) {
        std::fprintf(stderr, "version_check: VERSION must be a.b.c.d\n");
        return 2;
    }
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(argv[1], &ignored);
    std::vector<char> data(size ? size : 1);
    if (size == 0 || !GetFileVersionInfoA(argv[1], 0, size, data.data())) {
        std::printf("FAILED: %s has no version resource\n", argv[1]);
        return 1;
    }
    int failures = 0;
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void **>(&fixed), &length) || length < sizeof *fixed) {
        std::printf("FAILED: no fixed version part\n");
        return 1;
    }
    const DWORD wantHigh = (parts[0] << 16) | parts[1], wantLow = (parts[2] << 16) | parts[3];
    const struct {
        const char *name;
        DWORD high, low;
    } versions[] = {{"file version", fixed->dwFileVersionMS, fixed->dwFileVersionLS},
                    {"product version", fixed->dwProductVersionMS, fixed->dwProductVersionLS}};
    for (const auto &version : versions) {
        const bool ok = version.high == wantHigh && version.low == wantLow;
        std::printf("%s: %s %lu.%lu.%lu.%lu\n", ok ? "ok" : "FAILED", version.name, version.high >> 16,
                    version.high & 0xffff, version.low >> 16, version.low & 0xffff);
        failures += !ok;
    }

    struct Translation {
        WORD language, codePage;
    } *translations = nullptr;
    if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void **>(&translations),
                        &length) ||
        length < sizeof *translations) {
        std::printf("FAILED: no translation\n");
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        const char *equals = std::strchr(argv[i], '=');
        if (equals == nullptr) {
            std::fprintf(stderr, "version_check: expected NAME=VALUE, got %s\n", argv[i]);
            return 2;
        }
        const std::string name(argv[i], static_cast<std::size_t>(equals - argv[i]));
        char path[128];
        std::snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", translations->language,
                      translations->codePage, name.c_str());
        char *value = nullptr;
        const bool found = VerQueryValueA(data.data(), path, reinterpret_cast<void **>(&value), &length) && value;
        const bool ok = found && std::strcmp(value, equals + 1) == 0;
        std::printf("%s: %s = \"%s\"\n", ok ? "ok" : "FAILED", name.c_str(), found ? value : "(missing)");
        failures += !ok;
    }
    return failures ? 1 : 0;
}
