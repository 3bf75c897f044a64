/*
 * Forwards a dialog's requests to the window attached to it and supplies default handlers for the
 * window's calls back. The window pointer is the only state used here, and it is null before
 * Attach and after Detach, so it is tested before each use. The default buttons travel from
 * OnCommand through OnOK or OnCancel to EndDialog.
 */
#include "platform/dialog.h"

namespace platform {

Dialog::~Dialog() {
    // After Detach the pointer is null, so a window that has already let go of the dialog is not
    // called here.
    if (window_ != nullptr) window_->DialogDestroyed();
}

bool Dialog::OnInitDialog() { return true; }

void Dialog::OnCommand(int id) {
    // Both handlers are virtual, so a derived class can check its input in OnOK and keep the
    // dialog open by not calling EndDialog. Other IDs are ignored here.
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

void Dialog::OnOK() { EndDialog(kIdOk); }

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
    // Without a window the result is empty, which a caller cannot tell from a control that has no
    // text.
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
