// The ALSA output device: one mono stream of unsigned 8-bit samples at
// 22050 Hz on ALSA's "default" (which reaches PulseAudio or PipeWire where
// they run). A thread of the backend plays the caller's block in a loop,
// reading it live in short periods, as a sound card's DMA reads its buffer.
// The position it reports is what has been heard: the samples taken, less
// those the output still holds, running on at the stream's rate between
// periods (so a host may poll as often as it likes) and never ahead of what
// was taken (so the host only writes samples already read).
//
// The host's calls never wait on that thread for more than the copy of one
// period: the thread holds the lock only while it takes samples from the
// block, and while it runs it alone calls ALSA, outside the lock.
#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "device.h"

namespace zflit {

namespace {

constexpr const char *DeviceName = "default";
constexpr unsigned int StreamRate = 22050;
// What ALSA holds ahead of the listener; periods are a quarter of it.
constexpr unsigned int BufferedMicroseconds = 30000;
constexpr uint8_t Silence = 128;
// While the device is gone: how long the thread waits for room in ALSA's
// buffer before it counts the device as lost, and how often it tries to get
// it back. Time goes on meanwhile, so that the host's timeline keeps moving.
constexpr int StallMilliseconds = 500;
constexpr int WaitMilliseconds = 50; // one wait for room
constexpr auto ReopenInterval = std::chrono::milliseconds(500);
// An output that takes samples faster than it plays them (ALSA's null
// device, a file) would have the thread spin and the host's time race: the
// thread takes at most this much faster than the stream's rate, which still
// leaves room for a sound card whose clock runs fast.
constexpr double FastestPace = 1.05;

// Opens the default output for the stream, or gives null. ALSA's own error
// messages are kept quiet: the library reports by status codes alone.
snd_pcm_t *OpenStream(snd_pcm_uframes_t *periodFrames);

} // namespace

struct DeviceRecord {
    snd_pcm_t *pcm = nullptr;     // only the thread uses it once it runs
    snd_pcm_uframes_t periodFrames = 0;
    std::thread thread;

    std::mutex lock;              // guards everything below
    std::condition_variable wake; // tells the thread of close
    bool closing = false;
    bool paused = false;
    WaveHeader *block = nullptr;  // the block being played, or null
    const uint8_t *blockData = nullptr;
    uint32_t blockLength = 0;
    uint32_t blockPasses = 0;     // passes to play before the block is done
    uint32_t readPosition = 0;
    uint32_t passes = 0;
    bool blockFinished = false;   // played out by the thread; header not yet told
    // What has been heard: at `anchorTime` the output had played all it was
    // given but what it still held, `anchorPlayed` of the samples taken; from
    // there the position runs on at the stream's rate, as a sound card's
    // does, up to the samples taken at most. `reported` keeps it monotonic.
    uint32_t anchorPlayed = 0;
    std::chrono::steady_clock::time_point anchorTime{};
    uint32_t reported = 0;

