// The clipboard of the browser. A page may write it only while it answers a
// user's gesture: the show is started by a click, and its start-up, which
// puts the text here, runs inside that click before the first frame. The
// write finishes later; its failure (no permission, no gesture) is told on
// the page's console and changes nothing for the show.
#include "platform/clipboard.h"

#include <emscripten.h>

#include <string>

void PrepareClipboard() {}

EM_JS(int, WriteClipboardText, (const char* text), {
    var clipboard = globalThis.navigator && navigator.clipboard;
    if (!clipboard || !clipboard.writeText) return 0;
    var written = UTF8ToString(text);
    clipboard.writeText(written).then(
        function() { Module["clipboardText"] = written; },
        function(e) { console.warn("alefest: the clipboard was not written: " + e); });
    return 1;
});

bool PutTextOnClipboard(const char* text, size_t size) {
    if (!text) return false;
    // The text is 8-bit (Latin-1); the page's strings are Unicode.
    std::string utf8;
    for (size_t i = 0; i < size && text[i]; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            utf8 += char(c);
        } else {
            utf8 += char(0xC0 | (c >> 6));
            utf8 += char(0x80 | (c & 0x3F));
        }
    }
    return WriteClipboardText(utf8.c_str()) != 0;
}
