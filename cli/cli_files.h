// File input and output of quilmark-cli. Every output is written to a temporary file beside its
// target and then renamed into place, so a failure never leaves a half-written or truncated
// file; an existing target is replaced only when the caller allows it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "romlib/romlib.h"  // RomPageBlock, RomPieceWriter

namespace cli {

// Reads a whole regular file. False, with a reason in `error`, when it cannot.
bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error);
// The same into a page block (for large inputs: nothing is zero-filled first).
bool ReadFileBytes(const std::string& path, RomPageBlock* bytes, std::string* error);

// True when `path` names an existing file system entry (a dangling link counts).
bool PathExists(const std::string& path);

// Why no new file can be made at `path`: its folder does not exist, is not a folder, or does not
// let this process create files. Nothing when the folder looks fine.
std::optional<std::string> FolderProblem(const std::string& path);

// The file that writing `path` should replace: the file a link names, so that the link stays,
// otherwise `path` itself.
std::string WriteTarget(const std::string& path);

// A fresh name in the folder of `path` that no file has yet (the file is not created).
std::string TemporaryPathBeside(const std::string& path);

// Moves the finished file `temp` to `path`. Without `replace` an existing `path` is left alone
// and the move fails. `temp` is removed whenever the move fails.
bool PublishFile(const std::string& temp, const std::string& path, bool replace,
                 std::string* error);

// Writes `bytes` to `path` atomically, replacing an existing file only with `replace`.
bool WriteOutputFile(const std::string& path, std::span<const std::uint8_t> bytes, bool replace,
                     std::string* error);

// The file to read for the input name `path`: `path` itself, or for "-" a private copy of
// standard input (read once, removed when the program ends). Nothing, with the reason in
// `error`, when standard input cannot be read.
std::optional<std::string> InputFile(const std::string& path, std::string* error);

// A private folder for the program's temporary files, removed with everything in it when the
// program ends. Empty when none can be made.
const std::string& PrivateFolder();

// Writes a file of `size` bytes to `path` as WriteOutputFile does, the bytes handed by
// `produce` in pieces to the writer it gets (RomWriteFileInPieces), so they are never held
// whole. When `produce` returns false nothing is written.
bool WriteOutputFileInPieces(const std::string& path, std::uint32_t size, bool replace,
                             const std::function<bool(const RomPieceWriter&)>& produce,
                             std::string* error);

// Writes `bytes` to standard output and flushes it.
bool WriteStandardOutput(std::span<const std::uint8_t> bytes, std::string* error);

}  // namespace cli
