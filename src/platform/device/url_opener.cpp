/*
 * Checks the form of a link before handing it to the platform's Open, and logs both a refused link
 * and a failed open.
 */
#include "platform/device/url_opener.h"

#include "platform/device/log.h"

namespace eng {

namespace {
bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
}  // namespace

bool IsOpenableUrl(std::string_view url) {
    if (url.empty() || !IsAsciiLetter(url[0])) return false;
    size_t colon = url.find(':');
    // Something must follow the colon: "mailto:" is refused, "mailto:a" passes.
    if (colon == std::string_view::npos || colon + 1 == url.size()) return false;
    for (size_t i = 1; i < colon; ++i) {
        char c = url[i];
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '+' && c != '-' && c != '.') return false;
    }
    for (char c : url) {
        // Where char is signed, bytes from 0x80 up are negative and would count as control
        // characters, refusing links with UTF-8 text.
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) return false;
    }
    return true;
}

bool UrlOpener::OpenURL(std::string_view url) {
    if (!IsOpenableUrl(url)) {
        Log::Get().Error("OpenURL: refused a link that is not a plain url");
        return false;
    }
    if (!Open(std::string(url))) {
        Log::Get().Error("OpenURL: the system could not open " + std::string(url));
        return false;
    }
    return true;
}

}  // namespace eng
