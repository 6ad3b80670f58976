#pragma once
// The OpenGL rendering context on a window: choose a pixel format for the
// window's drawing surface, create a context on it, make it current, swap.
#include <cstdint>

#include "platform/window.h"

struct PlatformDeviceContext;
using DeviceContext = PlatformDeviceContext*;
struct PlatformRenderContext;
using RenderContext = PlatformRenderContext*;

// Pixel format flags and types: the values WGL gives them.
constexpr uint32_t PixelFormatDrawToWindow = 0x00000004;
constexpr uint32_t PixelFormatSupportOpenGL = 0x00000020;
constexpr uint32_t PixelFormatDoubleBuffer = 0x00000001;
constexpr uint8_t PixelTypeRgba = 0;
constexpr uint8_t LayerMainPlane = 0;

// What the program asks of the drawing surface; fields left 0 ask for nothing.
struct PixelFormatRequest {
    uint16_t size;    // 40, the size of WGL's pixel format record
    uint16_t version; // 1
    uint32_t flags;
    uint8_t pixelType;
    uint8_t colorBits;
    uint8_t alphaBits;
    uint8_t depthBits;
    uint8_t stencilBits;
    uint8_t accumBits;
    uint8_t auxBuffers;
    uint8_t layerType;
};

// The window's drawing surface; with a class that owns its device context
// every call for the same window hands back the same one.
DeviceContext GetDeviceContext(WindowHandle window);
void ReleaseDeviceContext(WindowHandle window, DeviceContext deviceContext);

// Index (from 1) of the surface's format that best meets the request; 0 when
// none does (a request for a format no window can draw).
int ChoosePixelFormatIndex(DeviceContext deviceContext, const PixelFormatRequest* request);
// Gives the surface that format. False for an index ChoosePixelFormatIndex never
// returns, or when the surface has a format already.
bool ApplyPixelFormat(DeviceContext deviceContext, int formatIndex,
                      const PixelFormatRequest* request);

// A compatibility-profile OpenGL context for the surface (nullptr on failure).
RenderContext CreateRenderContext(DeviceContext deviceContext);
// Makes the context current on the calling thread, swapping without waiting
// for the retrace; (nullptr, nullptr) makes none current.
bool MakeRenderContextCurrent(DeviceContext deviceContext, RenderContext renderContext);
void DeleteRenderContext(RenderContext renderContext);
// Shows the back buffer.
void SwapDeviceBuffers(DeviceContext deviceContext);

// Counts buffer swaps; a recorder or a test can observe or replace them.
using SwapHook = void (*)(DeviceContext deviceContext);
void SetSwapHook(SwapHook hook); // called instead of the real swap; nullptr restores it

// Surfaces made from now on keep an alpha channel beside their colours, one
// the show neither asks for nor reads back: a recorder that reads every frame
// as BGRA then copies it as the surface stores it instead of filling in the
// alpha pixel by pixel. The colours drawn stay the same, since nothing blends
// with the surface's alpha. A backend whose surfaces cannot have one ignores
// it. Off by default.
void SetSurfacesKeepAlpha(bool keep);
