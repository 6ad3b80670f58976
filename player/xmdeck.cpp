// The library's outside: the C interface of xmdeck.h over the player's
// records. A handle is one Player and what rendering in pieces of any length
// needs on top of it: the block mixed last and how much of it has been
// handed out.
#include "player/xmdeck.h"

#include <cstring>
#include <new>

#include "platform/file.h"
#include "player/effect_numbers.h"
#include "player/flags.h"
#include "player/offline.h"
#include "player/output.h"
#include "player/playback.h"

// Frames from pendingOffset up to pendingFrames are still owed to the caller; when the two are
// equal nothing is waiting. Both count stereo frames, so an index into pending is twice the frame
// number.
struct XmdeckPlayer {
    Player player;
    // The block mixed last, and the frames of it not yet handed out.
    alignas(16) OutputBlock pending;
    uint32_t pendingFrames;
    uint32_t pendingOffset;
    // Between XmdeckStartOutput and XmdeckStopOutput.
    bool outputStarted;
    // Set once XmdeckRender has met the end, apart from the song's own songEnded. It stays set
    // until ForgetRendering, so later renders report the end without mixing again.
    bool songEnded;
};

namespace {

// A new public load flag has to be added here too, or both load functions refuse it as unknown.
constexpr uint32_t KnownLoadFlags = XmdeckDemoWay | XmdeckPlayToEnd;

XmdeckResult LoadResult(LoadFailure failure) {
    switch (failure) {
    case LoadAccepted:
        return XmdeckOk;
    case LoadBadSongHeader:
        return XmdeckErrorModuleSongLength;
    case LoadBadChannelCount:
        return XmdeckErrorModuleChannels;
    case LoadBadPatternRows:
        return XmdeckErrorModulePatternRows;
    case LoadBadInstrument:
        return XmdeckErrorModuleInstrument;
    case LoadSampleTooLong:
        return XmdeckErrorModuleSampleLength;
    case LoadOutOfMemory:
        return XmdeckErrorOutOfMemory;
    }
    // A failure value outside the cases above is also reported as out of memory.
    return XmdeckErrorOutOfMemory;
}

// The module's heap stands for the module: it is also gone when a song that ended has been
// released, so this can turn false without an unload call.
bool Loaded(const XmdeckPlayer* h) {
    return h->player.heap != nullptr;
}

// What most calls check first: a player, idle, with a module.
XmdeckResult CheckIdleWithModule(const XmdeckPlayer* h) {
    // The order matters: while the output is started its thread may release the heap, so the busy
    // test comes before Loaded looks at it. Callers test the result as a condition, which needs
    // XmdeckOk to be 0.
    if (h == nullptr) return XmdeckErrorNullArgument;
    if (h->outputStarted) return XmdeckErrorBusy;
    if (!Loaded(h)) return XmdeckErrorNoModule;
    return XmdeckOk;
}

// Has to go with every unload, or the next render would first hand out frames left over from the
// old song, or report the old song's end for the new one.
void ForgetRendering(XmdeckPlayer* h) {
    h->pendingFrames = 0;
    h->pendingOffset = 0;
    h->songEnded = false;
}

// The old module is dropped before the new one is tried, so a failed load leaves the player
// without a module. Callers have already checked the arguments, the busy state and the flags.
XmdeckResult Load(XmdeckPlayer* h, const void* source, uintptr_t size, uint32_t playerFlags,
                  uint32_t flags) {
    UnloadPlayerModule(h->player);
    ForgetRendering(h);
    // The public flag asks for the demo's way while the player's flag asks for the tracker's, so
    // the sense is turned round: flags of 0 give TrackerFaithful, and XmdeckDemoWay leaves it out.
    uint32_t way = (flags & XmdeckDemoWay) ? 0 : TrackerFaithful;
    uint32_t end = (flags & XmdeckPlayToEnd) ? PlayToSongEnd : 0;
    LoadFailure failure = LoadAccepted;
    if (LoadPlayerModule(h->player, source, size, playerFlags | way | end, &failure))
        return XmdeckOk;
    return LoadResult(failure);
}

} // namespace

uint32_t XmdeckVersion(void) {
    // Version 1.2.3 would give 10203. Minor and patch must stay below 100 for the numbers to
    // compare in version order.
    return XMDECK_VERSION_MAJOR * 10000 + XMDECK_VERSION_MINOR * 100 + XMDECK_VERSION_PATCH;
}

