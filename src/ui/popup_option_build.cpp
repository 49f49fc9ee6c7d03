// The layout of the options window: the options page and the credits page.
#include "core/language_switch.h"
#include "core/ui_build.h"
#include "engine/ui/ui_collider.h"
#include "engine/ui/ui_panel.h"
#include "ui/google_drive_api.h"
#include "ui/popup_option.h"
#include "ui/popup_option_account.h"

namespace fw {

using engine::Color;
using engine::GameObject;
using engine::UILabel;
using engine::Vec2;

namespace {

// Layout of the window, in layout units from the centre of the design area (540 x 960).
struct OptionLayout {
  // In the 540 x 960 design area this leaves 20 units at each side and 40 above and below, so the
  // frame's top edge lies at 440.
  static constexpr Vec2 kFrame{500, 880};
  static constexpr Vec2 kRibbon{300, 84};
  // The ribbon straddles the frame's top edge: 84 high around 420, it runs from 378 to 462.
  static constexpr Vec2 kRibbonAt{0, 420};
  // The 64-wide close button reaches x = 254, just past the frame's right edge at 250.
  static constexpr Vec2 kCloseAt{222, 408};
  // The rows of the options page: an icon, a name, and the row's control on the right.
  static constexpr float kIconX = -195;
  // A 170-wide name box around -80 runs from -165 to 5. That clears the 48-wide icon, which ends
  // at -171, and a 220-wide field around kControlX, which starts at 10.
  static constexpr float kNameX = -80;
  static constexpr Vec2 kName{170, 44};
  static constexpr float kControlX = 120;
  // The five rows step down by 76, so two 56-high fields in neighbouring rows keep 20 units
  // between them. Nothing flows by itself: a row added here means moving every value below it.
  static constexpr float kMusicY = 320, kSfxY = 244, kPushY = 168, kLanguageY = 92, kNicknameY = 16;
  // The 34-high notice around -30 starts at -13, just under the nickname field, which ends at -12.
  static constexpr float kAlertY = -30, kCodeY = -82, kAccountY = -176, kBackupY = -262, kBackupButtonsY = -326;
  static constexpr float kCreditButtonY = -398;
  static constexpr Vec2 kToggle{112, 56};
  static constexpr Vec2 kField{220, 56};
  static constexpr Vec2 kAccountButton{216, 72};
  // The two 216-wide account buttons sit at -110 and 110, which leaves 4 units between them.
  static constexpr float kAccountX = 110;
  static constexpr Vec2 kPageButton{210, 62};
  // The credits page: one role and its makers a line, from the top.
  static constexpr float kCreditTopY = 290, kCreditStep = 108;
  // Used for the card and the picture alike, so the card backs the whole picture.
  static constexpr Vec2 kSecret{300, 300};
  static constexpr Color kInk{0.36f, 0.24f, 0.16f, 1};
  static constexpr Color kSoftInk{0.55f, 0.45f, 0.38f, 1};
  static constexpr Color kAlertInk{0.72f, 0.2f, 0.18f, 1};
  static constexpr Color kGoodInk{0.24f, 0.5f, 0.26f, 1};
  static constexpr Color kWhite{1, 1, 1, 1};
};

// A label that shows the text of `key` and follows a change of language.
UILabel& Text(UILabel& label, const std::string& key) { return Localize(label, key); }

// Draws a sprite sliced, with the same border on all four sides, so the corners keep their shape
// when the box is larger than the artwork. It returns the sprite, so a call to ui::Sprite can be
// wrapped and its result still used.
engine::UISprite& Sliced(engine::UISprite& s, float border) {
  s.type = engine::UISprite::Type::Sliced;
  s.border = {border, border, border, border};
  return s;
}

UILabel& LeftLabel(GameObject& parent, const std::string& name, const std::string& text, int size, Vec2 box, Vec2 at,
                   Color color, int depth = 3) {
  auto& label = ui::Label(parent, name, text, size, box, at, color, depth);
  // Names of different lengths then start at the same x down the page.
  label.alignment = engine::UIAlignment::Left;
  return label;
}

// A row's icon and name.
void RowHead(GameObject& page, const char* icon, const char* key, float y) {
  // Rows without an icon pass null; the name keeps its place, so all the names still line up. The
  // object names carry the key, as in icon_UI_MUSIC and label_UI_MUSIC, which keeps the rows
  // apart.
  if (icon) ui::Sprite(page, std::string("icon_") + key, icon, {48, 48}, {OptionLayout::kIconX, y}, 2);
  Text(LeftLabel(page, std::string("label_") + key, "", 26, OptionLayout::kName, {OptionLayout::kNameX, y},
                 OptionLayout::kInk),
       key)
      .fontStyle = UILabel::FontStyle::Bold;
}

// A switch: a touch area named by its handler, and the picture below it that shows on or off (the
// picture is the switch's own, so a press does not swap it back).
engine::UISprite& Switch(GameObject& page, const char* handler, const char* spriteName, float y,
                         std::function<void()> onClick) {
  GameObject& area = ui::Child(page, handler, {OptionLayout::kControlX, y});
  area.AddComponent<engine::UIBoxCollider>().size = OptionLayout::kToggle;
  area.AddComponent<engine::UIButton>().onClick.push_back(std::move(onClick));
  // The switch starts with the on picture whatever the setting is. The caller stores the returned
  // sprite in the popup, which needs it to show the real state.
  return ui::Sprite(area, spriteName, Popup_Option::kToggleOn, OptionLayout::kToggle, {0, 0}, 3);
}

// A button's text (of `key`): white with the game's outline, readable on every button colour.
UILabel& ButtonText(GameObject& button, const std::string& key, Vec2 box, Vec2 at, int depth) {
  // The label is made empty and takes its words from the key, so it follows a change of language.
  auto& label = Text(ui::OutlinedLabel(button, "label", "", 22, box, at, depth), key);
  label.fontStyle = UILabel::FontStyle::Bold;
  return label;
}

// A wide button with a picture and the text of `key`.
GameObject& TextButton(GameObject& parent, const char* handler, const char* sprite, Vec2 size, Vec2 at,
                       const std::string& key, std::function<void()> onClick, int depth = 3) {
  auto& button = ui::Button(parent, handler, sprite, size, at, std::move(onClick), depth);
  // The text box is 24 narrower and 16 lower than the button: a 210 x 62 page button gives its
  // text 186 x 46. One depth more than the button keeps the text above the picture.
  ButtonText(button.gameObject(), key, {size.x - 24, size.y - 16}, {0, 3}, depth + 1);
  return button.gameObject();
}

// Builds each row as a head and a switch at the same y. The callbacks hold the popup by reference,
// which relies on the popup sitting on the window's root, above the page these switches belong to;
// the other builders below rely on the same.
void BuildSwitches(GameObject& page, Popup_Option& popup) {
  RowHead(page, "icon_music", "UI_MUSIC", OptionLayout::kMusicY);
  popup.sprite_music = &Switch(page, "ClickMusic", "sprite_music", OptionLayout::kMusicY, [&popup] { popup.ClickMusic(); });
  RowHead(page, "icon_sfx", "UI_SOUND", OptionLayout::kSfxY);
  popup.sprite_sfx = &Switch(page, "ClickSFX", "sprite_sfx", OptionLayout::kSfxY, [&popup] { popup.ClickSFX(); });
  RowHead(page, "icon_push", "UI_PUSH", OptionLayout::kPushY);
  popup.sprite_push = &Switch(page, "ClickPush", "sprite_push", OptionLayout::kPushY, [&popup] { popup.ClickPush(); });
}

void BuildLanguage(GameObject& page, Popup_Option& popup) {
  RowHead(page, "icon_language", "UI_LANGUAGE", OptionLayout::kLanguageY);
  auto& back = Sliced(ui::Sprite(page, "popupList", "input_field", OptionLayout::kField,
                                 {OptionLayout::kControlX, OptionLayout::kLanguageY}, 3),
                      20);
  // The field's picture, touch area and list component share this one object, so a tap anywhere on
  // the field reaches the list.
  GameObject& obj = back.gameObject();
  obj.AddComponent<engine::UIBoxCollider>().size = OptionLayout::kField;
  auto& label = ui::Label(obj, "label_language", "", 24, {196, 44}, {0, 0}, OptionLayout::kInk, 4);
  auto& list = obj.AddComponent<engine::UIPopupList>();
  // The entries go in by their order in kLanguageEntries, which is the order of the player's
  // Language values 0 to 3. Sorting them here would break that match.
  for (const char* entry : Popup_Option::kLanguageEntries) list.items.push_back(entry);
  list.textLabel = label.ref<UILabel>();
  list.fontSize = 24;
  list.backgroundSprite = "panel_inner";
  list.textColor = OptionLayout::kInk;
  // The callback passes no value; the popup reaches the list, and so the choice, through
  // popupList, stored below.
  list.onChange.push_back([&popup] { popup.OnLanguage(); });
  popup.popupList = &list;
}

void BuildNickname(GameObject& page, Popup_Option& popup) {
  RowHead(page, nullptr, "UI_NICKNAME", OptionLayout::kNicknameY);
  // The object is called label_nickname, yet it is the whole input field: picture, touch area and
  // UIInput. The text it shows is the child label_text.
  auto& field = Sliced(ui::Sprite(page, "label_nickname", "input_field", OptionLayout::kField,
                                  {OptionLayout::kControlX, OptionLayout::kNicknameY}, 3),
                       20);
  GameObject& obj = field.gameObject();
  obj.AddComponent<engine::UIBoxCollider>().size = OptionLayout::kField;
  auto& text = ui::Label(obj, "label_text", "", 24, {196, 44}, {0, 0}, OptionLayout::kInk, 4);
  auto& input = obj.AddComponent<engine::UIInput>();
  // The input writes what is typed into this label, whose 196-wide box leaves 12 units free at
  // each side of the field.
  input.label = text.ref<UILabel>();
  input.onSubmit.push_back([&popup] { popup.CheckNickName(); });
  popup.label_nickname = &input;
  // The refusal notice under the row; it fades out once shown.
  popup.obj_alert = &Text(ui::Label(page, "obj_alert", "", 20, {440, 34}, {0, OptionLayout::kAlertY},
                                    OptionLayout::kAlertInk, 6),
                          "UI_NICKNAME_REFUSED")
                         .gameObject();
}

void BuildSupportCode(GameObject& page, Popup_Option& popup) {
  RowHead(page, nullptr, "UI_CS_CODE", OptionLayout::kCodeY);
  // Made empty because the code belongs to the player and is not a localized text. The box runs
  // from x = 10 to 180, and the 52-wide copy button starts right after it at 182.
  popup.label_csCode = &ui::Label(page, "label_csCode", "", 24, {170, 40}, {95, OptionLayout::kCodeY},
                                  OptionLayout::kInk, 3);
  ui::Button(page, "OnCopyMyCscode", "icon_copy", {52, 52}, {208, OptionLayout::kCodeY}, [&popup] { popup.OnCopyMyCscode(); }, 3);
  // The copied notice: a bubble over the code.
  GameObject& copied = ui::Child(page, "obj_copied", {120, OptionLayout::kCodeY - 44});
  // The bubble reaches down to -150 and so overlaps the account buttons, whose top edge is at
  // -140. Depths 12 and 13 keep it above them and above the connect cover at 6 and 7.
  Sliced(ui::Sprite(copied, "bubble", "panel_bubble", {220, 48}, {0, 0}, 12), 16);
  ui::Sprite(copied, "icon", "icon_checked", {30, 30}, {-80, 0}, 13);
  Text(ui::Label(copied, "label_copied", "", 22, {160, 36}, {16, 0}, OptionLayout::kGoodInk, 13), "UI_COPIED");
  // The popup keeps the parent object, so bubble, tick and text appear and vanish together.
  popup.obj_copied = &copied;
}

void BuildAccount(GameObject& page, Popup_Option& popup) {
  // Shared by the button and its cover, so the two cannot drift apart when the layout changes.
  const Vec2 connectAt{-OptionLayout::kAccountX, OptionLayout::kAccountY};
  auto& connect = ui::Button(page, "ConnectSocialAccount", "btn_blue", OptionLayout::kAccountButton, connectAt,
                             [&popup] { popup.ConnectSocialAccount(); }, 3);
  popup.sprite_social = &ui::Sprite(connect.gameObject(), "sprite_social", "icon_connect_google", {44, 44}, {-72, 2}, 4);
  ButtonText(connect.gameObject(), "UI_CONNECT", {136, 52}, {26, 3}, 4);
  // The cover over the connect button once the account is connected; it also takes the touches.
  GameObject& cover = ui::Child(page, "obj_connect_disable", connectAt);
  // Depth 6, with the tick and text at 7, puts the cover above the button's picture at 3 and its
  // icon and text at 4.
  auto& grey = Sliced(ui::Sprite(cover, "cover", "panel_row", OptionLayout::kAccountButton, {0, 0}, 6), 24);
  grey.color = {0.58f, 0.55f, 0.52f, 1};
  ui::Sprite(cover, "icon", "icon_checked", {36, 36}, {-72, 0}, 7);
  Text(ui::Label(cover, "label", "", 22, {136, 52}, {26, 0}, OptionLayout::kWhite, 7), "UI_CONNECTED");
  cover.AddComponent<engine::UIBoxCollider>().size = OptionLayout::kAccountButton;
  // The cover is left active here; the popup decides from the account's state whether it shows.
  popup.obj_connect_disable = &cover;

  auto& load = ui::Button(page, "LoadDataFromCloud", "btn_yellow", OptionLayout::kAccountButton,
                          {OptionLayout::kAccountX, OptionLayout::kAccountY}, [&popup] { popup.LoadDataFromCloud(); }, 3);
  ui::Sprite(load.gameObject(), "icon", "icon_download", {40, 40}, {-74, 2}, 4);
  ButtonText(load.gameObject(), "UI_CLOUD_LOAD", {136, 52}, {26, 3}, 4);
}

void BuildBackup(GameObject& page, Popup_Option& popup) {
  // The 200-wide box ends at x = -25, where the 48-wide question button begins at -24.
  Text(LeftLabel(page, "label_backup", "", 26, {200, 44}, {-125, OptionLayout::kBackupY}, OptionLayout::kInk),
       "UI_BACKUP")
      .fontStyle = UILabel::FontStyle::Bold;
  auto& info = ui::Button(page, "ToggleBackupDescription", "btn_small_gray", {48, 48}, {0, OptionLayout::kBackupY},
                          [&popup] { popup.ToggleBackupDescription(); }, 3);
  ui::Label(info.gameObject(), "label", "?", 28, {40, 40}, {0, 2}, OptionLayout::kWhite, 4).fontStyle =
      UILabel::FontStyle::Bold;
  // The tick and its text hang under one object, so the popup shows or hides the saved notice as a
  // whole.
  GameObject& saved = ui::Child(page, "label_isSavedLocal", {140, OptionLayout::kBackupY});
  ui::Sprite(saved, "icon", "icon_checked", {28, 28}, {-84, 0}, 3);
  Text(LeftLabel(saved, "label", "", 18, {150, 40}, {8, 0}, OptionLayout::kGoodInk), "UI_SAVED_LOCAL");
  popup.label_isSavedLocal = &saved;
  // The cloud backup's own buttons.
  BuildDriveBackupPanel(ui::Child(page, "obj_backupButtons", {0, OptionLayout::kBackupButtonsY}));
  // The description: a bubble over the backup row; a tap on it hides it again.
  auto& bubble = Sliced(ui::Sprite(page, "description_backup", "panel_bubble", {440, 128},
                                   {0, OptionLayout::kBackupY + 86}, 14),
                        20);
  // At -262 + 86 = -176 the bubble is centred on the account row and covers its buttons while
  // shown. Depths 14 and 15 lift it above the connect cover and the copied notice.
  GameObject& description = bubble.gameObject();
  description.AddComponent<engine::UIBoxCollider>().size = {440, 128};
  description.AddComponent<engine::UIButton>().onClick.push_back([&popup] { popup.HideBackupDescription(); });
  Text(ui::Label(description, "label", "", 20, {400, 104}, {0, 0}, OptionLayout::kInk, 15), "UI_BACKUP_DESC");
  popup.description_backup = &description;
}

// Builds the page with its origin at the window's centre, so the layout values hold for it
// unchanged. The ribbon belongs to the window and not to a page, so each page brings its own
// title, at depth 9 over the ribbon's 8.
GameObject& BuildOptionsPage(GameObject& root, Popup_Option& popup) {
  GameObject& page = ui::Child(root, "obj_option", {0, 0});
  Text(ui::OutlinedLabel(page, "label_title", "", 32, {220, 44},
                         {OptionLayout::kRibbonAt.x, OptionLayout::kRibbonAt.y + 6}, 9),
       "UI_OPTIONS")
      .fontStyle = UILabel::FontStyle::Bold;
  BuildSwitches(page, popup);
  BuildLanguage(page, popup);
  BuildNickname(page, popup);
  BuildSupportCode(page, popup);
  BuildAccount(page, popup);
  BuildBackup(page, popup);
  // The 210-wide button ends at x = 105, which leaves room for the sign-out button on the same
  // line, starting at 116.
  TextButton(page, "ShowCredit", "btn_small_pink", OptionLayout::kPageButton, {0, OptionLayout::kCreditButtonY},
             "UI_CREDITS", [&popup] { popup.ShowCredit(); });
  BuildSignOutButton(page);
  return page;
}

// Builds the credits from a list of role keys, one line each, with the same team name under every
// role. The first role is special: its line is the touch area that leads to the hidden picture.
GameObject& BuildCreditsPage(GameObject& root, Popup_Option& popup) {
  GameObject& page = ui::Child(root, "obj_credit", {0, 0});
  Text(ui::OutlinedLabel(page, "label_title", "", 32, {220, 44},
                         {OptionLayout::kRibbonAt.x, OptionLayout::kRibbonAt.y + 6}, 9),
       "UI_CREDITS")
      .fontStyle = UILabel::FontStyle::Bold;
  const char* const roles[] = {"UI_CREDIT_PRODUCTION", "UI_CREDIT_DESIGN", "UI_CREDIT_ART", "UI_CREDIT_SOUND",
                               "UI_CREDIT_CODE"};
  float y = OptionLayout::kCreditTopY;
  for (const char* role : roles) {
    // The production line is a touch area: its taps count towards the hidden picture.
    GameObject& line = ui::Child(page, role == roles[0] ? "ClickProduction" : role, {0, y});
    Text(ui::Label(line, "label_role", "", 22, {400, 34}, {0, 18}, OptionLayout::kSoftInk, 3), role);
    Text(ui::Label(line, "label_team", "", 28, {400, 40}, {0, -18}, OptionLayout::kInk, 3), "UI_CREDIT_TEAM")
        .fontStyle = UILabel::FontStyle::Bold;
    // This compares pointers, not text. It works because role is copied out of this same array; an
    // equal key from elsewhere would not be sure to match.
    if (role == roles[0]) {
      // At 90 high the touch area stays inside the 108 step, so it does not reach into the next
      // role's line.
      line.AddComponent<engine::UIBoxCollider>().size = {400, 90};
      line.AddComponent<engine::UIButton>().onClick.push_back([&popup] { popup.ClickProduction(); });
    }
    y -= OptionLayout::kCreditStep;
  }
  // The five lines stand at 290, 182, 74, -34 and -142, and the loop leaves y at -250, so the
  // thanks land at -230. Another role pushes them down by 108, towards the back button at -398.
  Text(ui::Label(page, "label_thanks", "", 24, {420, 40}, {0, y + 20}, OptionLayout::kGoodInk, 3), "UI_CREDIT_THANKS");
  // The hidden picture has its own panel, drawn above everything of the page.
  GameObject& secret = ui::Child(page, "obj_scret", {0, 40});
  secret.AddComponent<engine::UIPanel>().depth = 20;
  // An opaque card behind it: the picture's own colours are partly see-through.
  auto& card = Sliced(ui::Sprite(secret, "card", "panel_popup", OptionLayout::kSecret, {0, 0}, 0), 30);
  card.color = {1, 0.97f, 0.9f, 1};
  ui::Sprite(secret, "picture", "credits_secret", OptionLayout::kSecret, {0, 0}, 1);
  popup.obj_scret = &secret;
  // Hidden until the popup has counted enough taps. The pointer is stored first, since the popup
  // needs it to show the picture.
  secret.SetActive(false);
  // The back button takes the same place and size as the options page's credits button, so going
  // in and out happens on one spot.
  TextButton(page, "CloseCredit", "btn_small_blue", OptionLayout::kPageButton, {0, OptionLayout::kCreditButtonY},
             "UI_BACK", [&popup] { popup.CloseCredit(); });
  return page;
}

}  // namespace

// Builds the window and returns its root. The popup component is added before the pages because
// the builders write its fields and their callbacks capture it.
GameObject& BuildOptionPopup(GameObject& parent) {
  GameObject& root = parent.AddChild("Popup_Option");
  root.AddComponent<engine::UIPanel>();
  ui::Dim(root);
  auto& popup = root.AddComponent<Popup_Option>();

  // Frame, ribbon and close button hang on the root, so they stay in place while the pages change.
  Sliced(ui::Sprite(root, "frame", "panel_popup", OptionLayout::kFrame, {0, 0}, 0), 48);
  ui::Sprite(root, "ribbon", "panel_title", OptionLayout::kRibbon, OptionLayout::kRibbonAt, 8);
  ui::Button(root, "ClickClose", "btn_close", {64, 64}, OptionLayout::kCloseAt, [&popup] { popup.ClickClose(); }, 9);

  popup.obj_option = &BuildOptionsPage(root, popup);
  popup.obj_credit = &BuildCreditsPage(root, popup);
  // Both pages fill the same area, so only one may be active; the window opens on the options.
  popup.obj_credit->SetActive(false);
  return root;
}

}  // namespace fw
