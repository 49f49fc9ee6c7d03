#pragma once
// The adventure run ("Scene_Explore"): the Puff chosen in the basket flies through a side-scrolling
// course of brick columns, mountains, crows and paper planes and picks up coins, leaves, hearts and
// bonus Puffs. The scene keeps the run's distance and level, builds the course from the adventure
// level table as the distance grows, and hands the end of the run to the result board.
//
// Positions are local coordinates of the run layer (obj_anchor) in layout units: y = 0 at the floor,
// 960 at the ceiling, objects appear at x = 600 and scroll towards negative x. Speeds and distances
// are in world units (kUnitsPerWorld layout units each).
#include <string>
#include <vector>

#include "adventure/course_objects.h"
#include "adventure/course_rules.h"
#include "adventure/object_pools.h"
#include "adventure/one_puff_exploer.h"
#include "core/design_tables.h"
#include "engine/field_reflection.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"
#include "player/scene_play.h"

namespace fw {

class Popup_StartItem;
class Popup_ScoreBoard;
class Popup_Pause;

class Scene_Explore : public Scene_Play {
 public:
  static constexpr float WAIT_TIME_FOR_START = 5.5f;

  // Tuning values.
  float counterForstart = WAIT_TIME_FOR_START;
  double deltaCount = 1.5;
  double BrickGap = 6.5;
  double BonusGap = static_cast<double>(6.6f);
  double BigMountainGap = 1;
  double MidMountainGap = 0.5;
  double GAP = 1;
  double BGAP = 0.0625;
  double moveSpeed = static_cast<double>(0.3f);
  float GRAVITY = 0.048f;
  float UP_GRAVITY = 0.94f;

  // Run state.
  Adventure_level levelInfo;
  double distance = 0;
  double baseBrickGap = 0;
  double currentBigMountain = 0;
  double currentMidMountatin = 0;
  double puff_distance = 0;
  bool makeBonusPuff = false;
  int BonusIndex = 0;
  std::vector<float> stepY;
  std::vector<StepBricks> stepBricks;
  StepBricks current;
  bool isMadBirdActive = false;
  double deltaMadBird = 0;
  bool isPlaneActive = false;
  double distancePaperPlane = 0;
  double PaperPlaneGap = 0;
  float heart_probability = 0;
  float leaf_probability = 0;
  int goldCount = 0;
  int leafCount = 0;
  bool isShowStartItem = false;
  bool isDoubleHP = false;
  bool isMagnet = false;
  bool isResume = false;
  bool isPauseGame = false;
  int ExplorePuffLevel = 1;
  OnePuffExploer* myPuff = nullptr;

  // Set with the scene: the bonus Puff's level rule.
  double Puff_Made_Distance = 50;
  int Adjust_Level = 1;
  double Reduce_Puff1_Probability = 20;

  // Scene references.
  engine::GameObject* obj_hp = nullptr;
  engine::UISprite* sprite_hp = nullptr;
  engine::UILabel* label_hp = nullptr;
  engine::UILabel* label_distance = nullptr;
  engine::UILabel* label_counter = nullptr;
  engine::GameObject* obj_alarm = nullptr;
  engine::GameObject* obj_anchor = nullptr;
  ObjectPoolMrg* poolMrg = nullptr;
  MountainMrg* mountainMrg = nullptr;
  Popup_ScoreBoard* popup_score = nullptr;
  Popup_StartItem* popup_startItem = nullptr;
  Popup_Pause* popup_pause = nullptr;

  // The driver's view: the fields above by name, and "result_distance", "LEVEL" (the level
  // row's), "queued" (columns waiting), "current" (the last column's cells), "enabled" and
  // "resultShown".
  bool GetField(const std::string& name, std::string& out) const override;
  FieldSet SetField(const std::string& name, const std::string& value) override;

  static Scene_Explore* Get();

  double result_distance() const { return distance - baseBrickGap; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationFocus(bool focusStatus) override;

  void PrepareStepBricks(int max);
  void GenerateStepBricks() { PrepareStepBricks(1); }
  void ReadyPuff();
  void ReadyMountain(int count);
  void GenerateMountain(MountainType type);
  void GenerateBricks();
  void GenerateBonus(ObjectPoolMrg::TYPE type, bool isCreat, bool isTop);
  float MidlePositionBetweenBrick(const StepBricks& column) const { return column.Middle(); }
  void GenerateMadBird();
  void GeneratePaperPlane();

  void PauseGame();
  void ResumeGame();
  void ShowScoreBoard();
  // Whether the countdown label still shows (the run has not taken off).
  bool CountingDown() const;
  // The result board is open: the run has ended and its gains are the player's.
  bool ResultShown() const { return resultShown_; }
  // Saves what the run gave the player (gold, leaves, best distance, bonus Puffs in the basket's
  // list), as leaving the result board does.
  void SaveRunResult();

 protected:
  bool ReportsScoreOnPause() const override { return false; }
  bool CreditsTimeAway() const override { return false; }

 private:
  void LevelUp();
  void SetCrowsAndPlanes(bool atStart);
  void SpecialSlot();
  bool resultShown_ = false;
};

// The back key while the run stands still (the run's own frame work is off then): back on the
// pause panel resumes, back on the result board leaves it as its close button does.
class Explore_BackKey : public engine::Behaviour {
 public:
  void Update() override;
};

// Builds the objects of "Scene_Explore".
void BuildSceneExplore(engine::World& world);

}  // namespace fw
