// File input and output of quilmark-cli. Every output is written to a temporary file in its
// target's folder (unnamed where the file system allows, else named and removed by an
// interrupting signal) and then given the target's name, so a failure or a kill never leaves a
// half-written or truncated file; an existing target is replaced only when the caller allows it.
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

// Writes `bytes` to `path` atomically, replacing an existing file only with `replace`.
bool WriteOutputFile(const std::string& path, std::span<const std::uint8_t> bytes, bool replace,
                     std::string* error);

// The file to read for the input name `path`: `path` itself, or for "-" standard input, read
// once into memory (an anonymous memory file; nothing goes to disk) and named by a path of this
// process. More than `limit` bytes on standard input are refused after reading `limit` + 1.
// A `path` that names something other than a regular file (a pipe, socket, device or folder)
// is refused before anything opens it, so that nothing waits for a writer. Nothing, with the
// reason in `error`, on failure.
std::optional<std::string> InputFile(const std::string& path, std::uint64_t limit,
                                     std::string* error);

// The first `count` bytes of the regular file at `path` (fewer when it is shorter); empty when
// it is not a regular file or cannot be read. Never waits on a pipe or device.
std::vector<std::uint8_t> ReadFileHead(const std::string& path, std::size_t count);

// The name to show for a file InputFile gave: "-" for standard input's copy, else `file`.
std::string ShownName(const std::string& file);

// Why `path` cannot be opened for reading (", No such file or directory", ", not a regular
// file"), or nothing when it can; never waits on a pipe or device.
std::string OpenProblem(const std::string& path);

// A private folder for the few temporary files the controller must be given by name, removed
// with everything in it when the program ends. Empty when none can be made.
const std::string& PrivateFolder();
// The name `name` in the private folder, listed with the folder for removal by an interrupting
// signal (romlib/rom_temp_names.h); empty when there is no private folder.
std::string PrivateFile(const std::string& name);

// Writes a file of `size` bytes to `path` as WriteOutputFile does, the bytes handed by
// `produce` in pieces to the writer it gets (RomWriteFileInPieces), so they are never held
// whole. When `produce` returns false nothing is written.
bool WriteOutputFileInPieces(const std::string& path, std::uint32_t size, bool replace,
                             const std::function<bool(const RomPieceWriter&)>& produce,
                             std::string* error);

// Writes `bytes` to standard output and flushes it.
bool WriteStandardOutput(std::span<const std::uint8_t> bytes, std::string* error);

}  // namespace cli
