#include "engine/audio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fw::engine {
namespace {

// The device hooks of the audio, recording what reaches the device.
struct DeviceLog {
  std::vector<std::string> fx, bgm;
  std::vector<float> fxVolumes, bgmVolumes;
};

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Audio& a = Audio::Get();
    a.SetVolume("BGM", 1);
    a.SetVolume("FX", 1);
    a.playFX = [this](const std::string& id, float v) {
      device.fx.push_back(id);
      device.fxVolumes.push_back(v);
    };
    a.playBGM = [this](const std::string& id, float v) {
      device.bgm.push_back(id);
      device.bgmVolumes.push_back(v);
    };
  }
  void TearDown() override {
    Audio& a = Audio::Get();
    a.playFX = nullptr;
    a.playBGM = nullptr;
    a.SetVolume("BGM", 1);
    a.SetVolume("FX", 1);
    a.TakePlayed();
  }
  DeviceLog device;
};

TEST_F(AudioTest, EachCategoryKeepsItsOwnVolume) {
  struct Case {
    const char* category;
    float set;
    float bgm, fx;  // the volumes after it
  };
  const Case cases[] = {
      {"BGM", 0, 0, 1},
      {"FX", 0, 1, 0},
      {"BGM", 2, 1, 1},     // clamped to the range
      {"FX", -1, 1, 0},
      {"bgm", 0, 1, 1},     // no such category: nothing changes
      {"Music", 0, 1, 1},
  };
  for (const Case& c : cases) {
    Audio& a = Audio::Get();
    a.SetVolume("BGM", 1);
    a.SetVolume("FX", 1);
    a.SetVolume(c.category, c.set);
    EXPECT_EQ(a.Volume("BGM"), c.bgm) << c.category << " " << c.set;
    EXPECT_EQ(a.Volume("FX"), c.fx) << c.category << " " << c.set;
  }
}

TEST_F(AudioTest, SilencedEffectsStartNothingOnTheDevice) {
  Audio& a = Audio::Get();
  a.PlayFX("se_base_btn");
  a.SetVolume("FX", 0);
  a.PlayFX("se_base_btn");
  a.SetVolume("FX", 1);
  a.PlayFX("se_btn_basic");
  EXPECT_EQ(device.fx, (std::vector<std::string>{"se_base_btn", "se_btn_basic"}));
  // Music switched off still starts, silent, so that switching it on again is heard at once.
  a.SetVolume("BGM", 0);
  a.PlayBGM("bgm_main");
  EXPECT_EQ(device.bgm, std::vector<std::string>{"bgm_main"});
  EXPECT_EQ(device.bgmVolumes, std::vector<float>{0.f});
}

}  // namespace
}  // namespace fw::engine