// The texts are string literals, so the caller must not free them, and a code that is not listed
// still gets a text, not null.
const char* XmdeckResultMessage(XmdeckResult result) {
    switch (result) {
    case XmdeckOk:
        return "success";
    case XmdeckSongEnded:
        return "the song has ended";
    case XmdeckErrorNullArgument:
        return "a required argument is null";
    case XmdeckErrorUnknownFlags:
        return "unknown load flags";
    case XmdeckErrorNoModule:
        return "no module is loaded";
    case XmdeckErrorBusy:
        return "the player is playing through the sound device";
    case XmdeckErrorOutOfRange:
        return "the number is out of range";
    case XmdeckErrorOutOfMemory:
        return "out of memory";
    case XmdeckErrorCannotOpenFile:
        return "the file cannot be opened";
    case XmdeckErrorModuleTooLarge:
        return "the module is too large (4 GiB or more)";
    case XmdeckErrorModuleSongLength:
        return "not a module: no patterns, or a song length of 0 or above 256";
    case XmdeckErrorModuleChannels:
        return "not a module: 0 channels or more than 64";
    case XmdeckErrorModulePatternRows:
        return "not a module: a pattern of 0 or more than 256 rows";
    case XmdeckErrorModuleInstrument:
        return "not a module: an instrument with more than 16 samples or a sample header above 40 "
               "bytes";
    case XmdeckErrorModuleSampleLength:
        return "not a module: a sample of 2^22 samples or more";
    case XmdeckErrorSoundDevice:
        return "the sound device could not be started";
    case XmdeckErrorSongTooShort:
        return "the song ends within the first third of a second, before the sound device starts";
    }
    return "unknown result code";
}

XmdeckPlayer* XmdeckCreatePlayer(void) {
    // Value-initialised: every field not set by a member initialiser is zero,
    // as for the demo's static player.
    XmdeckPlayer* h = new (std::nothrow) XmdeckPlayer();
    if (h == nullptr) return nullptr;
    // 25 is the highest step XmdeckSetVolume accepts, so a new player starts at the top of the
    // range.
    SetPlayerVolume(h->player, 25);
    return h;
}

void XmdeckDestroyPlayer(XmdeckPlayer* player) {
    if (player == nullptr) return;
    // The player is stopped before its memory goes, because the output thread works on this same
    // record. There is no busy test, so a handle can be destroyed while it plays.
    StopPlayer(player->player);
    delete player;
}

XmdeckResult XmdeckSetMemoryLimit(XmdeckPlayer* player, uint64_t bytes) {
    if (player == nullptr) return XmdeckErrorNullArgument;
    // Where size_t has 32 bits a larger limit would lose its upper half, and exactly 4 GiB would
    // turn into 0; it is held at SIZE_MAX instead.
    player->player.heapLimit = bytes > SIZE_MAX ? SIZE_MAX : size_t(bytes);
    return XmdeckOk;
}

XmdeckResult XmdeckLoadMemory(XmdeckPlayer* player, const void* data, size_t size, uint32_t flags) {
    if (player == nullptr || data == nullptr) return XmdeckErrorNullArgument;
    if (player->outputStarted) return XmdeckErrorBusy;
    if (flags & ~KnownLoadFlags) return XmdeckErrorUnknownFlags;
    // The module reader counts in 32 bits, so 0xFFFFFFFF bytes is the largest image that fits.
    // Unlike the refusals above, this one counts as a failed load and drops the module held
    // before.
    if (size > 0xFFFFFFFFu) {
        UnloadPlayerModule(player->player);
        ForgetRendering(player);
        return XmdeckErrorModuleTooLarge;
    }
    return Load(player, data, size, SourceMemory, flags);
}

XmdeckResult XmdeckLoadFile(XmdeckPlayer* player, const char* path, uint32_t flags) {
    if (player == nullptr || path == nullptr) return XmdeckErrorNullArgument;
    if (player->outputStarted) return XmdeckErrorBusy;
    if (flags & ~KnownLoadFlags) return XmdeckErrorUnknownFlags;
    // Dropped before the file is tried, so a path that cannot be opened also leaves the player
    // empty, as other failed loads do.
    UnloadPlayerModule(player->player);
    ForgetRendering(player);
    // The player's file source reads a file that cannot be opened as an
    // empty one, which the loader would take for a bad header.
    InputFile* file = OpenInputFile(path);
    if (file == nullptr) return XmdeckErrorCannotOpenFile;
    // This open was only a test; the load is given the path, not this handle.
    CloseInputFile(file);
    return Load(player, path, 0, SourceFile, flags);
}

