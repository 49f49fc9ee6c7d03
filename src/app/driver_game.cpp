/*
 * Gives driver scripts a view into the running game: target resolvers turn an index into a game
 * object, and table rows set the advert mode or return board, tree, analytics, sound and box state
 * as text. The resolvers and the board and tree rows look up the current scene on each call
 * through Basket or TreeManager, so no scene pointer is held between commands. A row that fails
 * fills `error` and returns false, while a resolver just returns null. The box rows all read the
 * text of LastBoxShown.
 */
#include "app/driver_game.h"

#include <optional>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/driver_table.h"
#include "app/driver_widgets.h"
#include "basket/board_puff.h"
#include "basket/scene_basket.h"
#include "boxes/box_presentation.h"
#include "core/analytics.h"
#include "core/design_tables.h"
#include "engine/audio.h"
#include "platform/advert_stand_in.h"
#include "tree/cell_puff.h"
#include "tree/puff_tree_mrg.h"
#include "tree/scene_tree.h"

namespace fw::app {

namespace {

// A missing scene and a scene without its manager give the same error, so callers need a single
// null check. On success `error` is left untouched.
PuffTreeMrg* TreeManager(std::string& error) {
  Scene_Tree* tree = Scene_Tree::Get();
  if (!tree || !tree->puffTreeMrg) {
    error = "the tree scene is not running";
    return nullptr;
  }
  return tree->puffTreeMrg;
}

Scene_Basket* Basket(std::string& error) {
  Scene_Basket* basket = Scene_Basket::Get();
  if (!basket) error = "the basket scene is not running";
  return basket;
}

// `text` turns one creature into its entry and must return a std::string, because the entry is
// added to a literal separator. Levels 3, 1 and 3 give "3,1,3". An empty board succeeds with an
// empty value; without the scene the call fails and `value` keeps its old content.
template <class F>
bool BoardList(std::string& value, std::string& error, F&& text) {
  Scene_Basket* basket = Basket(error);
  if (!basket) return false;
  // The separator test below takes an empty value to mean the first entry, so text left by the
  // caller has to go first.
  value.clear();
  for (BoardPuff* c : basket->Creatures()) value += (value.empty() ? "" : ",") + text(*c);
  return true;
}

}  // namespace

void RegisterGameDriverHooks() {
  // The K-th creature of the basket board, in list order.
  RegisterDriverTarget("board", [](const std::string& arg) -> engine::GameObject* {
    std::string error;
    Scene_Basket* basket = Basket(error);
    // A non-numeric index leaves `k` empty, so it is tested before it is dereferenced. With three
    // creatures 0 to 2 resolve, while 3 and -1 give null.
    auto k = ParseInt32(arg);
    if (!basket || !k || *k < 0) return nullptr;
    // One local list serves both the bounds check and the access, so the two cannot disagree.
    const auto creatures = basket->Creatures();
    if (static_cast<size_t>(*k) >= creatures.size()) return nullptr;
    return &creatures[static_cast<size_t>(*k)]->gameObject();
  });
  // The K-th cell of the tree, in filling order.
  RegisterDriverTarget("cell", [](const std::string& arg) -> engine::GameObject* {
    std::string error;
    PuffTreeMrg* manager = TreeManager(error);
    auto k = ParseInt32(arg);
    if (!manager || !k || *k < 0 || static_cast<size_t>(*k) >= manager->cellPuffs.size()) return nullptr;
    Cell_PUFF* cell = manager->cellPuffs[static_cast<size_t>(*k)];
    // A slot within range may still hold no cell; the target is then null, where the `tree`
    // expression prints "-".
    return cell ? &cell->gameObject() : nullptr;
  });
  RegisterBookDriverTarget();
}

namespace {

using Expr = std::vector<std::string>;

// The analytics events recorded since the last reading: "NAME KEY=VALUE ..." each, in the order
// recorded, joined with " | ".
std::string TakeAnalytics() {
  std::string line;
  for (const auto& e : Analytics::TakeCaptured()) {
    // The separator goes in front of every event but the first, so no events give an empty string.
    if (!line.empty()) line += " | ";
    line += e.name;
    // An event `open` with level=3 and box=gold becomes "open level=3 box=gold".
    for (const auto& [key, value] : e.params) line += " " + key + "=" + value;
  }
  return line;
}

}  // namespace

void AddGameDriverRows(DriverTable& table) {
  table.Add({"ads", "ready|notready|fail|skip|videoonly",
             "how the advert stand-in answers the next requests (each run starts `ready`)", DriverSection::SetUp,
             DriverOutput::Nothing, [](DriverCall& c, std::string& error) {
               // words[0] is the command itself, so size 2 means exactly one argument. A missing
               // or surplus argument yields no mode and ends in the same error as an unknown one.
               auto mode = c.words.size() == 2 ? StandInAdvertising::ParseMode(c.words[1]) : std::nullopt;
               auto* ads = StandInAdvertising::Installed();
               // The comma expression stores the message and then returns false; the other rows
               // report their errors the same way.
               if (!mode) return error = "ads needs ready, notready, fail, skip or videoonly", false;
               if (!ads) return error = "ads: the advertising service is not the stand-in", false;
               ads->SetMode(*mode);
               return true;
             }});
  table.Add({"analytics", "",
             "prints the analytics events since the last reading: `NAME KEY=VALUE...`, joined with \" | \"",
             DriverSection::Reading, DriverOutput::OneLine, [](DriverCall& c, std::string& error) {
               // Extra words are refused before TakeAnalytics runs, so a mistyped command does not
               // use up the recorded events.
               if (c.words.size() != 1) return error = "analytics takes no arguments", false;
               c.out << TakeAnalytics() << "\n";
               return true;
             }});

  // Shares its reading with the command above: events fetched by one form are not seen again by
  // the other.
  table.Add(DriverExpressionForm{"analytics", "analytics",
                                 "the analytics events since the last reading, as the command prints them",
                                 1, [](Game&, const Expr&, std::string& value, std::string&) {
                                   value = TakeAnalytics();
                                   return true;
                                 }});
  table.Add(DriverExpressionForm{"sounds", "sounds", "the sound ids started since the last `sounds`, oldest first", 1,
                                 [](Game&, const Expr&, std::string& value, std::string&) {
                                   value.clear();
                                   // If no sound has started since the last reading, the value is
                                   // empty and the call still succeeds.
                                   for (const std::string& id : engine::Audio::Get().TakePlayed())
                                     value += (value.empty() ? "" : ",") + id;
                                   return true;
                                 }});
  // The levels and the states of the board's creatures, in list order.
  table.Add(DriverExpressionForm{"board", "board", "the levels of the basket board's creatures in list order", 1,
                                 [](Game&, const Expr&, std::string& value, std::string& error) {
                                   return BoardList(value, error,
                                                    [](const BoardPuff& c) { return std::to_string(c.level()); });
                                 }});
  table.Add(DriverExpressionForm{"board.states", "board.states", "their states, in the same order", 1,
                                 [](Game&, const Expr&, std::string& value, std::string& error) {
                                   return BoardList(value, error, [](const BoardPuff& c) {
                                     // The conversion to std::string is what BoardList needs for
                                     // its concatenation. Entry K belongs to the same creature as
                                     // entry K of `board`, since both walk Creatures().
                                     return std::string(StateName(c.state()));
                                   });
                                 }});
  // The levels of the Puffs the tree shows, cell by cell ("-" for an empty cell).
  table.Add(DriverExpressionForm{
      "tree", "tree",
      "the levels of the tree's shown Puffs, cell by cell (`-`: empty; 99: the seasonal event item)", 1,
      [](Game&, const Expr&, std::string& value, std::string& error) {
        PuffTreeMrg* manager = TreeManager(error);
        if (!manager) return false;
        value.clear();
        // Empty cells are printed too, so entry K lines up with `#cell[K]`: level 5, an empty cell
        // and level 2 give "5,-,2".
        for (size_t i = 0; i < manager->cellPuffs.size(); ++i) {
          const Cell_PUFF* cell = manager->cellPuffs[i];
          if (i) value += ',';
          // A null slot and a cell without a Puff look the same to the script; puff_level is read
          // only once holdsPuff() is true.
          value += cell && cell->holdsPuff() ? std::to_string(cell->puff_level) : "-";
        }
        return true;
      }});
  // What came out of the last box presentation shown: its id and the levels in drawing order
  // ("Box_Fabric 5,4,6"; the paper box: "Box_Paper 3", "Box_Paper gold 1830", "Box_Paper leaf").
  table.Add(DriverExpressionForm{
      "box", "box",
      "the last box presentation shown and what came out, in drawing order (`Box_Fabric 5,4,6`, `Box_Paper gold 1830`)",
      1, [](Game&, const Expr&, std::string& value, std::string&) {
        value = LastBoxShown();
        return true;
      }});
  // The smallest and the largest level of the last presentation (empty when it gave gold or a leaf).
  for (const bool largest : {false, true}) {
    // Registers one row per pass. The handler captures `largest` by value because it runs after
    // this loop variable is gone.
    table.Add(DriverExpressionForm{
        largest ? "box.max" : "box.min", largest ? "box.max" : "box.min",
        largest ? "the largest level that came out of it" : "the smallest level that came out of it", 1,
        [largest](Game&, const Expr&, std::string& value, std::string&) {
          const std::string& last = LastBoxShown();
          std::optional<int> pick;
          // The first space ends the box id. For "Box_Fabric 5,4,6" `at` starts at 10 and the
          // items read are 5, 4 and 6, so box.min is 4 and box.max is 6.
          size_t at = last.find(' ');
          while (at != std::string::npos && at + 1 < last.size()) {
            const size_t next = last.find(',', at + 1);
            const std::string item = last.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
            // For "Box_Paper gold 1830" the item is "gold 1830", so the loop stops here and 1830
            // is not taken for a level. The test also keeps std::stoi from throwing on text such
            // as "leaf".
            if (item.empty() || item.find_first_not_of("0123456789") != std::string::npos) break;
            const int level = std::stoi(item);
            if (!pick || (largest ? level > *pick : level < *pick)) pick = level;
            // The comma now plays the part the space had; after the last item `next` is npos and
            // the loop ends.
            at = next;
          }
          // No level is a valid answer, not an error: the script gets an empty value.
          value = pick ? std::to_string(*pick) : "";
          return true;
        }});
  }
}

}  // namespace fw::app