    // Samples read from the block since the last reset.
    uint32_t count = 0;
};

namespace {

DeviceRecord *OpenDevice = nullptr; // the one record open, for DeviceCount

void QuietErrors(const char *, int, const char *, int, const char *, ...) {}

snd_pcm_t *OpenStream(snd_pcm_uframes_t *periodFrames) {
    const snd_lib_error_handler_t previous = snd_lib_error;
    snd_lib_error_set_handler(QuietErrors);
    snd_pcm_t *pcm = nullptr;
    if (snd_pcm_open(&pcm, DeviceName, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        pcm = nullptr;
    } else if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_U8, SND_PCM_ACCESS_RW_INTERLEAVED, 1, StreamRate, 1,
                                  BufferedMicroseconds) < 0) {
        snd_pcm_close(pcm);
        pcm = nullptr;
    } else {
        snd_pcm_uframes_t bufferFrames = 0, period = 0;
        if (snd_pcm_get_params(pcm, &bufferFrames, &period) < 0 || period == 0) period = StreamRate / 100;
        *periodFrames = std::min<snd_pcm_uframes_t>(period, StreamRate / 100);
    }
    snd_lib_error_set_handler(previous);
    return pcm;
}

uint32_t PassesOf(const WaveHeader *header) {
    constexpr uint32_t loops = HeaderBeginLoop | HeaderEndLoop;
    return (header->dwFlags & loops) == loops ? header->dwLoops : 1;
}

// Gives the block back to its owner as done. Host thread, under the lock:
// only the host's thread ever touches the header.
void GiveBackBlock(DeviceRecord *device) {
    if (device->block != nullptr) {
        device->block->dwFlags = (device->block->dwFlags & ~HeaderInQueue) | HeaderDone;
    }
    device->block = nullptr;
    device->blockData = nullptr;
    device->blockFinished = false;
}

void GiveBackFinishedBlock(DeviceRecord *device) {
    if (device->blockFinished) GiveBackBlock(device);
}

// Copies from the caller's block. The host may be writing the block at the
// same moment, by the device's contract: a host that renders a whole pass
// writes the very sample about to be read, as with a card reading its buffer
// by DMA. The copy is therefore left out of the race detector's view (byte
// by byte, through volatile, so that no intercepted memcpy is made of it).
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZFLIT_RACY_READ __attribute__((no_sanitize("thread")))
#endif
#endif
#if !defined(ZFLIT_RACY_READ) && defined(__SANITIZE_THREAD__)
#define ZFLIT_RACY_READ __attribute__((no_sanitize("thread")))
#endif
#if defined(ZFLIT_RACY_READ)
ZFLIT_RACY_READ void CopyFromBlock(uint8_t *out, const uint8_t *block, std::size_t count) {
    const volatile uint8_t *from = block;
    for (std::size_t i = 0; i < count; ++i) out[i] = from[i];
}
#else
void CopyFromBlock(uint8_t *out, const uint8_t *block, std::size_t count) { std::memcpy(out, block, count); }
#endif

// Takes the next `frames` samples of the block into `out` (silence while
// paused or idle) and counts them; returns how many came from the block
// (they stand at the start of `out`). Thread, under the lock. The block is
// read as it is at this moment: the host writes only what has been read.
uint32_t TakeSamples(DeviceRecord *device, uint8_t *out, std::size_t frames) {
    std::size_t filled = 0;
    uint32_t taken = 0;
    while (filled < frames && !device->paused && device->blockData != nullptr && !device->blockFinished) {
        const std::size_t run = std::min<std::size_t>(frames - filled, device->blockLength - device->readPosition);
        CopyFromBlock(out + filled, device->blockData + device->readPosition, run);
        filled += run;
        taken += static_cast<uint32_t>(run);
        device->readPosition += static_cast<uint32_t>(run);
        if (device->readPosition == device->blockLength) {
            device->readPosition = 0;
            if (++device->passes >= device->blockPasses) device->blockFinished = true;
        }
    }
    std::memset(out + filled, Silence, frames - filled);
    device->count += taken;
    return taken;
}

// Sets the anchor now: the output still holds `held` of the block's samples
// it was given. Under the lock.
void SetAnchor(DeviceRecord *device, uint64_t held) {
    const uint32_t unreported = device->count - device->reported;
    device->anchorPlayed = device->count - static_cast<uint32_t>(std::min<uint64_t>(held, unreported));
    device->anchorTime = std::chrono::steady_clock::now();
}

// The samples played so far: the anchor run on at the stream's rate, never
// past what was taken from the block (so the host only ever writes samples
// already read) and never backwards. Counts wrap at 2^32. Under the lock.
uint32_t PlayedSoFar(DeviceRecord *device) {
    const auto since = std::chrono::steady_clock::now() - device->anchorTime;
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(since).count();
    const uint64_t streamed = elapsed <= 0 ? 0 : static_cast<uint64_t>(elapsed) * StreamRate / 1000000;
    const uint32_t behind = device->count - device->anchorPlayed;
    const uint32_t played = device->anchorPlayed + static_cast<uint32_t>(std::min<uint64_t>(streamed, behind));
    if (static_cast<int32_t>(played - device->reported) > 0) device->reported = played;
    return device->reported;
}

// Waits up to `duration`, or less when the device is closed. Thread.
bool SleepUnlessClosing(DeviceRecord *device, std::chrono::steady_clock::duration duration) {
    std::unique_lock<std::mutex> guard(device->lock);
    return !device->wake.wait_for(guard, duration, [device] { return device->closing; });
}

// The device is gone: the block goes on being read at the stream's pace, into
// nothing, until the default output opens again or the device is closed.
void RunWithoutOutput(DeviceRecord *device, std::vector<uint8_t> &period) {
    const auto periodTime = std::chrono::microseconds(1000000ull * period.size() / StreamRate);
    auto next = std::chrono::steady_clock::now();
    auto nextTry = next; // the first try at once: a restarting server may be back already
    for (;;) {
        next += periodTime;
        if (!SleepUnlessClosing(device, next - std::chrono::steady_clock::now())) return;
        {
            std::lock_guard<std::mutex> guard(device->lock);
            TakeSamples(device, period.data(), period.size());
            SetAnchor(device, 0);
        }
        if (std::chrono::steady_clock::now() >= nextTry) {
            snd_pcm_uframes_t frames = 0;
            if (snd_pcm_t *pcm = OpenStream(&frames)) {
                device->pcm = pcm;
                return;
            }
            nextTry = std::chrono::steady_clock::now() + ReopenInterval;
        }
    }
}

void Feed(DeviceRecord *device) {
    std::vector<uint8_t> period(device->periodFrames);
    // Frames written to the output, and the end of the last of the block's
    // samples among them: of what the output still holds, the block's
    // samples are at most those before that end. (Silence fed while paused
    // or idle follows them, and is no part of the position.)
    uint64_t framesWritten = 0, blockEnd = 0;
    // Frames handed to the output since `paceStart`.
    auto paceStart = std::chrono::steady_clock::now();
    uint64_t paceFrames = 0;
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(device->lock);
            if (device->closing) return;
        }
        if (device->pcm == nullptr) {
            RunWithoutOutput(device, period);
            if (device->pcm == nullptr) return; // closed meanwhile
            paceStart = std::chrono::steady_clock::now();
            paceFrames = 0;
            continue;
        }
        const double ahead = static_cast<double>(paceFrames) / (StreamRate * FastestPace) -
                             std::chrono::duration<double>(std::chrono::steady_clock::now() - paceStart).count() -
                             BufferedMicroseconds * 2e-6;
        if (ahead > 0) {
            if (!SleepUnlessClosing(device, std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                std::chrono::duration<double>(ahead)))) {
                return;
            }
        }
        // Wait for room for a period; the wait is bounded so that close is
        // seen promptly and a stalled device is noticed. The time waited is
        // counted in the waits themselves, not on the clock, so that a
        // process stopped for a while (or starved) does not pass for a
        // stalled device when it runs again.
        int waited = 0; // milliseconds
        snd_pcm_sframes_t room = snd_pcm_avail_update(device->pcm);
        while (room >= 0 && static_cast<snd_pcm_uframes_t>(room) < period.size() && waited < StallMilliseconds) {
            // A stream waits for its start threshold, which a device with
            // long periods may set above what fits beside a partial period.
            if (snd_pcm_state(device->pcm) == SND_PCM_STATE_PREPARED) snd_pcm_start(device->pcm);
            const int ready = snd_pcm_wait(device->pcm, WaitMilliseconds);
            if (ready < 0) {
                room = ready;
                break;
            }
            {
                std::lock_guard<std::mutex> guard(device->lock);
                if (device->closing) return;
            }
            room = snd_pcm_avail_update(device->pcm);
            if (ready == 0) {
                waited += WaitMilliseconds;
            } else if (room >= 0 && static_cast<snd_pcm_uframes_t>(room) < period.size()) {
                // A wait that comes back early without room would spin.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                waited += 2;
            }
        }
        int error = room < 0 ? static_cast<int>(room) : 0;
        if (error == 0 && static_cast<snd_pcm_uframes_t>(room) < period.size()) error = -EIO; // stalled
        if (error == 0) {
            {
                std::lock_guard<std::mutex> guard(device->lock);
                if (const uint32_t taken = TakeSamples(device, period.data(), period.size())) {
                    blockEnd = framesWritten + taken;
                }
            }
            std::size_t written = 0;
            while (written < period.size()) {
                const snd_pcm_sframes_t done =
                    snd_pcm_writei(device->pcm, period.data() + written, period.size() - written);
                if (done == -EAGAIN) {
                    if (waited >= StallMilliseconds) {
                        error = -EIO; // stalled
                        break;
                    }
                    if (snd_pcm_wait(device->pcm, WaitMilliseconds) == 0) waited += WaitMilliseconds;
                    continue;
                }
                if (done < 0) {
                    error = static_cast<int>(done);
                    break;
                }
                written += static_cast<std::size_t>(done);
            }
            paceFrames += written;
            framesWritten += written;
            if (error == 0) {
                snd_pcm_sframes_t queued = 0;
                if (snd_pcm_delay(device->pcm, &queued) < 0 || queued < 0) queued = 0;
                const uint64_t queueStart = framesWritten - std::min<uint64_t>(static_cast<uint64_t>(queued), framesWritten);
                std::lock_guard<std::mutex> guard(device->lock);
                SetAnchor(device, blockEnd > queueStart ? blockEnd - queueStart : 0);
                continue;
            }
        }
        // An underrun or a suspend is mended where it happened; anything
        // else (the server went away) loses the output until it is back.
        paceStart = std::chrono::steady_clock::now();
        paceFrames = 0;
        if (error != -EIO && snd_pcm_recover(device->pcm, error, 1) == 0) continue;
        snd_pcm_close(device->pcm);
        device->pcm = nullptr;
    }
}

