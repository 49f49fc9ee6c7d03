#pragma once
// What the reward boxes hold: the level each draw of r (1 to 100) gives, and the delivery of one
// Puff from a box. All draws come from the game's seedable random source.
#include <cstdint>
#include <string>
#include <vector>

namespace fw {

enum class BoxKind { Paper, Fabric, Wooden, Magic };

// One paid box: its price in leaves, how many Puffs it holds, its analytics event, the id of its
// presentation popup and its level range.
struct BoxKindInfo {
  BoxKind kind;
  int32_t price;
  int32_t puffs;
  const char* event;
  const char* presentation;
  int32_t minLevel, maxLevel;
};
const BoxKindInfo& InfoOf(BoxKind kind);

// The level a draw r in 1..100 gives in each box (the paper box's Puff draw for the paper box).
int32_t PaperPuffLevel(int32_t r);
int32_t FabricLevel(int32_t r);
int32_t WoodenLevel(int32_t r);
int32_t MagicLevel(int32_t r);
int32_t LevelOf(BoxKind kind, int32_t r);

// r uniformly from 1 to 100 from the game's random source.
int32_t DrawBoxR();
// The paper box's gold: uniformly from 1000 to 3000.
int64_t DrawPaperGold();

// One Puff out of a box: a WORKING record of `level`; in the basket scene it goes on the board at
// once, elsewhere into the player's basket list; the book flag of its level is set. The basket's
// capacity plays no part.
void DeliverBoxPuff(int32_t level);

// The player's basket list or the board, whichever holds the basket now: `levels` as WORKING
// records put there at once, each counted as a made Puff, and the game saved. Used for Puffs that
// were held back for the board until their presentation closed. With `sceneEnding` the board is
// going away: its creatures are written to the list and the held Puffs appended there.
void PlaceHeldPuffs(const std::vector<int32_t>& levels, bool sceneEnding = false);

// "Scene_Tree": the tree's basket counter grows by `n` (nothing in other scenes).
void AddToTreeBasketCounter(int32_t n);

}  // namespace fw
