/*
 * Converts between code pages by way of UTF-16: ToWide and FromWide each ask Windows for the
 * needed length first, then convert into a string of that size.
 */
#include "TextEncoding.h"

#include <windows.h>

namespace drvwiz {

namespace {

std::wstring ToWide(UINT codePage, const std::string& text) {
    // Windows refuses a length of zero, so empty text returns before the calls.
    if (text.empty()) return {};
    // The explicit size keeps embedded zeros and leaves the terminator out of the count.
    const int length =
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string FromWide(UINT codePage, const std::wstring& text) {
    if (text.empty()) return {};
    // For CP_UTF8 both default-character arguments have to be null.
    const int length = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                           0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length,
                        nullptr, nullptr);
    return narrow;
}

}  // namespace

std::wstring WideFromUtf8(const std::string& text) {
    return ToWide(CP_UTF8, text);
}
std::string Utf8FromAnsi(const std::string& text) {
    return FromWide(CP_UTF8, ToWide(CP_ACP, text));
}
std::string AnsiFromWide(const std::wstring& text) {
    return FromWide(CP_ACP, text);
}

}  // namespace drvwiz
