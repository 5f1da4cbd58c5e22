/*
 * Recognises the host by comparing the lowercased end of the executable's path with known file
 * names. The path comes from a replaceable source when one is set, else from the process's own
 * link, and an unreadable path passes both tests.
 */
#include "plugin/HostIdentity.h"

#include <unistd.h>

#include <array>
#include <initializer_list>
#include <string_view>

#include "platform/text/TextConversion.h"

namespace qv::plugin {

namespace {

std::function<std::u16string()>& PathSource() {
    // Built on first use, so a source can be set at any point of start-up.
    static std::function<std::u16string()> source;
    return source;
}

std::u16string ReadOwnExecutable() {
    std::array<char, 4096> buffer{};
    // readlink adds no terminator, so the returned length alone bounds the text.
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) {
        return {};
    }
    return qv::platform::Utf8ToUtf16(std::string_view(buffer.data(), static_cast<size_t>(length)));
}

std::u16string LowerAscii(std::u16string text) {
    for (char16_t& c : text) {
        // Only A to Z change, so the comparison does not depend on the locale.
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
    return text;
}

// True for an unreadable path and for one that ends with any of the names.
bool HostNamed(std::initializer_list<std::u16string_view> endings) {
    const std::u16string path = LowerAscii(GetHostExecutablePath());
    if (path.empty()) {
        return true;
    }
    for (std::u16string_view ending : endings) {
        // The length test comes first because the unsigned subtraction would wrap for a path
        // shorter than the name.
        if (path.size() >= ending.size() &&
            std::u16string_view(path).substr(path.size() - ending.size()) == ending) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::u16string GetHostExecutablePath() {
    return PathSource() ? PathSource()() : ReadOwnExecutable();
}

void SetHostExecutablePathSource(std::function<std::u16string()> source) {
    PathSource() = std::move(source);
}

bool IsPhotoshopHost(int32_t*, std::u16string*) {
    return HostNamed({u"photoshop.exe"});
}

bool IsAffinityHost(int32_t*, std::u16string*) {
    return HostNamed({u"photo.exe", u"affinity.exe"});
}

}  // namespace qv::plugin
