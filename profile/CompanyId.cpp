#include "profile/CompanyId.h"

namespace jizdomat {

bool IsCompanyId(const std::string& text)
{
    if (text.size() != 8)
        return false;
    int sum = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        if (i < 7)
            sum += (text[i] - '0') * static_cast<int>(8 - i);
    }
    // A remainder of 0 gives 1, of 1 gives 0, else 11 less it.
    const int check = (11 - sum % 11) % 10;
    return text[7] - '0' == check;
}

}  // namespace jizdomat
