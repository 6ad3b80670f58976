// The sound device on Win32: waveOut with one looping header. The buffer is
// prepared once and written once with WHDR_BEGINLOOP | WHDR_ENDLOOP and an
// endless loop count; from then on only the play cursor is asked for
// (waveOutGetPosition in bytes), with no callbacks and no further writes.
//
// When no waveOut device opens (a machine without a sound server) the
// silent device stands in, so the show still runs in step with its music.
#include "platform/sound.h"

#include <windows.h>
#include <mmsystem.h>

#include <new>

struct SoundDevice {
    HWAVEOUT waveOut; // null: the silent stand-in
    WAVEHDR header;
    bool written;
    // Silent stand-in.
    uint32_t bytesPerSecond;
    uint32_t blockAlign;
    uint32_t length;
    int looping;
    LARGE_INTEGER started;
};

namespace {

bool UsableFormat(const SoundFormat* format) {
    return format && format->channels != 0 && format->framesPerSecond != 0 &&
           format->bitsPerSample == 16 && format->blockAlign == format->channels * 2 &&
           format->bytesPerSecond == format->framesPerSecond * format->blockAlign;
}

SoundDevice* OpenWaveOutDevice(const SoundFormat* format) {
    if (!UsableFormat(format)) return nullptr;
    SoundDevice* device = new (std::nothrow) SoundDevice();
    if (!device) return nullptr;
    device->bytesPerSecond = format->bytesPerSecond;
    device->blockAlign = format->blockAlign;

    WAVEFORMATEX wave = {};
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = format->channels;
    wave.nSamplesPerSec = format->framesPerSecond;
    wave.nAvgBytesPerSec = format->bytesPerSecond;
    wave.nBlockAlign = format->blockAlign;
    wave.wBitsPerSample = format->bitsPerSample;
    wave.cbSize = 0;
    HWAVEOUT waveOut = nullptr;
    if (waveOutOpen(&waveOut, WAVE_MAPPER, &wave, 0, 0, CALLBACK_NULL) == MMSYSERR_NOERROR)
        device->waveOut = waveOut;
    // Otherwise (MMSYSERR_BADDEVICEID without a device) the device stays silent.
    return device;
}

int PlayWaveOut(SoundDevice* device, const void* data, uint32_t length, int looping) {
    if (device->written) return 0;
    if (!device->waveOut) {
        device->length = length;
        device->looping = looping;
        QueryPerformanceCounter(&device->started);
        device->written = true;
        return 1;
    }
    WAVEHDR& header = device->header;
    header = {};
    header.lpData = static_cast<LPSTR>(const_cast<void*>(data));
    header.dwBufferLength = length;
    if (looping) {
        header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
        header.dwLoops = 0xFFFFFFFF;
    }
    if (waveOutPrepareHeader(device->waveOut, &header, sizeof header) != MMSYSERR_NOERROR) return 0;
    if (waveOutWrite(device->waveOut, &header, sizeof header) != MMSYSERR_NOERROR) {
        waveOutUnprepareHeader(device->waveOut, &header, sizeof header);
        return 0;
    }
    device->written = true;
    return 1;
}

int WaveOutPosition(SoundDevice* device, uint32_t* bytesPlayed) {
    if (!device->written) {
        *bytesPlayed = 0;
        return 1;
    }
    if (device->waveOut) {
        MMTIME time = {};
        time.wType = TIME_BYTES;
        // A failing query leaves the last cursor in place; the caller waits.
        if (waveOutGetPosition(device->waveOut, &time, sizeof time) != MMSYSERR_NOERROR ||
            time.wType != TIME_BYTES)
            return 1;
        *bytesPlayed = time.u.cb;
        return 1;
    }
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    uint64_t ticks = static_cast<uint64_t>(now.QuadPart - device->started.QuadPart);
    uint64_t seconds = ticks / static_cast<uint64_t>(frequency.QuadPart);
    uint64_t rest = ticks % static_cast<uint64_t>(frequency.QuadPart);
    uint64_t bytes = seconds * device->bytesPerSecond +
                     rest * device->bytesPerSecond / static_cast<uint64_t>(frequency.QuadPart);
    bytes -= bytes % device->blockAlign;
    if (!device->looping && bytes > device->length) bytes = device->length;
    *bytesPlayed = static_cast<uint32_t>(bytes);
    return 1;
}

void ResetWaveOut(SoundDevice* device) {
    if (device->waveOut && device->written) {
        // Once waveOutReset returns the device has given the header back and
        // reads the buffer no more.
        waveOutReset(device->waveOut);
        waveOutUnprepareHeader(device->waveOut, &device->header, sizeof device->header);
    }
    device->written = false;
}

void CloseWaveOut(SoundDevice* device) {
    if (device->waveOut) waveOutClose(device->waveOut);
    delete device;
}

int IsWaveOutSilent(SoundDevice* device) {
    return device->waveOut == nullptr;
}

const SoundBackend WaveOutBackend = {
    OpenWaveOutDevice, PlayWaveOut, WaveOutPosition, ResetWaveOut, CloseWaveOut, IsWaveOutSilent,
};

const SoundBackend* CurrentSoundBackend = &WaveOutBackend;

} // namespace

void UseSoundBackend(const SoundBackend* backend) {
    CurrentSoundBackend = backend ? backend : &WaveOutBackend;
}

const SoundBackend* SystemSoundBackend() {
    return &WaveOutBackend;
}

SoundDevice* OpenSoundDevice(const SoundFormat* format) {
    return CurrentSoundBackend->open(format);
}

int PrepareSoundBuffer(SoundDevice* device, SoundBuffer* buffer) {
    if (!device || !buffer || !buffer->data || buffer->length == 0) return 0;
    buffer->prepared = 1;
    return 1;
}

int PlaySoundBuffer(SoundDevice* device, SoundBuffer* buffer) {
    if (!device || !buffer || !buffer->prepared || !buffer->data || buffer->length == 0) return 0;
    return CurrentSoundBackend->play(device, buffer->data, buffer->length, buffer->looping);
}

int GetSoundPosition(SoundDevice* device, uint32_t* bytesPlayed) {
    if (!device || !bytesPlayed) return 0;
    return CurrentSoundBackend->position(device, bytesPlayed);
}

void ResetSoundDevice(SoundDevice* device) {
    if (device) CurrentSoundBackend->reset(device);
}

int UnprepareSoundBuffer(SoundDevice* device, SoundBuffer* buffer) {
    if (!device || !buffer) return 0;
    buffer->prepared = 0;
    return 1;
}

void CloseSoundDevice(SoundDevice* device) {
    if (!device) return;
    CurrentSoundBackend->reset(device);
    CurrentSoundBackend->close(device);
}

int IsSilentSoundDevice(SoundDevice* device) {
    return device ? CurrentSoundBackend->silent(device) : 0;
}
