// The page's bindings: a thin layer over the controller (CCL), the dialog's previews and texts,
// and the picture layer. The page writes the files it is given into the module's in-memory file
// system and hands their paths over, as the dialog hands the controller the files its file
// dialogs chose; every rule (the picture checks, the replace, the rebuild and its
// confirmation) is the controller's.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/ccl.h"
#include "app/change_logo_dlg.h"
#include "app/change_logo_resources.h"
#include "app/logo_preview.h"
#include "app/translations_table.h"
#include "common/version.h"
#include "logo/rom_info.h"
#include "picture/convert.h"
#include "picture/decode.h"
#include "picture/encode.h"
#include "picture/picture_format.h"
#include "picture/resize.h"
#include "platform/message_box.h"
#include "platform/translate.h"
#include "rebuild/rebuild_space.h"
#include "rebuild/rom_check.h"
#include "romlib/romlib.h"

using emscripten::val;

namespace {

// The page's message box: every box is kept for the page to show. A box with OK and Cancel (a
// size warning) is answered with what the page was told to answer; every other box with its
// first button.
class PageMessageBox : public platform::MessageBox {
public:
    platform::MessageResult Show(const platform::MessageRequest& request) override {
        const bool question = request.buttons == platform::MessageButtons::kOkCancel;
        shown_.push_back({request.text, question});
        if (question) return goOn_ ? platform::MessageResult::kOk : platform::MessageResult::kCancel;
        return platform::FirstButton(request.buttons);
    }
    void Begin(bool goOn) {
        shown_.clear();
        goOn_ = goOn;
    }
    // [{text, question}] of the boxes shown since Begin.
    val Shown() const {
        val list = val::array();
        for (const auto& [text, question] : shown_) {
            val box = val::object();
            box.set("text", text);
            box.set("question", question);
            list.call<void>("push", box);
        }
        return list;
    }

private:
    std::vector<std::pair<std::string, bool>> shown_;
    bool goOn_ = false;
};

val Bytes(const std::uint8_t* data, std::size_t size) {
    // A copy: the module's memory may move when it grows.
    return val(emscripten::typed_memory_view(size, data)).call<val>("slice");
}

val Preview(const platform::PreviewPicture& preview) {
    val out = val::object();
    out.set("width", preview.width);
    out.set("height", preview.height);
    out.set("screenWidth", preview.screenWidth);
    out.set("screenHeight", preview.screenHeight);
    out.set("caption", preview.caption);
    out.set("rgba", Bytes(preview.rgba.data(), preview.rgba.size()));
    return out;
}

val Optional(std::optional<std::uint32_t> value) { return value ? val(*value) : val::null(); }

class Session {
public:
    Session() { platform::SetApplicationName("quilmark"); }

    // The program's translations (translations/*.ts) for every text the session gives.
    void SetLanguage(bool chinese) {
        platform::SetTranslator(chinese ? TranslateToChinese : TranslateToEnglish);
    }

    // Opens the ROM at `path`: its logos, their previews' facts, the checksum state.
    val OpenRom(const std::string& path) {
        Begin(false);
        controller_ = std::make_unique<CCL>();
        noConvert_ = false;
        type_ = 0;
        val out = val::object();
        const bool opened = platform::ShowOutcome(controller_->OpenRom(path));
        out.set("ok", opened);
        out.set("status", controller_->OpenStatus());
        out.set("romSize", controller_->RomSize());
        // The dialog's words for a ROM it cannot open: the message, the file, the reason.
        if (!opened) out.set("failure", OpenFailureText(path, controller_->OpenStatus()));
        if (opened) {
            // What the controller found damaged: failing checksums, then module streams that do
            // not decode (a replace goes on only once the page has been told to).
            const RomDamage& damage = controller_->Damage();
            val sums = val::object();
            sums.set("checked", damage.sumsChecked);
            val failures = val::array();
            for (const std::string& f : damage.sumFailures) failures.call<void>("push", f);
            for (const std::string& f : damage.streamFailures) failures.call<void>("push", f);
            sums.set("failures", failures);
            out.set("checksums", sums);
            val logos = val::object();
            logos.set("oem", Logo(LOGO_TYPE_OEM, controller_->HasOemLogo()));
            logos.set("small", Logo(LOGO_TYPE_SMALL, controller_->HasSmallLogo()));
            out.set("logos", logos);
        }
        out.set("messages", box_.Shown());
        return out;
    }

