// Picture files as quilmark-cli meets them: a new logo's type told from its content (the
// controller goes by the name), and the name a saved logo may have.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cli {

// The path to hand the controller for the new logo `picture`. Its type comes from the content:
// a name that says otherwise (a PNG named .bmp) is refused naming both; a name the controller
// would not know (.jpeg, none) gets a link in a private folder with the name it knows. Reports
// and gives nothing on a refusal. A picture of no logo kind is passed on for the controller to
// refuse.
// `name` is the picture as the user named it ("-" for standard input, whose copy `picture` is).
std::optional<std::string> PictureForController(const std::string& picture, const std::string& name);

// Why `out` is a wrong name for a saved logo of LogoFormat `format` (a JPEG logo into x.bmp),
// naming the right extension; nothing when its extension fits or is none of the picture ones.
std::optional<std::string> SaveNameProblem(const std::string& out, std::uint8_t format);

}  // namespace cli
