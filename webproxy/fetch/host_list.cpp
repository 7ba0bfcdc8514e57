/*
 * Tests a host against a settings list by lower-casing both once, cutting the list at separators
 * and trying entries until one fits, with wildcard entries going to HostMatchesPattern, which
 * compares characters exactly.
 */
#include "webproxy/fetch/host_list.h"

#include <string>

#include "webproxy/http/narrow_text.h"

namespace mv::webproxy {

bool HostMatchesPattern(std::string_view pattern, std::string_view host) {
    // Greedy matching with one back-tracking point per "*": linear in the
    // product of the lengths at worst, never recursive.
    std::size_t p = 0, h = 0;
    // With pattern "a*c" and host "abcc" the star first takes nothing, then "b", then "bc": each
    // miss moves resume one character on, until "c" meets the end of the host.
    std::size_t star = std::string_view::npos, resume = 0;
    while (h < host.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = h;
        } else if (p < pattern.size() && pattern[p] == host[h]) {
            ++p;
            ++h;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            h = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool HostMatchesList(std::string_view list, std::string_view host) {
    const std::string lowerHost = LowerAscii(host);
    const std::string lowerList = LowerAscii(list);
    constexpr std::string_view kSeparators = " ;,\t\r\n";
    std::size_t start = 0;
    while (start < lowerList.size()) {
        const std::size_t end = lowerList.find_first_of(kSeparators, start);
        // Two separators in a row, such as "; ", give an empty entry. It has to be skipped below,
        // because every host ends with the empty string.
        const std::string_view entry =
            std::string_view(lowerList).substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An entry without "*" names a domain: it matches every host ending with it.
        if (!entry.empty() && (entry.find('*') != std::string_view::npos
                                   ? HostMatchesPattern(entry, lowerHost)
                                   : lowerHost.ends_with(entry)))
            return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

}  // namespace mv::webproxy
