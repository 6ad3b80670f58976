/* xm2wav: renders an XM module to a WAV file (48 kHz, 16-bit stereo), the
 * song played once to its end, with the xmdeck library.
 * Build: cc xm2wav.c $(pkg-config --cflags --libs xmdeck) -o xm2wav */
#include <stdint.h>
#include <stdio.h>
#include <xmdeck.h>

static void PutWord(unsigned char* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        at[i] = (unsigned char)(value >> (8 * i));
}

/* The 44-byte header of a PCM WAV file of dataBytes bytes of samples. */
static void WriteHeader(FILE* out, uint32_t dataBytes) {
    unsigned char h[44] = "RIFF....WAVEfmt ";
    PutWord(h + 4, 36 + dataBytes, 4);
    PutWord(h + 16, 16, 4);
    PutWord(h + 20, 1, 2); /* PCM */
    PutWord(h + 22, 2, 2);
    PutWord(h + 24, XMDECK_FRAMES_PER_SECOND, 4);
    PutWord(h + 28, XMDECK_FRAMES_PER_SECOND * 4, 4);
    PutWord(h + 32, 4, 2);
    PutWord(h + 34, 16, 2);
    h[36] = 'd', h[37] = 'a', h[38] = 't', h[39] = 'a';
    PutWord(h + 40, dataBytes, 4);
    fseek(out, 0, SEEK_SET);
    fwrite(h, 1, sizeof h, out);
}

int main(int argc, char** argv) {
    if (argc != 3) return fprintf(stderr, "usage: xm2wav MODULE.xm OUT.wav\n"), 2;
    XmdeckPlayer* player = XmdeckCreatePlayer();
    XmdeckResult result =
        player ? XmdeckLoadFile(player, argv[1], XmdeckPlayToEnd) : XmdeckErrorOutOfMemory;
    if (result != XmdeckOk)
        return fprintf(stderr, "xm2wav: %s: %s\n", argv[1], XmdeckResultMessage(result)), 1;
    FILE* out = fopen(argv[2], "wb");
    if (!out) return perror(argv[2]), 1;
    WriteHeader(out, 0);
    static int16_t frames[2 * 4096];
    uint32_t written, dataBytes = 0;
    /* Samples are written in the machine's byte order: WAV wants little-endian. */
    while (XmdeckRender(player, frames, 4096, &written) == XmdeckOk && written > 0) {
        fwrite(frames, 4, written, out);
        dataBytes += written * 4;
    }
    WriteHeader(out, dataBytes);
    XmdeckDestroyPlayer(player);
    if (ferror(out) | fclose(out)) return perror(argv[2]), 1;
    return 0;
}
