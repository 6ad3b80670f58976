#pragma once
// The files a recording makes (the video, stills, the sheet, the report, the
// log). Each is written under a work name of its own, created exclusively
// next to the file it will become, so that two runs asked for the same name
// never write into each other's file. They get their real names together,
// once the whole run has succeeded; a failed run removes them all.
#include <string>

// Creates a new, empty work file for `path` (in the same folder, named
// `path.XXXXXX.partial` with an ending no other file has) and returns its
// name in `workPath`. On failure says why in `error` (one line, naming
// `path`).
bool CreateWorkFile(const std::string& path, std::string* workPath, std::string* error);

// Gives every work file its real name, replacing what had it (so the last
// run to finish wins, with a whole file). When one cannot be renamed, says
// why and removes every output of the run, the ones renamed already too.
bool GiveOutputsTheirNames(std::string* error);

// Removes every work file of the run. Safe to call more than once.
void RemoveWorkFiles();
