#pragma once
// Stills and the contact sheet: frames as read back from OpenGL (BGRA, rows
// bottom to top) turned into PNG files, and small copies of chosen frames
// laid out on one labelled sheet.
#include <cstdint>
#include <string>

// The whole frame as a PNG file written to `path`; errors call it `name`.
bool WriteStillPng(const std::string& path, const std::string& name, const uint8_t* bgraBottomUp,
                   int width, int height, std::string* error);

// The sheet: `cells` pictures, each a quarter of the frame's width and height,
// `columns` to a row, each with a line of text under it.
void StartContactSheet(int cells, int columns, int frameWidth, int frameHeight);
// Puts a frame into a cell (scaled down) with its label.
void PutOnContactSheet(int cell, const uint8_t* bgraBottomUp, const std::string& label);
// Labels a cell that stays empty.
void LabelContactSheetCell(int cell, const std::string& label);
bool WriteContactSheet(const std::string& path, const std::string& name, std::string* error);
