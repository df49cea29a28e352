// Sound files written by `zflit render`: WAV (unsigned 8-bit, the samples as
// they are), FLAC (signed 8-bit, lossless) or Ogg Vorbis, by the name's
// extension. The file is written beside its final name and moved there only
// once complete, so that a failed render leaves any earlier file alone.
#pragma once

#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace zflitcli {

struct SoundFile {
    SNDFILE *file = nullptr;
    std::string path, partPath;
    bool ogg = false;
    bool usageError = false; // the name itself was wrong (set on open failure)
};

bool OpenSoundFile(const std::string &path, SoundFile &out, std::string &error);
bool WriteSamples(SoundFile &file, const uint8_t *samples, std::size_t count, std::string &error);
// Finishes the file and moves it to its name.
bool CloseSoundFile(SoundFile &file, std::string &error);
// Drops a file that could not be finished.
void DiscardSoundFile(SoundFile &file);

} // namespace zflitcli
