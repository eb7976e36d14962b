/*
 * Chooses playback devices from their names alone. The name DeviceToRemember returns is what the
 * dialog keeps across switches, and DeviceToRestore later maps it to the device given back,
 * passing each decision to its callback.
 */
#include "DeviceChoice.h"

const char kVirtualDevice[] = "Brindale Wave Device";

std::string DeviceToRemember(const std::string& remembered, const std::string& before,
                             const std::string& wanted) {
  // Example: with "A" remembered, switching to "B" while "B" is already preferred keeps "A"; if
  // "C" is preferred instead, it remembers "C".
  return !remembered.empty() && before == wanted ? remembered : before;
}

std::string DeviceToRestore(const std::string& remembered, const std::vector<std::string>& devices,
                            const std::function<void(const std::string&)>& note) {
  if (remembered != kVirtualDevice && remembered != "USB Audio Device") return remembered;
  std::string usb, gameOrModem;
  for (const std::string& candidate : devices) {
    if (candidate.empty() || candidate == kVirtualDevice) continue;
    const bool game = candidate.find("Game") != std::string::npos ||
                      candidate.find("Modem") != std::string::npos;
    const bool isUsb = candidate.find("USB Audio Device") != std::string::npos;
    if (!game && !isUsb) {
      note("RestorePreferredAudio() - change prevDevice: [" + remembered + "] -> [" + candidate +
           "]");
      return candidate;
    }
    note("RestorePreferredAudio() - found [" + candidate + "], trying to find better one");
    (game ? gameOrModem : usb) = candidate;
  }
  return !usb.empty() ? usb : !gameOrModem.empty() ? gameOrModem : remembered;
}