    // Makes the logo of `small` or the full-screen one current: its preview and the space line.
    val SelectKind(bool small, bool afterReplace) {
        Begin(false);
        val out = val::object();
        type_ = small ? LOGO_TYPE_SMALL : LOGO_TYPE_OEM;
        out.set("ok", controller_ && platform::ShowOutcome(controller_->SelectLogo(type_)));
        out.set("format", controller_ ? controller_->GetCurrentFormat() : LOGO_NONE);
        out.set("preview",
                CurrentLogoPreview(afterReplace ? PreviewText::kInNewRom : PreviewText::kInRom));
        out.set("space", SpaceLine(std::nullopt));
        out.set("messages", box_.Shown());
        return out;
    }

    // Save image: the current logo written to `path` by the controller (a GRFX logo as its
    // 16-colour BMP); with `png`, that picture as a PNG.
    val SaveLogo(const std::string& path, bool png) {
        Begin(false);
        val out = val::object();
        bool ok = false;
        if (controller_ && platform::ShowOutcome(controller_->SelectLogo(type_))) {
            std::vector<std::uint8_t> bytes;
            ok = platform::ShowOutcome(controller_->SaveLogo(path)) && ReadPictureFile(path, bytes);
            if (ok && png) {
                picture::RgbaImage image;
                std::vector<std::uint8_t> encoded;
                std::string error;
                ok = picture::DecodePicture(bytes, image, error) &&
                     picture::EncodePng(image, encoded, error);
                if (!ok) out.set("error", error);
                bytes = std::move(encoded);
            }
            if (ok) out.set("bytes", Bytes(bytes.data(), bytes.size()));
            out.set("format", controller_->GetCurrentFormat());
        }
        out.set("ok", ok);
        out.set("messages", box_.Shown());
        return out;
    }

    // The picture at `path` as Replace would take it: as it is, when it is a BMP, JPEG or PCX
    // that a trial replace takes (or refuses only for want of room) and `convert` is false; otherwise converted with the fit,
    // background and dither given (into `convertedPath`). Its preview and the space line.
    val ChoosePicture(const std::string& path, const std::string& convertedPath, bool convert,
                      const std::string& fit, const std::string& background, bool dither,
                      bool noGrfx) {
        Begin(false);
        // The dialog's "Don't make GRFX" box: a 16-colour BMP for the full-screen logo stays a BMP.
        noConvert_ = noGrfx && type_ == LOGO_TYPE_OEM;
        val out = val::object();
        replacePath_.clear();
        std::vector<std::uint8_t> bytes;
        if (!controller_ || type_ == 0 || !ReadPictureFile(path, bytes)) {
            out.set("ok", false);
            out.set("messages", box_.Shown());
            return out;
        }
        const picture::Format format = picture::SniffFormat(bytes);
        const bool takesAsItIs = format == picture::Format::kBmp ||
                                 format == picture::Format::kJpeg || format == picture::Format::kPcx;
        std::optional<ReplaceTrial> trial;
        if (takesAsItIs && !convert) {
            trial = controller_->TryReplace(Request(), path);
            if (trial->fits || trial->overflowBytes != 0) replacePath_ = path;
        }
        bool converted = false;
        if (replacePath_.empty()) {
            picture::ConvertOptions options;
            options.kind = type_ == LOGO_TYPE_SMALL ? picture::LogoKind::kSmall : picture::LogoKind::kOem;
            options.fit = picture::ParseFit(fit).value_or(picture::Fit::kLetterbox);
            options.dither = dither;
            const auto colour = picture::ParseColor(background);
            picture::ConvertedPicture result;
            std::string error;
            if (!colour) {
                out.set("error", std::string(BackgroundColourError()));
            } else {
                options.background = *colour;
                if (picture::ConvertPictureFile(bytes, options, result, error) &&
                    RomWriteFile((convertedPath + result.extension).c_str(), result.bytes.data(),
                                 static_cast<std::uint32_t>(result.bytes.size())) == rom_status::kOk) {
                    replacePath_ = convertedPath + result.extension;
                    converted = true;
                    trial.reset();
                } else {
                    out.set("error", PreviewCaption(PreviewText::kCannotConvert, error));
                }
            }
            // A picture that cannot be converted goes to Replace as it is: its checks say why.
            if (replacePath_.empty()) replacePath_ = path;
        }
        platform::PreviewPicture preview;
        const bool toGrfx = type_ == LOGO_TYPE_SMALL || !noConvert_;
        if (PreviewOfPicture(replacePath_, type_, toGrfx, preview)) {
            preview.caption = PreviewCaption(
                converted ? PreviewText::kNewConverted : PreviewText::kNewAsStored, preview.caption);
            out.set("preview", Preview(preview));
        }
        if (!trial) trial = controller_->TryReplace(Request(), replacePath_);
        out.set("converted", converted);
        out.set("space", SpaceLine(trial));
        out.set("ok", true);
        out.set("messages", box_.Shown());
        return out;
    }

