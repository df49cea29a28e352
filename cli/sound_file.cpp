/*
 * Turns unsigned 8-bit mono samples at 22050 Hz into a finished sound file through libsndfile.
 * Opening picks the format from the name and starts a ".part" file, writing appends to it in runs,
 * and closing completes it and renames it to the wanted name. The SoundFile struct carries the
 * handle and both paths between these calls. Each step that fails returns false with a message in
 * error, and the caller can then discard the partial file.
 */
#include "sound_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace zflitcli {

namespace {

std::string LowerExtension(const std::string &path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory: in "a.b/tune" the dot is at 1 and the
    // slash at 3, so there is no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// libsndfile gives each Ogg stream a serial number from the clock; a fixed
// one makes the same render the same file. Every page carries the serial and
// a checksum over the page.
constexpr uint32_t FixedOggSerial = 0x7a666c74;

// Ogg's page checksum: highest bit first, starting from zero and with no final inversion, so the
// common reflected CRC-32 routines give other values.
uint32_t OggChecksum(const uint8_t *data, std::size_t size) {
    uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= static_cast<uint32_t>(data[i]) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

bool FixOggSerial(const std::string &path, std::string &error) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::size_t at = 0;
    while (at + 27 <= data.size()) {
        if (std::memcmp(&data[at], "OggS", 4) != 0) {
            error = "unexpected Ogg data written to " + path;
            return false;
        }
        // A page is a 27-byte header, a table of segment lengths and the segments themselves. With
        // two segments of 255 and 10 bytes, the page takes 27 + 2 + 265 = 294 bytes, and the next
        // one starts right after it.
        const std::size_t segments = data[at + 26];
        if (at + 27 + segments > data.size()) break;
        std::size_t body = 0;
        for (std::size_t s = 0; s < segments; ++s) body += data[at + 27 + s];
        const std::size_t pageSize = 27 + segments + body;
        if (at + pageSize > data.size()) break;
        // Both fields are stored lowest byte first. The checksum field must be zero while the sum
        // is taken, and the new serial must already be in place because the sum covers it.
        for (int b = 0; b < 4; ++b) {
            data[at + 14 + b] = static_cast<uint8_t>(FixedOggSerial >> (8 * b));
            data[at + 22 + b] = 0;
        }
        const uint32_t crc = OggChecksum(&data[at], pageSize);
        for (int b = 0; b < 4; ++b) data[at + 22 + b] = static_cast<uint8_t>(crc >> (8 * b));
        at += pageSize;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

bool OpenSoundFile(const std::string &path, SoundFile &out, std::string &error) {
    const std::string extension = LowerExtension(path);
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = 1;
    if (extension == "wav") {
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
    } else if (extension == "flac") {
        info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_S8;
    } else if (extension == "ogg" || extension == "oga") {
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        out.ogg = true;
    } else {
        error = "cannot tell the sound format from the name " + path + " (use .wav, .flac or .ogg)";
        out.usageError = true;
        return false;
    }
    out.path = path;
    out.partPath = path + ".part";
    out.file = sf_open(out.partPath.c_str(), SFM_WRITE, &info);
    if (out.file == nullptr) {
        error = "cannot write " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    if (out.ogg) {
        // Vorbis at its best quality: the render is for listening.
        double quality = 1.0;
        // The quality has to be set before the first samples are written, since the encoder is set
        // up by then.
        sf_command(out.file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    }
    return true;
}

bool WriteSamples(SoundFile &file, const uint8_t *samples, std::size_t count, std::string &error) {
    // Through 16 bits, which libsndfile narrows back exactly to 8-bit formats.
    short wide[4096];
    while (count > 0) {
        const std::size_t run = std::min<std::size_t>(count, 4096);
        // Moves the midpoint 128 to 0 and scales to 16 bits: 0 becomes -32768 and 255 becomes
        // 32512, so nothing overflows a short.
        for (std::size_t i = 0; i < run; ++i) wide[i] = static_cast<short>((samples[i] - 128) * 256);
        if (sf_write_short(file.file, wide, static_cast<sf_count_t>(run)) != static_cast<sf_count_t>(run)) {
            error = "cannot write " + file.path + ": " + sf_strerror(file.file);
            return false;
        }
        samples += run;
        count -= run;
    }
    return true;
}

bool CloseSoundFile(SoundFile &file, std::string &error) {
    const int closed = sf_close(file.file);
    // Cleared before the result is looked at, so that discarding after a failed close does not
    // close the handle twice.
    file.file = nullptr;
    if (closed != 0) {
        error = "cannot write " + file.path + ": " + sf_error_number(closed);
        return false;
    }
    // The pages can be patched only once libsndfile has flushed and closed the file, and must be
    // patched before the rename makes it visible under its final name.
    if (file.ogg && !FixOggSerial(file.partPath, error)) return false;
    if (std::rename(file.partPath.c_str(), file.path.c_str()) != 0) {
        error = "cannot write " + file.path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void DiscardSoundFile(SoundFile &file) {
    // Works from any stage: a handle that was never opened or is already closed is skipped, and an
    // empty part path means no file was started.
    if (file.file != nullptr) sf_close(file.file);
    file.file = nullptr;
    if (!file.partPath.empty()) std::remove(file.partPath.c_str());
}

} // namespace zflitcli
