/*
 * Builds JSON text by hand. JsonString escapes text into a quoted literal, and JsonObject keeps
 * each field as a key with its value already rendered, in insertion order. Every setter renders
 * its value at once and passes it to Raw, so a nested object or array is fixed as text when it is
 * added, and later changes to the inner object do not reach the outer one. Text joins the fields
 * into one object and escapes only the keys.
 */
#include "Json.h"

#include <cstdio>

#include "logs/Cp1252.h"

namespace zozctl {

std::string JsonString(std::string_view text) {
    // Malformed UTF-8 (a unit's bytes, a file name) must not make the output invalid.
    const std::string clean = ZOZ::Logs::SanitizeUtf8(text);
    std::string out = "\"";
    for (char c : clean) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (u < 0x20 || u == 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", u);
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

JsonObject& JsonObject::Raw(const std::string& key, std::string text) {
    // Setting a key a second time replaces its value where it stands, so the field keeps the
    // position of its first insertion.
    for (auto& field : mFields)
        if (field.first == key) return field.second = std::move(text), *this;
    mFields.emplace_back(key, std::move(text));
    return *this;
}

JsonObject& JsonObject::Str(const std::string& key, std::string_view value) {
    return Raw(key, JsonString(value));
}

JsonObject& JsonObject::Num(const std::string& key, int64_t value) {
    return Raw(key, std::to_string(value));
}

JsonObject& JsonObject::Bool(const std::string& key, bool value) {
    return Raw(key, value ? "true" : "false");
}

JsonObject& JsonObject::StrArray(const std::string& key, const std::vector<std::string>& values) {
    std::string text = "[";
    // The comma goes before every element after the first, so an empty vector gives [] and a
    // single element gives ["a"].
    for (size_t i = 0; i < values.size(); ++i)
        text += (i ? "," : "") + JsonString(values[i]);
    return Raw(key, text + "]");
}

JsonObject& JsonObject::Obj(const std::string& key, const JsonObject& value) {
    return Raw(key, value.Text());
}

JsonObject& JsonObject::ObjArray(const std::string& key, const std::vector<JsonObject>& values) {
    std::string text = "[";
    for (size_t i = 0; i < values.size(); ++i)
        text += (i ? "," : "") + values[i].Text();
    return Raw(key, text + "]");
}

std::string JsonObject::Text() const {
    std::string text = "{";
    for (size_t i = 0; i < mFields.size(); ++i)
        text += (i ? "," : "") + JsonString(mFields[i].first) + ":" + mFields[i].second;
    return text + "}";
}

}  // namespace zozctl