XmdeckResult XmdeckUnload(XmdeckPlayer* player) {
    if (player == nullptr) return XmdeckErrorNullArgument;
    if (player->outputStarted) return XmdeckErrorBusy;
    UnloadPlayerModule(player->player);
    ForgetRendering(player);
    return XmdeckOk;
}

// Hands out waiting frames first, then mixes block by block until the request is filled or the
// song ends. A request of two and a half blocks mixes two into the caller's buffer and a third
// into pending, copies half of that, and leaves the other half for the next call.
XmdeckResult XmdeckRender(XmdeckPlayer* player, int16_t* frames, uint32_t frameCount,
                          uint32_t* framesWritten) {
    // Cleared before the checks, so a call that fails also reports 0 frames.
    if (framesWritten) *framesWritten = 0;
    if (player == nullptr || frames == nullptr) return XmdeckErrorNullArgument;
    if (player->outputStarted) return XmdeckErrorBusy;
    // Tested before the module, because the end of a song may have released it: the caller then
    // hears that the song ended, not that no module is loaded.
    if (player->songEnded) return XmdeckSongEnded;
    if (!Loaded(player) && player->pendingOffset == player->pendingFrames)
        return XmdeckErrorNoModule;

    uint32_t written = 0;
    while (written < frameCount) {
        if (player->pendingOffset < player->pendingFrames) {
            uint32_t n = player->pendingFrames - player->pendingOffset;
            if (n > frameCount - written) n = frameCount - written;
            std::memcpy(frames + 2 * written, player->pending + 2 * player->pendingOffset,
                        n * 2 * sizeof(int16_t));
            player->pendingOffset += n;
            written += n;
            continue;
        }
        // Whole blocks go straight to the caller; a block that does not fit
        // is kept for the next call.
        bool direct = frameCount - written >= BlockFrames;
        int16_t* target = direct ? frames + 2 * written : player->pending;
        if (!RenderPlayerBlock(player->player, target)) {
            player->songEnded = true;
            break;
        }
        uint32_t made = PlayerRenderedFrames(player->player);
        if (direct) {
            written += made;
            if (made < BlockFrames) {
                // The song ended within this block.
                player->songEnded = true;
                break;
            }
        } else {
            // A short last block is not marked as the end here: its frames must be handed out
            // first, and the next attempt to mix then fails and sets songEnded.
            player->pendingFrames = made;
            player->pendingOffset = 0;
        }
    }
    if (framesWritten) *framesWritten = written;
    // Frames written before the end still count as success; the end is reported by the next call.
    // Asking for 0 frames of a song that has not ended is no error.
    return written == 0 && frameCount != 0 ? XmdeckSongEnded : XmdeckOk;
}

XmdeckResult XmdeckGetPosition(const XmdeckPlayer* player, XmdeckPosition* position) {
    if (player == nullptr || position == nullptr) return XmdeckErrorNullArgument;
    const Player& p = player->player;
    // Through the device the output thread may release a one-time song at
    // any moment: only what lives outside the module's heap is read.
    if (!player->outputStarted && !Loaded(player)) return XmdeckErrorNoModule;
    // The output can stop by itself at the end of the song while outputStarted is still set; there
    // is no position to report then.
    if (player->outputStarted && !PlayerOutputRuns(p)) return XmdeckErrorNoModule;
    SongPosition at = UnpackSongPosition(GetPlayerPosition(p));
    uint32_t levels = GetPlayerLevels(p);
    position->order = at.order;
    // The mask keeps the index within the 256 orders a song can have.
    position->pattern = p.song.orderTable[at.order & 255];
    position->row = at.row;
    position->songLength = p.song.songLength;
    position->mixedMilliseconds = GetPlayerTime(p);
    // The left level is in the upper 16 bits: 0x12340056 gives 0x1234 on the left and 0x0056 on
    // the right.
    position->leftLevel = uint16_t(levels >> 16);
    position->rightLevel = uint16_t(levels & 0xFFFF);
    return XmdeckOk;
}

