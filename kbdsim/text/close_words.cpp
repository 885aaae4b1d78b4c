#include "kbdsim/text/close_words.h"

#include <algorithm>
#include <cstddef>

#include "kbdsim/text/words.h"

namespace kbdsim {
namespace {

// The edit distance that counts swapping two neighbouring letters as one
// edit, the commonest slip in typing ("hlep"). Words of very different
// lengths are far apart without counting, so that a long bad word costs no
// more than reading it.
std::size_t EditDistance(std::string_view a, std::string_view b)
{
    constexpr std::size_t kFar = 99;
    if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > 2)
        return kFar;
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t substitute = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            row[j] = std::min({previous[j] + 1, row[j - 1] + 1, substitute});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        before.swap(previous);
        previous.swap(row);
    }
    return previous[b.size()];
}

bool IsClose(std::string_view typed, std::string_view known)
{
    if (typed.size() > known.size() + 2 && !Lower(typed.substr(0, known.size())).starts_with(known))
        return false;
    if (typed.size() > 64)
        return false;  // no name is that long: nothing is close
    std::string a = Lower(typed);
    if (a.size() >= 2 && known.size() >= 2 && (known.starts_with(a) || a.starts_with(known)))
        return true;
    return EditDistance(a, known) <= (known.size() <= 4 ? 1u : 2u);
}

}  // namespace

std::string DidYouMean(std::string_view typed, const std::vector<std::string_view>& known)
{
    std::vector<std::string_view> close;
    for (std::string_view word : known)
        if (IsClose(typed, word) && std::find(close.begin(), close.end(), word) == close.end())
            close.push_back(word);
    if (close.empty())
        return "";
    return " (did you mean " + Alternatives(close, "'") + "?)";
}

}  // namespace kbdsim
