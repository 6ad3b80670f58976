/* xmdeck: a player of Extended Module (XM) music, as a library.
 *
 * A player is an opaque handle (XmdeckPlayer) that owns everything one song
 * needs: the loaded module, where the song stands, the mixer's state, the
 * output buffer and the position it publishes. Players share nothing, so a
 * program may keep several and use them at once from different threads: one
 * playing through the sound device while another renders a file, say.
 *
 * Audio is always 48,000 frames a second of signed 16-bit stereo, each frame
 * left then right, in the machine's byte order.
 *
 * A module plays one of two ways: the way the tracker the format comes from
 * plays it, as established players of the format do (the default), or the
 * way the alefest demo plays its own music (XmdeckDemoWay).
 *
 * Every call that can fail returns an XmdeckResult: XmdeckOk, or a code that
 * XmdeckResultMessage turns into one line of English. Nothing is printed.
 *
 * Threads: calls on one player must not overlap, except while the player
 * plays through the sound device (XmdeckStartOutput to XmdeckStopOutput):
 * then its own output thread mixes, and only XmdeckGetPosition,
 * XmdeckJumpToOrder, XmdeckSetPaused, XmdeckSetVolume, XmdeckOutputPlaying
 * and XmdeckStopOutput may be called (from the thread that started it); the
 * rest return XmdeckErrorBusy. None of those waits or locks, except
 * XmdeckStopOutput, which waits for the output thread to end.
 *
 * Sizes, counts and indices are fixed-width; strings are zero-terminated
 * 8-bit text; indices start at 0.
 */
#ifndef XMDECK_H
#define XMDECK_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && defined(XMDECK_SHARED)
#if defined(XMDECK_BUILDING)
#define XMDECK_API __declspec(dllexport)
#else
#define XMDECK_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define XMDECK_API __attribute__((visibility("default")))
#else
#define XMDECK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The version of this header; XmdeckVersion gives the library's, as
 * major x 10000 + minor x 100 + patch. A new minor version only adds. */
#define XMDECK_VERSION_MAJOR 1
#define XMDECK_VERSION_MINOR 0
#define XMDECK_VERSION_PATCH 0
XMDECK_API uint32_t XmdeckVersion(void);

/* Frames a second of all audio the library makes. */
#define XMDECK_FRAMES_PER_SECOND 48000

typedef struct XmdeckPlayer XmdeckPlayer;

/* Results. The loader's reasons for rejecting a module are the
 * XmdeckErrorModule... codes. */
typedef int32_t XmdeckResult;
enum {
    XmdeckOk = 0,
    /* XmdeckRender: the song has ended; nothing more was rendered. */
    XmdeckSongEnded = 1,
    /* A null player, buffer, file name or record to fill. */
    XmdeckErrorNullArgument = 2,
    /* Load flags other than the XmdeckLoadFlags. */
    XmdeckErrorUnknownFlags = 3,
    /* No module is loaded (or a song played through the sound device has
     * ended and taken its module with it). */
    XmdeckErrorNoModule = 4,
    /* The player plays through the sound device: the call has to wait for
     * XmdeckStopOutput. */
    XmdeckErrorBusy = 5,
    /* An order, pattern, instrument, sample or volume step beyond the
     * module's or the scale's. */
    XmdeckErrorOutOfRange = 6,
    /* Memory for the player or the module could not be had. */
    XmdeckErrorOutOfMemory = 7,
    /* The file cannot be opened or read. */
    XmdeckErrorCannotOpenFile = 8,
    /* A module of 4 GiB or more. */
    XmdeckErrorModuleTooLarge = 9,
    /* The loader's rejects: no patterns, or a song length of 0 or above 256; */
    XmdeckErrorModuleSongLength = 10,
    /* 0 channels or more than 64; */
    XmdeckErrorModuleChannels = 11,
    /* a pattern with data of 0 or more than 256 rows; */
    XmdeckErrorModulePatternRows = 12,
    /* an instrument with more than 16 samples or a sample header above 40
     * bytes; */
    XmdeckErrorModuleInstrument = 13,
    /* a sample of 4,194,304 (2^22) samples or more. */
    XmdeckErrorModuleSampleLength = 14,
    /* The sound device could not be opened or started. */
    XmdeckErrorSoundDevice = 15,
    /* XmdeckStartOutput on a song played once that ends within the first
     * buffer the device is given (about a third of a second): nothing
     * plays, and the module is gone. */
    XmdeckErrorSongTooShort = 16
};