XmdeckResult XmdeckJumpToOrder(XmdeckPlayer* player, uint32_t order) {
    if (player == nullptr) return XmdeckErrorNullArgument;
    // The heap is looked at only while the output is not started, since otherwise its thread could
    // be releasing it.
    if (!player->outputStarted && !Loaded(player)) return XmdeckErrorNoModule;
    if (order >= player->player.song.songLength) return XmdeckErrorOutOfRange;
    // Frames already waiting in pending are still handed out before the new order is heard, and a
    // song that XmdeckRender has found ended stays ended.
    JumpPlayerToOrder(player->player, order);
    return XmdeckOk;
}

// Needs no module and is allowed during output. While paused, MixBlock makes full blocks of
// silence and the song's position and play time stand still.
XmdeckResult XmdeckSetPaused(XmdeckPlayer* player, uint32_t paused) {
    if (player == nullptr) return XmdeckErrorNullArgument;
    if (paused)
        PausePlayer(player->player);
    else
        ResumePlayer(player->player);
    return XmdeckOk;
}

XmdeckResult XmdeckSetVolume(XmdeckPlayer* player, uint32_t step) {
    if (player == nullptr) return XmdeckErrorNullArgument;
    if (step > 25) return XmdeckErrorOutOfRange;
    SetPlayerVolume(player->player, step);
    return XmdeckOk;
}

XmdeckResult XmdeckStartOutput(XmdeckPlayer* player) {
    if (XmdeckResult r = CheckIdleWithModule(player)) return r;
    // Through the device a song played once ends as its last row begins.
    SongState& song = player->player.song;
    // With playToEnd off, rows already played are no longer checked: a song that jumps back before
    // its last row goes on repeating through the device, where rendering would end it.
    if (song.playToEnd) {
        song.playToEnd = 0;
        song.playOnce = 1;
    }
    // Frames mixed for XmdeckRender but not yet fetched are dropped, so they cannot turn up after
    // the output has stopped.
    ForgetRendering(player);
    switch (StartPlayerOutput(player->player)) {
    case OutputStarted:
        // Set only on success, so after a failed start the handle is not busy and needs no
        // XmdeckStopOutput.
        player->outputStarted = true;
        return XmdeckOk;
    case OutputSongEnded:
        return XmdeckErrorSongTooShort;
    case OutputDeviceFailed:
        break;
    }
    return XmdeckErrorSoundDevice;
}

// Gives 0 once the song has ended by itself, yet the handle stays busy: XmdeckStopOutput must
// still be called before loading or rendering again.
uint32_t XmdeckOutputPlaying(const XmdeckPlayer* player) {
    return player != nullptr && player->outputStarted && PlayerOutputRuns(player->player) ? 1 : 0;
}

XmdeckResult XmdeckStopOutput(XmdeckPlayer* player) {
    if (player == nullptr) return XmdeckErrorNullArgument;
    StopPlayerOutput(player->player);
    // Cleared only after the stop has returned, so that the calls refused as busy are let in again
    // once the output has been told to end.
    player->outputStarted = false;
    return XmdeckOk;
}

XmdeckResult XmdeckGetModuleInfo(const XmdeckPlayer* player, XmdeckModuleInfo* info) {
    if (XmdeckResult r = CheckIdleWithModule(player)) return r;
    if (info == nullptr) return XmdeckErrorNullArgument;
    const SongState& song = player->player.song;
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->title, song.title, sizeof info->title);
    // A title that fills the whole field would have no terminator, so its last byte is given up
    // for one.
    info->title[sizeof info->title - 1] = 0;
    info->channelCount = song.channelCount;
    info->songLength = song.songLength;
    info->restartPosition = song.restartPosition;
    info->patternCount = song.patternCount;
    info->patternSlotCount = song.patternSlotCount;
    info->instrumentCount = song.instrumentCount;
    info->defaultSpeed = song.defaultTempo;
    info->defaultBpm = song.defaultBpm;
    info->linearFrequencies = song.frequencyFlags & 1;
    std::memcpy(info->orders, song.orderTable, sizeof info->orders);
    // Goes through every pattern slot, not the order list, so effects in patterns the song never
    // plays are counted too.
    for (uint32_t i = 0; i < song.patternSlotCount; ++i) {
        const PatternSlot& slot = song.patterns[i];
        if (!slot.cells) continue;
        for (size_t k = 0; k < size_t(slot.rowCount) * song.channelCount; ++k) {
            const PatternCell& cell = slot.cells[k];
            // Arpeggio with parameter 0 is how a cell without an effect looks, so counting it
            // would mark arpeggio as used in almost any module.
            if (cell.effect == EffectArpeggio && cell.parameter == 0) continue;
            // One bit for each effect number, eight to a byte: effect 14 sets bit 6 of byte 1. For
            // extended effects the upper half of the parameter is the command, so 0x93 sets bit 9.
            info->effectsUsed[cell.effect >> 3] |= uint8_t(1u << (cell.effect & 7));
            if (cell.effect == EffectExtended)
                info->extendedEffectsUsed |= uint16_t(1u << (cell.parameter >> 4));
        }
    }
    return XmdeckOk;
}

