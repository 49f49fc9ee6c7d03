/*
 * Gives the general popups their behaviour and builds their object trees in code.
 * RegisterGeneralPopups hands the builders to the resources under their template names. A builder
 * makes a dimmed root, adds the popup component to it, then hangs sprites, labels and buttons
 * below, whose click handlers call back into that component. The yes/no question passes its result
 * on through a callback as 1 or 0. The waiting popup counts itself down in fixed steps and cancels
 * at zero, unless StopTime ends it first.
 */
#include "core/general_popups.h"

#include "base/log.h"
#include "core/localization.h"
#include "core/ui_build.h"
#include "engine/audio.h"
#include "engine/preferences.h"
#include "engine/resources.h"
#include "engine/ui/ui_panel.h"
#include "engine/world.h"

namespace fw {

using engine::GameObject;
using engine::Vec2;

// --- Popup_YESNO ---

void Popup_YESNO::Insert_callback(ResultCallback cb) { answer_ = std::move(cb); }

// Answers 1. Hide comes before the callback, so the answer runs when this popup has already been
// told to close. Without a callback the popup just closes.
void Popup_YESNO::OnOK() {
  engine::Audio::Get().PlayFX("se_base_btn");
  engine::Log::Info(std::string("isGold : ") + (isGold ? "True" : "False") + ": OK : callback : " +
                    (answer_ ? "set" : "none"));
  Hide();
  if (answer_) answer_(1);
}

// Answers 0, the counterpart of the 1 in OnOK.
void Popup_YESNO::OnCancel() {
  Hide();
  engine::Audio::Get().PlayFX("se_base_btn");
  if (answer_) answer_(0);
}

// --- Popup_Loading2D ---

void Popup_Loading2D::SetTime(double time) {
  // A time of zero or less leaves a running count-down as it is; a positive one replaces whatever
  // was left.
  if (time <= 0) return;
  deltaTime = time;
  TimeSet = true;
}

// The callback has to be dropped before OnCancel, otherwise the cancel could still report to
// whoever opened the wait.
void Popup_Loading2D::StopTime() {
  callback = nullptr;
  TimeSet = false;
  OnCancel();
}

// Counts down only while TimeSet is on. With 0.05 left and a step of 0.02 the rest goes 0.03,
// 0.01, -0.01, so the third step cancels.
void Popup_Loading2D::FixedUpdate() {
  if (!TimeSet) return;
  deltaTime -= engine::World::Get().fixedDeltaTime();
  if (deltaTime <= 0) {
    // Cleared before the cancel, so that a later step cannot cancel the same wait again.
    TimeSet = false;
    OnCancel();
  }
}

// --- Popup_Update ---

std::optional<std::string> Popup_Update::News() {
  // Find is used instead of Text because Text returns the key itself for a missing row, which
  // would then show as news.
  std::optional<std::string> news = Localization::Get().Find(kNewsKey);
  if (news && news->find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
  return news;
}

void Popup_Update::OnOK() {
  engine::Audio::Get().PlayFX("se_base_btn");
  Hide();
}

// Closes like OnOK but first stores the choice in the preferences, so it outlasts this popup
// object.
void Popup_Update::OnNeverShowAgain() {
  engine::Audio::Get().PlayFX("se_base_btn");
  engine::Preferences::Get().SetInt("NeverShowNotice", 1);
  Hide();
}

// --- templates ---

namespace {

// Layout of the general popups, in layout units from the centre of the design area.
struct Layout {
  static constexpr Vec2 kPanel{460, 330};
  static constexpr Vec2 kText{400, 170};
  static constexpr float kTextY = 40;
  static constexpr Vec2 kButton{180, 72};
  static constexpr float kButtonY = -105;
  // The two buttons sit at plus and minus this value. At a width of 180 each covers 15 to 195 from
  // the centre, which leaves 30 between them and 35 to the panel's edge at 230.
  static constexpr float kTwoButtonsX = 105;
  static constexpr int kTextSize = 28;
  static constexpr int kButtonTextSize = 30;
  // The notice: title, news, and its two buttons side by side. The longer "never" button leaves
  // its label a margin at both rounded ends.
  static constexpr Vec2 kNoticePanel{480, 500};
  static constexpr float kNoticeTitleY = 200;
  static constexpr int kNoticeTitleSize = 34;
  static constexpr Vec2 kNoticeText{410, 250};
  static constexpr float kNoticeTextY = 20;
  static constexpr int kNoticeTextSize = 26;
  static constexpr float kNoticeButtonY = -180;
  static constexpr Vec2 kNeverButton{270, 72};
  // The unequal buttons are placed by their edges: this one spans -215 to 55, the OK button 75 to
  // 215. That gives a gap of 20 and a margin of 25 on both sides of the 480 wide panel, so a new
  // width needs new centres too.
  static constexpr float kNeverButtonX = -80;
  static constexpr Vec2 kNoticeOkButton{140, 72};
  static constexpr float kNoticeOkButtonX = 145;
  static constexpr float kButtonTextMargin = 18;
  static constexpr int kNeverTextSize = 26;
};

// The common start of the builders: a child of the parent with its own panel and the dimming. The
// popup component is added by the caller.
GameObject& PopupRoot(GameObject& parent, const std::string& id) {
  GameObject& root = parent.AddChild(id);
  root.AddComponent<engine::UIPanel>();
  ui::Dim(root);
  return root;
}

// The label's width follows the button's sprite: 270 wide gives 270 - 2 * 18 = 234 for the text.
// The sprite is used without a null check, so the button's object must carry a UISprite.
engine::UILabel& ButtonLabel(engine::UIButton& button, const std::string& text, int size = Layout::kButtonTextSize) {
  const float width = button.gameObject().GetComponent<engine::UISprite>()->width - 2 * Layout::kButtonTextMargin;
  return ui::Label(button.gameObject(), "label", text, size, {width, 60}, {0, 0}, {0.36f, 0.24f, 0.16f, 1}, 5);
}

GameObject& BuildConfirm(GameObject& parent) {
  GameObject& root = PopupRoot(parent, "Popup_Confirm");
  auto& p = root.AddComponent<Popup_Confirm>();
  ui::Sprite(root, "bg", "panel_confirm", Layout::kPanel, {0, 0});
  // The message starts empty; the popup keeps the pointer so that its text can be filled in later.
  p.label_text = &ui::Label(root, "label_text", "", Layout::kTextSize, Layout::kText, {0, Layout::kTextY});
  // The handler holds the component by reference, so it must not run after the popup component is
  // gone. The button is a child of the object that carries it.
  auto& ok = ui::Button(root, "OnOK", "btn_yellow", Layout::kButton, {0, Layout::kButtonY}, [&p] { p.OnOK(); });
  p.label_yes = &ButtonLabel(ok, "OK");
  return root;
}

GameObject& BuildYesNo(GameObject& parent) {
  GameObject& root = PopupRoot(parent, "Popup_YESNO");
  auto& p = root.AddComponent<Popup_YESNO>();
  ui::Sprite(root, "bg", "panel_confirm", Layout::kPanel, {0, 0});
  p.label_text = &ui::Label(root, "label_text", "", Layout::kTextSize, Layout::kText, {0, Layout::kTextY});
  // Yes stands on the right and no on the left. Both labels are read from the table in the
  // language that is set while the popup is built.
  auto& yes = ui::Button(root, "OnOK", "btn_green", Layout::kButton, {Layout::kTwoButtonsX, Layout::kButtonY},
                         [&p] { p.OnOK(); });
  ButtonLabel(yes, Localization::Get().Text("UI_YES"));
  auto& no = ui::Button(root, "OnCancel", "btn_gray", Layout::kButton, {-Layout::kTwoButtonsX, Layout::kButtonY},
                        [&p] { p.OnCancel(); });
  ButtonLabel(no, Localization::Get().Text("UI_NO"));
  return root;
}

GameObject& BuildLoading(GameObject& parent) {
  GameObject& root = PopupRoot(parent, "Popup_Loading2D");
  root.AddComponent<Popup_Loading2D>();
  ui::Sprite(root, "spinner", "loading_spinner", {96, 96}, {0, 0});
  return root;
}

GameObject& BuildUpdate(GameObject& parent) {
  GameObject& root = PopupRoot(parent, "Popup_Update");
  auto& p = root.AddComponent<Popup_Update>();
  ui::Sprite(root, "bg", "panel_popup", Layout::kNoticePanel, {0, 0});
  ui::Label(root, "label_title", Localization::Get().Text("UI_NOTICE"), Layout::kNoticeTitleSize, {400, 50},
            {0, Layout::kNoticeTitleY}, {0.36f, 0.24f, 0.16f, 1});
  // The news is read once, at building time. Without news the label is empty; leaving out the
  // notice altogether is up to the code that would open it.
  p.contents = &ui::Label(root, "contents", Popup_Update::News().value_or(""), Layout::kNoticeTextSize,
                          Layout::kNoticeText, {0, Layout::kNoticeTextY});
  auto& never = ui::Button(root, "neverShowAgain", "btn_gray", Layout::kNeverButton,
                           {Layout::kNeverButtonX, Layout::kNoticeButtonY}, [&p] { p.OnNeverShowAgain(); });
  ButtonLabel(never, Localization::Get().Text("UI_NEVER_SHOW"), Layout::kNeverTextSize);
  auto& ok = ui::Button(root, "confirm", "btn_yellow", Layout::kNoticeOkButton,
                        {Layout::kNoticeOkButtonX, Layout::kNoticeButtonY}, [&p] { p.OnOK(); });
  ButtonLabel(ok, "OK");
  p.neverShowAgain = &never.gameObject();
  p.confirm = &ok.gameObject();
  return root;
}

}  // namespace

// Code elsewhere can reach the builders only through these names, so a renamed template must be
// renamed wherever it is asked for.
void RegisterGeneralPopups() {
  auto& res = engine::Resources::Get();
  res.RegisterTemplate("Popups/Popup_Confirm", BuildConfirm);
  res.RegisterTemplate("Popups/Popup_YESNO", BuildYesNo);
  res.RegisterTemplate("Popups/Popup_Loading2D", BuildLoading);
  res.RegisterTemplate("Popups/Popup_Update", BuildUpdate);
}

}  // namespace fw
