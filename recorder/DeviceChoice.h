// The choices of the playback device switch that depend only on device
// names: which device a switch remembers as the user's, and which device
// the Recorder gives back at its end.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The device to remember when `wanted` is made the preferred device and
// `before` was preferred until then: `before`, unless `before` is `wanted`
// itself, left preferred by an earlier switch of this Recorder, whose
// remembered device then stays the user's.
std::string DeviceToRemember(const std::string& remembered, const std::string& before,
                             const std::string& wanted);

// The device to give back for the remembered one, given the wave-out
// devices in device order: the remembered device, unless it is the virtual
// device or exactly "USB Audio Device"; then the first device whose name
// holds neither "Game", "Modem" nor "USB Audio Device" (the virtual one
// skipped), else the last "USB Audio Device" one, else the last "Game" or
// "Modem" one, else the remembered device. `note` gets each step's line.
std::string DeviceToRestore(const std::string& remembered, const std::vector<std::string>& devices,
                            const std::function<void(const std::string&)>& note);

extern const char kVirtualDevice[];
