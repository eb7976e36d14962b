// The playback device that a switch remembers as the user's, and the one
// given back at the end.
#include <gtest/gtest.h>

#include "DeviceChoice.h"

TEST(DeviceChoice, ASecondSwitchKeepsTheUsersDevice) {
  struct Case {
    const char* remembered;
    const char* before;
    const char* kept;
  } cases[] = {
      {"", "Speakers", "Speakers"},                              // the first switch
      {"Speakers", kVirtualDevice, "Speakers"},                  // a second run's switch
      {"Speakers", "Headphones", "Headphones"},                  // chosen anew between runs
      {"", kVirtualDevice, kVirtualDevice},                      // left by an earlier Recorder
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.kept, DeviceToRemember(c.remembered, c.before, kVirtualDevice))
        << c.remembered << " / " << c.before;
}

TEST(DeviceChoice, RestoreGivesBackTheSavedDeviceOrTheFirstOrdinaryOne) {
  const std::string usb = "USB Audio Device";
  struct Case {
    std::string remembered;
    std::vector<std::string> devices;
    std::string restored;
  } cases[] = {
      {"Headphones", {"Speakers", kVirtualDevice, "Headphones"}, "Headphones"},
      {kVirtualDevice, {"Game Compatible Device", kVirtualDevice, "Modem #0 Line", "Speakers",
                        "Headphones"}, "Speakers"},
      {usb, {"USB Audio Device #2", usb, "Speakers"}, "Speakers"},
      {kVirtualDevice, {"Modem #0 Line", usb, "Game Compatible Device"}, usb},
      {kVirtualDevice, {"USB Audio Device #1", "USB Audio Device #2", "Modem"},
       "USB Audio Device #2"},
      {kVirtualDevice, {"Modem #0 Line", kVirtualDevice, "Game Compatible Device"},
       "Game Compatible Device"},
      {kVirtualDevice, {kVirtualDevice}, kVirtualDevice},
  };
  for (const Case& c : cases) {
    std::vector<std::string> notes;
    EXPECT_EQ(c.restored, DeviceToRestore(c.remembered, c.devices, [&](const std::string& line) {
                notes.push_back(line);
              })) << c.remembered << " / " << c.devices.front();
    if (c.restored != c.remembered && c.restored.find("Game") == std::string::npos &&
        c.restored.find("USB") == std::string::npos) {
      ASSERT_FALSE(notes.empty());
      EXPECT_EQ("RestorePreferredAudio() - change prevDevice: [" + c.remembered + "] -> [" +
                    c.restored + "]",
                notes.back());
    }
  }
}
