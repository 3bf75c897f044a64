// The key trees of info --json and verify --json on the sample ROM, held against the files in
// tests/data/cli/json/: COMMAND.schemaN.keys lists every key path with the type it has there.
// Keys are never renamed or removed within one schema number, so a change of the tree fails
// here until the schema number goes up and a file for the new number is written
// (QM_WRITE_JSON_KEYS=1 writes it from the program's output).
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <set>
#include <sstream>

#include "tests/cli/cli_fixture.h"

namespace qmcli {
namespace {

const char* TypeName(const nlohmann::json& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::object: return "object";
        case nlohmann::json::value_t::array: return "array";
        case nlohmann::json::value_t::string: return "string";
        case nlohmann::json::value_t::boolean: return "boolean";
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned: return "integer";
        case nlohmann::json::value_t::number_float: return "number";
        default: return "other";
    }
}

// "path: type" for every key below `j`; the elements of an array share the path "name[]".
void KeyTree(const nlohmann::json& j, const std::string& path, std::set<std::string>& out) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string p = path.empty() ? it.key() : path + "." + it.key();
            out.insert(p + ": " + TypeName(it.value()));
            KeyTree(it.value(), p, out);
        }
    } else if (j.is_array()) {
        for (const auto& element : j) KeyTree(element, path + "[]", out);
    }
}

std::string Joined(const std::set<std::string>& lines) {
    std::string s;
    for (const auto& line : lines) s += line + "\n";
    return s;
}

class JsonKeys : public CliTest {
protected:
    void Check(const std::string& command) {
        const Result r = Run({command, "--json", Sample("sample.rom")});
        ASSERT_EQ(r.status, 0) << r.err;
        const nlohmann::json j = nlohmann::json::parse(r.out);
        ASSERT_TRUE(j.is_object());
        ASSERT_TRUE(j.contains("schema") && j["schema"].is_number_integer());
        const int schema = j["schema"].get<int>();
        std::set<std::string> keys;
        KeyTree(j, "", keys);
        const fs::path golden = fs::path(QUILMARK_TEST_DATA) / "data/cli/json" /
                                (command + ".schema" + std::to_string(schema) + ".keys");
        if (const char* w = std::getenv("QM_WRITE_JSON_KEYS"); w != nullptr && *w == '1') {
            std::ofstream(golden) << Joined(keys);
            GTEST_SKIP() << "wrote " << golden;
        }
        ASSERT_TRUE(fs::exists(golden))
            << command << " --json says schema " << schema << ", and " << golden
            << " does not exist: a new schema number needs its key file";
        EXPECT_EQ(Joined(keys), ReadText(golden))
            << command << " --json changed its keys under schema " << schema
            << ": keys are never renamed or removed without the schema number going up";
    }
};

TEST_F(JsonKeys, InfoKeysFollowTheSchemaNumber) { Check("info"); }
TEST_F(JsonKeys, VerifyKeysFollowTheSchemaNumber) { Check("verify"); }

}  // namespace
}  // namespace qmcli