    // Replace with the chosen picture; `goOn` answers a size warning with OK. On success the
    // preview is the logo in the new ROM.
    val Replace(bool goOn) {
        Begin(goOn);
        val out = val::object();
        const bool ok = controller_ && !replacePath_.empty() &&
                        CclReplaceAndKeep(*controller_, Request(), replacePath_);
        out.set("ok", ok);
        if (ok) {
            out.set("status", platform::Tr(kTextNewLogoCreated));
            out.set("preview", CurrentLogoPreview(PreviewText::kInNewRom));
            out.set("space", SpaceLine(std::nullopt));
        }
        out.set("messages", box_.Shown());
        return out;
    }

    // The ROM Save As writes: the working image's bytes.
    val RomBytes() const {
        if (!controller_ || controller_->RomBytes().empty()) return val::null();
        const std::span<const std::uint8_t> rom = controller_->RomBytes();
        return Bytes(rom.data(), rom.size());
    }

    void Close() {
        controller_.reset();
    }

private:
    // The replace the page asks for. A damaged ROM gets this far only once the page's "go on
    // anyway" is ticked, so its damage is gone on with (and kept in the new ROM).
    ReplaceRequest Request() const {
        ReplaceRequest request;
        request.logoType = type_;
        request.convert = !noConvert_;
        request.damage = DamageTreatment::kForce;
        return request;
    }

    void Begin(bool goOn) {
        box_.Begin(goOn);
        platform::SetMessageBox(&box_);
    }

    val Logo(std::uint8_t type, bool present) {
        val logo = val::object();
        logo.set("present", present);
        const RomImage* image = controller_ ? controller_->WorkImage() : nullptr;
        if (!present || image == nullptr) return logo;
        const std::uint16_t index = RomFindModuleIndex(image, type, 0, 0);
        if (index < std::min<std::uint16_t>(image->moduleCount, kRomMaxModules)) {
            logo.set("storedSize", image->modules[index].header.size);
            logo.set("compressed", image->modules[index].isCompressed != 0);
        }
        logo.set("free", Optional(RebuildFreeBytes(*image, type)));
        platform::PreviewPicture preview;
        if (LogoPreview(type, preview)) logo.set("facts", preview.caption);
        return logo;
    }

    // The logo of `type` as the working copy of the ROM holds it, as the dialog shows it.
    bool LogoPreview(std::uint8_t type, platform::PreviewPicture& preview) const {
        std::vector<std::uint8_t> body(kLogoMaxBodySize);
        if (!controller_) return false;
        const std::uint32_t size = RomReadModule(controller_->RomBytes(), body, 0, type, 0);
        return size != 0 && PreviewOfLogo(qm::ByteSpan(body.data(), size), type, preview);
    }

    val CurrentLogoPreview(PreviewText where) const {
        platform::PreviewPicture preview;
        if (type_ == 0 || !LogoPreview(type_, preview)) return val::null();
        preview.caption = PreviewCaption(where, preview.caption);
        return Preview(preview);
    }