bool IsOpen(DeviceHandle handle) { return handle != nullptr && handle == OpenDevice; }

} // namespace

uint32_t DeviceCount() {
    if (OpenDevice != nullptr) return 1;
    snd_pcm_uframes_t frames = 0;
    snd_pcm_t *pcm = OpenStream(&frames);
    if (pcm == nullptr) return 0;
    snd_pcm_close(pcm);
    return 1;
}

uint32_t DeviceOpen(DeviceHandle *handle, const WaveFormat *format) {
    if (format == nullptr || format->wFormatTag != FormatPcm || format->nChannels != 1 ||
        format->nSamplesPerSec != StreamRate || format->wBitsPerSample != 8) {
        return DeviceError;
    }
    if (OpenDevice != nullptr) return DeviceError; // one stream at a time
    DeviceRecord *device = new (std::nothrow) DeviceRecord;
    if (device == nullptr) return DeviceError;
    device->pcm = OpenStream(&device->periodFrames);
    if (device->pcm == nullptr) {
        delete device;
        return DeviceError;
    }
    try {
        device->thread = std::thread(Feed, device);
    } catch (...) {
        snd_pcm_close(device->pcm);
        delete device;
        return DeviceError;
    }
    OpenDevice = device;
    *handle = device;
    return DeviceOk;
}

