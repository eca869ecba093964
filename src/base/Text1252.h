#pragma once
// Stored texts are Windows-1252 bytes and stay bytes inside the program; they
// are converted only where they meet the outside: display, JSON, file names.
#include <string>
#include <string_view>

namespace lectorio {

// Every byte maps to one character. The five bytes the code page leaves
// undefined (81, 8D, 8F, 90, 9D) map to the control characters of the same
// number, so no byte is ever lost.
std::string Win1252ToUtf8(std::string_view text);
// Characters the code page cannot hold, and malformed UTF-8, become '?'.
std::string Utf8ToWin1252(std::string_view text);
// True when the UTF-8 text converts without any '?' substitution.
bool IsRepresentableIn1252(std::string_view utf8);

// Upper and lower case of Windows-1252 text with the code page's own letters
// (á -> Á, ñ -> Ñ, š -> Š, ÿ -> Ÿ), as the system's locale rules do.
std::string UpperCase1252(std::string_view text);
std::string LowerCase1252(std::string_view text);

}  // namespace lectorio
