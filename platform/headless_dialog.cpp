#include "platform/headless_dialog.h"

#include <algorithm>

#include <stdexcept>

namespace platform {

HeadlessDialogHost::~HeadlessDialogHost() { Finish(); }

bool HeadlessDialogHost::Open(Dialog& dialog) {
    // A dialog still attached from an earlier Open is detached before its state is replaced.
    Finish();
    dialog_ = &dialog;
    order_.clear();
    controls_.clear();
    title_ = dialog.Template().caption;
    largeIcon_.reset();
    smallIcon_.reset();
    menu_.clear();
    about_.clear();
    ended_.reset();
    unnamed_.clear();
    acceptFiles_ = false;
    preview_ = PreviewPicture{};
    pane_ = nullptr;
    dialog_ = &dialog;
    AddControls(dialog.Template());
    // The table must be complete before this, since OnInitDialog may already read and change
    // controls through the host.
    dialog.Attach(this);
    return dialog.OnInitDialog();
}

void HeadlessDialogHost::AddControls(const DialogTemplate& from) {
    // Compared by address: only the dialog's own template fills `unnamed_`, and a pane's unnamed
    // texts are skipped.
    const bool own = dialog_ != nullptr && &from == &dialog_->Template();
    for (const ControlTemplate& c : from.controls) {
        if (c.id == -1) {  // unnamed statics cannot be reached by ID
            if (own) unnamed_.push_back(c.text);
            continue;
        }
        ControlState state;
        state.kind = c.kind;
        state.text = c.text;
        state.visible = (c.styles & style::kVisible) != 0;
        controls_[c.id] = state;
        order_.push_back(c.id);
    }
}

void HeadlessDialogHost::AddPaneControls(const DialogTemplate& pane) {
    // Only the pointer is kept, so the pane's template must outlive its use by TemplateOf; a later
    // pane replaces it.
    pane_ = &pane;
    AddControls(pane);
}

const DialogTemplate* HeadlessDialogHost::TemplateOf(int id) const {
    if (dialog_ != nullptr && dialog_->Template().Find(id) != nullptr) return &dialog_->Template();
    if (pane_ != nullptr && pane_->Find(id) != nullptr) return pane_;
    return nullptr;
}

int HeadlessDialogHost::RunModal(Dialog& dialog) {
    Open(dialog);
    // OnInitDialog may already have called EndModal; then the script is skipped and that result is
    // returned.
    if (script_ && !Ended()) script_(*this);
    const int result = ended_.value_or(kIdCancel);
    Finish();
    return result;
}

void HeadlessDialogHost::Finish() {
    // `ended_` and the control table stay, so results can still be read after the dialog is
    // detached.
    if (dialog_ != nullptr) dialog_->Detach();
    dialog_ = nullptr;
}

bool HeadlessDialogHost::Click(int id) {
    ControlState* state = Find(id);
    if (dialog_ == nullptr || Ended() || state == nullptr || !state->enabled || !state->visible)
        return false;
    if (state->kind == ControlKind::kAutoRadio) {
        const DialogTemplate* from = TemplateOf(id);
        const auto start = from != nullptr ? from->RadioGroupStart(id) : std::nullopt;
        // With radios 10, 11 and 12 in one group, a click on 11 finds start 10, and the loop
        // checks 11 and clears 10 and 12.
        if (start)
            for (int other : from->RadioGroup(*start))
                if (ControlState* s = Find(other)) s->checked = other == id;
    } else if (state->kind == ControlKind::kAutoCheckBox) {
        state->checked = !state->checked;
    }
    // The state is changed before OnCommand so that the dialog's handler sees the new check marks.
    // Statics and edits count as clicked but send no command.
    if (state->kind == ControlKind::kStatic || state->kind == ControlKind::kEdit) return true;
    dialog_->OnCommand(id);
    return true;
}

bool HeadlessDialogHost::EnterText(int id, std::string_view text) {
    ControlState* state = Find(id);
    const DialogTemplate* from = TemplateOf(id);
    // ControlState has no read-only flag, so the style is taken from the template.
    const ControlTemplate* control = from != nullptr ? from->Find(id) : nullptr;
    if (dialog_ == nullptr || Ended() || state == nullptr || control == nullptr ||
        state->kind != ControlKind::kEdit || (control->styles & style::kReadOnly) != 0 ||
        !state->enabled || !state->visible)
        return false;
    state->text = text;
    dialog_->OnCommand(id);
    return true;
}

void HeadlessDialogHost::PressKey(int key) {
    if (dialog_ == nullptr || Ended()) return;
    WindowMessage message;
    message.kind = WindowMessage::Kind::kKeyDown;
    message.key = key;
    if (dialog_->PreTranslateMessage(message)) return;
    if (key == kKeyEscape) dialog_->OnCancel();
    // Return presses the default button (nothing when it is disabled or hidden); without one
    // it is the dialog's OK.
    if (key == kKeyReturn) {
        if (defaultButton_ != 0)
            Click(defaultButton_);
        else
            dialog_->OnOK();
    }
}

void HeadlessDialogHost::Close() {
    if (dialog_ != nullptr && !Ended()) dialog_->OnCancel();
}

void HeadlessDialogHost::SystemCommand(int commandId) {
    if (dialog_ != nullptr && !Ended()) dialog_->OnSysCommand(commandId);
}

namespace {
// Answers size queries with fixed numbers and notes what OnPaint does; a second DrawIcon
// overwrites the first.
class RecordingPaint : public PaintContext {
public:
    RecordingPaint(int w, int h, int icon) : w_(w), h_(h), icon_(icon) {}
    int ClientWidth() const override { return w_; }
    int ClientHeight() const override { return h_; }
    int IconWidth() const override { return icon_; }
    int IconHeight() const override { return icon_; }
    void EraseIconBackground() override { record.erased = true; }
    void DrawIcon(int x, int y, IconId icon) override {
        record.x = x;
        record.y = y;
        record.icon = icon;
    }
    PaintRecord record;

private:
    int w_, h_, icon_;
};
}  // namespace

PaintRecord HeadlessDialogHost::Paint(bool minimised, int clientWidth, int clientHeight,
                                      int iconSize) {
    RecordingPaint paint(clientWidth, clientHeight, iconSize);
    // IsIconic answers from this flag, so it is set only around OnPaint.
    iconic_ = minimised;
    if (dialog_ != nullptr) dialog_->OnPaint(paint);
    iconic_ = false;
    return paint.record;
}

const ControlState& HeadlessDialogHost::State(int id) const {
    const auto it = controls_.find(id);
    // A test that asks for an unknown ID gets an exception, while the window functions below
    // ignore one or give an empty result.
    if (it == controls_.end()) throw std::out_of_range("no control " + std::to_string(id));
    return it->second;
}

std::vector<int> HeadlessDialogHost::EnabledButtons() const {
    std::vector<int> ids;
    for (int id : order_) {
        // at() finds each ID, because AddControls adds to `order_` and `controls_` together and
        // Open clears both.
        const ControlState& s = controls_.at(id);
        if ((s.kind == ControlKind::kPushButton || s.kind == ControlKind::kDefPushButton) &&
            s.enabled)
            ids.push_back(id);
    }
    return ids;
}

ControlState* HeadlessDialogHost::Find(int id) {
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : &it->second;
}

void HeadlessDialogHost::EnableControl(int id, bool enable) {
    if (ControlState* s = Find(id)) s->enabled = enable;
}
void HeadlessDialogHost::ShowControl(int id, bool show) {
    if (ControlState* s = Find(id)) s->visible = show;
}
void HeadlessDialogHost::SetControlText(int id, std::string_view text) {
    if (ControlState* s = Find(id)) s->text = std::string(text);
}
std::string HeadlessDialogHost::ControlText(int id) const {
    const auto it = controls_.find(id);
    return it == controls_.end() ? std::string() : it->second.text;
}
void HeadlessDialogHost::SetButtonCheck(int id, bool checked) {
    if (ControlState* s = Find(id)) s->checked = checked;
}
bool HeadlessDialogHost::IsButtonChecked(int id) const {
    const auto it = controls_.find(id);
    return it != controls_.end() && it->second.checked;
}
void HeadlessDialogHost::SetTitle(std::string_view title) { title_ = std::string(title); }
void HeadlessDialogHost::SetIcon(IconId icon, bool large) {
    (large ? largeIcon_ : smallIcon_) = icon;
}
void HeadlessDialogHost::AppendSystemMenuSeparator() { menu_.push_back(MenuItem{}); }
void HeadlessDialogHost::AppendSystemMenuItem(int commandId, std::string_view text) {
    menu_.push_back(MenuItem{commandId, std::string(text)});
}
void HeadlessDialogHost::SetSystemMenuItemText(int commandId, std::string_view text) {
    for (MenuItem& item : menu_)
        if (item.commandId == commandId) item.text = std::string(text);
}
void HeadlessDialogHost::EndModal(int result) {
    if (!ended_) ended_ = result;
}
void HeadlessDialogHost::ShowAbout(std::string_view title, std::string_view text) {
    about_.emplace_back(std::string(title), std::string(text));
}

void HeadlessDialogHost::RetextControls(const DialogTemplate& texts) {
    std::size_t unnamed = 0;
    for (const ControlTemplate& c : texts.controls) {
        if (c.id == -1) {
            // Controls without an ID are paired by position, so `texts` must list them in the
            // order of the dialog's template.
            if (unnamed < unnamed_.size()) unnamed_[unnamed++] = c.text;
        } else if (ControlState* s = Find(c.id); s != nullptr && s->kind != ControlKind::kEdit) {
            // Edits are left out so that typed text survives.
            s->text = c.text;
        }
    }
}

bool HeadlessDialogHost::DropFiles(const std::vector<std::string>& paths) {
    if (dialog_ == nullptr || Ended() || !acceptFiles_ || paths.empty()) return false;
    dialog_->OnDropFiles(paths);
    return true;
}

void HeadlessDialogHost::AddRecentFile(const std::string& path) {
    std::erase(recent_, path);
    recent_.insert(recent_.begin(), path);
}

bool HeadlessDialogHost::PickRecentFile(const std::string& path) {
    if (dialog_ == nullptr || Ended() ||
        std::find(recent_.begin(), recent_.end(), path) == recent_.end())
        return false;
    dialog_->OnRecentFile(path);
    return true;
}

}  // namespace platform