void DeviceReset(DeviceHandle handle) {
    if (!IsOpen(handle)) return;
    std::lock_guard<std::mutex> guard(handle->lock);
    GiveBackBlock(handle);
    handle->readPosition = handle->passes = 0;
    handle->count = handle->anchorPlayed = handle->reported = 0;
    handle->anchorTime = std::chrono::steady_clock::now();
}

void DevicePrepare(DeviceHandle handle, WaveHeader *header, uint32_t) {
    if (IsOpen(handle) && header != nullptr) header->dwFlags |= HeaderPrepared;
}

void DeviceWrite(DeviceHandle handle, WaveHeader *header, uint32_t) {
    if (!IsOpen(handle) || header == nullptr || header->lpData == nullptr || header->dwBufferLength == 0) return;
    std::lock_guard<std::mutex> guard(handle->lock);
    GiveBackBlock(handle);
    header->dwFlags = (header->dwFlags & ~HeaderDone) | HeaderInQueue;
    handle->block = header;
    handle->blockData = reinterpret_cast<const uint8_t *>(header->lpData);
    handle->blockLength = header->dwBufferLength;
    handle->blockPasses = PassesOf(header);
    handle->readPosition = handle->passes = 0;
    handle->blockFinished = handle->blockPasses == 0;
}

uint32_t DeviceUnprepare(DeviceHandle handle, WaveHeader *header, uint32_t) {
    if (!IsOpen(handle) || header == nullptr) return DeviceError;
    std::lock_guard<std::mutex> guard(handle->lock);
    GiveBackFinishedBlock(handle);
    if (header == handle->block) return DeviceStillPlaying;
    header->dwFlags &= ~HeaderPrepared;
    return DeviceOk;
}

void DevicePause(DeviceHandle handle) {
    if (!IsOpen(handle)) return;
    std::lock_guard<std::mutex> guard(handle->lock);
    handle->paused = true;
}

void DeviceRestart(DeviceHandle handle) {
    if (!IsOpen(handle)) return;
    std::lock_guard<std::mutex> guard(handle->lock);
    handle->paused = false;
}

void DeviceGetPosition(DeviceHandle handle, PositionQuery *query, uint32_t) {
    if (!IsOpen(handle) || query == nullptr) return;
    query->wType = TimeSamples;
    std::lock_guard<std::mutex> guard(handle->lock);
    query->u.sample = PlayedSoFar(handle);
}

void DeviceClose(DeviceHandle handle) {
    if (!IsOpen(handle)) return;
    {
        std::lock_guard<std::mutex> guard(handle->lock);
        handle->closing = true;
        GiveBackBlock(handle);
    }
    handle->wake.notify_all();
    handle->thread.join();
    if (handle->pcm != nullptr) {
        snd_pcm_drop(handle->pcm);
        snd_pcm_close(handle->pcm);
    }
    OpenDevice = nullptr;
    delete handle;
}

} // namespace zflit
