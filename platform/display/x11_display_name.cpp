// The one spelling of an X display name, so that processes whose display variables name the
// same display and screen differently (":1", ":1.0", "unix:1") know they share a desktop.
#include <cctype>
#include <string>

#include "platform/display/x11_display.h"

namespace plat::x11 {

namespace {

bool AllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (const char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string WithoutLeadingZeros(const std::string& digits) {
    const size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

}  // namespace

std::string CanonicalDisplayName(const std::string& name) {
    // [protocol/][host]:number[.screen]; anything else (a DECnet name "host::number", a
    // launchd socket path) is kept as written.
    const size_t colon = name.rfind(':');
    if (colon == std::string::npos || name[0] == '/' || (colon > 0 && name[colon - 1] == ':')) return name;
    std::string host = name.substr(0, colon);
    const std::string rest = name.substr(colon + 1);
    const size_t dot = rest.find('.');
    const std::string number = rest.substr(0, dot);
    const std::string screen = dot == std::string::npos ? "0" : rest.substr(dot + 1);
    if (!AllDigits(number) || !AllDigits(screen)) return name;
    // The local socket, however it is asked for: no host, "unix", or a protocol that reaches
    // only it. A host name, even this machine's or "localhost", names a TCP display of its own
    // (a forwarded one is not the local server of that number).
    const size_t slash = host.find('/');
    if (slash != std::string::npos) {
        const std::string protocol = host.substr(0, slash);
        host = host.substr(slash + 1);
        if (protocol == "unix" || protocol == "local") host = "";
    }
    if (host == "unix") host = "";
    return host + ":" + WithoutLeadingZeros(number) + "." + WithoutLeadingZeros(screen);
}

}  // namespace plat::x11
