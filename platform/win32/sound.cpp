// The sound device on Win32: waveOut with one looping header. The player's
// buffer is prepared once and written once with WHDR_BEGINLOOP |
// WHDR_ENDLOOP and an endless loop count; from then on only the play cursor
// is asked for (waveOutGetPosition in bytes), with no callbacks and no
// further writes. waveOut reads the buffer where it lies, so nothing is
// pulled through common/sound.cpp: this file's table is the system's device.
//
// When no waveOut device opens (MMSYSERR_BADDEVICEID on a machine without a
// sound server) the silent stand-in of common/sound.cpp plays instead, so the
// show still runs in step with its music.
#include <windows.h>
#include <mmsystem.h>

#include <new>

#include "platform/common/backend.h"
#include "platform/sound.h"

namespace {

// What this table's handles point at; the interface's SoundDevice is the
// common file's record, which the silent stand-in uses.
struct WaveOutDevice {
    HWAVEOUT waveOut;    // null: the silent stand-in plays
    SoundDevice* silent; // the stand-in, when waveOut is null
    WAVEHDR header;
    bool written;
};

const SoundBackend* Pulled = nullptr;

WaveOutDevice* Of(SoundDevice* device) {
    return reinterpret_cast<WaveOutDevice*>(device);
}

SoundDevice* OpenWaveOutDevice(const SoundFormat* format) {
    if (!format || format->channels == 0 || format->framesPerSecond == 0 ||
        format->bitsPerSample != 16 || format->blockAlign != format->channels * 2 ||
        format->bytesPerSecond != format->framesPerSecond * format->blockAlign)
        return nullptr;
    WaveOutDevice* device = new (std::nothrow) WaveOutDevice();
    if (!device) return nullptr;

    WAVEFORMATEX wave = {};
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = format->channels;
    wave.nSamplesPerSec = format->framesPerSecond;
    wave.nAvgBytesPerSec = format->bytesPerSecond;
    wave.nBlockAlign = format->blockAlign;
    wave.wBitsPerSample = format->bitsPerSample;
    wave.cbSize = 0;
    HWAVEOUT waveOut = nullptr;
    if (waveOutOpen(&waveOut, WAVE_MAPPER, &wave, 0, 0, CALLBACK_NULL) == MMSYSERR_NOERROR) {
        device->waveOut = waveOut;
    } else {
        device->silent = Pulled->open(format);
        if (!device->silent) {
            delete device;
            return nullptr;
        }
    }
    return reinterpret_cast<SoundDevice*>(device);
}

int PlayWaveOut(SoundDevice* handle, const void* data, uint32_t length, int looping) {
    WaveOutDevice* device = Of(handle);
    if (!device->waveOut) return Pulled->play(device->silent, data, length, looping);
    if (device->written) return 0;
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

int WaveOutPosition(SoundDevice* handle, uint32_t* bytesPlayed) {
    WaveOutDevice* device = Of(handle);
    if (!device->waveOut) return Pulled->position(device->silent, bytesPlayed);
    if (!device->written) {
        *bytesPlayed = 0;
        return 1;
    }
    MMTIME time = {};
    time.wType = TIME_BYTES;
    // A failing query leaves the last cursor in place; the caller waits.
    if (waveOutGetPosition(device->waveOut, &time, sizeof time) == MMSYSERR_NOERROR &&
        time.wType == TIME_BYTES)
        *bytesPlayed = time.u.cb;
    return 1;
}

void ResetWaveOut(SoundDevice* handle) {
    WaveOutDevice* device = Of(handle);
    if (!device->waveOut) {
        Pulled->reset(device->silent);
        return;
    }
    if (device->written) {
        // Once waveOutReset has returned the device has given the header back
        // and reads the buffer no more.
        waveOutReset(device->waveOut);
        waveOutUnprepareHeader(device->waveOut, &device->header, sizeof device->header);
        device->written = false;
    }
}

void CloseWaveOut(SoundDevice* handle) {
    WaveOutDevice* device = Of(handle);
    if (device->waveOut)
        waveOutClose(device->waveOut);
    else
        Pulled->close(device->silent);
    delete device;
}

int IsWaveOutSilent(SoundDevice* handle) {
    return Of(handle)->waveOut == nullptr;
}

const SoundBackend WaveOutBackend = {
    OpenWaveOutDevice, PlayWaveOut, WaveOutPosition, ResetWaveOut, CloseWaveOut, IsWaveOutSilent,
};

} // namespace

const SoundBackend* InPlaceSoundBackend(const SoundBackend* pulled) {
    Pulled = pulled;
    return &WaveOutBackend;
}

// No output is pulled on this system: the common device opened through
// Pulled is always the silent stand-in.
SoundOutput* OpenSoundOutput(const SoundFormat*, SoundDevice*) {
    return nullptr;
}
void LockSoundOutput(SoundOutput*) {}
void UnlockSoundOutput(SoundOutput*) {}
void ResumeSoundOutput(SoundOutput*) {}
void PauseSoundOutput(SoundOutput*) {}
void CloseSoundOutput(SoundOutput*) {}
