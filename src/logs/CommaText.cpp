/*
 * Splits text into fields at every comma, so n commas always give n + 1 fields; "a,,b" gives "a",
 * "", "b".
 */
#include "logs/CommaText.h"

namespace ZOZ::Common {

void zGetCommaText(std::string_view text, std::vector<std::string>& list) {
    list.clear();
    std::string field;
    for (char c : text) {
        if (c == ',') {
            list.push_back(std::move(field));
            field.clear();
        } else {
            field += c;
        }
    }
    list.push_back(std::move(field));
}

}  // namespace ZOZ::Common
