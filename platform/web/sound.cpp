// Web Audio output of the sound device (common/sound.cpp keeps the buffer and
// the cursor). A script processor node asks for audio on the page's main
// thread as the audio clock uses it up, one stretch of 2048 frames (43 ms)
// at a time; each request is handed to the device, so the play cursor moves
// with what the audio clock has taken. The node asks for the next stretch
// while it plays the last one, so a frame may take up to a stretch's time
// before the sound breaks up: twice the SDL output's 1024 frames, for a
// software renderer's slow frames, and still three stretches to a row of the
// song.
//
// The requests come between the main thread's tasks, never while the program
// runs on it: the device's calls, all made from that thread, are never
// overlapped by a pull, and pausing is a flag the next request reads.
#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/common/backend.h"

struct SoundOutput {
    SoundDevice* device;
    int node;         // the page's handle of the script processor node, from 1
    uint8_t* stretch; // one request's 16-bit frames
    uint32_t stretchBytes;
    uint32_t blockAlign;
    bool pulling;
};

namespace {

constexpr int FramesPerRequest = 2048;

} // namespace

// Fills the output's stretch with `frames` frames for the page: what the
// device plays next while pulling, silence while paused.
extern "C" EMSCRIPTEN_KEEPALIVE uint8_t* PullWebAudioFrames(SoundOutput* output, uint32_t frames) {
    uint32_t bytes = frames * output->blockAlign;
    if (bytes > output->stretchBytes) bytes = output->stretchBytes;
    if (output->pulling)
        PullSoundBytes(output->device, output->stretch, bytes);
    else
        std::memset(output->stretch, 0, bytes);
    return output->stretch;
}

// The page may have made its audio context already, inside the click that
// started the show (a context made later stays suspended until the next
// gesture); otherwise one is made here at the rate asked for. 0 when the
// browser has no Web Audio or no context at that rate can be had.
EM_JS(int, OpenWebAudioNode, (SoundOutput * output, int rate, int channels, int frames), {
    var Context = globalThis.AudioContext || globalThis.webkitAudioContext;
    if (!Context) return 0;
    var context = Module["audioContext"];
    if (!context || context.sampleRate != rate) {
        try {
            context = new Context({sampleRate : rate});
        } catch (e) {
            return 0;
        }
        Module["audioContext"] = context;
    }
    var node = context.createScriptProcessor(frames, 0, channels);
    node.onaudioprocess = function(event) {
        var out = event.outputBuffer;
        var count = out.length;
        var at = Module["_PullWebAudioFrames"](output, count) >> 1;
        var samples = HEAP16;
        for (var c = 0; c < channels; c++) {
            var data = out.getChannelData(c);
            for (var i = 0, j = at + c; i < count; i++, j += channels)
                data[i] = samples[j] / 32768;
        }
    };
    node.connect(context.destination);
    if (context.state == "suspended") context.resume().catch(function(){});
    var nodes = Module["soundNodes"] || (Module["soundNodes"] = [null]);
    nodes.push(node);
    return nodes.length - 1;
});

EM_JS(void, CloseWebAudioNode, (int handle), {
    var nodes = Module["soundNodes"];
    var node = nodes && nodes[handle];
    if (!node) return;
    node.onaudioprocess = null;
    node.disconnect();
    nodes[handle] = null;
});

SoundOutput* OpenSoundOutput(const SoundFormat* format, SoundDevice* device) {
    SoundOutput* output = new (std::nothrow) SoundOutput();
    if (!output) return nullptr;
    output->device = device;
    output->blockAlign = format->blockAlign;
    output->stretchBytes = FramesPerRequest * format->blockAlign;
    output->stretch = static_cast<uint8_t*>(std::calloc(1, output->stretchBytes));
    output->pulling = false;
    output->node = output->stretch ? OpenWebAudioNode(output, int(format->framesPerSecond),
                                                      int(format->channels), FramesPerRequest)
                                   : 0;
    if (!output->node) {
        std::free(output->stretch);
        delete output;
        return nullptr;
    }
    return output;
}

void LockSoundOutput(SoundOutput*) {}
void UnlockSoundOutput(SoundOutput*) {}

void ResumeSoundOutput(SoundOutput* output) {
    output->pulling = true;
}

void PauseSoundOutput(SoundOutput* output) {
    output->pulling = false;
}

void CloseSoundOutput(SoundOutput* output) {
    CloseWebAudioNode(output->node);
    std::free(output->stretch);
    delete output;
}
