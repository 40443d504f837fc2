// Conversions between the wizard's UTF-8 texts, the ANSI code page of the setup functions and the
// UTF-16 of the window functions.
#pragma once

#include <string>

namespace drvwiz {

std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromAnsi(const std::string& text);
// Characters the ANSI code page lacks become its default character.
std::string AnsiFromWide(const std::wstring& text);

}  // namespace drvwiz
