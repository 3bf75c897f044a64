// The JSON listings of quilmark-cli (info, verify and replace with --json): one record per input,
// in input order, each naming its input in "file". A failure is a record too, with the message
// in "error", so a script can pair every input with its record. One input prints its record as
// one object, several print an array.
#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace cli {

// The "schema" numbers of the listings: raised whenever a key is added, removed or renamed.
// info: 2 added modules[].damaged; 3 added "file" and the failure records with "error".
inline constexpr int kInfoSchema = 3;
// verify: 2 added the failure records with "error"; 3 added "damaged_streams".
inline constexpr int kVerifySchema = 3;
// replace: 1 is its first listing.
inline constexpr int kReplaceSchema = 1;

class JsonRecords {
public:
    JsonRecords(int schema, std::size_t inputs) : schema_(schema), inputs_(inputs) {}

    // The record of `file`: "schema" and "file" first, then the keys of `fields`.
    void Add(const std::string& file, const nlohmann::ordered_json& fields);
    // The record of an input that failed before it could be read: "schema", "file", "error".
    void AddFailure(const std::string& file, const std::string& error);
    // The record alone for one input, otherwise the array; one line on standard output.
    void Print() const;

private:
    int schema_;
    std::size_t inputs_;
    nlohmann::ordered_json records_ = nlohmann::ordered_json::array();
};

}  // namespace cli
