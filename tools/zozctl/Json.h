#pragma once

// Just enough JSON for one result object: strings, numbers, booleans,
// arrays of strings and nested objects, keys kept in insertion order.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zozctl {

// A JSON string literal of UTF-8 text, quotes included.
std::string JsonString(std::string_view text);

class JsonObject {
public:
    JsonObject& Str(const std::string& key, std::string_view value);
    JsonObject& Num(const std::string& key, int64_t value);
    JsonObject& Bool(const std::string& key, bool value);
    JsonObject& StrArray(const std::string& key, const std::vector<std::string>& values);
    JsonObject& Obj(const std::string& key, const JsonObject& value);
    JsonObject& ObjArray(const std::string& key, const std::vector<JsonObject>& values);
    std::string Text() const;

private:
    JsonObject& Raw(const std::string& key, std::string text);
    std::vector<std::pair<std::string, std::string>> mFields;  // key, JSON text
};

}  // namespace zozctl
