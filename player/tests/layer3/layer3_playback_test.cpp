// A Layer III file played through Sonavel.dll arrives in the wave-out sink
// as the decoder gives it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>

#include "Layer3TestSupport.h"
#include "Player.h"

namespace {

bool g_ended = false;

LRESULT CALLBACK NotifyProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PLAYER_NOTIFY && wp == PLAYER_NOTIFY_ENDED) g_ended = true;
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// Plays a stereo file through Sonavel.dll to its end: what the wave-out
// device recorded, against what the decoder gives for the file.
void PlayThroughSonavel(const char* path, testkit::Recording& played) {
  const char* sinkPath = std::getenv("BRINDALE_WAVE_SINK");
  ASSERT_TRUE(sinkPath) << "run inside the test environment";
  // The sink is a Unix path; Wine maps the root to drive Z:.
  std::string sinkFile = std::string("Z:") + sinkPath;

  HMODULE lib = LoadLibraryA("Sonavel.dll");
  ASSERT_TRUE(lib);
  auto get = reinterpret_cast<GetPlayerObjectProc>(
      reinterpret_cast<void*>(GetProcAddress(lib, "GetPlayerObject")));
  ASSERT_TRUE(get);
  Player* player = get();

  WNDCLASSA wc = {};
  wc.lpfnWndProc = NotifyProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "Layer3PlaybackNotify";
  RegisterClassA(&wc);
  HWND notify = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              wc.hInstance, nullptr);
  ASSERT_TRUE(notify);

  g_ended = false;
  ASSERT_EQ(player->Open(path, notify, nullptr), 1);
  player->Play();
  // The end is posted once the device is closed.
  const DWORD start = GetTickCount();
  MSG msg;
  while (!g_ended && GetTickCount() - start < 60000) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(20);
  }
  EXPECT_TRUE(g_ended);
  player->Stop();
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  DestroyWindow(notify);

  // The sink file starts anew when the device opens: it holds this playback.
  DecodedPcm decoded = DecodeFileToPcm(path);
  ASSERT_EQ(decoded.report.channels, 2);
  played = testkit::MatchRecording(testkit::ReadDeviceRecording(), decoded.samples, 2);
  // Leave the shared sink empty for the next test that measures it.
  HANDLE sinkHandle = CreateFileA(sinkFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, TRUNCATE_EXISTING, 0, nullptr);
  if (sinkHandle != INVALID_HANDLE_VALUE) CloseHandle(sinkHandle);
}

std::vector<float> Floats(const std::vector<int16_t>& v) {
  return std::vector<float>(v.begin(), v.end());
}

// One channel of interleaved stereo, from sample frame `from` on.
std::vector<float> Channel(const std::vector<int16_t>& stereo, int ch, size_t from) {
  std::vector<float> out;
  for (size_t i = 2 * from + ch; i < stereo.size(); i += 2) out.push_back(stereo[i]);
  return out;
}

TEST(Layer3Playback, PlayedFileReachesTheWaveOutSink) {
  testkit::Recording played;
  PlayThroughSonavel("cbr128_joint.mp3", played);
  EXPECT_TRUE(played.whole) << played.mismatch;
}

TEST(Layer3Playback, StreamChangingLayersPlaysEveryPart) {
  // Layer III, then Layer II, then the same Layer III file again.
  testkit::Recording played;
  PlayThroughSonavel("layer_change.mp3", played);
  EXPECT_TRUE(played.whole) << played.mismatch;
  Layer3File a;
  DecodeLayer3File("cbr128_joint.mp3", a);
  testkit::CaptureSink b;
  FileDecodeReport layer2 = DecodeFile("layer2.mp2", b);
  ASSERT_EQ(layer2.first.layer, 2);
  const size_t nA = a.sink.pcm[0].size(), nB = b.pcm[0].size();
  ASSERT_GE(played.heard.size() / 2, 2 * nA + nB);
  for (int ch = 0; ch < 2; ++ch) {
    SCOPED_TRACE(ch);
    std::vector<float> first = Floats(a.sink.pcm[ch]);
    EXPECT_GE(testkit::Snr(first, Channel(played.heard, ch, 0), 0, 0), 60.0);
    // The Layer II part starts with the synthesis filters still holding
    // the end of the Layer III part.
    EXPECT_GE(testkit::Snr(Floats(b.pcm[ch]), Channel(played.heard, ch, nA), 0, 1000), 40.0);
    // A new Layer III decoder: the second copy decodes as the first.
    EXPECT_GE(testkit::Snr(first, Channel(played.heard, ch, nA + nB), 0, 0), 60.0);
  }
}

}  // namespace
