#include "app/change_logo_app.h"

#include "app/change_logo_dlg.h"

#include "platform/message_box.h"

namespace {
// The working buffer of the command line, terminator included.
constexpr std::size_t kCommandLineBuffer = 256;
}  // namespace

std::string CChangeLogoApp::CommandLineRom(std::span<const std::string> arguments) {
    if (arguments.size() != 1) return {};
    const std::string& word = arguments[0];
    if (word.size() >= kCommandLineBuffer) return {};
    // Blanks and control characters alone name nothing.
    bool blank = true;
    for (const char c : word)
        if (static_cast<unsigned char>(c) > ' ') blank = false;
    return blank ? std::string() : word;
}

bool CChangeLogoApp::InitInstance(std::string_view programPath,
                                  std::span<const std::string> arguments,
                                  platform::DialogHost& host) {
    const std::size_t slash = programPath.rfind('/');
    const std::string_view baseName =
        slash == std::string_view::npos ? programPath : programPath.substr(slash + 1);
    if (!baseName.empty()) platform::SetApplicationName(baseName);

    CChangeLogoDlg dialog;
    dialog.m_strCmdLineRom = CommandLineRom(arguments);
    dialog.DoModal(host);
    return false;
}