/* One line of English for a result, without a final full stop; never null
 * (an unknown code has a line saying so). */
XMDECK_API const char* XmdeckResultMessage(XmdeckResult result);

/* A new player with nothing loaded, or null when memory is short. */
XMDECK_API XmdeckPlayer* XmdeckCreatePlayer(void);

/* Stops the player's output, unloads its module and frees the player. A null
 * player is ignored. */
XMDECK_API void XmdeckDestroyPlayer(XmdeckPlayer* player);

/* The most memory a module may take once loaded, in bytes (its samples take
 * about twice their size in the file when 8-bit); a module that needs more
 * is refused with XmdeckErrorOutOfMemory. 0, the default, sets no limit.
 * Applies from the next load. */
XMDECK_API XmdeckResult XmdeckSetMemoryLimit(XmdeckPlayer* player, uint64_t bytes);

/* Load flags. */
enum XmdeckLoadFlags {
    /* Play the module the way the alefest demo plays its own music rather
     * than the way its tracker plays it. */
    XmdeckDemoWay = 1,
    /* Play the song once, to where it ends: after its last row has played
     * out, or just before it comes back to a row it has already played (a
     * jump or a break back, which is how most songs loop; the rows a pattern
     * loop repeats do not count). Without it the song plays on for ever,
     * continuing at its restart position. Through the sound device a song
     * played once stops as its last row begins. */
    XmdeckPlayToEnd = 2
};

/* Loads a module from memory (size bytes; the memory is not needed once the
 * call returns) or from a file, with the XmdeckLoadFlags. Whatever the
 * player had loaded is unloaded first, also when the load fails. The song
 * starts at order 0, row 0, unpaused. */
XMDECK_API XmdeckResult XmdeckLoadMemory(XmdeckPlayer* player, const void* data, size_t size,
                                         uint32_t flags);
XMDECK_API XmdeckResult XmdeckLoadFile(XmdeckPlayer* player, const char* path, uint32_t flags);

/* Unloads the module; does nothing when none is loaded. */
XMDECK_API XmdeckResult XmdeckUnload(XmdeckPlayer* player);

/* Renders the next frames of the song into frames (frameCount stereo frames,
 * 2 x frameCount samples) and sets *framesWritten to how many it wrote:
 * frameCount, or fewer when the song played once ends within them (the
 * samples after those written may have been overwritten). Returns
 * XmdeckSongEnded, with *framesWritten 0, once the song has ended. Audio is
 * the same however the song is cut into calls. framesWritten may be null. */
XMDECK_API XmdeckResult XmdeckRender(XmdeckPlayer* player, int16_t* frames, uint32_t frameCount,
                                     uint32_t* framesWritten);

/* Where the song stands: rendering, at the end of the last 1024 frames the
 * player has mixed (every call of XmdeckRender ends on that or before it);
 * through the sound device, at the end of the 1024 frames being heard. */
typedef struct XmdeckPosition {
    uint32_t order;             /* index in the order table */
    uint32_t pattern;           /* the pattern that order plays */
    uint32_t row;               /* row in that pattern */
    uint32_t songLength;        /* orders in the song */
    uint32_t mixedMilliseconds; /* audio mixed since the load; through the
                                   device about 341 ms ahead of what is heard */
    uint16_t leftLevel;         /* mean absolute sample of those 1024 frames, */
    uint16_t rightLevel;        /* per side: 0 .. 32768 */
} XmdeckPosition;
XMDECK_API XmdeckResult XmdeckGetPosition(const XmdeckPlayer* player, XmdeckPosition* position);

/* Continues the song at row 0 of the given order from its next row. */
XMDECK_API XmdeckResult XmdeckJumpToOrder(XmdeckPlayer* player, uint32_t order);

/* Paused, the player mixes silence and the song stands still (a render goes
 * on giving silent frames). Kept until changed or the next load. */
XMDECK_API XmdeckResult XmdeckSetPaused(XmdeckPlayer* player, uint32_t paused);

/* Master volume in 26 steps of 2 dB: 25 (the default) is full volume, 0 is
 * 1/32768 of it (faint, not silent). Kept across loads. */
XMDECK_API XmdeckResult XmdeckSetVolume(XmdeckPlayer* player, uint32_t step);

