// The open and save file dialogs. A request carries the kind, the filters and the capacity of
// the name buffer; the answer is the chosen path, or an empty one when the dialog was cancelled
// or the chosen name does not fit the buffer. One process-wide implementation is current at a
// time, as for the message box: scripted (tests), or the Qt one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class FileDialogKind : std::uint8_t { kOpen, kSave };

struct FileFilter {
    std::string description;  // "BIOS ROM Files (*.rom)"
    std::string pattern;      // "*.rom"; several patterns are separated by ';'
    bool operator==(const FileFilter&) const = default;
};

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::kOpen;
    std::vector<FileFilter> filters;
    // Characters the name buffer holds, the terminator included.
    std::size_t nameCapacity = 260;
    // The folder and name the dialog starts with (a proposed name for a save dialog); empty:
    // the folder last used for the same `purpose`.
    std::string initialPath;
    // What the dialog is for ("rom", "picture", "save-rom", "save-image"): the last folder is
    // remembered for each.
    std::string purpose;
};

// The filters of the framework's bar form, "description|pattern|description|pattern||".
std::vector<FileFilter> ParseFilterString(std::string_view barForm);
// True when `fileName` (no folders) matches one of the ';'-separated wildcard patterns ('*' any
// run, '?' one character). Letters match regardless of case, as filters do on Windows, so
// BIOS.ROM is offered under *.rom.
bool FilterMatches(std::string_view patterns, std::string_view fileName);

class FileDialog {
public:
    virtual ~FileDialog() = default;
    // Shows the dialog modally; the chosen path, or empty when cancelled.
    virtual std::string Choose(const FileDialogRequest& request) = 0;
};

// The current implementation. Until one is set, every dialog is cancelled.
FileDialog& CurrentFileDialog();
// Makes `dialog` current and returns the previous one (null for the built-in default).
FileDialog* SetFileDialog(FileDialog* dialog);

// Shows a dialog through the current implementation. A chosen name with more characters than
// the buffer holds (nameCapacity - 1) gives an empty name, as a cancel does.
std::string ShowFileDialog(const FileDialogRequest& request);

// A file dialog without a display: answers are the paths the test queued (an empty one is a
// cancel; with none queued the dialog is cancelled), and every request is recorded.
class HeadlessFileDialog : public FileDialog {
public:
    void QueueAnswer(std::string path) { answers_.push_back(std::move(path)); }
    std::string Choose(const FileDialogRequest& request) override;
    const std::vector<FileDialogRequest>& Shown() const { return shown_; }
    std::size_t PendingAnswers() const { return answers_.size(); }
    void Clear();

private:
    std::deque<std::string> answers_;
    std::vector<FileDialogRequest> shown_;
};

class ScopedFileDialog {
public:
    explicit ScopedFileDialog(FileDialog& dialog) : previous_(SetFileDialog(&dialog)) {}
    ~ScopedFileDialog() { SetFileDialog(previous_); }
    ScopedFileDialog(const ScopedFileDialog&) = delete;
    ScopedFileDialog& operator=(const ScopedFileDialog&) = delete;

private:
    FileDialog* previous_;
};

}  // namespace platform
