#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ZOZ::Common {

// Splits `text` at every comma. No quoting and no trimming: blanks stay in
// their fields, adjacent commas give empty fields, an empty text gives one
// empty field.
void zGetCommaText(std::string_view text, std::vector<std::string>& list);

}  // namespace ZOZ::Common