/* Plays the loaded song from where it stands through the system's default
 * sound device, on a thread of the player's own, until XmdeckStopOutput; a
 * song played once (XmdeckPlayToEnd) stops by itself and unloads its
 * module. When no sound device can be had, a silent one takes the audio at
 * the real-time rate. */
XMDECK_API XmdeckResult XmdeckStartOutput(XmdeckPlayer* player);

/* Non-zero while the output plays; 0 once a song played once has ended by
 * itself (call XmdeckStopOutput then all the same) or when none was started. */
XMDECK_API uint32_t XmdeckOutputPlaying(const XmdeckPlayer* player);

/* Stops the output thread and closes the device. The module stays loaded,
 * where the output had mixed it to. */
XMDECK_API XmdeckResult XmdeckStopOutput(XmdeckPlayer* player);

/* What the loaded module holds. */
typedef struct XmdeckModuleInfo {
    char title[24];            /* its printable characters, zero-terminated */
    uint32_t channelCount;     /* 1..64 */
    uint32_t songLength;       /* orders played, 1..256 */
    uint32_t restartPosition;  /* where the song continues after its end */
    uint32_t patternCount;     /* patterns stored in the file */
    uint32_t patternSlotCount; /* patterns of the song: also the empty ones
                                  the order table names but the file lacks */
    uint32_t instrumentCount;
    uint32_t defaultSpeed; /* ticks per row */
    uint32_t defaultBpm;
    uint32_t linearFrequencies; /* 1: linear frequency table, 0: Amiga's */
    uint8_t orders[256];        /* pattern of each order; songLength of them */
    /* The effect commands the cells use: bit (e mod 8) of byte e / 8 for
     * effect number e (an arpeggio counts only with a parameter), and bit x
     * of extendedEffectsUsed for each sub-command Ex. */
    uint8_t effectsUsed[32];
    uint16_t extendedEffectsUsed;
} XmdeckModuleInfo;
XMDECK_API XmdeckResult XmdeckGetModuleInfo(const XmdeckPlayer* player, XmdeckModuleInfo* info);

typedef struct XmdeckPatternInfo {
    uint32_t rowCount;
    uint32_t hasData; /* 0: every row is empty */
    uint32_t inFile;  /* 0: the order table names it but the file lacks it */
} XmdeckPatternInfo;
XMDECK_API XmdeckResult XmdeckGetPatternInfo(const XmdeckPlayer* player, uint32_t pattern,
                                             XmdeckPatternInfo* info);

typedef struct XmdeckInstrumentInfo {
    uint32_t sampleCount; /* 0..16 */
    uint32_t volumeEnvelopeOn;
    uint32_t panningEnvelopeOn;
    uint32_t fadeout; /* volume lost per tick after a key-off, of 65536 */
} XmdeckInstrumentInfo;
XMDECK_API XmdeckResult XmdeckGetInstrumentInfo(const XmdeckPlayer* player, uint32_t instrument,
                                                XmdeckInstrumentInfo* info);

/* Loop types. */
enum { XmdeckNoLoop = 0, XmdeckForwardLoop = 1, XmdeckPingPongLoop = 2 };

typedef struct XmdeckSampleInfo {
    uint32_t length;      /* in samples */
    uint32_t loopStart;   /* in samples */
    uint32_t loopLength;  /* in samples; the whole sample without a loop */
    uint32_t loopType;    /* XmdeckNoLoop, XmdeckForwardLoop, XmdeckPingPongLoop */
    uint32_t is16Bit;     /* the file's data was 16-bit, else 8-bit */
    uint32_t deltaPacked; /* the file's data was 4-bit delta packed */
    uint32_t volume;      /* 0..64 */
    uint32_t panning;     /* 0..255, 128 the centre */
    int32_t finetune;     /* -128..127 */
    int32_t relativeNote; /* -128..127 */
} XmdeckSampleInfo;
XMDECK_API XmdeckResult XmdeckGetSampleInfo(const XmdeckPlayer* player, uint32_t instrument,
                                            uint32_t sample, XmdeckSampleInfo* info);

/* The name and the letter of an effect number as trackers show them
 * ("volume slide" and 'A' for 10). The name is null for the numbers the
 * player ignores, the letter '?' above 35. */
XMDECK_API const char* XmdeckEffectName(uint32_t effect);
XMDECK_API char XmdeckEffectLetter(uint32_t effect);

#ifdef __cplusplus
}
#endif

#endif