    // The dialog's space line: what the logo may grow by, and what the chosen picture would
    // make of it.
    std::string SpaceLine(const std::optional<ReplaceTrial>& trial) const {
        if (type_ == 0 || !controller_ || controller_->WorkImage() == nullptr) return {};
        std::string line;
        if (const auto free = RebuildFreeBytes(*controller_->WorkImage(), type_))
            line = SpaceFreeText(*free);
        if (!trial) return line;
        std::string fit;
        if (trial->fits && trial->freeBytes)
            fit = SpaceFitsText(trial->storedSize, *trial->freeBytes);
        else if (trial->overflowBytes != 0)
            fit = SpaceTooLargeText(trial->overflowBytes);
        else if (!trial->refusal.empty())
            fit = SpaceRefusedText(trial->refusal);
        if (line.empty() || fit.empty()) return line + fit;
        return line + "\n" + fit;
    }

    std::unique_ptr<CCL> controller_;
    PageMessageBox box_;
    std::uint8_t type_ = 0;
    bool noConvert_ = false;  // the page's "Don't make GRFX" box
    std::string replacePath_;
};

// The ending a picture file of the content at `path` is named with, told from its first bytes
// as a dropped file is: "bmp", "jpg" and "pcx" as the controller knows them, any other format
// the picture layer reads by its name ("png", "gif", "webp", ...); empty for anything else.
std::string PictureEnding(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (!ReadPictureFile(path, bytes)) return {};
    const picture::Format format = picture::SniffFormat(bytes);
    switch (format) {
        case picture::Format::kUnknown: return {};
        case picture::Format::kJpeg: return "jpg";
        default: break;
    }
    std::string ending(picture::FormatName(format));
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ending;
}

// The dialog's texts in the language asked for: every control's label by its ID (without its
// keyboard marker, "(&R)" or '&') and the texts the dialog puts into its controls.
val Texts(bool chinese) {
    const platform::Translator previous =
        platform::SetTranslator(chinese ? TranslateToChinese : TranslateToEnglish);
    val controls = val::object();
    for (const platform::DialogTemplate* t : {&ChangeLogoTemplate(), &ConvertPaneTemplate()}) {
        for (const platform::ControlTemplate& c : t->controls) {
            const std::string id = std::to_string(c.id);
            if (controls.hasOwnProperty(id.c_str())) continue;
            std::string text = platform::Tr(c.text);
            if (text.size() > 4 && text.ends_with(")") && text[text.size() - 4] == '(' &&
                text[text.size() - 3] == '&')
                text.resize(text.size() - 4);
            std::erase(text, '&');
            controls.set(id, text);
        }
    }
    val out = val::object();
    out.set("controls", controls);
    out.set("title", std::string(kTitlePrefix) + quilmark::kVersion);
    out.set("selectLogo", platform::Tr(kTextSelectLogo));
    out.set("onlyOem", platform::Tr(kTextOnlyOemLogo));
    out.set("onlySmall", platform::Tr(kTextOnlySmallLogo));
    out.set("noLogos", platform::Tr(kTextNoLogoModules));
    out.set("oemHint", platform::Tr(kTextOemHint));
    out.set("smallHint", platform::Tr(kTextSmallHint));
    out.set("errorOpeningRom", platform::Tr(kMsgErrorOpeningRom));
    out.set("newLogoCreated", platform::Tr(kTextNewLogoCreated));
    // The switch names the other language, in that language.
    out.set("switchLabel", std::string(chinese ? "English texts" : "\xE4\xB8\xAD\xE6\x96\x87"));
    platform::SetTranslator(previous);
    return out;
}

}  // namespace

EMSCRIPTEN_BINDINGS(quilmark) {
    emscripten::class_<Session>("Session")
        .constructor<>()
        .function("setLanguage", &Session::SetLanguage)
        .function("openRom", &Session::OpenRom)
        .function("selectKind", &Session::SelectKind)
        .function("saveLogo", &Session::SaveLogo)
        .function("choosePicture", &Session::ChoosePicture)
        .function("replace", &Session::Replace)
        .function("romBytes", &Session::RomBytes)
        .function("close", &Session::Close);
    emscripten::function("texts", &Texts);
    emscripten::function("pictureEnding", &PictureEnding);
}
