#include "platform/dialog.h"

#include "platform/message_box.h"

namespace platform {

void DataExchange::Text(int id, std::string& value) {
    if (failed_) return;
    if (save_)
        value = window_.ControlText(id);
    else
        window_.SetControlText(id, value);
}

void DataExchange::MaxChars(const std::string& value, std::size_t maxChars) {
    if (failed_ || !save_ || Utf8Length(value) <= maxChars) return;
    std::string text = kMsgMaxCharsFormat;
    const std::size_t at = text.find("%1");
    text.replace(at, 2, std::to_string(maxChars));
    ShowMessage(text, MessageButtons::kOk, MessageIcon::kWarning);
    failed_ = true;
}

void DataExchange::Radio(int firstId, int& value) {
    if (failed_) return;
    const std::vector<int> group = template_.RadioGroup(firstId);
    if (save_) {
        value = -1;
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (window_.IsButtonChecked(group[i])) {
                value = static_cast<int>(i);
                break;
            }
        }
        return;
    }
    for (std::size_t i = 0; i < group.size(); ++i)
        window_.SetButtonCheck(group[i], value >= 0 && static_cast<std::size_t>(value) == i);
}

Dialog::~Dialog() {
    if (window_ != nullptr) window_->DialogDestroyed();
}

bool Dialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void Dialog::OnCommand(int id) {
    if (id == kIdCancel) OnCancel();
    if (id == kIdOk) OnOK();
}

bool Dialog::PreTranslateMessage(const WindowMessage&) { return false; }
void Dialog::OnSysCommand(int) {}
void Dialog::OnDropFiles(const std::vector<std::string>&) {}
void Dialog::OnRecentFile(const std::string&) {}
void Dialog::OnLanguageChanged() {}
void Dialog::OnPaint(PaintContext&) {}
IconId Dialog::OnQueryDragIcon() const { return kNoIcon; }
void Dialog::OnCancel() { EndDialog(kIdCancel); }

void Dialog::OnOK() {
    if (UpdateData(true)) EndDialog(kIdOk);
}

void Dialog::DoDataExchange(DataExchange&) {}

bool Dialog::UpdateData(bool saveAndValidate) {
    if (window_ == nullptr) return false;
    DataExchange exchange(*window_, template_, saveAndValidate);
    DoDataExchange(exchange);
    return !exchange.Failed();
}

void Dialog::EndDialog(int result) {
    if (window_ != nullptr) window_->EndModal(result);
}

void Dialog::EnableControl(int id, bool enable) {
    if (window_ != nullptr) window_->EnableControl(id, enable);
}
void Dialog::ShowControl(int id, bool show) {
    if (window_ != nullptr) window_->ShowControl(id, show);
}
void Dialog::SetControlText(int id, std::string_view text) {
    if (window_ != nullptr) window_->SetControlText(id, text);
}
std::string Dialog::ControlText(int id) const {
    return window_ != nullptr ? window_->ControlText(id) : std::string();
}
void Dialog::CheckButton(int id) {
    if (window_ != nullptr) window_->SetButtonCheck(id, true);
}
bool Dialog::IsButtonChecked(int id) const {
    return window_ != nullptr && window_->IsButtonChecked(id);
}
void Dialog::SetWindowTitle(std::string_view title) {
    if (window_ != nullptr) window_->SetTitle(title);
}
void Dialog::SetIcon(IconId icon, bool large) {
    if (window_ != nullptr) window_->SetIcon(icon, large);
}

}  // namespace platform
