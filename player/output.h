// The demo's interface (player/interface.h) for any player: the same
// operations on the player given. Two players play at once, each through a
// sound device and an output thread of its own.
#pragma once

#include <cstdint>

#include "player/loader.h"

struct Player;

// PlayModule for a player. failure, when given, receives the loader's reason
// for a reject (LoadAccepted when the module was taken).
int PlayPlayerModule(Player& player, const void* source, uintptr_t sizeOrModule, uint32_t flags,
                     LoadFailure* failure = nullptr);

// How a start went.
enum OutputStart : uint8_t {
    OutputStarted,
    OutputSongEnded,    // a PlayOnce song ended within the first 16 blocks
    OutputDeviceFailed, // the device refused the buffer, or no thread could start
};

// Starts the player's module, loaded already and not yet started on a
// device, from where its song stands: mixes the whole buffer, starts the
// device and the output thread. Releases the module when it fails.
OutputStart StartPlayerOutput(Player& player);

// StopModule for a player: stops the output and releases the module.
void StopPlayer(Player& player);
// Stops the output thread and closes the device, and keeps the module where
// the output had mixed it to (unless a one-time song has released it).
void StopPlayerOutput(Player& player);
void PausePlayer(Player& player);
void ResumePlayer(Player& player);
uint32_t GetPlayerPosition(const Player& player);
uint32_t GetPlayerLevels(const Player& player);
uint32_t GetPlayerTime(const Player& player);
void JumpPlayerToOrder(Player& player, uint32_t order);
void SetPlayerVolume(Player& player, uint32_t step);
const char* GetPlayerTitle(const Player& player);
// Whether the player's output thread plays (a one-time song that has ended
// by itself no longer does).
bool PlayerOutputRuns(const Player& player);
