#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "TestKit.h"

namespace testkit {

std::vector<int16_t> ReadDeviceRecording() {
  std::vector<int16_t> out;
  const char* sink = getenv("BRINDALE_WAVE_SINK");
  if (!sink) return out;
  // A Unix path: Wine maps the root to drive Z:.
  std::vector<uint8_t> bytes = ReadFile(std::string("Z:") + sink);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    out.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
  return out;
}

namespace {

std::string FrameText(const int16_t* f, int channels) {
  std::string text = "(";
  for (int c = 0; c < channels; ++c) text += (c ? ", " : "") + std::to_string(f[c]);
  return text + ")";
}

}  // namespace

// Each recorded frame is the next expected one or added silence. Taking an
// equal frame as the expected one is never wrong: where both are silent,
// which of the two silent frames counts as added makes no difference.
Recording MatchRecording(const std::vector<int16_t>& recorded,
                         const std::vector<int16_t>& expected, int channels) {
  Recording r;
  const size_t frame = static_cast<size_t>(channels);
  const size_t have = recorded.size() / frame, want = expected.size() / frame;
  auto silent = [&](size_t i) {
    for (size_t c = 0; c < frame; ++c)
      if (recorded[i * frame + c]) return false;
    return true;
  };
  size_t i = 0, k = 0;
  for (; i < have && k < want; ++i) {
    const int16_t* got = &recorded[i * frame];
    if (memcmp(got, &expected[k * frame], frame * 2) == 0) {
      r.heard.insert(r.heard.end(), got, got + frame);
      r.matched = ++k;
    } else if (!silent(i)) {
      r.mismatch = "recorded frame " + std::to_string(i) + " is " + FrameText(got, channels) +
                   " where expected frame " + std::to_string(k) + " of " +
                   std::to_string(want) + " is " + FrameText(&expected[k * frame], channels);
      r.heard.insert(r.heard.end(), got, recorded.data() + have * frame);
      return r;
    }
  }
  if (k < want) {
    r.mismatch = "the recording ends at expected frame " + std::to_string(k) + " of " +
                 std::to_string(want);
    return r;
  }
  for (; i < have; ++i) {
    if (!silent(i)) {
      r.mismatch = "recorded frame " + std::to_string(i) + " is " +
                   FrameText(&recorded[i * frame], channels) + " after all expected frames";
      r.heard.insert(r.heard.end(), recorded.begin() + i * frame, recorded.begin() + have * frame);
      return r;
    }
    r.heard.insert(r.heard.end(), frame, 0);
    ++r.trailing;
  }
  r.whole = true;
  return r;
}

}  // namespace testkit