XmdeckResult XmdeckGetPatternInfo(const XmdeckPlayer* player, uint32_t pattern,
                                  XmdeckPatternInfo* info) {
    if (XmdeckResult r = CheckIdleWithModule(player)) return r;
    if (info == nullptr) return XmdeckErrorNullArgument;
    const SongState& song = player->player.song;
    // Numbers are slots, not orders, and may go past the file's own patterns: with patternCount 10
    // and 12 slots, 11 is answered with inFile 0 and 12 is refused.
    if (pattern >= song.patternSlotCount) return XmdeckErrorOutOfRange;
    info->rowCount = song.patterns[pattern].rowCount;
    info->hasData = song.patterns[pattern].cells != nullptr;
    info->inFile = pattern < song.patternCount;
    return XmdeckOk;
}

// Counts up to the first empty entry, so each index below the result has a sample; the limit is
// tested first, so a full table of 16 is not read past its end.
static uint32_t SampleCount(const InstrumentRecord& instrument) {
    uint32_t n = 0;
    while (n < 16 && instrument.samples[n])
        ++n;
    return n;
}

XmdeckResult XmdeckGetInstrumentInfo(const XmdeckPlayer* player, uint32_t instrument,
                                     XmdeckInstrumentInfo* info) {
    if (XmdeckResult r = CheckIdleWithModule(player)) return r;
    if (info == nullptr) return XmdeckErrorNullArgument;
    const SongState& song = player->player.song;
    // Instruments are counted from 0 here, so the last valid number is instrumentCount - 1.
    if (instrument >= song.instrumentCount) return XmdeckErrorOutOfRange;
    const InstrumentRecord& record = song.instruments[instrument];
    info->sampleCount = SampleCount(record);
    info->volumeEnvelopeOn = (record.volumeType & EnvelopeOn) ? 1 : 0;
    info->panningEnvelopeOn = (record.panningType & EnvelopeOn) ? 1 : 0;
    info->fadeout = record.fadeout;
    return XmdeckOk;
}

XmdeckResult XmdeckGetSampleInfo(const XmdeckPlayer* player, uint32_t instrument, uint32_t sample,
                                 XmdeckSampleInfo* info) {
    if (XmdeckResult r = CheckIdleWithModule(player)) return r;
    if (info == nullptr) return XmdeckErrorNullArgument;
    const SongState& song = player->player.song;
    if (instrument >= song.instrumentCount) return XmdeckErrorOutOfRange;
    const InstrumentRecord& record = song.instruments[instrument];
    // This is also what makes the pointer below non-null, as SampleCount stops at the first empty
    // entry.
    if (sample >= SampleCount(record)) return XmdeckErrorOutOfRange;
    const SampleRecord& s = *record.samples[sample];
    info->length = s.length;
    info->loopStart = s.loopStart;
    info->loopLength = s.loopLength;
    // Loop types other than the two known ones are reported as 0, so a caller need not handle odd
    // values from a file.
    info->loopType = s.loopType == ForwardLoop || s.loopType == PingPongLoop ? s.loopType : 0;
    info->is16Bit = s.is16Bit;
    info->deltaPacked = s.compression == 0xAD ? 1 : 0;
    info->volume = s.volume;
    info->panning = s.panning;
    info->finetune = s.finetune;
    info->relativeNote = s.relativeNote;
    return XmdeckOk;
}

const char* XmdeckEffectName(uint32_t effect) {
    // The range is tested before the cast, which would otherwise turn 256 into 0 and return the
    // name of effect 0.
    return effect < 256 ? EffectName(uint8_t(effect)) : nullptr;
}

char XmdeckEffectLetter(uint32_t effect) {
    return effect < 256 ? EffectLetter(uint8_t(effect)) : '?';
}
