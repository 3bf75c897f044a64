#include "cli/cli_json.h"

#include <cstdio>

namespace cli {

void JsonRecords::Add(const std::string& file, const nlohmann::ordered_json& fields) {
    nlohmann::ordered_json record = {{"schema", schema_}, {"file", file}};
    for (auto it = fields.begin(); it != fields.end(); ++it)
        if (it.key() != "schema" && it.key() != "file") record[it.key()] = it.value();
    records_.push_back(std::move(record));
}

void JsonRecords::AddFailure(const std::string& file, const std::string& error) {
    records_.push_back({{"schema", schema_}, {"file", file}, {"error", error}});
}

void JsonRecords::Print() const {
    const std::string text =
        (inputs_ == 1 && records_.size() == 1 ? records_[0] : records_).dump();
    std::printf("%s\n", text.c_str());
}

}  // namespace cli
